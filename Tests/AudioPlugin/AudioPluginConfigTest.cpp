/*
 * Checks that a plug-in's config takes its parameter lists only once and that the process-wide
 * accessor keeps returning the same object. The config is instantiated over a path class that
 * places the executable and the user folders under one temporary root. Parameter infos live in a
 * vector and reach the config as a list of pointers.
 */
#include "Support/ListOf.h"
#include "Support/TemporaryFolder.h"

#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/TAudioPluginConfig.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Vantry::Audio::Plugin;
using TestSupport::CListOf;
using Vantry::DataModel::Objects::CParamInfo;
using Vantry::DataModel::Objects::IConstParamInfo;

namespace {

// File paths inside a temporary folder, made from the package alone as the static settings
// make them.
class CTempFilePaths : public CAudioPluginDllFilePaths
{
public:
    // The strings are temporaries, so these pointers are valid only while the base constructor
    // runs.
    explicit CTempFilePaths(const Vantry::Audio::DSP::IPackageInfo* pPackage)
        : CAudioPluginDllFilePaths(pPackage, Executable().c_str(),
              SUserFolders{Preferences().c_str(), Documents().c_str()})
    {
    }
    ~CTempFilePaths() override { std::filesystem::remove_all(Root()); }

    static const std::string& Root()
    {
        // Created during the first construction of a CTempFilePaths. A static object holding one
        // is therefore destroyed before s_Root, and its destructor can still call Root().
        static const TestSupport::CTemporaryFolder s_Root("pluginconfig");
        return s_Root.Path();
    }
    static std::string Executable() { return Root() + "/M.component/Contents/MacOS/M"; }
    static std::string Preferences() { return Root() + "/Library/Preferences"; }
    static std::string Documents() { return Root() + "/Documents"; }
};

// count real params and their list.
struct SInfos
{
    // Member order matters: infos is declared first, so its elements exist when Pointers takes
    // their addresses for list.
    explicit SInfos(int count) : infos(static_cast<size_t>(count)), list(Pointers(infos)) {}
    static std::vector<const IConstParamInfo*> Pointers(const std::vector<CParamInfo>& items)
    {
        std::vector<const IConstParamInfo*> pointers;
        for (const CParamInfo& info : items)
            pointers.push_back(&info);
        return pointers;
    }
    std::vector<CParamInfo> infos;
    CListOf<IConstParamInfo> list;
};

} // namespace

TEST(AudioPluginConfigTest, OnlyTheFirstSetupTakesEffect)
{
    TAudioPluginConfig<CTempFilePaths> config(nullptr);
    const SInfos inputs(3);
    const SInfos outputs(2);
    const SInfos more(7);
    config.SetupParams(inputs.list, outputs.list);
    // The second call is ignored for both directions: the counts stay 3 and 2 instead of becoming
    // 7.
    config.SetupParams(more.list, more.list);
    CMIDICCSettings settings;
    config.GetDefaultSettings().GetInputCCSettings(settings);
    EXPECT_EQ(3, settings.GetCount());
    config.GetDefaultSettings().GetOutputCCSettings(settings);
    EXPECT_EQ(2, settings.GetCount());
}

TEST(AudioPluginConfigTest, OneObjectPerProcess)
{
    IStaticSettings& first = TAudioPluginConfig<CTempFilePaths>::GetInstance(nullptr);
    IStaticSettings& second = TAudioPluginConfig<CTempFilePaths>::GetInstance(nullptr);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&first.GetDefaultSettings(), &second.GetDefaultSettings());
}

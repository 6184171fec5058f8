#pragma once

// One plug-in instance for the internals' tests: the test filter and GUI object, static
// settings of the test's own, the adapter's params and a subclass that reaches the preset
// banks.

#include "Support/PluginBlock.h"
#include "Support/TestPluginFilter.h"
#include "Support/TestPluginGUI.h"
#include "Support/TimerTestSupport.h"

#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"
#include "Vantry/Audio/Plugin/IPresetFileLoader.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PluginInternalsTest {

using namespace Vantry::Audio::Plugin;

using CStaticSettings = TAudioPluginConfig<CAudioPluginDllFilePaths>;
using CParams = Vantry::CoreUtilities::TDynamicCollection<Vantry::DataModel::Objects::CCaptureParam,
    Vantry::DataModel::TICaptureObject<double, Vantry::DataModel::Objects::IConstParamInfo>, IPluginParams,
    Vantry::Core::TNCDynamicVector<Vantry::DataModel::Objects::CCaptureParam>>;

// Records the preset loads that reach it.
class CRecordingLoader : public IPresetFileLoader
{
public:
    bool LoadPresetFile(const char* pPath, const char*, int index) override
    {
        loads.push_back(std::string(pPath) + "@" + std::to_string(index));
        return true;
    }
    std::vector<std::string> loads;
};

// The internals with their preset banks reachable: the tests fill them as the scans would.
class CTestInternals : public CAudioPluginInternalsBase
{
public:
    using CAudioPluginInternalsBase::CAudioPluginInternalsBase;
    using CAudioPluginInternalsBase::GetUserBankCount;

    // count factory presets "F<i>", then one user bank per entry of userBanks.
    void FillPresets(IPresetFileLoader& loader, int factoryCount, const std::vector<int>& userBanks = {})
    {
        Fill(GetFactoryPresetList(), loader, 0, factoryCount, "F");
        int total = 0;
        for (int count : userBanks)
            total += count;
        Fill(GetUserPresetList(), loader, factoryCount, total, "U");
        int start = factoryCount;
        for (int count : userBanks)
        {
            GetUserBankStarts().push_back(start);
            start += count;
        }
    }

private:
    static void Fill(CPresetList& list, IPresetFileLoader& loader, int base, int count, const char* pPrefix)
    {
        list.GetVector().SetSize(count, true);
        for (int i = 0; i < count; ++i)
        {
            list.GetVector()[i].SetPath(base + i, (std::string("/p/") + pPrefix + std::to_string(i) + ".preset").c_str());
            list.GetVector()[i].SetInternals(&loader);
        }
    }
};

// Moves the driven clock on and waits until the loop has run every timer due.
inline void AdvanceLoop(CAudioPluginInternalsBase& internals, int ms)
{
    TestSupport::Advance(ms);
    TestSupport::RunProbeTwice(internals.GetInstanceLoop());
}

// One instance: setup, static settings (of the given type), the internals and the adapter's params.
template <class TSettings = CStaticSettings>
struct TInstance
{
    explicit TInstance(const TestSupport::STestFilterShape& shape = {}, const CAudioPluginOptions& options = {},
        const char* pFormat = "AU", bool withGUI = true,
        const std::function<void(CAudioPluginSetup&)>& edit = {})
    {
        pFilter = new TestSupport::CTestPluginFilter(shape, &log);
        setup.dsp = pFilter;
        if (withGUI)
        {
            pGUI = new TestSupport::CTestPluginGUI(&guiDestroyed);
            setup.gui = pGUI;
        }
        setup.options = options;
        if (edit)
            edit(setup);
        pInternals = std::make_unique<CTestInternals>(setup, pFormat, settings);
        inputs.GetVector().SetSize(pInternals->GetInputParamInfos().GetCount(), true);
        for (int i = 0; i < inputs.GetCount(); ++i)
            inputs.GetVector()[i].GetDescription().CopyFrom(pInternals->GetInputParamInfos().GetAt(i));
        outputs.GetVector().SetSize(pInternals->GetOutputParamInfos().GetCount(), true);
    }

    TestSupport::CTestPluginFilter& Filter() { return *pFilter; }
    void Connect() { pInternals->Connect(&inputs, &outputs, nullptr, nullptr); }

    TestSupport::STestFilterLog log;
    std::atomic<int> guiDestroyed{0};
    // Owned by the internals, which delete it at Disconnect.
    TestSupport::CTestPluginFilter* pFilter = nullptr;
    TestSupport::CTestPluginGUI* pGUI = nullptr;
    TSettings settings{nullptr};
    CAudioPluginSetup setup;
    CParams inputs;
    CParams outputs;
    std::unique_ptr<CTestInternals> pInternals;
};

using SInstance = TInstance<>;

} // namespace PluginInternalsTest

/*
 * Checks a plug-in model that was given no models of its own: its state, its hold on the shared
 * model thread and its file paths. Reading or writing the state leaves the thread alone, whereas
 * asking whether the model is enabled, or setting it, takes hold until the model is destroyed.
 * Paths come from the record passed to Connect and are empty before that and after connecting
 * null.
 */
#include "Serialization/TestDataStream.h"
#include "Support/TemporaryFolder.h"

#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

using namespace Vantry::Audio::Plugin;
using Vantry::Core::CCharString;
using VantryTest::TestDataStream;

namespace {

std::string Text(const CCharString& text)
{
    return text.GetString();
}

} // namespace

TEST(AudioPluginModelTest, WithoutModelsEnabledAndStateSucceedsWithoutTheModelThread)
{
    CAudioPluginModel model(nullptr);
    TestDataStream stream;
    EXPECT_TRUE(model.Serialize(stream));
    EXPECT_TRUE(model.DeSerialize(stream));
    EXPECT_FALSE(model.HoldsModelThread());
    EXPECT_EQ(nullptr, CModelThreadHolder::Peek());

    // This call is what takes hold of the thread, so the line below depends on it.
    EXPECT_TRUE(model.IsEnabled());
    EXPECT_TRUE(model.HoldsModelThread());
    // Has no effect here: without models the answer stays true.
    model.SetEnabled(false);
    EXPECT_TRUE(model.IsEnabled());
    EXPECT_EQ(nullptr, model.GetInstanceModel());
    EXPECT_EQ(nullptr, model.GetSharedModel());
    EXPECT_EQ(nullptr, model.GetGlobalModel());
}

TEST(AudioPluginModelTest, ModelThreadLivesWhileEitherModelHoldsIt)
{
    auto first = std::make_unique<CAudioPluginModel>(nullptr);
    auto second = std::make_unique<CAudioPluginModel>(nullptr);
    // Called for its effect. The two models take hold through different calls and must end up with
    // one thread.
    first->IsEnabled();
    second->SetEnabled(true);
    auto* pThread = CModelThreadHolder::Peek();
    ASSERT_NE(nullptr, pThread);
    first.reset();
    EXPECT_EQ(pThread, CModelThreadHolder::Peek());
    second.reset();
    EXPECT_EQ(nullptr, CModelThreadHolder::Peek());
}

TEST(AudioPluginModelTest, PathGettersFollowTheConnectionsRecord)
{
    const TestSupport::CTemporaryFolder temporaryFolder("pluginmodel");
    const std::string root = temporaryFolder.Path();
    const std::string executable = root + "/M.component/Contents/MacOS/M";
    const std::string preferences = root + "/Library/Preferences";
    const std::string documents = root + "/Documents";
    {
        const CAudioPluginDllFilePaths paths(nullptr, executable.c_str(),
            SUserFolders{preferences.c_str(), documents.c_str()});
        CAudioPluginModel model(nullptr);
        // Starts with text, so an empty result shows that the getter cleared it.
        CCharString path("x");
        model.GetInstanceModelPath(path);
        EXPECT_EQ("", Text(path));
        model.GetSharedModelPath(path);
        EXPECT_EQ("", Text(path));
        model.GetGlobalModelPath(path);
        EXPECT_EQ("", Text(path));

        CGUIConnections record;
        // The record keeps a bare pointer, so the paths must outlive the connection.
        record.pFilePaths = &paths;
        record.SetFormatName("AU");
        model.Connect(&record);
        EXPECT_STREQ("AU", model.GetConnections().GetFormatName());
        model.GetInstanceModelPath(path);
        EXPECT_EQ(paths.GetModelFilePath(), Text(path));
        model.GetSharedModelPath(path);
        EXPECT_EQ(paths.GetSharedModelFilePath(), Text(path));
        model.GetGlobalModelPath(path);
        EXPECT_EQ(paths.GetGlobalModelFilePath(), Text(path));

        model.Connect(nullptr);
        EXPECT_STREQ("", model.GetConnections().GetFormatName());
        model.GetInstanceModelPath(path);
        EXPECT_EQ("", Text(path));
    }
    std::filesystem::remove_all(root);
}

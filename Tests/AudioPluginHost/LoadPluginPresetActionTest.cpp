/*
 * Tests the action that loads a preset file into the plug-in held by a model property, with the
 * path taken from a string object of the model. A test puts a scripted plug-in into the property,
 * builds the action from attributes, links it to the model and then either executes it or fires
 * the presets manager's change event. With syncing on, the path also flows the other way: Link
 * copies the manager's current path into the string, and later changes arrive as commands that
 * wait in the queueing invoker until the test runs them.
 */
#include "PluginActionsTestSupport.h"

#include "Vantry/Audio/PluginHost/CLoadPluginPresetAction.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"

#include <AppKit/AppKitTestHooks.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

using Vantry::DataModel::Objects::CCaptureCustomProperty;
using Vantry::DataModel::Objects::CCaptureString;
using Vantry::DataModel::Objects::ICaptureString;
using Vantry::DataModel::Objects::IConstCaptureCustomProperty;
using PresetAction = Vantry::Audio::PluginHost::CLoadPluginPresetAction;
using PresetActionFactory = Vantry::Audio::PluginHost::CLoadPluginPresetActionFactory;

// A slot whose property holds a scripted plug-in offering a presets manager (or none), a path
// string, and the model with a queueing invoker.
class LoadPluginPresetActionTest : public ::testing::Test
{
protected:
    // The model keeps plain pointers to these fixture members, and the ids must match the ones
    // Make puts into the attributes.
    void SetUp() override
    {
        model.pInvoker = &invoker;
        model.Add("slot.plugin", propertyObject);
        model.Add("slot.preset", stringObject);
    }

    // Gives the property a new plug-in with the default script. The plug-in reports its creation
    // and destruction in counts, which the release tests read; pPresets is only borrowed, and null
    // makes a plug-in without a manager.
    void Hold(Vantry::Audio::Plugin::IPresetsManager* pPresets)
    {
        PluginActionsTest::CScriptedPluginValue value;
        value.Attach(new PluginActionsTest::CScriptedPlugin({}, counts, pPresets));
        property.SetValue(value);
    }

    // A null pSync leaves the sync_path attribute out altogether, which is a case of its own
    // beside the values that do not turn syncing on. The log is set before Create so that the
    // action made here reports its link errors to it.
    std::unique_ptr<Vantry::AppEngine::ICustomAction> Make(const char* pSync, const char* pStringId = "slot.preset")
    {
        Vantry::Containers::CNamedAttributes attributes;
        attributes.SetValue("plugin_property_id", "slot.plugin");
        attributes.SetValue("preset_path_string_id", pStringId);
        if (pSync)
            attributes.SetValue("sync_path", pSync);
        factory.SetMessageLog(&log);
        return std::unique_ptr<Vantry::AppEngine::ICustomAction>(factory.Create(attributes));
    }

    // The order of the members matters: they are destroyed from last to first, so counts and
    // presets outlive the property and a plug-in it still holds can count its own destruction.
    PluginActionsTest::SCaptureCounts counts;
    PluginActionsTest::CActionsPresets presets;
    CCaptureCustomProperty property;
    CCaptureString path;
    PluginActionsTest::TActionsModelObject<IConstCaptureCustomProperty> propertyObject{property};
    PluginActionsTest::TActionsModelObject<ICaptureString> stringObject{path};
    PluginActionsTest::CActionsQueueInvoker invoker;
    PluginActionsTest::CActionsModel model;
    PluginActionsTest::CActionsMessageLog log;
    PresetActionFactory factory;
};

// The string starts empty, so the first Execute must not reach the manager at all. After Unlink
// the string still holds a path, yet the number of loads stays at 1.
TEST_F(LoadPluginPresetActionTest, ExecuteLoadsTheStringsPathUnlessEmpty)
{
    Hold(&presets);
    auto pAction = Make(nullptr);
    ASSERT_TRUE(pAction->Link(model));
    pAction->Execute();
    EXPECT_TRUE(presets.loaded.empty());
    path.SetValue("/presets/warm.preset");
    pAction->Execute();
    ASSERT_EQ(presets.loaded.size(), 1u);
    EXPECT_EQ(presets.loaded[0], "/presets/warm.preset");
    pAction->Unlink();
    pAction->Execute();
    EXPECT_EQ(presets.loaded.size(), 1u);
}

// A file the plug-in could not load is told in an alert naming it and why, and logged.
TEST_F(LoadPluginPresetActionTest, AFailedLoadIsToldWithTheFileAndTheReason)
{
    // The modal records are shared by the whole process, so they are cleared before the test, for
    // the count of 1 below, and again after it for the tests that follow.
    AppKitTestResetModal();
    // The fake still records the path when it answers false, which is why one load is expected
    // below.
    presets.loads = false;
    Hold(&presets);
    auto pAction = Make(nullptr);
    ASSERT_TRUE(pAction->Link(model));
    path.SetValue("/presets/missing.preset");
    pAction->Execute();
    ASSERT_EQ(presets.loaded.size(), 1u);
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].messageText, "Error Loading the Preset");
    // The manager answers only true or false, so the reason cannot come from it; it is the
    // system's text for a path that does not exist.
    const std::string text = "Could not load the preset file \"/presets/missing.preset\".\n\n"
                             "The file cannot be read: No such file or directory.";
    EXPECT_EQ(records[0].informativeText, text);
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back(), text);
    pAction->Unlink();
    AppKitTestResetModal();
}

// Syncing is on here, so Link could overwrite the string. Without a manager, Link must still
// succeed and leave the path as it was.
TEST_F(LoadPluginPresetActionTest, WithoutPresetsManagerNothingHappens)
{
    Hold(nullptr);
    path.SetValue("/presets/warm.preset");
    auto pAction = Make("true");
    ASSERT_TRUE(pAction->Link(model));
    pAction->Execute();
    EXPECT_STREQ(path.GetValue(), "/presets/warm.preset");
    pAction->Unlink();
}

// A failed Link leaves the action without its objects, and Execute must cope with that instead of
// relying on the caller to check.
TEST_F(LoadPluginPresetActionTest, MissingStringFailsLinkAndExecuteDoesNothing)
{
    Hold(&presets);
    auto pAction = Make("true", "slot.nothing");
    EXPECT_FALSE(pAction->Link(model));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "slot.nothing: Unknown identifier (object does not exist).");
    pAction->Execute();
    EXPECT_TRUE(presets.loaded.empty());

    // This id does exist, but its object answers only the property interface, so the look-up
    // succeeds and the query for a string fails, with a message of its own.
    auto pWrongType = Make("true", "slot.plugin");
    EXPECT_FALSE(pWrongType->Link(model));
    EXPECT_EQ(log.messages.back(), "slot.plugin: Unknown object identifier (wrong object type).");
}

// The value is compared exactly, so "TRUE" counts as off. For "1" the string goes from "before" to
// current.preset at Link and to next.preset once the queue has run; for "yes" it stays "before"
// throughout.
TEST_F(LoadPluginPresetActionTest, OnlyTrueOrOneFollowsThePlugin)
{
    struct SCase
    {
        const char* sync;
        bool follows;
    };
    const SCase cases[] = {{nullptr, false}, {"yes", false}, {"TRUE", false}, {"true", true}, {"1", true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.sync ? c.sync : "absent");
        presets.SetCurrentPresetFilePath("/presets/current.preset");
        path.SetValue("before");
        // Every pass holds a new plug-in but shares the one presets manager, so the Unlink at the
        // end of the pass is needed to keep an earlier action from answering the next
        // notification.
        Hold(&presets);
        auto pAction = Make(c.sync);
        ASSERT_TRUE(pAction->Link(model));
        EXPECT_STREQ(path.GetValue(), c.follows ? "/presets/current.preset" : "before");
        presets.SetCurrentPresetFilePath("/presets/next.preset");
        presets.changed.Notify();
        invoker.RunAll();
        EXPECT_STREQ(path.GetValue(), c.follows ? "/presets/next.preset" : "before");
        pAction->Unlink();
    }
}

TEST_F(LoadPluginPresetActionTest, PresetChangeOnAnotherThreadUpdatesTheStringOnTheModelThread)
{
    Hold(&presets);
    auto pAction = Make("1");
    ASSERT_TRUE(pAction->Link(model));
    std::thread other([this] {
        presets.SetCurrentPresetFilePath("/presets/from-audio.preset");
        presets.changed.Notify();
    });
    // Joining first makes sure that the command is queued and that nothing else touches the string
    // while it is checked.
    other.join();
    EXPECT_STREQ(path.GetValue(), "");
    // One notification queues one command, and only running it here, on the test's thread, changes
    // the string.
    EXPECT_EQ(invoker.RunAll(), 1);
    EXPECT_STREQ(path.GetValue(), "/presets/from-audio.preset");
    pAction->Unlink();
}

TEST_F(LoadPluginPresetActionTest, PropertyWithoutPluginValueReleasesTheFollowedPlugin)
{
    Hold(&presets);
    auto pAction = Make("true");
    ASSERT_TRUE(pAction->Link(model));
    // The default value holds no plug-in. The action is still linked, so it must notice the change
    // and let go of its own hold for the count to reach 1.
    property.SetValue(property.GetInfo().GetDefaultValue());
    EXPECT_EQ(counts.destroyed, 1) << "the action kept the removed plug-in alive";
    // No longer listening to the removed plug-in's manager.
    presets.changed.Notify();
    EXPECT_EQ(invoker.RunAll(), 0);
    pAction->Unlink();
}

// Here the action lets go first and the property second; the plug-in is destroyed at the second
// step only if Unlink kept no hold on it.
TEST_F(LoadPluginPresetActionTest, UnlinkReleasesThePluginAndStopsListening)
{
    Hold(&presets);
    auto pAction = Make("true");
    ASSERT_TRUE(pAction->Link(model));
    pAction->Unlink();
    property.SetValue(property.GetInfo().GetDefaultValue());
    EXPECT_EQ(counts.destroyed, 1);
}

TEST_F(LoadPluginPresetActionTest, QueuedSynchronisationAfterUnlinkOrDestructionDoesNothing)
{
    Hold(&presets);
    auto pAction = Make("true");
    ASSERT_TRUE(pAction->Link(model));
    presets.SetCurrentPresetFilePath("/presets/late.preset");
    presets.changed.Notify();
    pAction->Unlink();
    // The 1 counts the command that was run, not an effect: it was queued before Unlink and stays
    // in the queue, but must find nothing to update.
    EXPECT_EQ(invoker.RunAll(), 1);
    EXPECT_STREQ(path.GetValue(), "");

    // Linking again takes the current path at once.
    ASSERT_TRUE(pAction->Link(model));
    const std::string before = path.GetValue();
    EXPECT_EQ(before, "/presets/late.preset");
    presets.SetCurrentPresetFilePath("/presets/later.preset");
    presets.changed.Notify();
    // This time the action is destroyed as well while its command still waits, so the command must
    // not depend on the action being alive.
    pAction->Unlink();
    pAction.reset();
    // Runs on freed memory without the disarmed forwarder (AddressSanitizer).
    EXPECT_EQ(invoker.RunAll(), 1);
    EXPECT_EQ(path.GetValue(), before);
}

} // namespace

// The MIDI learn and automation menu of a skin control, its per-control setup actions and the
// control's live setup dialog.

#include "AnalyserSineTestSupport.h"

#include "Platform/AppKitTestFixture.h"
#include "Support/AppKitTestSupport.h"

#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CGUIControlSetupDialog.h"
#include "Vantry/Audio/Plugin/CMIDIAutomSetupCommand.h"
#include "Vantry/Audio/Plugin/CMIDIController.h"
#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TValue.h"

#include <AppKit/AppKitTestHooks.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Vantry::Audio::Plugin::CAudioPluginSkinGUI;

class ControlSetupMenuTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        AppKitTestResetModal();
        char pattern[] = "/tmp/controlsetupXXXXXX";
        folder = ::mkdtemp(pattern);
        window = AppKitTest::NewWindow(CGRectMake(0, 0, 400, 300));
        pGUI = std::make_unique<CAudioPluginSkinGUI>();
        const std::string skin = folder + "/setup.xml";
        std::ofstream(skin) << R"X(<SKIN>
<INVISIBLE_ACTION_BUTTON action_id="Show_dsp.input3_ControlSetup" width="5" height="5"/>
</SKIN>)X";
        pGUI->GetSkinWidget().SetShowReport(false);
        pGUI->Connect(&sine.Internals().GetConnections());
        pGUI->SetPresetSkinFile(skin.c_str());
        ASSERT_TRUE(pGUI->Open(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
            << (AppKitTestModalRecords().empty() ? "" : AppKitTestModalRecords()[0].messageText + " / " + AppKitTestModalRecords()[0].informativeText);
    }
    void TearDown() override
    {
        pGUI.reset();
        AppKitTest::Msg(window, "close");
        AppKitTestResetModal();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        AppKitTestBase::TearDown();
    }
    Vantry::DataModel::Objects::IConstAction* Action(const char* pName)
    {
        return Vantry::AppEngine::FindActionById(pGUI->GetSkinWidget().GetSkinData().GetSkinModel().GetObjects(),
                                                 pName, false);
    }
    CAudioPluginSkinGUI::CMIDIAutomSetupCommand& Command(const char* pName)
    {
        auto* pAction = dynamic_cast<Vantry::DataModel::Objects::CAction*>(Action(pName));
        return dynamic_cast<CAudioPluginSkinGUI::CMIDIAutomSetupCommand&>(*pAction->GetCommand());
    }
    // Runs the menu with the item at the index chosen (-1: dismissed); the items as recorded.
    std::vector<AppKitMenuItemRecord> Choose(const char* pName, int item)
    {
        if (item < 0)
            AppKitTestScriptMenuDismissal();
        else
            AppKitTestScriptMenuChoice({item});
        Action(pName)->Execute();
        const auto records = AppKitTestModalRecords();
        return records.empty() ? std::vector<AppKitMenuItemRecord>() : records.back().menuItems;
    }
    Vantry::Audio::Plugin::IMIDICCSetting& Input(int n)
    {
        return sine.Internals().GetMIDIController().GetInputCCSettings().GetAt(n);
    }

    PluginInternalsTest::SAnalyserSine sine;
    std::string folder;
    id window = nil;
    std::unique_ptr<CAudioPluginSkinGUI> pGUI;
};

} // namespace

TEST_F(ControlSetupMenuTest, SetupActionsExistForTheParamsThereAreAndTheirChangesCount)
{
    EXPECT_NE(Action("Show_dsp.input3_ControlSetup"), nullptr);
    // The analyser has no output params.
    EXPECT_EQ(Action("Show_dsp.output0_ControlSetup"), nullptr);
    EXPECT_EQ(Action("Show_dsp.input2_ControlSetup"), nullptr) << "not referenced";
    const auto before = pGUI->GetSkinWidget().GetChangeCount();
    Input(3).SetNumber(Input(3).GetNumber() == 7 ? 8 : 7);
    EXPECT_GT(pGUI->GetSkinWidget().GetChangeCount(), before);
}

TEST_F(ControlSetupMenuTest, LearnTogglesAndUnlearnOnlyDisablesMIDI)
{
    const char* pName = "Show_dsp.input3_ControlSetup";
    sine.Internals().GetInputCCFollowsGlobal().SetValue(true);
    auto items = Choose(pName, 0);
    ASSERT_EQ(items.size(), 5u);
    const char* const titles[] = {"MIDI Learn", "MIDI Unlearn", "Enable Automation", "Control Settings...",
                                  "All Controls Settings..."};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(items[i].title, titles[i]);
    EXPECT_EQ(items[0].state, 0);
    EXPECT_FALSE(items[2].enabled);
    EXPECT_EQ(items[2].state, Input(3).IsAutomationEnabled() ? 1 : 0);
    EXPECT_TRUE(Command(pName).IsLearning());
    EXPECT_TRUE(Input(3).IsMIDIEnabled());
    EXPECT_FALSE(sine.Internals().GetInputCCFollowsGlobal().GetValue());

    items = Choose(pName, 0);
    EXPECT_EQ(items[0].state, 1);
    EXPECT_FALSE(Command(pName).IsLearning());

    Choose(pName, 1);
    EXPECT_FALSE(Command(pName).IsLearning());
    EXPECT_FALSE(Input(3).IsMIDIEnabled());
}

TEST_F(ControlSetupMenuTest, AutomationOfAnOutputAndEachMenuRunIsOneGesture)
{
    Vantry::Audio::Plugin::CMIDICCSetting output;
    Vantry::DataModel::Objects::CParamInfo info;
    info.SetName("Level");
    Vantry::Core::TValue<bool, Vantry::Core::CEventProvider> follows;
    follows.SetValue(true);
    struct CAllSettings : Vantry::Core::ICommand
    {
        void Execute() override { ++runs; }
        int runs = 0;
    } allSettings;
    CAudioPluginSkinGUI::CMIDIAutomSetupCommand command(
        pGUI->GetSkinWidget(), output, *pGUI->GetCCMessageProxy(), info, pGUI->GetSkinWidget().GetSkinData(), &follows,
        true, pGUI->GetMarkChangedCommand(), allSettings);
    const bool automation = output.IsAutomationEnabled();
    int begins = 0;
    struct CCount : Vantry::Core::ICommand
    {
        explicit CCount(int& n) : count(n) {}
        void Execute() override { ++count; }
        int& count;
    } counter(begins);
    pGUI->GetSkinWidget().GetSkinData().GetBeginCaptureEvent().AddListener(&counter);
    AppKitTestScriptMenuChoice({2});
    command.Execute();
    pGUI->GetSkinWidget().GetSkinData().GetBeginCaptureEvent().RemoveAllListeners(&counter);
    const auto items = AppKitTestModalRecords().back().menuItems;
    EXPECT_EQ(items[2].title, "Enable Automation Output");
    EXPECT_TRUE(items[2].enabled);
    EXPECT_EQ(output.IsAutomationEnabled(), !automation);
    EXPECT_EQ(begins, 1);
    EXPECT_FALSE(follows.GetValue());
    AppKitTestScriptMenuChoice({4});
    command.Execute();
    EXPECT_EQ(allSettings.runs, 1);

    // The output dialog: automation column, channels from 1.
    AppKitTestScriptMenuChoice({3});
    command.Execute();
    ASSERT_NE(command.GetSetupDialog(), nullptr);
    const std::string title = command.GetSetupDialog()->GetTitle();
    EXPECT_EQ(title, "\"Level\" - MIDI & Automation Output Settings");
    auto& objects = command.GetSetupDialog()->GetModel().GetObjects();
    EXPECT_NE(Vantry::AppEngine::FindParamById(objects, "automationEnabled", false), nullptr);
    EXPECT_EQ(Vantry::AppEngine::FindParamById(objects, "channel", false)->GetInfo().GetMin(), 1.0);
}

TEST_F(ControlSetupMenuTest, TheSetupDialogIsReusedAndEditsTheLiveSetting)
{
    const char* pName = "Show_dsp.input3_ControlSetup";
    Choose(pName, 3);
    Vantry::Audio::Plugin::CGUIControlSetupDialog* pDialog = Command(pName).GetSetupDialog();
    ASSERT_NE(pDialog, nullptr);
    ASSERT_TRUE(pDialog->IsCreated());
    const std::string title = pDialog->GetTitle();
    EXPECT_EQ(title.rfind("\""), title.find("\" - MIDI & Automation Input Settings"));
    auto& objects = pDialog->GetModel().GetObjects();
    EXPECT_EQ(Vantry::AppEngine::FindParamById(objects, "automationEnabled", false), nullptr);
    auto* pChannel = Vantry::AppEngine::FindParamById(objects, "channel", false);
    ASSERT_NE(pChannel, nullptr);
    EXPECT_EQ(pChannel->GetInfo().GetMin(), 0.0);
    auto* pNumber = Vantry::AppEngine::FindParamById(objects, "number", false);
    pNumber->SetValue(42);
    EXPECT_EQ(Input(3).GetNumber(), 42);

    // A change from a worker thread reaches the dialog's params on the GUI thread only.
    const unsigned long offMain = AppKitTestOffMainThreadCalls();
    std::thread([this] { Input(3).SetNumber(17); }).join();
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(pNumber->GetValue(), 17);
    EXPECT_EQ(AppKitTestOffMainThreadCalls(), offMain);

    // A gesture of a control (the last one is "Max") is one gesture of the skin and raises the
    // changed event once, at its start.
    ASSERT_FALSE(pDialog->GetHookedControls().empty());
    auto* pControl = dynamic_cast<Vantry::Core::ICapture*>(pDialog->GetHookedControls().back());
    ASSERT_NE(pControl, nullptr);
    int changes = 0;
    int gestures = 0;
    struct CCSMTCount : Vantry::Core::ICommand
    {
        explicit CCSMTCount(int& n) : count(n) {}
        void Execute() override { ++count; }
        int& count;
    } changed(changes), begun(gestures);
    pDialog->GetChangedEvent().AddListener(&changed);
    pGUI->GetSkinWidget().GetSkinData().GetBeginCaptureEvent().AddListener(&begun);
    pControl->BeginCapture();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(pGUI->GetSkinWidget().GetSkinData().IsCapturing());
    pControl->EndCapture();
    EXPECT_FALSE(pGUI->GetSkinWidget().GetSkinData().IsCapturing());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(gestures, 1);
    pGUI->GetSkinWidget().GetSkinData().GetBeginCaptureEvent().RemoveAllListeners(&begun);
    pDialog->GetChangedEvent().RemoveAllListeners(&changed);

    // "Learn" down until the window closes.
    auto* pLearn = Vantry::AppEngine::FindParamById(objects, "learn", false);
    pLearn->SetValue(1);
    EXPECT_EQ(pLearn->GetValue(), 1);
    pDialog->Close();
    EXPECT_FALSE(pDialog->IsCreated());
    EXPECT_EQ(pLearn->GetValue(), 0);
    EXPECT_EQ(Input(3).GetNumber(), 17) << "closing undoes nothing";
    Choose(pName, 3);
    EXPECT_EQ(Command(pName).GetSetupDialog(), pDialog);
    EXPECT_TRUE(pDialog->IsCreated());
}

TEST_F(ControlSetupMenuTest, ResettingThePresetMIDISettingsFollowsTheDefaultsAgain)
{
    sine.Internals().GetInputCCFollowsGlobal().SetValue(false);
    sine.Internals().GetOutputCCFollowsGlobal().SetValue(false);
    auto* pHistory = sine.Internals().GetConnections().GetHistoryManager();
    ASSERT_NE(pHistory, nullptr);
    pHistory->Clear();
    pHistory->PushState();
    ASSERT_FALSE(pHistory->CanUndo());
    pGUI->ResetPresetMIDISettings();
    EXPECT_TRUE(pHistory->CanUndo());
    EXPECT_TRUE(sine.Internals().GetInputCCFollowsGlobal().GetValue());
    EXPECT_TRUE(sine.Internals().GetOutputCCFollowsGlobal().GetValue());
}

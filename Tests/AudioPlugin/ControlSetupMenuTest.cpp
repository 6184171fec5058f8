// The MIDI learn and automation menu of a skin control, its per-control setup actions and the
// control's live setup dialog.

#include "AnalyserSineTestSupport.h"
#include "Support/TemporaryFolder.h"

#include "Platform/AppKitTestFixture.h"
#include "Support/AppKitTestSupport.h"
#include "Support/EventTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CGUIControlSetupDialog.h"
#include "Vantry/Audio/Plugin/CConstMIDICCMessageTimerProxy.h"
#include "Vantry/Audio/Plugin/CMIDIAutomSetupCommand.h"
#include "Vantry/Audio/Plugin/CMIDICCMessage.h"
#include "Vantry/Audio/Plugin/CMIDIController.h"
#include "Vantry/Audio/Plugin/IMIDICCMessage.h"
#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TValue.h"
#include "Vantry/DataModel/GUIWidgets/CGUIParamTextWidgets.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTextEditBox.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/CWidgetAdapter.h"

#include <AppKit/AppKitTestHooks.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vantry::Audio::Plugin::CAudioPluginSkinGUI;
using Vantry::Audio::Plugin::CGUIControlSetupDialog;

// The period of the editor's view of the received controller message.
constexpr int kCSMTMessagePeriodMs = Vantry::Audio::Plugin::CConstMIDICCMessageTimerProxy::kDefaultRefreshTimeMs;

// The widgets of the dialog's controls and labels, in the order they were made.
std::vector<Vantry::GUI::IWidget*> CSMTWidgets(CGUIControlSetupDialog& dialog)
{
    // Two levels are walked: the subviews of the content view are hosts, and the subviews of a
    // host are the views that stand for widgets. The callers put the entries through dynamic_cast,
    // which gives null for a null pointer as well as for another type, so nothing is filtered out
    // here.
    std::vector<Vantry::GUI::IWidget*> widgets;
    id content = AppKitTest::Msg<id>(dialog.GetOwnNativeWindow(), "contentView");
    id hosts = AppKitTest::Msg<id>(content, "subviews");
    for (NSUInteger h = 0; h < AppKitTest::Msg<NSUInteger>(hosts, "count"); ++h)
    {
        id views = AppKitTest::Msg<id>(AppKitTest::Msg<id>(hosts, "objectAtIndex:", h), "subviews");
        for (NSUInteger i = 0; i < AppKitTest::Msg<NSUInteger>(views, "count"); ++i)
            widgets.push_back(Vantry::GUI::GetWidgetForView(
                static_cast<NSView*>(AppKitTest::Msg<id>(views, "objectAtIndex:", i))));
    }
    return widgets;
}

// The texts of the channel and controller boxes.
std::vector<std::string> CSMTBoxTexts(CGUIControlSetupDialog& dialog)
{
    // The text is read from the native field and not from the param, so comparing it also proves
    // that a change got as far as the screen. The channel box comes before the controller box, as
    // in {"5", "22"}.
    std::vector<std::string> texts;
    for (Vantry::GUI::IWidget* pWidget : CSMTWidgets(dialog))
        if (dynamic_cast<Vantry::DataModel::GUIWidgets::CGUISysParamTextEditBox*>(pWidget) != nullptr)
            texts.emplace_back(AppKitTest::Msg<const char*>(
                AppKitTest::Msg<id>(pWidget->GetNativeHandle(), "stringValue"), "UTF8String"));
    return texts;
}

// The view of the "Min" (0) or "Max" (1) text control; nil when there is none.
id CSMTBoundView(CGUIControlSetupDialog& dialog, int which)
{
    for (Vantry::GUI::IWidget* pWidget : CSMTWidgets(dialog))
    {
        auto* pHost = dynamic_cast<Vantry::GUI::CLightWidgetAdapter*>(pWidget);
        // The order of the conditions matters: which-- runs only once both casts have succeeded,
        // so other widgets are not counted. With which = 1 the first match compares 1 with 0 and
        // leaves 0, and the second match is returned.
        if (pHost != nullptr &&
            dynamic_cast<Vantry::DataModel::GUIWidgets::CGUIParamTextControl*>(pHost->GetRootWidget()) != nullptr &&
            which-- == 0)
            return pHost->GetNativeHandle();
    }
    return nil;
}

// Counts its runs and whether each ran on the thread that made it.
struct CCSMTCounter : Vantry::Core::ICommand
{
    void Execute() override
    {
        ++count;
        if (std::this_thread::get_id() != maker)
            elsewhere = true;
    }
    // Taken during construction, so a counter has to be created on the thread its runs are
    // expected on.
    const std::thread::id maker = std::this_thread::get_id();
    // Atomic, because Execute may run on a worker thread while the test thread reads the result.
    std::atomic<int> count{0};
    std::atomic<bool> elsewhere{false};
};

// Opens a skin GUI for the analyser in a 400 by 300 window, with a skin that refers to a single
// setup action, the one of input 3. A test runs that action through Choose, with the answer to the
// menu scripted beforehand, and then reads the effect from Input(3), from the command behind the
// action or from the dialog it opened.
class ControlSetupMenuTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        AppKitTestResetModal();
        folder = m_TemporaryFolder.Path();
        window = AppKitTest::NewWindow(CGRectMake(0, 0, 400, 300));
        pGUI = std::make_unique<CAudioPluginSkinGUI>();
        const std::string skin = folder + "/setup.xml";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the GUI is told to load the file.
        std::ofstream(skin) << R"X(<SKIN>
<INVISIBLE_ACTION_BUTTON action_id="Show_dsp.input3_ControlSetup" width="5" height="5"/>
</SKIN>)X";
        pGUI->GetSkinWidget().SetShowReport(false);
        pGUI->Connect(&sine.Internals().GetConnections());
        pGUI->SetPresetSkinFile(skin.c_str());
        // When opening fails, the first recorded alert is added to the failure message, since its
        // text may tell why the skin was refused.
        ASSERT_TRUE(pGUI->Open(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
            << (AppKitTestModalRecords().empty() ? "" : AppKitTestModalRecords()[0].messageText + " / " + AppKitTestModalRecords()[0].informativeText);
    }
    void TearDown() override
    {
        // The GUI is destroyed first, while the window that holds its view and the plug-in
        // internals it is connected to still exist.
        pGUI.reset();
        AppKitTest::Msg(window, "close");
        AppKitTestResetModal();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        AppKitTestBase::TearDown();
    }
    // Gives null for a name that got no action in the loaded skin, which the test of the existing
    // actions relies on.
    Vantry::DataModel::Objects::IConstAction* Action(const char* pName)
    {
        return Vantry::AppEngine::FindActionById(pGUI->GetSkinWidget().GetSkinData().GetSkinModel().GetObjects(),
                                                 pName, false);
    }
    // The named action must exist. The cast to a reference throws std::bad_cast if the action runs
    // another kind of command, so a wrong name or type cannot go unnoticed.
    CAudioPluginSkinGUI::CMIDIAutomSetupCommand& Command(const char* pName)
    {
        auto* pAction = dynamic_cast<Vantry::DataModel::Objects::CAction*>(Action(pName));
        return dynamic_cast<CAudioPluginSkinGUI::CMIDIAutomSetupCommand&>(*pAction->GetCommand());
    }
    // Runs the menu with the item at the index chosen (-1: dismissed); the items as recorded.
    std::vector<AppKitMenuItemRecord> Choose(const char* pName, int item)
    {
        // The answer has to be scripted before Execute, because the menu is run and answered
        // inside that call.
        if (item < 0)
            AppKitTestScriptMenuDismissal();
        else
            AppKitTestScriptMenuChoice({item});
        Action(pName)->Execute();
        // Records add up during a test, so the last one belongs to the run just made. The items
        // show the menu as it was presented, before the choice took effect.
        const auto records = AppKitTestModalRecords();
        return records.empty() ? std::vector<AppKitMenuItemRecord>() : records.back().menuItems;
    }
    // The index counts from 0 and matches the number in the action's name: Input(3) is the setting
    // edited through "Show_dsp.input3_ControlSetup".
    Vantry::Audio::Plugin::IMIDICCSetting& Input(int n)
    {
        return sine.Internals().GetMIDIController().GetInputCCSettings().GetAt(n);
    }

    // Members are destroyed in reverse order, so the plug-in internals declared here outlive the
    // GUI connected to them.
    PluginInternalsTest::SAnalyserSine sine;
    TestSupport::CTemporaryFolder m_TemporaryFolder{"controlsetup"};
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
    // The new number has to differ from the present one to be a real change: 7 becomes 8, and any
    // other number becomes 7.
    Input(3).SetNumber(Input(3).GetNumber() == 7 ? 8 : 7);
    EXPECT_GT(pGUI->GetSkinWidget().GetChangeCount(), before);
}

TEST_F(ControlSetupMenuTest, LearnTogglesAndUnlearnOnlyDisablesMIDI)
{
    const char* pName = "Show_dsp.input3_ControlSetup";
    // Starts as true, so the false found after the choice can only come from the menu.
    sine.Internals().GetInputCCFollowsGlobal().SetValue(true);
    auto items = Choose(pName, 0);
    ASSERT_EQ(items.size(), 5u);
    const char* const titles[] = {"MIDI Learn", "MIDI Unlearn", "Enable Automation", "Control Settings...",
                                  "All Controls Settings..."};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(items[i].title, titles[i]);
    // The state is 0 although learning is on by now, because the items were recorded before the
    // choice was carried out. The tick shows up in the next run of the menu.
    EXPECT_EQ(items[0].state, 0);
    // Automation cannot be switched for an input, but the item still shows the present state. For
    // an output the same item is enabled, as the next test checks.
    EXPECT_FALSE(items[2].enabled);
    EXPECT_EQ(items[2].state, Input(3).IsAutomationEnabled() ? 1 : 0);
    EXPECT_TRUE(Command(pName).IsLearning());
    EXPECT_TRUE(Input(3).IsMIDIEnabled());
    EXPECT_FALSE(sine.Internals().GetInputCCFollowsGlobal().GetValue());

    // Choosing the same item again ends learning. The recorded tick is still the one from before
    // this choice.
    items = Choose(pName, 0);
    EXPECT_EQ(items[0].state, 1);
    EXPECT_FALSE(Command(pName).IsLearning());

    // Learning is already off here, so this also shows that "MIDI Unlearn" does not toggle it back
    // on.
    Choose(pName, 1);
    EXPECT_FALSE(Command(pName).IsLearning());
    EXPECT_FALSE(Input(3).IsMIDIEnabled());
}

TEST_F(ControlSetupMenuTest, AutomationOfAnOutputAndEachMenuRunIsOneGesture)
{
    // The analyser has no output params, so the setting and the description of an output are made
    // by hand.
    Vantry::Audio::Plugin::CMIDICCSetting output;
    Vantry::DataModel::Objects::CParamInfo info;
    info.SetName("Level");
    Vantry::Core::TValue<bool, Vantry::Core::CEventProvider> follows;
    follows.SetValue(true);
    // Counts its runs, so the last menu item can be tested without opening another window.
    struct CAllSettings : Vantry::Core::ICommand
    {
        void Execute() override { ++runs; }
        int runs = 0;
    } allSettings;
    // The command works on the skin data of the open GUI, so its gesture can be observed there.
    // The objects handed to it are declared earlier in this function and are therefore destroyed
    // after it.
    CAudioPluginSkinGUI::CMIDIAutomSetupCommand command(
        pGUI->GetSkinWidget(), output, *pGUI->GetCCMessageProxy(), info, pGUI->GetSkinWidget().GetSkinData(), &follows,
        true, pGUI->GetMarkChangedCommand(), allSettings);
    // Remembered so that the check below is for a flip and does not depend on the default.
    const bool automation = output.IsAutomationEnabled();
    int begins = 0;
    struct CCount : Vantry::Core::ICommand
    {
        explicit CCount(int& n) : count(n) {}
        void Execute() override { ++count; }
        int& count;
    } counter(begins);
    // The listener is attached around a single run of the menu, so a count of 1 means that this
    // run began exactly one gesture.
    pGUI->GetSkinWidget().GetSkinData().GetBeginCaptureEvent().AddListener(&counter);
    AppKitTestScriptMenuChoice({2});
    command.Execute();
    pGUI->GetSkinWidget().GetSkinData().GetBeginCaptureEvent().RemoveAllListeners(&counter);
    // Has to be read before the next run, which would put its own record at the back.
    const auto items = AppKitTestModalRecords().back().menuItems;
    EXPECT_EQ(items[2].title, "Enable Automation Output");
    EXPECT_TRUE(items[2].enabled);
    EXPECT_EQ(output.IsAutomationEnabled(), !automation);
    EXPECT_EQ(begins, 1);
    // Changing a single setting ends following the global ones, just as choosing "MIDI Learn" does
    // for an input.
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
    // Channels of an output start at 1, while the dialog of an input also accepts 0, which the
    // next test checks.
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
    // Comparing positions avoids knowing the param's name: the last quote in the title must be the
    // one where the fixed ending starts.
    EXPECT_EQ(title.rfind("\""), title.find("\" - MIDI & Automation Input Settings"));
    auto& objects = pDialog->GetModel().GetObjects();
    EXPECT_EQ(Vantry::AppEngine::FindParamById(objects, "automationEnabled", false), nullptr);
    auto* pChannel = Vantry::AppEngine::FindParamById(objects, "channel", false);
    ASSERT_NE(pChannel, nullptr);
    EXPECT_EQ(pChannel->GetInfo().GetMin(), 0.0);
    auto* pNumber = Vantry::AppEngine::FindParamById(objects, "number", false);
    pNumber->SetValue(42);
    // The setting follows the param at once, with no confirming step in between.
    EXPECT_EQ(Input(3).GetNumber(), 42);

    // A change from a worker thread reaches the dialog's params on the GUI thread only.
    const unsigned long offMain = AppKitTestOffMainThreadCalls();
    // Joining first makes sure the change is complete before the run loop is drained, so the loop
    // is certain to find it.
    std::thread([this] { Input(3).SetNumber(17); }).join();
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(pNumber->GetValue(), 17);
    // The count taken before the change must be the same now, so neither the worker nor the update
    // called AppKit away from the main thread.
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
    // The changed event is expected right at the start of the gesture, and the count stays at 1
    // after EndCapture.
    pControl->BeginCapture();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(pGUI->GetSkinWidget().GetSkinData().IsCapturing());
    pControl->EndCapture();
    EXPECT_FALSE(pGUI->GetSkinWidget().GetSkinData().IsCapturing());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(gestures, 1);
    // Both listeners are local variables, while the dialog and the skin data live on, so they must
    // be taken off before this function ends.
    pGUI->GetSkinWidget().GetSkinData().GetBeginCaptureEvent().RemoveAllListeners(&begun);
    pDialog->GetChangedEvent().RemoveAllListeners(&changed);

    // "Learn" down until the window closes.
    auto* pLearn = Vantry::AppEngine::FindParamById(objects, "learn", false);
    pLearn->SetValue(1);
    EXPECT_EQ(pLearn->GetValue(), 1);
    pDialog->Close();
    EXPECT_FALSE(pDialog->IsCreated());
    // Closing released "learn", yet the param can still be read: closing ends the window and not
    // the dialog object or its model.
    EXPECT_EQ(pLearn->GetValue(), 0);
    EXPECT_EQ(Input(3).GetNumber(), 17) << "closing undoes nothing";
    Choose(pName, 3);
    // The pointer is the same as before, so the command keeps one dialog object and creates its
    // window again.
    EXPECT_EQ(Command(pName).GetSetupDialog(), pDialog);
    EXPECT_TRUE(pDialog->IsCreated());
}

TEST_F(ControlSetupMenuTest, ResettingThePresetMIDISettingsFollowsTheDefaultsAgain)
{
    sine.Internals().GetInputCCFollowsGlobal().SetValue(false);
    sine.Internals().GetOutputCCFollowsGlobal().SetValue(false);
    auto* pHistory = sine.Internals().GetConnections().GetHistoryManager();
    ASSERT_NE(pHistory, nullptr);
    // Clearing and then pushing one state leaves nothing to undo, so the CanUndo checked after the
    // reset must come from the reset itself.
    pHistory->Clear();
    pHistory->PushState();
    ASSERT_FALSE(pHistory->CanUndo());
    pGUI->ResetPresetMIDISettings();
    EXPECT_TRUE(pHistory->CanUndo());
    EXPECT_TRUE(sine.Internals().GetInputCCFollowsGlobal().GetValue());
    EXPECT_TRUE(sine.Internals().GetOutputCCFollowsGlobal().GetValue());
}

TEST_F(ControlSetupMenuTest, WithLearnDownTwoControllerMessagesLeaveTheSecondInTheSetting)
{
    DarwinDrivenClockScope clock;
    // The editor's view of the received message ticks on the driven clock from now on.
    pGUI->GetCCMessageProxy()->SetRefreshTime(kCSMTMessagePeriodMs);
    const char* pName = "Show_dsp.input3_ControlSetup";
    Choose(pName, 3);
    CGUIControlSetupDialog* pDialog = Command(pName).GetSetupDialog();
    ASSERT_NE(pDialog, nullptr);
    auto* pLearn = Vantry::AppEngine::FindParamById(pDialog->GetModel().GetObjects(), "learn", false);
    ASSERT_NE(pLearn, nullptr);
    pLearn->SetValue(1);
    Vantry::Audio::Plugin::IMIDICCMessage& received = sine.Internals().GetMIDIController().GetLastReceivedCCMessage();
    // The channel comes first and the number second: {5, 22, 10} is controller 22 on channel 5,
    // which is what the boxes show in the end.
    const Vantry::Audio::Plugin::SMIDICCMessage messages[] = {{3, 21, 64}, {5, 22, 10}};
    for (const auto& message : messages)
    {
        // Each message gets a whole refresh period and a drained run loop before the next Set
        // replaces it, so both are seen one after the other.
        received.Set(message, false);
        TestSupport::Advance(kCSMTMessagePeriodMs);
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        EXPECT_EQ(Input(3).GetNumber(), message.number);
        EXPECT_EQ(Input(3).GetChannel(), message.channel);
    }
    EXPECT_EQ(CSMTBoxTexts(*pDialog), (std::vector<std::string>{"5", "22"}));
    EXPECT_EQ(pLearn->GetValue(), 1) << "learning stays on";

    // Closing the window ends learning.
    pDialog->Close();
    EXPECT_EQ(pLearn->GetValue(), 0);
    // The same steps that delivered a message above now run with number 23 on channel 7, and the
    // setting must stay at 22 and 5.
    received.Set(Vantry::Audio::Plugin::SMIDICCMessage{7, 23, 1}, false);
    TestSupport::Advance(kCSMTMessagePeriodMs);
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(Input(3).GetNumber(), 22);
    EXPECT_EQ(Input(3).GetChannel(), 5);
}

TEST_F(ControlSetupMenuTest, EscapeClosesTheSetupDialogAndTheNextChoiceBuildsItAnewWithTheCurrentValues)
{
    const char* pName = "Show_dsp.input3_ControlSetup";
    Choose(pName, 3);
    CGUIControlSetupDialog* pDialog = Command(pName).GetSetupDialog();
    ASSERT_NE(pDialog, nullptr);
    ASSERT_TRUE(pDialog->IsCreated());
    pDialog->BringToFront();
    // The character 0x1b and key code 53 both mean Escape.
    EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", nullptr, 53, 0));
    EXPECT_FALSE(pDialog->IsCreated());
    // The hooked controls belong to the window's content and go with it, so nothing may hold on to
    // them across a close.
    EXPECT_TRUE(pDialog->GetHookedControls().empty());

    // Changed while there is no window, so the boxes can show 4 and 99 only if the new window
    // reads the setting afresh.
    Input(3).SetChannel(4);
    Input(3).SetNumber(99);
    Choose(pName, 3);
    EXPECT_EQ(Command(pName).GetSetupDialog(), pDialog);
    ASSERT_TRUE(pDialog->IsCreated());
    EXPECT_FALSE(pDialog->GetHookedControls().empty());
    EXPECT_EQ(CSMTBoxTexts(*pDialog), (std::vector<std::string>{"4", "99"}));
    NSEventTestReset();
}

TEST_F(ControlSetupMenuTest, DraggingTheMinFieldChangesTheMinimumInOneGesture)
{
    const char* pName = "Show_dsp.input3_ControlSetup";
    Choose(pName, 3);
    CGUIControlSetupDialog* pDialog = Command(pName).GetSetupDialog();
    ASSERT_NE(pDialog, nullptr);
    const Vantry::DataModel::Objects::IConstParamInfo& info =
        sine.Internals().GetConnections().GetInputParams()->GetAt(3).GetInfo();
    // Without a real range between minimum and maximum, a drag would have no room to change
    // anything.
    ASSERT_LT(info.GetMin(), info.GetMax());
    // Starting at the lowest minimum and the highest maximum leaves the whole range for the upward
    // drag, so the growth checked below cannot be stopped by a bound that was already close.
    Input(3).SetMin(info.GetMin());
    Input(3).SetMax(info.GetMax());
    id view = CSMTBoundView(*pDialog, 0);
    ASSERT_NE(view, nil);
    const CGRect bounds = AppKitTest::MsgRect(view, "bounds");
    const CGPoint centre = CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds));
    // In, then over the field: the host shows the cursor of the light widget under the mouse.
    ASSERT_TRUE(EventTest::Mouse(view, NSEventTypeMouseMoved, centre, 0));
    ASSERT_TRUE(EventTest::Mouse(view, NSEventTypeMouseMoved, CGPointMake(centre.x + 1, centre.y), 0));
    EXPECT_STREQ(NSCursorTestCurrentName(), "resizeUpDownCursor");

    CCSMTCounter changed;
    CCSMTCounter begun;
    pDialog->GetChangedEvent().AddListener(&changed);
    auto& data = pGUI->GetSkinWidget().GetSkinData();
    data.GetBeginCaptureEvent().AddListener(&begun);
    auto* pWindow = static_cast<NSWindow*>(pDialog->GetOwnNativeWindow());
    // The injected mouse events take window coordinates, so the centre of the field is converted
    // from the view's own.
    const CGPoint start = EventTest::InWindow(view, centre);
    EXPECT_TRUE(NSEventTestInjectMouse(pWindow, NSEventTypeLeftMouseDown, start, 1, 0));
    EXPECT_TRUE(data.IsCapturing());
    // Upwards: window coordinates grow up.
    for (const double dy : {10.0, 30.0})
        EXPECT_TRUE(
            NSEventTestInjectMouse(pWindow, NSEventTypeLeftMouseDragged, CGPointMake(start.x, start.y + dy), 1, 0));
    // The button is released where the last drag ended. The offsets count from the start and not
    // from the previous step, so the whole drag is 30 points and not 40.
    EXPECT_TRUE(NSEventTestInjectMouse(pWindow, NSEventTypeLeftMouseUp, CGPointMake(start.x, start.y + 30), 1, 0));
    data.GetBeginCaptureEvent().RemoveAllListeners(&begun);
    pDialog->GetChangedEvent().RemoveAllListeners(&changed);

    EXPECT_GT(Input(3).GetMin(), info.GetMin());
    EXPECT_EQ(Input(3).GetMax(), info.GetMax());
    // Two drag steps moved the value, but they belong to one press of the button and so count as
    // one change and one gesture.
    EXPECT_EQ(changed.count.load(), 1);
    EXPECT_EQ(begun.count.load(), 1);
    EXPECT_FALSE(data.IsCapturing());
    NSEventTestReset();
    NSCursorTestReset();
}

namespace {

// A skin that refers to the objects by name (a button would fail the load on a missing one).
std::string CSMTSkin(const std::vector<std::string>& names)
{
    // Joins the names with semicolons and none at the ends: "a" and "b" give "a;b", and no names
    // give an empty list.
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ";") + name;
    return "<SKIN><MODEL><PERSISTENT_OBJECTS object_ids=\"" + list + "\"/></MODEL></SKIN>";
}

// Opens no GUI of its own, because the test here needs a plug-in with a chosen number of params.
class ControlSetupActionsTest : public AppKitTestBase
{
};

} // namespace

TEST_F(ControlSetupActionsTest, OnlyTheParamsThePlugInHasGetASetupAction)
{
    const TestSupport::CTemporaryFolder temporaryFolder("controlactions");
    const std::string folder = temporaryFolder.Path();
    const std::string skin = folder + "/actions.xml";
    // "Bypass" and two params in, one param out.
    TestSupport::STestFilterShape shape;
    shape.params = 2;
    shape.outputParams = 1;
    PluginInternalsTest::SInstance instance(shape, {}, "AU", false);
    instance.Connect();
    // Bypass and two params take the input indices 0 to 2, so input3 is the first one beyond the
    // end. With one output param, output0 exists and output1 does not.
    ASSERT_EQ(instance.pInternals->GetConnections().GetInputParams()->GetCount(), 3);
    const struct
    {
        const char* pName;
        bool exists;
    } cases[] = {{"Show_dsp.input0_ControlSetup", true},   {"Show_dsp.input2_ControlSetup", true},
                 {"Show_dsp.input3_ControlSetup", false},  {"Show_dsp.output0_ControlSetup", true},
                 {"Show_dsp.output1_ControlSetup", false}};
    std::vector<std::string> names;
    for (const auto& entry : cases)
        names.emplace_back(entry.pName);
    std::ofstream(skin) << CSMTSkin(names);
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, 400, 300));
    {
        // The inner block destroys the GUI before the plug-in is disconnected and the window is
        // closed.
        CAudioPluginSkinGUI gui;
        gui.GetSkinWidget().SetShowReport(false);
        gui.Connect(&instance.pInternals->GetConnections());
        gui.SetPresetSkinFile(skin.c_str());
        gui.Open(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView")));
        // Must hold before the loop: if another skin were loaded, a missing action would say
        // nothing about the params.
        ASSERT_EQ(gui.GetSkinWidget().GetLoadedPath(), skin);
        for (const auto& entry : cases)
        {
            auto* pAction = Vantry::AppEngine::FindActionById(
                gui.GetSkinWidget().GetSkinData().GetSkinModel().GetObjects(), entry.pName, false);
            EXPECT_EQ(pAction != nullptr, entry.exists) << entry.pName;
        }
        // The GUI lets go of the plug-in's connections before the plug-in itself is disconnected
        // below.
        gui.Connect(nullptr);
    }
    instance.pInternals->Disconnect();
    AppKitTest::Msg(window, "close");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

namespace {

// Builds the dialog directly on a bare setting, with no plug-in or skin, so that the notifications
// waiting on the main run loop can be counted exactly.
class ControlSetupDialogThreadsTest : public AppKitTestBase
{
protected:
    ControlSetupDialogThreadsTest() { info.SetName("Gain"); }

    // A change of the setting made on a worker thread.
    void ChangeElsewhere(int number, int channel = -1)
    {
        // Returns only after the worker has finished, so the checks that follow do not race with
        // it. A negative channel leaves the channel alone, while 0 is written like any other.
        std::thread([this, number, channel] {
            setting.SetNumber(number);
            if (channel >= 0)
                setting.SetChannel(channel);
        }).join();
    }
    static CFIndex Pending() { return CFRunLoopTestCountPendingPerforms(CFRunLoopGetMain()); }

    Vantry::Audio::Plugin::CInputMIDICCSetting setting;
    Vantry::Audio::Plugin::CMIDICCMessage received;
    Vantry::DataModel::Objects::CParamInfo info;
    Vantry::Core::CCapture capture;
};

} // namespace

TEST_F(ControlSetupDialogThreadsTest, ChangesOnAnotherThreadReachTheControlsOnlyOnTheGUIThread)
{
    auto pDialog = std::make_unique<CGUIControlSetupDialog>(&setting, &received, &info, &capture, false);
    ASSERT_TRUE(pDialog->Create(static_cast<NSWindow*>(nullptr)));
    auto* pNumber = Vantry::AppEngine::FindParamById(pDialog->GetModel().GetObjects(), "number", false);
    ASSERT_NE(pNumber, nullptr);
    CCSMTCounter changes;
    pNumber->GetValueChangedEvent().AddListener(&changes);
    // Whatever creating the window has posted is run first, so that idle is a steady base for the
    // later counts.
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    const CFIndex idle = Pending();

    // Three changes on workers: nothing runs there, one notification is pending.
    ChangeElsewhere(20);
    // With the call before, this makes three changes: number 20, number 21 and channel 5. They
    // share one pending notification, so the listener on the number runs once and finds 21,
    // without ever seeing 20.
    ChangeElsewhere(21, 5);
    EXPECT_EQ(changes.count.load(), 0);
    EXPECT_EQ(Pending(), idle + 1);
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(changes.count.load(), 1);
    EXPECT_FALSE(changes.elsewhere.load());
    EXPECT_EQ(pNumber->GetValue(), 21);
    EXPECT_EQ(CSMTBoxTexts(*pDialog), (std::vector<std::string>{"5", "21"}));

    // The window closing runs the one pending, on the GUI thread; changes while it is closed
    // post nothing, and the next opening shows them.
    ChangeElsewhere(30);
    pDialog->Close();
    EXPECT_EQ(changes.count.load(), 2);
    EXPECT_FALSE(changes.elsewhere.load());
    // Nothing may be left over from the close, so the count is expected to be back at idle even
    // after another change.
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    ChangeElsewhere(31, 6);
    EXPECT_EQ(Pending(), idle);
    EXPECT_EQ(changes.count.load(), 2);
    // No notification brought 6 and 31 to the dialog, so creating the window has to read them from
    // the setting.
    ASSERT_TRUE(pDialog->Create(static_cast<NSWindow*>(nullptr)));
    EXPECT_EQ(CSMTBoxTexts(*pDialog), (std::vector<std::string>{"6", "31"}));

    // Destroyed with one pending: nothing is left to run afterwards.
    ChangeElsewhere(40);
    EXPECT_EQ(Pending(), idle + 1);
    // The param belongs to the dialog's model, so the listener is removed while pNumber is still
    // valid.
    pNumber->GetValueChangedEvent().RemoveAllListeners(&changes);
    pDialog.reset();
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    // Destroying the dialog has to withdraw the pending notification, since running it later would
    // reach a dialog that is gone.
    EXPECT_EQ(Pending(), idle);
    EXPECT_FALSE(changes.elsewhere.load());
    // The setting is owned by the fixture and keeps the last number, although the dialog was never
    // told about it.
    EXPECT_EQ(setting.GetNumber(), 40);
}

// The audio I/O window of a hosted plug-in, and the slot's editor, bypass, undo-tracking and
// audio I/O commands.

#include "AudioPluginHost/PluginSlotTestSupport.h"

#include "Support/EventTestSupport.h"
#include "Support/PictureCompare.h"
#include "Vantry/Audio/PluginHost/CAudioPluginIOWindow.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamDropDownList.h"
#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/Layout/CGroupLayoutCell.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace PluginIOWindowTest {

using PluginSlotTest::CPluginSlotFixture;
using PluginSlotTest::SlotAction;
namespace PH = Vantry::Audio::PluginHost;
using IOWindow = Vantry::Audio::PluginHost::CAudioPluginIOWindow;
using IOMap = Vantry::Audio::DSP::CProcessorIOMap;

// Reads the titles back from the native button by Objective-C messages, so the tests compare what
// the user would see and not the list's own model. The result keeps the menu order and is empty
// for a list without items.
std::vector<std::string> IOListItems(Vantry::GUI::IWidget& list)
{
    std::vector<std::string> items;
    id button = list.GetNativeHandle();
    const NSInteger count = AppKitTest::Msg<NSInteger>(button, "numberOfItems");
    for (NSInteger i = 0; i < count; ++i)
    {
        id title = AppKitTest::Msg<id>(AppKitTest::Msg<id>(button, "itemAtIndex:", i), "title");
        // The characters belong to the title object, so they are copied into the vector at once.
        items.emplace_back(AppKitTest::Msg<const char*>(title, "UTF8String"));
    }
    return items;
}

// The answer is an item index, not a channel number: with "None" at 0, a row routed to host
// channel 0 answers 1.
int IOSelected(Vantry::GUI::CDropDownList& list)
{
    return list.GetSelectedItem();
}

class PluginIOWindow : public CPluginSlotFixture
{
protected:
    // Runs the window with the action inside its modal run; ShowModal's answer.
    static bool RunIOWindow(IOWindow& window, Vantry::GUI::IWidget* pParent, std::function<void()> action)
    {
        // The action is queued first because ShowModal does not return until the window has
        // closed. The action therefore has to end the run itself, with a key, a button or the
        // close box.
        AppKitTestScriptAction(AppKitModalKind::Window, std::move(action));
        return window.ShowModal(pParent);
    }
    // The character and the key code have to describe the same key: the tests pair "\x1b" with 53
    // for Escape and "\r" with 36 for Return.
    static void PressIOKey(const char* pCharacters, unsigned short keyCode)
    {
        EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, pCharacters, nullptr, keyCode, 0));
    }
    // Finds the two count lists by their place among the owned widgets, 1 for inputs and 3 for
    // outputs, so adding or reordering controls in the window shifts these numbers. It works only
    // during the modal run, since the widgets are gone afterwards.
    static Vantry::GUI::IWidget& CountList(IOWindow& window, bool outputs)
    {
        return *window.GetOwnedWidgets()[outputs ? 3 : 1];
    }
};

TEST_F(PluginIOWindow, TheCountsShowAndHideTheChannelRows)
{
    PluginHostTest::CRecordingProcessor processor(2, 2);
    IOMap map;
    // The plug-in has two inputs but the host offers one. The count lists follow the plug-in and
    // the channel lists follow the host, so the two limits can be told apart below.
    IOWindow window(map, processor, 1, 2);
    const bool accepted = RunIOWindow(window, nullptr, [&] {
        EXPECT_EQ(IOListItems(CountList(window, false)),
                  (std::vector<std::string>{"Automatic (2)", "0 Inputs", "1 Input", "2 Inputs"}));
        EXPECT_EQ(IOListItems(CountList(window, true)),
                  (std::vector<std::string>{"Automatic (2)", "0 Outputs", "1 Output", "2 Outputs"}));
        // Item 0 stands for automatic, which the map holds as -1, so a count of n sits at item n +
        // 1. Rows stay hidden until a count above zero is chosen.
        EXPECT_EQ(dynamic_cast<Vantry::GUI::CDropDownListWidgetBase&>(CountList(window, false)).GetSelectedItem(), 0);
        EXPECT_FALSE(window.GetInputHeader()->IsDisplayed());
        EXPECT_FALSE(window.GetInputRow(0)->IsDisplayed());

        // The parameter writes through to the map at once, without waiting for OK, and the new
        // channels are routed one to one: 0 to 0 and 1 to 1.
        window.GetInputsCountParam().SetValue(2);
        EXPECT_EQ(map.GetInputsCount(), 2);
        EXPECT_EQ(map.GetInputChannel(0), 0);
        EXPECT_EQ(map.GetInputChannel(1), 1);
        EXPECT_TRUE(window.GetInputHeader()->IsDisplayed());
        EXPECT_TRUE(window.GetInputRow(0)->IsDisplayed());
        EXPECT_TRUE(window.GetInputRow(1)->IsDisplayed());
        EXPECT_EQ(IOListItems(window.GetInputList(0)), (std::vector<std::string>{"None", "Channel 1"}));
        EXPECT_EQ(IOSelected(window.GetInputList(0)), 1);
        // The map still routes input 1 to host channel 1, but a list built for one host channel
        // has no item for it, so the row shows "None".
        EXPECT_EQ(IOSelected(window.GetInputList(1)), 0) << "host channel 2 is not offered";
        EXPECT_FALSE(window.GetOutputRow(0)->IsDisplayed());

        // Both a count of zero and automatic hide the rows again. The -1 comes last because the
        // check of the map after the run expects it.
        for (int count : {0, -1})
        {
            window.GetInputsCountParam().SetValue(count);
            EXPECT_FALSE(window.GetInputHeader()->IsDisplayed()) << count;
            EXPECT_FALSE(window.GetInputRow(0)->IsDisplayed()) << count;
        }
        EXPECT_EQ(IOListItems(CountList(window, false))[0], "Automatic (2)") << "the entry keeps its text";
        // These edits come just before Escape, to show that cancelling does not roll the map back.
        // The window edits the caller's map directly, so a caller that wants to drop cancelled
        // edits has to pass a map it can discard.
        window.GetOutputsCountParam().SetValue(1);
        window.GetMuteParam().SetValue(1.0);
        PressIOKey("\x1b", 53);
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(map.GetInputsCount(), -1) << "edits stay in the map";
    EXPECT_EQ(map.GetOutputsCount(), 1);
    EXPECT_TRUE(map.GetMuteUnusedChannels());
    EXPECT_EQ(window.GetOwnedWidgets().size(), 0u) << "the controls went with the window";
}

TEST_F(PluginIOWindow, TheWindowOfAPluginWithTwoInputsAndFourOutputs)
{
    PluginHostTest::CRecordingProcessor processor(2, 4);
    IOMap map;
    // With explicit counts the window shows its channel rows, two for inputs and four for outputs;
    // with automatic counts they would be hidden and missing from the picture.
    map.SetInputsCount(2);
    map.SetOutputsCount(4);
    IOWindow window(map, processor, 2, 4);
    window.SetTitle("Echo Audio I/O");
    RunIOWindow(window, nullptr, [&] {
        // The display cycle draws the window before it is read.
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        // The picture depends on the title, the counts and the layout, so a wanted change to any
        // of them needs a new reference image.
        EXPECT_TRUE(PictureCompare::MatchesReference(window.GetOwnNativeWindow(), "AudioPluginHost", "audio-io-window"));
        PressIOKey("\x1b", 53);
    });
}

TEST_F(PluginIOWindow, RowLabelsGoOnInASecondColumnAndNoHostChannelsOfferNone)
{
    // Thirty inputs make more rows than one column of kRowsMaxHeight can hold, while the zero host
    // inputs passed to the window leave the channel lists with nothing to offer.
    PluginHostTest::CRecordingProcessor processor(30, 1);
    IOMap map;
    map.SetInputsCount(30);
    IOWindow window(map, processor, 0, 1);
    RunIOWindow(window, nullptr, [&] {
        EXPECT_EQ(IOListItems(CountList(window, false))[0], "Automatic");
        // Item 2 is "1 Output" because "Automatic" and "0 Outputs" come before it.
        EXPECT_EQ(IOListItems(CountList(window, true))[2], "1 Output");
        EXPECT_EQ(IOListItems(window.GetInputList(0)), (std::vector<std::string>{"None"}));
        EXPECT_EQ(IOListItems(window.GetInputList(29)), (std::vector<std::string>{"None"}));
        // The first and last rows are compared by position: a larger X shows that a new column was
        // started, and the limit on the Y difference shows that the column was not simply made
        // longer.
        const auto first = window.GetInputRow(0)->GetPosition();
        const auto last = window.GetInputRow(29)->GetPosition();
        EXPECT_GT(last.GetX(), first.GetX()) << "rows beyond 420 pixels continue beside";
        EXPECT_LE(last.GetY() - first.GetY(), IOWindow::kRowsMaxHeight);
        PressIOKey("\x1b", 53);
    });
}

TEST_F(PluginIOWindow, OkAloneAccepts)
{
    PluginHostTest::CRecordingProcessor processor(2, 2);
    IOMap map;
    struct Case
    {
        const char* what;
        bool accepted;
    };
    for (const Case& c : {Case{"return", true}, Case{"escape", false}, Case{"close box", false}, Case{"cancel", false},
                          Case{"ok", true}})
    {
        IOWindow window(map, processor, 2, 2);
        // Copied into a string so that the comparisons in the action go by text; comparing the
        // char pointers would compare addresses.
        const std::string what = c.what;
        // Here the window gets a parent, the fixture's widget, which the refusal case below
        // disables.
        const bool accepted = RunIOWindow(window, &widget, [&] {
            if (what == "return")
                PressIOKey("\r", 36);
            else if (what == "escape")
                PressIOKey("\x1b", 53);
            else if (what == "close box")
                EXPECT_TRUE(NSWindowTestPressCloseButton(window.GetOwnNativeWindow()));
            else
                EventTest::Click((what == "ok" ? window.GetOkButton() : window.GetCancelButton()).GetNativeHandle(),
                                 CGPointMake(5, 5));
        });
        EXPECT_EQ(accepted, c.accepted) << c.what;
    }

    // A disabled parent makes no window.
    widget.SetEnabled(false);
    // No action is scripted for this window, because ShowModal has to answer false without
    // starting a modal run. A run that did start would have nothing to close it.
    IOWindow refused(map, processor, 2, 2);
    EXPECT_FALSE(refused.ShowModal(&widget));
    EXPECT_TRUE(AppKitTestScriptPending() == 0);
    widget.SetEnabled(true);
}

// The click leaves the OK command in the queue and Escape closes the window before that command
// gets its turn. The inner block then destroys the window while the command may still be waiting.
TEST_F(PluginIOWindow, AnOkStillPostedWhenTheWindowGoesRunsNothing)
{
    PluginHostTest::CRecordingProcessor processor(2, 2);
    IOMap map;
    {
        IOWindow window(map, processor, 2, 2);
        const bool accepted = RunIOWindow(window, nullptr, [&] {
            EventTest::Click(window.GetOkButton().GetNativeHandle(), CGPointMake(5, 5));
            PressIOKey("\x1b", 53);
        });
        (void)accepted;
    }
    // Runs the queue only after the window is gone. There is no value to check: the test passes if
    // the late command does not reach the destroyed window.
    Advance(10);
}

class PluginSlotEditorCommands : public CPluginSlotFixture
{
};

TEST_F(PluginSlotEditorCommands, BypassTwiceAndTrackUndoTwice)
{
    PluginSlotTest::CSlotPlugin& plugin = Load();
    SlotAction& slot = MakeAndLink();
    slot.ToggleBypass();
    // Each toggle has to reach both the plug-in's processor and the slot's parameter, so both are
    // checked after each step.
    EXPECT_TRUE(plugin.processor.IsBypassed());
    EXPECT_EQ(bypass.GetValue(), 1.0);
    slot.ToggleBypass();
    EXPECT_FALSE(plugin.processor.IsBypassed());
    EXPECT_EQ(bypass.GetValue(), 0.0);

    TestSupport::CFunctionCommand begins;
    undo.GetBeginCaptureEvent().AddListener(&begins);
    // Tracking is on after linking, so the first toggle turns it off. Each toggle is a capture of
    // its own, which gives two begins in all.
    slot.ToggleTrackUndo();
    EXPECT_EQ(undo.GetValue(), 0.0);
    EXPECT_FALSE(slot.IsTrackingUndo());
    slot.ToggleTrackUndo();
    EXPECT_EQ(undo.GetValue(), 1.0);
    EXPECT_EQ(begins.GetRuns(), 2);
    // The listener is a local object and the parameter belongs to the fixture, so it has to be
    // taken off before the test returns.
    undo.GetBeginCaptureEvent().RemoveAllListeners(&begins);
}

TEST_F(PluginSlotEditorCommands, CenterEditorOpensAClosedEditorAndRaisesItAboveOthers)
{
    Load();
    // The attribute names the parameter that decides whether the editor stays on top. Both are set
    // before the slot is made and linked.
    attrs.SetValue("always_on_top_param_id", "slot.top");
    top.SetValue(1.0);
    SlotAction& slot = MakeAndLink();
    EXPECT_EQ(slot.GetEditorWindow(), nullptr);
    slot.CenterEditor();
    ASSERT_NE(slot.GetEditorWindow(), nullptr);
    EXPECT_TRUE(slot.GetEditorWindow()->IsCreated());
    EXPECT_EQ(show.GetValue(), 1.0);
    EXPECT_EQ(AppKitTest::Msg<NSInteger>(slot.GetEditorWindow()->GetOwnNativeWindow(), "level"), NSInteger(1000));
    slot.ToggleEditor();
    // Closing keeps the window object: the pointer is null only before the first opening, so
    // IsCreated tells whether the editor is open.
    EXPECT_FALSE(slot.GetEditorWindow()->IsCreated());
    EXPECT_EQ(show.GetValue(), 0.0);
}

TEST_F(PluginSlotEditorCommands, AudioIOTitlesItsWindowAndACancelSetsNothing)
{
    Load();
    counts[0].SetValue(2);
    counts[1].SetValue(6);
    custom.SetValue("Lead");
    SlotAction& slot = MakeAndLink();
    TestSupport::CFunctionCommand sets;
    property.GetValueChangedEvent().AddListener(&sets);
    // Escape cancels, while Return accepts a map nobody has changed. Neither may set the property.
    for (const char* pKey : {"\x1b", "\r"})
    {
        // Clears the records of the previous round; otherwise the second round would find two
        // records instead of one.
        AppKitTestResetModal();
        const unsigned short code = *pKey == '\r' ? 36 : 53;
        AppKitTestScriptAction(AppKitModalKind::Window,
                               [pKey, code] { NSEventTestInjectKey(NSEventTypeKeyDown, pKey, nullptr, code, 0); });
        slot.EditAudioIO();
        const auto records = AppKitTestModalRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].messageText, "Lead Audio I/O");
    }
    EXPECT_EQ(sets.GetRuns(), 0) << "a cancel or an unchanged map sets nothing";
    property.GetValueChangedEvent().RemoveAllListeners(&sets);
}

TEST_F(PluginSlotEditorCommands, AConfirmedAudioIOChangeSetsOneValueCarryingTheEditedMap)
{
    ASSERT_TRUE(PluginActionsTest::RegisterScriptedValue());
    PluginActionsTest::SCaptureCounts slotCounts;
    PluginActionsTest::CScriptedPluginValue value;
    value.script.channels = 2;
    value.Attach(new PluginActionsTest::CScriptedPlugin(value.script, slotCounts));
    property.SetValue(value);
    counts[0].SetValue(2);
    counts[1].SetValue(6);
    SlotAction& slot = MakeAndLink();
    TestSupport::CFunctionCommand sets;
    property.GetValueChangedEvent().AddListener(&sets);
    int hostInputs = -1;
    // The slot gives out its audio I/O window only while the dialog runs, so it is fetched inside
    // the action; after EditAudioIO the pointer is null again.
    AppKitTestScriptAction(AppKitModalKind::Window, [&] {
        Vantry::Audio::PluginHost::CAudioPluginIOWindow* pWindow = slot.GetAudioIOWindow();
        ASSERT_NE(pWindow, nullptr);
        // Takes off the "None" item: seven items mean six host channels. Connected counts of 2 and
        // 6 give 6 for the inputs too.
        hostInputs = static_cast<int>(pWindow->GetInputList(0).GetItemCount()) - 1;
        // This edit makes the map differ from the stored one, so Return sets the property once,
        // where an unchanged map would set nothing.
        pWindow->GetInputsCountParam().SetValue(1);
        NSEventTestInjectKey(NSEventTypeKeyDown, "\r", nullptr, 36, 0);
    });
    slot.EditAudioIO();
    property.GetValueChangedEvent().RemoveAllListeners(&sets);
    EXPECT_EQ(hostInputs, 6) << "the larger connected count for both limits";
    EXPECT_EQ(sets.GetRuns(), 1);
    const auto* pNew = Vantry::Runtime::QueryConstInterfaceAs<PH::IAudioPluginPropertyValue>(&property.GetValue());
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->GetIOMap().GetInputsCount(), 1);
    EXPECT_NE(pNew->GetPlugin(), nullptr) << "re-created from its stored form";
    EXPECT_EQ(slot.GetAudioIOWindow(), nullptr);
}

TEST_F(PluginSlotEditorCommands, RenameEditsTheCustomNameInAWindowAtThePopupPoint)
{
    Load();
    SlotAction& slot = MakeAndLink();
    slot.SetPopupPoint(Vantry::Core::C2DPoint(200, 150));
    AppKitTestScriptAction(AppKitModalKind::Window, [&] {
        Vantry::GUI::CWindowBase* pWindow = slot.GetRenameWindow();
        ASSERT_NE(pWindow, nullptr);
        EXPECT_EQ(pWindow->GetPosition().GetX(), 200);
        EXPECT_EQ(pWindow->GetPosition().GetY(), 150);
        EXPECT_EQ(AppKitTest::Msg<NSInteger>(pWindow->GetOwnNativeWindow(), "level"), NSInteger(1000));
        // The action has to close the window itself, or RenamePlugin would not return.
        pWindow->Close();
    });
    slot.RenamePlugin();
    // Unlike the audio I/O window, the rename window object stays with the slot after closing, and
    // the second call has to open a window again.
    Vantry::GUI::CWindowBase* pFirst = slot.GetRenameWindow();
    ASSERT_NE(pFirst, nullptr);
    AppKitTestScriptAction(AppKitModalKind::Window, [&] { slot.GetRenameWindow()->Close(); });
    slot.RenamePlugin();
    // The records are not reset between the two calls, so they add up to two.
    EXPECT_EQ(AppKitTestModalRecords().size(), 2u);
}

} // namespace PluginIOWindowTest

// The plug-in settings dialog, its General and MIDI controller panes, and the editor's preset
// and global settings commands.

#include "Platform/AppKitTestFixture.h"
#include "Support/TemporaryFolder.h"
#include "Support/AppKitTestSupport.h"
#include "Support/CommandTestSupport.h"

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/CMIDIController.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/Audio/Plugin/CMIDICCMessage.h"
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Audio/Plugin/CPluginSettingsDialog.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/CCaptureText.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamCheckBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamDropDownList.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTextEditBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUIParamTextWidgets.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CParamDataToText.h"
#include "Vantry/Graphics/Fonts.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/Serialization/CIncrementalHistoryManager.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The platform's key window (the window shown last).
namespace PlatformImpl {
// OpenDialog below uses this to find the settings dialog while its modal run is on.
id KeyWindow();
}

namespace PluginSettingsDialogTest {

namespace AP = Vantry::Audio::Plugin;
using Column = AP::CMIDICCSettingsPane::EColumn;
using SettingsCollection =
    Vantry::CoreUtilities::TDynamicCollection<AP::CMIDICCSetting, AP::IMIDICCSetting,
                                              Vantry::Containers::IVector<AP::IMIDICCSetting>>;

// Params named "P0", "P1", ...; the unit of every param is "Hz" when given.
class CSettingsTestParams : public AP::IPluginParams
{
public:
    // All params are real numbers from 0 to 10 until a test edits a description. The default empty
    // unit leaves values bare, which the MIDI pane test relies on to tell inputs from outputs.
    explicit CSettingsTestParams(int count, const char* pUnit = "")
    {
        for (int i = 0; i < count; ++i)
        {
            auto pParam = std::make_unique<Vantry::DataModel::Objects::CCaptureParam>();
            auto& info = pParam->GetDescription();
            info.SetName(("P" + std::to_string(i)).c_str());
            info.SetType(Vantry::DataModel::Objects::eParamTypeReal);
            info.SetMin(0.0);
            info.SetMax(10.0);
            info.SetUnit(pUnit);
            m_Params.push_back(std::move(pParam));
        }
    }
    int GetCount() const override { return static_cast<int>(m_Params.size()); }
    const Vantry::DataModel::Objects::ICaptureParam& GetAt(int i) const override { return *m_Params[static_cast<size_t>(i)]; }
    Vantry::DataModel::Objects::ICaptureParam& GetAt(int i) override { return *m_Params[static_cast<size_t>(i)]; }

private:
    // GetAt dereferences these without a range check, so callers must keep the index below
    // GetCount.
    std::vector<std::unique_ptr<Vantry::DataModel::Objects::CCaptureParam>> m_Params;
};

// Entries are overwritten after the resize, so a test that changes the size also starts from
// default settings and keeps nothing from the earlier ones.
void SizeSettings(SettingsCollection& settings, int count)
{
    settings.GetVector().SetSize(count, true);
    for (int i = 0; i < count; ++i)
        settings.GetVector()[i] = AP::CMIDICCSetting();
}

// Reads the titles from the native control itself, so the test sees what a user would see in the
// list. The widget must be an IWidget whose native handle is a pop-up list, as the cast is not
// checked.
std::vector<std::string> SettingsListItems(Vantry::GUI::IWidgetBase* pWidget)
{
    std::vector<std::string> items;
    id list = dynamic_cast<Vantry::GUI::IWidget*>(pWidget)->GetNativeHandle();
    const NSInteger count = AppKitTest::Msg<NSInteger>(list, "numberOfItems");
    for (NSInteger i = 0; i < count; ++i)
    {
        id title = AppKitTest::Msg<id>(AppKitTest::Msg<id>(list, "itemAtIndex:", i), "title");
        items.emplace_back(AppKitTest::Msg<const char*>(title, "UTF8String"));
    }
    return items;
}

// Goes through the native control, so the widget's own click handling runs and the bound value
// changes as it would for a user.
void ClickSettingsControl(Vantry::GUI::IWidgetBase* pWidget)
{
    AppKitTest::Msg<void>(dynamic_cast<Vantry::GUI::IWidget*>(pWidget)->GetNativeHandle(), "performClick:", nil);
}

void PressSettingsEscape()
{
    // Key code 53 is the Escape key on a Mac keyboard, and the text is the escape character. Most
    // actions below end with this, because the modal run goes on until something closes the
    // dialog.
    EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", nullptr, 53, 0));
}

// Builds the dialog directly over values the fixture owns, without an editor around it. Tests
// change a value or a control inside the modal run and then look at the other side. The dialog is
// given references and pointers to these members, so it must not outlive the fixture.
class PluginSettingsDialog : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        // Reset both before and after a test, so scripted answers and panel records do not carry
        // over from one test to the next.
        AppKitTestResetModal();
        SizeSettings(inputSettings, 3);
        SizeSettings(outputSettings, 2);
    }
    void TearDown() override
    {
        AppKitTestResetModal();
        AppKitTestBase::TearDown();
    }
    // Each flag chooses between the address of the fixture's value and null. With null the
    // matching row or box is missing from the dialog: without useGlobalSkin, for example,
    // GetUseGlobalSkinBox answers null.
    std::unique_ptr<AP::CPluginSettingsDialog> MakeDialog(bool refresh, bool useGlobalSkin, bool useGlobalInput)
    {
        return std::make_unique<AP::CPluginSettingsDialog>(
            received, skinPath, inputParams, inputSettings, outputParams, outputSettings,
            refresh ? &refreshRate : nullptr, useGlobalSkin ? &useSkin : nullptr,
            useGlobalInput ? &useInput : nullptr, nullptr);
    }
    // Opens the dialog, runs the action inside its modal run and answers DoModal's result.
    static bool RunSettingsDialog(AP::CPluginSettingsDialog& dialog, std::function<void()> action, int tab = -1)
    {
        // The window is created hidden and shown after the tab is chosen. The tab can't be
        // selected earlier, since the tabs are built for the created window.
        dialog.SetVisible(false);
        EXPECT_TRUE(dialog.Create(static_cast<NSWindow*>(nullptr)));
        // The default of -1 selects nothing and leaves the first tab in place.
        dialog.SelectTabIndex(tab);
        dialog.SetVisible(true);
        // The action is queued before DoModal because DoModal does not return until the dialog
        // closes. The action has to close it, by a button, Escape or the window's close button.
        AppKitTestScriptAction(AppKitModalKind::Window, std::move(action));
        return dialog.DoModal();
    }

    // Plays the incoming controller message: tests set its channel and number while a row is
    // learning.
    AP::CMIDICCMessage received;
    Vantry::DataModel::CCaptureText skinPath{""};
    CSettingsTestParams inputParams{3};
    // The outputs have a unit and the inputs have none, so a test can tell whether a pane prints
    // it.
    CSettingsTestParams outputParams{2, "Hz"};
    SettingsCollection inputSettings;
    SettingsCollection outputSettings;
    Vantry::DataModel::CDoubleValue refreshRate;
    Vantry::DataModel::CBoolValue useSkin;
    Vantry::DataModel::CBoolValue useInput;
};

// General needs a refresh rate or the skin choice, and a controller tab needs at least one
// setting. In the second case there are no inputs, but a rate and two outputs, which gives General
// and Control Output.
TEST_F(PluginSettingsDialog, TabsFollowWhatThereIsToEdit)
{
    struct SCase
    {
        int inputs;
        int outputs;
        bool refresh;
        bool skinChoice;
        std::vector<std::string> tabs;
    };
    const SCase cases[] = {
        {3, 2, false, true, {"General", "Control Input", "Control Output"}},
        {0, 2, true, false, {"General", "Control Output"}},
        {3, 0, false, false, {"Control Input"}},
        {0, 0, false, false, {}},
    };
    for (const SCase& c : cases)
    {
        // The params stay at three inputs and two outputs in all cases, so the number of settings
        // alone decides whether a controller tab appears.
        SizeSettings(inputSettings, c.inputs);
        SizeSettings(outputSettings, c.outputs);
        auto pDialog = MakeDialog(c.refresh, false, false);
        pDialog->SetSkinChoiceShown(c.skinChoice);
        RunSettingsDialog(*pDialog, [&] {
            std::vector<std::string> tabs(pDialog->GetTabLabels().begin(), pDialog->GetTabLabels().end());
            EXPECT_EQ(tabs, c.tabs);
            if (!c.tabs.empty())
            {
                EXPECT_EQ(pDialog->GetTabView().GetSelectedTab(), 0) << "the first tab added is selected";
            }
            PressSettingsEscape();
        });
    }
}

// SelectTabIndex numbers General 0, Control Input 1 and Control Output 2 whatever is shown, while
// the tab view counts just the tabs it has. Without General, index 1 becomes tab 0 of the view,
// and index 0 ends on tab 0 as well.
TEST_F(PluginSettingsDialog, SelectTabIndexCountsGeneralEvenWhenAbsent)
{
    auto pDialog = MakeDialog(false, false, false);
    pDialog->SetSkinChoiceShown(false);
    for (int index : {1, 0})
    {
        RunSettingsDialog(*pDialog, [&] {
            // Moves to Control Output first. Tab 0 is selected on opening, so without this step
            // the check would pass even if SelectTabIndex did nothing.
            pDialog->GetTabView().SelectTab(1);
            pDialog->SelectTabIndex(index);
            EXPECT_EQ(pDialog->GetTabView().GetSelectedTab(), 0) << index << ": Control Input";
            PressSettingsEscape();
        });
    }
    auto pWithGeneral = MakeDialog(true, false, false);
    RunSettingsDialog(*pWithGeneral, [&] {
        pWithGeneral->SelectTabIndex(2);
        EXPECT_EQ(pWithGeneral->GetTabView().GetSelectedTab(), 2);
        pWithGeneral->SelectTabIndex(-1);
        EXPECT_EQ(pWithGeneral->GetTabView().GetSelectedTab(), 2) << "a negative index does nothing";
        PressSettingsEscape();
    });
}

// Tries four ways of closing. DoModal's answer has to depend on how the dialog was closed, and the
// window must be gone afterwards in all four cases.
TEST_F(PluginSettingsDialog, OnlyOkAnswersTrue)
{
    struct SCase
    {
        const char* pHow;
        std::function<void(AP::CPluginSettingsDialog&)> close;
        bool result;
    };
    const SCase cases[] = {
        {"Ok", [](AP::CPluginSettingsDialog& d) { d.GetOkButton().PerformClick(); }, true},
        {"Cancel", [](AP::CPluginSettingsDialog& d) { d.GetCancelButton().PerformClick(); }, false},
        {"Escape", [](AP::CPluginSettingsDialog&) { PressSettingsEscape(); }, false},
        {"close button",
         [](AP::CPluginSettingsDialog& d) { EXPECT_TRUE(NSWindowTestPressCloseButton(d.GetOwnNativeWindow())); }, false},
    };
    for (const SCase& c : cases)
    {
        auto pDialog = MakeDialog(true, false, false);
        const bool result = RunSettingsDialog(*pDialog, [&] {
            // A value is changed in each case, so that a changed value by itself can't be what
            // makes the answer true.
            refreshRate.SetValue(42.0);
            c.close(*pDialog);
        });
        EXPECT_EQ(result, c.result) << c.pHow;
        EXPECT_FALSE(pDialog->IsCreated()) << c.pHow;
    }
}

// Restoring the tab tolerates an index that no longer fits, but reports failure when the entry is
// missing. In both cases the current selection must stay as it was.
TEST_F(PluginSettingsDialog, TheStoredTabIsReadOnlyWhenWhole)
{
    auto pDialog = MakeDialog(true, false, false);
    Vantry::Serialization::CMemDataObject beyond;
    beyond.WriteInt32("v", 0);
    // The dialog has three tabs, so 7 is out of range. It can come from a state stored when more
    // was shown, and reading it still counts as success.
    beyond.WriteInt32("tab", 7);
    Vantry::Serialization::CMemDataObject noTab;
    noTab.WriteInt32("v", 0);
    Vantry::Serialization::CMemDataObject stored;
    RunSettingsDialog(*pDialog, [&] {
        EXPECT_TRUE(pDialog->DeSerialize(beyond));
        EXPECT_EQ(pDialog->GetTabView().GetSelectedTab(), 0) << "a tab beyond those shown selects nothing new";
        // Tab 1 is chosen so that a failed read that fell back to the first tab would be noticed.
        // It is also the tab that Serialize writes further down.
        pDialog->GetTabView().SelectTab(1);
        EXPECT_FALSE(pDialog->DeSerialize(noTab));
        EXPECT_EQ(pDialog->GetTabView().GetSelectedTab(), 1);
        EXPECT_TRUE(pDialog->Serialize(stored));
        PressSettingsEscape();
    });
    // Starts at a value that is no tab, so the 1 checked below must have come from the stored
    // state.
    int32_t tab = -1;
    EXPECT_TRUE(stored.ReadInt32("tab", tab));
    EXPECT_EQ(tab, 1);
}

// The path box and the browse button follow the check box at once, without Ok. No refresh rate is
// passed, so the pane holds two texts and no rate row.
TEST_F(PluginSettingsDialog, ThePresetGeneralPaneDisablesThePathWhileTheGlobalSkinIsUsed)
{
    useSkin.SetValue(true);
    auto pDialog = MakeDialog(false, true, false);
    RunSettingsDialog(*pDialog, [&] {
        AP::CGeneralSettingsPane& pane = pDialog->GetGeneralPane();
        EXPECT_EQ(pane.GetShownTexts(), (std::vector<std::string>{"Use global skin", "Skin file path:"}));
        ASSERT_NE(pane.GetUseGlobalSkinBox(), nullptr);
        EXPECT_FALSE(pane.GetSkinPathBox().IsEnabled());
        EXPECT_FALSE(pane.GetBrowseButton().IsEnabled());
        // The click turns the box off, since useSkin was set to true before the dialog was built.
        ClickSettingsControl(pane.GetUseGlobalSkinBox());
        EXPECT_FALSE(useSkin.GetValue());
        EXPECT_TRUE(pane.GetSkinPathBox().IsEnabled());
        EXPECT_TRUE(pane.GetBrowseButton().IsEnabled());
        PressSettingsEscape();
    });
}

// The box shows 33.4 as 33. Typed text is written to the bound value right away: 900 ends as
// 500.0, the top of the range, and text that is no number changes nothing.
TEST_F(PluginSettingsDialog, TheGlobalGeneralPaneShowsTheRateInWholeHertz)
{
    refreshRate.SetValue(33.4);
    auto pDialog = MakeDialog(true, false, false);
    RunSettingsDialog(*pDialog, [&] {
        AP::CGeneralSettingsPane& pane = pDialog->GetGeneralPane();
        EXPECT_EQ(pane.GetUseGlobalSkinBox(), nullptr);
        EXPECT_TRUE(pane.GetSkinPathBox().IsEnabled());
        EXPECT_STREQ(pane.GetRefreshRateBox()->GetControl().GetValue(), "33");
        const auto texts = pane.GetShownTexts();
        // The first of the three texts is the label of the skin path, so the rate's label and unit
        // follow at 1 and 2.
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[1], "Output data refresh rate:");
        EXPECT_EQ(texts[2], "Hz");
        pane.GetRefreshRateBox()->GetControl().SetValue("900");
        EXPECT_EQ(refreshRate.GetValue(), 500.0) << "clamped to the range";
        pane.GetRefreshRateBox()->GetControl().SetValue("abc");
        EXPECT_EQ(refreshRate.GetValue(), 500.0) << "not a number leaves the value";
        PressSettingsEscape();
    });
    // The same dialog is opened again, now without the path row. The texts drop from three to two
    // and the rate's label moves from index 1 to 0.
    pDialog->SetSkinChoiceShown(false);
    RunSettingsDialog(*pDialog, [&] {
        const auto texts = pDialog->GetGeneralPane().GetShownTexts();
        ASSERT_EQ(texts.size(), 2u) << "no path row without the skin choice";
        EXPECT_EQ(texts[0], "Output data refresh rate:");
        PressSettingsEscape();
    });
}

// Browse is called without opening the dialog, so the file panel is the one modal run recorded.
// Neither an empty path nor one to a missing file may be offered as the initial file, and Cancel
// must leave both as they were.
TEST_F(PluginSettingsDialog, BrowseStartsWithoutAMissingFileAndCancelKeepsThePath)
{
    auto pDialog = MakeDialog(true, false, false);
    for (const char* pPath : {"", "/nowhere/skin.xml"})
    {
        skinPath.SetValue(pPath);
        // Clears the records of the previous round, so that exactly one is expected below. It has
        // to come before the scripted cancel, which it would otherwise clear too.
        AppKitTestResetModal();
        AppKitTestScriptPanelCancel();
        pDialog->GetGeneralPane().Browse();
        const auto records = AppKitTestModalRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].file, "") << pPath;
        EXPECT_EQ(records[0].allowedTypes, (std::vector<std::string>{"xml"}));
        EXPECT_STREQ(skinPath.GetValue(), pPath);
    }
    // The environment variable must be set when the tests run, because a std::string can't be
    // built from a null pointer.
    const std::string chosen = std::string(std::getenv("VANTRY_HOME")) + "/chosen.xml";
    std::ofstream(chosen) << "<SKIN/>";
    AppKitTestResetModal();
    AppKitTestScriptPanelPath(chosen);
    pDialog->GetGeneralPane().Browse();
    EXPECT_STREQ(skinPath.GetValue(), chosen.c_str());
    skinPath.SetValue(chosen.c_str());
    // No reset this time: the record of the panel that chose the file stays at index 0, and the
    // cancelled one is read at index 1.
    AppKitTestScriptPanelCancel();
    pDialog->GetGeneralPane().Browse();
    ASSERT_EQ(AppKitTestModalRecords().size(), 2u);
    EXPECT_EQ(AppKitTestModalRecords()[1].file, "chosen.xml") << "an existing file is the initial one";
}

// Compares the two directions side by side. They differ in the automation column, the order of the
// responses, the lowest channel and, through the fixture's params, the unit.
TEST_F(PluginSettingsDialog, TheMIDIPanesShowTheirDirection)
{
    // Five settings against three params give min(5, 3) = 3 rows. Row index 3 is therefore the
    // first one without a control.
    SizeSettings(inputSettings, 5);
    auto pDialog = MakeDialog(false, false, false);
    RunSettingsDialog(*pDialog, [&] {
        AP::CMIDICCSettingsPane& input = pDialog->GetInputPane();
        AP::CMIDICCSettingsPane& output = pDialog->GetOutputPane();
        EXPECT_EQ(input.GetRowCount(), 3) << "the smaller of settings and params";
        EXPECT_EQ(input.GetRowControl(3, Column::MIDI), nullptr);
        EXPECT_EQ(input.GetAllControl(Column::Automation), nullptr);
        EXPECT_EQ(input.GetRowControl(0, Column::Automation), nullptr);
        EXPECT_NE(output.GetRowControl(0, Column::Automation), nullptr);
        const auto inputItems = SettingsListItems(input.GetRowControl(0, Column::Response));
        const auto outputItems = SettingsListItems(output.GetAllControl(Column::Response));
        ASSERT_EQ(inputItems.size(), 13u);
        ASSERT_EQ(outputItems.size(), 13u);
        // The 13 responses run in opposite order for the two directions. Linear is at index 6 with
        // six entries on either side, so it has the same index in both lists.
        EXPECT_EQ(inputItems[0], "Fast 5");
        EXPECT_EQ(outputItems[0], "Slow 5");
        EXPECT_EQ(inputItems[6], "Linear");
        EXPECT_EQ(outputItems[6], "Linear");
        // An input channel may be 0 but an output channel starts at 1. That is why typing -3 into
        // an input row below ends as 0, while 40 ends as 16.
        EXPECT_EQ(input.GetRowParam(0, Column::Channel)->GetInfo().GetMin(), 0.0);
        EXPECT_EQ(output.GetRowParam(0, Column::Channel)->GetInfo().GetMin(), 1.0);
        // A cast to a reference throws when the control is of another type, so no null check is
        // needed here.
        auto& box = dynamic_cast<Vantry::DataModel::GUIWidgets::CGUISysParamTextEditBox&>(
            *dynamic_cast<Vantry::GUI::IWidget*>(input.GetRowControl(1, Column::Channel)));
        box.GetControl().SetValue("40");
        EXPECT_EQ(inputSettings.GetAt(1).GetChannel(), 16) << "clamped";
        box.GetControl().SetValue("-3");
        EXPECT_EQ(inputSettings.GetAt(1).GetChannel(), 0);
        auto* pMax = dynamic_cast<Vantry::DataModel::GUIWidgets::CGUIParamTextControl*>(
            output.GetRowControl(0, Column::Max));
        ASSERT_NE(pMax, nullptr);
        const std::string withUnit = pMax->GetViewer().GetValue();
        // Looks at the last three characters, the space and the two letters of the unit, so the
        // check holds whatever number stands in front.
        EXPECT_EQ(withUnit.substr(withUnit.size() - 3), " Hz") << withUnit;
        auto* pMin = dynamic_cast<Vantry::DataModel::GUIWidgets::CGUIParamTextControl*>(
            input.GetRowControl(0, Column::Min));
        // The input params have no unit, so a space in the text would mean that a separator was
        // printed with nothing after it.
        EXPECT_EQ(std::string(pMin->GetViewer().GetValue()).find(' '), std::string::npos) << "the bare value";
        PressSettingsEscape();
    });
}

namespace {

// A window point at the middle of the native widget.
CGPoint SettingsWidgetMiddle(Vantry::GUI::IWidgetBase* pWidget)
{
    id view = dynamic_cast<Vantry::GUI::IWidget*>(pWidget)->GetNativeHandle();
    const CGRect bounds = AppKitTest::MsgRect(view, "bounds");
    // Converting to a nil view gives window coordinates, which the injected mouse events expect.
    const CGRect inWindow = AppKitTest::MsgRect(view, "convertRect:toView:", bounds, static_cast<id>(nullptr));
    return CGPointMake(CGRectGetMidX(inWindow), CGRectGetMidY(inWindow));
}

// A click at the widget and the keys typed, as the X11 presenter sends them.
void TypeIntoSettingsBox(Vantry::GUI::IWidgetBase* pWidget, const char* text)
{
    // The widget must already be in a window and on the selected tab, since the click goes to
    // whatever lies at that point.
    id view = dynamic_cast<Vantry::GUI::IWidget*>(pWidget)->GetNativeHandle();
    auto* window = static_cast<NSWindow*>(AppKitTest::Msg<id>(view, "window"));
    const CGPoint middle = SettingsWidgetMiddle(pWidget);
    EXPECT_NE(window, nullptr);
    // The click comes first to give the box the keyboard focus; the keys go to the window and not
    // to a particular widget.
    NSEventTestInjectMouse(window, NSEventTypeLeftMouseDown, middle, 1, 0);
    NSEventTestInjectMouse(window, NSEventTypeLeftMouseUp, middle, 1, 0);
    for (const char* c = text; *c; ++c)
    {
        // Each character is sent as a zero-terminated text of its own, with a key down and a key
        // up, as in real typing.
        const char key[2] = {*c, 0};
        NSEventTestInjectKey(NSEventTypeKeyDown, key, key, 0xFFFF, 0);
        NSEventTestInjectKey(NSEventTypeKeyUp, key, key, 0xFFFF, 0);
    }
}

} // namespace

// A slope of -10 to 10 dB/oct: the row's minimum reads "-10.0 dB/oct" whole inside its 70
// pixels, and its controller box takes typing as its channel box does.
TEST_F(PluginSettingsDialog, TheSlopeRowShowsItsMinimumWholeAndItsBoxesTakeTyping)
{
    // The description is changed before the dialog is made, so the rows are built with the new
    // name, unit and range. The cast holds because CSettingsTestParams creates its params as
    // CCaptureParam.
    auto& info = dynamic_cast<Vantry::DataModel::Objects::CCaptureParam&>(inputParams.GetAt(0)).GetDescription();
    info.SetName("Slope");
    info.SetUnit("dB/oct");
    info.SetMin(-10.0);
    info.SetMax(10.0);
    // One decimal place turns -10 into "-10.0", which with the unit gives the longest text this
    // row has to fit.
    info.SetValueToText(new Vantry::DataModel::Objects::CParamDataToText("%.1f"), true);
    // The setting has limits of its own beside the param's. Both are set to -10 and 10, the
    // numbers the Min and Max cells are expected to print.
    inputSettings.GetVector()[0].SetMin(-10.0);
    inputSettings.GetVector()[0].SetMax(10.0);
    auto pDialog = MakeDialog(false, false, false);
    // The trailing argument 1 opens the dialog on Control Input. The boxes must be on the visible
    // tab for the injected clicks to reach them.
    RunSettingsDialog(*pDialog, [&] {
        AP::CMIDICCSettingsPane& input = pDialog->GetInputPane();
        for (Column column : {Column::Min, Column::Max})
        {
            auto* pText = dynamic_cast<Vantry::DataModel::GUIWidgets::CGUIParamTextControl*>(
                input.GetRowControl(0, column));
            ASSERT_NE(pText, nullptr);
            const std::string shown = pText->GetViewer().GetValue();
            EXPECT_EQ(shown, column == Column::Min ? "-10.0 dB/oct" : "10.0 dB/oct");
            const Vantry::Graphics::CTextDrawer& drawer = pText->GetTextGraphics().GetTextDrawer();
            EXPECT_EQ(pText->GetSize().GetWidth(), 70);
            // Measures with the font the control itself draws with, so a different font or size is
            // caught as soon as the text grows past the 70 pixels.
            EXPECT_LE(Vantry::Graphics::MeasureText(shown.c_str(), &drawer.GetFont(), nullptr).size.x, 70.0)
                << shown;
        }
        // The carriage return ends the entry, and the setting is checked straight after it, before
        // the dialog closes.
        TypeIntoSettingsBox(input.GetRowControl(0, Column::Channel), "7\r");
        EXPECT_EQ(inputSettings.GetAt(0).GetChannel(), 7);
        TypeIntoSettingsBox(input.GetRowControl(0, Column::Number), "45\r");
        EXPECT_EQ(inputSettings.GetAt(0).GetNumber(), 45);
        PressSettingsEscape();
    }, 1);
}

// One row at most is learning. Starting row 2 must switch row 0 off, and a message that arrives
// afterwards must change row 2 and leave the other two alone.
TEST_F(PluginSettingsDialog, LearningIsExclusiveAndTakesTheReceivedMessage)
{
    SizeSettings(inputSettings, 3);
    auto pDialog = MakeDialog(false, false, false);
    RunSettingsDialog(*pDialog, [&] {
        AP::CMIDICCSettingsPane& input = pDialog->GetInputPane();
        ClickSettingsControl(input.GetRowControl(0, Column::Learn));
        EXPECT_EQ(input.GetRowParam(0, Column::Learn)->GetValue(), 1.0);
        ClickSettingsControl(input.GetRowControl(2, Column::Learn));
        EXPECT_EQ(input.GetRowParam(0, Column::Learn)->GetValue(), 0.0) << "row 1 released";
        EXPECT_EQ(input.GetRowParam(2, Column::Learn)->GetValue(), 1.0);
        // Channel and number are set one after the other, so the learning row has to follow both
        // changes and not stop after the first.
        received.SetChannel(7);
        received.SetNumber(99);
        EXPECT_EQ(inputSettings.GetAt(2).GetChannel(), 7);
        EXPECT_EQ(inputSettings.GetAt(2).GetNumber(), 99);
        EXPECT_NE(inputSettings.GetAt(0).GetNumber(), 99);
        EXPECT_NE(inputSettings.GetAt(1).GetNumber(), 99);
        PressSettingsEscape();
    });
}

// The row for all parameters has one value per column, while the rows may differ. Opening the
// dialog must not push that value into them; a change to it must reach all three.
TEST_F(PluginSettingsDialog, AllParametersWritesAColumnOnlyWhenChanged)
{
    // Two different curves, so that a single value written to all rows on opening would overwrite
    // at least one of them.
    inputSettings.GetAt(0).SetCurve(2);
    inputSettings.GetAt(1).SetCurve(9);
    auto pDialog = MakeDialog(false, false, false);
    RunSettingsDialog(*pDialog, [&] {
        AP::CMIDICCSettingsPane& input = pDialog->GetInputPane();
        EXPECT_EQ(inputSettings.GetAt(0).GetCurve(), 2) << "opening writes nothing";
        EXPECT_EQ(inputSettings.GetAt(1).GetCurve(), 9);
        input.GetAllParam(Column::Response)->SetValue(3.0);
        // A second change must be passed on like the first, so the rows end at 6 and not at 3.
        input.GetAllParam(Column::Response)->SetValue(6.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(inputSettings.GetAt(i).GetCurve(), 6) << i;
        input.GetAllParam(Column::Channel)->SetValue(12.0);
        EXPECT_EQ(inputSettings.GetAt(2).GetChannel(), 12);
        PressSettingsEscape();
    });
}

// While the global settings are used the table is disabled, but the param names stay enabled.
// Clearing the box enables the table at once, without Ok.
TEST_F(PluginSettingsDialog, UseGlobalSettingDisablesTheTable)
{
    useInput.SetValue(true);
    auto pDialog = MakeDialog(false, false, true);
    RunSettingsDialog(*pDialog, [&] {
        AP::CMIDICCSettingsPane& input = pDialog->GetInputPane();
        ASSERT_NE(input.GetUseGlobalBox(), nullptr);
        // Without this check the loops over the controls would pass on an empty list.
        ASSERT_FALSE(input.GetTableControls().empty());
        for (Vantry::GUI::IWidgetBase* pControl : input.GetTableControls())
            EXPECT_FALSE(pControl->IsEnabled());
        EXPECT_TRUE(input.GetRowName(0)->IsEnabled()) << "names stay";
        // The output pane has no such box because MakeDialog passes null for the output's value.
        EXPECT_EQ(pDialog->GetOutputPane().GetUseGlobalBox(), nullptr);
        ClickSettingsControl(input.GetUseGlobalBox());
        EXPECT_FALSE(useInput.GetValue());
        for (Vantry::GUI::IWidgetBase* pControl : input.GetTableControls())
            EXPECT_TRUE(pControl->IsEnabled());
        PressSettingsEscape();
    });
}

// Closing releases the controls and opening builds them again, so a second run must find the same
// tabs, rows and texts as the first, with nothing doubled. Control pointers from one run must not
// be used after it.
TEST_F(PluginSettingsDialog, ReopeningBuildsEverythingAfresh)
{
    auto pDialog = MakeDialog(true, true, true);
    for (int round = 0; round < 2; ++round)
    {
        RunSettingsDialog(*pDialog, [&] {
            EXPECT_EQ(pDialog->GetTabLabels().size(), 3u) << round;
            EXPECT_EQ(pDialog->GetInputPane().GetRowCount(), 3);
            EXPECT_NE(pDialog->GetInputPane().GetRowControl(2, Column::Learn), nullptr) << round;
            // With all options present these are the label of the global skin box, the path label,
            // the rate label and its unit.
            EXPECT_EQ(pDialog->GetGeneralPane().GetShownTexts().size(), 4u) << round;
            PressSettingsEscape();
        });
        EXPECT_TRUE(pDialog->GetInputPane().GetTableControls().empty()) << "released at close";
    }
    // Destroyed while its window is open.
    auto pOpen = MakeDialog(true, true, true);
    // Created hidden and never run modally, so destroying the dialog has to close the window
    // without the help of DoModal.
    pOpen->SetVisible(false);
    ASSERT_TRUE(pOpen->Create(static_cast<NSWindow*>(nullptr)));
    pOpen.reset();
}

// Creates the missing folders first, because opening an ofstream does not. An existing file is
// replaced.
void WriteSettingsTestFile(const std::string& path, const char* pText)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << pText;
}

// A state that differs at every snapshot, so that each undo point is kept.
class CSettingsTestChangingState : public Vantry::Serialization::ISerializable
{
public:
    bool Serialize(Vantry::Serialization::IWriteDataStream& stream) const override
    {
        // Serialize is const, so the counter has to be mutable. The snapshots hold 1, 2, 3 and so
        // on, and no two in a row are equal.
        return stream.WriteInt32("n", ++m_Count);
    }
    bool DeSerialize(Vantry::Serialization::IReadDataStream&) override { return true; }

private:
    mutable int32_t m_Count = 0;
};

// Opens a real editor in a window and runs its settings dialogs through the commands that show
// them. The editor is connected to a record of parts owned by this fixture: paths, default
// settings, MIDI controller, params and history. Tests queue an action with WithDialog, show a
// dialog, and then check what the editor did with the result.
class EditorSettingsDialogs : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        AppKitTestResetModal();
        root = m_TemporaryFolder.Path();
        // All paths lie below the temporary root, so a test neither reads nor changes the user's
        // real preferences and documents.
        pPaths = std::make_unique<AP::CAudioPluginDllFilePaths>(
            nullptr, (root + "/P.component/Contents/MacOS/P").c_str(),
            AP::SUserFolders{(root + "/Preferences").c_str(), (root + "/Documents").c_str()});
        pDefaults = std::make_unique<AP::CAudioPluginDefaultSettings>(*pPaths);
        factoryDefault = pPaths->GetDefaultSkinFilePath();
        // Both skin files are written before the editor opens, so that it finds its default skin
        // and tests can switch to the other one.
        WriteSettingsTestFile(factoryDefault, "<SKIN></SKIN>");
        ownSkin = std::string(pPaths->GetFactorySkinsPath()) + "/own.xml";
        WriteSettingsTestFile(ownSkin, "<SKIN></SKIN>");
        AP::CMIDICCSettings globalSettings;
        // Two entries, to match the two inputs and two outputs of the MIDI controller and the
        // params.
        globalSettings.SetSize(2, true);
        pDefaults->SetInputCCSettings(globalSettings);
        pDefaults->SetOutputCCSettings(globalSettings);
        // The record holds plain pointers. What they point to must be set up before Connect and
        // must live longer than the editor.
        record.pFilePaths = pPaths.get();
        record.pDefaultSettings = pDefaults.get();
        record.pMIDIController = &midi;
        record.pInputParams = &inputParams;
        record.pOutputParams = &outputParams;
        record.pInputCCFollowsGlobal = &inputFollows;
        record.pOutputCCFollowsGlobal = &outputFollows;
        record.pProductInfo = &product;
        record.pHistoryManager = &history;
        pGUI = std::make_unique<AP::CAudioPluginSkinGUI>();
        pGUI->GetSkinWidget().SetShowReport(false);
        // Attached before Connect and Open, so a test that expects a count of 0 also covers these
        // two calls.
        pGUI->GetModelChangedEvent().AddListener(&modelChanged);
        window = AppKitTest::NewWindow(CGRectMake(0, 0, 300, 200));
        pGUI->Connect(&record);
        EXPECT_TRUE(pGUI->Open(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))));
    }
    void TearDown() override
    {
        // The editor goes first, while the window it sits in and the parts it is connected to
        // still exist. The files go last.
        pGUI.reset();
        AppKitTest::Msg(window, "close");
        AppKitTestResetModal();
        // With an error code remove_all does not throw, so a folder that can't be removed doesn't
        // fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        AppKitTestBase::TearDown();
    }
    // The settings dialog shown over the editor's window.
    static AP::CPluginSettingsDialog* OpenDialog()
    {
        // Works inside the modal run, when the dialog is the window shown last. The result is null
        // when the key window is of another kind.
        auto* pWindow = Vantry::GUI::Private::GetWindowOfNativeWindow(static_cast<NSWindow*>(PlatformImpl::KeyWindow()));
        return dynamic_cast<AP::CPluginSettingsDialog*>(pWindow);
    }
    // Runs the action on the open dialog inside its modal run.
    void WithDialog(std::function<void(AP::CPluginSettingsDialog&)> action)
    {
        // Call this before the command that shows the dialog, since it merely queues the action.
        // The action is captured by copy because WithDialog has returned by the time it runs. The
        // locals it refers to must still exist then, as they do when the command follows in the
        // same test.
        AppKitTestScriptAction(AppKitModalKind::Window, [action] {
            AP::CPluginSettingsDialog* pDialog = OpenDialog();
            EXPECT_NE(pDialog, nullptr);
            if (pDialog)
                action(*pDialog);
            else
                PressSettingsEscape();
        });
    }
    int StoredTab(Vantry::Serialization::CMemDataObject& state) const
    {
        int32_t tab = -1;
        state.ReadInt32("tab", tab);
        return tab;
    }

    TestSupport::CTemporaryFolder m_TemporaryFolder{"settingsdlg"};
    std::string root;
    std::string factoryDefault;
    std::string ownSkin;
    std::unique_ptr<AP::CAudioPluginDllFilePaths> pPaths;
    std::unique_ptr<AP::CAudioPluginDefaultSettings> pDefaults;
    // The second text is the name expected at the start of both dialog titles.
    Vantry::Audio::DSP::CFilterProductInfo product{"Maker", "Morlin Multi", "1.2", "2026 Maker"};
    AP::CMIDIController midi{2, 2};
    CSettingsTestParams inputParams{2};
    CSettingsTestParams outputParams{2};
    Vantry::DataModel::CBoolValue inputFollows;
    Vantry::DataModel::CBoolValue outputFollows;
    CSettingsTestChangingState historyTarget;
    // Refers to historyTarget, which must therefore be declared first: members are built in the
    // order of declaration and destroyed in reverse.
    Vantry::Serialization::CIncrementalHistoryManager history{&historyTarget};
    AP::CGUIConnections record;
    std::unique_ptr<AP::CAudioPluginSkinGUI> pGUI;
    int modelChangedCount = 0;
    TestSupport::CFunctionCommand modelChanged{[this] { ++modelChangedCount; }};
    id window = nil;
};

// The tabs go through 2, 1, 2. The first opening asks for 2 and is left on 1, the second asks for
// nothing (-1) and gets the stored 1, and the third asks for 2 again and gets it in spite of the
// stored tab.
TEST_F(EditorSettingsDialogs, AnAskedTabWinsAndOtherwiseTheLastOneShows)
{
    std::string title;
    WithDialog([&](AP::CPluginSettingsDialog& dialog) {
        title = dialog.GetTitle();
        EXPECT_EQ(dialog.GetTabView().GetSelectedTab(), 2) << "Control Output";
        dialog.GetTabView().SelectTab(1);
        dialog.GetCancelButton().PerformClick();
    });
    pGUI->ShowPresetSettingsDialog(2);
    EXPECT_EQ(title, "Morlin Multi Current Preset Settings");
    EXPECT_EQ(StoredTab(pGUI->GetPresetSettingsState()), 1) << "stored after Cancel";
    WithDialog([&](AP::CPluginSettingsDialog& dialog) {
        EXPECT_EQ(dialog.GetTabView().GetSelectedTab(), 1) << "the tab the last opening ended on";
        PressSettingsEscape();
    });
    pGUI->ShowPresetSettingsDialog(-1);
    WithDialog([&](AP::CPluginSettingsDialog& dialog) {
        EXPECT_EQ(dialog.GetTabView().GetSelectedTab(), 2);
        PressSettingsEscape();
    });
    pGUI->ShowPresetSettingsDialog(2);
    // An action left over would mean that one of the three dialogs did not open.
    EXPECT_EQ(AppKitTestScriptPending(), 0u);
    EXPECT_EQ(modelChangedCount, 0) << "nothing applied without Ok";
}

// Ok counts as a change even when nothing was edited: one undo point, the modified mark and one
// event. The skin must not be loaded again, as its path is the same.
TEST_F(EditorSettingsDialogs, OkWithoutChangesMarksModifiedAndFiresOnce)
{
    // Cleared here so that the mark found afterwards comes from Ok.
    pGUI->ClearPresetModified();
    const std::string loaded = pGUI->GetSkinWidget().GetLoadedPath();
    // Compared as a difference, because opening the editor may already have made undo points. The
    // changing history state makes sure the new one is kept.
    const int32_t undoPoints = history.GetCount();
    WithDialog([&](AP::CPluginSettingsDialog& dialog) { dialog.GetOkButton().PerformClick(); });
    pGUI->ShowPresetSettingsDialog(-1);
    EXPECT_EQ(history.GetCount(), undoPoints + 1) << "one undo point";
    EXPECT_TRUE(pGUI->IsPresetModified());
    EXPECT_EQ(modelChangedCount, 1);
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedPath(), loaded) << "no reload";
}

// The inputs follow the global settings and the outputs do not. Input channel 0 starts at 3, is
// edited to 5 and still ends at the global 11, while the 77 typed for the output stays.
TEST_F(EditorSettingsDialogs, OkAppliesTheEditedSettingsAndTheGlobalOnesWhereFollowed)
{
    AP::CMIDICCSettings global;
    global.SetSize(2, true);
    global[0].SetChannel(11);
    global[1].SetChannel(12);
    pDefaults->SetInputCCSettings(global);
    midi.GetInputCCSettings().GetAt(0).SetChannel(3);
    inputFollows.SetValue(true);
    WithDialog([&](AP::CPluginSettingsDialog& dialog) {
        // Edits a table that is disabled at this point by going through the param, to show that
        // such values are not applied.
        dialog.GetInputPane().GetRowParam(0, Column::Channel)->SetValue(5.0);
        dialog.GetOutputPane().GetRowParam(1, Column::Number)->SetValue(77.0);
        dialog.GetOkButton().PerformClick();
    });
    pGUI->ShowPresetSettingsDialog(1);
    EXPECT_EQ(midi.GetInputCCSettings().GetAt(0).GetChannel(), 11) << "the global settings, whatever the table held";
    EXPECT_EQ(midi.GetInputCCSettings().GetAt(1).GetChannel(), 12);
    EXPECT_EQ(midi.GetOutputCCSettings().GetAt(1).GetNumber(), 77);
    EXPECT_TRUE(inputFollows.GetValue());
}

// Starts from a preset with a skin of its own. After Ok the editor uses the global skin, and as
// none has been chosen, the factory default is loaded.
TEST_F(EditorSettingsDialogs, TurningTheGlobalSkinOnLoadsIt)
{
    pGUI->SelectPresetSkin(ownSkin.c_str());
    ASSERT_EQ(std::string(pGUI->GetSkinWidget().GetLoadedPath()), ownSkin);
    // Choosing the skin above may already have marked the preset, so the mark is cleared before
    // the dialog is run.
    pGUI->ClearPresetModified();
    WithDialog([&](AP::CPluginSettingsDialog& dialog) {
        ClickSettingsControl(dialog.GetGeneralPane().GetUseGlobalSkinBox());
        dialog.GetOkButton().PerformClick();
    });
    pGUI->ShowPresetSettingsDialog(0);
    EXPECT_TRUE(pGUI->UsesDefaultSkin());
    EXPECT_EQ(std::string(pGUI->GetSkinWidget().GetLoadedPath()), factoryDefault) << "the global file is missing";
    EXPECT_TRUE(pGUI->IsPresetModified());
}

// Ok in the global dialog writes the path and the rate to the default settings. The preset shown
// has its own skin, so the loaded file stays, and no model change is reported.
TEST_F(EditorSettingsDialogs, TheGlobalDialogStoresThePathAndLeavesAPresetSkinShown)
{
    pGUI->SelectPresetSkin(ownSkin.c_str());
    const std::string other = root + "/other.xml";
    WriteSettingsTestFile(other, "<SKIN></SKIN>");
    std::string title;
    WithDialog([&](AP::CPluginSettingsDialog& dialog) {
        title = dialog.GetTitle();
        EXPECT_EQ(dialog.GetTabLabels().size(), 3u);
        // No global skin has been stored yet, so the box starts with the path of the factory
        // default.
        EXPECT_STREQ(dialog.GetGeneralPane().GetSkinPathBox().GetTextValue().GetValue(), factoryDefault.c_str());
        dialog.GetGeneralPane().GetSkinPathBox().GetTextValue().SetValue(other.c_str());
        dialog.GetGeneralPane().GetRefreshRateParam()->SetValue(30.0);
        dialog.GetOkButton().PerformClick();
    });
    pGUI->ShowGlobalSettingsDialog();
    EXPECT_EQ(title, "Morlin Multi Global Settings");
    // GetSkinFile hands over a character array that the caller must free, hence the unique_ptr to
    // an array.
    std::unique_ptr<char[]> pStored(pDefaults->GetSkinFile());
    EXPECT_STREQ(pStored.get(), other.c_str());
    EXPECT_EQ(pDefaults->GetOutputRefreshRate(), 30.0);
    EXPECT_EQ(std::string(pGUI->GetSkinWidget().GetLoadedPath()), ownSkin);
    EXPECT_EQ(modelChangedCount, 0);
    // No tab was chosen in the dialog, so the first one is stored. The global dialog keeps its
    // state apart from the preset dialog's.
    EXPECT_EQ(StoredTab(pGUI->GetGlobalSettingsState()), 0);
}

} // namespace PluginSettingsDialogTest

#include <CoreFoundation/CFRunLoopTestHooks.h>

#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"

namespace PluginSettingsDialogTest {

// Compares the scenes whose names start with the given prefix with stored pictures.
TEST_F(PluginSettingsDialog, TheDialogScenesMatchTheirReferences)
{
    const int seen = SceneChecks::CheckScenes("plugin-settings-", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        // Lets waiting run loop work finish first, so the picture isn't taken of a window that is
        // still being laid out or drawn.
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "AudioPlugin", scene.name, {8, 0}));
    });
    // The exact count makes the test fail when a scene is missing or renamed, where it would
    // otherwise pass with nothing compared. It has to be raised when a scene with this prefix is
    // added.
    EXPECT_EQ(seen, 3);
    NSScreenTestResetScreen();
}

} // namespace PluginSettingsDialogTest

// The action buttons, context menus, folder menus and system widgets of skins built from small
// documents: sizes, enabling, default buttons, menu entries read through the presented menus,
// and the values they publish.

#include "SkinControlElementsTestSupport.h"

#include "Platform/AppKitTestFixture.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageActionButton.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamCheckBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamDropDownList.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/GUI/Widgets/CGUISysActionButton.h"
#include "Support/AppKitTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"

#include <AppKit/AppKitTestHooks.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Vantry::Core::C2DSize;
namespace ActionMenuWidgets = Vantry::DataModel::GUIWidgets;
namespace ActionMenuObjects = Vantry::DataModel::Objects;

// An action named "Run", enabled, doing nothing.
ActionMenuObjects::CAction* ActionMenuRunAction()
{
    // Each call gives a new object. Its name shows up in menus: an entry with an action but no
    // name of its own is titled "Run".
    auto* pAction = new ActionMenuObjects::CAction();
    pAction->GetDescription().SetName("Run");
    return pAction;
}

class SkinActionMenuElements : public SkinControlTest::CControlElementsFixture
{
protected:
    // The action is in the model before a test calls Build. Restart drops it, so a test that
    // restarts must add it again.
    SkinActionMenuElements() { Model().AddAction("run", ActionMenuRunAction(), nullptr, 1); }
    ~SkinActionMenuElements() override
    {
        AppKitTestResetModal();
        // The window is set only by HostInNativeWidget, so tests without menus skip this. The
        // skin's elements go first, while the native view that holds them still exists, then the
        // view, then the window around it.
        if (window)
        {
            skinData.Reset();
            native.Close();
            AppKitTest::Msg(window, "close");
        }
    }

    // Elements go into a native widget shown in a window of the stand-in, so that menus can
    // be presented over it.
    void HostInNativeWidget()
    {
        // The window is stored before the assertion, so the destructor closes it even when the
        // native view can't be created.
        window = AppKitTest::NewWindow(CGRectMake(0, 0, 200, 100));
        ASSERT_TRUE(native.CreateNativeNSView(AppKitTest::Msg<NSView*>(window, "contentView")));
        // With the light host cleared and the native one set, Build puts the elements into the
        // native widget. This must therefore be called before Build.
        pHostLight = nullptr;
        pHostNative = &native;
    }

    // Opens the skin (anchoring its menus), runs the action, and answers the items of the menu it
    // presented (dismissed, or with the scripted choice).
    std::vector<AppKitMenuItemRecord> Present(const char* pActionId, std::vector<NSInteger> choice = {})
    {
        // Running the open list stands for the skin being shown. It has to come before the action,
        // since the menu needs its anchor by then.
        skinData.GetWidgetOpenList().SetOpen(true);
        skinData.GetWidgetOpenList().Execute();
        auto* pAction = FindAs<ActionMenuObjects::IConstAction>(pActionId);
        if (!pAction)
        {
            // The function returns a value, so a fatal assertion can't be used here. The failure
            // is recorded and an empty list returned, which callers expecting entries then report
            // as well.
            ADD_FAILURE() << pActionId << " missing";
            return {};
        }
        // Clears the records of earlier presentations, so a test can call this several times and
        // the last record belongs to this call.
        AppKitTestResetModal();
        // The answer is scripted before the menu is shown. An empty choice dismisses it, otherwise
        // the numbers are positions counted from zero: {1} picks the second entry.
        if (choice.empty())
            AppKitTestScriptMenuDismissal();
        else
            AppKitTestScriptMenuChoice(choice);
        // The lookup hands out a const interface, while running the action needs a non-const one.
        const_cast<ActionMenuObjects::IConstAction*>(pAction)->Execute();
        const std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
        if (records.empty())
        {
            ADD_FAILURE() << "no menu presented";
            return {};
        }
        return records.back().menuItems;
    }

    // "title@depth", "-" for separators, "*" after a checked title.
    static SkinControlTest::Texts Items(const std::vector<AppKitMenuItemRecord>& items)
    {
        // A checked top-level entry "Checked" reads "Checked*@0", and an entry "Run" inside a
        // submenu reads "Run@1". Separators carry no depth.
        SkinControlTest::Texts texts;
        for (const AppKitMenuItemRecord& item : items)
            texts.push_back(item.separator ? "-"
                                           : item.title + (item.state ? "*" : "") + "@" + std::to_string(item.depth));
        return texts;
    }

    // A folder "name" in the fixture folder holding empty files.
    std::string MakeFolder(const char* pName, const SkinControlTest::Texts& files)
    {
        const std::filesystem::path path = std::filesystem::path(folder) / pName;
        // A folder that already exists is accepted. Each file receives the single byte 'x' and is
        // closed at the end of its statement, so it's on disk before a menu scans the folder.
        std::filesystem::create_directories(path);
        for (const std::string& file : files)
            std::ofstream(path / file).put('x');
        return path.string();
    }

    // Stays nil unless HostInNativeWidget ran; the destructor uses it to tell whether there is
    // anything native to close.
    id window = nil;
};


// "c" starts at 0.5 and "p" names no default, which is why a menu entry bound to "c" shows checked
// and one bound to "p" doesn't. The two strings receive the path and name picked in a file menu.
constexpr const char* kActionMenuModel =
    "<MODEL><PARAM id=\"p\" max=\"1\"/><PARAM id=\"c\" max=\"1\" default=\"0.5\"/>"
    "<STRING id=\"path\"/><STRING id=\"file\"/></MODEL>";

} // namespace

TEST_F(SkinActionMenuElements, ActionButtonsSizeEnableAndRegisterTheirGestures)
{
    WritePng("b.png", 24, 10);
    // The count is taken before Build, so the later check measures only what the three buttons
    // add, whatever the fixture registered earlier.
    const int sourcesBefore = skinData.GetCaptureSourcesCount();
    ASSERT_TRUE(Build("<IMAGE_ACTION_BUTTON action=\"run\" action_id=\"none\" image=\"b.png\" width=\"99\" "
                      "height=\"99\" execute_on_mouse_down=\"true\"><PROBE/></IMAGE_ACTION_BUTTON>"
                      "<INVISIBLE_ACTION_BUTTON width=\"-5\"><PROBE/></INVISIBLE_ACTION_BUTTON>"
                      "<INVISIBLE_ACTION_BUTTON width=\"-1\" height=\"4\"><PROBE/></INVISIBLE_ACTION_BUTTON>",
                      kActionMenuModel, {"run"}));
    // A fatal check, because the probes are indexed below.
    ASSERT_EQ(probes.size(), 3u);
    // The images' size, whatever "width" and "height" say.
    EXPECT_EQ(probes[0].size, C2DSize(24, 10));
    EXPECT_FALSE(probes[0].fitWidth);
    // A side of -5 is held at 0 and counts as given, so the width isn't fitted. The missing height
    // is fitted instead.
    EXPECT_EQ(probes[1].size, C2DSize(0, 0));
    EXPECT_FALSE(probes[1].fitWidth);
    EXPECT_TRUE(probes[1].fitHeight);
    // A side of -1 behaves like a missing one: it measures 0 but asks to be fitted, while the
    // explicit height of 4 is kept.
    EXPECT_EQ(probes[2].size, C2DSize(0, 4));
    EXPECT_TRUE(probes[2].fitWidth);
    EXPECT_FALSE(probes[2].fitHeight);

    auto* pButton = Built<ActionMenuWidgets::CGUIImageActionButton>(0);
    ASSERT_NE(pButton, nullptr);
    // "action" wins over "action_id"; the button follows the action once connected.
    EXPECT_NE(pButton->GetActionControl().GetAction(), nullptr);
    EXPECT_TRUE(pButton->GetUserControl().IsExecuteOnMouseDown());
    // Enabled as its action is when built: no action is connected yet.
    EXPECT_FALSE(Built<ActionMenuWidgets::CGUIInvisibleActionButton>(1)->GetActionControl().IsEnabled());
    EXPECT_EQ(skinData.GetCaptureSourcesCount(), sourcesBefore + 3);
}

TEST_F(SkinActionMenuElements, SystemWidgetsScaleTheirSizesButTheCheckBoxKeepsItsNaturalOne)
{
    // The scale is set before Build because the elements work out their sizes while they are
    // built.
    skinData.SetPixelScale(2.0);
    // The list given to Build names only "run", so the parameter is referenced separately.
    Reference("p");
    ASSERT_TRUE(Build("<SYSTEM_PARAM_CHECKBOX param_id=\"p\" button_style=\"true\"><PROBE/></SYSTEM_PARAM_CHECKBOX>"
                      "<SYSTEM_PARAM_DROPDOWN_LIST param_id=\"p\"><PROBE/></SYSTEM_PARAM_DROPDOWN_LIST>"
                      "<SYSTEM_ACTION_BUTTON action=\"run\"><PROBE/></SYSTEM_ACTION_BUTTON>"
                      "<SYSTEM_PARAM_CHECKBOX param_id=\"p\" width=\"30\"><PROBE/></SYSTEM_PARAM_CHECKBOX>"
                      "<SYSTEM_PARAM_CHECKBOX param_id=\"p\" width=\"-5\"><PROBE/></SYSTEM_PARAM_CHECKBOX>",
                      kActionMenuModel, {"run"}));
    ASSERT_EQ(probes.size(), 5u);
    auto* pCheckBox = dynamic_cast<ActionMenuWidgets::CGUISysParamCheckBox*>(probes[0].pNative);
    auto* pList = dynamic_cast<ActionMenuWidgets::CGUISysParamDropDownList*>(probes[1].pNative);
    auto* pButton = dynamic_cast<Vantry::GUI::CGUISysActionButton*>(probes[2].pNative);
    ASSERT_NE(pCheckBox, nullptr);
    ASSERT_NE(pList, nullptr);
    ASSERT_NE(pButton, nullptr);
    // The check box has the same 18 x 18 at scale 2, while the list and the button come out at
    // twice their default size.
    EXPECT_EQ(pCheckBox->GetSize(), C2DSize(18, 18));
    EXPECT_TRUE(pCheckBox->IsPushButtonLook());
    EXPECT_EQ(pList->GetSize(), C2DSize(160, 50));
    EXPECT_EQ(pButton->GetSize(), C2DSize(160, 50));
    // The given width is scaled, 30 x 2 = 60, but the height remains the natural 18.
    EXPECT_EQ(probes[3].pNative->GetSize(), C2DSize(60, 18));
    // A negative side gives an empty one.
    EXPECT_EQ(probes[4].pNative->GetSize(), C2DSize(0, 18));
    EXPECT_NE(pList->GetControl().GetParam(), nullptr);
    EXPECT_NE(pButton->GetActionControl().GetAction(), nullptr);
}

TEST_F(SkinActionMenuElements, DefaultButtonGoesThroughTheWindowsManagerOrOntoTheButton)
{
    Vantry::GUI::CGenericWindow host;
    ASSERT_TRUE(Build("<SYSTEM_ACTION_BUTTON action=\"run\" default_button=\"true\"><PROBE/></SYSTEM_ACTION_BUTTON>",
                      kActionMenuModel, {"run"}));
    // The probe is read with at(), so a build that made no probe throws instead of reading past
    // the end.
    auto* pLoose = dynamic_cast<Vantry::GUI::CGUISysActionButton*>(probes.at(0).pNative);
    ASSERT_NE(pLoose, nullptr);
    // No host window is set in this half, so there is no manager to ask and the button itself
    // carries the default state.
    EXPECT_TRUE(pLoose->IsDefault());

    Restart();
    // Restart leaves a fresh model, so the action has to be added again before the second Build
    // can find it.
    Model().AddAction("run", ActionMenuRunAction(), nullptr, 1);
    pHostWindow = &host;
    ASSERT_TRUE(Build("<SYSTEM_ACTION_BUTTON action=\"run\"><PROBE/></SYSTEM_ACTION_BUTTON>"
                      "<SYSTEM_ACTION_BUTTON action=\"run\" default_button=\"1\"><PROBE/></SYSTEM_ACTION_BUTTON>",
                      kActionMenuModel, {"run"}));
    ASSERT_EQ(probes.size(), 2u);
    // Only the second button asks to be the default, and "1" works as well as "true". The manager
    // must hold that button and not merely the first one built.
    EXPECT_EQ(host.GetDefaultButtonManager().GetDefaultButton(),
              dynamic_cast<Vantry::GUI::IButton*>(probes[1].pNative));
    // The host window is a local and ends before the fixture does. The skin's buttons and the
    // manager's list are therefore cleared here, while both sides still exist.
    skinData.Reset();
    host.GetDefaultButtonManager().RemoveAllButtons();
}

TEST_F(SkinActionMenuElements, MenuEntriesNestSeparateAndReportMissingActions)
{
    HostInNativeWidget();
    // Build fails because of the single unknown action "nope", yet the rest of the menu is built
    // and can be presented, as the checks below rely on.
    ASSERT_FALSE(Build("<POPUP_MENU id=\"m\" name=\"Menu\">"
                       "<MENU_ITEM name=\"Outer\" action_id=\"run\"><MENU_ITEM action_id=\"run\"/></MENU_ITEM>"
                       "<MENU_SEPARATOR/><MENU_ITEM name=\"Plain\"/><MENU_ITEM action_id=\"nope\"/>"
                       "<MENU_ITEM name=\"Checked\" checked_param_id=\"c\"/>"
                       "<MENU_ITEM name=\"Unchecked\" checked_param_id=\"p\"/>"
                       "</POPUP_MENU>",
                       kActionMenuModel, {"run", "c", "p", "m.Popup"}));
    EXPECT_EQ(Errors(), (SkinControlTest::Texts{"nope: Unknown identifier (object does not exist)."}));
    // "Outer" holds an item, so it opens a submenu with that item at depth 1. The inner item has
    // no name and takes "Run" from its action, while the entry whose action is unknown stays in
    // the menu under a fixed title.
    EXPECT_EQ(Items(Present("m.Popup")), (SkinControlTest::Texts{"Outer@0", "Run@1", "-", "Plain@0",
                                                                 "Action Not Found@0", "Checked*@0", "Unchecked@0"}));
    EXPECT_STREQ(FindAs<ActionMenuObjects::IConstAction>("m.Popup")->GetInfo().GetName(), "Menu");
}

TEST_F(SkinActionMenuElements, ANestedPopupMenuFailsAndTheOuterMenuKeepsItsLaterItems)
{
    HostInNativeWidget();
    // Menu "b" contains the forbidden nested menu between two items of its own. The last two
    // elements come after "b" has ended, so they belong to no menu.
    ASSERT_FALSE(Build("<POPUP_MENU id=\"a\"><MENU_ITEM name=\"One\"/></POPUP_MENU>"
                       "<POPUP_MENU id=\"b\"><MENU_ITEM name=\"Two\"/>"
                       "<POPUP_MENU id=\"c\"><MENU_ITEM name=\"Inner\"/></POPUP_MENU>"
                       "<MENU_ITEM name=\"Later\"/></POPUP_MENU>"
                       "<MENU_ITEM name=\"Outside\"/><MENU_SEPARATOR/>",
                       kActionMenuModel, {"a.Popup", "b.Popup", "c.Popup"}));
    // One error comes from the nested menu and two from the elements outside. The separator
    // reports the same text as the item.
    EXPECT_EQ(Errors(), (SkinControlTest::Texts{"Cannot instantiate a popup menu within another",
                                                "Cannot instantiate a menu item outside of a menu",
                                                "Cannot instantiate a menu item outside of a menu"}));
    EXPECT_EQ(Items(Present("a.Popup")), (SkinControlTest::Texts{"One@0"}));
    // The nested menu isn't created, but its item lands in the outer one at depth 0. Its end must
    // not close "b", otherwise "Later" would be reported as outside a menu too.
    EXPECT_EQ(Items(Present("b.Popup")), (SkinControlTest::Texts{"Two@0", "Inner@0", "Later@0"}));
    EXPECT_EQ(Find("c.Popup"), nullptr);
}

TEST_F(SkinActionMenuElements, PopupShowsInsideOneGestureAndReportsTheChoice)
{
    HostInNativeWidget();
    SkinControlTest::Texts events;
    TestSupport::CFunctionCommand onBegin([&] { events.push_back("begin"); });
    TestSupport::CFunctionCommand onEnd([&] { events.push_back("end"); });
    TestSupport::CFunctionCommand onSelected([&] { events.push_back("selected"); });
    // The capture listeners are added before Build and the selection listener after it, because
    // the event "m.item_selected" belongs to the menu and can only be found once that is built.
    skinData.GetBeginCaptureEvent().AddListener(&onBegin);
    skinData.GetEndCaptureEvent().AddListener(&onEnd);
    ASSERT_TRUE(Build("<POPUP_MENU id=\"m\"><MENU_ITEM name=\"Plain\"/><MENU_ITEM action_id=\"run\"/></POPUP_MENU>",
                      kActionMenuModel, {"run", "m.Popup", "m.item_selected"}));
    auto* pSelected = FindAs<Vantry::Core::IEventProvider>("m.item_selected");
    ASSERT_NE(pSelected, nullptr);
    pSelected->AddListener(&onSelected);
    // Picks the second entry, the one bound to "run".
    Present("m.Popup", {1});
    // The selection is reported while the gesture is still open, so whatever listeners change in
    // response falls within the same capture.
    EXPECT_EQ(events, (SkinControlTest::Texts{"begin", "selected", "end"}));
    // The commands are locals but the skin data lives until the fixture is destroyed, so the
    // listeners must be taken off before the test returns.
    pSelected->RemoveAllListeners(&onSelected);
    skinData.GetBeginCaptureEvent().RemoveAllListeners(&onBegin);
    skinData.GetEndCaptureEvent().RemoveAllListeners(&onEnd);
}

TEST_F(SkinActionMenuElements, FileSelectMenusListFoldersAndWriteTheChosenFile)
{
    HostInNativeWidget();
    // The file "notes.txt" is there to be filtered out: with "*.wav" only "a.wav" and "b.wav" may
    // become entries.
    const std::string presets = MakeFolder("presets", {"a.wav", "b.wav", "notes.txt"});
    const std::string folderAttributes = "directories=\"" + presets + "\" file_types=\"*.wav\"";
    // The menus cover three cases: "own" writes its choice into two strings, "late" doesn't scan
    // when loaded, and "sub" sits inside a popup menu, which is allowed for a file menu.
    ASSERT_TRUE(Build("<FILE_SELECT_MENU id=\"own\" name=\"Own\" " + folderAttributes +
                          " file_path_string_id=\"path\" file_name_string_id=\"file\"/>"
                          "<FILE_SELECT_MENU id=\"late\" " + folderAttributes + " scan_on_load=\"false\"/>"
                          "<POPUP_MENU id=\"m\"><MENU_ITEM name=\"First\"/>"
                          "<FILE_SELECT_MENU id=\"sub\" name=\"Presets\" " + folderAttributes + "/></POPUP_MENU>",
                      kActionMenuModel,
                      {"path", "file", "own.Popup", "own.selected_file_index", "late.Popup", "late.Refresh", "m.Popup",
                       "sub.Refresh"}));
    // Titles are the file names without their extension.
    EXPECT_EQ(Items(Present("own.Popup")), (SkinControlTest::Texts{"a@0", "b@0"}));
    EXPECT_STREQ(FindAs<ActionMenuObjects::IConstAction>("own.Popup")->GetInfo().GetName(), "Own");
    // Inside a popup menu the file menu becomes one entry under its own name, with the files one
    // level deeper.
    EXPECT_EQ(Items(Present("m.Popup")), (SkinControlTest::Texts{"First@0", "Presets@0", "a@1", "b@1"}));

    // Filled only when refreshed.
    EXPECT_EQ(Items(Present("late.Popup")), SkinControlTest::Texts{});
    // The refresh scans the folder that was given in the attributes, and the same popup action
    // then presents the new entries.
    const_cast<ActionMenuObjects::IConstAction*>(FindAs<ActionMenuObjects::IConstAction>("late.Refresh"))->Execute();
    EXPECT_EQ(Items(Present("late.Popup")), (SkinControlTest::Texts{"a@0", "b@0"}));

    // The index exists only where that very name is referenced.
    auto* pIndex = FindAs<ActionMenuObjects::ICaptureParam>("own.selected_file_index");
    ASSERT_NE(pIndex, nullptr);
    EXPECT_STREQ(pIndex->GetInfo().GetName(), "Selection");
    // The list given to Build names "sub.Refresh" but not this index, so the lookup finds only the
    // former.
    EXPECT_EQ(Find("sub.selected_file_index"), nullptr);
    EXPECT_NE(Find("sub.Refresh"), nullptr);

    // Picking position 1 takes "b.wav" and updates all three outputs: the path string gets the
    // file with its folder, the name string gets "b", and the index becomes 1.
    Present("own.Popup", {1});
    auto* pPath = FindAs<ActionMenuObjects::ICaptureString>("path");
    ASSERT_NE(pPath, nullptr);
    EXPECT_EQ(std::filesystem::path(pPath->GetValue()).filename(), "b.wav");
    EXPECT_STREQ(FindAs<ActionMenuObjects::ICaptureString>("file")->GetValue(), "b");
    EXPECT_DOUBLE_EQ(pIndex->GetValue(), 1.0);
}

TEST(SkinControlElementsScene, MatchesItsReferences)
{
    const int seen =
        SceneChecks::CheckScenes("control-elements-skin", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
            EXPECT_TRUE(PictureCompare::MatchesReference(window, "AppEngine", scene.name, {8, 20}));
        });
    // Guards against a run in which no scene was found and no picture compared.
    EXPECT_EQ(seen, 2);
}

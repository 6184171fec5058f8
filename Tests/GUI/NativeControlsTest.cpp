// The native controls: push button, check box, drop-down list, tab view and the default-button
// manager, over the application kit's controls.

#include "WidgetTestSupport.h"

#include <memory>
#include <string>
#include <vector>

#include "Support/EventTestSupport.h"
#include "Support/SceneChecks.h"
#include "Vantry/Core/INotify.h"
#include "Vantry/GUI/Widgets/CButton.h"
#include "Vantry/GUI/Widgets/CCheckBoxBase.h"
#include "Vantry/GUI/Widgets/CDefaultButtonManager.h"
#include "Vantry/GUI/Widgets/CDropDownListWidgetBase.h"
#include "Vantry/GUI/Widgets/CTabWidget.h"
#include "Vantry/Graphics/Fonts.h"

using namespace Vantry::GUI;
using namespace WidgetTest;
using Vantry::Core::C2DSize;

namespace {

// One log shared by the handlers and the listener lambdas, so that the order between them can be
// compared. It lives as long as the process, and SetUp empties it for each test of the fixture.
std::vector<std::string>& ControlLog()
{
    static std::vector<std::string> log;
    return log;
}

class CLoggingButton : public CButton
{
public:
    void OnClicked() override { ControlLog().push_back("OnClicked"); }
};

class CTestCheckBox : public CCheckBoxBase, public IButtonEventsHandler
{
public:
    IButtonEventsHandler& GetEventsHandler() override { return *this; }
    // Notes the state as the handler sees it, which shows that the box has toggled before the
    // handler runs.
    void OnClick() override { ControlLog().push_back(IsChecked() ? "OnClick checked" : "OnClick unchecked"); }
};

class CTestDropDownList : public CDropDownListWidgetBase, public IDropDownListEventsHandler
{
public:
    IDropDownListEventsHandler& GetEventsHandler() override { return *this; }
    void OnSelectionBegin() override
    {
        // Asks the native control for its title instead of using an index, to prove that the new
        // choice is already shown when the selection begins.
        id title = Msg<id>(GetNativeHandle(), "titleOfSelectedItem");
        ControlLog().push_back(std::string("Begin ") + Msg<const char*>(title, "UTF8String"));
    }
    void OnSelectionChanged(int index) override { ControlLog().push_back("Changed " + std::to_string(index)); }
    void OnSelectionEnd() override { ControlLog().push_back("End"); }
};

// A shared font whose size differs from the default font's by the given points.
std::unique_ptr<Vantry::Graphics::CSharedFont> FontLargerBy(int points)
{
    const auto& defaults = Vantry::Graphics::GetDefaultFontDescription();
    Vantry::Graphics::CFontDescription description;
    description.SetFace(defaults.GetFace());
    // The face stays that of the default font, so size is the one difference. Negative points give
    // a smaller font.
    description.SetSize(defaults.GetSize() + points, Vantry::Graphics::kFontSizeCharacter);
    return std::make_unique<Vantry::Graphics::CSharedFont>(&Vantry::Graphics::GetFontManager(), description);
}

class NativeControlsTest : public WidgetWindowTest
{
protected:
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        ControlLog().clear();
        AppKitTestResetModal();
        host.SetSize(C2DSize(200, 100));
        // Needs the content view made by the base SetUp. If this fails, the test body does not
        // run, so tests can rely on a created host.
        ASSERT_TRUE(host.CreateNativeNSView(static_cast<NSView*>(content)));
    }
    void TearDown() override
    {
        AppKitTestResetModal();
        WidgetWindowTest::TearDown();
    }
    // A widget has no native control before this call. Several tests set values earlier to see
    // which are kept for the control and which are lost.
    bool Create(CWidget& widget) { return widget.CreateIn(static_cast<IWidget*>(&host)); }
    id DefaultCell() { return Msg<id>(window, "defaultButtonCell"); }
    // The window names its default button by cell, so comparisons with DefaultCell need the cell
    // and not the view.
    static id Cell(IWidget& widget) { return Msg<id>(widget.GetNativeHandle(), "cell"); }
    static void ClickOn(IWidget& widget) { EventTest::Click(widget.GetNativeHandle(), CGPointMake(5, 5)); }

    // As a member of the fixture it outlives the widgets that a test body creates in it.
    CTestWidget host;
};

} // namespace

TEST_F(NativeControlsTest, ADefaultMarkSetBeforeCreationMakesTheWindowsDefaultButton)
{
    CButton button;
    button.SetText("OK");
    button.SetDefault(true);
    // Without a control the mark is merely stored. Create then applies it together with the text.
    EXPECT_EQ(DefaultCell(), nil);
    ASSERT_TRUE(Create(button));
    EXPECT_EQ(DefaultCell(), Cell(button));
    EXPECT_STREQ(Msg<const char*>(Msg<id>(button.GetNativeHandle(), "title"), "UTF8String"), "OK");
    EXPECT_EQ(Msg<NSInteger>(button.GetNativeHandle(), "bezelStyle"), 1);
}

TEST_F(NativeControlsTest, ClearingTheMarkOfAnotherButtonLeavesTheWindowsDefault)
{
    CButton chosen;
    CButton other;
    ASSERT_TRUE(Create(chosen));
    ASSERT_TRUE(Create(other));
    chosen.SetDefault(true);
    // This button never was the default, so clearing its mark must not take the default from the
    // other one.
    other.SetDefault(false);
    EXPECT_EQ(DefaultCell(), Cell(chosen));
    chosen.SetDefault(false);
    // Clearing the mark of the button that holds the default leaves the window with none.
    EXPECT_EQ(DefaultCell(), nil);
}

TEST_F(NativeControlsTest, AFontMoreThanOnePointOffTheDefaultGivesTheSquareBezel)
{
    struct Case
    {
        int points;
        NSInteger bezel;
        NSInteger arrow;
    };
    // The distance from the default size counts, not its direction: 2 and -2 give bezel 2, while 0
    // and 1 stay at 1. Exactly one point is still within the limit.
    for (const Case& c : {Case{2, 2, 2}, Case{1, 1, 1}, Case{-2, 2, 2}, Case{0, 1, 1}})
    {
        SCOPED_TRACE(c.points);
        // Declared before the widgets, which receive a bare pointer, so the font outlives them.
        auto font = FontLargerBy(c.points);
        CButton button;
        button.SetFont(font.get());
        ASSERT_TRUE(Create(button));
        EXPECT_EQ(Msg<NSInteger>(button.GetNativeHandle(), "bezelStyle"), c.bezel);
        CTestDropDownList list;
        list.SetFont(font.get());
        ASSERT_TRUE(Create(list));
        EXPECT_EQ(Msg<NSInteger>(list.GetNativeHandle(), "bezelStyle"), c.bezel);
        // Compares only whether the position is 2, so in the rows with arrow 1 whatever other
        // position the cell has will pass.
        EXPECT_EQ(Msg<NSInteger>(Cell(list), "arrowPosition") == 2, c.arrow == 2);
    }
}

TEST_F(NativeControlsTest, AClickRunsTheHookThenTheClickEvent)
{
    CLoggingButton button;
    CFunctionCommand listener([] { ControlLog().push_back("event"); });
    button.GetClickEvent().AddListener(&listener);
    ASSERT_TRUE(Create(button));
    ClickOn(button);
    button.PerformClick();
    // A mouse click and PerformClick take the same path: each yields the hook and then the event,
    // which makes four entries.
    EXPECT_EQ(ControlLog(), (std::vector<std::string>{"OnClicked", "event", "OnClicked", "event"}));
    button.SetEnabled(false);
    ClickOn(button);
    // The click on the disabled button adds nothing to the four entries.
    EXPECT_EQ(ControlLog().size(), 4u);
    // The listener is declared after the button and destroyed before it, so it is taken out of the
    // event first.
    Vantry::Core::ICommand* pListener = &listener;
    button.GetClickEvent().RemoveListener(pListener, false);
}

TEST_F(NativeControlsTest, TheCheckBoxLookChoosesTheButtonType)
{
    CTestCheckBox box;
    box.SetText("Loop");
    ASSERT_TRUE(Create(box));
    // In AppKit type 3 is the switch, drawn as a check box, and type 1 the push button that stays
    // in until pushed again.
    EXPECT_EQ(NSButtonTestButtonType(static_cast<NSButton*>(box.GetNativeHandle())), 3);
    box.SetPushButtonLook(true);
    EXPECT_EQ(NSButtonTestButtonType(static_cast<NSButton*>(box.GetNativeHandle())), 1);
    EXPECT_EQ(Msg<NSInteger>(box.GetNativeHandle(), "bezelStyle"), 1);
    CTestCheckBox pushed;
    // Here the look is chosen before the control exists, so it has to be kept and applied on
    // creation. The first box changes it afterwards.
    pushed.SetPushButtonLook(true);
    ASSERT_TRUE(Create(pushed));
    EXPECT_EQ(NSButtonTestButtonType(static_cast<NSButton*>(pushed.GetNativeHandle())), 1);
    EXPECT_FALSE(Msg<BOOL>(Cell(pushed), "allowsMixedState"));
}

TEST_F(NativeControlsTest, ACheckBoxClickTogglesThenRunsTheHandlerThenTheEvent)
{
    CTestCheckBox box;
    EXPECT_FALSE(box.IsChecked());
    box.SetChecked(true); // no control yet: nothing
    ASSERT_TRUE(Create(box));
    // The checked state lives in the native control, so the value set before creation is lost,
    // unlike the text or the default mark of a button.
    EXPECT_FALSE(box.IsChecked());
    CFunctionCommand listener([] { ControlLog().push_back("event"); });
    box.GetClickEvent().AddListener(&listener);
    ClickOn(box);
    EXPECT_TRUE(box.IsChecked());
    ClickOn(box);
    EXPECT_FALSE(box.IsChecked());
    // Each click leaves the handler's entry first and the event second, and the handler already
    // sees the new state.
    EXPECT_EQ(ControlLog(), (std::vector<std::string>{"OnClick checked", "event", "OnClick unchecked", "event"}));
    box.SetChecked(true);
    EXPECT_TRUE(box.IsChecked());
    Vantry::Core::ICommand* pListener = &listener;
    box.GetClickEvent().RemoveListener(pListener, false);
}

TEST_F(NativeControlsTest, ItemsNeedTheControl)
{
    CTestDropDownList list;
    // Without a control the item is dropped, not queued: after creation "A" gets index 0.
    EXPECT_EQ(list.AddItem("early"), -1);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetSelectedItem(), -1);
    // ReserveItems answers the number asked for even though there is no control yet.
    EXPECT_EQ(list.ReserveItems(3), 3);
    ASSERT_TRUE(Create(list));
    EXPECT_EQ(list.AddItem("A"), 0);
    // A null text still makes an item and takes an index, so "C" lands at 2.
    EXPECT_EQ(list.AddItem(nullptr), 1);
    EXPECT_EQ(list.AddItem("C"), 2);
    EXPECT_EQ(list.GetItemCount(), 3);
    list.SelectItem(2);
    EXPECT_EQ(list.GetSelectedItem(), 2);
    // Past the last index, which is 2, so the selection stays where it was.
    list.SelectItem(7);
    EXPECT_EQ(list.GetSelectedItem(), 2);
    list.RemoveAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    // Adding, selecting and removing from code never reach the events handler; a user's pick does.
    EXPECT_TRUE(ControlLog().empty());
}

TEST_F(NativeControlsTest, APickShowsTheTitleThenRunsTheHandlerInOrder)
{
    CTestDropDownList list;
    ASSERT_TRUE(Create(list));
    for (const char* text : {"Low", "Mid", "High"})
        list.AddItem(text);
    // Scripted before the click, since the click opens the menu and needs its answer ready.
    AppKitTestScriptMenuChoice({1});
    ClickOn(list);
    EXPECT_EQ(ControlLog(), (std::vector<std::string>{"Begin Mid", "Changed 1", "End"}));
    EXPECT_EQ(list.GetSelectedItem(), 1);
    ControlLog().clear();
    AppKitTestScriptMenuDismissal();
    ClickOn(list);
    // Closing the menu without a choice calls none of the three handler methods.
    EXPECT_TRUE(ControlLog().empty());
}

TEST_F(NativeControlsTest, TabsSelectTheFirstAndKeepAnIndexOutsideTheItems)
{
    CTabWidget tabs;
    tabs.SelectTab(1); // stored until the tabs exist
    EXPECT_EQ(tabs.GetSelectedTab(), 1);
    ASSERT_TRUE(Create(tabs));
    CTestWidget pages[3];
    // Set to something other than the origin, so the check below can show that adding the page as
    // a tab moved it to 0, 0.
    pages[0].SetPosition(Vantry::Core::C2DPoint(7, 9));
    for (int i = 0; i < 3; ++i)
    {
        tabs.AddTab(&pages[i], ("Page " + std::to_string(i)).c_str());
        // The first page stays selected while tabs are added, in spite of the index 1 stored
        // before creation.
        EXPECT_EQ(Msg<NSInteger>(tabs.GetNativeHandle(), "indexOfTabViewItem:",
                                 Msg<id>(tabs.GetNativeHandle(), "selectedTabViewItem")),
                  0);
        EXPECT_TRUE(pages[i].IsCreated());
    }
    EXPECT_EQ(pages[0].GetPosition(), Vantry::Core::C2DPoint(0, 0));
    EXPECT_EQ(Msg<NSInteger>(tabs.GetNativeHandle(), "numberOfTabViewItems"), 3);
    tabs.SelectTab(2);
    EXPECT_EQ(tabs.GetSelectedTab(), 2);
    // There are three tabs, so 5 and, further down, -1 are both refused: the native selection and
    // the stored index remain at 2.
    tabs.SelectTab(5);
    EXPECT_EQ(Msg<id>(tabs.GetNativeHandle(), "selectedTabViewItem"),
              Msg<id>(tabs.GetNativeHandle(), "tabViewItemAtIndex:", NSInteger{2}));
    EXPECT_EQ(tabs.GetSelectedTab(), 2);
    tabs.SelectTab(-1);
    EXPECT_EQ(tabs.GetSelectedTab(), 2);
}

TEST_F(NativeControlsTest, AUserSelectionIsStoredAndRemovingAllReachesNoCommand)
{
    CTabWidget tabs;
    ASSERT_TRUE(Create(tabs));
    CTestWidget pages[2];
    tabs.AddTab(&pages[0], "One");
    tabs.AddTab(&pages[1], "Two");
    // Sent straight to the native view and not through SelectTab, so the widget has to learn of
    // the change from the view.
    Msg(tabs.GetNativeHandle(), "selectTabViewItemAtIndex:", NSInteger{1});
    EXPECT_EQ(tabs.GetSelectedTab(), 1);
    tabs.RemoveAllTabs();
    EXPECT_EQ(Msg<NSInteger>(tabs.GetNativeHandle(), "numberOfTabViewItems"), 0);
    // The stored index outlives the tabs. Code that uses it must not take it as proof that such a
    // tab exists.
    EXPECT_EQ(tabs.GetSelectedTab(), 1);
}

TEST_F(NativeControlsTest, TheButtonWhoseFocusChangedLastIsTheDefault)
{
    CButton first;
    CButton second;
    ASSERT_TRUE(Create(first));
    ASSERT_TRUE(Create(second));
    CDefaultButtonManager manager;
    manager.AddButton(&first);
    manager.AddButton(&second);
    // Adding buttons just registers them; none becomes the default until a focus change or an
    // explicit call.
    EXPECT_EQ(manager.GetDefaultButton(), nullptr);
    // Raises the event directly, so no real focus has to move. The cast to a reference throws if
    // the event does not implement INotify, which fails the test instead of skipping the
    // notification.
    auto notifyFocus = [](IWidget& widget) {
        dynamic_cast<Vantry::Core::INotify&>(widget.GetFocusChangedEvent()).Notify();
    };
    notifyFocus(second);
    EXPECT_EQ(manager.GetDefaultButton(), &second);
    EXPECT_EQ(DefaultCell(), Cell(second));
    notifyFocus(first);
    EXPECT_EQ(manager.GetDefaultButton(), &first);
    EXPECT_EQ(DefaultCell(), Cell(first));
    // The manager takes the mark away from the former default when it passes it on.
    EXPECT_FALSE(second.IsDefault());
    // Null makes the manager forget its choice but does not unmark the button: the first one stays
    // the window's default.
    manager.SetDefaultButton(nullptr);
    EXPECT_EQ(manager.GetDefaultButton(), nullptr);
    EXPECT_TRUE(first.IsDefault());
    EXPECT_EQ(DefaultCell(), Cell(first));
    manager.RemoveAllButtons();
    // After the removal a focus change no longer reaches the manager, so no default comes back.
    notifyFocus(second);
    EXPECT_EQ(manager.GetDefaultButton(), nullptr);
}

TEST_F(NativeControlsTest, SettingAnUnregisteredButtonRegistersIt)
{
    CButton button;
    ASSERT_TRUE(Create(button));
    CDefaultButtonManager manager;
    // The button was not added before, yet it is marked.
    manager.SetDefaultButton(&button);
    EXPECT_TRUE(button.IsDefault());
    manager.RemoveButton(&button);
    EXPECT_EQ(manager.GetDefaultButton(), nullptr);
    // Removal has to end the listening as well as clear the default; otherwise this notification
    // would make the button the default again.
    dynamic_cast<Vantry::Core::INotify&>(button.GetFocusChangedEvent()).Notify();
    EXPECT_EQ(manager.GetDefaultButton(), nullptr);
}

TEST_F(NativeControlsTest, AButtonDestroyedBeforeItsManagerLeavesIt)
{
    CDefaultButtonManager manager;
    CButton staying;
    // This button has no native control; being registered and chosen does not need one.
    manager.AddButton(&staying);
    {
        auto going = std::make_unique<CButton>();
        ASSERT_TRUE(Create(*going));
        // The button goes at the end of the block without being removed by hand. Its destruction
        // must clear the manager's pointer, which would otherwise dangle.
        manager.SetDefaultButton(going.get());
        EXPECT_EQ(manager.GetDefaultButton(), going.get());
    }
    EXPECT_EQ(manager.GetDefaultButton(), nullptr);
    manager.SetDefaultButton(&staying);
    EXPECT_EQ(manager.GetDefaultButton(), &staying);
    // The remaining button is declared after the manager and so is destroyed before it; it is
    // taken out here first.
    manager.RemoveAllButtons();
}

TEST(NativeControlsSceneTest, TheSettingsPanelShowsItsControlsWithOKAsDefault)
{
    const int seen = SceneChecks::CheckScenes("controls-", [](const SnapshotScenes::Scene&, NSWindow* window) {
        // The panel is the first subview of the content view, and its own subviews are the four
        // controls.
        id host = Msg<id>(Msg<id>(Msg<id>(window, "contentView"), "subviews"), "objectAtIndex:", NSUInteger{0});
        EXPECT_EQ(Msg<NSUInteger>(Msg<id>(host, "subviews"), "count"), 4u);
        id defaultCell = Msg<id>(window, "defaultButtonCell");
        // A failed assertion leaves just this lambda, which keeps the title check from using nil;
        // the test itself goes on after CheckScenes.
        ASSERT_NE(defaultCell, nil);
        EXPECT_STREQ(Msg<const char*>(Msg<id>(defaultCell, "title"), "UTF8String"), "OK");
        // The copy belongs to the caller, hence the destroy below. A picture is required, but its
        // pixels are not compared here.
        cairo_surface_t* picture = NSWindowTestCopyContent(window);
        EXPECT_NE(picture, nullptr);
        if (picture)
            cairo_surface_destroy(picture);
    });
    // Guards against passing without any check: if no scene matched the prefix, the lambda would
    // never have run.
    EXPECT_EQ(seen, 1);
    // The screen setting is shared by the process, so it is put back for the tests that follow.
    NSScreenTestResetScreen();
}

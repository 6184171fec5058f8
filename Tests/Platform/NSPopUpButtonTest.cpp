/*
 * Drives a pop-up button through its menu without a user and checks what gets selected, sent and
 * shown. A test queues a scripted answer, clicks the button, and the click runs the whole menu
 * tracking before it returns; only then are the received actions, the selection and the modal
 * records read. The answer must therefore be queued before the click. The later tests also hook a
 * callback into the tracking to measure the menu windows while they are open, since these are gone
 * once the click returns.
 */
#include "ControlTestSupport.h"

using namespace ControlTest;

namespace {

// The button covers 10 to 130 across and 10 to 35 up in the window, and its menu starts with three
// items aimed at the first target. The second target serves to tell sub-menu items and the
// control's own action apart from those. The two targets are released in TearDown; popUp and menu
// are only borrowed here.
class NSPopUpButtonTest : public ControlTestBase
{
protected:
    void SetUp() override
    {
        ControlTestBase::SetUp();
        // Scripts and records are shared by the whole process, so they are cleared before and
        // after each test.
        AppKitTestResetModal();
        first = NewTarget("first");
        second = NewTarget("second");
        popUp = Add("NSPopUpButton", CGRectMake(10, 10, 120, 25));
        menu = Msg<id>(popUp, "menu");
        // Items added through the menu, not the button, leave the selection at -1. Tests that need
        // a known selection set one first.
        for (const char* title : {"Zero", "One", "Two"})
            AddItem(menu, title, first);
    }
    void TearDown() override
    {
        // An answer left over means that a menu expected to open did not. This has to be read
        // before the reset that follows.
        EXPECT_EQ(AppKitTestScriptPending(), 0u);
        AppKitTestResetModal();
        Msg(first, "release");
        Msg(second, "release");
        ControlTestBase::TearDown();
    }

    // The item carries its own target and action, so choosing it sends act: with the item as
    // sender rather than the button.
    static id AddItem(id to, const char* title, id target)
    {
        id item = Msg<id>(to, "addItemWithTitle:action:keyEquivalent:", Str(title), sel_registerName("act:"), Str(""));
        Msg(item, "setTarget:", target);
        return item;
    }

    // A sub-menu with two items for the second target, under a fourth item.
    id AddSubMenu()
    {
        id sub = Msg<id>(Msg<id>(ClassObject("NSMenu"), "alloc"), "initWithTitle:", Str("Sub"));
        AddItem(sub, "Deep A", second);
        id deep = AddItem(sub, "Deep B", second);
        // The holder has no action of its own and only opens the sub-menu. Added after the three
        // items from SetUp, it has index 3, so the returned "Deep B" is reached by the path {3,
        // 1}.
        id holder = Msg<id>(menu, "addItemWithTitle:action:keyEquivalent:", Str("More"), static_cast<SEL>(nullptr),
                            Str(""));
        Msg(menu, "setSubmenu:forItem:", sub, holder);
        // The holder item retains its sub-menu, so the reference from alloc can be given up here.
        Msg(sub, "release");
        return deep;
    }

    // Both points are the same and lie inside the button's frame.
    void ClickPopUp() { Click(window, CGPointMake(20, 20), CGPointMake(20, 20)); }

    id first = nullptr;
    id second = nullptr;
    id popUp = nullptr;
    id menu = nullptr;
};

TEST_F(NSPopUpButtonTest, ScriptedChoiceSelectsTheItemAndSendsItsActionBeforeTheClickReturns)
{
    // Indexes count from zero, so {2} is "Two".
    AppKitTestScriptMenuChoice({2});
    ClickPopUp();
    id item = Msg<id>(menu, "itemAtIndex:", NSInteger(2));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "first");
    EXPECT_EQ(received[0].sender, item);
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), 2);
    EXPECT_EQ(Msg<id>(popUp, "selectedItem"), item);
    EXPECT_EQ(Text(Msg<id>(popUp, "titleOfSelectedItem")), "Two");
    EXPECT_EQ(Msg<NSInteger>(item, "state"), 1) << "the selected item is marked";

    std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, AppKitModalKind::Menu);
    EXPECT_TRUE(records[0].scripted);
    EXPECT_FALSE(records[0].refused);
    EXPECT_EQ(records[0].answer, 2);
    EXPECT_EQ(records[0].buttons, (std::vector<std::string>{"Zero", "One", "Two"}));
}

TEST_F(NSPopUpButtonTest, PerformClickWithFrameOfAStandaloneCellSendsBeforeItReturns)
{
    id cell = Msg<id>(Msg<id>(ClassObject("NSPopUpButtonCell"), "alloc"), "initTextCell:pullsDown:", Str(""), NO);
    // With this off, choosing an item moves the cell's selection but leaves the items' marks
    // alone, hence the state of 0 expected for the chosen item below.
    Msg(cell, "setAltersStateOfSelectedItem:", NO);
    // Without automatic enabling the items keep the enabled state they were given, instead of one
    // worked out from their targets.
    Msg(cell, "setAutoenablesItems:", NO);
    // The cell shares the button's menu, so the action still reaches the first target, while the
    // selection checked below is the cell's own.
    Msg(cell, "setMenu:", menu);
    Msg(cell, "selectItemAtIndex:", NSInteger(0));
    AppKitTestScriptMenuChoice({1});
    Msg(cell, "performClickWithFrame:inView:", CGRectMake(0, 0, 10, 10), popUp);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].sender, Msg<id>(menu, "itemAtIndex:", NSInteger(1)));
    EXPECT_EQ(Msg<NSInteger>(cell, "indexOfSelectedItem"), 1);
    EXPECT_EQ(Msg<NSInteger>(Msg<id>(menu, "itemAtIndex:", NSInteger(1)), "state"), 0) << "states left alone";
    Msg(cell, "release");
}

TEST_F(NSPopUpButtonTest, ChoiceInsideASubMenuReachesTheSubItemsTarget)
{
    id deep = AddSubMenu();
    // A known selection of 0 makes it visible that a choice inside the sub-menu leaves the
    // button's selection as it was.
    Msg(popUp, "selectItemAtIndex:", NSInteger(0));
    // One index per level: item 3 is "More", and item 1 in its sub-menu is "Deep B".
    AppKitTestScriptMenuChoice({3, 1});
    ClickPopUp();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "second");
    EXPECT_EQ(received[0].sender, deep);
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), 0) << "a sub-menu's item is not selected";

    std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    const auto& items = records[0].menuItems;
    // The record lists the menu depth first, a sub-menu's items right after their holder: four at
    // the top level, then "Deep A" and "Deep B" at 4 and 5 with depth 1.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[3].title, "More");
    EXPECT_EQ(items[4].title, "Deep A");
    EXPECT_EQ(items[4].depth, 1);
    EXPECT_EQ(items[5].depth, 1);
    EXPECT_EQ(items[0].state, 1) << "the selected item as shown";
}

TEST_F(NSPopUpButtonTest, DismissalRefusedChoicesAndNoScriptSendNothing)
{
    AddSubMenu();
    // The separator comes after "More" and so has index 4 in the menu.
    Msg(menu, "addItem:", Msg<id>(ClassObject("NSMenuItem"), "separatorItem"));
    Msg(Msg<id>(menu, "itemAtIndex:", NSInteger(1)), "setEnabled:", NO);
    Msg(popUp, "selectItemAtIndex:", NSInteger(0));
    struct Case
    {
        const char* what;
        std::vector<NSInteger> choice; // empty: a dismissal
        bool scripted;
        bool refused;
    };
    // Top-level indexes run from 0 to 4, so 9 is outside. Scripted and refused are separate facts:
    // a dismissal is scripted but not refused, and a run without a script is neither. All of them
    // answer -1.
    const Case cases[] = {
        {"dismissal", {}, true, false},
        {"disabled item", {1}, true, true},
        {"separator", {4}, true, true},
        {"sub-menu holder", {3}, true, true},
        {"outside the menu", {9}, true, true},
        {"no script", {}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clearing the records for each case is what lets the check below expect exactly one.
        AppKitTestResetModal();
        // A dismissal and a run without a script both have an empty choice; only the scripted flag
        // tells them apart.
        if (c.scripted && c.choice.empty())
            AppKitTestScriptMenuDismissal();
        else if (c.scripted)
            AppKitTestScriptMenuChoice(c.choice);
        ClickPopUp();
        // The list is not cleared between the cases, because none of them may send anything.
        EXPECT_TRUE(received.empty());
        EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), 0);
        std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].scripted, c.scripted);
        EXPECT_EQ(records[0].refused, c.refused);
        EXPECT_EQ(records[0].answer, -1);
    }
    std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
    ASSERT_FALSE(records.back().menuItems[1].enabled);
    // The record counts the sub-menu's items too: top-level items at 0 to 3, the two deep ones at
    // 4 and 5, so the separator with menu index 4 is entry 6 here.
    EXPECT_TRUE(records.back().menuItems[6].separator);
}

TEST_F(NSPopUpButtonTest, DisabledPopUpPresentsNothing)
{
    Msg(popUp, "setEnabled:", NO);
    ClickPopUp();
    // An enabled button leaves a record even without a script, as the "no script" case above
    // shows, so an empty list means that no menu was presented at all.
    EXPECT_TRUE(AppKitTestModalRecords().empty());
}

TEST_F(NSPopUpButtonTest, ItemWithoutActionSendsTheControlsAction)
{
    // An item added through the button has no action, so choosing it falls back to the button's
    // target and action, with the button as sender. Its index is 3, after the items from SetUp.
    Msg(popUp, "addItemWithTitle:", Str("Plain"));
    Msg(popUp, "setTarget:", second);
    Msg(popUp, "setAction:", sel_registerName("other:"));
    AppKitTestScriptMenuChoice({3});
    ClickPopUp();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "second");
    EXPECT_EQ(received[0].action, "other:");
    EXPECT_EQ(received[0].sender, popUp);
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), 3);
}

TEST_F(NSPopUpButtonTest, SelectionByIndexAndObjectValue)
{
    EXPECT_EQ(Msg<NSInteger>(popUp, "numberOfItems"), 3);
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), -1) << "items added through the menu select nothing";
    Msg(popUp, "selectItemAtIndex:", NSInteger(1));
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), 1);
    // The button's object value is the index of the selected item as a number, so 2 selects "Two",
    // and reading it back gives the same number.
    Msg(popUp, "setObjectValue:", Number(2));
    Msg(popUp, "synchronizeTitleAndSelectedItem");
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), 2);
    EXPECT_EQ(Msg<NSInteger>(Msg<id>(popUp, "objectValue"), "integerValue"), 2);
    EXPECT_EQ(Text(Msg<id>(popUp, "title")), "Two");
    // The mark moves with the selection: item 1 loses it when item 2 is selected.
    EXPECT_EQ(Msg<NSInteger>(Msg<id>(menu, "itemAtIndex:", NSInteger(1)), "state"), 0);

    // With three items the valid indexes are 0 to 2. Index 3 is reported on stderr and the
    // selection stays at 2.
    testing::internal::CaptureStderr();
    Msg(popUp, "selectItemAtIndex:", NSInteger(3));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("outside the menu"), std::string::npos);
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), 2);
    // Unlike an index that is too large, -1 is accepted: it clears the selection and takes the
    // mark off the item.
    Msg(popUp, "selectItemAtIndex:", NSInteger(-1));
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), -1);
    EXPECT_EQ(Msg<NSInteger>(Msg<id>(menu, "itemAtIndex:", NSInteger(2)), "state"), 0);

    Msg(popUp, "selectItemAtIndex:", NSInteger(2));
    // Removing the selected item leaves no selection; it does not pass to a neighbour.
    Msg(menu, "removeItemAtIndex:", NSInteger(2));
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), -1) << "the selected item left the menu";
    Msg(popUp, "removeAllItems");
    EXPECT_EQ(Msg<NSInteger>(popUp, "numberOfItems"), 0);
    // Adding through the button selects an item when there was none before, where adding through
    // the menu in SetUp left the selection at -1.
    Msg(popUp, "addItemWithTitle:", Str("New"));
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), 0) << "the only item is selected";
    // Selecting from code sends no action; only a choice made in the tracked menu does.
    EXPECT_TRUE(received.empty());
}

TEST_F(NSPopUpButtonTest, PullDownShowsTheFirstItemAndSelectsNothing)
{
    id pullDown = Msg<id>(Msg<id>(ClassObject("NSPopUpButton"), "alloc"), "initWithFrame:pullsDown:",
                          CGRectMake(10, 50, 120, 25), YES);
    Msg(content, "addSubview:", pullDown);
    // The superview retains the button, so the pointer stays usable after this release.
    Msg(pullDown, "release");
    EXPECT_TRUE(Msg<BOOL>(pullDown, "pullsDown"));
    id items = Msg<id>(pullDown, "menu");
    AddItem(items, "Title", first);
    AddItem(items, "Action", first);
    // The first item only supplies the title, so index 1 is the first real choice. The click lands
    // at 60 up, inside this button (50 to 75) and clear of the one from SetUp.
    AppKitTestScriptMenuChoice({1});
    Click(window, CGPointMake(20, 60), CGPointMake(20, 60));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(Msg<NSInteger>(pullDown, "indexOfSelectedItem"), -1);
    EXPECT_EQ(Text(Msg<id>(pullDown, "titleOfSelectedItem")), "Title");
}

} // namespace

// While the menu is tracked it shows in a window over the button, its selected item lined up
// with the button; the window goes when tracking ends, whatever the answer.
TEST_F(NSPopUpButtonTest, TheMenuShowsInAWindowWhileItIsTracked)
{
    Msg(window, "setFrameOrigin:", CGPointMake(0, 300)); // room below for the menu on the screen
    Msg(popUp, "selectItemAtIndex:", NSInteger(1));
    // The count is taken once the test's own window exists, so any difference later comes from the
    // menu.
    const size_t windows = AppKitTestWindowCount();
    EXPECT_EQ(NSMenuTestTrackedWindow(), nullptr);
    CGRect tracked = CGRectZero;
    bool visible = false;
    size_t windowsWhileTracked = 0;
    // The callback runs while the menu is open and copies what it sees into locals, as the window
    // is gone after the click. A failed ASSERT leaves only the callback; visible then stays false
    // and fails the check after the click.
    AppKitTestScriptAction(AppKitModalKind::Menu, [&] {
        NSWindow* shown = NSMenuTestTrackedWindow();
        ASSERT_NE(shown, nullptr);
        visible = Msg<BOOL>(shown, "isVisible");
        // A CGRect is too large to come back in registers, so it is fetched through the
        // struct-return form of the message call.
        tracked = ObjcTest::MsgStret<CGRect>(shown, "frame");
        windowsWhileTracked = AppKitTestWindowCount();
    });
    ClickPopUp();
    EXPECT_TRUE(visible);
    EXPECT_EQ(windowsWhileTracked, windows + 1);
    EXPECT_EQ(NSMenuTestTrackedWindow(), nullptr);
    EXPECT_EQ(AppKitTestWindowCount(), windows) << "the menu's window went with the tracking";
    // This is the frame of the whole window; the button's offsets inside it, 10 across and 10 to
    // 35 up, are added in the checks.
    const CGRect button = ObjcTest::MsgStret<CGRect>(window, "frame");
    EXPECT_EQ(tracked.origin.x, button.origin.x + 10);
    EXPECT_GE(tracked.size.width, 80);
    EXPECT_EQ(tracked.size.width, 120) << "as wide as the button, its titles being narrower";
    EXPECT_EQ(tracked.size.height, 3 * 20 + 8) << "three rows and the margins";
    // The second row (the selected item) sits over the button (10 to 35 up the window).
    const double secondRowMiddle = CGRectGetMaxY(tracked) - 4 - 20 - 10;
    // Going down from the top: a margin of 4, a row of 20 and half a row reach the middle of the
    // second row, and 22.5 is the middle of 10 to 35. With the window at 300 that middle is 322.5,
    // so the menu spans 288.5 to 356.5. With the window at 0 it would reach below the screen.
    EXPECT_NEAR(secondRowMiddle, button.origin.y + 22.5, 0.01);

    // The first pass has no script and ends without a choice, the second picks item 2; the window
    // must be gone after both.
    for (bool choose : {false, true})
    {
        if (choose)
            AppKitTestScriptMenuChoice({2});
        ClickPopUp();
        EXPECT_EQ(NSMenuTestTrackedWindow(), nullptr);
        EXPECT_EQ(AppKitTestWindowCount(), windows);
    }
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), 2);
}

namespace {

// The RGB of the pixel of a window's content at the point from its top-left corner (scale 1).
uint32_t PopUpTestPixel(NSWindow* window, int x, int y)
{
    // The caller owns the copied surface and destroys it below. Without a picture the result is 0,
    // the same value as a black pixel.
    cairo_surface_t* picture = NSWindowTestCopyContent(window);
    if (!picture)
        return 0;
    // Cairo may still hold pending drawing; flushing has to come before the pixel memory is read
    // directly.
    cairo_surface_flush(picture);
    // Rows are a stride apart, which may be more than the width times 4, and a pixel takes 4
    // bytes: (5, 74) is at 74 * stride + 20. Nothing checks the range, so the point must lie
    // inside the picture.
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture) +
                                                             y * cairo_image_surface_get_stride(picture) + x * 4);
    cairo_surface_destroy(picture);
    // The mask drops the top byte, leaving the three colour bytes that can be compared with a
    // plain RGB value.
    return pixel & 0xFFFFFF;
}

} // namespace

// On its way to an item of a sub-menu, tracking opens the sub-menu in a window of its own beside
// its item (right of the menu, or left where the screen ends), its first row level with the item
// unless the screen's bottom is in the way, both items on the way highlighted; every window goes
// when tracking ends.
TEST_F(NSPopUpButtonTest, ASubMenuOpensInAWindowBesideItsItemWhileTracked)
{
    constexpr uint32_t kHighlight = 0x3373E6;
    AddSubMenu();
    // The window stays at the left edge, so a menu as wide as the button spans 10 to 130. On the
    // screen 200 wide that leaves 70 on the right, too little for the sub-menu, which then opens
    // to the left. The last case puts the window at the bottom, where the sub-menu cannot hang
    // down from its item.
    const struct
    {
        double screenWidth;
        double windowBottom;
        bool right;
        bool level; // with the item, else on the screen's bottom
    } cases[] = {{1920, 500, true, true}, {200, 500, false, true}, {1920, 0, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.screenWidth << " " << c.windowBottom);
        // The screen size is set before the window is moved and the menu opened, because the menus
        // are placed by it.
        ASSERT_TRUE(NSScreenTestSetScreen(c.screenWidth, 1080, 1));
        Msg(window, "setFrameOrigin:", CGPointMake(0, c.windowBottom));
        received.clear();
        const size_t windows = AppKitTestWindowCount();
        CGRect menuFrame = CGRectZero;
        CGRect subFrame = CGRectZero;
        bool subVisible = false;
        size_t windowsWhileTracked = 0;
        uint32_t holderRow = 0, firstSubRow = 0, chosenRow = 0;
        AppKitModalEntry entry;
        entry.kind = AppKitModalKind::Menu;
        entry.choice = {3, 1};
        // The choice and the callback belong to one entry: the callback sees the menus opened
        // along the path {3, 1}, and the choice is then carried out. The locals it captures by
        // reference are declared outside it and outlive the click.
        entry.action = [&] {
            NSWindow* shown = NSMenuTestTrackedWindowAt(0);
            NSWindow* sub = NSMenuTestTrackedWindowAt(1);
            ASSERT_NE(shown, nullptr);
            ASSERT_NE(sub, nullptr);
            // The tracked windows are indexed by level, the menu first. The path has two levels,
            // so there is no third window.
            EXPECT_EQ(NSMenuTestTrackedWindowAt(2), nullptr);
            menuFrame = ObjcTest::MsgStret<CGRect>(shown, "frame");
            subFrame = ObjcTest::MsgStret<CGRect>(sub, "frame");
            subVisible = Msg<BOOL>(sub, "isVisible");
            windowsWhileTracked = AppKitTestWindowCount();
            // Sample points lie in the middle of a row: 4 for the margin, 20 for each row above,
            // then 10. That gives 74 for the holder in the fourth row, and 14 and 34 for the two
            // rows of the sub-menu.
            holderRow = PopUpTestPixel(shown, 5, 4 + 3 * 20 + 10);
            firstSubRow = PopUpTestPixel(sub, 5, 4 + 10);
            chosenRow = PopUpTestPixel(sub, 5, 4 + 20 + 10);
        };
        AppKitTestScript(std::move(entry));
        ClickPopUp();
        EXPECT_TRUE(subVisible);
        EXPECT_EQ(windowsWhileTracked, windows + 2);
        EXPECT_EQ(holderRow, kHighlight);
        EXPECT_NE(firstSubRow, kHighlight);
        EXPECT_EQ(chosenRow, kHighlight);
        if (c.right)
            EXPECT_EQ(subFrame.origin.x, CGRectGetMaxX(menuFrame));
        else
            EXPECT_EQ(CGRectGetMaxX(subFrame), menuFrame.origin.x);
        const double holderTop = CGRectGetMaxY(menuFrame) - 4 - 3 * 20;
        // The sub-menu is 48 high with a top margin of 4, so when level its bottom lies 44 below
        // the top of the holder's row. Where that would fall below 0, it rests on the screen's
        // bottom instead.
        if (c.level)
            EXPECT_EQ(CGRectGetMaxY(subFrame) - 4, holderTop);
        else
            EXPECT_EQ(subFrame.origin.y, 0);
        EXPECT_EQ(subFrame.size.height, 2 * 20 + 8);
        EXPECT_EQ(NSMenuTestTrackedWindowAt(0), nullptr);
        EXPECT_EQ(NSMenuTestTrackedWindowAt(1), nullptr);
        EXPECT_EQ(AppKitTestWindowCount(), windows);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].target, "second");
    }
    // The screen size is shared by later tests, so it has to be put back.
    NSScreenTestResetScreen();
}

// A deeper sub-menu opens on the side its menu opened to, and on the other side only where
// the screen ends that way too: it never covers the menu two levels up while it fits.
TEST_F(NSPopUpButtonTest, ADeeperSubMenuKeepsItsMenusDirection)
{
    AddSubMenu();
    id sub = Msg<id>(Msg<id>(menu, "itemAtIndex:", NSInteger(3)), "submenu");
    id deeper = Msg<id>(Msg<id>(ClassObject("NSMenu"), "alloc"), "initWithTitle:", Str("Deeper"));
    AddItem(deeper, "Deepest", second);
    // The third menu hangs under "Deep A", the first item of the sub-menu, which makes the path to
    // "Deepest" {3, 0, 0}.
    Msg(sub, "setSubmenu:forItem:", deeper, Msg<id>(sub, "itemAtIndex:", NSInteger(0)));
    Msg(deeper, "release");
    // At 200 there is room on the right for both sub-menus. At 1800 the screen ends on the right,
    // so both go left. On the screen 300 wide the menu starts at 150 and leaves little on the
    // right, so the first goes left; it uses up the room there, and the second turns back to the
    // right.
    const struct
    {
        double screenWidth;
        double windowLeft;
        bool firstLeft;
        bool secondLeft;
    } cases[] = {{1920, 200, false, false}, {1920, 1800, true, true}, {300, 140, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.screenWidth << " " << c.windowLeft);
        ASSERT_TRUE(NSScreenTestSetScreen(c.screenWidth, 1080, 1));
        Msg(window, "setFrameOrigin:", CGPointMake(c.windowLeft, 500));
        received.clear();
        CGRect frames[3] = {};
        AppKitModalEntry entry;
        entry.kind = AppKitModalKind::Menu;
        entry.choice = {3, 0, 0};
        entry.action = [&] {
            for (size_t level = 0; level < 3; ++level)
            {
                NSWindow* shown = NSMenuTestTrackedWindowAt(level);
                ASSERT_NE(shown, nullptr);
                frames[level] = ObjcTest::MsgStret<CGRect>(shown, "frame");
            }
        };
        AppKitTestScript(std::move(entry));
        ClickPopUp();
        // Each sub-menu is compared with the menu it came from: their facing edges must touch, on
        // the side expected for that level.
        for (size_t level = 1; level < 3; ++level)
        {
            const bool left = level == 1 ? c.firstLeft : c.secondLeft;
            if (left)
                EXPECT_EQ(CGRectGetMaxX(frames[level]), frames[level - 1].origin.x) << level;
            else
                EXPECT_EQ(frames[level].origin.x, CGRectGetMaxX(frames[level - 1])) << level;
        }
        ASSERT_EQ(received.size(), 1u);
    }
    NSScreenTestResetScreen();
}

// Menus: items from actions, text items, separators and sub-menus; choosing through the
// scripted responder, enabling, bubbling, disconnecting and ownership.

#include "WidgetTestSupport.h"

#include <string>
#include <vector>

#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/GUI/CMenuBase.h"
#include "Vantry/GUI/DisplayText.h"

using namespace Vantry::GUI;
using namespace WidgetTest;
using Vantry::DataModel::Objects::CAction;

namespace {

// An action whose command counts its runs and reports its deletion.
class CCountedAction : public CAction
{
public:
    // The deletion flag is handed to the action's command, so it is through the command that a
    // test learns the action is gone.
    explicit CCountedAction(const char* name, bool* pDeleted = nullptr)
        : CAction(new CFunctionCommand({}, pDeleted ? pDeleted : &m_Unused), true)
    {
        GetDescription().SetName(name);
    }
    int Runs() const { return m_Runs; }
    void Execute() override
    {
        // Counts a run just while the action is enabled, so a call on a disabled action leaves
        // Runs unchanged.
        if (IsEnabled())
            ++m_Runs;
        CAction::Execute();
    }

private:
    bool m_Unused = false;
    int m_Runs = 0;
};

class MenuTest : public WidgetWindowTest
{
protected:
    void SetUp() override
    {
        // The window comes first, then the scripted menu answers and records are reset, so that
        // counts of records start afresh in each test.
        WidgetWindowTest::SetUp();
        AppKitTestResetModal();
    }
    void TearDown() override
    {
        AppKitTestResetModal();
        WidgetWindowTest::TearDown();
    }
    // The choice is scripted before the menu opens, because PopupInView comes back with the result
    // already decided. The path has one index per level: {0, 1, 0} means item 0 of the popup, item
    // 1 of its sub-menu and item 0 of the menu below that.
    int Pick(CPopupMenu& menu, std::vector<NSInteger> path)
    {
        AppKitTestScriptMenuChoice(std::move(path));
        return menu.PopupInView(static_cast<NSView*>(content), Vantry::Core::C2DPoint(20, 20));
    }
    // Reads the native item, so the checks see what AppKit holds and not what the wrapper
    // believes. The index must be that of an existing item.
    static id Item(IMenu& menu, int index)
    {
        return Msg<id>(menu.GetNativeMenu(), "itemAtIndex:", static_cast<NSInteger>(index));
    }
    static bool Enabled(IMenu& menu, int index) { return Msg<BOOL>(Item(menu, index), "isEnabled"); }
    static NSInteger State(IMenu& menu, int index) { return Msg<NSInteger>(Item(menu, index), "state"); }
};

} // namespace

TEST_F(MenuTest, ThePopupAnswersTheChosenTextItemOrMinusOne)
{
    CPopupMenu menu;
    CCountedAction action("Run");
    EXPECT_EQ(menu.AddTextItem("First", nullptr), 0);
    // Separators take an index like other items, which is why the action lands at 2 and the last
    // text item at 3.
    EXPECT_EQ(menu.AddSeparator(), 1);
    EXPECT_EQ(menu.AddActionItem(&action, 0, "r"), 2);
    EXPECT_EQ(menu.AddTextItem(nullptr, ""), 3);
    EXPECT_EQ(menu.GetItemCount(), 4);
    CCounter selected(menu.GetItemSelectedEvent());
    EXPECT_EQ(Pick(menu, {0}), 0);
    // Picking a plain text item raises the selection event but leaves the action at index 2 alone.
    EXPECT_EQ(action.Runs(), 0);
    EXPECT_EQ(selected.Count(), 1);
    AppKitTestScriptMenuDismissal();
    EXPECT_EQ(menu.PopupInView(static_cast<NSView*>(content), Vantry::Core::C2DPoint(20, 20)), -1);
    EXPECT_EQ(Pick(menu, {2}), 2);
    EXPECT_EQ(action.Runs(), 1);
    EXPECT_EQ(Pick(menu, {1}), -1); // a separator is refused
    // Two of the four popups chose something, items 0 and 2; the dismissal and the separator raise
    // no event.
    EXPECT_EQ(selected.Count(), 2);
    const auto records = AppKitTestModalRecords();
    // Each popup leaves a record, including the two that answered -1.
    ASSERT_EQ(records.size(), 4u);
    ASSERT_EQ(records[0].menuItems.size(), 4u);
    EXPECT_EQ(records[0].menuItems[2].title, "Run");
    EXPECT_TRUE(records[0].menuItems[1].separator);
    // The action is declared after the menu and is therefore destroyed first, so the menu has to
    // let go of it here.
    menu.DisconnectItems(false);
}

TEST_F(MenuTest, ItemsFollowTheirActionsEnabledState)
{
    CMenu menu("Edit");
    CCountedAction action("Undo");
    action.SetEnabled(false);
    // The action is already disabled when added, so this checks that the item takes over the state
    // at hand and not just later changes.
    const int index = menu.AddActionItem(&action, 0, nullptr);
    EXPECT_FALSE(Enabled(menu, index));
    action.SetEnabled(true);
    EXPECT_TRUE(Enabled(menu, index));
    // Changes the item alone; the action stays enabled.
    menu.SetItemEnabled(index, false);
    EXPECT_FALSE(Enabled(menu, index));
    menu.DisconnectItems(false);
    action.SetEnabled(false);
    // Were the item still connected, this last change would enable it again. It stays as
    // SetItemEnabled left it.
    action.SetEnabled(true);
    EXPECT_FALSE(Enabled(menu, index));
    menu.ExecuteItem(index); // still runs its action
    // Disconnecting ends the tracking of the enabled state but keeps the item's action.
    // ExecuteItem also runs it although the native item is disabled.
    EXPECT_EQ(action.Runs(), 1);
}

TEST_F(MenuTest, ASubMenuChoiceClimbsToEveryMenuAbove)
{
    CPopupMenu root;
    // Both heap menus are handed over with the 1 passed to AddSubMenu: the root takes the middle
    // menu, which takes the leaf, so nothing is deleted here.
    auto* pMiddle = new CMenu("Middle");
    auto* pLeaf = new CMenu("Leaf");
    CCountedAction action("Deep");
    // Listeners registered before the menus are joined hear each menu before the one above.
    std::vector<std::string> order;
    CFunctionCommand onLeaf([&] { order.push_back("Leaf"); });
    CFunctionCommand onMiddle([&] { order.push_back("Middle"); });
    CFunctionCommand onRoot([&] { order.push_back("Root"); });
    pLeaf->GetItemSelectedEvent().AddListener(&onLeaf);
    pMiddle->GetItemSelectedEvent().AddListener(&onMiddle);
    root.GetItemSelectedEvent().AddListener(&onRoot);
    pLeaf->AddActionItem(&action, 0, nullptr);
    pMiddle->AddTextItem("Other", nullptr);
    // The leaf sits at index 1, below "Other", and the middle menu at index 0 of the root, which
    // gives the path {0, 1, 0} used below.
    EXPECT_EQ(pMiddle->AddSubMenu(pLeaf, 1), 1);
    EXPECT_EQ(root.AddSubMenu(pMiddle, 1), 0);
    EXPECT_STREQ(Msg<const char*>(Msg<id>(Item(root, 0), "title"), "UTF8String"), "Middle");
    // The answer is -1 although something was chosen, because the choice is not an item of the
    // popup itself. The events are what tells the root about it.
    EXPECT_EQ(Pick(root, {0, 1, 0}), -1);
    EXPECT_EQ(order, (std::vector<std::string>{"Leaf", "Middle", "Root"}));
    EXPECT_EQ(action.Runs(), 1);
    // With true the call reaches the sub-menus as well: the link from leaf to middle is cut along
    // with the one from middle to root. The leaf still raises its own event and its action still
    // runs.
    root.DisconnectItems(true);
    order.clear();
    Pick(root, {0, 1, 0});
    EXPECT_EQ(order, (std::vector<std::string>{"Leaf"}));
    EXPECT_EQ(action.Runs(), 2);
    // The listeners are locals declared after the root, so they go before the menus do and have to
    // be unregistered first.
    for (auto* pListener : {&onLeaf, &onMiddle})
    {
        Vantry::Core::ICommand* pCommand = pListener;
        (pListener == &onLeaf ? pLeaf : pMiddle)->GetItemSelectedEvent().RemoveListener(pCommand, false);
    }
    Vantry::Core::ICommand* pCommand = &onRoot;
    root.GetItemSelectedEvent().RemoveListener(pCommand, false);
}

TEST_F(MenuTest, IndicesOutsideTheItemsDoNothing)
{
    CMenu menu("View");
    CCountedAction action("Zoom");
    menu.AddActionItem(&action, 0, nullptr);
    menu.AddSeparator();
    // The menu has two items, so 2 is the first index past the end.
    for (int index : {-1, 2, 100})
    {
        menu.SetItemChecked(index, true);
        menu.SetItemEnabled(index, false);
        menu.ExecuteItem(index);
    }
    // Index 1 exists but is a separator, which has no action to run.
    menu.ExecuteItem(1);
    EXPECT_EQ(action.Runs(), 0);
    // None of the calls with a bad index has touched item 0.
    EXPECT_EQ(State(menu, 0), 0);
    EXPECT_TRUE(Enabled(menu, 0));
    menu.SetItemChecked(0, true);
    EXPECT_EQ(State(menu, 0), 1);
    menu.SetItemChecked(0, false);
    EXPECT_EQ(State(menu, 0), 0);
    menu.DisconnectItems(false);
}

TEST_F(MenuTest, OwnedObjectsGoWithTheMenuAndBorrowedOnesStay)
{
    bool ownedDeleted = false;
    bool borrowedDeleted = false;
    bool subActionDeleted = false;
    CCountedAction borrowed("Borrowed", &borrowedDeleted);
    CMenu borrowedSub("Kept");
    {
        CMenu menu("File");
        // The second argument settles ownership: 1 gives the object to the menu, 0 merely lends
        // it.
        menu.AddActionItem(new CCountedAction("Owned", &ownedDeleted), 1, nullptr);
        menu.AddActionItem(&borrowed, 0, nullptr);
        auto* pSub = new CMenu("Recent");
        // Ownership is nested here: the menu deletes the sub-menu, which in turn deletes its
        // action.
        pSub->AddActionItem(new CCountedAction("Deep", &subActionDeleted), 1, nullptr);
        menu.AddSubMenu(pSub, 1);
        menu.AddSubMenu(&borrowedSub, 0);
        borrowedSub.AddTextItem("stays", nullptr);
    }
    EXPECT_TRUE(ownedDeleted);
    EXPECT_TRUE(subActionDeleted);
    EXPECT_FALSE(borrowedDeleted);
    // The lent sub-menu keeps its item after the menu it was joined to is gone.
    EXPECT_EQ(borrowedSub.GetItemCount(), 1);
    borrowed.SetEnabled(false); // no listener of the gone menu is left
    CCounter selected(borrowedSub.GetItemSelectedEvent());
    borrowedSub.ExecuteItem(0);
    // Executing a text item raises no selection event, unlike picking one from an open popup.
    EXPECT_EQ(selected.Count(), 0);
}

TEST_F(MenuTest, RemovingAllItemsEmptiesTheMenuAndItsSubMenus)
{
    CMenu menu("Title \xC3\xA9");
    EXPECT_STREQ(menu.GetTitle(), "Title \xC3\xA9");
    CMenu sub("Sub");
    sub.AddTextItem("a", nullptr);
    menu.AddSubMenu(&sub, 0);
    menu.AddTextItem("b", nullptr);
    // With true the sub-menus are emptied too, even one that is merely lent. The sub-menu object
    // itself survives and can still be asked for its count.
    menu.RemoveAllItems(true);
    EXPECT_EQ(menu.GetItemCount(), 0);
    EXPECT_EQ(sub.GetItemCount(), 0);
    // A missing title reads as an empty string, never as null.
    EXPECT_STREQ(CPopupMenu().GetTitle(), "");
    EXPECT_STREQ(CMenu(nullptr).GetTitle(), "");
}

TEST(DisplayTextTest, InvalidBytesStandForOneReplacementEach)
{
    struct Case
    {
        const char* text;
        const char* shown;
    };
    // EF BF BD is U+FFFD in UTF-8. In these cases each rejected byte gets its own replacement: the
    // two bytes C0 AF give two, and F4 90 80 80 gives four. The literal "a\xFF" is split from "b"
    // because a hex escape would otherwise swallow the b as another digit.
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"plain", "plain"},
        {"caf\xC3\xA9 \xF0\x9F\x8E\xB9", "caf\xC3\xA9 \xF0\x9F\x8E\xB9"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xC3", "\xEF\xBF\xBD"},                            // cut short at the end
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // above U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vantry::GUI::Private::SubstituteInvalidUTF8(c.text), c.shown) << (c.text ? c.text : "(null)");
}

TEST_F(MenuTest, ItemTextsFromOutsideAreShownWithSubstitution)
{
    CMenu menu("bad \xFF title");
    // GetTitle answers the substituted text, not the bytes that were passed in.
    EXPECT_STREQ(menu.GetTitle(), "bad \xEF\xBF\xBD title");
    menu.AddTextItem("x\xC3", nullptr);
    menu.AddTextItem(nullptr, nullptr);
    EXPECT_STREQ(Msg<const char*>(Msg<id>(Item(menu, 0), "title"), "UTF8String"), "x\xEF\xBF\xBD");
    EXPECT_STREQ(Msg<const char*>(Msg<id>(Item(menu, 1), "title"), "UTF8String"), "");
}

namespace {

// Pixels of the menu's selection colour in the window's picture.
int HighlightedPixels(NSWindow* window)
{
    cairo_surface_t* picture = NSWindowTestCopyContent(window);
    // No picture answers -1, so it cannot be mistaken for a menu without highlight.
    if (!picture)
        return -1;
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    int count = 0;
    for (int y = 0; y < cairo_image_surface_get_height(picture); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(picture); ++x)
        {
            // Rows are a stride apart, which may be more than the width times 4.
            const uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            // Blue is the low byte and red the third one up. 0xFF0A60FF counts, with blue 255 and
            // red 10; white, 0xFFFFFFFF, fails on its red of 255.
            count += (pixel & 0xFF) > 200 && ((pixel >> 16) & 0xFF) < 100;
        }
    cairo_surface_destroy(picture);
    return count;
}

} // namespace

// A context menu opens with its top-left corner at the pointer (moved up where the screen
// ends), with no item highlighted until the pointer is on one.
TEST_F(MenuTest, TheContextMenuOpensAtThePointerWithNothingHighlighted)
{
    ASSERT_TRUE(NSScreenTestSetScreen(1280, 800, 1));
    Msg(window, "setFrameOrigin:", CGPointMake(300, 200));
    CPopupMenu menu;
    menu.AddTextItem("Cut", nullptr);
    menu.AddTextItem("Copy", nullptr);
    menu.AddTextItem("Paste", nullptr);
    struct SPlace
    {
        Vantry::Core::C2DPoint pointer; // screen, from the top-left
        double left;                    // the menu's frame (screen points, from the bottom)
        double top;
    };
    // The first pointer is 420 below the top of an 800 high screen, so the menu's top edge lies at
    // 380 from the bottom. The second leaves 10 points below it, too few for the menu, which moves
    // up until its bottom edge is at 0; the -1 marks this case.
    for (const SPlace& place : {SPlace{{340, 420}, 340, 800 - 420}, SPlace{{500, 790}, 500, -1}})
    {
        CGRect frame{};
        // Starts at -1, so the check for 0 also fails if the scripted action never runs.
        int highlighted = -1;
        // Runs while the menu is open, the time at which its window can be measured and copied.
        // The injected Escape then ends the tracking, so PopupInView returns -1.
        AppKitTestScriptAction(AppKitModalKind::Menu, [&] {
            NSWindow* shown = NSMenuTestTrackedWindow();
            frame = AppKitTest::MsgRect(reinterpret_cast<id>(shown), "frame");
            highlighted = HighlightedPixels(shown);
            NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", "\x1b", 53, 0);
        });
        EXPECT_EQ(menu.PopupInView(static_cast<NSView*>(content), place.pointer), -1);
        EXPECT_EQ(frame.origin.x, place.left);
        if (place.top >= 0)
            EXPECT_EQ(CGRectGetMaxY(frame), place.top);
        else
            EXPECT_EQ(frame.origin.y, 0) << "above the screen's bottom";
        EXPECT_GT(frame.size.height, 3 * 18.0);
        EXPECT_EQ(highlighted, 0);
    }
    NSScreenTestResetScreen();
    menu.DisconnectItems(false);
}

/*
 * Drives NSMenu and NSMenuItem through Objective-C messages and checks item order, links between
 * menus and items, item properties, error reports and lifetimes. The fixture gives each test an
 * empty menu titled Main, which the tests fill and then query for counts, indexes and back
 * pointers. Menus and items made with alloc and init are released by the code that made them,
 * while items made by a menu are borrowed from it.
 */
#include "ControlTestSupport.h"

#include <functional>

using namespace ControlTest;

namespace {

class NSMenuTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        menu = NewMenu("Main");
    }
    // Releases whatever menu the member holds by then, so a test that swaps the menu has to
    // release the old one itself.
    void TearDown() override
    {
        Msg(menu, "release");
        AppKitTestBase::TearDown();
    }

    // The result comes from alloc and init, so the caller owns it and has to release it.
    static id NewMenu(const char* title)
    {
        return Msg<id>(Msg<id>(ClassObject("NSMenu"), "alloc"), "initWithTitle:", Str(title));
    }

    // The menu makes and keeps the item; the caller gets a borrowed pointer and needs a retain to
    // use it after the menu lets go.
    id AddItem(id to, const char* title)
    {
        return Msg<id>(to, "addItemWithTitle:action:keyEquivalent:", Str(title), sel_registerName("act:"), Str(""));
    }

    id menu = nullptr;
};

TEST_F(NSMenuTest, ItemsSeparatorsAndSubMenusAreCountedAndIndexed)
{
    EXPECT_EQ(Text(Msg<id>(menu, "title")), "Main");
    Msg(menu, "setTitle:", Str("Other"));
    EXPECT_EQ(Text(Msg<id>(menu, "title")), "Other");
    id first = AddItem(menu, "First");
    Msg(menu, "addItem:", Msg<id>(ClassObject("NSMenuItem"), "separatorItem"));
    id sub = NewMenu("Sub");
    id subItem = AddItem(sub, "Deep");
    id holder = AddItem(menu, "More");
    Msg(menu, "setSubmenu:forItem:", sub, holder);
    // The holder keeps the submenu from here on, so sub stays usable below without the test's own
    // reference.
    Msg(sub, "release");

    EXPECT_EQ(Msg<NSInteger>(menu, "numberOfItems"), 3);
    EXPECT_EQ(Msg<id>(menu, "itemAtIndex:", NSInteger(0)), first);
    EXPECT_EQ(Msg<NSInteger>(menu, "indexOfItem:", holder), 2);
    EXPECT_TRUE(Msg<BOOL>(Msg<id>(menu, "itemAtIndex:", NSInteger(1)), "isSeparatorItem"));
    EXPECT_EQ(Msg<id>(holder, "submenu"), sub);
    EXPECT_TRUE(Msg<BOOL>(holder, "hasSubmenu"));
    EXPECT_EQ(Msg<id>(sub, "supermenu"), menu);
    EXPECT_EQ(Msg<id>(first, "menu"), menu);
    EXPECT_EQ(Msg<NSInteger>(menu, "indexOfItem:", subItem), -1) << "an item of another menu";
    EXPECT_EQ(Msg<NSInteger>(sub, "indexOfItem:", subItem), 0);
    EXPECT_EQ(Text(Msg<id>(first, "title")), "First");
    EXPECT_EQ(Msg<SEL>(first, "action"), sel_registerName("act:"));
    EXPECT_EQ(Text(Msg<id>(first, "keyEquivalent")), "");

    // With the first item gone the later ones move up: holder goes from index 2 to 1.
    Msg(menu, "removeItemAtIndex:", NSInteger(0));
    EXPECT_EQ(Msg<NSInteger>(menu, "numberOfItems"), 2);
    EXPECT_EQ(Msg<NSInteger>(menu, "indexOfItem:", holder), 1);
    Msg(menu, "removeAllItems");
    EXPECT_EQ(Msg<NSInteger>(menu, "numberOfItems"), 0);
}

TEST_F(NSMenuTest, ItemsKeepStateEnabledFlagTargetAndTag)
{
    id target = NewTarget("t");
    id item = Msg<id>(Msg<id>(ClassObject("NSMenuItem"), "alloc"), "initWithTitle:action:keyEquivalent:", Str("A"),
                      sel_registerName("other:"), Str("a"));
    // The defaults are checked first, so the checks after the setters show that state and enabled
    // flag really changed.
    EXPECT_EQ(Msg<NSInteger>(item, "state"), 0);
    EXPECT_TRUE(Msg<BOOL>(item, "isEnabled"));
    Msg(item, "setState:", NSInteger(1));
    Msg(item, "setEnabled:", NO);
    Msg(item, "setTarget:", target);
    Msg(item, "setTag:", NSInteger(7));
    Msg(item, "setTitle:", Str("B"));
    EXPECT_EQ(Msg<NSInteger>(item, "state"), 1);
    EXPECT_FALSE(Msg<BOOL>(item, "isEnabled"));
    EXPECT_EQ(Msg<id>(item, "target"), target);
    EXPECT_EQ(Msg<NSInteger>(item, "tag"), 7);
    EXPECT_EQ(Text(Msg<id>(item, "title")), "B");
    EXPECT_EQ(Text(Msg<id>(item, "keyEquivalent")), "a");
    EXPECT_EQ(Msg<id>(item, "menu"), nullptr);
    Msg(item, "release");
    Msg(target, "release");
}

TEST_F(NSMenuTest, ProgrammingErrorsAreReportedAndChangeNothing)
{
    id item = AddItem(menu, "Only");
    id other = NewMenu("Other");
    // Pairs a text expected on stderr with the call that should cause it.
    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    // The menu holds one item, so 0 is the only valid index: 1 is just past the end, -1 just
    // before the start and 3 well beyond.
    const Case cases[] = {
        {"the item is already in a menu", [&] { Msg(other, "addItem:", item); }},
        {"index outside the menu", [&] { Msg(menu, "removeItemAtIndex:", NSInteger(1)); }},
        {"index outside the menu", [&] { Msg(menu, "removeItemAtIndex:", NSInteger(-1)); }},
        {"index outside the menu", [&] { EXPECT_EQ(Msg<id>(menu, "itemAtIndex:", NSInteger(3)), nullptr); }},
    };
    for (const Case& c : cases)
    {
        // The capture wraps a single call, so the report of one case cannot satisfy the next.
        testing::internal::CaptureStderr();
        c.call();
        std::string error = testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
    EXPECT_EQ(Msg<NSInteger>(menu, "numberOfItems"), 1);
    EXPECT_EQ(Msg<NSInteger>(other, "numberOfItems"), 0);
    EXPECT_EQ(Msg<id>(item, "menu"), menu);
    Msg(other, "release");
}

TEST_F(NSMenuTest, ItemsOutliveTheirMenu)
{
    id item = AddItem(menu, "Kept");
    // Without this retain the item would go away with its menu. The member then gets a new menu,
    // so that TearDown does not release the old one twice.
    Msg(item, "retain");
    Msg(menu, "release");
    menu = NewMenu("Again");
    // A menu going away has to clear its items' back pointers, or addItem: would refuse the item
    // as already being in a menu.
    EXPECT_EQ(Msg<id>(item, "menu"), nullptr);
    Msg(menu, "addItem:", item);
    EXPECT_EQ(Msg<NSInteger>(menu, "indexOfItem:", item), 0);
    Msg(item, "release");
}

} // namespace

/*
 * Drives an NSTabView in a test window through Objective-C messages and checks which item is
 * selected, whose view is a subview and what the delegate is told. The delegate's class is
 * registered at run time and its callback has no link to the fixture, so it appends tab view and
 * item pairs to the fixture's list through a file-level pointer. SetUp sets that pointer before
 * items are added, and TearDown clears it before the rest is torn down. Adding the first item
 * already selects and reports it, so tests that count later selections clear the list first.
 */
#include "ControlTestSupport.h"

using namespace ControlTest;

namespace {

// Borrowed pointer to the running fixture's list. It is null outside a test, and DidSelect then
// drops the call.
std::vector<std::pair<id, id>>* s_told = nullptr;

void DidSelect(id, SEL, id tabView, id item)
{
    if (s_told)
        s_told->push_back({tabView, item});
}

// A delegate answering "tabView:didSelectTabViewItem:", or a plain object that does not.
id NewDelegate(bool answers)
{
    // The static initializer runs once per process, which is needed because a class name can be
    // registered just once: a second allocation under this name would return Nil.
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSObject"), "TabViewTestDelegate", 0);
        // The type string says: returns void, takes self, the selector and two objects. It has to
        // match DidSelect's signature.
        class_addMethod(c, sel_registerName("tabView:didSelectTabViewItem:"), reinterpret_cast<IMP>(DidSelect),
                        "v@:@@");
        objc_registerClassPair(c);
        return c;
    }();
    id of = answers ? reinterpret_cast<id>(cls) : ClassObject("NSObject");
    // The caller owns the new object and has to release it.
    return Msg<id>(Msg<id>(of, "alloc"), "init");
}

class NSTabViewTest : public ControlTestBase
{
protected:
    void SetUp() override
    {
        ControlTestBase::SetUp();
        s_told = &told;
        tabView = Add("NSTabView", CGRectMake(0, 0, 300, 200));
        delegate = NewDelegate(true);
        Msg(tabView, "setDelegate:", delegate);
    }
    void TearDown() override
    {
        s_told = nullptr;
        Msg(delegate, "release");
        ControlTestBase::TearDown();
    }

    // An item with a label and a view of its own, added to the tab view.
    id AddItem(const char* label)
    {
        id item = Msg<id>(Msg<id>(ClassObject("NSTabViewItem"), "alloc"), "initWithIdentifier:",
                          static_cast<id>(nullptr));
        Msg(item, "setLabel:", Str(label));
        id view = NewControl("NSView", CGRectMake(5, 5, 10, 10));
        Msg(item, "setView:", view);
        // The item holds its view and the tab view holds the item, so the references made here are
        // given up. The returned item is therefore valid only as long as something else keeps it,
        // normally the tab view.
        Msg(view, "release");
        Msg(tabView, "addTabViewItem:", item);
        Msg(item, "release");
        return item;
    }

    // Looks at the view's superview instead of the selection, so a selection that changes without
    // swapping the subviews is noticed.
    bool Shows(id item)
    {
        id view = Msg<id>(item, "view");
        return Msg<id>(view, "superview") == tabView;
    }

    std::vector<std::pair<id, id>> told;
    id tabView = nullptr;
    id delegate = nullptr;
};

TEST_F(NSTabViewTest, FirstItemAddedIsSelectedAndItsViewFillsTheContentArea)
{
    EXPECT_EQ(Msg<id>(tabView, "selectedTabViewItem"), nullptr);
    id a = AddItem("A");
    id b = AddItem("B");
    EXPECT_EQ(Msg<NSInteger>(tabView, "numberOfTabViewItems"), 2);
    EXPECT_EQ(Msg<id>(tabView, "selectedTabViewItem"), a);
    EXPECT_TRUE(Shows(a));
    EXPECT_FALSE(Shows(b)) << "only the selected item's view is a subview";
    EXPECT_EQ(Msg<id>(a, "tabView"), tabView);
    EXPECT_EQ(Text(Msg<id>(b, "label")), "B");
    EXPECT_EQ(Msg<NSInteger>(tabView, "indexOfTabViewItem:", b), 1);
    EXPECT_EQ(Msg<id>(tabView, "tabViewItemAtIndex:", NSInteger(1)), b);
    CGRect frame = AppKitTest::MsgRect(Msg<id>(a, "view"), "frame");
    // The tab strip takes the top 24 points: 200 - 24 = 176. After the resize below it is 100 - 24
    // = 76.
    EXPECT_TRUE(CGRectEqualToRect(frame, CGRectMake(0, 0, 300, 176)));
    EXPECT_TRUE(CGRectEqualToRect(AppKitTest::MsgRect(tabView, "contentRect"), frame));
    Msg(tabView, "setFrameSize:", CGSizeMake(200, 100));
    EXPECT_TRUE(CGRectEqualToRect(AppKitTest::MsgRect(Msg<id>(a, "view"), "frame"), CGRectMake(0, 0, 200, 76)));
    ASSERT_EQ(told.size(), 1u) << "the first selection is told";
    EXPECT_EQ(told[0].first, tabView);
    EXPECT_EQ(told[0].second, a);
}

TEST_F(NSTabViewTest, SelectingByIndexAndByAClickTellsTheDelegate)
{
    id a = AddItem("A");
    id b = AddItem("B");
    id c = AddItem("C");
    told.clear();
    Msg(tabView, "selectTabViewItemAtIndex:", NSInteger(2));
    EXPECT_EQ(Msg<id>(tabView, "selectedTabViewItem"), c);
    EXPECT_TRUE(Shows(c));
    EXPECT_FALSE(Shows(a));
    // Tabs are 100 points wide in the top 24 points.
    Click(window, CGPointMake(150, 190), CGPointMake(150, 190));
    // x = 150 falls in the second tab, 100 to 200, and y = 190 in the strip from 176 to 200, so
    // the item at index 1 is chosen.
    EXPECT_EQ(Msg<id>(tabView, "selectedTabViewItem"), b);
    Click(window, CGPointMake(150, 100), CGPointMake(150, 100));
    EXPECT_EQ(Msg<id>(tabView, "selectedTabViewItem"), b) << "a click in the content area";
    Msg(tabView, "selectTabViewItem:", b);
    ASSERT_EQ(told.size(), 2u) << "selecting the selected item again tells nothing";
    EXPECT_EQ(told[0].second, c);
    EXPECT_EQ(told[1].second, b);
}

TEST_F(NSTabViewTest, RemovingTheSelectedItemSelectsAnother)
{
    id a = AddItem("A");
    id b = AddItem("B");
    id c = AddItem("C");
    Msg(tabView, "selectTabViewItem:", b);
    told.clear();
    id view = Msg<id>(b, "view");
    // AddItem kept no reference, so removal could free the item while the checks below still use
    // it and its view.
    Msg(b, "retain");
    Msg(tabView, "removeTabViewItem:", b);
    EXPECT_EQ(Msg<id>(b, "tabView"), nullptr);
    EXPECT_EQ(Msg<id>(view, "superview"), nullptr);
    EXPECT_EQ(Msg<NSInteger>(tabView, "indexOfTabViewItem:", b), NSInteger(NSNotFound));
    Msg(b, "release");
    // With A, B, C, removing B at index 1 moves C to index 1. C is then the last item, so removing
    // it falls back to A.
    EXPECT_EQ(Msg<id>(tabView, "selectedTabViewItem"), c) << "the item taking its place";
    Msg(tabView, "removeTabViewItem:", c);
    EXPECT_EQ(Msg<id>(tabView, "selectedTabViewItem"), a) << "the one before the last";
    Msg(tabView, "removeTabViewItem:", a);
    EXPECT_EQ(Msg<id>(tabView, "selectedTabViewItem"), nullptr);
    EXPECT_EQ(Msg<NSInteger>(tabView, "numberOfTabViewItems"), 0);
    // Two reports for three removals: emptying the tab view clears the selection without telling
    // the delegate.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].second, c);
    EXPECT_EQ(told[1].second, a);
}

TEST_F(NSTabViewTest, DelegateThatDoesNotAnswerIsLeftAlone)
{
    id plain = NewDelegate(false);
    Msg(tabView, "setDelegate:", plain);
    EXPECT_EQ(Msg<id>(tabView, "delegate"), plain);
    AddItem("A");
    AddItem("B");
    Msg(tabView, "selectTabViewItemAtIndex:", NSInteger(1));
    EXPECT_TRUE(told.empty());
    // The delegate is cleared before the release, so the tab view is not left pointing at a freed
    // object.
    Msg(tabView, "setDelegate:", static_cast<id>(nullptr));
    Msg(plain, "release");
}

TEST_F(NSTabViewTest, SettingTheSelectedItemsViewSwapsTheSubview)
{
    id a = AddItem("A");
    id old = Msg<id>(a, "view");
    // Keeps the replaced view alive, so that its superview can still be asked for after the swap.
    Msg(old, "retain");
    id view = NewControl("NSView", CGRectZero);
    Msg(a, "setView:", view);
    Msg(view, "release");
    EXPECT_EQ(Msg<id>(old, "superview"), nullptr);
    EXPECT_EQ(Msg<id>(view, "superview"), tabView);
    Msg(old, "release");
}

TEST_F(NSTabViewTest, ProgrammingErrorsAreReportedAndChangeNothing)
{
    id a = AddItem("A");
    id other = NewControl("NSTabView", CGRectMake(0, 0, 50, 50));
    // The errors are expected on stderr, not as exceptions, so both wrong calls run inside one
    // capture and the state is checked afterwards.
    testing::internal::CaptureStderr();
    Msg(other, "addTabViewItem:", a);
    Msg(tabView, "selectTabViewItemAtIndex:", NSInteger(4));
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("already in a tab view"), std::string::npos) << errors;
    EXPECT_NE(errors.find("index outside the items"), std::string::npos) << errors;
    EXPECT_EQ(Msg<NSInteger>(other, "numberOfTabViewItems"), 0);
    EXPECT_EQ(Msg<id>(tabView, "selectedTabViewItem"), a);
    Msg(other, "release");
}

} // namespace

/*
 * Builds small trees of views, mostly without a window, and checks geometry, ownership and
 * callbacks by sending Objective-C messages from C++. Probes handed to the views set how a view
 * answers, such as whether it is flipped, and collect callbacks as text lines in a log that the
 * test owns. Several probes can share one log, which makes the order of callbacks across views
 * comparable, and tests clear it between steps so that a check sees just the latest step. The test
 * owns one reference to each view it creates, so it must release the view itself even after a
 * superview has taken its own reference.
 */
#include "AppKitTestFixture.h"

#include <string>
#include <vector>

using namespace AppKitTest;

namespace {

using Log = std::vector<std::string>;

class NSViewTest : public AppKitTestBase
{
};

CGPoint P(double x, double y)
{
    return CGPointMake(x, y);
}

void ExpectPoint(CGPoint actual, CGPoint expected)
{
    EXPECT_DOUBLE_EQ(actual.x, expected.x);
    EXPECT_DOUBLE_EQ(actual.y, expected.y);
}

// window content 200 x 100; outer (unflipped) at (10, 20) 100 x 60 in it; inner (flipped)
// at (5, 10) 40 x 30 in outer; leaf (unflipped) at (2, 3) 10 x 8 in inner.
struct Nest
{
    // The views keep using these after construction, so they have to outlive the window. As
    // members they do: the destructor's body closes the window before any member is destroyed.
    Probe outerProbe, innerProbe, leafProbe;
    id window = nullptr, outer = nullptr, inner = nullptr, leaf = nullptr;

    // Leaves the window as the root owner of the tree, with the id members as plain pointers that
    // are good until the window is closed.
    Nest()
    {
        innerProbe.flipped = true;
        window = NewWindow(CGRectMake(0, 0, 200, 100));
        outer = NewView(CGRectMake(10, 20, 100, 60), &outerProbe);
        inner = NewView(CGRectMake(5, 10, 40, 30), &innerProbe);
        leaf = NewView(CGRectMake(2, 3, 10, 8), &leafProbe);
        Msg(Msg<id>(window, "contentView"), "addSubview:", outer);
        Msg(outer, "addSubview:", inner);
        Msg(inner, "addSubview:", leaf);
        // Each superview now holds its own reference, so giving up the creation references leaves
        // the views alive for as long as they stay in the tree.
        for (id v : {outer, inner, leaf})
            Msg(v, "release");
    }
    ~Nest() { Msg(window, "close"); }
};

TEST_F(NSViewTest, ConvertPointBetweenNestedFlippedAndUnflippedViews)
{
    Nest n;
    // A null view on either side stands for the window's coordinates. Each row needs at least one
    // view, as otherwise there would be nothing to send the message to.
    struct Case
    {
        const char* what;
        id to;
        id from;
        CGPoint in;
        CGPoint out;
    };
    // inner's (0, 0) is its top-left: outer (5, 40), window (15, 60). leaf's (0, 0) is its
    // bottom-left: inner (2, 11), outer (7, 29), window (17, 49).
    const Case cases[] = {
        {"inner origin in window", nullptr, n.inner, P(0, 0), P(15, 60)},
        {"window point in inner", n.inner, nullptr, P(15, 60), P(0, 0)},
        {"inner point lower down", n.outer, n.inner, P(1, 10), P(6, 30)},
        {"leaf origin in inner", n.inner, n.leaf, P(0, 0), P(2, 11)},
        {"leaf origin in window", nullptr, n.leaf, P(0, 0), P(17, 49)},
        {"leaf top in outer", n.outer, n.leaf, P(0, 8), P(7, 37)},
        {"outer to leaf", n.leaf, n.outer, P(7, 29), P(0, 0)},
        {"same view", n.inner, n.inner, P(3, 4), P(3, 4)},
    };
    // A row is tried from both ends, since fromView: sent to the target must agree with toView:
    // sent to the source. Where one end is the window, just the other end can be asked: the first
    // row has no target view and runs toView: alone.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.to)
            ExpectPoint(Msg<CGPoint>(c.to, "convertPoint:fromView:", c.in, c.from), c.out);
        if (c.from)
            ExpectPoint(Msg<CGPoint>(c.from, "convertPoint:toView:", c.in, c.to), c.out);
    }
    // A rectangle's origin is its top-left corner in flipped inner but its bottom-left in the
    // window. The top edge is at window y 60 and the height is 5, so the converted origin is y 55,
    // not 60.
    CGRect r = MsgRect(n.inner, "convertRect:toView:", CGRectMake(0, 0, 10, 5), static_cast<id>(nullptr));
    EXPECT_TRUE(CGRectEqualToRect(r, CGRectMake(15, 55, 10, 5)));
    // The same flip one level down: inner's top is at 40 in outer, so the origin lands at 40 - 5 =
    // 35.
    r = MsgRect(n.outer, "convertRect:fromView:", CGRectMake(0, 0, 10, 5), n.inner);
    EXPECT_TRUE(CGRectEqualToRect(r, CGRectMake(5, 35, 10, 5)));
}

TEST_F(NSViewTest, HitTestFindsTheDeepestShownSubviewLastAddedFirst)
{
    Log log;
    Probe rootProbe, aProbe, bProbe, childProbe;
    id root = NewView(CGRectMake(0, 0, 100, 100), &rootProbe);
    id a = NewView(CGRectMake(10, 10, 50, 50), &aProbe);
    id b = NewView(CGRectMake(30, 30, 50, 50), &bProbe); // overlaps a, added later
    id child = NewView(CGRectMake(0, 0, 10, 10), &childProbe);
    Msg(root, "addSubview:", a);
    Msg(root, "addSubview:", b);
    Msg(b, "addSubview:", child);
    struct Case
    {
        const char* what;
        CGPoint point; // in root's superview coordinates: root sits at (0, 0)
        id expected;
    };
    // In root, a covers 10 to 60 both ways, b covers 30 to 80 and child 30 to 40. The left and top
    // edges belong to a view, the right and bottom ones do not, so x runs over [10, 60) for a and
    // y over (10, 60]. That is also why (40, 40) finds b and not child: x 40 is child's right
    // edge.
    const Case cases[] = {
        {"overlap: the last added wins", P(40, 40), b},
        {"a alone", P(15, 15), a},
        {"b's subview", P(35, 35), child},
        {"root only", P(90, 5), root},
        {"outside", P(150, 5), nullptr},
        {"left edge is in", P(10, 20), a},
        {"right edge is out", P(60, 20), root},
        {"top edge of unflipped a is in", P(20, 60), a},
        {"bottom edge of unflipped a is out", P(20, 10), root},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Msg<id>(root, "hitTest:", c.point), c.expected);
    }
    // Both points also lie inside a, so with b out of the way the search must fall through to a
    // and not stop at root.
    Msg(b, "setHidden:", YES);
    EXPECT_EQ(Msg<id>(root, "hitTest:", P(40, 40)), a) << "hidden views are not hit";
    EXPECT_EQ(Msg<id>(root, "hitTest:", P(35, 35)), a) << "nor are the subviews of hidden views";
    Msg(b, "setHidden:", NO);
    // b is shown again but starts at 30, so at (15, 15) the candidates are a and root.
    Msg(a, "setFrameSize:", CGSizeMake(-50, -50));
    EXPECT_EQ(Msg<id>(root, "hitTest:", P(15, 15)), root) << "a negative size hits nothing";
    // These are the references from creation. Subviews can go before root because root still holds
    // its own reference to them until it is deallocated itself.
    for (id v : {a, b, child, root})
        Msg(v, "release");
}

TEST_F(NSViewTest, RemovedViewWithNoOtherOwnerIsDeallocatedThere)
{
    Log log;
    Probe probe;
    probe.name = "v";
    probe.log = &log;
    id root = NewView(CGRectMake(0, 0, 10, 10));
    id view = NewView(CGRectMake(0, 0, 5, 5), &probe);
    Msg(root, "addSubview:", view);
    // From here root's reference is the last one, so the view lives exactly as long as it stays a
    // subview.
    Msg(view, "release");
    EXPECT_EQ(Msg<id>(view, "superview"), root);
    // The last reference is dropped inside this call and the dealloc line is expected straight
    // after it, without waiting for an autorelease pool. The pointer must not be used afterwards.
    Msg(view, "removeFromSuperview");
    EXPECT_EQ(log, (Log{"v dealloc"}));
    Msg(root, "release");
}

// The subviews array runs from back to front. With a null relative view, below means behind all
// the siblings and above means in front of them. Step by step the order is a; b a; b c a; d b c a.
TEST_F(NSViewTest, AddSubviewPositionedOrders)
{
    id root = NewView(CGRectMake(0, 0, 10, 10));
    id a = NewView(CGRectZero), b = NewView(CGRectZero), c = NewView(CGRectZero), d = NewView(CGRectZero);
    Msg(root, "addSubview:", a);
    Msg(root, "addSubview:positioned:relativeTo:", b, NSInteger(NSWindowBelow), static_cast<id>(nullptr));
    Msg(root, "addSubview:positioned:relativeTo:", c, NSInteger(NSWindowAbove), b);
    Msg(root, "addSubview:positioned:relativeTo:", d, NSInteger(NSWindowBelow), b);
    auto order = [&] {
        // The pool's scope ends with each call, so that an autoreleased subviews array does not
        // linger. A live array would hold a reference to d and disturb the retain count read
        // below.
        Pool pool;
        std::vector<id> out;
        id subviews = Msg<id>(root, "subviews");
        for (NSUInteger i = 0; i < Msg<NSUInteger>(subviews, "count"); ++i)
            out.push_back(Msg<id>(subviews, "objectAtIndex:", i));
        return out;
    };
    EXPECT_EQ(order(), (std::vector<id>{d, b, c, a}));
    Msg(root, "addSubview:positioned:relativeTo:", d, NSInteger(NSWindowAbove), static_cast<id>(nullptr));
    EXPECT_EQ(order(), (std::vector<id>{b, c, a, d})) << "a subview moves to the front";
    // One reference is the test's from creation and one is root's. Moving d must not add a second
    // one for root, nor drop the one it has.
    EXPECT_EQ(Msg<NSUInteger>(d, "retainCount"), 2u) << "reordering keeps one reference";
    for (id v : {a, b, c, d, root})
        Msg(v, "release");
}

TEST_F(NSViewTest, ViewDidMoveToWindowIsSentWhenTheWindowChanges)
{
    Log log;
    Probe parentProbe, childProbe;
    parentProbe.name = "parent";
    childProbe.name = "child";
    parentProbe.log = childProbe.log = &log;
    id window = NewWindow(CGRectMake(0, 0, 50, 50));
    id parent = NewView(CGRectMake(0, 0, 20, 20), &parentProbe);
    id child = NewView(CGRectMake(0, 0, 5, 5), &childProbe);
    Msg(parent, "addSubview:", child);
    EXPECT_TRUE(log.empty()) << "no window on either side";
    // The whole subtree changes window in one step, and the parent is told before its child.
    Msg(Msg<id>(window, "contentView"), "addSubview:", parent);
    EXPECT_EQ(log, (Log{"parent viewDidMoveToWindow", "child viewDidMoveToWindow"}));
    EXPECT_EQ(Msg<id>(child, "window"), window);
    log.clear();
    // Adding a view again to the superview it already has may reorder it, but its window stays the
    // same, so neither view is told.
    Msg(Msg<id>(window, "contentView"), "addSubview:", parent); // same window
    EXPECT_TRUE(log.empty());
    Msg(child, "removeFromSuperview");
    EXPECT_EQ(log, (Log{"child viewDidMoveToWindow"}));
    EXPECT_EQ(Msg<id>(child, "window"), nullptr);
    log.clear();
    // Closing also releases the window, which takes its content view's tree apart. The parent
    // outlives this because the test still holds a reference, and it hears that its window is
    // gone. The child was removed earlier and hears nothing more.
    Msg(window, "close");
    EXPECT_EQ(log, (Log{"parent viewDidMoveToWindow"})) << "the window went away";
    Msg(child, "release");
    Msg(parent, "release");
}

// The callbacks follow whether a view is effectively shown, which depends on its own flag and on
// those of its ancestors. A change of flag that leaves this state as it was sends nothing.
TEST_F(NSViewTest, ViewDidHideAndUnhideAreSentWhenTheShownStateChanges)
{
    Log log;
    Probe outerProbe, innerProbe, hiddenProbe;
    outerProbe.name = "outer";
    innerProbe.name = "inner";
    hiddenProbe.name = "hidden";
    outerProbe.log = innerProbe.log = hiddenProbe.log = &log;
    id outer = NewView(CGRectMake(0, 0, 20, 20), &outerProbe);
    id inner = NewView(CGRectMake(0, 0, 5, 5), &innerProbe);
    id hidden = NewView(CGRectMake(0, 0, 5, 5), &hiddenProbe);
    Msg(outer, "addSubview:", inner);
    Msg(outer, "addSubview:", hidden);
    Msg(hidden, "setHidden:", YES);
    EXPECT_EQ(log, (Log{"hidden viewDidHide"}));
    log.clear();
    Msg(outer, "setHidden:", YES);
    EXPECT_EQ(log, (Log{"outer viewDidHide", "inner viewDidHide"})) << "already hidden views hear nothing";
    // The ancestor query sees outer's flag, while inner's own flag was never touched. Hiding a
    // view must not write to its subviews, or unhiding could not tell which of them were hidden on
    // their own.
    EXPECT_TRUE(Msg<BOOL>(inner, "isHiddenOrHasHiddenAncestor"));
    EXPECT_FALSE(Msg<BOOL>(inner, "isHidden"));
    log.clear();
    Msg(outer, "setHidden:", YES);
    Msg(inner, "setHidden:", YES); // under a hidden ancestor: nothing changes on screen
    // Clears inner's own flag again while outer is still hidden. Were it left set, inner would
    // stay hidden and be missing from the unhide log below.
    Msg(inner, "setHidden:", NO);
    EXPECT_TRUE(log.empty());
    Msg(outer, "setHidden:", NO);
    // The view named hidden keeps its own flag, so it remains hidden and is not told.
    EXPECT_EQ(log, (Log{"outer viewDidUnhide", "inner viewDidUnhide"}));
    for (id v : {inner, hidden, outer})
        Msg(v, "release");
}

// Implements changed: on the observer class below. The instance variable holds the address of the
// test's counter, so that integer must live for as long as the observer is registered.
void CountFrameChange(id self, SEL, id)
{
    void* count = nullptr;
    object_getInstanceVariable(self, "probe", &count);
    ++*static_cast<int*>(count);
}

TEST_F(NSViewTest, FrameChangeNotificationOnlyWhenPostingIsOn)
{
    // Made once per process, because a class name can be registered a single time and a repeated
    // run of the test would fail to allocate it. The instance variable has to be added before
    // registration; its alignment is given as a power of two, so 3 means 8 bytes.
    static Class counter = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSObject"), "FrameChangeCounter", 0);
        class_addIvar(c, "probe", sizeof(void*), 3, "^v");
        class_addMethod(c, sel_registerName("changed:"), reinterpret_cast<IMP>(CountFrameChange), "v@:@");
        objc_registerClassPair(c);
        return c;
    }();
    int count = 0;
    id observer = Msg<id>(Msg<id>(reinterpret_cast<id>(counter), "alloc"), "init");
    object_setInstanceVariable(observer, "probe", &count);
    id view = NewView(CGRectMake(0, 0, 10, 10));
    id center = Msg<id>(ClassObject("NSNotificationCenter"), "defaultCenter");
    Msg(center, "addObserver:selector:name:object:", observer, sel_registerName("changed:"),
        NSViewFrameDidChangeNotification, view);
    // Posting is off by default, so this real move is not counted.
    Msg(view, "setFrameOrigin:", P(5, 5));
    EXPECT_EQ(count, 0);
    Msg(view, "setPostsFrameChangedNotifications:", YES);
    // The size change counts one and the next call's move from (5, 5) to (1, 1) counts two.
    // Setting an equal frame posts nothing, which keeps the count at 2.
    Msg(view, "setFrameSize:", CGSizeMake(20, 20));
    Msg(view, "setFrame:", CGRectMake(1, 1, 20, 20));
    Msg(view, "setFrame:", CGRectMake(1, 1, 20, 20)); // unchanged
    EXPECT_EQ(count, 2);
    // The bounds take the frame's size but keep their origin at zero, whatever the frame's origin
    // is.
    EXPECT_TRUE(CGRectEqualToRect(MsgRect(view, "bounds"), CGRectMake(0, 0, 20, 20)));
    // The center does not own its observers, so the observer is taken out before its last
    // reference goes.
    Msg(center, "removeObserver:", observer);
    Msg(observer, "release");
    Msg(view, "release");
}

// Asking for a layer is accepted but creates none, so layer still answers nil afterwards.
TEST_F(NSViewTest, AcceptedLayerCallsHaveNoEffect)
{
    id view = NewView(CGRectMake(0, 0, 10, 10));
    Msg(view, "setWantsLayer:", YES);
    Msg(view, "setDrawsAsynchronously:", YES);
    EXPECT_EQ(Msg<id>(view, "layer"), nullptr);
    EXPECT_FALSE(Msg<BOOL>(view, "isOpaque"));
    EXPECT_FALSE(Msg<BOOL>(view, "isFlipped"));
    Msg(view, "release");
}

TEST_F(NSViewTest, AlphaValueIsKept)
{
    id view = NewView(CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(Msg<CGFloat>(view, "alphaValue"), 1.0);
    Msg(view, "setAlphaValue:", CGFloat(0.25));
    // 0.25 has an exact binary form, so an exact comparison is right here.
    EXPECT_EQ(Msg<CGFloat>(view, "alphaValue"), 0.25);
    Msg(view, "release");
}

TEST_F(NSViewTest, VisibleRectIsClippedByTheAncestors)
{
    Nest n;
    // In outer, inner now spans x 80 to 120 and y 50 to 80, while outer ends at 100 and 60. Outer
    // itself lies wholly inside the window, so outer alone does the clipping.
    Msg(n.inner, "setFrame:", CGRectMake(80, 50, 40, 30)); // sticks out of outer at the top right
    CGRect visible = MsgRect(n.inner, "visibleRect");
    // Outer shows inner's bottom-left 20 x 10; inner is flipped, so that is y 20 to 30.
    EXPECT_TRUE(CGRectEqualToRect(visible, CGRectMake(0, 20, 20, 10)));
}

using NSViewDeathTest = NSViewTest;

// EXPECT_DEATH runs its statement in a child process. The parent's tree is never changed by the
// failed call, so both views can be released as usual at the end.
TEST_F(NSViewDeathTest, AddingAViewToItsOwnSubviewAborts)
{
    id outer = NewView(CGRectMake(0, 0, 20, 20));
    id inner = NewView(CGRectMake(0, 0, 5, 5));
    Msg(outer, "addSubview:", inner);
    EXPECT_DEATH(Msg(inner, "addSubview:", outer), "addSubview:.*itself or to one of its own subviews");
    EXPECT_DEATH(Msg(outer, "addSubview:", outer), "addSubview:");
    Msg(inner, "release");
    Msg(outer, "release");
}

} // namespace

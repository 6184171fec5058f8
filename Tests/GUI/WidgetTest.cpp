// The native widget: store then apply, creation and closing, the view's run-time class,
// frame changes and the redraw request.

#include "WidgetTestSupport.h"

#include <cmath>

#include "FakeFrameworkObjects.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/NativeViewOperations.h"
#include "Vantry/GUI/RuntimeClasses.h"

using namespace Vantry::GUI;
using namespace Vantry::GUI::Private;
using namespace WidgetTest;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;

namespace {

// Compares what a CTestWidget reports with what its native view answers to Objective-C messages,
// in a 200 by 100 window made for each test. Tests usually store some state first, create the view
// inside the window's content view, then change one side and read the other. A CCounter is
// declared after the widget it listens to, so it is destroyed first and can still unregister.
// Redraw requests are posted to the main loop, so a test must run that loop before it can see
// their effect.
class WidgetBasics : public WidgetWindowTest
{
};

} // namespace

TEST_F(WidgetBasics, SettingsStoredBeforeCreationAreApplied)
{
    CTestWidget widget;
    widget.SetVisible(false);
    widget.SetEnabled(false);
    widget.SetOpacity(0.3f);
    widget.SetPosition(C2DPoint(10, 20));
    widget.SetSize(C2DSize(50, 30));
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    id view = widget.GetNativeHandle();
    EXPECT_TRUE(Msg<BOOL>(view, "isHidden"));
    // The view keeps its alpha as a CGFloat while the widget stores a float, so the comparison is
    // made in float precision.
    EXPECT_FLOAT_EQ(Msg<CGFloat>(view, "alphaValue"), 0.3f);
    EXPECT_EQ(widget.GetPosition(), C2DPoint(10, 20));
    EXPECT_EQ(widget.GetSize(), C2DSize(50, 30));
    // Framework y 20, height 30 in a 100-high parent: Cocoa y = 99 - 20 - 29.
    EXPECT_TRUE(CGRectEqualToRect(Frame(view), CGRectMake(10, 50, 50, 30)));
    EXPECT_FALSE(widget.IsEnabled());
    EXPECT_FALSE(widget.IsShown());
}

TEST_F(WidgetBasics, OpacityIsClampedAndEveryValueIsSentToTheView)
{
    CTestWidget widget;
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    CCounter changes(widget.GetOpacityChangedEvent());
    const struct
    {
        float given;
        float stored;
        // A running total over the cases. 1.5 is clamped to the 1 the widget starts with, so no
        // event; -0.5 becomes 0 and gives the first, NAN becomes 1 and gives the second, 0.5 gives
        // the third and its repetition adds none.
        int events;
    } cases[] = {{1.5f, 1.0f, 0}, {-0.5f, 0.0f, 1}, {NAN, 1.0f, 2}, {0.5f, 0.5f, 3}, {0.5f, 0.5f, 3}};
    for (const auto& c : cases)
    {
        // Puts a foreign alpha on the view without the widget's knowledge. The repeated 0.5 raises
        // no event, yet it must replace this 0.75, which shows that an unchanged value is sent as
        // well.
        Msg(widget.GetNativeHandle(), "setAlphaValue:", CGFloat(0.75));
        widget.SetOpacity(c.given);
        EXPECT_EQ(widget.GetOpacity(), c.stored) << c.given;
        EXPECT_FLOAT_EQ(Msg<CGFloat>(widget.GetNativeHandle(), "alphaValue"), c.stored) << c.given;
        EXPECT_EQ(changes.Count(), c.events) << c.given;
    }
}

TEST_F(WidgetBasics, PositionInALightWidgetAddsItsAbsolutePosition)
{
    CTestWidget host;
    host.SetSize(C2DSize(200, 100));
    ASSERT_TRUE(host.CreateNativeNSView(static_cast<NSView*>(content)));
    GUIFakes::CFakeLightWidget light;
    light.hostWidget = &host;
    light.absolutePosition = C2DPoint(30, 40);
    CTestWidget child;
    child.SetPosition(C2DPoint(5, 6));
    child.SetSize(C2DSize(10, 10));
    ASSERT_TRUE(child.CreateIn(static_cast<ILightWidget*>(&light)));
    // The native view lies in the host, so the light widget's origin is added: (30, 40) + (5, 6) =
    // (35, 46). GetPosition stays relative to the light widget.
    EXPECT_EQ(GetNativeViewFrameworkPosition(child.GetNativeHandle()), C2DPoint(35, 46));
    EXPECT_EQ(child.GetPosition(), C2DPoint(5, 6));
    EXPECT_EQ(child.GetAbsolutePosition(), C2DPoint(35, 46));
    // The same offset applies to a move after creation: (30, 40) + (1, 2) = (31, 42).
    child.SetPosition(C2DPoint(1, 2));
    EXPECT_EQ(GetNativeViewFrameworkPosition(child.GetNativeHandle()), C2DPoint(31, 42));

    CTestWidget orphan;
    // With no host widget set there is no native view to create the child in, so CreateIn has to
    // fail.
    GUIFakes::CFakeLightWidget hostless;
    EXPECT_FALSE(orphan.CreateIn(static_cast<ILightWidget*>(&hostless)));
}

TEST_F(WidgetBasics, UnchangedPositionAndZeroMoveDoNothing)
{
    CTestWidget widget;
    widget.SetPosition(C2DPoint(4, 4));
    widget.SetSize(C2DSize(10, 10));
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    // Draws whatever creation left dirty. Without this the needsDisplay check below could not tell
    // an old request from one caused by the two calls that should do nothing.
    Msg(window, "displayIfNeeded");
    widget.SetPosition(C2DPoint(4, 4));
    widget.Move(C2DPoint(0, 0));
    EXPECT_FALSE(Msg<BOOL>(widget.GetNativeHandle(), "needsDisplay"));
    // A real move adds to the stored position: (4, 4) + (3, 2) = (7, 6).
    widget.Move(C2DPoint(3, 2));
    EXPECT_EQ(widget.GetPosition(), C2DPoint(7, 6));
}

TEST_F(WidgetBasics, RefusedOpeningLeavesNoView)
{
    CTestWidget widget;
    widget.openAnswer = false;
    CCounter opened(widget.GetOpenEvent());
    EXPECT_FALSE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    // The open event is raised even though the opening is refused, so a listener must not take it
    // as proof that a view exists.
    EXPECT_EQ(opened.Count(), 1);
    EXPECT_FALSE(widget.IsCreated());
    EXPECT_EQ(Msg<NSUInteger>(Msg<id>(content, "subviews"), "count"), 0u);
}

TEST_F(WidgetBasics, AParentThatIsNotAViewGivesNoView)
{
    CTestWidget widget;
    // The cast changes just the static type; the object is still a window, and creation has to
    // notice that at run time.
    EXPECT_FALSE(widget.CreateNativeNSView(static_cast<NSView*>(window)));
    EXPECT_FALSE(widget.CreateNativeNSView(nullptr));
    // OnOpen was called for both attempts, so being asked to open does not mean that the parent is
    // usable.
    EXPECT_EQ(widget.opens, 2);
    EXPECT_FALSE(widget.IsCreated());
}

TEST_F(WidgetBasics, CreatedClosedAndCreatedAgain)
{
    CTestWidget widget;
    CCounter closed(widget.GetCloseEvent());
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    id first = widget.GetNativeHandle();
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content))); // closes first
    EXPECT_EQ(closed.Count(), 1);
    EXPECT_NE(widget.GetNativeHandle(), nullptr);
    (void)first;
    widget.Close();
    EXPECT_EQ(closed.Count(), 2);
    EXPECT_FALSE(widget.IsCreated());
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    // After three creations a single subview is left, so both earlier views were taken out of the
    // content view.
    EXPECT_EQ(Msg<NSUInteger>(Msg<id>(content, "subviews"), "count"), 1u);
}

TEST_F(WidgetBasics, AViewLetGoByItsSuperviewLeavesTheWidgetWithoutView)
{
    CTestWidget widget;
    CCounter closed(widget.GetCloseEvent());
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    Msg(widget.GetNativeHandle(), "removeFromSuperview"); // the superview held the last reference
    EXPECT_FALSE(widget.IsCreated());
    // Losing the view counts as closing: the event comes without a call to Close, and the Close
    // that follows must not raise it a second time.
    EXPECT_EQ(closed.Count(), 1);
    widget.Close();
    EXPECT_EQ(closed.Count(), 1);
}

TEST_F(WidgetBasics, FocusIsGivenAndTakenBack)
{
    CTestWidget widget;
    CMouseTarget mouse(nullptr); // targets other than the defaults accept the focus
    widget.pMouseTarget = &mouse;
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    CTestWidget other;
    ASSERT_TRUE(other.CreateNativeNSView(static_cast<NSView*>(content)));
    other.SetFocus(false); // has no focus: nothing
    widget.SetFocus(true);
    EXPECT_TRUE(widget.HasFocus());
    EXPECT_EQ(Msg<id>(window, "firstResponder"), widget.GetNativeHandle());
    // Giving up the focus must be ignored by a widget that does not have it; otherwise it would
    // take the focus from its sibling.
    other.SetFocus(false);
    EXPECT_EQ(Msg<id>(window, "firstResponder"), widget.GetNativeHandle());
    widget.SetFocus(false);
    EXPECT_FALSE(widget.HasFocus());
    EXPECT_NE(Msg<id>(window, "firstResponder"), widget.GetNativeHandle());
}

TEST_F(WidgetBasics, OneViewClassPerBaseNameAndSuperclass)
{
    CTestWidget first;
    CTestWidget second;
    ASSERT_TRUE(first.CreateNativeNSView(static_cast<NSView*>(content)));
    ASSERT_TRUE(second.CreateNativeNSView(static_cast<NSView*>(content)));
    Class cls = object_getClass(first.GetNativeHandle());
    // Both widgets share one run-time class, so state belonging to a single widget must not be
    // kept in the class.
    EXPECT_EQ(object_getClass(second.GetNativeHandle()), cls);
    char* moduleName = MakeModuleClassName("CWidget");
    // The superclass name is part of the class name, which keeps classes with the same base name
    // but different superclasses apart.
    EXPECT_EQ(std::string(class_getName(cls)), std::string(moduleName) + "_NSView");
    // MakeModuleClassName hands its array over to the caller, who frees it with delete[].
    delete[] moduleName;
    EXPECT_TRUE(class_respondsToSelector(cls, sel_registerName("qlaExtShouldNotMoveWhileResize")));
}

TEST_F(WidgetBasics, AViewWithoutWidgetAnswersOnItsOwn)
{
    CTestWidget widget;
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    Class cls = object_getClass(widget.GetNativeHandle());
    // Made directly through the runtime, this view is never connected to a widget. The class's
    // methods must therefore give an answer of their own instead of reaching for one.
    id orphan = Msg<id>(reinterpret_cast<id>(class_createInstance(cls, 0)), "initWithFrame:", CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(Msg<id>(orphan, "hitTest:", CGPointMake(1, 1)), nil);
    EXPECT_TRUE(Msg<BOOL>(orphan, "qlaExtShouldNotMoveWhileResize"));
    EXPECT_TRUE(Msg<BOOL>(orphan, "canBecomeKeyView"));
    EXPECT_FALSE(Msg<BOOL>(orphan, "acceptsFirstResponder"));
    EXPECT_FALSE(Msg<BOOL>(orphan, "acceptsFirstMouse:", nil));
    // There is no result to compare for these two messages; the test passes if they return without
    // a widget to draw or to take the click.
    Msg(orphan, "drawRect:", CGRectMake(0, 0, 10, 10));
    Msg(orphan, "mouseDown:", nil);
    // The test made this instance itself and no superview holds it, so it gives up the reference
    // here.
    Msg(orphan, "release");
}

TEST_F(WidgetBasics, AHeightChangeKeepsFrameworkSubviewsAtTheTop)
{
    CTestWidget parent;
    parent.SetSize(C2DSize(100, 50));
    ASSERT_TRUE(parent.CreateNativeNSView(static_cast<NSView*>(content)));
    CTestWidget moving;
    moving.SetPosition(C2DPoint(2, 3));
    moving.SetSize(C2DSize(10, 10));
    ASSERT_TRUE(moving.CreateInParentWidget(&parent));
    CTestWidget staying;
    staying.SetPosition(C2DPoint(20, 3));
    staying.SetSize(C2DSize(10, 10));
    ASSERT_TRUE(staying.CreateInParentWidget(&parent));
    // Marks this subview as one that keeps its Cocoa frame when the parent's height changes, in
    // contrast to the other one.
    Msg(staying.GetNativeHandle(), "qlaExtSetShouldNotMoveWhileResize:", YES);
    const CGRect stayingFrame = Frame(staying.GetNativeHandle());

    CCounter sized(parent.GetSizeEvent());
    CCounter moved(parent.GetAbsolutePositionChangedEvent());
    // Cocoa measures from the bottom, so the moving view has to go from y = 50 - 3 - 10 = 37 to 60
    // - 3 - 10 = 47 to stay 3 below the top.
    parent.SetSize(C2DSize(100, 60));
    EXPECT_EQ(moving.GetPosition(), C2DPoint(2, 3));
    EXPECT_TRUE(CGRectEqualToRect(Frame(staying.GetNativeHandle()), stayingFrame));
    EXPECT_EQ(sized.Count(), 1);
    // The parent's own Cocoa origin changes as it grows, but its place measured from the top does
    // not, so no position event may be raised.
    EXPECT_EQ(moved.Count(), 0);
}

TEST_F(WidgetBasics, HidingFromOutsideIsSeen)
{
    CTestWidget widget;
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    CCounter visible(widget.GetVisibleChangedEvent());
    // Sent straight to the view and not through SetVisible, so the widget can learn of it only
    // from its view.
    Msg(widget.GetNativeHandle(), "setHidden:", YES);
    EXPECT_FALSE(widget.IsVisible());
    EXPECT_EQ(visible.Count(), 1);
}

TEST_F(WidgetBasics, ImmediateRedrawPostsOneDisplay)
{
    CTestWidget widget;
    widget.SetSize(C2DSize(20, 20));
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    // Finishes the work left over from creation, so that the count of pending performs below
    // covers just the redraw requests.
    RunUntilIdle();
    EXPECT_FALSE(widget.SetImmediateRedraw(true));
    for (int i = 0; i < 3; ++i)
        widget.Invalidate(Vantry::Core::C2DRectangle(0, 0, 5, 5));
    EXPECT_TRUE(widget.IsPending());
    // Three invalidations share one posted display; the pending flag stands for all of them until
    // the loop has run it.
    EXPECT_EQ(CFRunLoopTestCountPendingPerforms(CFRunLoopGetMain()), 1);
    RunUntilIdle();
    EXPECT_FALSE(widget.IsPending());
    EXPECT_FALSE(Msg<BOOL>(widget.GetNativeHandle(), "needsDisplay"));

    widget.InvalidateAll();
    EXPECT_TRUE(widget.IsPending());
    widget.Close();
    // Closing must clear the flag, or a widget created again would believe that a display is still
    // on its way. The last run of the loop shows that nothing posted earlier reaches the closed
    // widget.
    EXPECT_FALSE(widget.IsPending());
    RunUntilIdle();
}

TEST_F(WidgetBasics, DestroyingTheWidgetRemovesItsView)
{
    auto pWidget = std::make_unique<CTestWidget>();
    ASSERT_TRUE(pWidget->CreateNativeNSView(static_cast<NSView*>(content)));
    bool deleted = false;
    CFunctionCommand onDeleted([&] { deleted = true; });
    pWidget->GetDeletedEvent().AddListener(&onDeleted);
    pWidget.reset();
    EXPECT_TRUE(deleted);
    // The content view outlives the widget, so a view left behind here would go on calling a
    // destroyed object.
    EXPECT_EQ(Msg<NSUInteger>(Msg<id>(content, "subviews"), "count"), 0u);
}

namespace {

// A window whose content widget is set by the test; notes the widget it is handed.
class CContentWindow : public GUIFakes::CFakeWindow
{
public:
    IWidget* content = nullptr;
    IWidget* handed = nullptr;
    // Starts at a value that differs from the expected 0, so a test can tell a widget handed
    // without ownership from no call at all.
    int handedOwnership = -1;

    IWidget* GetContentWidget() const override { return content; }
    void SetContentWidget(IWidget* pWidget, int ownership) override
    {
        handed = pWidget;
        handedOwnership = ownership;
    }
};

} // namespace

TEST_F(WidgetBasics, CreatingInAWindowUsesItsContentWidget)
{
    CTestWidget contentWidget;
    contentWidget.SetSize(C2DSize(200, 100));
    ASSERT_TRUE(contentWidget.CreateNativeNSView(static_cast<NSView*>(content)));
    CContentWindow fakeWindow;
    fakeWindow.content = &contentWidget;
    CTestWidget widget;
    widget.SetPosition(C2DPoint(9, 9));
    EXPECT_TRUE(widget.CreateIn(static_cast<IWindow*>(&fakeWindow)));
    // The stored (9, 9) is dropped: a widget created in a window starts at the origin of the
    // content widget.
    EXPECT_EQ(widget.GetPosition(), C2DPoint(0, 0));
    EXPECT_EQ(GetNativeParentView(widget.GetNativeHandle()), contentWidget.GetNativeHandle());
    EXPECT_EQ(fakeWindow.handed, static_cast<IWidget*>(&widget));
    // The 0 passes no ownership, as a widget on the stack needs.
    EXPECT_EQ(fakeWindow.handedOwnership, 0);

    CContentWindow empty;
    CTestWidget orphan;
    EXPECT_FALSE(orphan.CreateIn(static_cast<IWindow*>(&empty)));
    // The widget is handed to the window even when there is no content widget and creation fails,
    // so being handed over does not imply a native view.
    EXPECT_EQ(empty.handed, static_cast<IWidget*>(&orphan));
}

TEST_F(WidgetBasics, MovingToAnotherParentKeepsThePosition)
{
    CTestWidget first;
    first.SetSize(C2DSize(100, 100));
    ASSERT_TRUE(first.CreateNativeNSView(static_cast<NSView*>(content)));
    CTestWidget second;
    second.SetPosition(C2DPoint(100, 0));
    second.SetSize(C2DSize(100, 50));
    ASSERT_TRUE(second.CreateNativeNSView(static_cast<NSView*>(content)));
    CTestWidget child;
    child.SetPosition(C2DPoint(3, 4));
    child.SetSize(C2DSize(10, 10));
    ASSERT_TRUE(child.CreateInParentWidget(&first));
    // The parents differ in height, so the Cocoa y must be worked out again: 100 - 4 - 10 = 86 in
    // the first, 50 - 4 - 10 = 36 in the second.
    child.SetParentWidget(&second);
    EXPECT_EQ(GetNativeParentView(child.GetNativeHandle()), second.GetNativeHandle());
    EXPECT_EQ(child.GetPosition(), C2DPoint(3, 4));
    // Setting the present parent again must not add the view a second time.
    child.SetParentWidget(&second);
    EXPECT_EQ(Msg<NSUInteger>(Msg<id>(second.GetNativeHandle(), "subviews"), "count"), 1u);
}

// The system services of the toolkit: conversions, native view and window operations, the
// facade over framework objects, message boxes, cursors, mouse and modifier state, colours
// and the run-time support classes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <CoreFoundation/CFRunLoopTestHooks.h>

#include "Darwin/DarwinTestHooks.h"
#include "EventTestSupport.h"
#include "FakeFrameworkObjects.h"
#include "Support/FontTestSupport.h"
#include "Support/TimerTestSupport.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/GUI/CCursor.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/Conversions.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/NativeViewOperations.h"

using namespace Vantry::GUI;
using namespace Vantry::GUI::Private;
using GUIFakes::CFakeWidget;
using GUIFakes::CFakeWindow;
using ObjcTest::ClassObject;
using ObjcTest::Msg;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DRectangle;
using Vantry::Core::C2DSize;

namespace {

// Exercises the toolkit's window, view, message box, cursor, input and colour helpers on AppKit
// objects and compares the state they leave. Most geometry checks rest on one flip: Cocoa counts y
// upwards from the bottom, the framework downwards from the top. Classes registered at run time
// play the framework's own views and windows, while plain NSView and NSWindow objects play foreign
// ones. The fixture closes the windows a test made and resets event, cursor and modal state, which
// would otherwise leak into the next test.
CGRect Frame(id object)
{
    return AppKitTest::MsgRect(object, "frame");
}

// Plain functions serve as Objective-C method bodies, so they take the receiver and the selector
// that the runtime passes to a method.
BOOL AnswerNo(id, SEL)
{
    return NO;
}

BOOL AnswerYes(id, SEL)
{
    return YES;
}

// Views of the framework's kind (a back-pointer variable) and views that answer
// "qlaExtShouldNotMoveWhileResize".
Class WidgetViewClass()
{
    // The static makes the class once per process; the runtime refuses a second class of the same
    // name.
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSView"), "GUIServicesTestWidgetView", 0);
        // Instance variables can be added only between allocating and registering the class. The
        // alignment is given as a power of two, so 3 means 8 bytes, and "^v" encodes a void
        // pointer.
        class_addIvar(c, kWidgetIvarName, sizeof(void*), 3, "^v");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

Class AnsweringViewClass(bool answer)
{
    auto make = [](const char* name, BOOL (*implementation)(id, SEL)) {
        Class c = objc_allocateClassPair(objc_getClass("NSView"), name, 0);
        // The encoding reads as a char-sized result, the receiver and the selector, which matches
        // the signature of AnswerYes and AnswerNo.
        ObjcTest::Add(c, "qlaExtShouldNotMoveWhileResize", implementation, "c@:");
        objc_registerClassPair(c);
        return c;
    };
    // Both classes are registered on the first call, whichever answer is asked for; later calls
    // just choose between them.
    static Class yes = make("GUIServicesTestStayingView", AnswerYes);
    static Class no = make("GUIServicesTestMovingView", AnswerNo);
    return answer ? yes : no;
}

// Carries the two variables that mark a framework window: one for the null-window mark, one for
// the window object. A plain NSWindow has neither, which the foreign-window checks below depend
// on.
Class WidgetWindowClass()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSWindow"), "GUIServicesTestWindow", 0);
        class_addIvar(c, kNullWindowIvarName, sizeof(void*), 3, "^v");
        class_addIvar(c, kWindowIvarName, sizeof(void*), 3, "^v");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

// The result carries the reference from alloc, so the caller has to release it; Subview does so
// once the superview holds the view.
id NewView(Class cls, CGRect frame)
{
    return Msg<id>(Msg<id>(reinterpret_cast<id>(cls), "alloc"), "initWithFrame:", frame);
}

// As with NewView, the caller gets the alloc reference. NSWindow by default gives that reference
// up when it is closed, so closing takes the place of a release.
id NewWindow(Class cls, CGRect content)
{
    return Msg<id>(Msg<id>(reinterpret_cast<id>(cls), "alloc"), "initWithContentRect:styleMask:backing:defer:", content,
                   NSUInteger(NSWindowStyleMaskTitled), NSUInteger(NSBackingStoreBuffered), YES);
}

class GUIServicesTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        NSEventTestReset();
        AppKitTestResetModal();
    }
    void TearDown() override
    {
        // Windows go before the base fixture is torn down. One that a test closed itself must
        // already be off the list, or it would be messaged after its release.
        for (id window : windows)
            Msg(window, "close");
        NSEventTestReset();
        NSCursorTestReset();
        AppKitTestResetModal();
        AppKitTestBase::TearDown();
    }

    // A titled window of the content rectangle (Cocoa screen coordinates), closed at the end.
    id Window(CGRect content, Class cls = nullptr)
    {
        id window = NewWindow(cls ? cls : objc_getClass("NSWindow"), content);
        windows.push_back(window);
        return window;
    }
    id Content(id window) { return Msg<id>(window, "contentView"); }
    // A subview (owned by its superview).
    id Subview(id superview, CGRect frame, Class cls = nullptr)
    {
        // The alloc reference is dropped only after addSubview: has retained the view; released
        // earlier, the view would be destroyed. The returned pointer stays good as long as a
        // superview keeps it.
        id view = NewView(cls ? cls : objc_getClass("NSView"), frame);
        Msg(superview, "addSubview:", view);
        Msg(view, "release");
        return view;
    }

    // Windows still to be closed by TearDown, in the order they were made.
    std::vector<id> windows;
};

TEST_F(GUIServicesTest, ConversionsFlipAgainstTheLastRow)
{
    id window = Window(CGRectMake(0, 0, 300, 478)); // a frame 500 high with its title bar
    ASSERT_EQ(Frame(window).size.height, 500);
    auto* w = static_cast<NSWindow*>(window);
    // A point flips against the last row: 500 - 1 - 0 = 499.
    EXPECT_EQ(FrameworkPointToWindow(w, C2DPoint(3, 0)).y, 499);
    EXPECT_EQ(WindowPointToFramework(w, NSMakePoint(3.6, 499)), C2DPoint(3, 0));
    auto* view = static_cast<NSView*>(Subview(Content(window), CGRectMake(0, 0, 300, 500)));
    // A rectangle flips by its height, without the extra 1 a point needs: 500 - 0 - 100 = 400.
    const NSRect rect = FrameworkRectToView(view, C2DRectangle(0, 0, 10, 100));
    EXPECT_EQ(rect.origin.y, 400);
    EXPECT_EQ(rect.size.height, 100);
    EXPECT_EQ(ViewRectToFramework(view, rect), C2DRectangle(0, 0, 10, 100));
    // The origin is cut and the size is rounded: 1.7 gives 1, 9.5 gives 10, 99.4 gives 99. For y
    // the unrounded height counts: 500 - 400 - 99.4 = 0.6, cut to 0; with the rounded height it
    // would be 1.
    EXPECT_EQ(ViewRectToFramework(view, NSMakeRect(1.7, 400, 9.5, 99.4)), C2DRectangle(1, 0, 10, 99));
    EXPECT_EQ(FrameworkPointToView(view, C2DPoint(2, 0)).y, 499);
    // The screen is 1080 high.
    EXPECT_EQ(FrameworkPointToScreen(C2DPoint(5, 0)).y, 1079);
    EXPECT_EQ(ScreenPointToFramework(NSMakePoint(5, 1079)), C2DPoint(5, 0));
    // The same rule on the screen: 1080 - 0 - 100 = 980.
    EXPECT_EQ(FrameworkRectToScreen(C2DRectangle(0, 0, 10, 100)).origin.y, 980);
    // No reference: passed through.
    EXPECT_EQ(FrameworkPointToWindow(nullptr, C2DPoint(3, 4)).y, 4);
    EXPECT_EQ(FrameworkRectToView(nullptr, C2DRectangle(1, 2, 3, 4)).origin.y, 2);
}

TEST_F(GUIServicesTest, ScreenPointsThroughAWindowAndAViewAndBack)
{
    id window = Window(CGRectMake(100, 100, 300, 200));
    auto* view = static_cast<NSView*>(Subview(Content(window), CGRectMake(10, 20, 50, 40)));
    C2DPoint point(0, 0);
    // The conversion works in place. The view is 40 high, so its top row is 39 above its origin:
    // 100 + 20 + 39 = 159, and 1079 - 159 = 920.
    NativeViewPointToScreen(view, point);
    // The view's top-left corner: Cocoa (110, 159) on a screen 1080 high.
    EXPECT_EQ(point, C2DPoint(110, 920));
    EXPECT_EQ(GetNativeViewScreenPosition(view), C2DPoint(110, 920));
    // Feeds the converted point back in, so the two directions are checked as inverses.
    ScreenToNativeViewPoint(view, point);
    EXPECT_EQ(point, C2DPoint(0, 0));
    C2DPoint inWindow(0, 0);
    WindowPointToScreen(static_cast<NSWindow*>(window), inWindow);
    // The frame is 222 high with its title bar, which puts its top row at 100 + 221 = 321.
    EXPECT_EQ(inWindow, C2DPoint(100, 1079 - 321)) << "the top-left corner of the frame";
    EXPECT_EQ(GetNativeWindowScreenPosition(static_cast<NSWindow*>(window)), inWindow);
    // Views without a window leave the point alone.
    id lone = NewView(objc_getClass("NSView"), CGRectMake(0, 0, 5, 5));
    C2DPoint unchanged(7, 8);
    NativeViewPointToScreen(static_cast<NSView*>(lone), unchanged);
    ScreenToNativeViewPoint(static_cast<NSView*>(lone), unchanged);
    EXPECT_EQ(unchanged, C2DPoint(7, 8));
    // This view never had a superview, so the alloc reference is still the test's to release.
    Msg(lone, "release");
}

TEST_F(GUIServicesTest, ResizingAContentViewKeepsTheWindowsTopEdge)
{
    id window = Window(CGRectMake(100, 100, 300, 200));
    const CGRect before = Frame(window);
    // Growing the content by 100 has to lower the frame's origin by 100. The top edge is at 100 +
    // 222 = 322 before, and at 0 + 322 afterwards.
    SetNativeViewSize(static_cast<NSView*>(Content(window)), C2DSize(400, 300));
    const CGRect after = Frame(window);
    EXPECT_EQ(GetNativeWindowContentSize(static_cast<NSWindow*>(window)), C2DSize(400, 300));
    EXPECT_EQ(after.origin.y + after.size.height, before.origin.y + before.size.height);
    EXPECT_EQ(after.origin.x, before.origin.x);
    EXPECT_EQ(GetNativeViewFrameSize(static_cast<NSView*>(Content(window))), C2DSize(400, 300));
}

TEST_F(GUIServicesTest, ResizingAPlainViewKeepsFrameworkChildrenAnchoredAtTheTop)
{
    id window = Window(CGRectMake(100, 100, 300, 200));
    id plain = Subview(Content(window), CGRectMake(0, 0, 100, 100));
    id moving = Subview(plain, CGRectMake(0, 80, 10, 10), AnsweringViewClass(false));
    id staying = Subview(plain, CGRectMake(20, 80, 10, 10), AnsweringViewClass(true));
    id framework = Subview(plain, CGRectMake(40, 80, 10, 10), WidgetViewClass());
    // The widget is a local while the view lives until TearDown, so the back-pointer has to be
    // cleared before this test returns.
    CFakeWidget widget;
    SetWidgetOfView(static_cast<NSView*>(framework), &widget);
    id foreign = Subview(plain, CGRectMake(60, 80, 10, 10));

    // The parent grows by 50, so a child that follows the top goes from 80 to 130 and keeps its
    // gap of 10: 100 - 80 - 10 before, 150 - 130 - 10 after. The view answering YES and the
    // foreign one keep their Cocoa origin.
    SetNativeViewSize(static_cast<NSView*>(plain), C2DSize(100, 150));
    EXPECT_EQ(Frame(plain).origin.y, 0) << "a foreign view keeps its origin";
    EXPECT_EQ(Frame(plain).size.height, 150);
    EXPECT_EQ(Frame(moving).origin.y, 130);
    EXPECT_EQ(Frame(framework).origin.y, 130);
    EXPECT_EQ(Frame(staying).origin.y, 80);
    EXPECT_EQ(Frame(foreign).origin.y, 80);
    SetWidgetOfView(static_cast<NSView*>(framework), nullptr);

    // A view answering NO keeps its top-left corner instead.
    id answering = Subview(Content(window), CGRectMake(0, 50, 30, 100), AnsweringViewClass(false));
    // The top edge is at 50 + 100 = 150. With a height of 60 the origin must therefore rise to 90,
    // and the framework position stays at 200 - 90 - 60 = 50.
    SetNativeViewSize(static_cast<NSView*>(answering), C2DSize(30, 60));
    EXPECT_EQ(Frame(answering).origin.y, 90);
    EXPECT_EQ(GetNativeViewPosition(static_cast<NSView*>(answering)), C2DPoint(0, 50));
}

TEST_F(GUIServicesTest, ViewOperationsApplyToTheView)
{
    id window = Window(CGRectMake(100, 100, 300, 200));
    auto* content = static_cast<NSView*>(Content(window));
    auto* a = static_cast<NSView*>(Subview(content, CGRectMake(0, 100, 50, 100)));
    auto* b = static_cast<NSView*>(Subview(content, CGRectMake(60, 0, 50, 100)));
    // The content view is 200 high, so a is at 200 - 100 - 100 = 0 and b at 200 - 0 - 100 = 100.
    EXPECT_EQ(GetNativeViewPosition(a), C2DPoint(0, 0));
    EXPECT_EQ(GetNativeViewPosition(b), C2DPoint(60, 100));
    SetNativeViewPosition(a, C2DPoint(5, 10));
    // Framework y 10 becomes 200 - 10 - 100 = 90 in Cocoa coordinates.
    EXPECT_EQ(Frame(a).origin.y, 90);
    MoveNativeViewBy(a, C2DPoint(1, 2));
    EXPECT_EQ(GetNativeViewPosition(a), C2DPoint(6, 12));
    // Moving a content view is expected to have no effect, and the next checks treat it as the
    // root: position (0, 0) and no parent.
    SetNativeViewPosition(content, C2DPoint(5, 5));
    EXPECT_EQ(GetNativeViewPosition(content), C2DPoint(0, 0));
    EXPECT_EQ(GetNativeParentView(a), content);
    EXPECT_EQ(GetNativeParentView(content), nullptr);
    EXPECT_EQ(GetNativeViewWindow(a), window);

    // Cocoa lists subviews from back to front, so index 0 is the rearmost. The two fixed indices
    // hold because a and b are the content view's two subviews.
    auto subviews = [&] {
        id list = Msg<id>(content, "subviews");
        return std::vector<id>{Msg<id>(list, "objectAtIndex:", NSUInteger(0)),
                               Msg<id>(list, "objectAtIndex:", NSUInteger(1))};
    };
    BringNativeViewToFront(a);
    EXPECT_EQ(subviews(), (std::vector<id>{b, a}));
    // Each reordering call starts from the opposite order, so a call that did nothing would fail
    // its check.
    SendNativeViewToBack(a);
    EXPECT_EQ(subviews(), (std::vector<id>{a, b}));
    PlaceNativeViewAbove(a, b);
    EXPECT_EQ(subviews(), (std::vector<id>{b, a}));
    PlaceNativeViewBelow(a, b);
    EXPECT_EQ(subviews(), (std::vector<id>{a, b}));

    SetNativeViewVisible(a, false);
    EXPECT_FALSE(IsNativeViewVisible(a));
    SetNativeViewVisible(a, true);
    EXPECT_TRUE(IsNativeViewVisible(a));
    SetNativeViewEnabled(a, false); // plain views do not answer "setEnabled:"
    EXPECT_TRUE(HitTestNativeView(content, C2DPoint(10, 10)));
    EXPECT_FALSE(IsNativeViewOpaque(a));

    ActivateNativeWindow(static_cast<NSWindow*>(window));
    EXPECT_TRUE(IsNativeWindowKey(static_cast<NSWindow*>(window)));

    // Drawing clears the redraw flags left by the moves above. Without it, the check after the
    // invalidation would pass on a stale flag.
    Msg(window, "display");
    ASSERT_FALSE(Msg<BOOL>(a, "needsDisplay"));
    InvalidateNativeViewRect(a, C2DRectangle(0, 0, 5, 5));
    EXPECT_TRUE(Msg<BOOL>(a, "needsDisplay"));
    Msg(window, "display");
    InvalidateNativeView(b);
    EXPECT_TRUE(Msg<BOOL>(b, "needsDisplay"));

    // Subview left the superview as b's owner, so removal could destroy b. The extra reference
    // keeps it alive for the question below and is given back afterwards.
    Msg<id>(b, "retain");
    RemoveNativeView(b);
    EXPECT_EQ(Msg<id>(b, "superview"), nullptr);
    Msg(b, "release");
}

TEST_F(GUIServicesTest, NullViewsAndWindowsDoNothing)
{
    MoveNativeViewBy(nullptr, C2DPoint(1, 1));
    SetNativeViewPosition(nullptr, C2DPoint(1, 1));
    SetNativeViewSize(nullptr, C2DSize(1, 1));
    RemoveNativeView(nullptr);
    FocusNativeView(nullptr);
    EXPECT_EQ(GetNativeViewFrameSize(nullptr), C2DSize());
    EXPECT_FALSE(HasNativeFocus(nullptr));
    EXPECT_FALSE(HitTestNativeView(nullptr, C2DPoint()));
    EXPECT_FALSE(IsNativeViewVisible(nullptr));
    SetNativeViewParent(nullptr, nullptr);
    id object = GUIEventTest::NewObject(objc_getClass("NSObject"));
    // The cast changes only the static type: the object is still a plain NSObject. The loop
    // expects it to be treated exactly like null, with no window message sent to it.
    auto* notAWindow = static_cast<NSWindow*>(object);
    for (NSWindow* window : {static_cast<NSWindow*>(nullptr), notAWindow})
    {
        ShowNativeWindow(window, true);
        SetNativeWindowTitle(window, "x");
        CloseNativeWindow(window);
        SetNativeWindowOpacity(window, 0.5f);
        EXPECT_FALSE(IsNativeWindowVisible(window));
        EXPECT_FALSE(IsNativeWindowOpaque(window));
        // The answer without a usable window is fully opaque, not 0.
        EXPECT_EQ(GetNativeWindowOpacity(window), 1.0f);
        EXPECT_EQ(GetNativeWindowFrameSize(window), C2DSize());
        EXPECT_EQ(GetOwnerOfNativeWindow(window), nullptr);
    }
    Msg(object, "release");
}

TEST_F(GUIServicesTest, WindowOperationsApplyToTheWindow)
{
    id window = Window(CGRectMake(100, 100, 300, 200));
    auto* w = static_cast<NSWindow*>(window);
    // Here the top edge itself is placed, with no last-row offset: 1080 - 60 = 1020.
    SetNativeWindowTopLeft(w, C2DPoint(50, 60));
    EXPECT_EQ(GetNativeWindowScreenPosition(w), C2DPoint(50, 60)) << "the position reads back as set";
    EXPECT_EQ(Frame(window).origin.y + Frame(window).size.height, 1080 - 60);
    MoveNativeWindowBy(w, C2DPoint(5, 10));
    EXPECT_EQ(GetNativeWindowScreenPosition(w), C2DPoint(55, 70));
    // The title bar takes 22, so a frame of 322 leaves a content height of 300; the reverse holds
    // further down, where content 100 gives a frame of 122.
    SetNativeWindowFrameSize(w, C2DSize(400, 322));
    EXPECT_EQ(GetNativeWindowScreenPosition(w), C2DPoint(55, 70)) << "the top edge stays";
    EXPECT_EQ(GetNativeWindowFrameSize(w), C2DSize(400, 322));
    EXPECT_EQ(GetNativeWindowContentSize(w), C2DSize(400, 300));
    const C2DRectangle content = GetNativeWindowContentRect(w);
    EXPECT_EQ(content.GetSize(), C2DSize(400, 300));
    // The bottom edge sits at 1080 - 70 - 322 = 688 in Cocoa coordinates, and that is the y
    // reported although the size is that of the content.
    EXPECT_EQ(content.GetY(), 1080 - 70 - 322) << "the frame's bottom edge";
    ResizeNativeWindowToContent(w, C2DSize(200, 100));
    EXPECT_EQ(GetNativeWindowFrameSize(w), C2DSize(200, 122));
    EXPECT_EQ(GetNativeWindowScreenPosition(w), C2DPoint(55, 70));

    SetNativeWindowTitle(w, "Title \xC3\xA9");
    Vantry::Core::CCharString title;
    GetNativeWindowTitle(w, title);
    EXPECT_STREQ(title.GetString(), "Title \xC3\xA9");
    // A null title has to clear the old one; the same string object is read again to show that its
    // earlier text is replaced.
    SetNativeWindowTitle(w, nullptr);
    GetNativeWindowTitle(w, title);
    EXPECT_STREQ(title.GetString(), "");

    ShowNativeWindow(w, true);
    EXPECT_TRUE(IsNativeWindowVisible(w));
    ShowNativeWindow(w, false);
    EXPECT_FALSE(IsNativeWindowVisible(w));
    ShowNativeWindowTopMost(w);
    EXPECT_EQ(Msg<NSInteger>(window, "level"), 1000);
    EXPECT_TRUE(IsNativeWindowKey(w));
    SetNativeWindowAlpha(w, 0.25f);
    EXPECT_FALSE(IsNativeWindowOpaque(w));

    id child = Window(CGRectMake(0, 0, 10, 10));
    Msg(window, "addChildWindow:ordered:", child, NSInteger(NSWindowAbove));
    EXPECT_EQ(GetOwnerOfNativeWindow(static_cast<NSWindow*>(child)), w);
    // Closing gives up the window's own reference, so this one keeps the child valid while its
    // parent is asked for.
    Msg(child, "retain");
    CloseNativeWindow(static_cast<NSWindow*>(child));
    EXPECT_EQ(Msg<id>(child, "parentWindow"), nullptr);
    // The child was the last window added, so this removes exactly that entry and TearDown does
    // not close it a second time.
    windows.pop_back();
    Msg(child, "release");
}

TEST_F(GUIServicesTest, FocusGoesToTheViewInTheKeyWindow)
{
    id window = Window(CGRectMake(100, 100, 300, 200));
    id recorder = Subview(Content(window), CGRectMake(0, 0, 50, 50), GUIEventTest::RecorderClass());
    auto* view = static_cast<NSView*>(recorder);
    // The test has not made the window key. FocusNativeView alone has to bring the view to the
    // point where HasNativeFocus agrees.
    EXPECT_FALSE(HasNativeFocus(view));
    FocusNativeView(view);
    EXPECT_TRUE(HasNativeFocus(view));
}

TEST_F(GUIServicesTest, FacadeAsksFrameworkObjectsFirst)
{
    id widgetWindow = Window(CGRectMake(100, 100, 300, 200), WidgetWindowClass());
    // A local that the native window points to until it is detached below; the window itself lives
    // on until TearDown.
    CFakeWindow fakeWindow;
    SetWindowOfNativeWindow(static_cast<NSWindow*>(widgetWindow), &fakeWindow);
    EXPECT_EQ(GetWindowOfNativeWindow(static_cast<NSWindow*>(widgetWindow)), &fakeWindow);
    // The value 1.5 lies outside the usual 0 to 1 and is expected to reach the framework object
    // unclamped.
    SetNativeWindowOpacity(static_cast<NSWindow*>(widgetWindow), 1.5f);
    EXPECT_EQ(fakeWindow.calls, (std::vector<std::string>{"SetOpacity 1.500000"}));
    EXPECT_EQ(Msg<double>(widgetWindow, "alphaValue"), 1.0) << "nothing was sent to the window";
    EXPECT_TRUE(IsNativeWindowOpaque(static_cast<NSWindow*>(widgetWindow)));
    // Changed behind the native window's back: its alphaValue is still 1.0, so an answer of 0.5
    // can come only from the framework object.
    fakeWindow.opacity = 0.5f;
    EXPECT_FALSE(IsNativeWindowOpaque(static_cast<NSWindow*>(widgetWindow)));
    EXPECT_EQ(GetNativeWindowOpacity(static_cast<NSWindow*>(widgetWindow)), 0.5f);
    SetWindowOfNativeWindow(static_cast<NSWindow*>(widgetWindow), nullptr);

    id foreignWindow = Window(CGRectMake(100, 100, 300, 200));
    SetNativeWindowOpacity(static_cast<NSWindow*>(foreignWindow), 1.5f);
    EXPECT_EQ(Msg<double>(foreignWindow, "alphaValue"), 1.5) << "the value goes to AppKit unchanged";
    SetNativeWindowOpacity(static_cast<NSWindow*>(foreignWindow), 0.5f);
    EXPECT_EQ(Msg<double>(foreignWindow, "alphaValue"), 0.5);
    EXPECT_EQ(GetNativeWindowOpacity(static_cast<NSWindow*>(foreignWindow)), 0.5f);
    // A plain NSWindow has no variable to keep the pointer in, so the call has to be dropped and
    // the lookup finds nothing.
    SetWindowOfNativeWindow(static_cast<NSWindow*>(foreignWindow), &fakeWindow);
    EXPECT_EQ(GetWindowOfNativeWindow(static_cast<NSWindow*>(foreignWindow)), nullptr) << "a foreign window";

    id content = Content(foreignWindow);
    auto* widgetView = static_cast<NSView*>(Subview(content, CGRectMake(0, 0, 20.4, 30.6), WidgetViewClass()));
    auto* foreignView = static_cast<NSView*>(Subview(content, CGRectMake(0, 0, 20.4, 30.6)));
    CFakeWidget fakeWidget;
    // Size, position and visibility all differ from the native view's own, which shows which of
    // the two answered.
    fakeWidget.size = C2DSize(7, 8);
    fakeWidget.position = C2DPoint(3, 4);
    fakeWidget.shown = false;
    SetWidgetOfView(widgetView, &fakeWidget);
    EXPECT_EQ(GetNativeViewSize(widgetView), C2DSize(7, 8));
    EXPECT_EQ(GetNativeViewPosition(widgetView), C2DPoint(3, 4));
    EXPECT_FALSE(IsNativeViewVisible(widgetView));
    // For a foreign view the frame is rounded to the nearest integer: 20.4 gives 20 and 30.6 gives
    // 31.
    EXPECT_EQ(GetNativeViewSize(foreignView), C2DSize(20, 31));
    EXPECT_TRUE(IsNativeViewVisible(foreignView));

    // Two framework views: the child widget moves itself.
    auto* otherWidgetView = static_cast<NSView*>(Subview(content, CGRectMake(0, 0, 5, 5), WidgetViewClass()));
    CFakeWidget otherWidget;
    SetWidgetOfView(otherWidgetView, &otherWidget);
    SetNativeViewParent(widgetView, otherWidgetView);
    EXPECT_EQ(fakeWidget.parentWidget, &otherWidget);
    EXPECT_EQ(Msg<id>(widgetView, "superview"), content) << "the widget moves its view itself";
    // Both widgets are locals, so their views must stop pointing at them before the test ends.
    SetWidgetOfView(widgetView, nullptr);
    SetWidgetOfView(otherWidgetView, nullptr);
}

TEST_F(GUIServicesTest, NativeReparentingKeepsTheFrameworkPosition)
{
    id window = Window(CGRectMake(100, 100, 300, 200));
    id content = Content(window);
    id target = Subview(content, CGRectMake(100, 0, 100, 100));
    // In a parent 200 high, this view has the framework position (10, 200 - 150 - 20) = (10, 30).
    auto* view = static_cast<NSView*>(Subview(content, CGRectMake(10, 150, 20, 20)));
    // To keep y at 30 in a parent 100 high, the Cocoa origin has to become 100 - 30 - 20 = 50;
    // keeping the old 150 would put the view outside its new parent.
    SetNativeViewParent(view, static_cast<NSView*>(target));
    EXPECT_EQ(Msg<id>(view, "superview"), target);
    EXPECT_EQ(GetNativeViewPosition(view), C2DPoint(10, 30));
    SetNativeViewParent(view, static_cast<NSView*>(target)); // already there
    EXPECT_EQ(GetNativeViewPosition(view), C2DPoint(10, 30));
    // Without a new parent the view would be let go: it stays where it is.
    SetNativeViewParent(view, nullptr);
    EXPECT_EQ(Msg<id>(view, "superview"), target);
    EXPECT_EQ(GetNativeViewPosition(view), C2DPoint(10, 30));
}

TEST_F(GUIServicesTest, NullWindowMarkIsReadFromTheInstanceVariable)
{
    auto* framework = static_cast<NSWindow*>(Window(CGRectMake(0, 0, 10, 10), WidgetWindowClass()));
    auto* foreign = static_cast<NSWindow*>(Window(CGRectMake(0, 0, 10, 10)));
    EXPECT_FALSE(IsNullWindow(framework));
    SetNullWindow(framework, true);
    EXPECT_TRUE(IsNullWindow(framework));
    SetNullWindow(framework, false);
    EXPECT_FALSE(IsNullWindow(framework));
    // With no variable in a foreign window the mark has nowhere to go, so setting it must be
    // harmless and reading it answers false.
    SetNullWindow(foreign, true);
    EXPECT_FALSE(IsNullWindow(foreign));
    EXPECT_FALSE(IsNullWindow(nullptr));
}

// Adds no state of its own; it groups the message box tests under a separate suite name.
class MessageBoxTest : public GUIServicesTest
{
};

TEST_F(MessageBoxTest, AtMostFourButtonsAndTheChosenIndex)
{
    CMessageBoxRequest request;
    request.text = "text";
    request.title = "title";
    // The null title is expected to become an empty button. Dropping it would shift "C" and "D"
    // down and make the answered index wrong.
    const char* titles[] = {"A", nullptr, "C", "D"};
    std::copy(std::begin(titles), std::end(titles), request.buttons);
    // More than the four titles filled in: the count has to be cut to four before the titles are
    // read.
    request.buttonCount = 6;
    AppKitTestScriptAlertButton(2);
    EXPECT_EQ(ShowMessageBoxWithButtons(request), 2);
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].buttons, (std::vector<std::string>{"A", "", "C", "D"}));
    EXPECT_EQ(records[0].messageText, "title");
    EXPECT_EQ(records[0].informativeText, "text");
}

TEST_F(MessageBoxTest, ResultRules)
{
    CMessageBoxRequest none;
    none.buttonCount = 0;
    // The action runs while the alert is up and ends the session with code 0, which is not the
    // code of a button.
    AppKitTestScriptAction(AppKitModalKind::Alert, [] {
        Msg(Msg<id>(ClassObject("NSApplication"), "sharedApplication"), "stopModalWithCode:", NSInteger(0));
    });
    EXPECT_EQ(ShowMessageBoxWithButtons(none), 0) << "no buttons and a modal result of 0";

    CMessageBoxRequest one;
    one.buttonCount = 1;
    AppKitTestScriptAction(AppKitModalKind::Alert, [] {
        Msg(Msg<id>(ClassObject("NSApplication"), "sharedApplication"), "stopModalWithCode:", NSInteger(0));
    });
    EXPECT_EQ(ShowMessageBoxWithButtons(one), -1) << "a result that is no button";

    CMessageBoxRequest bad;
    // A negative count has to act like no buttons and a negative timeout must not end the alert;
    // this run has no script and takes the default answer.
    bad.buttonCount = -1;
    bad.timeoutSeconds = -5;
    bad.style = 1;
    EXPECT_EQ(ShowMessageBoxWithButtons(bad), 0) << "unscripted: AppKit's default, its first button";
    const auto records = AppKitTestModalRecords();
    // Each call adds one record, so index 2 belongs to the third request. The assertion stops the
    // test before an index past the end is used.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].buttons, std::vector<std::string>{"OK"}) << "AppKit shows OK on an alert given no button";
    EXPECT_EQ(records[2].messageText, "");
    EXPECT_EQ(records[2].informativeText, "");
}

TEST_F(MessageBoxTest, TimeoutEndsTheAlertWithoutAClick)
{
    // Time moves only when the test advances it, so no real seconds pass. The scope has to outlive
    // both alerts.
    DarwinDrivenClockScope clock;
    CMessageBoxRequest request;
    request.buttons[0] = "OK";
    request.buttonCount = 1;
    request.timeoutSeconds = 3;
    // The clock is advanced from inside the session, since the timeout matters just while the
    // alert is up: 3000 ms reaches the 3 seconds exactly.
    AppKitTestScriptAction(AppKitModalKind::Alert, [] { TestSupport::Advance(3000); });
    EXPECT_EQ(ShowMessageBoxWithButtons(request), -1);
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].abandoned) << "the timer stopped the session";

    // Before the timeout a click answers.
    AppKitTestResetModal();
    // One second of the three has passed when the first button's code arrives, so the answer is
    // index 0 and not the -1 of a timeout.
    AppKitTestScriptAction(AppKitModalKind::Alert, [] {
        TestSupport::Advance(1000);
        Msg(Msg<id>(ClassObject("NSApplication"), "sharedApplication"), "stopModalWithCode:",
            NSInteger(NSAlertFirstButtonReturn));
    });
    EXPECT_EQ(ShowMessageBoxWithButtons(request), 0);
    // Carries the clock well past the old deadline; a timer left behind by the answered alert
    // would then be due when the run loop is run.
    TestSupport::Advance(5000);
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode); // the removed timer does not fire
}

TEST_F(MessageBoxTest, StylesOfTheRequestAndOfTheSimpleBoxes)
{
    struct Case
    {
        std::int32_t style;
        NSInteger alertStyle;
    };
    // Just 2 and 3 map to other styles, critical (2) and warning (0). The remaining values,
    // negative ones included, fall back to informational (1).
    const Case cases[] = {{2, 2}, {3, 0}, {0, 1}, {1, 1}, {7, 1}, {-1, 1}};
    for (const Case& c : cases)
    {
        CMessageBoxRequest request;
        request.style = c.style;
        ShowMessageBoxWithButtons(request);
    }
    // The text comes before the title: "i" turns up as the informative text and "I" as the message
    // text.
    ShowInfoMessageBox(nullptr, "i", "I");
    ShowWarningMessageBox(nullptr, "w", "W");
    ShowErrorMessageBox(nullptr, nullptr, nullptr);
    const auto records = AppKitTestModalRecords();
    // The six requests fill records 0 to 5 in table order, so the three simple boxes are found at
    // 6, 7 and 8.
    ASSERT_EQ(records.size(), std::size(cases) + 3);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(records[i].style, cases[i].alertStyle) << cases[i].style;
    EXPECT_EQ(records[6].style, NSAlertStyleInformational);
    EXPECT_EQ(records[6].messageText, "I");
    EXPECT_EQ(records[6].informativeText, "i");
    EXPECT_EQ(records[7].style, NSAlertStyleWarning);
    EXPECT_EQ(records[8].style, NSAlertStyleCritical);
    EXPECT_EQ(records[8].messageText, "");
}

TEST_F(GUIServicesTest, MouseButtonsAndModifierKeys)
{
    id window = Window(CGRectMake(100, 100, 300, 200));
    Msg(window, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
    NSEventTestInjectMouse(static_cast<NSWindow*>(window), NSEventTypeRightMouseDown, CGPointMake(10, 10), 1, 0);
    EXPECT_TRUE(IsMouseButtonDown(1));
    // The button number is taken modulo 32: 33 & 31 = 1, the button that is held. In the same way
    // -1 selects bit 31.
    EXPECT_TRUE(IsMouseButtonDown(33));
    EXPECT_FALSE(IsMouseButtonDown(0));
    EXPECT_FALSE(IsMouseButtonDown(-1)) << "bit 31";
    // The lowest int has its low five bits clear, so it asks for button 0, which is up. It is
    // written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_FALSE(IsMouseButtonDown(-2147483647 - 1));
    // The event is at (10, 10) in a window at (100, 100), so the pointer is at Cocoa (110, 110)
    // and the row flips to 1079 - 110 = 969.
    EXPECT_EQ(GetMouseScreenPosition(), C2DPoint(110, 1079 - 110));
    NSEventTestInjectMouse(static_cast<NSWindow*>(window), NSEventTypeRightMouseUp, CGPointMake(10, 10), 1, 0);
    EXPECT_FALSE(IsMouseButtonDown(1));

    EXPECT_FALSE(IsModifierKeyDown(2));
    NSEventTestSetRightKey(54, true);
    EXPECT_FALSE(IsModifierKeyDown(2)) << "the right Command key is not asked";
    NSEventTestSetRightKey(60, true);
    EXPECT_TRUE(IsModifierKeyDown(1)) << "the right Shift key";
    // The right Shift key has to go up again, or the check of key 1 below would be true whatever
    // the injected flags say.
    NSEventTestSetRightKey(60, false);
    // Shift is left out on purpose, so key 1 must be the one that reads false between 0, 2 and 3.
    // Numbers outside 0 to 3 answer false.
    NSEventTestInjectModifiers(NSEventModifierFlagCommand | NSEventModifierFlagOption | NSEventModifierFlagControl);
    EXPECT_TRUE(IsModifierKeyDown(0));
    EXPECT_FALSE(IsModifierKeyDown(1));
    EXPECT_TRUE(IsModifierKeyDown(2));
    EXPECT_TRUE(IsModifierKeyDown(3));
    EXPECT_FALSE(IsModifierKeyDown(4));
    EXPECT_FALSE(IsModifierKeyDown(-1));
}

// A global because the method body is a plain function with nowhere else to keep a count. The test
// zeroes it before use.
int s_cursorSets = 0;

void CountingSet(id self, SEL sel)
{
    ++s_cursorSets;
    // Passes the call on to NSCursor, so the cursor really becomes current; without this, the
    // check for an unchanged cursor would have nothing to compare with.
    ObjcTest::MsgSuper(self, objc_getClass("NSCursor"), sel_getName(sel));
}

Class CountingCursorClass()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSCursor"), "GUIServicesTestCursor", 0);
        // Overrides set in the subclass alone, so other cursors are not counted.
        ObjcTest::Add(c, "set", CountingSet, "v@:");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

TEST_F(GUIServicesTest, CursorsAreSetOnlyWhenTheyChange)
{
    id cursor = GUIEventTest::NewObject(CountingCursorClass());
    s_cursorSets = 0;
    SetMouseCursor(cursor);
    EXPECT_EQ(GetCurrentMouseCursor(), cursor);
    SetMouseCursor(cursor);
    EXPECT_EQ(s_cursorSets, 1) << "the current cursor is not set again";
    // Returns to the arrow first, so that the name read after the two refused calls shows that
    // neither changed anything.
    NSCursorTestReset();
    id notACursor = GUIEventTest::NewObject(objc_getClass("NSObject"));
    SetMouseCursor(notACursor);
    SetMouseCursor(nil);
    EXPECT_STREQ(NSCursorTestCurrentName(), "arrowCursor");
    Msg(notACursor, "release");
    Msg(cursor, "release");

    struct Case
    {
        int kind;
        const char* name;
    };
    // Kinds 3, 8, 9, 11, 14 and -1 share the arrow with kind 0, and kinds 5 and 6 share one resize
    // cursor, so a kind cannot be recovered from its cursor.
    const Case cases[] = {{0, "arrowCursor"},         {1, "pointingHandCursor"},    {2, "crosshairCursor"},
                          {3, "arrowCursor"},         {4, "resizeUpCursor"},        {5, "resizeLeftRightCursor"},
                          {6, "resizeLeftRightCursor"}, {7, "resizeUpDownCursor"},  {8, "arrowCursor"},
                          {9, "arrowCursor"},         {10, "operationNotAllowedCursor"}, {11, "arrowCursor"},
                          {12, "IBeamCursor"},        {13, "openHandCursor"},       {14, "arrowCursor"},
                          {-1, "arrowCursor"}};
    for (const Case& c : cases)
    {
        NSCursor* system = GetSystemCursor(c.kind);
        EXPECT_EQ(system, Msg<id>(ClassObject("NSCursor"), c.name)) << c.kind;
        // GetSystemCursor hands out a reference that the caller has to release, even though the
        // cursor is a shared AppKit object.
        Msg(system, "release");
    }
    EXPECT_EQ(LoadCursorFromFile("/some/cursor.png"), nullptr);
}

TEST_F(GUIServicesTest, CursorHandlesShareOneCountedCursor)
{
    id native = GUIEventTest::NewObject(CountingCursorClass());
    // Two references are needed: one for the handles to take over and one for the test, which must
    // still be able to read the count after the last handle lets go.
    Msg<id>(native, "retain");
    ASSERT_EQ(CFGetRetainCount(native), 2);
    // The handle takes over the given reference without adding one. The count therefore stays at 2
    // while three handles exist and after two of them are deleted.
    auto* pCursor = new CCursor(static_cast<NSCursor*>(native));
    ICursor* pFirst = pCursor->Clone();
    // Clones a clone, and through the const interface, so sharing has to work from a handle other
    // than the first.
    ICursor* pSecond = static_cast<const ICursor*>(pFirst)->Clone();
    EXPECT_EQ(pSecond->GetNativeCursor(), native);
    delete pCursor;
    delete pFirst;
    EXPECT_EQ(CFGetRetainCount(native), 2) << "one handle is left";
    // Setting null on the last handle gives up the shared reference at once, without waiting for
    // its deletion. The handle stays usable and can still be cloned, giving another empty one.
    pSecond->SetNativeCursor(nullptr);
    EXPECT_EQ(CFGetRetainCount(native), 1) << "the last handle released it";
    EXPECT_EQ(pSecond->GetNativeCursor(), nullptr);
    ICursor* pEmptyClone = pSecond->Clone();
    EXPECT_EQ(pEmptyClone->GetNativeCursor(), nullptr);
    delete pEmptyClone;
    delete pSecond;
    // Drops the test's own reference, the last of the two.
    Msg(native, "release");

    CCursor* pHand = CCursor::CreateSystemCursor(1);
    ASSERT_NE(pHand, nullptr);
    EXPECT_EQ(pHand->GetNativeCursor(), Msg<id>(ClassObject("NSCursor"), "pointingHandCursor"));
    delete pHand;
}

TEST_F(GUIServicesTest, SystemColours)
{
    EXPECT_EQ(GetSystemColor(0), 0);
    EXPECT_EQ(GetSystemColor(1), 0xFFFFFF);
    EXPECT_EQ(GetSystemColor(2), 0xECECEC) << "a pattern colour, drawn";
    EXPECT_EQ(GetSystemColor(3), 0xFFFFFF);
    // Numbers 7 and -1 answer 0, the same as colour 0, so a caller cannot tell an unknown number
    // from black.
    EXPECT_EQ(GetSystemColor(7), 0);
    EXPECT_EQ(GetSystemColor(-1), 0);
}

TEST_F(GUIServicesTest, StringsColoursAndCasts)
{
    id text = NSStringFromUTF8("caf\xC3\xA9");
    EXPECT_STREQ(Msg<const char*>(text, "UTF8String"), "caf\xC3\xA9");
    Msg(text, "release");
    // A null pointer and a byte that is not UTF-8 both have to give a real, empty string that the
    // caller releases, never a null object.
    for (const char* bad : {static_cast<const char*>(nullptr), "\xFF"})
    {
        id empty = NSStringFromUTF8(bad);
        ASSERT_NE(empty, nullptr);
        EXPECT_STREQ(Msg<const char*>(empty, "UTF8String"), "");
        Msg(empty, "release");
    }
    NSColor* color = NSColorFromRGB({255, 0, 51});
    EXPECT_EQ(Msg<double>(color, "redComponent"), 1.0);
    // 51 / 255 is 0.2, which has no exact binary form, so it is compared as a float with
    // tolerance; 255 / 255 is exactly 1.
    EXPECT_FLOAT_EQ(float(Msg<double>(color, "blueComponent")), 0.2f);
    EXPECT_EQ(Msg<double>(color, "alphaComponent"), 1.0);
    EXPECT_EQ(CFGetRetainCount(color), 2) << "retained for the caller, and autoreleased by its maker";
    Msg(color, "release");

    id object = GUIEventTest::NewObject(objc_getClass("NSObject"));
    id view = NewView(objc_getClass("NSView"), CGRectMake(0, 0, 1, 1));
    // The conversions check the object's class: a match gives back the same pointer, and a null
    // object or one of another class gives null. No reference is added, so each object is released
    // once.
    EXPECT_EQ(ToNSView(view), view);
    EXPECT_EQ(ToNSView(object), nullptr);
    EXPECT_EQ(ToNSView(nil), nullptr);
    EXPECT_EQ(ToNSWindow(view), nullptr);
    EXPECT_EQ(ToNSCursor(object), nullptr);
    EXPECT_EQ(ToNSEvent(object), nullptr);
    EXPECT_EQ(ToNSFont(object), nullptr);
    Msg(view, "release");
    Msg(object, "release");
}

TEST(AutoreleasePoolGuard, PushAndPop)
{
    // The slot owns the pool between the two calls. It starts as nil so that the check after the
    // push shows that the push filled it.
    id slot = nil;
    AutoreleasePoolPush(slot);
    EXPECT_NE(slot, nullptr);
    AutoreleasePoolPop(slot);
    EXPECT_EQ(slot, nullptr);
    // The first pop emptied the slot, so a second one must do nothing; popping the same pool twice
    // would be an error.
    AutoreleasePoolPop(slot);
}

} // namespace

/*
 * Injects mouse, scroll, key and modifier events into a window with three overlapping views and
 * checks which responder receives them and in what order. The views and the window each report to
 * a Probe, whose handles list names the selectors that stop there; other events climb to the next
 * responder. The probes write to one shared log, which gives the order between responders, and
 * each keeps its own events for checking details such as type, location and flags. A derived
 * fixture adds tracking areas on the front view, and a further test covers the shared cursors.
 */
#include "AppKitTestFixture.h"
#include "Support/EventTestSupport.h"

#include <CoreGraphics/CGEventSource.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace AppKitTest;
using namespace EventTest;

namespace {

using Log = std::vector<std::string>;

// Window coordinates decide the targets: back covers (0, 0) to (200, 200), front (100, 0) to (300,
// 100), and inner, a child of front, (110, 10) to (160, 60). Back and front overlap between x 100
// and 200 below y 100, where front wins because it is added later.
class NSEventTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        NSEventTestReset();
        back.name = "back";
        front.name = "front";
        inner.name = "inner";
        win.name = "window";
        // Sharing one log is what makes the order between different responders visible.
        for (Probe* p : {&back, &front, &inner, &win})
            p->log = &log;
        window = NewWindow(CGRectMake(100, 200, 300, 200), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable, &win);
        id content = Msg<id>(window, "contentView");
        backView = NewView(CGRectMake(0, 0, 200, 200), &back);
        frontView = NewView(CGRectMake(100, 0, 200, 100), &front);
        innerView = NewView(CGRectMake(10, 10, 50, 50), &inner);
        Msg(frontView, "addSubview:", innerView);
        Msg(content, "addSubview:", backView);
        Msg(content, "addSubview:", frontView);
        // The superviews now hold the views. The fixture's pointers are borrowed from here on and
        // are good as long as the window keeps its views.
        for (id v : {backView, frontView, innerView})
            Msg(v, "release");
        Msg(window, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
        // Building the window and making it key may already have asked the probes something, so
        // the tests start from an empty log.
        log.clear();
    }
    void TearDown() override
    {
        // The window is null when a test has closed it itself.
        if (window)
            Msg(window, "close");
        NSEventTestReset();
        AppKitTestBase::TearDown();
    }

    // The log without the first-responder questions.
    Log Inputs() const
    {
        // Filters by the text "FirstResponder", so that the expected lists name just the delivered
        // events. The log itself is left as it is.
        Log inputs;
        for (const std::string& line : log)
            if (line.find("FirstResponder") == std::string::npos)
                inputs.push_back(line);
        return inputs;
    }

    Log log;
    // A probe belongs to the fixture and is passed to its view by address, so it lives longer than
    // a window closed in TearDown.
    Probe back, front, inner, win;
    id window = nullptr;
    id backView = nullptr;
    id frontView = nullptr;
    id innerView = nullptr;
};

TEST_F(NSEventTest, ClickOnOverlappingViewsReachesTheTopOne)
{
    back.handles = {"mouseDown:", "mouseUp:"};
    front.handles = back.handles;
    // (180, 80) of the content lies in both back and front, outside inner.
    Click(backView, CGPointMake(180, 80));
    EXPECT_EQ(Inputs(), (Log{"front mouseDown:", "front mouseUp:"}));
    ASSERT_EQ(front.events.size(), 2u);
    EXPECT_EQ(front.events[0].type, NSEventTypeLeftMouseDown);
    EXPECT_EQ(front.events[0].clickCount, 1);
    // The location is given in the window, not in the receiver: within front the same point has x
    // 80.
    EXPECT_EQ(front.events[0].location.x, 180);
    EXPECT_EQ(front.events[0].location.y, 80);
}

TEST_F(NSEventTest, DragLeavingTheViewKeepsGoingToItUntilTheUp)
{
    inner.handles = {"mouseDown:", "mouseDragged:", "mouseUp:"};
    Mouse(innerView, NSEventTypeLeftMouseDown, CGPointMake(5, 5));
    // Inner starts at (110, 10) in the window, so (-80, 150) is (30, 160) there: outside front,
    // over back. While the button is down the drag and the release still belong to inner.
    Mouse(innerView, NSEventTypeLeftMouseDragged, CGPointMake(-80, 150));
    Mouse(innerView, NSEventTypeLeftMouseUp, CGPointMake(-80, 150));
    Mouse(innerView, NSEventTypeLeftMouseDragged, CGPointMake(-80, 150)); // no button: under the pointer
    // The last drag comes after the release and goes to back. Back handles nothing in this test,
    // so the event climbs on to the window.
    EXPECT_EQ(Inputs(), (Log{"inner mouseDown:", "inner mouseDragged:", "inner mouseUp:", "back mouseDragged:",
                        "window mouseDragged:"}));
}

TEST_F(NSEventTest, UnhandledMouseDownClimbsToTheSuperviewAndTheWindow)
{
    Mouse(innerView, NSEventTypeLeftMouseDown, CGPointMake(5, 5));
    // No probe handles the press, so every responder on the way sees it. The content view between
    // front and the window has no probe and leaves no line.
    EXPECT_EQ(Inputs(), (Log{"inner mouseDown:", "front mouseDown:", "window mouseDown:"}));
    log.clear();
    // Now front takes the release, so the climb stops there and the window hears nothing.
    front.handles = {"mouseUp:"};
    Mouse(innerView, NSEventTypeLeftMouseUp, CGPointMake(5, 5));
    EXPECT_EQ(Inputs(), (Log{"inner mouseUp:", "front mouseUp:"}));
}

TEST_F(NSEventTest, RightAndOtherButtonsArriveWithTypesAndClickCounts)
{
    back.handles = {"rightMouseDown:", "rightMouseUp:", "otherMouseDown:", "otherMouseUp:"};
    Click(backView, CGPointMake(20, 20), 2, 0, NSEventTypeRightMouseDown);
    Click(backView, CGPointMake(20, 20), 3, 0, NSEventTypeOtherMouseDown);
    ASSERT_EQ(back.events.size(), 4u);
    const NSEventType types[] = {NSEventTypeRightMouseDown, NSEventTypeRightMouseUp, NSEventTypeOtherMouseDown,
                                 NSEventTypeOtherMouseUp};
    // The press and the release of one click carry the same count, hence pairs: 2, 2 for the right
    // button and 3, 3 for the other one.
    const NSInteger counts[] = {2, 2, 3, 3};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(back.events[i].type, types[i]);
        EXPECT_EQ(back.events[i].clickCount, counts[i]);
    }
}

TEST_F(NSEventTest, ScrollReachesTheViewUnderThePointer)
{
    inner.handles = {"scrollWheel:"};
    back.handles = {"scrollWheel:"};
    // No press comes first: the position of the pointer alone picks the receiver. The last
    // argument marks the scroll as precise, and the event must carry it through.
    Scroll(innerView, CGPointMake(1, 1), 0, -3.5, true);
    Scroll(backView, CGPointMake(10, 150), 0, 2, false);
    EXPECT_EQ(Inputs(), (Log{"inner scrollWheel:", "back scrollWheel:"}));
    EXPECT_EQ(inner.events[0].deltaY, -3.5);
    EXPECT_TRUE(inner.events[0].precise);
    EXPECT_FALSE(back.events[0].precise);
}

TEST_F(NSEventTest, MouseDownMakesTheWindowKeyAndAnAcceptingViewFirstResponder)
{
    id other = NewWindow(CGRectMake(0, 0, 50, 50));
    // Another window takes the key state first; otherwise the click would have nothing to change.
    Msg(other, "makeKeyWindow");
    inner.acceptsFirstResponder = true;
    // The window is not key at this point, so without this the press would be used up by making it
    // key.
    inner.acceptsFirstMouse = true;
    Mouse(innerView, NSEventTypeLeftMouseDown, CGPointMake(5, 5));
    EXPECT_TRUE(Msg<BOOL>(window, "isKeyWindow"));
    EXPECT_EQ(Msg<id>(window, "firstResponder"), innerView);
    Mouse(innerView, NSEventTypeLeftMouseUp, CGPointMake(5, 5));
    Msg(other, "close");
}

// The click that makes a window key reaches the view under it only when the view accepts first
// mouse; otherwise that press, its drags and its release are dropped, and the next click arrives.
TEST_F(NSEventTest, TheFirstClickIntoAWindowThatIsNotKeyNeedsAcceptsFirstMouse)
{
    for (bool accepts : {false, true})
    {
        SCOPED_TRACE(accepts);
        id other = NewWindow(CGRectMake(0, 0, 50, 50));
        // The previous pass left the fixture's window key, so each pass needs a new window to take
        // that away again.
        Msg(other, "makeKeyWindow");
        inner.acceptsFirstMouse = accepts;
        // The probe lives through both passes, so the counts below start from zero each time.
        inner.events.clear();
        Mouse(innerView, NSEventTypeLeftMouseDown, CGPointMake(5, 5));
        Mouse(innerView, NSEventTypeLeftMouseDragged, CGPointMake(6, 6));
        Mouse(innerView, NSEventTypeLeftMouseUp, CGPointMake(6, 6));
        EXPECT_TRUE(Msg<BOOL>(window, "isKeyWindow"));
        // Three events are the press, the drag and the release. In the refusing pass the drag and
        // the release vanish with the press, although the window is key by then.
        EXPECT_EQ(inner.events.size(), accepts ? 3u : 0u);
        Mouse(innerView, NSEventTypeLeftMouseDown, CGPointMake(5, 5));
        Mouse(innerView, NSEventTypeLeftMouseUp, CGPointMake(5, 5));
        // The second click adds two events to the earlier count: 3 + 2 = 5, or 0 + 2 = 2.
        EXPECT_EQ(inner.events.size(), accepts ? 5u : 2u) << "the window is key: every click arrives";
        Msg(other, "close");
    }
}

TEST_F(NSEventTest, PressedButtonsAndMouseLocationFollowThePointer)
{
    id cls = ClassObject("NSEvent");
    Mouse(backView, NSEventTypeLeftMouseDown, CGPointMake(10, 20));
    // The result is a bit mask, with bit 0 for the left button and bit 1 for the right. With both
    // down it is 1 + 2 = 3, as checked further on.
    EXPECT_EQ(Msg<NSUInteger>(cls, "pressedMouseButtons"), 1u);
    // The location is in screen coordinates, so the window's content origin is added: 100 + 10 =
    // 110 and 200 + 20 = 220. The drag to (30, 40) moves it to (130, 240).
    CGPoint at = Msg<CGPoint>(cls, "mouseLocation");
    EXPECT_EQ(at.x, 110); // window content origin (100, 200)
    EXPECT_EQ(at.y, 220);
    Mouse(backView, NSEventTypeLeftMouseDragged, CGPointMake(30, 40));
    at = Msg<CGPoint>(cls, "mouseLocation");
    EXPECT_EQ(at.x, 130);
    EXPECT_EQ(at.y, 240);
    Mouse(backView, NSEventTypeRightMouseDown, CGPointMake(30, 40));
    EXPECT_EQ(Msg<NSUInteger>(cls, "pressedMouseButtons"), 3u);
    Mouse(backView, NSEventTypeRightMouseUp, CGPointMake(30, 40));
    Mouse(backView, NSEventTypeLeftMouseUp, CGPointMake(30, 40));
    EXPECT_EQ(Msg<NSUInteger>(cls, "pressedMouseButtons"), 0u);
}

TEST_F(NSEventTest, KeysGoToTheFirstResponderAndClimbToTheWindow)
{
    inner.acceptsFirstResponder = true;
    ASSERT_TRUE(Msg<BOOL>(window, "makeFirstResponder:", innerView));
    // Drops the lines written while the first responder was changed.
    log.clear();
    front.handles = {"keyUp:"};
    Key("a", 0);
    // The two halves of the stroke climb separately: nobody takes the key down, so it reaches the
    // window, while the key up stops at front.
    EXPECT_EQ(Inputs(), (Log{"inner keyDown:", "front keyDown:", "window keyDown:", "inner keyUp:", "front keyUp:"}));
    ASSERT_FALSE(inner.events.empty());
    EXPECT_EQ(inner.events[0].type, NSEventTypeKeyDown);
}

TEST_F(NSEventTest, KeysWithoutFirstResponderGoToTheWindow)
{
    Key("a", 0);
    // No view is first responder after SetUp, so the climb starts at the window and no view sees
    // the key.
    EXPECT_EQ(Inputs(), (Log{"window keyDown:", "window keyUp:"}));
}

TEST_F(NSEventTest, CommandKeyIsOfferedAsKeyEquivalentFirst)
{
    inner.acceptsFirstResponder = true;
    Msg<BOOL>(window, "makeFirstResponder:", innerView);
    log.clear();
    NSEventTestInjectKey(NSEventTypeKeyDown, "c", "c", 8, NSEventModifierFlagCommand);
    // The views are asked from the top down, a parent before its child: front, inner, then back.
    // Since none of them claims the key, it is then delivered as an ordinary key down from the
    // first responder upwards.
    EXPECT_EQ(Inputs(), (Log{"front performKeyEquivalent:", "inner performKeyEquivalent:", "back performKeyEquivalent:",
                        "inner keyDown:", "front keyDown:", "window keyDown:"}));
    log.clear();
    inner.handles = {"performKeyEquivalent:"};
    NSEventTestInjectKey(NSEventTypeKeyDown, "c", "c", 8, NSEventModifierFlagCommand);
    // Once inner claims it, neither back is asked nor a key down sent.
    EXPECT_EQ(Inputs(), (Log{"front performKeyEquivalent:", "inner performKeyEquivalent:"}));
    // An empty vector has no last element, so the test must stop here before calling back().
    ASSERT_FALSE(inner.events.empty());
    EXPECT_TRUE(inner.events.back().flags & NSEventModifierFlagCommand);
    EXPECT_TRUE(inner.events.back().flags & 0x8); // the left command key
}

TEST_F(NSEventTest, UnhandledEscapeBecomesCancelOperationOnTheWindow)
{
    win.handles = {"cancelOperation:"};
    NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", nullptr, 53, 0);
    // The window sees the escape key first as a key down. Only because that goes unhandled does it
    // turn into the cancel command.
    EXPECT_EQ(Inputs(), (Log{"window keyDown:", "window cancelOperation:"}));
}

TEST_F(NSEventTest, ModifierChangesArriveAsFlagsChangedAndFollowKeyState)
{
    NSEventTestInjectModifiers(NSEventModifierFlagShift);
    EXPECT_TRUE(CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, 56));
    EXPECT_FALSE(CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, 55));
    // The call takes the complete set of held modifiers, not a change. Shift is in both sets, so
    // just Command is new and a single further event arrives, with key code 55.
    NSEventTestInjectModifiers(NSEventModifierFlagShift | NSEventModifierFlagCommand);
    EXPECT_TRUE(CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, 55));
    ASSERT_EQ(win.events.size(), 2u);
    EXPECT_EQ(win.events[0].selector, "flagsChanged:");
    // The flags also carry bits that tell the left key from the right one. The mask removes them,
    // so the comparison sees the modifier alone.
    EXPECT_EQ(win.events[0].flags & NSEventModifierFlagDeviceIndependentFlagsMask, NSEventModifierFlagShift);
    EXPECT_EQ(win.events[0].keyCode, 56);
    EXPECT_EQ(win.events[1].flags & NSEventModifierFlagDeviceIndependentFlagsMask,
              NSEventModifierFlagShift | NSEventModifierFlagCommand);
    EXPECT_EQ(win.events[1].keyCode, 55);
    EXPECT_EQ(Msg<NSUInteger>(ClassObject("NSEvent"), "modifierFlags"),
              NSEventModifierFlagShift | NSEventModifierFlagCommand);

    // Shift is held at this point through key 56. Its right-hand counterpart, key 60, has a state
    // of its own and still reads as up.
    EXPECT_FALSE(CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, 60));
    EXPECT_TRUE(NSEventTestSetRightKey(60, true));
    EXPECT_TRUE(CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, 60));
    EXPECT_TRUE(NSEventTestSetRightKey(60, false));
    EXPECT_FALSE(CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, 60));
    EXPECT_TRUE(NSEventTestSetRightKey(61, true));
    // Pressing the right-hand key also sets the general modifier flag, not just the state of that
    // key.
    EXPECT_TRUE(Msg<NSUInteger>(ClassObject("NSEvent"), "modifierFlags") & NSEventModifierFlagOption);
    // Key 12 is not a right-hand modifier key, so the call refuses it.
    EXPECT_FALSE(NSEventTestSetRightKey(12, true));
}

// The selectors the probe received, in order.
std::vector<std::string> Selectors(const Probe& probe)
{
    // Read from the probe's own events and not from the shared log, so lines of other views do not
    // mix in and clearing events is enough to start afresh.
    std::vector<std::string> selectors;
    for (const Probe::Received& r : probe.events)
        selectors.push_back(r.selector);
    return selectors;
}

// Front is both the tracked view and the owner of its areas. It handles the tracking messages
// itself, so they do not climb any further.
class NSTrackingAreaTest : public NSEventTest
{
protected:
    void SetUp() override
    {
        NSEventTest::SetUp();
        front.handles = {"mouseEntered:", "mouseExited:", "mouseMoved:", "cursorUpdate:"};
    }
    id AddArea(NSUInteger options)
    {
        id area = Msg<id>(ClassObject("NSTrackingArea"), "alloc");
        // The rectangle is in front's own coordinates and covers the whole view, so the area is
        // entered and left together with front.
        area = Msg<id>(area, "initWithRect:options:owner:userInfo:", CGRectMake(0, 0, 200, 100), options, frontView,
                       static_cast<id>(nullptr));
        Msg(frontView, "addTrackingArea:", area);
        // The view holds the area from here on. The returned pointer is borrowed and must not be
        // used after the area is removed from the view.
        Msg(area, "release");
        return area;
    }
    // Outside front, into front, within it, out again; drags use the left button.
    void Cross(bool drag)
    {
        NSEventType type = drag ? NSEventTypeLeftMouseDragged : NSEventTypeMouseMoved;
        // The press lands on back, outside front, so a drag belongs to back for its whole length
        // while the tracking area is crossed.
        if (drag)
            Mouse(backView, NSEventTypeLeftMouseDown, CGPointMake(10, 150));
        Mouse(backView, type, CGPointMake(20, 150));
        Mouse(frontView, type, CGPointMake(150, 50));
        Mouse(frontView, type, CGPointMake(160, 60));
        Mouse(backView, type, CGPointMake(20, 150));
        if (drag)
            Mouse(backView, NSEventTypeLeftMouseUp, CGPointMake(20, 150));
    }
    // Includes tracking during drags, which DragsReportOnlyWhenEnabledDuringDrags relies on when
    // it takes that bit away.
    static constexpr NSUInteger kOptions = 1603;
    using Strings = std::vector<std::string>;
};

TEST_F(NSTrackingAreaTest, EnteringMovingAndLeavingReachTheOwner)
{
    id area = AddArea(kOptions);
    EXPECT_EQ(Msg<NSUInteger>(area, "options"), kOptions);
    EXPECT_EQ(Msg<id>(area, "owner"), frontView);
    id areas = Msg<id>(frontView, "trackingAreas");
    ASSERT_EQ(Msg<NSUInteger>(areas, "count"), 1u);
    EXPECT_EQ(Msg<id>(areas, "objectAtIndex:", NSUInteger(0)), area);
    Cross(false);
    // Each step gives front one message. The first point inside counts as entering and not also as
    // moving, and the step out gives just the exit.
    EXPECT_EQ(Selectors(front), (Strings{"mouseEntered:", "mouseMoved:", "mouseExited:"}));
    EXPECT_EQ(front.events[0].type, NSEventTypeMouseEntered);
    EXPECT_EQ(front.events[1].type, NSEventTypeMouseMoved);
    EXPECT_EQ(front.events[2].type, NSEventTypeMouseExited);
}

TEST_F(NSTrackingAreaTest, DragsReportOnlyWhenEnabledDuringDrags)
{
    AddArea(kOptions);
    Cross(true);
    // Movement within the area is reported as mouseMoved: even while the button is down.
    EXPECT_EQ(Selectors(front), (Strings{"mouseEntered:", "mouseMoved:", "mouseExited:"}));
    front.events.clear();
    // The old area has to go first, as it would keep reporting the drag and hide the missing
    // option of the new one.
    Msg(frontView, "removeTrackingArea:", Msg<id>(Msg<id>(frontView, "trackingAreas"), "objectAtIndex:", NSUInteger(0)));
    AddArea(kOptions & ~NSUInteger(NSTrackingEnabledDuringMouseDrag));
    Cross(true);
    EXPECT_TRUE(front.events.empty());
}

TEST_F(NSTrackingAreaTest, RemovedOrHiddenAreasReportNothing)
{
    id area = AddArea(kOptions | NSTrackingCursorUpdate);
    Mouse(frontView, NSEventTypeMouseMoved, CGPointMake(150, 50));
    // One move into the area gives two messages, the entry before the cursor update.
    EXPECT_EQ(Selectors(front), (Strings{"mouseEntered:", "cursorUpdate:"}));
    Msg(frontView, "removeTrackingArea:", area);
    // Cleared after the removal, so the check below covers the crossing that follows and nothing
    // sent earlier.
    front.events.clear();
    Cross(false);
    EXPECT_TRUE(front.events.empty());

    AddArea(kOptions);
    // The area stays attached here; hiding the view is enough to silence it.
    Msg(frontView, "setHidden:", YES);
    Cross(false);
    EXPECT_TRUE(front.events.empty());
}

// An area active in the key window (or when its view is first responder) tracks only then;
// always active and active-in-the-application areas track in any window.
TEST_F(NSTrackingAreaTest, ActivityOptionsDecideWhenAnAreaTracks)
{
    struct SCase
    {
        NSUInteger activity;
        bool key;
        bool firstResponder;
        bool tracks;
    };
    // Being first responder is not sufficient by itself: the window has to be key as well, so that
    // option appears with each half missing and then with both present.
    for (const SCase& c : {SCase{NSTrackingActiveInKeyWindow, false, false, false},
                           SCase{NSTrackingActiveInKeyWindow, true, false, true},
                           SCase{NSTrackingActiveWhenFirstResponder, true, false, false},
                           SCase{NSTrackingActiveWhenFirstResponder, false, true, false},
                           SCase{NSTrackingActiveWhenFirstResponder, true, true, true},
                           SCase{NSTrackingActiveAlways, false, false, true},
                           SCase{NSTrackingActiveInActiveApp, false, false, true}})
    {
        SCOPED_TRACE(testing::Message() << c.activity << (c.key ? " key" : "") << (c.firstResponder ? " first" : ""));
        id other = NewWindow(CGRectMake(0, 0, 50, 50));
        // Set before the next call, since a view that does not accept the role cannot be given it.
        // In the other cases nil takes it away again.
        front.acceptsFirstResponder = c.firstResponder;
        Msg<BOOL>(window, "makeFirstResponder:", c.firstResponder ? frontView : static_cast<id>(nullptr));
        Msg(c.key ? window : other, "makeKeyWindow");
        id area = AddArea(NSTrackingMouseEnteredAndExited | c.activity);
        front.events.clear();
        Mouse(frontView, NSEventTypeMouseMoved, CGPointMake(150, 50));
        // From the second pass on the pointer already rests at this point. A new area still
        // reports an entry, because it has not seen the pointer inside before.
        EXPECT_EQ(Selectors(front), c.tracks ? Strings{"mouseEntered:"} : Strings{});
        // Without the removal, areas of earlier passes would go on tracking and add their own
        // entries to later cases.
        Msg(frontView, "removeTrackingArea:", area);
        Msg(other, "close");
    }
}

TEST_F(NSEventTest, CursorsAreDistinctSingletonsAndSetChangesTheCurrentOne)
{
    NSCursorTestReset();
    id cls = ClassObject("NSCursor");
    const char* names[] = {"arrowCursor",       "pointingHandCursor",        "crosshairCursor",
                           "resizeUpCursor",    "resizeLeftRightCursor",     "resizeUpDownCursor",
                           "operationNotAllowedCursor", "IBeamCursor",        "openHandCursor"};
    std::vector<id> cursors;
    for (const char* name : names)
    {
        id cursor = Msg<id>(cls, name);
        // Asking twice must give the same object, and the next check compares it with the cursors
        // gathered so far, so no two names share one.
        EXPECT_EQ(Msg<id>(cls, name), cursor) << name;
        EXPECT_EQ(std::count(cursors.begin(), cursors.end(), cursor), 0) << name;
        cursors.push_back(cursor);
    }
    // After the reset the arrow, first in the list, is the current cursor. Index 7 used below is
    // the I-beam.
    EXPECT_EQ(Msg<id>(cls, "currentCursor"), cursors[0]);
    Msg(cursors[7], "set");
    EXPECT_EQ(Msg<id>(cls, "currentCursor"), cursors[7]);
    EXPECT_STREQ(NSCursorTestCurrentName(), "IBeamCursor");
    CFRelease(cursors[7]); // immortal: releasing does nothing
    EXPECT_EQ(Msg<id>(cls, "IBeamCursor"), cursors[7]);
    // The current cursor is shared by the process, so the change is undone for the tests that
    // follow.
    NSCursorTestReset();
}

TEST_F(NSEventTest, EventForAClosedWindowIsDropped)
{
    // The old pointer is kept just to be passed to the injection. Clearing the member keeps
    // TearDown from closing the window a second time.
    id closed = window;
    Msg(window, "close");
    window = nullptr;
    // Closing may itself write to the log, and the check below is about the injected event alone.
    log.clear();
    EXPECT_FALSE(NSEventTestInjectMouse(reinterpret_cast<NSWindow*>(closed), NSEventTypeLeftMouseDown,
                                        CGPointMake(1, 1), 1, 0));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(NSEventTestInjectKey(NSEventTypeKeyDown, "a", nullptr, 0, 0)); // no key window
}

} // namespace

#pragma once

// A window with one view that keeps the last input event it was sent, for the tests of the
// framework's events, and a class pair (base and run-time subclass) that records which
// implementation got a message.

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>

#include "Platform/AppKitTestFixture.h"
#include "Support/EventTestSupport.h"

#include <string>
#include <vector>

namespace GUIEventTest {

using ObjcTest::Msg;

// What the recording classes were sent: "Base selector" or "Sub selector".
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// The last input event (retained) a recorder view got.
inline id& LastEvent()
{
    static id event = nil;
    return event;
}

namespace Impl {

inline void Keep(id self, SEL sel, id event)
{
    (void)self;
    if (LastEvent())
        Msg(LastEvent(), "release");
    LastEvent() = event ? Msg<id>(event, "retain") : nil;
    Log().push_back(std::string("Recorder ") + sel_getName(sel));
}

inline BOOL Yes(id, SEL)
{
    return YES;
}

inline constexpr const char* kInputMessages[] = {"mouseDown:",      "mouseUp:",        "rightMouseDown:",
                                                 "rightMouseUp:",   "otherMouseDown:", "otherMouseUp:",
                                                 "mouseDragged:",   "scrollWheel:",    "keyDown:",
                                                 "keyUp:",          "flagsChanged:"};

inline void BaseVoid(id, SEL sel)
{
    Log().push_back(std::string("Base ") + sel_getName(sel));
}

inline void BaseObject(id, SEL sel, id)
{
    Log().push_back(std::string("Base ") + sel_getName(sel));
}

inline void BaseBool(id, SEL sel, BOOL value)
{
    Log().push_back(std::string("Base ") + sel_getName(sel) + (value ? " YES" : " NO"));
}

inline BOOL BaseAnswerYes(id, SEL sel)
{
    Log().push_back(std::string("Base ") + sel_getName(sel));
    return YES;
}

inline BOOL BaseShouldClose(id, SEL sel, id)
{
    Log().push_back(std::string("Base ") + sel_getName(sel));
    return NO;
}

inline id BaseHitTest(id self, SEL sel, CGPoint point)
{
    Log().push_back(std::string("Base ") + sel_getName(sel) + " " + std::to_string(int(point.x)) + "," +
                    std::to_string(int(point.y)));
    return self;
}

inline void BaseDraw(id, SEL sel, CGRect rect)
{
    Log().push_back(std::string("Base ") + sel_getName(sel) + " " + std::to_string(int(rect.size.width)));
}

inline void SubVoid(id, SEL sel)
{
    Log().push_back(std::string("Sub ") + sel_getName(sel));
}

} // namespace Impl

// An NSView subclass that takes the first responder and keeps its input events.
inline Class RecorderClass()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSView"), "GUIEventTestRecorderView", 0);
        ObjcTest::Add(c, "acceptsFirstResponder", Impl::Yes, "c@:");
        for (const char* message : Impl::kInputMessages)
            ObjcTest::Add(c, message, Impl::Keep, "v@:@");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

// A base class whose methods record themselves, and a subclass (as a run-time class of the
// framework would be) that overrides only "viewDidHide".
inline Class BaseClass()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSView"), "GUIEventTestBaseView", 0);
        ObjcTest::Add(c, "viewDidHide", Impl::BaseVoid, "v@:");
        for (const char* message : {"keyDown:", "keyUp:", "mouseDown:", "mouseUp:", "rightMouseDown:",
                                    "rightMouseUp:", "scrollWheel:", "mouseMoved:", "mouseDragged:"})
            ObjcTest::Add(c, message, Impl::BaseObject, "v@:@");
        ObjcTest::Add(c, "setEnabled:", Impl::BaseBool, "v@:c");
        ObjcTest::Add(c, "becomeFirstResponder", Impl::BaseAnswerYes, "c@:");
        ObjcTest::Add(c, "windowShouldClose:", Impl::BaseShouldClose, "c@:@");
        ObjcTest::Add(c, "hitTest:", Impl::BaseHitTest, "@@:{CGPoint=dd}");
        ObjcTest::Add(c, "drawRect:", Impl::BaseDraw, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        ObjcTest::Add(c, "someNotification:", Impl::BaseObject, "v@:@");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

inline Class SubClass()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(BaseClass(), "GUIEventTestSubView", 0);
        ObjcTest::Add(c, "viewDidHide", Impl::SubVoid, "v@:");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

inline id NewObject(Class cls)
{
    return Msg<id>(Msg<id>(reinterpret_cast<id>(cls), "alloc"), "init");
}

// A key window (300 x 200 content) whose first responder is a recorder view filling it.
class EventWindowTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        NSEventTestReset();
        Log().clear();
        window = AppKitTest::NewWindow(CGRectMake(100, 100, 300, 200));
        view = Msg<id>(Msg<id>(reinterpret_cast<id>(RecorderClass()), "alloc"), "initWithFrame:",
                       CGRectMake(0, 0, 300, 200));
        Msg(Msg<id>(window, "contentView"), "addSubview:", view);
        Msg(view, "release");
        Msg(window, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
        Msg<BOOL>(window, "makeFirstResponder:", view);
    }
    void TearDown() override
    {
        if (LastEvent())
            Msg(LastEvent(), "release");
        LastEvent() = nil;
        Msg(window, "close");
        NSEventTestReset();
        AppKitTestBase::TearDown();
    }

    // The event of a key down with these characters.
    NSEvent* KeyDown(const char* characters, NSUInteger modifiers = 0, const char* ignoring = nullptr)
    {
        NSEventTestInjectKey(NSEventTypeKeyDown, characters, ignoring, 0, modifiers);
        return static_cast<NSEvent*>(LastEvent());
    }
    NSEvent* Modifiers(NSUInteger modifiers)
    {
        NSEventTestInjectModifiers(modifiers);
        return static_cast<NSEvent*>(LastEvent());
    }
    NSEvent* Scroll(double deltaX, double deltaY, bool precise)
    {
        EventTest::Scroll(view, CGPointMake(10, 10), deltaX, deltaY, precise);
        return static_cast<NSEvent*>(LastEvent());
    }
    NSEvent* Mouse(NSEventType type, CGPoint point)
    {
        EventTest::Mouse(view, type, point);
        return static_cast<NSEvent*>(LastEvent());
    }

    id window = nil;
    id view = nil;
};

} // namespace GUIEventTest

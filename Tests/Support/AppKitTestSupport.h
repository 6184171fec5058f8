/*
 * Builds view, window and panel classes with the Objective-C runtime; their methods are plain C++
 * functions that find a Probe through a pointer held in each object. A test fills in a Probe and
 * hands it to NewView or NewWindow, and the kit's messages then arrive at the functions in Impl.
 * Depending on the message, these log it, record its details, take their answer from the Probe's
 * flags or send it on to the superclass. The Probe stays with the test, which reads the results
 * from it.
 */
#pragma once

// Views and windows for the application kit's tests and scenes: run-time subclasses that
// record the messages they get and draw plain rectangles.

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>

#include "../Platform/ObjcTestSupport.h"

#include <set>
#include <string>
#include <vector>

namespace AppKitTest {

using ObjcTest::Msg;

// Rectangles are returned in memory: x86_64 needs the _stret form.
template <typename... A>
CGRect MsgRect(const void* receiver, const char* selector, A... args)
{
    return ObjcTest::MsgStret<CGRect>(static_cast<id>(const_cast<void*>(receiver)), selector, args...);
}

// Sends to the superclass of cls.
template <typename R = void, typename... A>
R MsgSuper(id receiver, Class cls, const char* selector, A... args)
{
    return ObjcTest::MsgSuper<R>(receiver, class_getSuperclass(cls), selector, args...);
}

using ObjcTest::ClassObject;

struct Color
{
    double r = 0, g = 0, b = 0, a = 1;
};

// What a probe view or window does and what it was sent.
struct Probe
{
    std::vector<std::string>* log = nullptr; // shared by the probes of a test
    std::string name;
    bool flipped = false;
    bool fills = false;
    Color fill;
    CGRect marker = CGRectZero; // drawn in markerColor at the view's own coordinates
    Color markerColor{0, 0, 0, 1};
    bool acceptsFirstResponder = false;
    bool acceptsFirstMouse = false; // the click that makes its window key reaches it
    bool refusesToResign = false;
    bool canBecomeKey = true;
    int shouldClose = -1; // -1: the window does not answer "windowShouldClose:"
    std::vector<CGRect> rectsBeingDrawn; // of the last drawRect:
    CGRect drawRect = CGRectZero;        // its argument
    int draws = 0;
    // Spelled as full selectors, colon included, such as "keyDown:"; "performKeyEquivalent:" is
    // looked up here too.
    std::set<std::string> handles; // input messages taken; the others go on to the superclass

    struct Received
    {
        std::string selector;
        NSEventType type = 0;
        NSInteger clickCount = 0;
        CGPoint location{};
        NSUInteger flags = 0;
        unsigned short keyCode = 0;
        double deltaY = 0;
        bool precise = false;
    };
    std::vector<Received> events; // input messages received

    void Note(const std::string& what) const
    {
        // With the name "a", a draw adds "a drawRect:". Probes that share a log leave one sequence
        // across all their objects.
        if (log)
            log->push_back(name + " " + what);
    }
};

inline Probe* ProbeOf(id object)
{
    // Stays null for an object made without a probe, so callers check before use.
    void* probe = nullptr;
    object_getInstanceVariable(object, "probe", &probe);
    return static_cast<Probe*>(probe);
}

namespace Impl {

// Declared ahead because the two sides need each other: ViewClass takes the addresses of the
// functions below, while ViewNoted and Dealloc ask ViewClass where the superclass lookup starts.
inline Class ViewClass();
inline Class WindowClass(bool panel);

inline void FillRect(const CGRect& rect, const Color& c)
{
    // The colour comes back autoreleased, so drawing needs a pool around it.
    id color = Msg<id>(ClassObject("NSColor"), "colorWithCalibratedRed:green:blue:alpha:", c.r, c.g, c.b, c.a);
    Msg(color, "setFill");
    NSRectFill(rect);
}

inline BOOL IsFlipped(id self, SEL)
{
    Probe* p = ProbeOf(self);
    return p && p->flipped ? YES : NO;
}

inline void DrawRect(id self, SEL, CGRect rect)
{
    Probe* p = ProbeOf(self);
    if (!p)
        return;
    ++p->draws;
    p->drawRect = rect;
    const CGRect* rects = nullptr;
    NSInteger count = 0;
    Msg(self, "getRectsBeingDrawn:count:", &rects, &count);
    // Copied at once, since the array belongs to the view and holds only while it draws. Each draw
    // replaces the former list, whereas draws keeps counting.
    p->rectsBeingDrawn.assign(rects, rects + count);
    p->Note("drawRect:");
    // Covers the whole bounds, not just the rectangle asked for, and comes before the marker so
    // that the marker stays on top.
    if (p->fills)
        FillRect(MsgRect(self, "bounds"), p->fill);
    if (!CGRectIsEmpty(p->marker))
        FillRect(p->marker, p->markerColor);
}

inline void Noted(id self, SEL sel)
{
    if (Probe* p = ProbeOf(self))
        p->Note(sel_getName(sel));
}

inline void ViewNoted(id self, SEL sel)
{
    // The superclass acts first, so this entry stands after anything its work caused to be logged.
    MsgSuper(self, ViewClass(), sel_getName(sel));
    Noted(self, sel);
}

inline void WindowNoted(id self, SEL sel)
{
    // One function serves both the window and the panel class, so the lookup starts from the
    // object's own class. This relies on that class being the very one registered here.
    MsgSuper(self, object_getClass(self), sel_getName(sel));
    Noted(self, sel);
}

inline void Dealloc(id self, SEL sel)
{
    // Noted first, because the object and its pointer to the probe are gone once the superclass
    // has finished. The probe must still be alive at this point.
    Noted(self, sel);
    MsgSuper(self, ViewClass(), "dealloc");
}

inline void WindowDealloc(id self, SEL sel)
{
    Noted(self, sel);
    MsgSuper(self, object_getClass(self), "dealloc");
}

inline BOOL AcceptsFirstResponder(id self, SEL sel)
{
    Probe* p = ProbeOf(self);
    if (p)
        p->Note(sel_getName(sel));
    return p && p->acceptsFirstResponder ? YES : NO;
}

inline BOOL AcceptsFirstMouse(id self, SEL, id)
{
    Probe* p = ProbeOf(self);
    return p && p->acceptsFirstMouse ? YES : NO;
}

inline BOOL BecomeFirstResponder(id self, SEL sel)
{
    Noted(self, sel);
    return YES;
}

inline BOOL ResignFirstResponder(id self, SEL sel)
{
    Probe* p = ProbeOf(self);
    if (p)
        p->Note(sel_getName(sel));
    return p && p->refusesToResign ? NO : YES;
}

inline BOOL CanBecomeKeyWindow(id self, SEL)
{
    Probe* p = ProbeOf(self);
    // A missing probe counts as willing here, whereas AcceptsFirstResponder and AcceptsFirstMouse
    // answer NO without one.
    return !p || p->canBecomeKey ? YES : NO;
}

inline BOOL WindowShouldClose(id self, SEL sel, id)
{
    Probe* p = ProbeOf(self);
    if (p)
        p->Note(sel_getName(sel));
    // Only 0 refuses; the initial -1, a 1 and a missing probe all give YES.
    return p && p->shouldClose == 0 ? NO : YES;
}

// An input message: noted and recorded; passed on to the superclass unless the probe takes it.
inline void Input(id self, SEL sel, id event)
{
    Probe* p = ProbeOf(self);
    std::string name = sel_getName(sel);
    if (p)
    {
        p->Note(name);
        Probe::Received r;
        r.selector = name;
        // The argument need not be an event: cancelOperation: carries its sender. In that case the
        // selector alone is recorded and the other fields stay zero.
        if (event && Msg<BOOL>(event, "isKindOfClass:", ClassObject("NSEvent")))
        {
            r.type = Msg<NSEventType>(event, "type");
            r.clickCount = Msg<NSInteger>(event, "clickCount");
            // A CGPoint is two doubles, 16 bytes, and comes back in registers on x86_64, so the
            // plain form serves where a CGRect of 32 bytes needs MsgRect.
            r.location = Msg<CGPoint>(event, "locationInWindow");
            r.flags = Msg<NSUInteger>(event, "modifierFlags");
            r.keyCode = Msg<unsigned short>(event, "keyCode");
            r.deltaY = Msg<double>(event, "deltaY");
            r.precise = Msg<BOOL>(event, "hasPreciseScrollingDeltas");
        }
        // Recorded before the check below, so the list shows what arrived, whether or not the
        // probe took it.
        p->events.push_back(r);
        if (p->handles.count(name))
            return;
    }
    MsgSuper(self, object_getClass(self), name.c_str(), event);
}

// YES tells the kit that the key was taken; otherwise the superclass's answer stands. Unlike
// Input, this leaves only a log entry and adds nothing to events.
inline BOOL PerformKeyEquivalent(id self, SEL sel, id event)
{
    Probe* p = ProbeOf(self);
    std::string name = sel_getName(sel);
    if (p)
    {
        p->Note(name);
        if (p->handles.count(name))
            return YES;
    }
    return MsgSuper<BOOL>(self, object_getClass(self), name.c_str(), event);
}

// Added to the view class and to both window classes. Each selector must take exactly one object
// argument, as Input's signature and the "v@:@" encoding expect.
inline constexpr const char* kInputMessages[] = {
    "mouseDown:",   "mouseDragged:", "mouseUp:",     "rightMouseDown:", "rightMouseDragged:", "rightMouseUp:",
    "otherMouseDown:", "otherMouseDragged:", "otherMouseUp:", "mouseMoved:", "mouseEntered:", "mouseExited:",
    "cursorUpdate:", "scrollWheel:", "keyDown:", "keyUp:", "flagsChanged:", "cancelOperation:",
};

template <typename F>
void Add(Class cls, const char* selector, F* implementation, const char* types)
{
    // The cast drops the function's type, so nothing checks that its parameters agree with the
    // selector and the encoding; the caller must match all three.
    class_addMethod(cls, sel_registerName(selector), reinterpret_cast<IMP>(implementation), types);
}

inline Class ViewClass()
{
    // Made once and kept, since the runtime refuses a second class of the same name.
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSView"), "AppKitTestProbeView", 0);
        // A variable can be added only between allocating and registering the class. The 3 is the
        // alignment as a power of two: 2^3 = 8 bytes, a pointer on x86_64.
        class_addIvar(c, "probe", sizeof(void*), 3, "^v");
        Add(c, "isFlipped", IsFlipped, "c@:");
        Add(c, "drawRect:", DrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        Add(c, "viewDidMoveToWindow", ViewNoted, "v@:");
        Add(c, "viewDidHide", ViewNoted, "v@:");
        Add(c, "viewDidUnhide", ViewNoted, "v@:");
        Add(c, "dealloc", Dealloc, "v@:");
        Add(c, "acceptsFirstResponder", AcceptsFirstResponder, "c@:");
        Add(c, "acceptsFirstMouse:", AcceptsFirstMouse, "c@:@");
        Add(c, "becomeFirstResponder", BecomeFirstResponder, "c@:");
        Add(c, "resignFirstResponder", ResignFirstResponder, "c@:");
        for (const char* message : kInputMessages)
            Add(c, message, Input, "v@:@");
        Add(c, "performKeyEquivalent:", PerformKeyEquivalent, "c@:@");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

inline Class WindowClass(bool panel)
{
    auto make = [](const char* super, const char* name) {
        Class c = objc_allocateClassPair(objc_getClass(super), name, 0);
        class_addIvar(c, "probe", sizeof(void*), 3, "^v");
        Add(c, "becomeKeyWindow", WindowNoted, "v@:");
        Add(c, "resignKeyWindow", WindowNoted, "v@:");
        Add(c, "canBecomeKeyWindow", CanBecomeKeyWindow, "c@:");
        Add(c, "windowShouldClose:", WindowShouldClose, "c@:@");
        Add(c, "dealloc", WindowDealloc, "v@:");
        for (const char* message : kInputMessages)
            Add(c, message, Input, "v@:@");
        objc_registerClassPair(c);
        return c;
    };
    // Both classes are registered on the first call, whichever one is asked for.
    static Class window = make("NSWindow", "AppKitTestProbeWindow");
    static Class panelClass = make("NSPanel", "AppKitTestProbePanel");
    return panel ? panelClass : window;
}

} // namespace Impl

// A probe view (retain count 1). The probe must outlive the view or be detached.
inline id NewView(CGRect frame, Probe* probe = nullptr)
{
    id view = Msg<id>(reinterpret_cast<id>(Impl::ViewClass()), "alloc");
    // Set before the initialiser runs, so that messages sent during it already reach the probe.
    object_setInstanceVariable(view, "probe", probe);
    return Msg<id>(view, "initWithFrame:", frame);
}

// A probe window of the content size at the origin (retain count 1, released when closed).
inline id NewWindow(CGRect content, NSUInteger style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable,
                    Probe* probe = nullptr, bool panel = false)
{
    id window = Msg<id>(reinterpret_cast<id>(Impl::WindowClass(panel)), "alloc");
    object_setInstanceVariable(window, "probe", probe);
    return Msg<id>(window, "initWithContentRect:styleMask:backing:defer:", content, style,
                   NSUInteger(NSBackingStoreBuffered), YES);
}

// Returns the Probe by value: keep it in a variable that outlives the view before passing its
// address on. The log is only pointed to and must live as long.
inline Probe Filled(const std::string& name, Color fill, std::vector<std::string>* log = nullptr)
{
    Probe probe;
    probe.name = name;
    probe.log = log;
    probe.fills = true;
    probe.fill = fill;
    return probe;
}

// An autorelease pool for one scope.
class Pool
{
public:
    Pool() : m_pool(Msg<id>(Msg<id>(ClassObject("NSAutoreleasePool"), "alloc"), "init")) {}
    // Draining may deallocate a view autoreleased in this scope, which then still notes its
    // dealloc, so declare the probe before the pool.
    ~Pool() { Msg(m_pool, "drain"); }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

private:
    id m_pool;
};

} // namespace AppKitTest

// Input events: the event object, the injected pointer and modifier state, and the routing
// of events through the application, the window and the responder chain.

#include <AppKit/AppKitTestHooks.h>
#include <CoreGraphics/CGEventSource.h>
#include <mach/mach_time.h>

#include "AppKit/AppKitInternal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace PlatformImpl {

namespace {

// Holds an event's data outside the Objective-C object. Fields that a type of event doesn't fill
// keep their zero defaults, so for example deltaX of a key event reads 0. The two strings are
// owned and released in EventDealloc.
struct EventState
{
    NSEventType type = 0;
    NSUInteger flags = 0;
    id characters = nullptr;          // retained
    id charactersIgnoring = nullptr;  // retained
    unsigned short keyCode = 0;
    NSInteger clickCount = 0;
    NSInteger button = 0;
    CGPoint location{};
    id window = nullptr; // not retained: events live for one delivery
    double deltaX = 0;
    double deltaY = 0;
    bool precise = false;
    double timestamp = 0;
};

// Laid over the instance itself: isa has to come first, and the class is registered with this
// struct's size so that the state pointer fits behind it.
struct EventObject
{
    Class isa;
    EventState* state;
};

} // namespace

OBJC_BUILTIN_CLASS(NSEvent, "NSEvent", NSObject, NSObject, sizeof(EventObject), 0);

namespace {

// Device-dependent modifier bits, left and right keys.
constexpr NSUInteger kLeftControl = 0x1, kLeftShift = 0x2, kRightShift = 0x4, kLeftCommand = 0x8,
                     kRightCommand = 0x10, kLeftOption = 0x20, kRightOption = 0x40, kRightControl = 0x2000;

constexpr unsigned short kEscapeKey = 53;

struct ModifierKey
{
    CGKeyCode key;
    NSUInteger flag;
    NSUInteger deviceBit;
    bool right;
};

// A row's index is also its bit in s_rightKeys: right Shift is row 3, so its bit is 1 << 3 = 8.
// CurrentFlags, CGEventSourceKeyState and NSEventTestSetRightKey all rely on that. Row order also
// decides which key NSEventTestInjectModifiers reports. Caps Lock has device bit 0, so OR-ing it
// in adds nothing.
constexpr ModifierKey kModifierKeys[] = {
    {55, NSEventModifierFlagCommand, kLeftCommand, false}, {54, NSEventModifierFlagCommand, kRightCommand, true},
    {56, NSEventModifierFlagShift, kLeftShift, false},     {60, NSEventModifierFlagShift, kRightShift, true},
    {58, NSEventModifierFlagOption, kLeftOption, false},   {61, NSEventModifierFlagOption, kRightOption, true},
    {59, NSEventModifierFlagControl, kLeftControl, false}, {62, NSEventModifierFlagControl, kRightControl, true},
    {57, NSEventModifierFlagCapsLock, 0, false},
};

// Pointer and modifier state; read from any thread, changed by the injecting (main) thread.
constinit std::atomic<double> s_mouseX{0};
// Both coordinates are in screen space; SetMouseLocation converts them from the window's.
constinit std::atomic<double> s_mouseY{0};
// Bit n stands for button index n of kMouseKinds: left and right held together read 1 | 2 = 3.
constinit std::atomic<NSUInteger> s_buttons{0};
constinit std::atomic<NSUInteger> s_flags{0};      // device-independent, injected
constinit std::atomic<unsigned> s_rightKeys{0};    // bit per right-hand key in kModifierKeys

// Mouse capture: the view (retained) that got each button's down, per window. Main thread.
struct Capture
{
    id window;
    id target[3];
    bool swallowed[3]; // the press made the window key and its view refused the first mouse
};

// Allocated on the heap and not freed, so no destructor runs at exit while late code may still use
// the list.
std::vector<Capture>& Captures()
{
    static auto* captures = new std::vector<Capture>;
    return *captures;
}

// Finds the window's entry or appends an empty one, so a window has at most one. The reference
// points into the vector: it holds only until another entry is added or one is erased, so don't
// keep it across a message that may do either.
Capture& CaptureEntry(id window)
{
    for (Capture& c : Captures())
        if (c.window == window)
            return c;
    Captures().push_back({window, {nullptr, nullptr, nullptr}, {false, false, false}});
    return Captures().back();
}

id& CaptureOf(id window, NSInteger button)
{
    return CaptureEntry(window).target[button];
}

bool& SwallowedOf(id window, NSInteger button)
{
    return CaptureEntry(window).swallowed[button];
}

// Checks neither the class nor null. Code that receives an event from outside compares its class
// with NSEvent_class before calling this.
EventState& E(id event)
{
    return *reinterpret_cast<EventObject*>(event)->state;
}

// Combined flags: injected flags with their left-key bits, plus the right-hand keys held.
NSUInteger CurrentFlags()
{
    NSUInteger flags = s_flags.load();
    NSUInteger result = flags;
    unsigned right = s_rightKeys.load();
    for (size_t i = 0; i < std::size(kModifierKeys); ++i)
    {
        // Left keys have no state of their own and are inferred from the injected flags; right
        // keys add the general flag as well as their own bit. With nothing injected and right
        // Shift held, the result is Shift | 0x4; with Shift injected too, it is Shift | 0x2 | 0x4.
        const ModifierKey& k = kModifierKeys[i];
        if (k.right && (right & (1u << i)))
            result |= k.flag | k.deviceBit;
        else if (!k.right && (flags & k.flag))
            result |= k.deviceBit;
    }
    return result;
}

// For flags passed in by a caller: each general flag is taken as its left key, so Shift becomes
// Shift | 0x2. Right keys held in s_rightKeys aren't consulted, unlike in CurrentFlags.
NSUInteger WithDeviceBits(NSUInteger flags)
{
    NSUInteger result = flags;
    for (const ModifierKey& k : kModifierKeys)
        if (!k.right && (flags & k.flag))
            result |= k.deviceBit;
    return result;
}

// Seconds from the mach clock: ticks * numer / denom gives nanoseconds. With a timebase of 125/3,
// 24,000,000 ticks are 1e9 ns, or 1 s. Converting to double first keeps the product from
// overflowing an integer.
double Now()
{
    mach_timebase_info_data_t info{};
    mach_timebase_info(&info);
    return double(mach_absolute_time()) * info.numer / info.denom / 1e9;
}

// The caller owns the string returned. Null text gives null, as does text that isn't valid UTF-8.
id NewString(const char* text)
{
    return text ? AsId(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8)) : nullptr;
}

// Returns an event the caller owns; Inject consumes that reference. The state is attached right
// after alloc because the accessors dereference it unchecked.
id NewEvent(NSEventType type, id window)
{
    id event = Send<id>(&NSEvent_class, Sel("alloc"));
    auto* object = reinterpret_cast<EventObject*>(event);
    object->state = new EventState;
    object->state->type = type;
    object->state->window = window;
    object->state->timestamp = Now();
    return event;
}

// ---- NSEvent -------------------------------------------------------------------------------

void EventDealloc(id self, SEL sel)
{
    auto* object = reinterpret_cast<EventObject*>(self);
    if (EventState* s = object->state)
    {
        if (s->characters)
            CFRelease(s->characters);
        if (s->charactersIgnoring)
            CFRelease(s->charactersIgnoring);
        delete s;
        object->state = nullptr;
    }
    // Goes last, since the superclass's dealloc frees the object that held the state pointer.
    SendSuper(self, &NSEvent_class, sel);
}

bool IsKeyEvent(const EventState& s)
{
    return s.type == NSEventTypeKeyDown || s.type == NSEventTypeKeyUp || s.type == NSEventTypeFlagsChanged;
}

NSEventType Type(id self, SEL)
{
    return E(self).type;
}

NSUInteger ModifierFlags(id self, SEL)
{
    return E(self).flags;
}

// Returns the event's own reference without a retain; a caller that wants the string beyond the
// event's life must retain it.
id Characters(id self, SEL)
{
    return E(self).characters;
}

id CharactersIgnoringModifiers(id self, SEL)
{
    return E(self).charactersIgnoring;
}

// Other kinds of event answer 0, which is also a real key's code, so check the type before relying
// on the value.
unsigned short KeyCode(id self, SEL)
{
    return IsKeyEvent(E(self)) ? E(self).keyCode : 0;
}

NSInteger ClickCount(id self, SEL)
{
    return E(self).clickCount;
}

NSInteger ButtonNumber(id self, SEL)
{
    return E(self).button;
}

CGPoint LocationInWindow(id self, SEL)
{
    return E(self).location;
}

id EventWindow(id self, SEL)
{
    return E(self).window;
}

double DeltaX(id self, SEL)
{
    return E(self).deltaX;
}

double DeltaY(id self, SEL)
{
    return E(self).deltaY;
}

BOOL HasPreciseScrollingDeltas(id self, SEL)
{
    return E(self).precise ? YES : NO;
}

double Timestamp(id self, SEL)
{
    return E(self).timestamp;
}

CGPoint ClassMouseLocation(id, SEL)
{
    return CGPointMake(s_mouseX.load(), s_mouseY.load());
}

NSUInteger ClassPressedMouseButtons(id, SEL)
{
    return s_buttons.load();
}

// CurrentFlags is masked after the right keys are merged in: right Option held alone still reports
// Option here, but without its left or right bit.
NSUInteger ClassModifierFlags(id, SEL)
{
    return CurrentFlags() & NSEventModifierFlagDeviceIndependentFlagsMask;
}

void RegisterEventClass()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class cls = &NSEvent_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "dealloc", EventDealloc, "v@:");
    AddMethod(cls, "type", Type, "Q@:");
    AddMethod(cls, "modifierFlags", ModifierFlags, "Q@:");
    AddMethod(cls, "characters", Characters, "@@:");
    AddMethod(cls, "charactersIgnoringModifiers", CharactersIgnoringModifiers, "@@:");
    AddMethod(cls, "keyCode", KeyCode, "S@:");
    AddMethod(cls, "clickCount", ClickCount, "q@:");
    AddMethod(cls, "buttonNumber", ButtonNumber, "q@:");
    AddMethod(cls, "locationInWindow", LocationInWindow, "{CGPoint=dd}@:");
    AddMethod(cls, "window", EventWindow, "@@:");
    AddMethod(cls, "deltaX", DeltaX, "d@:");
    AddMethod(cls, "deltaY", DeltaY, "d@:");
    // The scrolling deltas share the plain deltas' functions, so both pairs read the same fields.
    AddMethod(cls, "scrollingDeltaX", DeltaX, "d@:");
    AddMethod(cls, "scrollingDeltaY", DeltaY, "d@:");
    AddMethod(cls, "hasPreciseScrollingDeltas", HasPreciseScrollingDeltas, "c@:");
    AddMethod(cls, "timestamp", Timestamp, "d@:");
    // Class methods go on the metaclass. The instance method modifierFlags answers for one event,
    // the class method of the same name for the current state.
    AddMethod(&NSEvent_meta, "mouseLocation", ClassMouseLocation, "{CGPoint=dd}@:");
    AddMethod(&NSEvent_meta, "pressedMouseButtons", ClassPressedMouseButtons, "Q@:");
    AddMethod(&NSEvent_meta, "modifierFlags", ClassModifierFlags, "Q@:");
}

// The initializer runs the registration when the program's static objects are set up; the value
// itself only serves to trigger it.
[[maybe_unused]] const bool s_registered = (RegisterEventClass(), true);

// ---- Routing ---------------------------------------------------------------------------------

// Button index (0 left, 1 right, 2 other) and the message of a mouse event type; -1 when the
// type is not a button event.
struct MouseKind
{
    NSEventType type;
    NSInteger button;
    int phase; // 0 down, 1 drag, 2 up
    const char* selector;
};

constexpr MouseKind kMouseKinds[] = {
    {NSEventTypeLeftMouseDown, 0, 0, "mouseDown:"},
    {NSEventTypeLeftMouseDragged, 0, 1, "mouseDragged:"},
    {NSEventTypeLeftMouseUp, 0, 2, "mouseUp:"},
    {NSEventTypeRightMouseDown, 1, 0, "rightMouseDown:"},
    {NSEventTypeRightMouseDragged, 1, 1, "rightMouseDragged:"},
    {NSEventTypeRightMouseUp, 1, 2, "rightMouseUp:"},
    {NSEventTypeOtherMouseDown, 2, 0, "otherMouseDown:"},
    {NSEventTypeOtherMouseDragged, 2, 1, "otherMouseDragged:"},
    {NSEventTypeOtherMouseUp, 2, 2, "otherMouseUp:"},
};

// Null means that the type isn't a button event. The result points into a constant table, so it
// outlives the event it was looked up for.
const MouseKind* KindOf(NSEventType type)
{
    for (const MouseKind& k : kMouseKinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

// Null when the window has no content view or the hit test finds nothing; the mouse and scroll
// paths then use the window itself as receiver.
id HitView(id window, CGPoint location)
{
    id content = Send<id>(window, Sel("contentView"));
    return content ? Send<id>(content, Sel("hitTest:"), location) : nullptr;
}

id FirstResponderOf(id window)
{
    id responder = Send<id>(window, Sel("firstResponder"));
    return responder ? responder : window;
}

// A press picks its target by hit test and records it per window and button. Drags and the release
// then go to that target wherever the pointer is, so a view that got the down also sees the up
// when the pointer has left it.
void DeliverMouse(id window, id event, const MouseKind& kind)
{
    SEL sel = Sel(kind.selector);
    if (kind.phase == 0)
    {
        // Hit testing comes before the window is made key, as the view found decides whether the
        // activating click counts.
        id hit = HitView(window, E(event).location);
        bool firstMouse = false;
        if (!Send<BOOL>(window, Sel("isKeyWindow")) && Send<BOOL>(window, Sel("canBecomeKeyWindow")))
        {
            Send(window, Sel("makeKeyWindow"));
            firstMouse = true;
        }
        // The click that makes the window key reaches the view only when it accepts first mouse;
        // otherwise the press, its drags and its release are dropped.
        const bool swallow = firstMouse && hit && !Send<BOOL>(hit, Sel("acceptsFirstMouse:"), event);
        // Focus moves before the press is delivered, so a view handling its mouse down is already
        // first responder if the window agreed. A swallowed click leaves the focus alone.
        if (!swallow && hit && Send<BOOL>(hit, Sel("acceptsFirstResponder")))
            Send<BOOL>(window, Sel("makeFirstResponder:"), hit);
        id target = swallow ? nullptr : hit ? hit : window;
        // This retain belongs to the capture and is dropped after the release is delivered, or by
        // the next press of the same button if no release came.
        if (target)
            Send(target, Sel("retain"));
        id& captured = CaptureOf(window, kind.button);
        // A target is still recorded here when the previous press had no release. The new one was
        // retained first, so pressing the same view again can't free it in between.
        if (captured)
            Send(captured, Sel("release"));
        captured = target;
        SwallowedOf(window, kind.button) = swallow;
        // Sent after the capture is stored, so that a drag or release handled inside the view's
        // mouse down, as in a nested tracking loop, finds its target.
        if (target)
            Send(target, sel, event);
        return;
    }
    bool& swallowed = SwallowedOf(window, kind.button);
    if (swallowed)
    {
        // Only the release ends the swallowing. In a window that wasn't key, a refused press sets
        // the flag, its drags return here and its release clears it; the next press finds the
        // window key and is delivered.
        if (kind.phase == 2)
            swallowed = false;
        return;
    }
    id& captured = CaptureOf(window, kind.button);
    // The target is copied out and the capture settled before any message goes out, because a
    // handler can change the list. A release takes over the capture's reference and a drag adds
    // one of its own; either way one reference is held during the call and dropped at the end.
    id target = captured;
    if (kind.phase == 2)
        captured = nullptr;
    else if (target)
        Send(target, Sel("retain"));
    // Without a recorded press, the drag or release goes to whatever lies under the pointer now.
    if (!target)
    {
        id hit = HitView(window, E(event).location);
        Send(hit ? hit : window, sel, event);
        return;
    }
    Send(target, sel, event);
    Send(target, Sel("release"));
}

void WindowSendEvent(id self, SEL cmd, id event)
{
    CheckMainThread(self, cmd);
    if (!event || object_getClass(event) != &NSEvent_class)
        return;
    EventState& s = E(event);
    if (const MouseKind* kind = KindOf(s.type))
    {
        // Copied because s lies inside the event, which may be gone once the release below is
        // sent. kind stays valid, as it points into the constant table.
        CGPoint location = s.location;
        Send(event, Sel("retain"));
        DeliverMouse(self, event, *kind);
        Send(event, Sel("release"));
        // Tracking areas are updated after the view has handled the drag. The handler may have
        // closed the window, hence the check.
        if (kind->phase == 1 && WindowIsAlive(self))
            FeedTrackingAreas(self, location, true);
        return;
    }
    switch (s.type)
    {
    // Moves go only to the tracking areas; no mouseMoved: is sent from here.
    case NSEventTypeMouseMoved:
        FeedTrackingAreas(self, s.location, false);
        break;
    // Scrolling goes to the view under the pointer, regardless of first responder or mouse
    // capture.
    case NSEventTypeScrollWheel:
    {
        id hit = HitView(self, s.location);
        Send(hit ? hit : self, Sel("scrollWheel:"), event);
        break;
    }
    case NSEventTypeKeyDown:
    {
        id content = Send<id>(self, Sel("contentView"));
        // Command keys are offered to the content view first. A YES ends delivery; otherwise the
        // key goes on to the first responder like a plain one.
        if ((s.flags & NSEventModifierFlagCommand) && content &&
            Send<BOOL>(content, Sel("performKeyEquivalent:"), event))
            break;
        Send(FirstResponderOf(self), Sel("keyDown:"), event);
        break;
    }
    case NSEventTypeKeyUp:
        Send(FirstResponderOf(self), Sel("keyUp:"), event);
        break;
    case NSEventTypeFlagsChanged:
        Send(FirstResponderOf(self), Sel("flagsChanged:"), event);
        break;
    default:
        break;
    }
}

// The window's own keyDown: at the end of the chain: Escape becomes cancelOperation:, Return
// clicks the default button.
void WindowKeyDown(id self, SEL sel, id event)
{
    // Escape is recognised by its key code, whatever characters the event carries, while Return is
    // recognised by its text, which must be exactly a carriage return. If no default button takes
    // the Return, the event goes on to the superclass.
    if (event && object_getClass(event) == &NSEvent_class && E(event).keyCode == kEscapeKey)
    {
        Send(self, Sel("cancelOperation:"), self);
        return;
    }
    if (event && object_getClass(event) == &NSEvent_class && Utf8Of(E(event).characters) == "\r" &&
        WindowPerformDefaultButton(self))
        return;
    SendSuper(self, &NSWindow_class, sel, event);
}

// Decides what a modal session blocks: events outside these types still reach the other windows.
bool IsInputEvent(const EventState& s)
{
    return KindOf(s.type) || IsKeyEvent(s) || s.type == NSEventTypeMouseMoved || s.type == NSEventTypeScrollWheel;
}

EventInterceptor& Interceptor()
{
    static EventInterceptor interceptor;
    return interceptor;
}

// During a modal window's session, mouse and key events of the other windows are dropped.
void ApplicationSendEvent(id, SEL, id event)
{
    if (!event || object_getClass(event) != &NSEvent_class || !E(event).window)
        return;
    if (Interceptor())
    {
        // Calling a copy keeps the running function alive if it installs another interceptor,
        // which would otherwise destroy it in mid-call.
        const EventInterceptor interceptor = Interceptor(); // it may replace itself
        // True consumes the event. This comes before the modal test, so the interceptor also sees
        // events that a modal session would drop.
        if (interceptor(event))
            return;
    }
    id modal = ModalSessionWindow();
    if (modal && E(event).window != modal && IsInputEvent(E(event)))
        return;
    // A press of a button or a key hides the tooltip shown.
    const NSEventType type = E(event).type;
    // Reached only by events that passed the modal test, so a press on a blocked window leaves the
    // tooltip up.
    if (type == NSEventTypeLeftMouseDown || type == NSEventTypeRightMouseDown || type == NSEventTypeOtherMouseDown ||
        type == NSEventTypeKeyDown)
        HideToolTip();
    Send(E(event).window, Sel("sendEvent:"), event);
}

// Responder defaults: pass the message to the next responder.
void PassToNext(id self, SEL sel, id argument)
{
    // One function serves every name in kPassedMessages, because it forwards the selector it was
    // called with. The message ends quietly where there is no next responder.
    if (id next = Send<id>(self, Sel("nextResponder")))
        Send(next, sel, argument);
}

// The default for performKeyEquivalent:. NO lets WindowSendEvent go on to keyDown:.
BOOL AnswerNo(id, SEL, id)
{
    return NO;
}

// A name added here must take one object and return nothing, to match PassToNext and its type
// string.
constexpr const char* kPassedMessages[] = {
    "mouseDown:",      "mouseDragged:",      "mouseUp:",        "rightMouseDown:", "rightMouseDragged:",
    "rightMouseUp:",   "otherMouseDown:",    "otherMouseDragged:", "otherMouseUp:", "mouseMoved:",
    "mouseEntered:",   "mouseExited:",       "cursorUpdate:",   "scrollWheel:",    "keyDown:",
    "keyUp:",          "flagsChanged:",      "cancelOperation:",
};

// Delivers an injected event through the application; false when it was dropped.
bool Inject(id window, id event, const char* what)
{
    // Consumes the caller's reference to the event on both paths, so the event must not be used
    // after this call.
    if (!window || !WindowIsAlive(window))
    {
        fprintf(stderr, "AppKit: %s event for a window that is not open: dropped\n", what);
        Send(event, Sel("release"));
        return false;
    }
    Send(Send<id>(objc_getClass("NSApplication"), Sel("sharedApplication")), Sel("sendEvent:"), event);
    Send(event, Sel("release"));
    // True says that the application was sent the event, not that a view got it: an interceptor, a
    // modal session or a swallowed press may still have stopped it.
    return true;
}

void SetMouseLocation(id window, CGPoint location)
{
    CGPoint screen = Send<CGPoint>(window, Sel("convertBaseToScreen:"), location);
    s_mouseX.store(screen.x);
    s_mouseY.store(screen.y);
}

} // namespace

void RegisterResponderEventMethods(Class responder)
{
    for (const char* name : kPassedMessages)
        AddMethod(responder, name, PassToNext, "v@:@");
    AddMethod(responder, "performKeyEquivalent:", AnswerNo, "c@:@");
}

void RegisterWindowEventMethods(Class window)
{
    AddMethod(window, "sendEvent:", WindowSendEvent, "v@:@");
    AddMethod(window, "keyDown:", WindowKeyDown, "v@:@");
}

void RegisterApplicationEventMethods(Class application)
{
    AddMethod(application, "sendEvent:", ApplicationSendEvent, "v@:@");
}

// Returns the previous interceptor so that the caller can put it back; passing an empty one turns
// interception off.
EventInterceptor SetEventInterceptor(EventInterceptor interceptor)
{
    std::swap(Interceptor(), interceptor);
    return interceptor;
}

// Only builds the event and leaves delivery to the caller, who owns it. The flags are the current
// ones, and the click count and button stay 0.
id NewInputEvent(NSUInteger type, id window, CGPoint location)
{
    id event = NewEvent(type, window);
    E(event).location = location;
    E(event).flags = CurrentFlags();
    return event;
}

void EventsForgetWindow(id window)
{
    auto& captures = Captures();
    for (auto it = captures.begin(); it != captures.end(); ++it)
        if (it->window == window)
        {
            // The entry is copied and erased before any target is released, since a release can
            // run a view's dealloc and lead back into this list. The erase also invalidates the
            // iterator, hence the return straight after.
            Capture c = *it;
            captures.erase(it);
            for (id target : c.target)
                if (target && target != window)
                    Send(target, Sel("release"));
            return;
        }
}

} // namespace PlatformImpl

using namespace PlatformImpl;

// Only the keys of kModifierKeys are tracked; others read as up. Left keys and Caps Lock follow
// the injected flags and right keys their own bits: with only right Shift set, key 60 is down and
// 56 is up. The source state argument is ignored.
extern "C" bool CGEventSourceKeyState(CGEventSourceStateID, CGKeyCode key)
{
    NSUInteger flags = s_flags.load();
    unsigned right = s_rightKeys.load();
    for (size_t i = 0; i < std::size(kModifierKeys); ++i)
    {
        const ModifierKey& k = kModifierKeys[i];
        if (k.key == key)
            return k.right ? (right & (1u << i)) != 0 : (flags & k.flag) != 0;
    }
    return false;
}

extern "C" bool NSEventTestInjectMouse(NSWindow* window, NSEventType type, CGPoint location, NSInteger clickCount,
                                       NSEventModifierFlags modifiers)
{
    const MouseKind* kind = KindOf(type);
    if (!kind && type != NSEventTypeMouseMoved)
    {
        fprintf(stderr, "NSEventTestInjectMouse: type %lu is not a mouse event\n", (unsigned long)type);
        abort();
    }
    id w = AsId(window);
    id event = NewEvent(type, w);
    EventState& s = E(event);
    s.location = location;
    // Only presses and releases carry a click count; drags and moves report 0.
    s.clickCount = kind && kind->phase != 1 ? clickCount : 0;
    s.button = kind ? kind->button : 0;
    // These modifiers apply to this event alone. s_flags isn't changed, so the class method
    // modifierFlags may answer differently during delivery.
    s.flags = WithDeviceBits(modifiers);
    if (w && WindowIsAlive(w))
    {
        // Pointer and buttons are updated before delivery, so a handler that asks the NSEvent
        // class sees the new state: the right button's down sets bit value 2, and its up has
        // already cleared it. A window that isn't open leaves all of this untouched.
        SetMouseLocation(w, location);
        if (kind && kind->phase == 0)
            s_buttons.fetch_or(NSUInteger(1) << kind->button);
        else if (kind && kind->phase == 2)
            s_buttons.fetch_and(~(NSUInteger(1) << kind->button));
    }
    return Inject(w, event, "mouse");
}

extern "C" bool NSEventTestInjectScroll(NSWindow* window, CGPoint location, double deltaX, double deltaY,
                                        bool precise)
{
    id w = AsId(window);
    id event = NewEvent(NSEventTypeScrollWheel, w);
    EventState& s = E(event);
    s.location = location;
    s.deltaX = deltaX;
    s.deltaY = deltaY;
    s.precise = precise;
    // Scroll events take no modifiers from the caller and carry the injected and right-hand keys
    // held now.
    s.flags = CurrentFlags();
    if (w && WindowIsAlive(w))
        SetMouseLocation(w, location);
    return Inject(w, event, "scroll");
}

extern "C" bool NSEventTestInjectKey(NSEventType type, const char* characters, const char* charactersIgnoringModifiers,
                                     unsigned short keyCode, NSEventModifierFlags modifiers)
{
    if (type != NSEventTypeKeyDown && type != NSEventTypeKeyUp)
    {
        fprintf(stderr, "NSEventTestInjectKey: type %lu is not a key event\n", (unsigned long)type);
        abort();
    }
    // Keys go to the key window. Without one, Inject reports the event as dropped and returns
    // false.
    id window = KeyWindow();
    id event = NewEvent(type, window);
    EventState& s = E(event);
    // Null text becomes an empty string, and the text without modifiers falls back to the plain
    // text when it isn't given.
    s.characters = NewString(characters ? characters : "");
    s.charactersIgnoring = NewString(charactersIgnoringModifiers ? charactersIgnoringModifiers
                                                                 : (characters ? characters : ""));
    s.keyCode = keyCode;
    s.flags = WithDeviceBits(modifiers);
    return Inject(window, event, "key");
}

extern "C" bool NSEventTestInjectModifiers(NSEventModifierFlags modifiers)
{
    // The exchange yields the old flags for the comparison below and stores the new ones before
    // the event reads them. They stay in force even if no key window takes the event.
    NSUInteger old = s_flags.exchange(modifiers & NSEventModifierFlagDeviceIndependentFlagsMask);
    unsigned short keyCode = 0;
    // The event names one key, the first changed in table order. Going from Shift to Shift and
    // Command gives 55; letting go of Shift gives 56; pressing both at once gives only 55. With no
    // change the code stays 0 and the event is still sent.
    for (const ModifierKey& k : kModifierKeys)
        if (!k.right && ((old ^ modifiers) & k.flag))
        {
            keyCode = k.key;
            break;
        }
    id window = KeyWindow();
    id event = NewEvent(NSEventTypeFlagsChanged, window);
    E(event).flags = CurrentFlags();
    E(event).keyCode = keyCode;
    return Inject(window, event, "modifier");
}

// Changes the state without sending an event. Key 61 is row 5, so it sets or clears bit value 32.
// Left keys, Caps Lock and unknown keys return false; the first two are set through
// NSEventTestInjectModifiers.
extern "C" bool NSEventTestSetRightKey(CGKeyCode key, bool down)
{
    for (size_t i = 0; i < std::size(kModifierKeys); ++i)
        if (kModifierKeys[i].right && kModifierKeys[i].key == key)
        {
            if (down)
                s_rightKeys.fetch_or(1u << i);
            else
                s_rightKeys.fetch_and(~(1u << i));
            return true;
        }
    return false;
}

extern "C" void NSEventTestReset(void)
{
    s_mouseX.store(0);
    s_mouseY.store(0);
    s_buttons.store(0);
    s_flags.store(0);
    s_rightKeys.store(0);
    auto& captures = Captures();
    // Each call erases the front window's entry, so the list shrinks on every pass and the loop
    // ends. The interceptor isn't reset here.
    while (!captures.empty())
        EventsForgetWindow(captures.front().window);
}

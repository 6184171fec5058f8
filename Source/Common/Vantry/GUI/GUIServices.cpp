/*
 * Drives AppKit through runtime sends (ObjCSend with Sel and ClassObject), so ownership is manual:
 * what alloc or retain gave needs a matching Release. Alerts are built by NewAlert, run modally
 * and released, with an optional run-loop timer that ends the session early. System colours are
 * converted to RGB and packed into an int, with a drawn pixel as the last resort. Parent,
 * visibility, size and opacity calls ask the framework object first and fall back to Cocoa. Point
 * conversions go through window coordinates and flip between Cocoa's bottom-left origin and the
 * framework's top-left one.
 */
#include "Vantry/GUI/GUIServices.h"

#include <CoreGraphics/CGEventSource.h>

#include <cstdint>
#include <memory>

#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/Conversions.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/GUI/IWindow.h"
#include "Vantry/GUI/NativeViewOperations.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/Graphics/CBitmap.h"

namespace Vantry::GUI {

using namespace Private;

namespace {

// A class is itself an object, so the result can receive class methods such as "alloc". An
// unregistered name gives nil.
id ClassObject(const char* name)
{
    return reinterpret_cast<id>(objc_getClass(name));
}

// Gives up one reference; null is accepted, so callers need no check of their own.
void Release(const void* object)
{
    if (object)
        ObjCSend(object, Sel("release"));
}

void SetAlertText(id alert, const char* selector, const char* text)
{
    NSString* string = NSStringFromUTF8(text);
    ObjCSend<void, id>(alert, Sel(selector), string);
    // Balances the reference held since NSStringFromUTF8; the alert keeps its own text.
    Release(string);
}

// A new alert (release it) with its texts and style; call inside a pool.
id NewAlert(const char* text, const char* title, NSInteger style)
{
    id alert = ObjCSend<id>(ObjCSend<id>(ClassObject("NSAlert"), Sel("alloc")), Sel("init"));
    SetAlertText(alert, "setInformativeText:", text);
    SetAlertText(alert, "setMessageText:", title);
    ObjCSend<void, NSUInteger>(alert, Sel("setAlertStyle:"), NSUInteger(style));
    return alert;
}

void ShowSimpleMessageBox(const char* text, const char* title, NSInteger style)
{
    // Collects the autoreleased objects of the modal run; the alert is not among them and is
    // released by hand.
    CAutoreleasePoolGuard pool;
    id alert = NewAlert(text, title, style);
    ObjCSend<NSInteger>(alert, Sel("runModal"));
    Release(alert);
}

// Requests number their styles differently from NSAlertStyle: 2 becomes critical, 3 warning, and
// 0, 1 or an unknown value informational.
NSInteger AlertStyleOfRequest(std::int32_t style)
{
    switch (style)
    {
        case 2:
            return NSAlertStyleCritical;
        case 3:
            return NSAlertStyleWarning;
        default:
            return NSAlertStyleInformational;
    }
}

// Ends the alert's modal session with -1: the alert runs with "runModal", so ending a
// sheet would leave it open.
void OnMessageBoxTimeout(CFRunLoopTimerRef, void* info)
{
    id alert = static_cast<id>(info);
    id application = ObjCSend<id>(ClassObject("NSApplication"), Sel("sharedApplication"));
    ObjCSend<void, NSInteger>(application, Sel("stopModalWithCode:"), -1);
    id window = ObjCSend<id>(alert, Sel("window"));
    ObjCSend<void, id>(window, Sel("orderOut:"), nil);
    ObjCSend(window, Sel("close"));
}

// A run loop serves only the timers of its current mode. "runModal" uses the modal panel mode, so
// a timer in the default mode alone would not fire while the alert is open. The casts rely on
// NSString and CFString being interchangeable.
CFStringRef const kTimerModes[] = {
    kCFRunLoopDefaultMode,
    reinterpret_cast<CFStringRef>(NSModalPanelRunLoopMode),
    reinterpret_cast<CFStringRef>(NSEventTrackingRunLoopMode),
};

// Starts the timeout of an alert about to run. The caller owns the timer and hands it to
// RemoveMessageBoxTimer on the same thread, since both use the current run loop.
CFRunLoopTimerRef AddMessageBoxTimer(id alert, std::int32_t seconds)
{
    CFRunLoopTimerContext context{};
    // The context has no retain callback, so the timer does not keep the alert alive: the alert
    // must outlive it.
    context.info = alert;
    // An interval of 0 makes the timer fire once, at now plus the given seconds.
    CFRunLoopTimerRef timer = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + seconds, 0, 0, 0,
                                                   OnMessageBoxTimeout, &context);
    if (!timer)
        return nullptr;
    id runLoop = ObjCSend<id>(ClassObject("NSRunLoop"), Sel("currentRunLoop"));
    auto loop = reinterpret_cast<CFRunLoopRef>(ObjCSend<void*>(runLoop, Sel("getCFRunLoop")));
    for (CFStringRef mode : kTimerModes)
        CFRunLoopAddTimer(loop, timer, mode);
    return timer;
}

// Undoes AddMessageBoxTimer and drops the reference from its creation. Null means no timer was
// started; one that has already fired can still be passed.
void RemoveMessageBoxTimer(CFRunLoopTimerRef timer)
{
    if (!timer)
        return;
    id runLoop = ObjCSend<id>(ClassObject("NSRunLoop"), Sel("currentRunLoop"));
    auto loop = reinterpret_cast<CFRunLoopRef>(ObjCSend<void*>(runLoop, Sel("getCFRunLoop")));
    for (CFStringRef mode : kTimerModes)
        CFRunLoopRemoveTimer(loop, timer, mode);
    CFRelease(timer);
}

// Indexed by cursor kind, so the order is fixed. Kinds without a cursor of their own here repeat
// "arrowCursor".
constexpr const char* kCursorMethods[] = {
    "arrowCursor",           "pointingHandCursor",   "crosshairCursor",           "arrowCursor",
    "resizeUpCursor",        "resizeLeftRightCursor", "resizeLeftRightCursor",    "resizeUpDownCursor",
    "arrowCursor",           "arrowCursor",          "operationNotAllowedCursor", "arrowCursor",
    "IBeamCursor",           "openHandCursor",
};

// Indexed by colour kind; GetSystemColor's range check must match the number of entries.
constexpr const char* kColorMethods[] = {"textColor", "textBackgroundColor", "windowBackgroundColor",
                                         "controlBackgroundColor"};

// Each component must be 0 to 255, or it spills into its neighbour. Red 255, green 128, blue 0
// gives 255 + 32768 = 33023, or 0x0080FF.
int PackColor(int red, int green, int blue)
{
    return red | (green << 8) | (blue << 16);
}

// Scales a component of 0 to 1 and cuts off the fraction: 0.5 gives 127.5, hence 127. The colour
// must already be in an RGB space, as NSColor raises an exception for these selectors otherwise.
int ComponentOf(id color, const char* selector)
{
    return static_cast<int>(ObjCSend<double>(color, Sel(selector)) * 255);
}

// Draws the colour into one pixel and reads it (pattern colours convert to no RGB space).
int DrawnColor(id color)
{
    Graphics::CDIBBitmap bitmap(Core::C2DSize(1, 1), 32);
    CGContextRef context = bitmap.GetNativeContext();
    // Declared after the bitmap, so it is destroyed before the bitmap it reads.
    const std::unique_ptr<const Graphics::IRGBPixelAccess> pPixels(bitmap.GetPixelAccess());
    if (!context || !pPixels)
        return 0;
    CAutoreleasePoolGuard pool;
    id graphicsContext = ObjCSend<id, void*, BOOL>(ClassObject("NSGraphicsContext"),
                                                   Sel("graphicsContextWithGraphicsPort:flipped:"), context, NO);
    if (!graphicsContext)
        return 0;
    // The current graphics context is shared by the thread's drawing, so it is saved here and put
    // back right after the fill.
    id previous = ObjCSend<id>(ClassObject("NSGraphicsContext"), Sel("currentContext"));
    ObjCSend<void, id>(ClassObject("NSGraphicsContext"), Sel("setCurrentContext:"), graphicsContext);
    ObjCSend(color, Sel("setFill"));
    NSRectFill(NSMakeRect(0, 0, 1, 1));
    ObjCSend<void, id>(ClassObject("NSGraphicsContext"), Sel("setCurrentContext:"), previous);
    const Graphics::RGBColor pixel = pPixels->GetPixel(Core::C2DPoint(0, 0));
    return PackColor(pixel.red, pixel.green, pixel.blue);
}

} // namespace

void ShowInfoMessageBox(NSView*, const char* text, const char* title)
{
    ShowSimpleMessageBox(text, title, NSAlertStyleInformational);
}

void ShowWarningMessageBox(NSView*, const char* text, const char* title)
{
    ShowSimpleMessageBox(text, title, NSAlertStyleWarning);
}

void ShowErrorMessageBox(NSView*, const char* text, const char* title)
{
    ShowSimpleMessageBox(text, title, NSAlertStyleCritical);
}

int ShowMessageBoxWithButtons(const CMessageBoxRequest& request)
{
    CAutoreleasePoolGuard pool;
    id alert = NewAlert(request.text, request.title, AlertStyleOfRequest(request.style));
    // Keeps the loop inside the four-element array: a count of 6 gives 4, and -2 gives 0.
    const int buttons = request.buttonCount < 0 ? 0 : (request.buttonCount > 4 ? 4 : request.buttonCount);
    for (int i = 0; i < buttons; ++i)
    {
        NSString* title = NSStringFromUTF8(request.buttons[i]);
        ObjCSend<id, id>(alert, Sel("addButtonWithTitle:"), title);
        Release(title);
    }
    CFRunLoopTimerRef timer = request.timeoutSeconds >= 1 ? AddMessageBoxTimer(alert, request.timeoutSeconds) : nullptr;
    const NSInteger result = ObjCSend<NSInteger>(alert, Sel("runModal"));
    // Must come before the alert's release, because a pending timer holds a bare pointer to it.
    RemoveMessageBoxTimer(timer);
    Release(alert);
    if (result == 0 && request.buttonCount == 0)
        return 0;
    // Cocoa numbers the buttons upwards from NSAlertFirstButtonReturn (1000): the third gives
    // 1002, hence 2. The timeout's -1 gives -1001, which is out of range and so answers -1.
    const NSInteger index = result - NSAlertFirstButtonReturn;
    return index >= 0 && index <= 3 ? static_cast<int>(index) : -1;
}

NSCursor* GetCurrentMouseCursor()
{
    return static_cast<NSCursor*>(ObjCSend<id>(ClassObject("NSCursor"), Sel("currentCursor")));
}

void SetMouseCursor(id cursor)
{
    NSCursor* pCursor = ToNSCursor(cursor);
    // Compares pointers, so a different object with the same picture is still set.
    if (pCursor && pCursor != GetCurrentMouseCursor())
        ObjCSend(pCursor, Sel("set"));
}

NSCursor* GetSystemCursor(int kind)
{
    // Kind 0 and kinds outside the table both take entry 0, so the index stays in range.
    const char* method = kind >= 1 && kind <= 13 ? kCursorMethods[kind] : kCursorMethods[0];
    id cursor = ObjCSend<id>(ClassObject("NSCursor"), Sel(method));
    // The class method's result is not owned, so the retain gives the caller a reference to
    // release.
    return static_cast<NSCursor*>(ObjCSend<id>(cursor, Sel("retain")));
}

NSCursor* LoadCursorFromFile(const char*)
{
    return nullptr;
}

Core::C2DPoint GetMouseScreenPosition()
{
    // "mouseLocation" is the position at the time of the call, with a bottom-left origin.
    return ScreenPointToFramework(ObjCSend<NSPoint>(ClassObject("NSEvent"), Sel("mouseLocation")));
}

bool IsMouseButtonDown(int button)
{
    const NSUInteger pressed = ObjCSend<NSUInteger>(ClassObject("NSEvent"), Sel("pressedMouseButtons"));
    // The cast and modulo keep the shift between 0 and 31 even for a negative number: 33 tests bit
    // 1, and -1 tests bit 31.
    return (pressed >> (static_cast<unsigned>(button) % 32u)) & 1u;
}

// Asks for the key state at the time of the call, not at the time of an event. Kinds 0, 1 and 3
// test two key codes each, so either key of the pair counts.
bool IsModifierKeyDown(int kind)
{
    auto down = [](CGKeyCode key) { return CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, key); };
    switch (kind)
    {
        case 0:
            return down(58) || down(61);
        case 1:
            return down(56) || down(60);
        case 2:
            return down(55);
        case 3:
            return down(59) || down(62);
        default:
            return false;
    }
}

int GetSystemColor(int kind)
{
    if (kind < 0 || kind > 3)
        return 0;
    CAutoreleasePoolGuard pool;
    id color = ObjCSend<id>(ClassObject("NSColor"), Sel(kColorMethods[kind]));
    // System colours may be in a named or pattern space without RGB components. The calibrated
    // space is tried first, then the device space, and a colour that fits neither is drawn.
    id converted = ObjCSend<id, id>(color, Sel("colorUsingColorSpaceName:"), NSCalibratedRGBColorSpace);
    if (!converted)
        converted = ObjCSend<id, id>(color, Sel("colorUsingColorSpaceName:"), NSDeviceRGBColorSpace);
    if (converted)
        return PackColor(ComponentOf(converted, "redComponent"), ComponentOf(converted, "greenComponent"),
                         ComponentOf(converted, "blueComponent"));
    return DrawnColor(color);
}

Graphics::RGBColor GetSystemRGBColor(int kind)
{
    // Unpacks in PackColor's order: 33023 gives red 255, green 128, blue 0. An unknown kind
    // arrives as 0 and so becomes black.
    const int bits = GetSystemColor(kind);
    return Graphics::RGBColor{static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>((bits >> 8) & 0xFF),
                              static_cast<std::uint8_t>((bits >> 16) & 0xFF)};
}

void ScreenToNativeViewPoint(NSView* view, Core::C2DPoint& point)
{
    NSWindow* window = GetNativeViewWindow(view);
    if (!window)
        return;
    if (ToNSWindow(window))
    {
        const NSPoint base =
            ObjCSend<NSPoint, NSPoint>(window, Sel("convertScreenToBase:"), FrameworkPointToScreen(point));
        point = WindowPointToFramework(window, base);
    }
    // A nil view stands for the window's own coordinates, so the point goes from window to view
    // here.
    const NSPoint inView = ObjCSend<NSPoint, NSPoint, id>(view, Sel("convertPoint:fromView:"),
                                                          FrameworkPointToWindow(window, point), nil);
    point = ViewPointToFramework(view, inView);
}

void NativeViewPointToScreen(NSView* view, Core::C2DPoint& point)
{
    NSWindow* window = GetNativeViewWindow(view);
    if (!window)
        return;
    // The reverse path: view to window first, then WindowPointToScreen finishes the conversion.
    // Without a window the point stays unchanged.
    const NSPoint inWindow =
        ObjCSend<NSPoint, NSPoint, id>(view, Sel("convertPoint:toView:"), FrameworkPointToView(view, point), nil);
    point = WindowPointToFramework(window, inWindow);
    WindowPointToScreen(window, point);
}

void WindowPointToScreen(NSWindow* window, Core::C2DPoint& point)
{
    // The parameter is replaced by the checked window; when there is none, the point is left as it
    // was.
    if (!(window = ToNSWindow(window)))
        return;
    const NSPoint screen =
        ObjCSend<NSPoint, NSPoint>(window, Sel("convertBaseToScreen:"), FrameworkPointToWindow(window, point));
    point = ScreenPointToFramework(screen);
}

void SetNativeViewParent(NSView* view, NSView* parent)
{
    IWidget* pWidget = GetWidgetOfView(view);
    IWidget* pParentWidget = GetWidgetOfView(parent);
    // Only when both views belong to widgets does the framework do the move; with one or none, the
    // Cocoa views are moved directly.
    if (pWidget && pParentWidget)
    {
        pWidget->SetParentWidget(pParentWidget);
        return;
    }
    // A null parent does not detach the view, and a view already under the parent keeps its place
    // in the order.
    if (!view || !parent || ObjCSend<id>(view, Sel("superview")) == parent)
        return;
    const Core::C2DPoint position = GetNativeViewFrameworkPosition(view);
    // The superview's reference goes with "removeFromSuperview" and could be the last one, so this
    // one carries the view over to its new parent.
    ObjCSend<id>(view, Sel("retain"));
    ObjCSend(view, Sel("removeFromSuperview"));
    ObjCSend<void, id>(parent, Sel("addSubview:"), view);
    // Applies the position read before the removal, so the view has the same coordinates in the
    // new parent, though perhaps another place on screen.
    SetNativeViewPosition(view, position);
    InvalidateNativeView(view);
    InvalidateNativeView(parent);
    Release(view);
}

bool IsNativeViewVisible(NSView* view)
{
    if (IWidget* pWidget = GetWidgetOfView(view))
        return pWidget->IsShown();
    // A null view counts as not visible, and a hidden ancestor hides the view too.
    return view && !ObjCSend<BOOL>(view, Sel("isHiddenOrHasHiddenAncestor"));
}

Core::C2DPoint GetNativeViewPosition(NSView* view)
{
    if (IWidget* pWidget = GetWidgetOfView(view))
        return pWidget->GetPosition();
    return GetNativeViewFrameworkPosition(view);
}

Core::C2DSize GetNativeViewSize(NSView* view)
{
    if (IWidget* pWidget = GetWidgetOfView(view))
        return pWidget->GetSize();
    return GetNativeViewFrameSize(view);
}

void SetNativeWindowOpacity(NSWindow* window, float opacity)
{
    if (IWindow* pWindow = GetWindowOfNativeWindow(window))
        pWindow->SetOpacity(opacity);
    else if ((window = ToNSWindow(window)))
        ObjCSend<void, double>(window, Sel("setAlphaValue:"), static_cast<double>(opacity));
}

bool IsNativeWindowOpaque(NSWindow* window)
{
    if (IWindow* pWindow = GetWindowOfNativeWindow(window))
        return pWindow->GetOpacity() == 1.0f;
    // The comparison is exact, so 0.999 is not opaque. Without a window the answer is false,
    // whereas GetNativeWindowOpacity then gives 1.
    return (window = ToNSWindow(window)) && ObjCSend<double>(window, Sel("alphaValue")) == 1.0;
}

float GetNativeWindowOpacity(NSWindow* window)
{
    if (IWindow* pWindow = GetWindowOfNativeWindow(window))
        return pWindow->GetOpacity();
    return (window = ToNSWindow(window)) ? static_cast<float>(ObjCSend<double>(window, Sel("alphaValue"))) : 1.0f;
}

Core::C2DPoint GetRectOrigin(const Core::C2DRectangle& rect)
{
    return rect.GetTopLeft();
}

} // namespace Vantry::GUI

#include "AppKit/X11/X11Presenter.h"

#include "AppKit/AppKitInternal.h"
#include "AppKit/AppKitTestHooks.h"

#include <CoreFoundation/CoreFoundation.h>
#include <objc/message.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

// Xlib's internal lock of the display (X11DisplayLock.c).
extern "C" void X11LockDisplayInternally(Display* display);

namespace PlatformImpl::X11 {

namespace {

// Events are served this often from the main run loop, in every mode.
constexpr double kServeSeconds = 0.008;
// Presses closer than this in time and distance count as one more click.
constexpr double kClickSeconds = 0.4;
constexpr int kClickDistance = 4;
// A window larger than the display moves this many pixels a serve while the pointer rests this
// close to an edge of the display that hides a part of it.
constexpr int kPanStep = 12;
constexpr int kPanEdge = 8;

struct SXWindow
{
    Window window = 0;
    GC gc = nullptr;
    int width = 0;  // pixels
    int height = 0;
    int scale = 1;
    bool mapped = false;
    CGRect content{};
    unsigned long copies = 0; // of the backing store to the window, for tests
    bool resizable = true;
    // The top-left corner on the root (pixels), as last asked or told by the server.
    int x = 0;
    int y = 0;
    // The window manager's frame around it (the root's child it is in), 0 when not reparented.
    Window frame = 0;
    EPopUp popUp = EPopUp::NoPopUp;
};

struct SPresenter
{
    bool tried = false;
    Display* display = nullptr;
    Atom deleteWindow = 0;
    Atom protocols = 0;
    Atom windowType = 0;
    Atom popUpTypes[4] = {}; // by EPopUp
    // Shown menus and lists, in the order shown: the last one holds the pointer and keyboard.
    std::vector<id> holding;
    CFRunLoopTimerRef timer = nullptr;
    std::map<id, SXWindow> windows;
    // Click counting and the buttons held.
    unsigned lastButton = 0;
    int lastX = 0;
    int lastY = 0;
    std::chrono::steady_clock::time_point lastPress{};
    NSInteger clicks = 0;
    unsigned held = 0;
    NSEventModifierFlags flags = 0;
    // The display's I/O error handler ran: no Xlib call is made on it any more.
    bool lost = false;
    // The window the pointer is in (not retained) and where the pointer is on the root.
    id pointerWindow = nullptr;
    int pointerX = 0;
    int pointerY = 0;
    unsigned pointerState = 0;
};

SPresenter& P()
{
    static SPresenter s_Presenter;
    return s_Presenter;
}

// A display that may be used.
bool Live()
{
    return P().display && !P().lost;
}

// X errors and child windows (defined at the end of the file).
void InstallErrorHandlers(Display* display);
void RemoveErrorHandlers();
// Acts on the errors seen since the last call; false when the display is lost (and now shut).
bool HandleXErrors();
// Lets go of a lost display without an Xlib call, and of its windows.
void KeepLostDisplay();
// Another client destroyed the X window: when it is a window of ours or a child window, it is
// taken as gone at the next HandleXErrors, as an error naming it would be.
void Destroyed(Window xWindow);
void TellErrorRuns();
void AdoptChildWindows(id window, Window parent);
void ForgetChildWindowsOf(id window);

template <typename R = void, typename... A>
R Send(id receiver, const char* selector, A... arguments)
{
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(receiver, sel_registerName(selector), arguments...);
}

id WindowOfX(Window xWindow)
{
    for (auto& [window, state] : P().windows)
        if (state.window == xWindow)
            return window;
    return nullptr;
}

int Scale()
{
    return ScreenScale() == 2 ? 2 : 1;
}

// Window base coordinates (points, bottom-left origin) of a pixel of the X window.
CGPoint BaseLocation(const SXWindow& w, int x, int y)
{
    return CGPointMake(double(x) / w.scale, w.content.size.height - double(y) / w.scale);
}

NSEventModifierFlags FlagsOf(unsigned state)
{
    NSEventModifierFlags flags = 0;
    if (state & ShiftMask)
        flags |= NSEventModifierFlagShift;
    if (state & ControlMask)
        flags |= NSEventModifierFlagControl;
    if (state & Mod1Mask)
        flags |= NSEventModifierFlagOption;
    if (state & Mod4Mask)
        flags |= NSEventModifierFlagCommand;
    return flags;
}

// The flag a modifier key stands for, 0 for other keys.
NSEventModifierFlags ModifierOf(KeySym symbol)
{
    switch (symbol)
    {
    case XK_Shift_L:
    case XK_Shift_R:
        return NSEventModifierFlagShift;
    case XK_Control_L:
    case XK_Control_R:
        return NSEventModifierFlagControl;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
        return NSEventModifierFlagOption;
    case XK_Super_L:
    case XK_Super_R:
        return NSEventModifierFlagCommand;
    default:
        return 0;
    }
}

struct SKey
{
    KeySym symbol;
    unsigned short code;
    unsigned character; // 0: the text X gives
};

// Keysyms to the platform's virtual key codes, and the characters Cocoa gives special keys.
const SKey kKeys[] = {
    {XK_a, 0, 0}, {XK_s, 1, 0}, {XK_d, 2, 0}, {XK_f, 3, 0}, {XK_h, 4, 0}, {XK_g, 5, 0}, {XK_z, 6, 0},
    {XK_x, 7, 0}, {XK_c, 8, 0}, {XK_v, 9, 0}, {XK_b, 11, 0}, {XK_q, 12, 0}, {XK_w, 13, 0}, {XK_e, 14, 0},
    {XK_r, 15, 0}, {XK_y, 16, 0}, {XK_t, 17, 0}, {XK_1, 18, 0}, {XK_2, 19, 0}, {XK_3, 20, 0}, {XK_4, 21, 0},
    {XK_6, 22, 0}, {XK_5, 23, 0}, {XK_equal, 24, 0}, {XK_9, 25, 0}, {XK_7, 26, 0}, {XK_minus, 27, 0},
    {XK_8, 28, 0}, {XK_0, 29, 0}, {XK_bracketright, 30, 0}, {XK_o, 31, 0}, {XK_u, 32, 0},
    {XK_bracketleft, 33, 0}, {XK_i, 34, 0}, {XK_p, 35, 0}, {XK_Return, 36, '\r'}, {XK_l, 37, 0},
    {XK_j, 38, 0}, {XK_apostrophe, 39, 0}, {XK_k, 40, 0}, {XK_semicolon, 41, 0}, {XK_backslash, 42, 0},
    {XK_comma, 43, 0}, {XK_slash, 44, 0}, {XK_n, 45, 0}, {XK_m, 46, 0}, {XK_period, 47, 0},
    {XK_Tab, 48, '\t'}, {XK_space, 49, ' '}, {XK_grave, 50, 0}, {XK_BackSpace, 51, 0x7F}, {XK_Escape, 53, 0x1B},
    {XK_KP_Enter, 76, 0x03}, {XK_Home, 115, 0xF729}, {XK_Prior, 116, 0xF72C}, {XK_Delete, 117, 0xF728},
    {XK_End, 119, 0xF72B}, {XK_Next, 121, 0xF72D}, {XK_Left, 123, 0xF702}, {XK_Right, 124, 0xF703},
    {XK_Down, 125, 0xF701}, {XK_Up, 126, 0xF700}, {XK_F1, 122, 0xF704}, {XK_F2, 120, 0xF705},
    {XK_F3, 99, 0xF706}, {XK_F4, 118, 0xF707}, {XK_F5, 96, 0xF708}, {XK_F6, 97, 0xF709}, {XK_F7, 98, 0xF70A},
    {XK_F8, 100, 0xF70B}, {XK_F9, 101, 0xF70C}, {XK_F10, 109, 0xF70D}, {XK_F11, 103, 0xF70E},
    {XK_F12, 111, 0xF70F},
};

const SKey* FindKey(KeySym symbol)
{
    const KeySym lower = (symbol >= XK_A && symbol <= XK_Z) ? symbol - XK_A + XK_a : symbol;
    for (const SKey& key : kKeys)
        if (key.symbol == lower)
            return &key;
    return nullptr;
}

std::string Utf8(unsigned code)
{
    std::string text;
    if (code < 0x80)
        text += char(code);
    else if (code < 0x800)
    {
        text += char(0xC0 | (code >> 6));
        text += char(0x80 | (code & 0x3F));
    }
    else
    {
        text += char(0xE0 | (code >> 12));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
    return text;
}

void CopyRect(SXWindow& w, cairo_surface_t* backing, int x, int y, int width, int height)
{
    Display* display = P().display;
    const int surfaceWidth = cairo_image_surface_get_width(backing);
    const int surfaceHeight = cairo_image_surface_get_height(backing);
    x = std::max(0, x);
    y = std::max(0, y);
    width = std::min(width, surfaceWidth - x);
    height = std::min(height, surfaceHeight - y);
    if (width <= 0 || height <= 0)
        return;
    cairo_surface_flush(backing);
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    // Cairo's ARGB32 rows are the 32-bit BGRX pixels of a 24-bit TrueColor visual.
    XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(cairo_image_surface_get_data(backing)), surfaceWidth,
                                 surfaceHeight, 32, cairo_image_surface_get_stride(backing));
    if (!image)
        return;
    XPutImage(display, w.window, w.gc, image, x, y, x, y, unsigned(width), unsigned(height));
    image->data = nullptr;
    XDestroyImage(image);
}

void Repaint(id window, SXWindow& w)
{
    if (cairo_surface_t* backing = WindowBackingStore(window))
        CopyRect(w, backing, 0, 0, w.width, w.height);
}

void InjectButton(id window, SXWindow& w, const XButtonEvent& event, bool press)
{
    SPresenter& p = P();
    const CGPoint location = BaseLocation(w, event.x, event.y);
    const NSEventModifierFlags flags = FlagsOf(event.state);
    if (event.button >= 4 && event.button <= 7)
    {
        if (press)
        {
            const double dy = event.button == 4 ? 1 : event.button == 5 ? -1 : 0;
            const double dx = event.button == 6 ? 1 : event.button == 7 ? -1 : 0;
            NSEventTestInjectScroll(reinterpret_cast<NSWindow*>(window), location, dx, dy, false);
        }
        return;
    }
    const unsigned bit = 1u << event.button;
    if (press)
    {
        const auto now = std::chrono::steady_clock::now();
        const bool again = event.button == p.lastButton &&
                           std::chrono::duration<double>(now - p.lastPress).count() < kClickSeconds &&
                           std::abs(event.x - p.lastX) <= kClickDistance && std::abs(event.y - p.lastY) <= kClickDistance;
        p.clicks = again ? p.clicks + 1 : 1;
        p.lastButton = event.button;
        p.lastPress = now;
        p.lastX = event.x;
        p.lastY = event.y;
        p.held |= bit;
    }
    else
        p.held &= ~bit;
    NSEventType type = NSEventTypeOtherMouseDown;
    if (event.button == Button1)
        type = press ? NSEventTypeLeftMouseDown : NSEventTypeLeftMouseUp;
    else if (event.button == Button3)
        type = press ? NSEventTypeRightMouseDown : NSEventTypeRightMouseUp;
    else
        type = press ? NSEventTypeOtherMouseDown : NSEventTypeOtherMouseUp;
    NSEventTestInjectMouse(reinterpret_cast<NSWindow*>(window), type, location, p.clicks, flags);
}

void InjectMotion(id window, SXWindow& w, int x, int y, unsigned state)
{
    const unsigned held = P().held;
    NSEventType type = NSEventTypeMouseMoved;
    if (held & (1u << Button1))
        type = NSEventTypeLeftMouseDragged;
    else if (held & (1u << Button3))
        type = NSEventTypeRightMouseDragged;
    else if (held & (1u << Button2))
        type = NSEventTypeOtherMouseDragged;
    NSEventTestInjectMouse(reinterpret_cast<NSWindow*>(window), type, BaseLocation(w, x, y), 0, FlagsOf(state));
}

// Ctrl with A, C, V, X or Z (Shift allowed) edits a text field as Command does, while a field
// editor has the keyboard focus.
bool ControlActsAsCommand(NSEventModifierFlags flags, const std::string& key)
{
    const NSEventModifierFlags others = NSEventModifierFlagCommand | NSEventModifierFlagOption;
    if (!(flags & NSEventModifierFlagControl) || (flags & others) || key.size() != 1 ||
        !std::strchr("acvxz", key[0]))
        return false;
    id window = KeyWindow();
    id responder = window ? Send<id>(window, "firstResponder") : nullptr;
    return responder && Send<BOOL>(responder, "isKindOfClass:", reinterpret_cast<id>(objc_getClass("NSTextView")));
}

void InjectKey(XKeyEvent& event, bool press)
{
    SPresenter& p = P();
    char buffer[32] = {};
    KeySym symbol = NoSymbol;
    const int length = XLookupString(&event, buffer, sizeof(buffer) - 1, &symbol, nullptr);
    if (const NSEventModifierFlags modifier = ModifierOf(symbol))
    {
        const NSEventModifierFlags flags = press ? (p.flags | modifier) : (p.flags & ~modifier);
        if (flags != p.flags)
        {
            p.flags = flags;
            NSEventTestInjectModifiers(flags);
        }
        return;
    }
    NSEventModifierFlags flags = FlagsOf(event.state);
    const SKey* pKey = FindKey(symbol);
    std::string characters;
    if (pKey && pKey->character)
        characters = Utf8(pKey->character);
    else if (length > 0)
        characters.assign(buffer, std::size_t(length));
    if (characters.empty() && !pKey)
        return;
    // Without modifiers other than Shift, the unmodified characters are the lower-case key.
    std::string ignoring = characters;
    if (!(pKey && pKey->character) && symbol != NoSymbol)
    {
        XKeyEvent plain = event;
        plain.state = 0;
        char plainBuffer[32] = {};
        const int plainLength = XLookupString(&plain, plainBuffer, sizeof(plainBuffer) - 1, nullptr, nullptr);
        if (plainLength > 0)
            ignoring.assign(plainBuffer, std::size_t(plainLength));
    }
    if (ControlActsAsCommand(flags, ignoring))
    {
        flags = (flags & ~NSEventModifierFlagControl) | NSEventModifierFlagCommand;
        characters = ignoring;
    }
    NSEventTestInjectKey(press ? NSEventTypeKeyDown : NSEventTypeKeyUp, characters.c_str(), ignoring.c_str(),
                         pKey ? pKey->code : 0xFFFF, flags);
}

// The X window's top-left corner on the root, asked of the server: a real ConfigureNotify of a
// reparented window is relative to the window manager's frame.
void RootPosition(const SXWindow& w, int& x, int& y)
{
    Display* display = P().display;
    Window child = 0;
    if (!XTranslateCoordinates(display, w.window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
    {
        x = w.x;
        y = w.y;
    }
}

// A move or resize from outside, the top-left corner at (x, y) on the root: the window follows
// the place; a window that is not resizable goes back to its size, another takes the size with
// its top-left corner where it is on the screen.
void Configure(id window, SXWindow& w, int x, int y, int width, int height)
{
    const int pointsWide = width / w.scale;
    const int pointsHigh = height / w.scale;
    const bool moved = x != w.x || y != w.y;
    bool resized = pointsWide != int(std::lround(w.content.size.width)) ||
                   pointsHigh != int(std::lround(w.content.size.height));
    w.x = x;
    w.y = y;
    if (resized && !w.resizable)
    {
        XResizeWindow(P().display, w.window, unsigned(w.width), unsigned(w.height));
        resized = false;
    }
    if (!moved && !resized)
        return;
    CGRect content = w.content;
    if (resized)
    {
        w.width = width;
        w.height = height;
        content.size = CGSizeMake(pointsWide, pointsHigh);
    }
    content.origin.x = double(x) / w.scale;
    content.origin.y = ScreenFrame().size.height - double(y) / w.scale - content.size.height;
    w.content = content;
    const CGRect frame = SendRect(window, sel_registerName("frameRectForContentRect:"), content);
    Send<void, CGRect, BOOL>(window, "setFrame:display:", frame, resized ? YES : NO);
}

// The window follows its place on the root, at the size it has.
void FollowRootPosition(id window, SXWindow& w)
{
    int x = 0;
    int y = 0;
    RootPosition(w, x, y);
    Configure(window, w, x, y, w.width, w.height);
}

// A window manager's frame took the window in: its moves are followed too, for managers that
// tell the window nothing of them.
void Reparented(SXWindow& w, Window parent)
{
    Display* display = P().display;
    const Window root = DefaultRootWindow(display);
    Window top = parent;
    while (top && top != root)
    {
        Window rootReturn = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, top, &rootReturn, &up, &children, &count))
            break;
        if (children)
            XFree(children);
        if (up == root)
            break;
        top = up;
    }
    w.frame = top == root ? 0 : top;
    if (w.frame)
        XSelectInput(display, w.frame, StructureNotifyMask);
}

// The window a window manager's frame holds.
id WindowInFrame(Window frame)
{
    for (auto& [window, state] : P().windows)
        if (frame && state.frame == frame)
            return window;
    return nullptr;
}

// Where the window manager is to put the window, and for one that is not resizable its one size.
void SetSizeHints(const SXWindow& w, int x, int y)
{
    XSizeHints hints{};
    hints.flags = PPosition | USPosition;
    hints.x = x;
    hints.y = y;
    if (!w.resizable)
    {
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = hints.max_width = w.width;
        hints.min_height = hints.max_height = w.height;
    }
    XSetWMNormalHints(P().display, w.window, &hints);
}

// The last menu or list shown holds the pointer and keyboard (reported to the window they are
// over when it is one of ours, else to the menu): a press outside every window of ours and the
// keys still reach the menu's tracking. Released when none is shown.
void HoldInput()
{
    SPresenter& p = P();
    if (!Live())
        return;
    Window holder = 0;
    for (id window : p.holding)
    {
        auto found = p.windows.find(window);
        if (found != p.windows.end() && found->second.mapped)
            holder = found->second.window;
    }
    if (!holder)
    {
        XUngrabPointer(p.display, CurrentTime);
        XUngrabKeyboard(p.display, CurrentTime);
        return;
    }
    XGrabPointer(p.display, holder, True,
                 ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XGrabKeyboard(p.display, holder, True, GrabModeAsync, GrabModeAsync, CurrentTime);
}

// The window no longer holds the input (hidden or gone).
void StopHolding(id window)
{
    SPresenter& p = P();
    auto found = std::find(p.holding.begin(), p.holding.end(), window);
    if (found == p.holding.end())
        return;
    p.holding.erase(found);
    HoldInput();
}

// A window larger than the display moves while the pointer rests at an edge of the display
// that hides a part of it, until that part shows: every part of it (its buttons) can be
// reached at the size it has.
void PanAtEdges()
{
    SPresenter& p = P();
    auto found = p.windows.find(p.pointerWindow);
    if (found == p.windows.end() || !found->second.mapped || !WindowIsAlive(p.pointerWindow))
        return;
    SXWindow& w = found->second;
    const int screen = DefaultScreen(p.display);
    const int displayWidth = DisplayWidth(p.display, screen);
    const int displayHeight = DisplayHeight(p.display, screen);
    const auto step = [](int pointer, int place, int size, int side) {
        if (size <= side)
            return 0;
        if (pointer < kPanEdge && place < 0)
            return std::min(kPanStep, -place);
        if (pointer >= side - kPanEdge && place + size > side)
            return -std::min(kPanStep, place + size - side);
        return 0;
    };
    const int dx = step(p.pointerX, w.x, w.width, displayWidth);
    const int dy = step(p.pointerY, w.y, w.height, displayHeight);
    if (dx == 0 && dy == 0)
        return;
    id window = p.pointerWindow;
    XMoveWindow(p.display, w.window, w.x + dx, w.y + dy);
    Send(window, "retain");
    Configure(window, w, w.x + dx, w.y + dy, w.width, w.height);
    // The pointer rests over what moved under it.
    if (WindowIsAlive(window))
        InjectMotion(window, w, p.pointerX - w.x, p.pointerY - w.y, p.pointerState);
    Send(window, "release");
}

void Serve()
{
    SPresenter& p = P();
    // A lost display is shut here.
    if (!p.display || !HandleXErrors())
        return;
    while (!p.lost && XPending(p.display) > 0)
    {
        XEvent event{};
        XNextEvent(p.display, &event);
        id window = WindowOfX(event.xany.window);
        if (!window && event.type == ConfigureNotify)
        {
            if (id framed = WindowInFrame(event.xany.window); framed && WindowIsAlive(framed))
            {
                Send(framed, "retain");
                FollowRootPosition(framed, p.windows[framed]);
                Send(framed, "release");
            }
            continue;
        }
        // Events of windows that are gone are dropped.
        if (!window || !WindowIsAlive(window))
            continue;
        SXWindow& w = p.windows[window];
        Send(window, "retain");
        switch (event.type)
        {
        case Expose:
            if (event.xexpose.count == 0)
                Repaint(window, w);
            break;
        case ButtonPress:
        case ButtonRelease:
            InjectButton(window, w, event.xbutton, event.type == ButtonPress);
            break;
        case MotionNotify:
            p.pointerWindow = window;
            p.pointerX = event.xmotion.x_root;
            p.pointerY = event.xmotion.y_root;
            p.pointerState = event.xmotion.state;
            InjectMotion(window, w, event.xmotion.x, event.xmotion.y, event.xmotion.state);
            break;
        case EnterNotify:
        case LeaveNotify:
            p.pointerWindow = event.type == EnterNotify ? window : nullptr;
            p.pointerX = event.xcrossing.x_root;
            p.pointerY = event.xcrossing.y_root;
            p.pointerState = event.xcrossing.state;
            if (!p.held)
                InjectMotion(window, w, event.type == EnterNotify ? event.xcrossing.x : -1,
                             event.type == EnterNotify ? event.xcrossing.y : -1, event.xcrossing.state);
            break;
        case KeyPress:
        case KeyRelease:
            InjectKey(event.xkey, event.type == KeyPress);
            break;
        case FocusIn:
            if (Send<BOOL>(window, "canBecomeKeyWindow"))
                Send(window, "makeKeyWindow");
            break;
        case ConfigureNotify:
        {
            if (event.xconfigure.window != w.window)
                break; // a child window's
            // A window manager's own (synthetic) one gives the place on the root.
            int x = event.xconfigure.x;
            int y = event.xconfigure.y;
            if (!event.xconfigure.send_event)
                RootPosition(w, x, y);
            Configure(window, w, x, y, event.xconfigure.width, event.xconfigure.height);
            break;
        }
        case DestroyNotify:
            // Of the window itself, or of a child window in it.
            Destroyed(event.xdestroywindow.window);
            break;
        case ReparentNotify:
            if (event.xreparent.window == w.window)
            {
                Reparented(w, event.xreparent.parent);
                FollowRootPosition(window, w);
            }
            break;
        case ClientMessage:
            if (Atom(event.xclient.data.l[0]) == p.deleteWindow)
                NSWindowTestPressCloseButton(reinterpret_cast<NSWindow*>(window));
            break;
        default:
            break;
        }
        Send(window, "release");
    }
    if (HandleXErrors())
    {
        PanAtEdges();
        XFlush(p.display);
    }
    TellErrorRuns();
}

void OnTimer(CFRunLoopTimerRef, void*)
{
    Serve();
}

// Top-left X position of the content on the screen, moved onto the display. A window larger
// than the display shows its top-left corner when first shown, and later keeps the place it
// was moved to as long as it covers the display.
void ScreenPosition(const CGRect& content, int scale, int& x, int& y, bool first)
{
    const CGRect screen = ScreenFrame();
    x = int(std::lround(content.origin.x * scale));
    y = int(std::lround((screen.size.height - (content.origin.y + content.size.height)) * scale));
    Display* display = P().display;
    const int screenNumber = DefaultScreen(display);
    const int width = int(std::lround(content.size.width * scale));
    const int height = int(std::lround(content.size.height * scale));
    const auto onDisplay = [first](int place, int size, int side) {
        const int room = side - size;
        return first || room >= 0 ? std::max(0, std::min(place, room)) : std::clamp(place, room, 0);
    };
    x = onDisplay(x, width, DisplayWidth(display, screenNumber));
    y = onDisplay(y, height, DisplayHeight(display, screenNumber));
}

// The window's content where the presenter put it, when that is not where it was asked to be.
void FollowPlace(id window, SXWindow& w, const CGRect& asked, int x, int y)
{
    const CGRect screen = ScreenFrame();
    const int askedX = int(std::lround(asked.origin.x * w.scale));
    const int askedY = int(std::lround((screen.size.height - (asked.origin.y + asked.size.height)) * w.scale));
    if (askedX == x && askedY == y)
        return;
    w.x = askedX;
    w.y = askedY;
    Configure(window, w, x, y, w.width, w.height);
}

} // namespace

bool IsPresenting()
{
    SPresenter& p = P();
    if (p.tried)
        return Live();
    p.tried = true;
    const char* which = getenv("VANTRY_PRESENTER");
    if (!which || std::strcmp(which, "x11") != 0)
        return false;
    p.display = XOpenDisplay(nullptr);
    if (!p.display)
    {
        const char* name = getenv("DISPLAY");
        std::fprintf(stderr, "AppKit: VANTRY_PRESENTER=x11 but the X display \"%s\" cannot be opened; windows stay in "
                             "memory\n",
                     name ? name : "");
        return false;
    }
    InstallErrorHandlers(p.display);
    const int screen = DefaultScreen(p.display);
    ScreenFollowsDisplay(DisplayWidth(p.display, screen), DisplayHeight(p.display, screen));
    p.deleteWindow = XInternAtom(p.display, "WM_DELETE_WINDOW", False);
    p.protocols = XInternAtom(p.display, "WM_PROTOCOLS", False);
    p.windowType = XInternAtom(p.display, "_NET_WM_WINDOW_TYPE", False);
    p.popUpTypes[int(EPopUp::Menu)] = XInternAtom(p.display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    p.popUpTypes[int(EPopUp::DropDown)] = XInternAtom(p.display, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False);
    p.popUpTypes[int(EPopUp::ToolTip)] = XInternAtom(p.display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    p.timer = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + kServeSeconds, kServeSeconds, 0, 0, OnTimer,
                                   nullptr);
    CFRunLoopAddTimer(CFRunLoopGetMain(), p.timer, kCFRunLoopCommonModes);
    return true;
}

void ShowWindow(id window, const SPresentedWindow& info)
{
    if (!IsPresenting())
        return;
    SPresenter& p = P();
    SXWindow& w = p.windows[window];
    const int scale = Scale();
    const int width = std::max(1, int(std::lround(info.content.size.width * scale)));
    const int height = std::max(1, int(std::lround(info.content.size.height * scale)));
    int x = 0;
    int y = 0;
    const bool first = !w.window;
    ScreenPosition(info.content, scale, x, y, first);
    if (first)
    {
        const int screen = DefaultScreen(p.display);
        w.window = XCreateSimpleWindow(p.display, RootWindow(p.display, screen), x, y, unsigned(width),
                                       unsigned(height), 0, BlackPixel(p.display, screen),
                                       WhitePixel(p.display, screen));
        XSelectInput(p.display, w.window,
                     ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                         LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask |
                         SubstructureNotifyMask);
        XSetWMProtocols(p.display, w.window, &p.deleteWindow, 1);
        w.gc = XCreateGC(p.display, w.window, 0, nullptr);
        w.width = width;
        w.height = height;
        w.scale = scale;
        w.resizable = info.resizable;
        w.x = x;
        w.y = y;
        w.popUp = info.popUp;
        if (w.popUp != EPopUp::NoPopUp)
        {
            // Not managed: no frame, no focus given, placed where asked.
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            XChangeWindowAttributes(p.display, w.window, CWOverrideRedirect, &attributes);
            const Atom type = p.popUpTypes[int(w.popUp)];
            XChangeProperty(p.display, w.window, p.windowType, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&type), 1);
        }
        SetSizeHints(w, x, y);
        PlaceChildWindowsOf(window);
        AdoptChildWindows(window, w.window);
    }
    if (info.owner)
    {
        auto found = p.windows.find(info.owner);
        if (found != p.windows.end() && found->second.window)
            XSetTransientForHint(p.display, w.window, found->second.window);
    }
    SPresentedWindow shown = info;
    if (first)
    {
        w.content = info.content;
        FollowPlace(window, w, info.content, x, y);
        shown.content = w.content;
    }
    UpdateWindow(window, shown);
    if (!w.mapped)
    {
        XMapRaised(p.display, w.window);
        w.mapped = true;
        if (w.popUp == EPopUp::Menu || w.popUp == EPopUp::DropDown)
        {
            p.holding.push_back(window);
            HoldInput();
        }
        // Other clients may ask about the window as soon as its id is known: it exists on the
        // server before this returns.
        XSync(p.display, False);
    }
    XFlush(p.display);
}

void UpdateWindow(id window, const SPresentedWindow& info)
{
    if (!IsPresenting())
        return;
    SPresenter& p = P();
    auto found = p.windows.find(window);
    if (found == p.windows.end() || !found->second.window)
        return;
    SXWindow& w = found->second;
    const int scale = Scale();
    const int width = std::max(1, int(std::lround(info.content.size.width * scale)));
    const int height = std::max(1, int(std::lround(info.content.size.height * scale)));
    int x = 0;
    int y = 0;
    ScreenPosition(info.content, scale, x, y, false);
    if (!CGRectEqualToRect(w.content, info.content) || w.scale != scale || w.resizable != info.resizable)
    {
        const bool resized = width != w.width || height != w.height || w.resizable != info.resizable;
        const bool moved = x != w.x || y != w.y;
        w.width = width;
        w.height = height;
        w.scale = scale;
        w.content = info.content;
        w.resizable = info.resizable;
        // The hints first, so that a window manager allows the new size.
        if (resized)
            SetSizeHints(w, x, y);
        // A window manager places a window asked to move by its frame: asked only when the place
        // changed, a resize does not move it.
        if (moved)
        {
            w.x = x;
            w.y = y;
            XMoveResizeWindow(p.display, w.window, x, y, unsigned(width), unsigned(height));
        }
        else
            XResizeWindow(p.display, w.window, unsigned(width), unsigned(height));
        FollowPlace(window, w, info.content, x, y);
    }
    XStoreName(p.display, w.window, info.title.c_str());
    XFlush(p.display);
}

void HideWindow(id window)
{
    SPresenter& p = P();
    auto found = p.windows.find(window);
    if (!Live() || found == p.windows.end() || !found->second.mapped)
        return;
    XUnmapWindow(p.display, found->second.window);
    found->second.mapped = false;
    StopHolding(window);
    XFlush(p.display);
}

void ForgetWindow(id window)
{
    SPresenter& p = P();
    auto found = p.windows.find(window);
    if (!Live() || found == p.windows.end())
        return;
    ForgetChildWindowsOf(window);
    if (found->second.gc)
        XFreeGC(p.display, found->second.gc);
    if (found->second.window)
        XDestroyWindow(p.display, found->second.window);
    p.windows.erase(found);
    StopHolding(window);
    XFlush(p.display);
}

std::vector<SPixelRect> MergeCopies(const std::vector<CGRect>& pixelRects, int width, int height)
{
    std::vector<SPixelRect> rects;
    for (const CGRect& r : pixelRects)
    {
        SPixelRect pixels{std::max(0, int(std::floor(r.origin.x))), std::max(0, int(std::floor(r.origin.y))),
                          std::min(width, int(std::ceil(r.origin.x + r.size.width))),
                          std::min(height, int(std::ceil(r.origin.y + r.size.height)))};
        if (pixels.x0 < pixels.x1 && pixels.y0 < pixels.y1)
            rects.push_back(pixels);
    }
    const auto area = [](const SPixelRect& r) { return (long long)(r.x1 - r.x0) * (r.y1 - r.y0); };
    const auto joined = [](const SPixelRect& a, const SPixelRect& b) {
        return SPixelRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    };
    // Rectangles that overlap or touch become their bounding box, until none do: no pixel is
    // copied twice.
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].x0 <= rects[j].x1 && rects[j].x0 <= rects[i].x1 && rects[i].y0 <= rects[j].y1 &&
                    rects[j].y0 <= rects[i].y1)
                {
                    rects[i] = joined(rects[i], rects[j]);
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
    }
    // One copy of the bounding box when it adds little to the pixels copied anyway: each copy
    // costs a request and a round of the server's work.
    if (rects.size() > 1)
    {
        SPixelRect box = rects.front();
        long long sum = 0;
        for (const SPixelRect& r : rects)
        {
            box = joined(box, r);
            sum += area(r);
        }
        if (area(box) <= sum + sum / 2)
            rects.assign(1, box);
    }
    return rects;
}

void CopyToScreen(id window, cairo_surface_t* backing, const std::vector<CGRect>& pixelRects)
{
    SPresenter& p = P();
    auto found = p.windows.find(window);
    if (!Live() || !backing || found == p.windows.end() || !found->second.mapped)
        return;
    for (const SPixelRect& r : MergeCopies(pixelRects, cairo_image_surface_get_width(backing),
                                           cairo_image_surface_get_height(backing)))
    {
        CopyRect(found->second, backing, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        ++found->second.copies;
    }
    XFlush(p.display);
}

bool RunUntil(CFStringRef mode, const std::function<bool()>& done)
{
    while (!done())
    {
        if (!P().display)
            return false;
        Serve();
        if (done())
            break;
        CFRunLoopRunInMode(mode, kServeSeconds, true);
    }
    return true;
}

void Sync()
{
    if (Live())
        XSync(P().display, False);
}

unsigned long CopiesOf(id window)
{
    auto found = P().windows.find(window);
    return found == P().windows.end() ? 0 : found->second.copies;
}

unsigned long XWindowOf(id window)
{
    auto found = P().windows.find(window);
    return found == P().windows.end() ? 0 : found->second.window;
}

void ResetPresenter()
{
    SPresenter& p = P();
    if (p.lost)
        KeepLostDisplay();
    if (!p.display)
        p.windows.clear();
    while (!p.windows.empty())
        ForgetWindow(p.windows.begin()->first);
    if (p.timer)
    {
        CFRunLoopTimerInvalidate(p.timer);
        CFRelease(p.timer);
    }
    if (p.display)
    {
        XCloseDisplay(p.display);
        ScreenLeavesDisplay();
    }
    RemoveErrorHandlers();
    p = SPresenter();
}

// ---- X errors and child windows ------------------------------------------------------------------

namespace {

struct SChildWindow
{
    id owner = nullptr;
    int x = 0;
    int y = 0;
    // A child of the owner's X window; before that exists, an unmapped child of the root.
    bool adopted = false;
};

// A lost display and the graphics contexts that were made on it.
struct SLostDisplay
{
    Display* display = nullptr;
    std::vector<GC> gcs;
};

// Xlib's error handlers are the process's: they also see the errors of other connections (a
// hosted plug-in's own), on whatever thread those are used, hence the lock.
struct SErrorState
{
    std::mutex lock;
    bool installed = false;
    // The handlers before ours: errors of other connections go on to them (the previous error
    // handler only when it was not Xlib's own, which ends the process).
    XErrorHandler previous = nullptr;
    XIOErrorHandler previousIO = nullptr;
    // X windows that errors showed gone, and whether the display was lost.
    std::vector<unsigned long> gone;
    bool lost = false;
    std::map<unsigned long, SChildWindow> children;
    unsigned long windowErrors = 0;
    // Errors of other connections on standard error: a run of the same error is one line and
    // then its count, and at most kErrorLinesPerSecond lines of different ones a second.
    std::string lastError;
    unsigned long repeats = 0;
    std::chrono::steady_clock::time_point repeatsTold{};
    std::chrono::steady_clock::time_point second{};
    unsigned linesThisSecond = 0;
    unsigned long untold = 0;
};

// Lost displays, kept to the end of the process (past static destructors).
std::vector<SLostDisplay>& LostDisplays()
{
    static auto* s_pLost = new std::vector<SLostDisplay>;
    return *s_pLost;
}

constexpr unsigned kErrorLinesPerSecond = 10;

SErrorState& Errors()
{
    static SErrorState s_Errors;
    return s_Errors;
}

// With the lock held.
void TellRepeats(SErrorState& e, std::chrono::steady_clock::time_point now)
{
    if (e.repeats > 0)
        std::fprintf(stderr, "AppKit: X error on another connection ignored %lu more times: %s\n", e.repeats,
                     e.lastError.c_str());
    e.repeats = 0;
    e.repeatsTold = now;
}

// With the lock held.
void TellOtherError(SErrorState& e, const std::string& error)
{
    const auto now = std::chrono::steady_clock::now();
    if (error == e.lastError)
    {
        ++e.repeats;
        return;
    }
    TellRepeats(e, now);
    e.lastError = error;
    if (now - e.second >= std::chrono::seconds(1))
    {
        if (e.untold > 0)
            std::fprintf(stderr, "AppKit: %lu more X errors on other connections ignored\n", e.untold);
        e.untold = 0;
        e.linesThisSecond = 0;
        e.second = now;
    }
    if (e.linesThisSecond++ < kErrorLinesPerSecond)
        std::fprintf(stderr, "AppKit: X error on another connection ignored: %s\n", error.c_str());
    else
        ++e.untold;
}

// The count of a run of the same error, once a second while it goes on (main thread).
void TellErrorRuns()
{
    SErrorState& e = Errors();
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(e.lock);
    if (e.repeats > 0 && now - e.repeatsTold >= std::chrono::seconds(1))
        TellRepeats(e, now);
}

int OnXError(Display* display, XErrorEvent* event)
{
    SErrorState& e = Errors();
    const bool aboutWindow = event->error_code == BadWindow || event->error_code == BadDrawable;
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(e.lock);
        if (aboutWindow)
            ++e.windowErrors;
        const bool child = e.children.count(event->resourceid) != 0;
        // The presenter's own connection is used on the main thread alone, as is its window list.
        const bool ours = display == P().display;
        if (aboutWindow && (child || (ours && WindowOfX(Window(event->resourceid)))))
        {
            e.gone.push_back(event->resourceid);
            return 0;
        }
        // Requests on windows already forgotten (destroyed by the server first) fail harmlessly.
        if (ours)
            return 0;
        previous = e.previous;
    }
    if (previous)
        return previous(display, event);
    char text[160] = {};
    XGetErrorText(display, event->error_code, text, sizeof(text));
    char error[256] = {};
    std::snprintf(error, sizeof(error), "%s (request %d, resource 0x%lx)", text, int(event->request_code),
                  event->resourceid);
    std::lock_guard<std::mutex> guard(e.lock);
    TellOtherError(e, error);
    return 0;
}

int OnXIOError(Display* display)
{
    SErrorState& e = Errors();
    XIOErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(e.lock);
        if (display == P().display)
        {
            // On the main thread, the only one that uses the presenter's display.
            e.lost = true;
            P().lost = true;
            return 0;
        }
        previous = e.previousIO;
    }
    return previous ? previous(display) : 0;
}

// Xlib's own exit after an I/O error on the presenter's display: the host goes on without it.
// libX11 (1.8.4) unlocks the display before it calls the handlers, and the call that met the
// error unlocks it once more after this returns (an unlock of an unlocked mutex): taking the
// lock back here keeps the two balanced. Nothing uses the display afterwards.
void OnXIOErrorExit(Display* display, void*)
{
    X11LockDisplayInternally(display);
}

void InstallErrorHandlers(Display* display)
{
    SErrorState& e = Errors();
    XSetIOErrorExitHandler(display, OnXIOErrorExit, nullptr);
    std::lock_guard<std::mutex> guard(e.lock);
    if (e.installed)
        return;
    // Setting none puts Xlib's own handler in place and answers the one before; setting ours
    // then answers Xlib's own.
    XErrorHandler before = XSetErrorHandler(nullptr);
    XErrorHandler xlib = XSetErrorHandler(OnXError);
    e.previous = before == xlib || before == OnXError ? nullptr : before;
    e.previousIO = XSetIOErrorHandler(OnXIOError);
    if (e.previousIO == OnXIOError)
        e.previousIO = nullptr;
    e.installed = true;
}

void RemoveErrorHandlers()
{
    SErrorState& e = Errors();
    std::lock_guard<std::mutex> guard(e.lock);
    if (e.installed)
    {
        // Handlers set by others since ours stay.
        if (XSetErrorHandler(e.previous) != OnXError)
            XSetErrorHandler(nullptr);
        XSetIOErrorHandler(e.previousIO);
    }
    e.installed = false;
    e.previous = nullptr;
    e.previousIO = nullptr;
    e.gone.clear();
    e.lost = false;
    e.children.clear();
    e.windowErrors = 0;
    TellRepeats(e, std::chrono::steady_clock::now());
    e.lastError.clear();
    e.linesThisSecond = 0;
    e.untold = 0;
}

// Closes the window as its close button would; it may refuse and stay (without an X window
// until it is shown again).
void CloseAsUser(id window)
{
    if (!window || !WindowIsAlive(window))
        return;
    Send(window, "retain");
    NSWindowTestPressCloseButton(reinterpret_cast<NSWindow*>(window));
    Send(window, "release");
}

void KeepLostDisplay()
{
    SPresenter& p = P();
    SLostDisplay lost{p.display, {}};
    for (auto& [window, state] : p.windows)
        if (state.gc)
            lost.gcs.push_back(state.gc);
    p.windows.clear();
    p.holding.clear();
    // No Xlib call is made on the display once its handler ran, not even to free it: what it
    // holds is kept for the life of the process.
    p.display = nullptr;
    p.lost = false;
    LostDisplays().push_back(lost);
}

void ShutLostDisplay()
{
    SPresenter& p = P();
    std::vector<id> shown;
    for (auto& [window, state] : p.windows)
        shown.push_back(window);
    KeepLostDisplay();
    if (p.timer)
    {
        CFRunLoopTimerInvalidate(p.timer);
        CFRelease(p.timer);
        p.timer = nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(Errors().lock);
        Errors().children.clear();
        Errors().gone.clear();
        Errors().lost = false;
    }
    // Windows stay in memory from now on.
    std::fprintf(stderr, "AppKit: the X display was lost; its windows are closed\n");
    for (id window : shown)
        CloseAsUser(window);
}

bool HandleXErrors()
{
    SPresenter& p = P();
    SErrorState& e = Errors();
    std::vector<unsigned long> gone;
    bool lost = false;
    {
        std::lock_guard<std::mutex> guard(e.lock);
        gone.swap(e.gone);
        lost = e.lost;
    }
    if (lost)
    {
        ShutLostDisplay();
        return false;
    }
    std::vector<id> closing;
    for (unsigned long xWindow : gone)
    {
        id window = nullptr;
        {
            std::lock_guard<std::mutex> guard(e.lock);
            auto child = e.children.find(xWindow);
            if (child != e.children.end())
            {
                window = child->second.owner;
                e.children.erase(child);
            }
        }
        if (!window)
        {
            window = WindowOfX(Window(xWindow));
            if (!window)
                continue;
            // The window is gone with its children: nothing more is asked of them.
            ForgetChildWindowsOf(window);
            auto found = p.windows.find(window);
            if (found->second.gc)
                XFreeGC(p.display, found->second.gc);
            p.windows.erase(found);
            StopHolding(window);
        }
        if (std::find(closing.begin(), closing.end(), window) == closing.end())
            closing.push_back(window);
    }
    for (id window : closing)
        CloseAsUser(window);
    return p.display != nullptr;
}

void Destroyed(Window xWindow)
{
    SErrorState& e = Errors();
    std::lock_guard<std::mutex> guard(e.lock);
    if (e.children.count(xWindow) != 0 || WindowOfX(xWindow))
        e.gone.push_back(xWindow);
}

void AdoptChildWindows(id window, Window parent)
{
    Display* display = P().display;
    std::lock_guard<std::mutex> guard(Errors().lock);
    for (auto& [xWindow, child] : Errors().children)
        if (child.owner == window && !child.adopted)
        {
            XReparentWindow(display, Window(xWindow), parent, child.x, child.y);
            XMapWindow(display, Window(xWindow));
            child.adopted = true;
        }
}

void ForgetChildWindowsOf(id window)
{
    std::lock_guard<std::mutex> guard(Errors().lock);
    auto& children = Errors().children;
    for (auto it = children.begin(); it != children.end();)
        it = it->second.owner == window ? children.erase(it) : std::next(it);
}

} // namespace

unsigned long CreateChildWindow(id window, int x, int y, int width, int height)
{
    if (!window || !IsPresenting())
        return 0;
    SPresenter& p = P();
    auto found = p.windows.find(window);
    const bool adopted = found != p.windows.end() && found->second.window;
    const int screen = DefaultScreen(p.display);
    const Window parent = adopted ? found->second.window : RootWindow(p.display, screen);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(p.display, screen);
    const Window child =
        XCreateWindow(p.display, parent, x, y, unsigned(std::clamp(width, 1, 32767)),
                      unsigned(std::clamp(height, 1, 32767)), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel, &attributes);
    if (!child)
        return 0;
    if (adopted)
        XMapWindow(p.display, child);
    {
        std::lock_guard<std::mutex> guard(Errors().lock);
        Errors().children[child] = SChildWindow{window, x, y, adopted};
    }
    // The other client is handed the id at once: the window must exist on the server first.
    XSync(p.display, False);
    return child;
}

void ResizeChildWindow(unsigned long child, int width, int height)
{
    if (!ChildWindowExists(child))
        return;
    XResizeWindow(P().display, Window(child), unsigned(std::clamp(width, 1, 32767)),
                  unsigned(std::clamp(height, 1, 32767)));
    XFlush(P().display);
}

void MoveChildWindow(unsigned long child, int x, int y)
{
    if (!ChildWindowExists(child))
        return;
    bool adopted = false;
    {
        std::lock_guard<std::mutex> guard(Errors().lock);
        SChildWindow& c = Errors().children[child];
        if (c.x == x && c.y == y)
            return;
        c.x = x;
        c.y = y;
        adopted = c.adopted;
    }
    if (adopted)
    {
        XMoveWindow(P().display, Window(child), x, y);
        XFlush(P().display);
    }
}

void DestroyChildWindow(unsigned long child)
{
    if (!ChildWindowExists(child))
        return;
    {
        std::lock_guard<std::mutex> guard(Errors().lock);
        Errors().children.erase(child);
    }
    XDestroyWindow(P().display, Window(child));
    XFlush(P().display);
}

bool ChildWindowExists(unsigned long child)
{
    if (!child || !Live())
        return false;
    std::lock_guard<std::mutex> guard(Errors().lock);
    return Errors().children.count(child) != 0;
}

unsigned long WindowErrorCount()
{
    std::lock_guard<std::mutex> guard(Errors().lock);
    return Errors().windowErrors;
}

void* PresenterDisplay()
{
    return IsPresenting() ? P().display : nullptr;
}

} // namespace PlatformImpl::X11

extern "C" void NSWindowTestResetPresenter(void)
{
    PlatformImpl::X11::ResetPresenter();
}

extern "C" unsigned long NSWindowTestXWindow(NSWindow* window)
{
    return PlatformImpl::X11::XWindowOf(reinterpret_cast<id>(window));
}

extern "C" unsigned long NSWindowTestScreenCopies(NSWindow* window)
{
    return PlatformImpl::X11::CopiesOf(reinterpret_cast<id>(window));
}

// Windows and panels: frames, ordering, the key window, the first responder, closing, and
// the display cycle that draws the view tree into each window's backing store.

#include <AppKit/AppKitTestHooks.h>
#include <CoreGraphics/CGWindowContext.h>

#include "AppKit/AppKitInternal.h"
#include "AppKit/X11/X11Presenter.h"
#include "CoreFoundation/CFRunLoopInternal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace PlatformImpl {

// What a window knows beyond its object header: InitWithContentRect allocates it, W() reaches it,
// Dealloc deletes it. Pointers marked not retained dangle unless cleared when their target goes,
// which DropChildren does for parent and children, and WindowViewLeft for the first responder.
struct WindowState
{
    // The whole window in screen points, title bar included. The content size is not stored;
    // ContentSize derives it from this and the style.
    CGRect frame{};
    NSUInteger style = 0;
    id contentView = nullptr; // retained
    bool visible = false;
    NSInteger level = 0;
    double alpha = 1;
    id title = nullptr; // retained
    std::vector<std::string> titles; // every title given, in order (a test record)
    id parent = nullptr; // not retained
    std::vector<id> children; // not retained
    id firstResponder = nullptr; // not retained; the window itself when none
    bool releasedWhenClosed = true;
    // Set while Close runs, so a will-close observer that sends "close" again returns at once
    // instead of posting and releasing twice.
    bool closing = false;
    // Owned, and filled just for titled windows; the entries stay null otherwise, so users of this
    // array must accept null.
    id buttons[3] = {};
    id defaultButtonCell = nullptr; // retained
    // A request for the next display. DisplayWindow lowers it before drawing, so a view that asks
    // for a redraw while being drawn raises it again for a later pass.
    bool needsDisplay = false;
    bool clampReported = false;
    // The surface, the context over it and the graphics context object are made together by
    // PrepareBackingStore and dropped together by ReleaseBackingStore. They are null until the
    // first display.
    cairo_surface_t* backing = nullptr;
    CGContextRef context = nullptr;
    id graphicsContext = nullptr; // retained
    // The scale and pixel sizes the backing store was made with, compared on the next display to
    // decide whether it still fits.
    int scale = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    X11::EPopUp popUp = X11::EPopUp::NoPopUp;
};

OBJC_BUILTIN_CLASS(NSWindow, "NSWindow", NSResponder, NSObject, sizeof(WindowObject), 0);
OBJC_BUILTIN_CLASS(NSPanel, "NSPanel", NSWindow, NSObject, sizeof(WindowObject), 0);

namespace {

APPKIT_STRING_CONSTANT(s_willClose, "NSWindowWillCloseNotification");
APPKIT_STRING_CONSTANT(s_didResize, "NSWindowDidResizeNotification");
APPKIT_STRING_CONSTANT(s_didMove, "NSWindowDidMoveNotification");
APPKIT_STRING_CONSTANT(s_emptyTitle, "");

constexpr double kTitleBarHeight = 22;
constexpr int kMaxPixels = 32767; // cairo's limit
// Above this count DisplayWindow redraws one box around all the dirty rectangles instead of going
// through them singly.
constexpr size_t kMaxDirtyRects = 64;

struct Windows
{
    // Guards the list and the key window. It is not recursive, so code holding it must not reach
    // Key(), SetKey or WindowIsAlive, nor send messages that could lead there.
    std::mutex lock;
    // A window is listed from its initialisation until the start of its Dealloc; WindowIsAlive
    // relies on exactly that span.
    std::vector<id> all; // not retained
    id key = nullptr;
};

Windows& All()
{
    // Made on first use, so it works during static initialisation, and never deleted, so windows
    // that go away during process exit still find the lock and the list.
    static Windows* windows = new Windows;
    return *windows;
}

constinit std::atomic<unsigned long> s_clamps{0};
constinit std::atomic<unsigned> s_snapshotCount{0};

// The window must be initialised and not yet deallocated: the state pointer is followed without a
// check.
WindowState& W(id window)
{
    return *reinterpret_cast<WindowObject*>(window)->state;
}

id Id(const void* object)
{
    return AsId(object);
}

// The title bar lies at the top and the origin is the bottom-left corner, so the origin stays and
// the height shrinks: a titled 400 x 322 frame at (10, 20) holds 400 x 300 of content at (10, 20).
// A titled frame lower than 22 points gives a negative height, which PixelSide later treats as 0.
CGRect ContentRectFor(CGRect frame, NSUInteger style)
{
    if (style & NSWindowStyleMaskTitled)
        frame.size.height -= kTitleBarHeight;
    return frame;
}

CGRect FrameRectFor(CGRect content, NSUInteger style)
{
    if (style & NSWindowStyleMaskTitled)
        content.size.height += kTitleBarHeight;
    return content;
}

CGSize ContentSize(id window)
{
    return ContentRectFor(W(window).frame, W(window).style).size;
}

id Key();

// The window as the X11 presenter shows it.
X11::SPresentedWindow PresentedInfo(id self)
{
    // Built afresh for each show or update, so the presenter gets the frame, title and owner as
    // they are at that moment.
    WindowState& s = W(self);
    X11::SPresentedWindow info;
    info.content = ContentRectFor(s.frame, s.style);
    if (s.title)
        info.title = Send<const char*>(s.title, Sel("UTF8String"));
    info.owner = s.parent;
    info.resizable = (s.style & NSWindowStyleMaskResizable) != 0;
    info.popUp = s.popUp;
    // A pop-up belongs to the window it was opened from.
    if (s.popUp != X11::EPopUp::NoPopUp && !info.owner)
        info.owner = Key();
    return info;
}

void Post(id name, id object)
{
    id center = Send<id>(objc_getClass("NSNotificationCenter"), Sel("defaultCenter"));
    Send(center, Sel("postNotificationName:object:"), name, object);
}

id Key()
{
    Windows& windows = All();
    std::lock_guard<std::mutex> guard(windows.lock);
    return windows.key;
}

void SetKey(id window)
{
    Windows& windows = All();
    std::lock_guard<std::mutex> guard(windows.lock);
    windows.key = window;
}

// The key window is cleared before the message goes out, so a handler asking "isKeyWindow" already
// gets NO, and the lock is free by then, so the handler may ask at all. Doing nothing for other
// windows lets OrderOut call this unconditionally.
void ResignKey(id window)
{
    if (Key() != window)
        return;
    SetKey(nullptr);
    Send(window, Sel("resignKeyWindow"));
}

// ---- Class methods -------------------------------------------------------------------------

CGRect ClassContentRect(id, SEL, CGRect frame, NSUInteger style)
{
    return ContentRectFor(frame, style);
}

CGRect ClassFrameRect(id, SEL, CGRect content, NSUInteger style)
{
    return FrameRectFor(content, style);
}

// ---- Life ------------------------------------------------------------------------------------

id NewView(Class cls, CGRect frame)
{
    // The caller owns the returned view and has to release it.
    id view = Send<id>(cls, Sel("alloc"));
    return Send<id>(view, Sel("initWithFrame:"), frame);
}

id InitWithContentRect(id self, SEL, CGRect content, NSUInteger style, NSUInteger, BOOL)
{
    auto* window = reinterpret_cast<WindowObject*>(self);
    // A second initialiser call keeps the existing state; a new one would leak the old state and
    // list the window twice.
    if (window->state)
        return self;
    window->state = new WindowState;
    WindowState& s = *window->state;
    s.style = style;
    s.frame = FrameRectFor(content, style);
    // The window itself stands for "no first responder", so the role is never null after this.
    s.firstResponder = self;
    s.title = Id(&s_emptyTitle.object);
    if (style & NSWindowStyleMaskTitled)
        for (int i = 0; i < 3; ++i)
            s.buttons[i] = NewView(objc_getClass("NSButton"), CGRectMake(0, 0, 14, 16));
    s.contentView = NewView(&NSView_class, CGRectMake(0, 0, content.size.width, content.size.height));
    // Events that no view handles climb from the content view to the window.
    reinterpret_cast<ResponderObject*>(s.contentView)->nextResponder = self;
    {
        Windows& windows = All();
        std::lock_guard<std::mutex> guard(windows.lock);
        windows.all.push_back(self);
    }
    // Comes after the lock is released, because view code told of its new window may ask for the
    // key window or the window list.
    SetViewTreeWindow(s.contentView, self);
    s.needsDisplay = true;
    return self;
}

id Init(id self, SEL)
{
    // Sent as a message rather than called directly, so a subclass that overrides the full
    // initialiser is still run. Zero content in a titled window gives a frame of 0 x 22 points.
    return Send<id>(self, Sel("initWithContentRect:styleMask:backing:defer:"), CGRectZero,
                    NSUInteger(NSWindowStyleMaskTitled), NSUInteger(NSBackingStoreBuffered), YES);
}

// Cuts the links in both directions, which Close and Dealloc need because neither side retains the
// other. The children are just detached: they are neither closed nor hidden.
void DropChildren(id self)
{
    WindowState& s = W(self);
    if (s.parent)
    {
        auto& siblings = W(s.parent).children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
        s.parent = nullptr;
    }
    for (id child : s.children)
        W(child).parent = nullptr;
    s.children.clear();
}

// Goes from the outermost wrapper inwards: graphics context object, context, surface. Nulling the
// pointers makes a second call harmless and keeps a stale graphics context from surviving when
// PrepareBackingStore gets no new context.
void ReleaseBackingStore(WindowState& s)
{
    if (s.graphicsContext)
        Send(s.graphicsContext, Sel("release"));
    CGContextRelease(s.context);
    if (s.backing)
        cairo_surface_destroy(s.backing);
    s.graphicsContext = nullptr;
    s.context = nullptr;
    s.backing = nullptr;
}

// The window leaves the global list first, so WindowIsAlive answers false while the rest is taken
// apart. The superclass comes last because it ends the object's own life, and the state has to be
// gone before that.
void Dealloc(id self, SEL sel)
{
    auto* window = reinterpret_cast<WindowObject*>(self);
    if (WindowState* s = window->state)
    {
        {
            Windows& windows = All();
            std::lock_guard<std::mutex> guard(windows.lock);
            windows.all.erase(std::remove(windows.all.begin(), windows.all.end(), self), windows.all.end());
            if (windows.key == self)
                windows.key = nullptr;
        }
        EventsForgetWindow(self);
        X11::ForgetWindow(self);
        DropChildren(self);
        if (id content = s->contentView)
        {
            // Cleared before the views are told, so one that asks the window for its content view
            // gets nil and not a view on its way out.
            s->contentView = nullptr;
            SetViewTreeWindow(content, nullptr);
            // The view may be retained elsewhere and outlive the window; its responder chain must
            // not lead to freed memory.
            reinterpret_cast<ResponderObject*>(content)->nextResponder = nullptr;
            Send(content, Sel("release"));
        }
        for (id button : s->buttons)
            if (button)
                Send(button, Sel("release"));
        if (s->defaultButtonCell)
            Send(s->defaultButtonCell, Sel("release"));
        if (s->title)
            Send(s->title, Sel("release"));
        ReleaseBackingStore(*s);
        delete s;
        window->state = nullptr;
    }
    SendSuper(self, &NSWindow_class, sel);
}

// ---- Frame -----------------------------------------------------------------------------------

void ApplyFrame(id self, CGRect frame)
{
    // The frame setters all end here. The new frame is stored before any notification, so
    // observers read the new values, and an unchanged frame posts nothing.
    WindowState& s = W(self);
    CGRect old = s.frame;
    if (CGRectEqualToRect(old, frame))
        return;
    s.frame = frame;
    bool resized = !CGSizeEqualToSize(old.size, frame.size);
    bool moved = !CGPointEqualToPoint(old.origin, frame.origin);
    if (resized)
    {
        CGSize content = ContentSize(self);
        SetContentViewFrame(s.contentView, CGRectMake(0, 0, content.width, content.height));
        // A move alone needs no redraw: the backing store holds the content in window coordinates,
        // wherever the window stands.
        s.needsDisplay = true;
        Post(Id(&s_didResize.object), self);
    }
    if (moved)
        Post(Id(&s_didMove.object), self);
    // Done after the observers have run, and from the stored frame rather than the argument, so if
    // an observer moved the window again the presenter still gets the latest place.
    if (s.visible)
        X11::UpdateWindow(self, PresentedInfo(self));
}

CGRect Frame(id self, SEL)
{
    return W(self).frame;
}

CGRect ContentRectForFrame(id self, SEL, CGRect frame)
{
    return ContentRectFor(frame, W(self).style);
}

CGRect FrameRectForContent(id self, SEL, CGRect content)
{
    return FrameRectFor(content, W(self).style);
}

void DisplayIfNeeded(id self, SEL cmd);

void SetFrameDisplay(id self, SEL cmd, CGRect frame, BOOL display)
{
    CheckMainThread(self, cmd);
    ApplyFrame(self, frame);
    if (display)
        DisplayIfNeeded(self, cmd);
}

void SetFrameOrigin(id self, SEL cmd, CGPoint origin)
{
    CheckMainThread(self, cmd);
    CGRect frame = W(self).frame;
    frame.origin = origin;
    ApplyFrame(self, frame);
}

void SetFrameTopLeftPoint(id self, SEL cmd, CGPoint point)
{
    CheckMainThread(self, cmd);
    CGRect frame = W(self).frame;
    // The frame is anchored at its bottom-left corner, so the height is subtracted: a window 200
    // points high put at top-left (100, 500) gets the origin (100, 300).
    frame.origin = CGPointMake(point.x, point.y - frame.size.height);
    ApplyFrame(self, frame);
}

void Center(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    CGRect screen = ScreenFrame();
    CGRect frame = W(self).frame;
    // Rounded down to whole points: a window 401 points wide on a screen 1000 wide starting at 0
    // lands at 299, not 299.5. One 1200 wide lands at -100, hanging over both sides equally.
    frame.origin.x = std::floor(screen.origin.x + (screen.size.width - frame.size.width) / 2);
    frame.origin.y = std::floor(screen.origin.y + (screen.size.height - frame.size.height) / 2);
    ApplyFrame(self, frame);
}

void SetContentSize(id self, SEL cmd, CGSize size)
{
    CheckMainThread(self, cmd);
    CGRect frame = W(self).frame;
    // The title bar is added back, so 300 points of content in a titled window make a frame 322
    // high. The origin stays, so growing moves the top edge up.
    frame.size = FrameRectFor(CGRectMake(0, 0, size.width, size.height), W(self).style).size;
    ApplyFrame(self, frame);
}

NSUInteger StyleMask(id self, SEL)
{
    return W(self).style;
}

// ---- Content view ------------------------------------------------------------------------------

id ContentView(id self, SEL)
{
    return W(self).contentView;
}

// Compares with the window's content view, so a view deeper in the tree answers false and
// SetContentView may move it.
bool IsContentViewOfAWindow(id view)
{
    id window = Send<id>(view, Sel("window"));
    return window && W(window).contentView == view;
}

void SetContentView(id self, SEL cmd, id view)
{
    CheckMainThread(self, cmd);
    WindowState& s = W(self);
    if (view == s.contentView)
        return;
    // A view held as content by two windows would be released and detached by both. This window's
    // own content view has already returned above, so the owner found here is another window.
    if (view && IsContentViewOfAWindow(view))
        _objc_fatal("-[%s %s]: %p is already the content view of another window", class_getName(object_getClass(self)),
                    sel_getName(cmd), static_cast<void*>(view));
    if (view)
    {
        // Retained before it leaves its superview, whose release may otherwise be the last one.
        // Leaving first also matters when the view sits inside the old content view, which is
        // released next.
        Send(view, Sel("retain"));
        Send(view, Sel("removeFromSuperview"));
    }
    if (id old = s.contentView)
    {
        s.contentView = nullptr;
        SetViewTreeWindow(old, nullptr);
        reinterpret_cast<ResponderObject*>(old)->nextResponder = nullptr;
        Send(old, Sel("release"));
    }
    s.contentView = view;
    if (view)
    {
        CGSize content = ContentSize(self);
        // Sized and linked to the window before the tree is told, so view code that runs on
        // entering the window sees its final frame.
        SetContentViewFrame(view, CGRectMake(0, 0, content.width, content.height));
        reinterpret_cast<ResponderObject*>(view)->nextResponder = self;
        SetViewTreeWindow(view, self);
    }
    s.needsDisplay = true;
}

// ---- Order and key -------------------------------------------------------------------------------

void OrderFront(id self, SEL cmd, id)
{
    CheckMainThread(self, cmd);
    WindowState& s = W(self);
    // DisplayWindowsAfterPass skips hidden windows, so one that becomes visible is queued here. A
    // window already visible goes to the presenter again without a redraw.
    if (!s.visible)
        s.needsDisplay = true;
    s.visible = true;
    X11::ShowWindow(self, PresentedInfo(self));
}

void OrderOut(id self, SEL cmd, id)
{
    CheckMainThread(self, cmd);
    W(self).visible = false;
    // No successor is picked: after this the key window is null until some window is sent
    // "makeKeyWindow".
    ResignKey(self);
    X11::HideWindow(self);
}

BOOL IsVisible(id self, SEL)
{
    return W(self).visible ? YES : NO;
}

void MakeKeyWindow(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    id old = Key();
    // Asked by message, so a subclass can let a borderless window become key or refuse for a
    // titled one.
    if (old == self || !Send<BOOL>(self, Sel("canBecomeKeyWindow")))
        return;
    // The old window resigns completely before the new one is recorded; while it handles
    // "resignKeyWindow" there is no key window.
    if (old)
        ResignKey(old);
    SetKey(self);
    Send(self, Sel("becomeKeyWindow"));
}

void MakeKeyAndOrderFront(id self, SEL cmd, id sender)
{
    // The window is shown even when it then declines to become key.
    OrderFront(self, cmd, sender);
    MakeKeyWindow(self, cmd);
}

BOOL IsKeyWindow(id self, SEL)
{
    return Key() == self ? YES : NO;
}

BOOL CanBecomeKeyWindow(id self, SEL)
{
    return (W(self).style & (NSWindowStyleMaskTitled | NSWindowStyleMaskResizable)) ? YES : NO;
}

// The empty body behind "becomeKeyWindow" and "resignKeyWindow", so both can be sent to any window
// and a subclass override can call its superclass. Messages that need no action here share it.
void Nothing(id, SEL)
{
}

void IgnoreFlag(id, SEL, BOOL)
{
}

BOOL MakeFirstResponder(id self, SEL cmd, id responder)
{
    CheckMainThread(self, cmd);
    WindowState& s = W(self);
    id current = s.firstResponder;
    if (responder == current)
        return YES;
    // A text field whose editor has the role already keeps editing (a click into it).
    if (current && responder && Send<BOOL>(responder, Sel("respondsToSelector:"), Sel("currentEditor")) &&
        Send<id>(responder, Sel("currentEditor")) == current)
        return YES;
    // The window holding the role for nobody is not asked. A refusal leaves the current responder
    // in place, with nothing changed.
    if (current && current != self && !Send<BOOL>(current, Sel("resignFirstResponder")))
        return NO;
    // The window takes the role before the new responder is asked. If that one refuses, the window
    // keeps it, since the old responder has already resigned. It also makes a hand-over visible
    // below: when "becomeFirstResponder" itself calls this method, the role no longer belongs to
    // the window.
    s.firstResponder = self;
    if (!responder || responder == self)
        return YES;
    if (!Send<BOOL>(responder, Sel("acceptsFirstResponder")) || !Send<BOOL>(responder, Sel("becomeFirstResponder")))
        return NO;
    // A responder that handed the role on (a text field to its editor) keeps the hand-over.
    if (s.firstResponder == self)
        s.firstResponder = responder;
    return YES;
}

id FirstResponder(id self, SEL)
{
    return W(self).firstResponder;
}

// ---- Simple state ---------------------------------------------------------------------------------

NSInteger Level(id self, SEL)
{
    return W(self).level;
}

void SetLevel(id self, SEL, NSInteger level)
{
    W(self).level = level;
}

double AlphaValue(id self, SEL)
{
    return W(self).alpha;
}

void SetAlphaValue(id self, SEL, double alpha)
{
    // Kept for "alphaValue" to return; DisplayWindow draws without it and PresentedInfo does not
    // pass it on.
    W(self).alpha = alpha;
}

id Title(id self, SEL)
{
    return W(self).title;
}

void SetTitle(id self, SEL cmd, id title)
{
    CheckMainThread(self, cmd);
    WindowState& s = W(self);
    // Copied through UTF-8, so later changes to a mutable string do not reach the window. A nil
    // title, or one that cannot be copied, becomes the empty title, so the title is never null.
    id copy = title ? Send<id>(objc_getClass("NSString"), Sel("stringWithUTF8String:"),
                               Send<const char*>(title, Sel("UTF8String")))
                    : Id(&s_emptyTitle.object);
    if (!copy)
        copy = Id(&s_emptyTitle.object);
    Send(copy, Sel("retain"));
    Send(s.title, Sel("release"));
    s.title = copy;
    // Repeats are recorded too: setting the same title twice adds two entries. The empty title
    // given at initialisation is not among them.
    s.titles.emplace_back(Send<const char*>(copy, Sel("UTF8String")));
    if (s.visible)
        X11::UpdateWindow(self, PresentedInfo(self));
}

void SetReleasedWhenClosed(id self, SEL, BOOL flag)
{
    W(self).releasedWhenClosed = flag != NO;
}

BOOL IsReleasedWhenClosed(id self, SEL)
{
    return W(self).releasedWhenClosed ? YES : NO;
}

id StandardWindowButton(id self, SEL, NSUInteger which)
{
    // Null for a window without a title bar as well as for an index of 3 or more.
    return which < 3 ? W(self).buttons[which] : nullptr;
}

// ---- Child windows --------------------------------------------------------------------------------

void RemoveChildWindow(id self, SEL, id child)
{
    // A child of some other window is left alone, so a late or repeated removal cannot break a
    // newer link.
    if (!child || W(child).parent != self)
        return;
    auto& children = W(self).children;
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
    W(child).parent = nullptr;
}

void AddChildWindow(id self, SEL cmd, id child, NSInteger)
{
    CheckMainThread(self, cmd);
    if (!child || child == self)
        return;
    // Leaving the old parent first keeps a window in one list at a time, and once in it: adding a
    // child again moves it to the end.
    if (W(child).parent)
        RemoveChildWindow(W(child).parent, cmd, child);
    W(child).parent = self;
    W(self).children.push_back(child);
    // A child of a hidden parent stays as it is; showing the parent later does not show it.
    if (W(self).visible)
        OrderFront(child, cmd, nullptr);
}

id ParentWindow(id self, SEL)
{
    return W(self).parent;
}

id ChildWindows(id self, SEL)
{
    // The array is a snapshot, so a caller can add or remove child windows while going through it.
    const std::vector<id>& children = W(self).children;
    return Send<id>(objc_getClass("NSArray"), Sel("arrayWithObjects:count:"), children.data(),
                    static_cast<NSUInteger>(children.size()));
}

// ---- Screen coordinates --------------------------------------------------------------------------

CGPoint ConvertBaseToScreen(id self, SEL, CGPoint point)
{
    // Base coordinates start at the window's bottom-left corner, which frame and content share, so
    // the title bar plays no part.
    const CGPoint& origin = W(self).frame.origin;
    return CGPointMake(point.x + origin.x, point.y + origin.y);
}

CGPoint ConvertScreenToBase(id self, SEL, CGPoint point)
{
    const CGPoint& origin = W(self).frame.origin;
    return CGPointMake(point.x - origin.x, point.y - origin.y);
}

double BackingScaleFactor(id, SEL)
{
    return ScreenScale();
}

id ColorSpace(id, SEL)
{
    return DeviceColorSpaceObject();
}

// ---- Display ---------------------------------------------------------------------------------------

int PixelSide(id self, double points, int scale)
{
    // Partial pixels round up, so 100.5 points take 101 pixels at scale 1. Negative sizes count as
    // 0. The limit is tested on the double, before the conversion, so a huge size cannot overflow
    // the int: 16384 points at scale 2 want 32768 pixels and get 32767.
    double pixels = std::ceil(std::fmax(0.0, points) * scale);
    if (pixels <= kMaxPixels)
        return static_cast<int>(pixels);
    // Counts every clamped side on every display, since PrepareBackingStore measures before it
    // knows whether the store can stay. The message below appears once per window.
    ++s_clamps;
    WindowState& s = W(self);
    if (!s.clampReported)
    {
        s.clampReported = true;
        fprintf(stderr, "AppKit: the backing store of window %p (%g points at scale %d) is clamped to %d pixels\n",
                static_cast<void*>(self), points, scale, kMaxPixels);
    }
    return kMaxPixels;
}

// Makes the backing store match the content size and scale; true when it was made anew.
bool PrepareBackingStore(id self)
{
    WindowState& s = W(self);
    int scale = ScreenScale() == 2 ? 2 : 1;
    CGSize content = ContentSize(self);
    int width = PixelSide(self, content.width, scale);
    int height = PixelSide(self, content.height, scale);
    // A store that still fits keeps its pixels, and just the dirty rectangles need drawing.
    if (s.backing && s.scale == scale && s.pixelWidth == width && s.pixelHeight == height)
        return false;
    ReleaseBackingStore(s);
    s.scale = scale;
    s.pixelWidth = width;
    s.pixelHeight = height;
    s.backing = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    s.context = CGWindowContextCreate(s.backing, scale);
    // Without a context the graphics context stays null too, and DisplayWindow stops before it
    // draws.
    if (s.context)
        s.graphicsContext = NewGraphicsContext(s.context, false);
    return true;
}

void DisplayWindow(id self)
{
    WindowState& s = W(self);
    s.needsDisplay = false;
    bool fresh = PrepareBackingStore(self);
    std::vector<CGRect> dirty;
    std::vector<bool> covered;
    if (s.contentView)
        TakeDirtyRects(s.contentView, dirty, covered);
    CGSize content = ContentSize(self);
    if (fresh)
    {
        // A new surface holds nothing of the old picture, so the whole content replaces whatever
        // the views reported, and its background has to be filled.
        dirty.assign(1, CGRectMake(0, 0, content.width, content.height));
        covered.assign(1, false);
    }
    if (dirty.empty() || !s.context || s.pixelWidth == 0 || s.pixelHeight == 0)
        return;
    if (dirty.size() > kMaxDirtyRects)
    {
        CGRect box = dirty.front();
        for (const CGRect& r : dirty)
            box = CGRectUnion(box, r);
        dirty.assign(1, box);
        // The joined box can reach over places no opaque view covers, so the flags of the single
        // rectangles no longer hold and the background is filled throughout.
        covered.assign(1, false);
    }
    CGContextRef context = s.context;
    // View code may resize or display this window while it draws, which releases the backing
    // store. These references keep both contexts valid to the end of this pass.
    CGContextRetain(context);
    id graphicsContext = Send<id>(s.graphicsContext, Sel("retain"));
    CGContextSaveGState(context);
    // The window's background, except under opaque views.
    CGContextSetRGBFillColor(context, 236.0 / 255, 236.0 / 255, 236.0 / 255, 1);
    // A covered rectangle is painted by an opaque view anyway, so its background fill is skipped.
    for (std::size_t index = 0; index < dirty.size(); ++index)
        if (!covered[index])
            CGContextFillRect(context, dirty[index]);
    CGContextRestoreGState(context);
    // A display can happen in the middle of other drawing. The outer context is kept alive and put
    // back, so that drawing continues where it was.
    id previous = CurrentGraphicsContext();
    if (previous)
        Send(previous, Sel("retain"));
    SetCurrentGraphicsContext(graphicsContext);
    if (s.contentView)
        DrawViewTree(s.contentView, context, graphicsContext, dirty);
    SetCurrentGraphicsContext(previous);
    if (previous)
        Send(previous, Sel("release"));
    // Pending drawing has to reach the surface before its pixels are copied to the screen.
    CGContextFlush(context);
    Send(graphicsContext, Sel("release"));
    CGContextRelease(context);
    if (s.visible && X11::IsPresenting())
    {
        // The redrawn rectangles in backing pixels from the top.
        std::vector<CGRect> pixels;
        // Turns the bottom-left origin into a top-left one: with content 300 points high at scale
        // 2, the rectangle (10, 20, 30, 40) has its top at 60 and becomes (20, 480, 60, 80).
        for (const CGRect& r : dirty)
            pixels.push_back(CGRectMake(r.origin.x * s.scale, (content.height - CGRectGetMaxY(r)) * s.scale,
                                        r.size.width * s.scale, r.size.height * s.scale));
        X11::CopyToScreen(self, s.backing, pixels);
    }
}

void DisplayIfNeeded(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    if (W(self).needsDisplay)
    {
        // Drawing runs view code that may drop the last reference to the window, while
        // DisplayWindow still uses its state afterwards.
        Send(self, Sel("retain"));
        DisplayWindow(self);
        Send(self, Sel("release"));
    }
}

void Display(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    if (id content = W(self).contentView)
        Send(content, Sel("setNeedsDisplay:"), YES);
    // Raised here as well, so DisplayIfNeeded goes ahead whether or not a content view has asked
    // for it.
    W(self).needsDisplay = true;
    DisplayIfNeeded(self, cmd);
}

BOOL ViewsNeedDisplay(id self, SEL)
{
    return W(self).needsDisplay ? YES : NO;
}

// Once per pass of the main loop in the modes where the platform displays.
void DisplayWindowsAfterPass(const std::string& mode)
{
    // In other modes the windows stay flagged and are drawn after a later pass in one of these
    // three.
    if (mode != "kCFRunLoopDefaultMode" && mode != "NSModalPanelRunLoopMode" && mode != "NSEventTrackingRunLoopMode")
        return;
    std::vector<id> due;
    {
        Windows& windows = All();
        std::lock_guard<std::mutex> guard(windows.lock);
        // Windows are collected and retained under the lock, then drawn without it, because
        // drawing can create, close or free windows, which takes the same lock and changes the
        // list.
        for (id window : windows.all)
            if (W(window).visible && W(window).needsDisplay)
                due.push_back(Send<id>(window, Sel("retain")));
    }
    for (id window : due)
    {
        DisplayIfNeeded(window, Sel("displayIfNeeded"));
        Send(window, Sel("release"));
    }
}

// ---- Pictures --------------------------------------------------------------------------------------

// A copy of the part of the backing store under the rectangle (window points), brought up
// to date first; NULL when the window has no pixels there.
cairo_surface_t* CopyContent(id window, CGRect rect, bool display = true)
{
    // The caller owns the returned surface. Without the display step the pixels are those of the
    // last display, however old.
    WindowState& s = W(window);
    if (display)
    {
        Send(window, Sel("retain"));
        DisplayWindow(window);
        Send(window, Sel("release"));
    }
    if (!s.backing || s.pixelWidth == 0 || s.pixelHeight == 0)
        return nullptr;
    CGSize content = ContentSize(window);
    rect = CGRectIntersection(CGRectStandardize(rect), CGRectMake(0, 0, content.width, content.height));
    if (CGRectIsNull(rect) || CGRectIsEmpty(rect))
        return nullptr;
    int scale = s.scale;
    // Edges round outwards so that partly covered pixels are included: from 10.25 to 20.25 points
    // at scale 2 runs from pixel 20 to 41. The limits on the far edges matter when the store was
    // clamped and is smaller than the content.
    int x0 = static_cast<int>(std::floor(rect.origin.x * scale));
    int x1 = std::min(s.pixelWidth, static_cast<int>(std::ceil(CGRectGetMaxX(rect) * scale)));
    // Memory rows run from the top; window points from the bottom.
    int top = std::max(0, static_cast<int>(std::floor((content.height - CGRectGetMaxY(rect)) * scale)));
    int bottom = std::min(s.pixelHeight, static_cast<int>(std::ceil((content.height - rect.origin.y) * scale)));
    if (x1 <= x0 || bottom <= top)
        return nullptr;
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, bottom - top);
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The negative offset brings the store's pixel (x0, top) to the copy's corner. The source
    // operator takes over the pixels with their alpha instead of blending them.
    cairo_set_source_surface(cr, s.backing, -x0, -top);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    return copy;
}

// Takes over the surface and destroys it whether or not writing succeeds, so callers can pass a
// fresh copy straight in. A null surface is a failure.
bool WritePNG(cairo_surface_t* surface, const char* path)
{
    if (!surface)
        return false;
    bool ok = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

std::string SnapshotName(id window)
{
    std::string name;
    if (const char* title = Send<const char*>(W(window).title, Sel("UTF8String")))
        for (const char* p = title; *p; ++p)
            name += (isalnum(static_cast<unsigned char>(*p)) || *p == '-' || *p == '_') ? *p : '_';
    if (name.empty())
        name = "window";
    // The number runs over the whole process, so windows with equal titles do not overwrite each
    // other's pictures within a run.
    return name + "-" + std::to_string(++s_snapshotCount) + ".png";
}

void WriteSnapshotOnClose(id window)
{
    const char* dir = getenv("VANTRY_SNAPSHOT_DIR");
    if (!dir || !*dir)
        return;
    std::string path = std::string(dir) + "/" + SnapshotName(window);
    CGSize content = ContentSize(window);
    // What was last displayed: the views are not drawn again, as the will-close observers may
    // have torn down what they show. A window never displayed gives a blank picture.
    cairo_surface_t* picture = CopyContent(window, CGRectMake(0, 0, content.width, content.height), false);
    // Separates a window that was never displayed from one whose copy failed. The latter keeps a
    // null picture and is reported below.
    if (!picture && !W(window).backing)
    {
        int scale = ScreenScale() == 2 ? 2 : 1;
        picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PixelSide(window, content.width, scale),
                                             PixelSide(window, content.height, scale));
    }
    if (!WritePNG(picture, path.c_str()))
        fprintf(stderr, "AppKit: could not write the snapshot %s\n", path.c_str());
}

// ---- Closing ---------------------------------------------------------------------------------------

void Close(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    WindowState& s = W(self);
    if (s.closing)
        return;
    s.closing = true;
    // Holds the window through the steps below, as an observer of the notification may release the
    // last outside reference.
    Send(self, Sel("retain"));
    // Observers run first, while the window is still visible and keeps its children. The snapshot
    // follows before the window is taken off the screen.
    Post(Id(&s_willClose.object), self);
    WriteSnapshotOnClose(self);
    ToolTipsWindowClosing(self);
    OrderOut(self, cmd, nullptr);
    DropChildren(self);
    // A window not released on closing can be shown and closed again, so the guard has to open.
    s.closing = false;
    // This release gives up the creator's reference; the one after it balances the retain above.
    // The window may be gone after either, so the state must not be read past this test.
    if (s.releasedWhenClosed)
        Send(self, Sel("release"));
    Send(self, Sel("release"));
}

// ---- The default button ----------------------------------------------------------------------------

void RedrawDefaultButton(id cell)
{
    if (id view = cell ? CellOf(cell).controlView : nullptr)
        Send(view, Sel("setNeedsDisplay:"), YES);
}

void SetDefaultButtonCell(id self, SEL cmd, id cell)
{
    CheckMainThread(self, cmd);
    WindowState& s = W(self);
    if (cell == s.defaultButtonCell)
        return;
    if (cell)
        Send(cell, Sel("retain"));
    id old = s.defaultButtonCell;
    // Stored before the redraws are asked for, so both buttons see the new default when they draw.
    // The old cell is released last because its control view is still read from it.
    s.defaultButtonCell = cell;
    RedrawDefaultButton(old);
    RedrawDefaultButton(cell);
    if (old)
        Send(old, Sel("release"));
}

id DefaultButtonCell(id self, SEL)
{
    return W(self).defaultButtonCell;
}

void RegisterWindowClasses()
{
    objc_getClass("NSView"); // views first (and through them the built-in classes)
    Class cls = &NSWindow_class;
    _objc_registerBuiltinClass(cls);
    // Type encodings list the result, then "@" for self and ":" for the selector, then the
    // arguments: "v@:@q" returns nothing and takes an object and an NSInteger. They have to match
    // the C functions, since the compiler does not compare the two.
    const char* rect = "{CGRect={CGPoint=dd}{CGSize=dd}}";
    std::string rectFromRect = std::string(rect) + "@:" + rect;
    AddMethod(cls, "initWithContentRect:styleMask:backing:defer:", InitWithContentRect,
              "@@:{CGRect={CGPoint=dd}{CGSize=dd}}QQc");
    AddMethod(cls, "init", Init, "@@:");
    AddMethod(cls, "dealloc", Dealloc, "v@:");
    AddMethod(cls, "frame", Frame, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    AddMethod(cls, "contentRectForFrameRect:", ContentRectForFrame, rectFromRect.c_str());
    AddMethod(cls, "frameRectForContentRect:", FrameRectForContent, rectFromRect.c_str());
    AddMethod(cls, "setFrame:display:", SetFrameDisplay, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}c");
    AddMethod(cls, "setFrameOrigin:", SetFrameOrigin, "v@:{CGPoint=dd}");
    AddMethod(cls, "setFrameTopLeftPoint:", SetFrameTopLeftPoint, "v@:{CGPoint=dd}");
    AddMethod(cls, "center", Center, "v@:");
    AddMethod(cls, "setContentSize:", SetContentSize, "v@:{CGSize=dd}");
    AddMethod(cls, "styleMask", StyleMask, "Q@:");
    AddMethod(cls, "contentView", ContentView, "@@:");
    AddMethod(cls, "setContentView:", SetContentView, "v@:@");
    AddMethod(cls, "orderFront:", OrderFront, "v@:@");
    AddMethod(cls, "orderOut:", OrderOut, "v@:@");
    AddMethod(cls, "makeKeyAndOrderFront:", MakeKeyAndOrderFront, "v@:@");
    AddMethod(cls, "isVisible", IsVisible, "c@:");
    AddMethod(cls, "makeKeyWindow", MakeKeyWindow, "v@:");
    AddMethod(cls, "isKeyWindow", IsKeyWindow, "c@:");
    AddMethod(cls, "canBecomeKeyWindow", CanBecomeKeyWindow, "c@:");
    AddMethod(cls, "becomeKeyWindow", Nothing, "v@:");
    AddMethod(cls, "resignKeyWindow", Nothing, "v@:");
    AddMethod(cls, "makeFirstResponder:", MakeFirstResponder, "c@:@");
    AddMethod(cls, "firstResponder", FirstResponder, "@@:");
    AddMethod(cls, "level", Level, "q@:");
    AddMethod(cls, "setLevel:", SetLevel, "v@:q");
    AddMethod(cls, "alphaValue", AlphaValue, "d@:");
    AddMethod(cls, "setAlphaValue:", SetAlphaValue, "v@:d");
    AddMethod(cls, "title", Title, "@@:");
    AddMethod(cls, "setTitle:", SetTitle, "v@:@");
    AddMethod(cls, "setReleasedWhenClosed:", SetReleasedWhenClosed, "v@:c");
    AddMethod(cls, "isReleasedWhenClosed", IsReleasedWhenClosed, "c@:");
    AddMethod(cls, "standardWindowButton:", StandardWindowButton, "@@:Q");
    AddMethod(cls, "addChildWindow:ordered:", AddChildWindow, "v@:@q");
    AddMethod(cls, "removeChildWindow:", RemoveChildWindow, "v@:@");
    AddMethod(cls, "parentWindow", ParentWindow, "@@:");
    AddMethod(cls, "childWindows", ChildWindows, "@@:");
    AddMethod(cls, "convertBaseToScreen:", ConvertBaseToScreen, "{CGPoint=dd}@:{CGPoint=dd}");
    AddMethod(cls, "convertScreenToBase:", ConvertScreenToBase, "{CGPoint=dd}@:{CGPoint=dd}");
    AddMethod(cls, "backingScaleFactor", BackingScaleFactor, "d@:");
    AddMethod(cls, "colorSpace", ColorSpace, "@@:");
    AddMethod(cls, "display", Display, "v@:");
    AddMethod(cls, "displayIfNeeded", DisplayIfNeeded, "v@:");
    AddMethod(cls, "viewsNeedDisplay", ViewsNeedDisplay, "c@:");
    AddMethod(cls, "close", Close, "v@:");
    AddMethod(cls, "setDefaultButtonCell:", SetDefaultButtonCell, "v@:@");
    AddMethod(cls, "defaultButtonCell", DefaultButtonCell, "@@:");
    AddMethod(cls, "disableCursorRects", Nothing, "v@:");
    AddMethod(cls, "recalculateKeyViewLoop", Nothing, "v@:");
    AddMethod(cls, "setAutorecalculatesKeyViewLoop:", IgnoreFlag, "v@:c");
    // Added to the metaclass, so these two are sent to the class itself and work without a window.
    AddMethod(&NSWindow_meta, "contentRectForFrameRect:styleMask:", ClassContentRect,
              "{CGRect={CGPoint=dd}{CGSize=dd}}@:{CGRect={CGPoint=dd}{CGSize=dd}}Q");
    AddMethod(&NSWindow_meta, "frameRectForContentRect:styleMask:", ClassFrameRect,
              "{CGRect={CGPoint=dd}{CGSize=dd}}@:{CGRect={CGPoint=dd}{CGSize=dd}}Q");
    RegisterWindowEventMethods(cls);
    // Has to follow its superclass NSWindow. No methods are added to it here; panels inherit the
    // ones above.
    _objc_registerBuiltinClass(&NSPanel_class);

    SetMainRunLoopPassObserver(DisplayWindowsAfterPass);
}

// Runs the registration while statics are initialised. Their order across source files is not
// fixed, so the views are asked for first inside it rather than assumed to be there.
[[maybe_unused]] const bool s_registered = (RegisterWindowClasses(), true);

} // namespace

void WindowViewsNeedDisplay(id window)
{
    // Just raises the flag, so many requests within one pass of the main loop lead to a single
    // display.
    W(window).needsDisplay = true;
}

void WindowViewLeft(id window, id view)
{
    WindowState& s = W(window);
    // The role is not retained, so a leaving view must lose it or the window would message freed
    // memory. The view is not asked to resign, and just this view is compared, not its subviews.
    if (s.firstResponder == view)
        s.firstResponder = window;
}

void WindowDisplayIfNeeded(id window)
{
    DisplayIfNeeded(window, Sel("displayIfNeeded"));
}

// Paints straight into the backing store, without marking views dirty or copying to the screen; a
// later redraw of the same place covers the picture.
void WindowPaintPicture(id window, cairo_surface_t* picture, double pictureScale, CGPoint topLeft,
                        const std::vector<CGRect>& clip)
{
    WindowState& s = W(window);
    if (!s.backing || !picture || pictureScale <= 0)
        return;
    // Window points run up from the bottom, memory rows down from the top.
    const double height = ContentSize(window).height;
    cairo_t* cr = cairo_create(s.backing);
    cairo_scale(cr, s.scale, s.scale);
    // The rectangles form one path and so one clip. With none left the clip is empty and nothing
    // is painted.
    for (const CGRect& r : clip)
        if (!CGRectIsNull(r) && !CGRectIsEmpty(r))
            cairo_rectangle(cr, r.origin.x, height - CGRectGetMaxY(r), r.size.width, r.size.height);
    cairo_clip(cr);
    // The picture's top-left corner becomes the origin: with content 300 points high, a top at 280
    // lies 20 points down. The scaling after it makes a picture at scale 2 fill half a point per
    // pixel, which is one to one in a store at scale 2.
    cairo_translate(cr, topLeft.x, height - topLeft.y);
    cairo_scale(cr, 1 / pictureScale, 1 / pictureScale);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

cairo_surface_t* WindowBackingStore(id window)
{
    // The surface is lent, not retained: it goes away with the window or when a display after a
    // change of size or scale makes a new one.
    return WindowIsAlive(window) ? W(window).backing : nullptr;
}

bool WindowIsAlive(id window)
{
    Windows& windows = All();
    std::lock_guard<std::mutex> guard(windows.lock);
    // Compares addresses without following the pointer, so it can be asked about a window that may
    // already be freed.
    return std::find(windows.all.begin(), windows.all.end(), window) != windows.all.end();
}

id KeyWindow()
{
    return Key();
}

void SetWindowPopUp(id window, int kind)
{
    if (window)
        W(window).popUp = static_cast<X11::EPopUp>(kind);
}

bool WindowPerformDefaultButton(id window)
{
    id cell = W(window).defaultButtonCell;
    id control = cell ? CellOf(cell).controlView : nullptr;
    // A disabled or hidden button, or a cell without a control, leaves the request unhandled:
    // false tells the caller that nothing was clicked.
    if (!control || !CellOf(cell).enabled || Send<BOOL>(control, Sel("isHiddenOrHasHiddenAncestor")))
        return false;
    Send(control, Sel("performClick:"), window);
    return true;
}

} // namespace PlatformImpl

using namespace PlatformImpl;

// The public names point at the very objects that Post sends, so comparing by pointer works too.
NSString* const NSWindowWillCloseNotification = reinterpret_cast<NSString*>(&s_willClose.object);
NSString* const NSWindowDidResizeNotification = reinterpret_cast<NSString*>(&s_didResize.object);
NSString* const NSWindowDidMoveNotification = reinterpret_cast<NSString*>(&s_didMove.object);

extern "C" bool NSWindowTestPressCloseButton(NSWindow* window)
{
    if (!window)
        return false;
    id self = Id(window);
    SEL shouldClose = Sel("windowShouldClose:");
    // The window itself is asked, if it answers this message at all. A NO leaves it open and gives
    // false.
    if (Send<BOOL>(self, Sel("respondsToSelector:"), shouldClose) &&
        !Send<BOOL>(self, shouldClose, W(self).buttons[NSWindowCloseButton]))
        return false;
    // Closing may free the window, so nothing touches it afterwards.
    Send(self, Sel("close"));
    return true;
}

extern "C" size_t NSWindowTestTitleCount(NSWindow* window)
{
    return window ? W(Id(window)).titles.size() : 0;
}

extern "C" const char* NSWindowTestTitleAt(NSWindow* window, size_t index)
{
    if (!window || index >= W(Id(window)).titles.size())
        return nullptr;
    // The text belongs to the window's record and is good until the next "setTitle:", which can
    // move the strings as the list grows, or until the window goes.
    return W(Id(window)).titles[index].c_str();
}

extern "C" cairo_surface_t* NSWindowTestCopyContent(NSWindow* window)
{
    if (!window)
        return nullptr;
    CGSize content = ContentSize(Id(window));
    // Displays the window first, even a hidden one. The caller destroys the returned surface.
    return CopyContent(Id(window), CGRectMake(0, 0, content.width, content.height));
}

extern "C" cairo_surface_t* NSViewTestCopyContent(NSView* view)
{
    if (!view)
        return nullptr;
    id window = WindowOfView(Id(view));
    if (!window)
        return nullptr;
    return CopyContent(window, VisibleRectInWindow(Id(view)));
}

extern "C" bool NSWindowTestWritePNG(NSWindow* window, const char* path)
{
    return path && WritePNG(NSWindowTestCopyContent(window), path);
}

extern "C" bool NSViewTestWritePNG(NSView* view, const char* path)
{
    return path && WritePNG(NSViewTestCopyContent(view), path);
}

extern "C" NSWindow* NSWindowTestNewScreenPicture(NSWindow* const* windows, size_t count)
{
    struct Shown
    {
        CGRect frame; // content, screen points
        std::shared_ptr<cairo_surface_t> picture;
    };
    std::vector<Shown> shown;
    CGRect area = CGRectNull;
    for (size_t i = 0; windows && i < count; ++i)
    {
        if (!windows[i])
            continue;
        id window = Id(windows[i]);
        const CGRect frame = SendRect(window, Sel("contentRectForFrameRect:"), SendRect(window, Sel("frame")));
        cairo_surface_t* picture = NSWindowTestCopyContent(windows[i]);
        if (!picture || frame.size.width <= 0 || frame.size.height <= 0)
        {
            if (picture)
                cairo_surface_destroy(picture);
            continue;
        }
        // Makes the picture measure in points: 800 pixels for 400 points give a device scale of 2.
        // Copies taken at different scales can then be placed with the same coordinates.
        cairo_surface_set_device_scale(picture, cairo_image_surface_get_width(picture) / frame.size.width,
                                       cairo_image_surface_get_height(picture) / frame.size.height);
        // The drawing function below keeps a copy of this list, so the pictures are shared and the
        // last holder destroys them.
        shown.push_back({frame, std::shared_ptr<cairo_surface_t>(picture, cairo_surface_destroy)});
        area = CGRectUnion(area, frame);
    }
    if (shown.empty())
        return nullptr;
    id picture = NewDrawnWindow(area, [shown, area](CGContextRef context, CGRect bounds) {
        FillBox(context, bounds, 0.78, 0.8, 0.84);
        cairo_t* cr = CairoOf(context);
        // Painted in the order given, so later windows cover earlier ones. The vertical offset is
        // measured from the top: with the area's top at 600 and a window's at 500, its picture
        // starts 100 points down.
        for (const Shown& one : shown) // the content view is flipped: from the area's top
        {
            cairo_save(cr);
            cairo_set_source_surface(cr, one.picture.get(), one.frame.origin.x - area.origin.x,
                                     CGRectGetMaxY(area) - CGRectGetMaxY(one.frame));
            cairo_paint(cr);
            cairo_restore(cr);
        }
    });
    Send(picture, Sel("setTitle:"), NewStringObject("Screen"));
    return reinterpret_cast<NSWindow*>(picture);
}

extern "C" unsigned long AppKitTestBackingStoreClamps(void)
{
    return s_clamps.load();
}

extern "C" size_t AppKitTestWindowCount(void)
{
    Windows& windows = All();
    std::lock_guard<std::mutex> guard(windows.lock);
    return windows.all.size();
}

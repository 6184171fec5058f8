/*
 * Carries out the framework's geometry, stacking, focus and visibility requests on Cocoa views and
 * windows through message sends. Framework coordinates have their origin at the top left with y
 * growing downward, while Cocoa's default is bottom left with y growing upward, so positions are
 * converted or their y offset negated on the way. A window's content view is a special case
 * throughout: its position and stacking are not changed, and resizing it resizes the window. The
 * window operations first pass their argument through ToNSWindow and stop when that gives null;
 * the file's local helpers leave this check to their callers.
 */
#include "Vantry/GUI/NativeViewOperations.h"

#include <algorithm>

#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/Conversions.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/ObjCMessage.h"

namespace Vantry::GUI::Private {

namespace {

NSRect Frame(const void* object)
{
    return ObjCSend<NSRect>(object, Sel("frame"));
}

void MarkForDisplay(const void* view)
{
    // The argument type is given explicitly because ObjCSend builds the function signature from
    // it, and the message expects exactly a BOOL.
    ObjCSend<void, BOOL>(view, Sel("setNeedsDisplay:"), YES);
}

bool RespondsTo(const void* object, const char* selector)
{
    return ObjCSend<BOOL>(object, Sel("respondsToSelector:"), Sel(selector)) != NO;
}

NSView* Superview(const void* view)
{
    return static_cast<NSView*>(ObjCSend<id>(view, Sel("superview")));
}

// Re-adds the view to its superview at that place; nothing for a content view.
void Reposition(NSView* view, NSWindowOrderingMode place, NSView* relativeTo)
{
    if (!view || IsContentView(view))
        return;
    // Adding a view again to its own superview only changes its place among the siblings. With a
    // null relativeTo it goes above or below all of them, which is how the front and back
    // operations work.
    if (NSView* superview = Superview(view))
        ObjCSend<void, id, NSWindowOrderingMode, id>(superview, Sel("addSubview:positioned:relativeTo:"), view,
                                                     place, relativeTo);
}

// The new frame of the size with the old frame's top edge.
void SetFrameKeepingTopEdge(NSWindow* window, double width, double height)
{
    const NSRect frame = Frame(window);
    // Cocoa keeps the bottom edge when a height changes, so the origin moves by the difference. A
    // window at y 100 shrinking from 300 to 200 gets y = 100 + 299 - 199 = 200, and its top edge
    // stays at 400. The max treats a height of 0 like 1, so the term never becomes negative.
    const double y = frame.origin.y + std::max(0.0, frame.size.height - 1) - std::max(0.0, height - 1);
    ObjCSend<void, NSRect, BOOL>(window, Sel("setFrame:display:"), NSMakeRect(frame.origin.x, y, width, height),
                                 YES);
}

NSRect ContentRect(NSWindow* window)
{
    return ObjCSend<NSRect, NSRect>(window, Sel("contentRectForFrameRect:"), Frame(window));
}

// Answers YES to "qlaExtShouldNotMoveWhileResize".
const char* const kShouldNotMove = "qlaExtShouldNotMoveWhileResize";

// Reports two things: the result is the view's answer, and responds tells whether it implements
// the message at all. Callers need both, because an explicit NO is treated differently from no
// answer.
bool AnswersShouldNotMove(const void* view, bool& responds)
{
    responds = RespondsTo(view, kShouldNotMove);
    return responds && ObjCSend<BOOL>(view, Sel(kShouldNotMove));
}

} // namespace

bool IsContentView(NSView* view)
{
    // A view that is in no window is not a content view, so the result can change when a view is
    // added to or removed from a window.
    id window = view ? ObjCSend<id>(view, Sel("window")) : nil;
    return window && ObjCSend<id>(window, Sel("contentView")) == view;
}

Core::C2DPoint GetNativeViewFrameworkPosition(NSView* view)
{
    if (!view || IsContentView(view))
        return Core::C2DPoint();
    // A view's frame is in its superview's coordinates, so the superview and not the view is the
    // reference for the conversion.
    return ViewRectToFramework(Superview(view), Frame(view)).GetTopLeft();
}

void InvalidateNativeViewRect(NSView* view, const Core::C2DRectangle& rect)
{
    // Here the rectangle is in the view's own coordinates, unlike a frame, so the view itself is
    // the reference.
    if (view)
        ObjCSend<void, NSRect>(view, Sel("setNeedsDisplayInRect:"), FrameworkRectToView(view, rect));
}

void InvalidateNativeView(NSView* view)
{
    if (view)
        MarkForDisplay(view);
}

void MoveNativeViewBy(NSView* view, const Core::C2DPoint& offset)
{
    if (!view || offset == Core::C2DPoint())
        return;
    const NSRect frame = Frame(view);
    // Framework y grows downward, hence the minus: an offset of (5, 10) takes an origin of (20,
    // 100) to (25, 90).
    ObjCSend<void, NSPoint>(view, Sel("setFrameOrigin:"),
                            NSMakePoint(frame.origin.x + offset.GetX(), frame.origin.y - offset.GetY()));
    MarkForDisplay(view);
}

void SetNativeViewPosition(NSView* view, const Core::C2DPoint& position)
{
    if (!view || IsContentView(view))
        return;
    // The rectangle's conversion needs the height as well as the position, so the current size is
    // read first and set again, rounded, with the new origin.
    const Core::C2DSize size = RoundedSize(Frame(view).size);
    ObjCSend<void, NSRect>(view, Sel("setFrame:"),
                           FrameworkRectToView(Superview(view), Core::C2DRectangle(position, size)));
    MarkForDisplay(view);
}

void SetNativeViewSize(NSView* view, const Core::C2DSize& size)
{
    if (!view)
        return;
    const NSRect frame = Frame(view);
    // The height difference, taken before the resize overwrites the old frame: growing from 100 to
    // 140 gives 139 - 99 = 40. As in SetFrameKeepingTopEdge, a height of 0 counts as 1.
    const double change =
        std::max(0.0, double(size.GetHeight()) - 1) - std::max(0.0, frame.size.height - 1);
    // Must also be read before the resize, because it is the top-left corner that the new frame is
    // to keep.
    const Core::C2DPoint position = GetNativeViewFrameworkPosition(view);
    const bool hasWidget = GetWidgetOfView(view) != nullptr;
    const bool contentView = IsContentView(view);

    bool responds = false;
    const bool shouldNotMove = AnswersShouldNotMove(view, responds);
    // Only the size changes, leaving the Cocoa origin alone, for a content view, for a view that
    // answers YES, and for a view that neither implements the message nor has a widget. A view
    // that answers NO, or has a widget and does not implement the message, gets a whole new frame
    // that keeps its top-left corner.
    if (shouldNotMove || (!responds && !hasWidget) || contentView)
        ObjCSend<void, NSSize>(view, Sel("setFrameSize:"), NSMakeSize(size.GetWidth(), size.GetHeight()));
    else
        ObjCSend<void, NSRect>(view, Sel("setFrame:"),
                               FrameworkRectToView(Superview(view), Core::C2DRectangle(position, size)));

    // Children of an unflipped view are placed from its bottom edge, so a height change alters
    // their distance from the top. In a flipped view they are placed from the top and need no
    // shift.
    if (change != 0 && !ObjCSend<BOOL>(view, Sel("isFlipped")) && !hasWidget)
    {
        id subviews = ObjCSend<id>(view, Sel("subviews"));
        const NSUInteger count = ObjCSend<NSUInteger>(subviews, Sel("count"));
        for (NSUInteger i = 0; i < count; ++i)
        {
            auto* subview = static_cast<NSView*>(ObjCSend<id>(subviews, Sel("objectAtIndex:"), i));
            bool subResponds = false;
            // Leaves alone children that answer YES, and foreign views that neither implement the
            // message nor have a widget.
            if (AnswersShouldNotMove(subview, subResponds) || (!subResponds && !GetWidgetOfView(subview)))
                continue;
            const NSRect subFrame = Frame(subview);
            // With a parent growing from 100 to 140, a child at y 60 with height 20 moves to y
            // 100; its top edge was 20 below the parent's before and is again.
            ObjCSend<void, NSPoint>(subview, Sel("setFrameOrigin:"),
                                    NSMakePoint(subFrame.origin.x, subFrame.origin.y + change));
            MarkForDisplay(subview);
        }
    }
    if (contentView)
        ResizeNativeWindowToContent(GetNativeViewWindow(view), size);
    MarkForDisplay(view);
}

Core::C2DSize GetNativeViewFrameSize(NSView* view)
{
    return view ? RoundedSize(Frame(view).size) : Core::C2DSize();
}

void SetNativeViewVisible(NSView* view, bool visible)
{
    if (view)
        ObjCSend<void, BOOL>(view, Sel("setHidden:"), visible ? NO : YES);
}

void SetNativeViewEnabled(NSView* view, bool enabled)
{
    // setEnabled: belongs to controls and not to every NSView; sending it to a view without it
    // would raise an exception.
    if (view && RespondsTo(view, "setEnabled:"))
        ObjCSend<void, BOOL>(view, Sel("setEnabled:"), enabled ? YES : NO);
}

void RemoveNativeView(NSView* view)
{
    if (!view)
        return;
    CAutoreleasePoolGuard pool;
    // The superview gives up its reference here, so the view may be destroyed unless something
    // else retains it.
    ObjCSend(view, Sel("removeFromSuperview"));
}

void BringNativeViewToFront(NSView* view)
{
    Reposition(view, NSWindowAbove, nullptr);
}

void SendNativeViewToBack(NSView* view)
{
    Reposition(view, NSWindowBelow, nullptr);
}

void PlaceNativeViewAbove(NSView* view, NSView* sibling)
{
    Reposition(view, NSWindowAbove, sibling);
}

void PlaceNativeViewBelow(NSView* view, NSView* sibling)
{
    Reposition(view, NSWindowBelow, sibling);
}

NSView* GetNativeParentView(NSView* view)
{
    // A content view does have a superview, the window's own frame view. Answering null instead
    // makes a walk up the parents end at the content view.
    if (!view || IsContentView(view))
        return nullptr;
    return Superview(view);
}

NSWindow* GetNativeViewWindow(NSView* view)
{
    return view ? static_cast<NSWindow*>(ObjCSend<id>(view, Sel("window"))) : nullptr;
}

void FocusNativeView(NSView* view)
{
    NSWindow* window = GetNativeViewWindow(view);
    if (!window)
        return;
    // The first responder is set before the window becomes key, so key input goes to the view from
    // the start. The result is ignored: the window becomes key even if the responder change is
    // refused.
    ObjCSend<BOOL, id>(window, Sel("makeFirstResponder:"), view);
    ObjCSend(window, Sel("makeKeyWindow"));
}

bool HasNativeFocus(NSView* view)
{
    NSWindow* window = GetNativeViewWindow(view);
    // Each window has its own first responder, so the view has the focus only if its window is
    // also the key window.
    return window && ObjCSend<id>(window, Sel("firstResponder")) == view &&
           ObjCSend<BOOL>(window, Sel("isKeyWindow"));
}

bool HitTestNativeView(NSView* view, const Core::C2DPoint& point)
{
    return view && ObjCSend<id, NSPoint>(view, Sel("hitTest:"), FrameworkPointToView(view, point)) != nil;
}

bool IsNativeViewOpaque(NSView* view)
{
    return view && ObjCSend<BOOL>(view, Sel("isOpaque"));
}

Core::C2DPoint GetNativeViewScreenPosition(NSView* view)
{
    // Starts as (0, 0), the view's top-left corner, and is converted in place.
    Core::C2DPoint point;
    NativeViewPointToScreen(view, point);
    return point;
}

void MoveNativeWindowBy(NSWindow* window, const Core::C2DPoint& offset)
{
    if (!(window = ToNSWindow(window)))
        return;
    const NSRect frame = Frame(window);
    ObjCSend<void, NSPoint>(window, Sel("setFrameOrigin:"),
                            NSMakePoint(frame.origin.x + offset.GetX(), frame.origin.y - offset.GetY()));
}

void SetNativeWindowTopLeft(NSWindow* window, const Core::C2DPoint& position)
{
    if (!(window = ToNSWindow(window)))
        return;
    // The frame's top edge lies above the top row of pixels, whose Cocoa row the point
    // converts to; so the window's position reads back as the point given.
    NSPoint topLeft = FrameworkPointToScreen(position);
    // If the position converts to row 899, the top edge is set to 900.
    topLeft.y += 1;
    ObjCSend<void, NSPoint>(window, Sel("setFrameTopLeftPoint:"), topLeft);
}

void SetNativeWindowFrameSize(NSWindow* window, const Core::C2DSize& size)
{
    if ((window = ToNSWindow(window)))
        SetFrameKeepingTopEdge(window, size.GetWidth(), size.GetHeight());
}

void ResizeNativeWindowToContent(NSWindow* window, const Core::C2DSize& contentSize)
{
    if (!(window = ToNSWindow(window)))
        return;
    // Adds the title bar and borders to the content size: with a title bar 28 high, 400 x 300 of
    // content needs a 400 x 328 frame.
    const NSRect frame = ObjCSend<NSRect, NSRect>(window, Sel("frameRectForContentRect:"),
                                                  NSMakeRect(0, 0, contentSize.GetWidth(), contentSize.GetHeight()));
    const Core::C2DSize size = RoundedSize(frame.size);
    SetFrameKeepingTopEdge(window, size.GetWidth(), size.GetHeight());
}

void ShowNativeWindow(NSWindow* window, bool show)
{
    // orderFront: shows the window without making it key, unlike ActivateNativeWindow; orderOut:
    // hides it without closing it.
    if ((window = ToNSWindow(window)))
        ObjCSend<void, id>(window, Sel(show ? "orderFront:" : "orderOut:"), nil);
}

void ActivateNativeWindow(NSWindow* window)
{
    if ((window = ToNSWindow(window)))
        ObjCSend<void, id>(window, Sel("makeKeyAndOrderFront:"), nil);
}

void ShowNativeWindowTopMost(NSWindow* window)
{
    if (!(window = ToNSWindow(window)))
        return;
    // The level is set first, so that the window is then brought to the front within its new
    // level.
    ObjCSend<void, NSInteger>(window, Sel("setLevel:"), 1000);
    ObjCSend<void, id>(window, Sel("makeKeyAndOrderFront:"), nil);
}

void MakeNativeWindowKey(NSWindow* window)
{
    if ((window = ToNSWindow(window)))
        ObjCSend(window, Sel("makeKeyWindow"));
}

void SetNativeWindowAlpha(NSWindow* window, float alpha)
{
    // setAlphaValue: takes a CGFloat, which is a double on 64-bit systems; an unconverted float
    // would be read wrongly.
    if ((window = ToNSWindow(window)))
        ObjCSend<void, double>(window, Sel("setAlphaValue:"), static_cast<double>(alpha));
}

void SetNativeWindowTitle(NSWindow* window, const char* title)
{
    if (!(window = ToNSWindow(window)))
        return;
    CAutoreleasePoolGuard pool;
    NSString* text = NSStringFromUTF8(title);
    ObjCSend<void, id>(window, Sel("setTitle:"), text);
    // Balances the reference received from NSStringFromUTF8; the window holds its own copy of the
    // title.
    ObjCSend(text, Sel("release"));
}

void GetNativeWindowTitle(NSWindow* window, Core::CCharString& title)
{
    // Without a window the caller's string keeps its old contents; a window without a title string
    // gives an empty one.
    if (!(window = ToNSWindow(window)))
        return;
    id text = ObjCSend<id>(window, Sel("title"));
    title.AssignCString(text ? ObjCSend<const char*>(text, Sel("UTF8String")) : "");
}

void CloseNativeWindow(NSWindow* window)
{
    if (!(window = ToNSWindow(window)))
        return;
    CAutoreleasePoolGuard pool;
    // Detached first, so that the parent does not keep a closed window among its children.
    if (id parent = ObjCSend<id>(window, Sel("parentWindow")))
        ObjCSend<void, id>(parent, Sel("removeChildWindow:"), window);
    // Closing can release the window, depending on its isReleasedWhenClosed setting, so the
    // pointer must not be used after this.
    ObjCSend(window, Sel("close"));
}

bool IsNativeWindowVisible(NSWindow* window)
{
    return (window = ToNSWindow(window)) && ObjCSend<BOOL>(window, Sel("isVisible"));
}

bool IsNativeWindowKey(NSWindow* window)
{
    return (window = ToNSWindow(window)) && ObjCSend<BOOL>(window, Sel("isKeyWindow"));
}

Core::C2DSize GetNativeWindowFrameSize(NSWindow* window)
{
    return (window = ToNSWindow(window)) ? RoundedSize(Frame(window).size) : Core::C2DSize();
}

Core::C2DSize GetNativeWindowContentSize(NSWindow* window)
{
    return (window = ToNSWindow(window)) ? RoundedSize(ContentRect(window).size) : Core::C2DSize();
}

Core::C2DRectangle GetNativeWindowContentRect(NSWindow* window)
{
    if (!(window = ToNSWindow(window)))
        return Core::C2DRectangle();
    const NSRect content = ContentRect(window);
    // This is the bottom-left corner with y growing upward, so it must not be mixed with framework
    // points.
    const Core::C2DPoint origin(TruncateCoordinate(content.origin.x), TruncateCoordinate(content.origin.y));
    return Core::C2DRectangle(origin, RoundedSize(content.size));
}

Core::C2DPoint GetNativeWindowScreenPosition(NSWindow* window)
{
    Core::C2DPoint point;
    if ((window = ToNSWindow(window)))
        WindowPointToScreen(window, point);
    return point;
}

NSWindow* GetOwnerOfNativeWindow(NSWindow* window)
{
    if (!(window = ToNSWindow(window)))
        return nullptr;
    // A window that implements this message decides alone: if it answers nil, the Cocoa parent
    // window is not tried.
    if (RespondsTo(window, "CWindowBase_GetOwningWindow"))
        return static_cast<NSWindow*>(ObjCSend<id>(window, Sel("CWindowBase_GetOwningWindow")));
    return static_cast<NSWindow*>(ObjCSend<id>(window, Sel("parentWindow")));
}

} // namespace Vantry::GUI::Private

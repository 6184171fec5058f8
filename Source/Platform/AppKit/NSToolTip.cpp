// Tooltip rectangles kept per view, and the hover that asks their owners for the text.

#include "AppKit/AppKitInternal.h"
#include "AppKit/X11/X11Presenter.h"

#include <CoreText/CTFont.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace PlatformImpl {

namespace {

// Rectangles added to a view go into a table keyed by the bare view pointer. A hover searches that
// view's list, gets the text from the matching rectangle's owner and opens a small borderless
// window drawn by a stored function. One shared record holds the window on show, and showing
// another closes the previous one first. Views and owners are not retained, so a view's entries
// must be dropped before it is freed, and an owner must outlive its rectangles.
struct ToolTip
{
    NSToolTipTag tag;
    CGRect rect;
    id owner; // not retained
    void* userData;
};

std::map<id, std::vector<ToolTip>>& ToolTips()
{
    static std::map<id, std::vector<ToolTip>> tips;
    return tips;
}

NSToolTipTag AddToolTipRect(id self, SEL cmd, CGRect rect, id owner, void* userData)
{
    CheckMainThread(self, cmd);
    // The counter is shared by all views and incremented before use, so the first tag is 1 and two
    // views never hold the same one.
    static NSToolTipTag s_lastTag = 0;
    const NSToolTipTag tag = ++s_lastTag;
    ToolTips()[self].push_back({tag, rect, owner, userData});
    return tag;
}

// An unknown tag removes nothing. A view whose last rectangle goes also loses its table entry, and
// a tooltip already on show stays up.
void RemoveToolTip(id self, SEL cmd, NSToolTipTag tag)
{
    CheckMainThread(self, cmd);
    auto found = ToolTips().find(self);
    if (found == ToolTips().end())
        return;
    std::erase_if(found->second, [tag](const ToolTip& tip) { return tip.tag == tag; });
    if (found->second.empty())
        ToolTips().erase(found);
}

void RemoveAllToolTips(id self, SEL)
{
    ToolTips().erase(self);
}

// ---- Windows drawn by a function ---------------------------------------------------------------

WindowDrawer* DrawerOf(id view)
{
    // Stays null until NewDrawnWindow stores a drawer, so callers have to check it.
    void* drawer = nullptr;
    object_getInstanceVariable(view, "drawer", &drawer);
    return static_cast<WindowDrawer*>(drawer);
}

void DrawnContentDrawRect(id self, SEL, CGRect)
{
    WindowDrawer* drawer = DrawerOf(self);
    id graphics = CurrentGraphicsContext();
    if (!drawer || !graphics)
        return;
    CGContextRef context = Send<CGContextRef>(graphics, Sel("CGContext"));
    // Saved and restored around the drawer so that its clip, colours or transforms do not leak
    // into later drawing. It gets the view's whole bounds, not the dirty rectangle.
    CGContextSaveGState(context);
    (*drawer)(context, SendRect(self, Sel("bounds")));
    CGContextRestoreGState(context);
}

BOOL DrawnContentYes(id, SEL)
{
    return YES;
}

Class DrawnContentClass();

void DrawnContentDealloc(id self, SEL sel)
{
    delete DrawerOf(self);
    object_setInstanceVariable(self, "drawer", nullptr);
    // The superclass is looked up from DrawnContentClass() rather than from the object's own
    // class, which would send a subclass instance back into this function for ever.
    SendSuper(self, DrawnContentClass(), sel);
}

Class DrawnContentClass()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSView"), "NSDrawnWindowContentView", 0);
        // Variables can only be added between allocating and registering the class. The 3 is the
        // alignment as a power of two: 2^3 = 8 bytes, for a pointer.
        class_addIvar(c, "drawer", sizeof(void*), 3, "^v"); // a WindowDrawer, owned
        AddMethod(c, "drawRect:", DrawnContentDrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        AddMethod(c, "dealloc", DrawnContentDealloc, "v@:");
        AddMethod(c, "isFlipped", DrawnContentYes, "c@:");
        AddMethod(c, "isOpaque", DrawnContentYes, "c@:");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

// ---- The shown tooltip ----------------------------------------------------------------------

constexpr double kToolTipFontSize = 11;
constexpr double kToolTipPadding = 4;
constexpr double kToolTipHeight = 18;
constexpr double kToolTipBelowPointer = 20; // from the pointer to the tooltip's top

struct ShownToolTip
{
    id window = nullptr; // retained
    id view = nullptr;   // the view whose rectangle it is, not retained
    bool balloon = false;
};

ShownToolTip& Shown()
{
    static ShownToolTip shown;
    return shown;
}

constexpr double kBalloonRadius = 6;
constexpr double kBalloonPointerHeight = 7;
constexpr double kBalloonPointerWidth = 12;
constexpr double kBalloonPointerInset = 10; // from the balloon's left edge to the pointer's

// The balloon's outline in the window (flipped: y grows downwards): a rounded box with a
// pointer on its top edge, or on its bottom edge when the balloon sits above the pointer.
void BalloonPath(cairo_t* cr, CGRect bounds, bool pointerBelow)
{
    // The half-unit inset centres the one-unit outline inside the bounds: a line at 0.5 covers 0
    // to 1 instead of being cut in half at the edge.
    const double left = bounds.origin.x + 0.5;
    const double right = CGRectGetMaxX(bounds) - 0.5;
    const double top = bounds.origin.y + (pointerBelow ? 0 : kBalloonPointerHeight) + 0.5;
    const double bottom = CGRectGetMaxY(bounds) - (pointerBelow ? kBalloonPointerHeight : 0) - 0.5;
    // Limits the radius so that opposite corners cannot overlap in a very small box. With an
    // 18-high body the limit is 17 / 2 = 8.5, so the full 6 is used.
    const double r = std::min({kBalloonRadius, (right - left) / 2, (bottom - top) / 2});
    const double tipLeft = left + kBalloonPointerInset;
    const double tipRight = tipLeft + kBalloonPointerWidth;
    cairo_new_path(cr);
    cairo_move_to(cr, left + r, top);
    if (!pointerBelow)
    {
        cairo_line_to(cr, tipLeft, top);
        // The tip stands straight above the pointer's left corner, giving a vertical left side and
        // a slanted right one. With bounds starting at 0 it lies at (10.5, 0.5).
        cairo_line_to(cr, tipLeft, top - kBalloonPointerHeight);
        cairo_line_to(cr, tipRight, top);
    }
    // cairo_arc first draws a line from the current point to the arc's start, which supplies the
    // straight edges between corners.
    cairo_arc(cr, right - r, top + r, r, -M_PI / 2, 0);
    cairo_arc(cr, right - r, bottom - r, r, 0, M_PI / 2);
    if (pointerBelow)
    {
        // The path runs clockwise, so the bottom edge is drawn right to left and the pointer's
        // corners come in the reverse order of the top case.
        cairo_line_to(cr, tipRight, bottom);
        cairo_line_to(cr, tipLeft, bottom + kBalloonPointerHeight);
        cairo_line_to(cr, tipLeft, bottom);
    }
    cairo_arc(cr, left + r, bottom - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, left + r, top + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A window with the text in the tooltip font, its top-left corner below the pointer (screen
// points) and kept on the screen. A balloon is a rounded box whose pointer reaches towards
// the mouse pointer.
id NewToolTipWindow(const std::string& text, CGPoint pointer, bool balloon)
{
    // The drawer keeps the font as long as the window.
    std::shared_ptr<const void> kept(CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, kToolTipFontSize, nullptr),
                                     [](const void* font) {
                                         // A shared_ptr built from a null pointer with a deleter
                                         // still calls the deleter, and CFRelease must not be
                                         // given null.
                                         if (font)
                                             CFRelease(font);
                                     });
    id font = AsId(kept.get());
    const double padding = balloon ? kBalloonRadius : kToolTipPadding;
    // A label 40.3 wide gives 41 + 8 = 49 for a plain tooltip and 41 + 12 = 53 for a balloon. A
    // balloon is at least 10 + 12 + 6 = 28 wide, to leave room for its pointer.
    const double width = std::max(std::ceil(LabelWidth(text, font)) + 2 * padding,
                                  balloon ? kBalloonPointerInset + kBalloonPointerWidth + kBalloonRadius : 0.0);
    const double height = kToolTipHeight + (balloon ? kBalloonPointerHeight : 0);
    const double below = balloon ? kToolTipBelowPointer / 2 : kToolTipBelowPointer;
    const CGRect screen = ScreenFrame();
    // Screen y grows upwards and the origin is the bottom-left corner, so the height is subtracted
    // too. For a pointer at (100, 300), a plain tooltip starts at y = 300 - 20 - 18 = 262, and a
    // balloon at (90, 265).
    CGRect frame = CGRectMake(pointer.x - (balloon ? kBalloonPointerInset : 0), pointer.y - below - height, width, height);
    // The left limit is applied last, so a tooltip wider than the screen keeps its beginning
    // visible.
    frame.origin.x = std::max(screen.origin.x, std::min(frame.origin.x, CGRectGetMaxX(screen) - width));
    bool pointerBelow = false;
    // With the screen starting at 0 and the pointer at y = 30, a plain tooltip would start at -8,
    // so it moves to 40.
    if (frame.origin.y < screen.origin.y) // no room below: above the pointer
    {
        frame.origin.y = pointer.y + kToolTipBelowPointer / 2;
        pointerBelow = true;
    }
    // Everything is captured by value because drawing happens after this function returns.
    // Capturing kept is what keeps the bare font pointer valid.
    return NewDrawnWindow(frame, [text, kept, font, balloon, pointerBelow](CGContextRef context, CGRect bounds) {
        if (!balloon)
        {
            FillBox(context, bounds, 1.0, 1.0, 0.84);
            FrameBox(context, bounds, 0.55);
            DrawLabel(context, text, font,
                      CGRectMake(kToolTipPadding, 0, bounds.size.width - 2 * kToolTipPadding, bounds.size.height),
                      false, true, 0.0);
            return;
        }
        // The window is square: what lies outside the balloon takes the window background.
        FillBox(context, bounds, 0.93, 0.93, 0.93);
        cairo_t* cr = CairoOf(context);
        cairo_save(cr);
        BalloonPath(cr, bounds, pointerBelow);
        cairo_set_source_rgb(cr, 1.0, 1.0, 0.84);
        // Keeps the path after filling, so that the stroke below follows the same outline.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        cairo_restore(cr);
        // The label is confined to the 18-high body, leaving out the pointer's strip: 7 to 25 with
        // the pointer on top, 0 to 18 with it below.
        const double top = pointerBelow ? 0 : kBalloonPointerHeight;
        DrawLabel(context, text, font,
                  CGRectMake(kBalloonRadius, top, bounds.size.width - 2 * kBalloonRadius, kToolTipHeight), false,
                  true, 0.0);
    });
}

void ShowToolTip(id view, CGPoint point, const std::string& text, bool balloon)
{
    HideToolTip();
    id window = Send<id>(view, Sel("window"));
    if (!window)
        return;
    // A nil target view converts to window coordinates. Adding the window's origin then gives
    // screen points: (30, 40) in a window at (200, 150) becomes (230, 190).
    const CGPoint inWindow = Send<CGPoint>(view, Sel("convertPoint:toView:"), point, static_cast<id>(nullptr));
    const CGRect windowFrame = SendRect(window, Sel("frame"));
    const CGPoint pointer = CGPointMake(windowFrame.origin.x + inWindow.x, windowFrame.origin.y + inWindow.y);
    ShownToolTip& shown = Shown();
    shown.window = NewToolTipWindow(text, pointer, balloon);
    SetWindowPopUp(shown.window, int(X11::EPopUp::ToolTip));
    shown.view = view;
    shown.balloon = balloon;
    // HideToolTip closes the window and then releases it, so closing must not drop that same
    // reference as well.
    Send(shown.window, Sel("setReleasedWhenClosed:"), NO);
    Send(shown.window, Sel("setTitle:"), NewStringObject("Tooltip"));
    Send(shown.window, Sel("orderFront:"), static_cast<id>(nullptr));
    Send(shown.window, Sel("displayIfNeeded"));
}

} // namespace

// The caller owns the returned window. The drawer is moved to the heap and belongs to the content
// view, which deletes it in dealloc.
id NewDrawnWindow(CGRect frame, WindowDrawer draw)
{
    id window = Send<id>(objc_getClass("NSWindow"), Sel("alloc"));
    window = Send<id>(window, Sel("initWithContentRect:styleMask:backing:defer:"), frame,
                      NSUInteger(NSWindowStyleMaskBorderless), NSUInteger(NSBackingStoreBuffered), YES);
    const CGRect bounds = CGRectMake(0, 0, frame.size.width, frame.size.height);
    id content = Send<id>(reinterpret_cast<id>(DrawnContentClass()), Sel("alloc"));
    content = Send<id>(content, Sel("initWithFrame:"), bounds);
    // Stored before the view enters the window, so that any drawing from then on finds it.
    object_setInstanceVariable(content, "drawer", new WindowDrawer(std::move(draw)));
    Send(window, Sel("setContentView:"), content);
    // The window retains its content view, so the reference from alloc is given up here.
    Send(content, Sel("release"));
    return window;
}

void HideToolTip()
{
    ShownToolTip& shown = Shown();
    id window = shown.window;
    // Cleared before closing, so that a call back into HideToolTip during the close finds nothing
    // to do and cannot release the window twice.
    shown = {};
    if (!window)
        return;
    Send(window, Sel("close")); // a snapshot folder gets its picture
    Send(window, Sel("release"));
}

void RegisterViewToolTipMethods(Class view)
{
    AddMethod(view, "addToolTipRect:owner:userData:", AddToolTipRect, "q@:{CGRect={CGPoint=dd}{CGSize=dd}}@^v");
    AddMethod(view, "removeToolTip:", RemoveToolTip, "v@:q");
    AddMethod(view, "removeAllToolTips", RemoveAllToolTips, "v@:");
}

// Has to run before the view's memory is reused, or a new view at the same address would inherit
// the old rectangles.
void ToolTipsForgetView(id view)
{
    ToolTips().erase(view);
    if (Shown().view == view)
        HideToolTip();
}

// The rectangles are in the view's own coordinates and stay valid in another window; only the
// tooltip on show is tied to the old position.
void ToolTipsViewMovedWindow(id view)
{
    if (Shown().view == view)
        HideToolTip();
}

// Takes the window that holds the hovered view, not the tooltip's own window.
void ToolTipsWindowClosing(id window)
{
    if (Shown().view && WindowOfView(Shown().view) == window)
        HideToolTip();
}

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" size_t NSViewTestToolTipCount(NSView* view)
{
    auto found = ToolTips().find(AsId(view));
    return found == ToolTips().end() ? 0 : found->second.size();
}

extern "C" bool NSViewTestToolTipRect(NSView* view, size_t index, CGRect* rect)
{
    auto found = ToolTips().find(AsId(view));
    if (found == ToolTips().end() || index >= found->second.size())
        return false;
    // A null rect makes this a plain test of whether the index exists; indexes follow the order of
    // adding.
    if (rect)
        *rect = found->second[index].rect;
    return true;
}

bool NSViewTestHoverToolTip(NSView* view, CGPoint point, std::string* text)
{
    auto found = ToolTips().find(AsId(view));
    if (found == ToolTips().end())
        return false;
    // Works on a copy because the owner's callback may add or remove tooltips, which would
    // invalidate iterators into the stored list.
    const std::vector<ToolTip> tips = found->second;
    // Searched from the newest, so the rectangle added last wins where several overlap.
    for (auto it = tips.rbegin(); it != tips.rend(); ++it)
    {
        const CGRect& r = it->rect;
        // The far edges are excluded: a rectangle from x = 10 with width 20 matches 10 but not 30.
        if (point.x < r.origin.x || point.y < r.origin.y || point.x >= CGRectGetMaxX(r) || point.y >= CGRectGetMaxY(r))
            continue;
        id owner = it->owner;
        // A match without an owner or a text ends the search: older rectangles underneath are not
        // tried, and the tooltip on show is hidden.
        if (!owner)
            break;
        id string = nullptr;
        // A string owner is itself the text; another owner is asked through the callback, and one
        // that lacks it leaves the string nil.
        if (Send<BOOL>(owner, Sel("isKindOfClass:"), objc_getClass("NSString")))
            string = owner;
        else if (Send<BOOL>(owner, Sel("respondsToSelector:"), Sel("view:stringForToolTip:point:userData:")))
            string = Send<id>(owner, Sel("view:stringForToolTip:point:userData:"), AsId(view), it->tag, point,
                              it->userData);
        if (!string)
            break;
        const std::string shownText = Utf8Of(string);
        // An owner answering "isBalloonToolTip" YES asks for the balloon style.
        const bool balloon = Send<BOOL>(owner, Sel("respondsToSelector:"), Sel("isBalloonToolTip")) &&
                             Send<BOOL>(owner, Sel("isBalloonToolTip"));
        ShowToolTip(AsId(view), point, shownText, balloon);
        if (text)
            *text = shownText;
        // Reports that a text was found, even if the view is in no window and ShowToolTip
        // therefore opened nothing.
        return true;
    }
    HideToolTip();
    return false;
}

// Null when no tooltip is on show. The window stays owned by the shared record, so the caller must
// not release it.
NSWindow* NSViewTestShownToolTipWindow(void)
{
    return reinterpret_cast<NSWindow*>(Shown().window);
}

bool NSViewTestShownToolTipIsBalloon(void)
{
    return Shown().window && Shown().balloon;
}

// Hands the shared record's reference to the caller. A later HideToolTip no longer touches this
// window, and closing it now releases it.
NSWindow* NSViewTestTakeToolTipWindow(void)
{
    ShownToolTip& shown = Shown();
    id window = shown.window;
    shown = {};
    if (window)
        Send(window, Sel("setReleasedWhenClosed:"), YES);
    return reinterpret_cast<NSWindow*>(window);
}

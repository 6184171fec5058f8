// Scroll views and clip views: the document shown at a clamped scroll position, moved by
// wheel events and by legacy (always visible) scroll bars that the scroll view draws beside
// its clip view.

#include "AppKit/AppKitInternal.h"

#include <algorithm>
#include <cmath>

namespace PlatformImpl {

namespace {

// Shows a document through a clip view by moving the document's frame origin to the negated scroll
// position. Wheel events, knob drags, track clicks and scrollToPoint: all end in ApplyScroll,
// which clamps the position to what the document and clip sizes allow. Tile decides which bars
// show, gives the clip view the remaining room and clamps again; it runs after changes to the
// frame, the flags or the document. ScrollerOf works out a bar's geometry afresh from that state
// for both drawing and mouse handling, so the two agree.
struct ClipViewObject
{
    ViewObject view;
    id document; // retained, also a subview
    CGPoint scroll;
};

// Lives on the heap beside the Objective-C object: made in initWithFrame:, deleted in dealloc. The
// methods reach it through SV, so they need both to hold: initialised and not yet deallocated.
struct ScrollViewState
{
    id contentView = nullptr; // retained, also a subview
    bool hasVertical = false;
    bool hasHorizontal = false;
    bool autohides = false;
    // Points scrolled for each line of wheel movement; events with precise deltas ignore these.
    double verticalLine = 10;
    double horizontalLine = 10;
    // The scroll bars shown, and a knob being dragged: its bar (0 none, 1 vertical, 2
    // horizontal), where the drag started along the bar and the scroll position then.
    bool showsVertical = false;
    bool showsHorizontal = false;
    int dragging = 0;
    double dragStart = 0;
    CGPoint dragScroll{};
    // True while Tile runs, so that a nested call, such as one through ViewFrameSizeChanged,
    // returns at once.
    bool tiling = false;
};

struct ScrollViewObject
{
    ViewObject view;
    ScrollViewState* state;
};

} // namespace

OBJC_BUILTIN_CLASS(NSClipView, "NSClipView", NSView, NSObject, sizeof(ClipViewObject), 0);
OBJC_BUILTIN_CLASS(NSScrollView, "NSScrollView", NSView, NSObject, sizeof(ScrollViewObject), 0);

namespace {

// An unchecked cast: the caller must know that the object is an NSClipView or a subclass, as
// ViewFrameSizeChanged does by testing the class first.
ClipViewObject& C(id clip)
{
    return *reinterpret_cast<ClipViewObject*>(clip);
}

ScrollViewState& SV(id scrollView)
{
    return *reinterpret_cast<ScrollViewObject*>(scrollView)->state;
}

// The size comes from the bounds. No view counts as 0 x 0, so without a document the largest
// scroll position is (0, 0).
CGSize FrameSize(id view)
{
    return view ? ViewBounds(view).size : CGSize{0, 0};
}

// The largest scroll position: the part of the document that does not fit.
CGPoint MaxScroll(id clip)
{
    const CGSize document = FrameSize(C(clip).document);
    const CGSize shown = FrameSize(clip);
    // A 500 x 1000 document in a 300 x 400 clip view can scroll to (200, 600). A smaller document
    // gives 0, never a negative limit, which std::clamp below relies on.
    return CGPointMake(std::max(0.0, document.width - shown.width), std::max(0.0, document.height - shown.height));
}

void ApplyScroll(id clip, CGPoint point)
{
    ClipViewObject& c = C(clip);
    const CGPoint most = MaxScroll(clip);
    // With a limit of 600, a request for y = 700 stores 600 and puts the document's origin at y =
    // -600. The position counts from the document's origin, so in an unflipped clip view 0 shows
    // the bottom.
    c.scroll = CGPointMake(std::clamp(point.x, 0.0, most.x), std::clamp(point.y, 0.0, most.y));
    if (c.document)
        Send(c.document, Sel("setFrameOrigin:"), CGPointMake(-c.scroll.x, -c.scroll.y));
}

// ---- NSClipView ------------------------------------------------------------------------------

void ClipSetDocumentView(id self, SEL, id document)
{
    ClipViewObject& c = C(self);
    if (document == c.document)
        return;
    // Retained before the old document is let go, in case the old one held the last reference to
    // the new one.
    RetainObject(document);
    if (c.document)
    {
        Send(c.document, Sel("removeFromSuperview"));
        ReleaseObject(c.document);
    }
    c.document = document;
    if (document)
        Send(self, Sel("addSubview:"), document);
    // A new document starts at its origin, whatever the old one was scrolled to.
    ApplyScroll(self, CGPointMake(0, 0));
}

void ClipDealloc(id self, SEL sel)
{
    ReleaseObject(C(self).document);
    // Cleared before the superclass's dealloc, so that code reached from there finds no document
    // instead of a released one.
    C(self).document = nullptr;
    SendSuper(self, &NSClipView_class, sel);
}

void ClipScrollToPoint(id self, SEL, CGPoint point)
{
    ApplyScroll(self, point);
}

CGRect ClipDocumentVisibleRect(id self, SEL)
{
    const CGSize shown = FrameSize(self);
    // Has the clip view's size even when the document is smaller, so it can reach past the
    // document's edges.
    return CGRectMake(C(self).scroll.x, C(self).scroll.y, shown.width, shown.height);
}

// ---- NSScrollView ----------------------------------------------------------------------------

id ScrollInitWithFrame(id self, SEL sel, CGRect frame)
{
    // The state must exist before the superclass's initWithFrame: runs, because the overrides of
    // setFrame: and setFrameSize: below use it if they are reached from there.
    auto* object = reinterpret_cast<ScrollViewObject*>(self);
    if (!object->state)
        object->state = new ScrollViewState;
    self = SendSuper<id>(self, &NSScrollView_class, sel, frame);
    if (!self)
        return self;
    id clip = Send<id>(Send<id>(reinterpret_cast<id>(&NSClipView_class), Sel("alloc")), Sel("initWithFrame:"),
                       ViewBounds(self));
    Send(self, Sel("setContentView:"), clip);
    // Gives up the reference from alloc; setContentView: has retained the clip view for itself.
    ReleaseObject(clip);
    return self;
}

void ScrollDealloc(id self, SEL sel)
{
    auto* object = reinterpret_cast<ScrollViewObject*>(self);
    if (object->state)
    {
        ReleaseObject(object->state->contentView);
        delete object->state;
        object->state = nullptr;
    }
    SendSuper(self, &NSScrollView_class, sel);
}

id ScrollDocumentView(id self, SEL)
{
    // The document is kept by the clip view alone, so one set directly on the clip view is seen
    // here too.
    id clip = SV(self).contentView;
    return clip ? C(clip).document : nullptr;
}

void Tile(id self);

void ScrollSetDocumentView(id self, SEL, id document)
{
    if (id clip = SV(self).contentView)
        Send(clip, Sel("setDocumentView:"), document);
    // The new document's size can change which bars are needed.
    Tile(self);
}

void ScrollSetContentView(id self, SEL, id clip)
{
    ScrollViewState& s = SV(self);
    if (clip == s.contentView)
        return;
    id document = ScrollDocumentView(self, nullptr);
    // The old clip view drops its reference when its document is set to nil below, so this one
    // keeps the document alive until the new clip view has it.
    RetainObject(document);
    RetainObject(clip);
    if (s.contentView)
    {
        // A view can have only one superview, so the document leaves the old clip view before the
        // new one adds it. With no new clip view, the old one keeps its document.
        if (clip)
            Send(s.contentView, Sel("setDocumentView:"), static_cast<id>(nullptr));
        Send(s.contentView, Sel("removeFromSuperview"));
        ReleaseObject(s.contentView);
    }
    s.contentView = clip;
    if (clip)
    {
        Send(self, Sel("addSubview:"), clip);
        // The new clip view takes over the old one's document in place of its own.
        Send(clip, Sel("setDocumentView:"), document);
    }
    ReleaseObject(document);
}

constexpr double kScrollerWidth = 15;
// Shortest knob length, so that a very long document still leaves something to grab.
constexpr double kLeastKnob = 18;

// The clip view takes the bounds less the scroll bars shown: one shows when the scroll view
// has it and the document does not fit (or always, when scroll bars do not hide by themselves).
void Tile(id self)
{
    ScrollViewState& s = SV(self);
    id clip = s.contentView;
    if (!clip || s.tiling)
        return;
    s.tiling = true;
    const CGRect bounds = ViewBounds(self);
    const CGSize document = FrameSize(C(clip).document);
    bool vertical = false;
    bool horizontal = false;
    // Showing one bar takes room from the other, hence two passes. With hiding on, a 295 x 250
    // document in 300 x 200 needs only the vertical bar at first; that leaves a width of 285, so
    // the second pass adds the horizontal one. A bar needed in the first pass stays needed as room
    // shrinks, so two passes settle it.
    for (int pass = 0; pass < 2; ++pass)
    {
        const double width = bounds.size.width - (vertical ? kScrollerWidth : 0);
        const double height = bounds.size.height - (horizontal ? kScrollerWidth : 0);
        vertical = s.hasVertical && (!s.autohides || document.height > height);
        horizontal = s.hasHorizontal && (!s.autohides || document.width > width);
    }
    // A bar is left out when the view is not thicker than the bar, which keeps the clip view's
    // size above zero in that direction.
    s.showsVertical = vertical && bounds.size.width > kScrollerWidth;
    s.showsHorizontal = horizontal && bounds.size.height > kScrollerWidth;
    CGRect frame = bounds;
    if (s.showsVertical)
        frame.size.width -= kScrollerWidth;
    if (s.showsHorizontal)
    {
        frame.size.height -= kScrollerWidth;
        // The horizontal bar sits at the bottom, which is the low y end unless the view is
        // flipped, so the clip view moves up to clear it.
        if (!Send<BOOL>(self, Sel("isFlipped")))
            frame.origin.y += kScrollerWidth;
    }
    Send(clip, Sel("setFrame:"), frame);
    // A larger clip view lowers the scroll limit, so the old position may now be past it.
    ApplyScroll(clip, C(clip).scroll);
    s.tiling = false;
    Send(self, Sel("setNeedsDisplay:"), YES);
}

// One scroll bar in the scroll view's coordinates: its track, its knob (empty when the
// document fits) and what moving the knob along the track moves the scroll position by.
struct Scroller
{
    CGRect track{};
    CGRect knob{};
    double travel = 0;     // room for the knob along the track
    double most = 0;       // the largest scroll position
    double page = 0;       // the clip view's length along the bar
    bool knobFromTop = false; // a larger position moves a vertical knob down
};

Scroller ScrollerOf(id self, bool vertical)
{
    Scroller bar;
    ScrollViewState& s = SV(self);
    id clip = s.contentView;
    // The bar returned here is all zero. Callers tell a hidden bar by its empty track, and a shown
    // bar with nothing to scroll by its empty knob.
    if (!clip || !(vertical ? s.showsVertical : s.showsHorizontal))
        return bar;
    const CGRect bounds = ViewBounds(self);
    const bool flipped = Send<BOOL>(self, Sel("isFlipped")) != NO;
    // When both bars show, each track stops short of the square where they would cross.
    const double corner = (vertical ? s.showsHorizontal : s.showsVertical) ? kScrollerWidth : 0;
    // Distances from the top edge, turned into the view's coordinates.
    auto fromTop = [&](double top, double height) {
        // In an unflipped view 200 high, a 30 high box at the top (top = 0) gets y = 170; in a
        // flipped one y = 0.
        return flipped ? bounds.origin.y + top : bounds.origin.y + bounds.size.height - top - height;
    };
    const CGSize shown = FrameSize(clip);
    const CGSize document = FrameSize(C(clip).document);
    const CGPoint most = MaxScroll(clip);
    const CGPoint at = C(clip).scroll;
    if (vertical)
    {
        const double length = bounds.size.height - corner;
        bar.track = CGRectMake(bounds.origin.x + bounds.size.width - kScrollerWidth, fromTop(0, length),
                               kScrollerWidth, length);
        bar.most = most.y;
        bar.page = shown.height;
        if (bar.most <= 0 || document.height <= 0)
            return bar;
        // The knob covers the same share of the track as the clip view does of the document: a 400
        // track showing 400 of 1600 gets a knob of 100. For 16000 the share would be 10, raised to
        // 18. The inner min keeps the lower bound within a track shorter than that, as std::clamp
        // requires.
        const double knob = std::clamp(length * shown.height / document.height, std::min(kLeastKnob, length), length);
        bar.travel = length - knob;
        bar.knobFromTop = Send<BOOL>(clip, Sel("isFlipped")) != NO;
        const double fraction = at.y / bar.most;
        // With a travel of 300, position 300 of 1200 puts the knob 75 from the top when the clip
        // view is flipped. When it is not, position 0 is the document's bottom, so the knob is 225
        // from the top.
        const double top = (bar.knobFromTop ? fraction : 1 - fraction) * bar.travel;
        bar.knob = CGRectMake(bar.track.origin.x, fromTop(top, knob), kScrollerWidth, knob);
        return bar;
    }
    const double length = bounds.size.width - corner;
    bar.track = CGRectMake(bounds.origin.x, fromTop(bounds.size.height - kScrollerWidth, kScrollerWidth), length,
                           kScrollerWidth);
    bar.most = most.x;
    bar.page = shown.width;
    if (bar.most <= 0 || document.width <= 0)
        return bar;
    const double knob = std::clamp(length * shown.width / document.width, std::min(kLeastKnob, length), length);
    bar.travel = length - knob;
    // Left to right needs no such reversal: position 0 is the left end whether or not the views
    // are flipped.
    bar.knob = CGRectMake(bounds.origin.x + at.x / bar.most * bar.travel, bar.track.origin.y, knob, kScrollerWidth);
    return bar;
}

void DrawScroller(CGContextRef context, const Scroller& bar, bool vertical)
{
    if (CGRectIsEmpty(bar.track))
        return;
    FillBox(context, bar.track, 0.96, 0.96, 0.96);
    // A line between the bar and the clip view.
    CGRect edge = vertical ? CGRectMake(bar.track.origin.x, bar.track.origin.y, 1, bar.track.size.height)
                           : CGRectMake(bar.track.origin.x, CGRectGetMaxY(bar.track) - 1, bar.track.size.width, 1);
    FillBox(context, edge, 0.85, 0.85, 0.85);
    if (CGRectIsEmpty(bar.knob))
        return;
    // Inset by 4 across the bar and 2 along it, which leaves a knob 7 thick in a bar of 15.
    CGRect knob = vertical ? CGRectInset(bar.knob, 4, 2) : CGRectInset(bar.knob, 2, 4);
    // The edge line takes the first of the 15 points, so the middle of the rest is at 8, while the
    // inset knob's is at 7.5.
    if (vertical)
        knob.origin.x += 0.5;
    cairo_t* cr = CairoOf(context);
    const double radius = std::min(knob.size.width, knob.size.height) / 2;
    cairo_save(cr);
    // cairo_save does not cover the path, so any path left in the context is cleared first. Each
    // cairo_arc then draws a line from the previous arc's end to its own start, which makes the
    // straight sides.
    cairo_new_path(cr);
    cairo_arc(cr, knob.origin.x + radius, knob.origin.y + radius, radius, M_PI, 1.5 * M_PI);
    cairo_arc(cr, CGRectGetMaxX(knob) - radius, knob.origin.y + radius, radius, 1.5 * M_PI, 2 * M_PI);
    cairo_arc(cr, CGRectGetMaxX(knob) - radius, CGRectGetMaxY(knob) - radius, radius, 0, 0.5 * M_PI);
    cairo_arc(cr, knob.origin.x + radius, CGRectGetMaxY(knob) - radius, radius, 0.5 * M_PI, M_PI);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_fill(cr);
    cairo_restore(cr);
}

void ScrollDrawRect(id self, SEL, CGRect)
{
    CGContextRef context = CurrentCGContext();
    if (!context)
        return;
    DrawScroller(context, ScrollerOf(self, true), true);
    DrawScroller(context, ScrollerOf(self, false), false);
    ScrollViewState& s = SV(self);
    // Fills the corner square that both tracks leave free.
    if (s.showsVertical && s.showsHorizontal)
    {
        const Scroller vertical = ScrollerOf(self, true);
        const Scroller horizontal = ScrollerOf(self, false);
        FillBox(context, CGRectMake(vertical.track.origin.x, horizontal.track.origin.y, kScrollerWidth, kScrollerWidth),
                0.96, 0.96, 0.96);
    }
}

bool Inside(const CGRect& r, CGPoint p)
{
    // The low edges belong to the rectangle and the high ones do not, so a point on the border of
    // two adjoining boxes is in just one. An empty rectangle contains nothing, which rules out
    // hidden bars.
    return !CGRectIsEmpty(r) && p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) &&
           p.y < CGRectGetMaxY(r);
}

// Scrolls to the position along one bar, the other coordinate kept.
void ScrollAlong(id self, bool vertical, double position)
{
    // Needs a content view; both mouse handlers check for one before calling.
    id clip = SV(self).contentView;
    const CGPoint at = C(clip).scroll;
    ApplyScroll(clip, vertical ? CGPointMake(at.x, position) : CGPointMake(position, at.y));
    Send(self, Sel("setNeedsDisplay:"), YES);
}

// A press on a knob starts dragging it; on the track beside the knob it scrolls a page that way.
void ScrollMouseDown(id self, SEL, id event)
{
    ScrollViewState& s = SV(self);
    // Any press ends an earlier drag, so mouseDragged: acts only when this press lands on a knob.
    s.dragging = 0;
    if (!s.contentView || !event)
        return;
    const CGPoint point = EventLocationInView(self, event);
    for (bool vertical : {true, false})
    {
        const Scroller bar = ScrollerOf(self, vertical);
        // A bar without a knob has nothing to scroll, so a click on it does nothing.
        if (!Inside(bar.track, point) || CGRectIsEmpty(bar.knob))
            continue;
        const CGPoint at = C(s.contentView).scroll;
        if (Inside(bar.knob, point))
        {
            s.dragging = vertical ? 1 : 2;
            s.dragStart = vertical ? point.y : point.x;
            s.dragScroll = at;
            return;
        }
        // Towards the click: along the track's coordinates, before or after the knob.
        double position = vertical ? at.y : at.x;
        bool before = vertical ? point.y < bar.knob.origin.y : point.x < bar.knob.origin.x;
        // A larger position moves the knob up the track (larger y) unless it moves it down.
        int sign = vertical ? ((bar.knobFromTop != (Send<BOOL>(self, Sel("isFlipped")) != NO)) ? -1 : 1) : 1;
        // With an unflipped scroll view and a flipped clip view, sign is -1. A click below the
        // knob has the smaller y, so before is true and the two signs cancel: position 300 with a
        // page of 400 becomes 700, further down the document.
        position += (before ? -1 : 1) * sign * bar.page;
        ScrollAlong(self, vertical, std::clamp(position, 0.0, bar.most));
        return;
    }
}

void ScrollMouseDragged(id self, SEL, id event)
{
    ScrollViewState& s = SV(self);
    if (!s.dragging || !s.contentView || !event)
        return;
    const bool vertical = s.dragging == 1;
    const Scroller bar = ScrollerOf(self, vertical);
    // Travel is 0 when the bar has gone or its document now fits, and it is a divisor below.
    if (bar.travel <= 0)
        return;
    const CGPoint point = EventLocationInView(self, event);
    const double moved = (vertical ? point.y : point.x) - s.dragStart;
    int sign = vertical ? ((bar.knobFromTop != (Send<BOOL>(self, Sel("isFlipped")) != NO)) ? -1 : 1) : 1;
    const double start = vertical ? s.dragScroll.y : s.dragScroll.x;
    // Measured from where the drag began and not from the last event, so the knob meets the
    // pointer again after it overshoots an end. With a travel of 300 and a limit of 1200, each
    // point of movement scrolls 4.
    ScrollAlong(self, vertical, std::clamp(start + sign * moved / bar.travel * bar.most, 0.0, bar.most));
}

void ScrollMouseUp(id self, SEL, id)
{
    SV(self).dragging = 0;
}

void ScrollTile(id self, SEL)
{
    Tile(self);
}

void ScrollSetFrame(id self, SEL sel, CGRect frame)
{
    // The superclass goes first because Tile lays out from the new bounds.
    SendSuper(self, &NSScrollView_class, sel, frame);
    Tile(self);
}

void ScrollSetFrameSize(id self, SEL sel, CGSize size)
{
    SendSuper(self, &NSScrollView_class, sel, size);
    Tile(self);
}

void ScrollWheel(id self, SEL, id event)
{
    id clip = SV(self).contentView;
    if (!clip || !event)
        return;
    const bool precise = Send<BOOL>(event, Sel("hasPreciseScrollingDeltas")) != NO;
    // Deltas that are not precise count lines: 3 lines at the default of 10 move 30 points.
    const double dx = Send<double>(event, Sel("scrollingDeltaX")) * (precise ? 1 : SV(self).horizontalLine);
    const double dy = Send<double>(event, Sel("scrollingDeltaY")) * (precise ? 1 : SV(self).verticalLine);
    const bool flipped = Send<BOOL>(clip, Sel("isFlipped")) != NO;
    const CGPoint at = C(clip).scroll;
    // A negative vertical delta moves towards the document's bottom: a larger y when the clip view
    // is flipped, a smaller one when it is not.
    ApplyScroll(clip, CGPointMake(at.x - dx, flipped ? at.y - dy : at.y + dy));
    if (SV(self).showsVertical || SV(self).showsHorizontal)
        Send(self, Sel("setNeedsDisplay:"), YES);
}

// Each field named as the template argument gives a separate function, which can be registered as
// a method. Tile runs at once, since each of these flags affects which bars show.
template <auto Field>
void SetFlag(id self, SEL, BOOL flag)
{
    SV(self).*Field = flag != NO;
    Tile(self);
}

template <auto Field>
BOOL GetFlag(id self, SEL)
{
    return SV(self).*Field ? YES : NO;
}

void RegisterScrollViewClasses()
{
    objc_getClass("NSView"); // the built-in classes first
    Class clip = &NSClipView_class;
    _objc_registerBuiltinClass(clip);
    AddMethod(clip, "documentView", GetField<C, &ClipViewObject::document>, "@@:");
    AddMethod(clip, "setDocumentView:", ClipSetDocumentView, "v@:@");
    AddMethod(clip, "dealloc", ClipDealloc, "v@:");
    AddMethod(clip, "scrollToPoint:", ClipScrollToPoint, "v@:{CGPoint=dd}");
    AddMethod(clip, "documentVisibleRect", ClipDocumentVisibleRect, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");

    Class cls = &NSScrollView_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "initWithFrame:", ScrollInitWithFrame, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(cls, "dealloc", ScrollDealloc, "v@:");
    AddMethod(cls, "contentView", GetField<SV, &ScrollViewState::contentView>, "@@:");
    AddMethod(cls, "setContentView:", ScrollSetContentView, "v@:@");
    AddMethod(cls, "documentView", ScrollDocumentView, "@@:");
    AddMethod(cls, "setDocumentView:", ScrollSetDocumentView, "v@:@");
    AddMethod(cls, "setHasVerticalScroller:", SetFlag<&ScrollViewState::hasVertical>, "v@:c");
    AddMethod(cls, "hasVerticalScroller", GetFlag<&ScrollViewState::hasVertical>, "c@:");
    AddMethod(cls, "setHasHorizontalScroller:", SetFlag<&ScrollViewState::hasHorizontal>, "v@:c");
    AddMethod(cls, "hasHorizontalScroller", GetFlag<&ScrollViewState::hasHorizontal>, "c@:");
    AddMethod(cls, "setAutohidesScrollers:", SetFlag<&ScrollViewState::autohides>, "v@:c");
    AddMethod(cls, "autohidesScrollers", GetFlag<&ScrollViewState::autohides>, "c@:");
    // The line lengths matter only to scrollWheel:, so these setters do not go through SetFlag and
    // its new layout.
    AddMethod(cls, "setVerticalLineScroll:", SetField<SV, &ScrollViewState::verticalLine>, "v@:d");
    AddMethod(cls, "verticalLineScroll", GetField<SV, &ScrollViewState::verticalLine>, "d@:");
    AddMethod(cls, "setHorizontalLineScroll:", SetField<SV, &ScrollViewState::horizontalLine>, "v@:d");
    AddMethod(cls, "horizontalLineScroll", GetField<SV, &ScrollViewState::horizontalLine>, "d@:");
    AddMethod(cls, "scrollWheel:", ScrollWheel, "v@:@");
    AddMethod(cls, "tile", ScrollTile, "v@:");
    AddMethod(cls, "drawRect:", ScrollDrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(cls, "mouseDown:", ScrollMouseDown, "v@:@");
    AddMethod(cls, "mouseDragged:", ScrollMouseDragged, "v@:@");
    AddMethod(cls, "mouseUp:", ScrollMouseUp, "v@:@");
    AddMethod(cls, "setFrame:", ScrollSetFrame, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(cls, "setFrameSize:", ScrollSetFrameSize, "v@:{CGSize=dd}");
}

[[maybe_unused]] const bool s_registered = (RegisterScrollViewClasses(), true);

} // namespace

void ViewFrameSizeChanged(id view)
{
    id clip = Send<id>(view, Sel("superview"));
    // The order of the tests matters: the superview is read as a clip view only once its class is
    // known. Other subviews of a clip view are ignored, as only the document's size affects
    // scrolling.
    if (!clip || !Send<BOOL>(clip, Sel("isKindOfClass:"), reinterpret_cast<id>(&NSClipView_class)) ||
        C(clip).document != view)
        return;
    id scrollView = Send<id>(clip, Sel("superview"));
    // Inside its scroll view, a changed document may need other bars, so everything is laid out
    // again. A clip view used alone only has its position clamped: at 600 in a height of 400, a
    // document shrinking from 1000 to 700 brings it back to 300.
    if (scrollView && Send<BOOL>(scrollView, Sel("isKindOfClass:"), reinterpret_cast<id>(&NSScrollView_class)) &&
        SV(scrollView).contentView == clip)
        Tile(scrollView);
    else
        ApplyScroll(clip, C(clip).scroll);
}

} // namespace PlatformImpl

// Scroll views and clip views: the document shown at a clamped scroll position, moved by
// wheel events.

#include "AppKit/AppKitInternal.h"

#include <algorithm>

namespace PlatformImpl {

namespace {

struct ClipViewObject
{
    ViewObject view;
    id document; // retained, also a subview
    CGPoint scroll;
};

struct ScrollViewState
{
    id contentView = nullptr; // retained, also a subview
    bool hasVertical = false;
    bool hasHorizontal = false;
    bool autohides = false;
    double verticalLine = 10;
    double horizontalLine = 10;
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

ClipViewObject& C(id clip)
{
    return *reinterpret_cast<ClipViewObject*>(clip);
}

ScrollViewState& SV(id scrollView)
{
    return *reinterpret_cast<ScrollViewObject*>(scrollView)->state;
}

CGSize FrameSize(id view)
{
    return view ? ViewBounds(view).size : CGSize{0, 0};
}

// The largest scroll position: the part of the document that does not fit.
CGPoint MaxScroll(id clip)
{
    const CGSize document = FrameSize(C(clip).document);
    const CGSize shown = FrameSize(clip);
    return CGPointMake(std::max(0.0, document.width - shown.width), std::max(0.0, document.height - shown.height));
}

void ApplyScroll(id clip, CGPoint point)
{
    ClipViewObject& c = C(clip);
    const CGPoint most = MaxScroll(clip);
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
    RetainObject(document);
    if (c.document)
    {
        Send(c.document, Sel("removeFromSuperview"));
        ReleaseObject(c.document);
    }
    c.document = document;
    if (document)
        Send(self, Sel("addSubview:"), document);
    ApplyScroll(self, CGPointMake(0, 0));
}

void ClipDealloc(id self, SEL sel)
{
    ReleaseObject(C(self).document);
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
    return CGRectMake(C(self).scroll.x, C(self).scroll.y, shown.width, shown.height);
}

// ---- NSScrollView ----------------------------------------------------------------------------

id ScrollInitWithFrame(id self, SEL sel, CGRect frame)
{
    auto* object = reinterpret_cast<ScrollViewObject*>(self);
    if (!object->state)
        object->state = new ScrollViewState;
    self = SendSuper<id>(self, &NSScrollView_class, sel, frame);
    if (!self)
        return self;
    id clip = Send<id>(Send<id>(reinterpret_cast<id>(&NSClipView_class), Sel("alloc")), Sel("initWithFrame:"),
                       ViewBounds(self));
    Send(self, Sel("setContentView:"), clip);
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
    id clip = SV(self).contentView;
    return clip ? C(clip).document : nullptr;
}

void ScrollSetDocumentView(id self, SEL, id document)
{
    if (id clip = SV(self).contentView)
        Send(clip, Sel("setDocumentView:"), document);
}

void ScrollSetContentView(id self, SEL, id clip)
{
    ScrollViewState& s = SV(self);
    if (clip == s.contentView)
        return;
    id document = ScrollDocumentView(self, nullptr);
    RetainObject(document);
    RetainObject(clip);
    if (s.contentView)
    {
        if (clip)
            Send(s.contentView, Sel("setDocumentView:"), static_cast<id>(nullptr));
        Send(s.contentView, Sel("removeFromSuperview"));
        ReleaseObject(s.contentView);
    }
    s.contentView = clip;
    if (clip)
    {
        Send(self, Sel("addSubview:"), clip);
        Send(clip, Sel("setDocumentView:"), document);
    }
    ReleaseObject(document);
}

void Tile(id self)
{
    if (id clip = SV(self).contentView)
    {
        Send(clip, Sel("setFrame:"), ViewBounds(self));
        ApplyScroll(clip, C(clip).scroll);
    }
}

void ScrollSetFrame(id self, SEL sel, CGRect frame)
{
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
    const double dx = Send<double>(event, Sel("scrollingDeltaX")) * (precise ? 1 : SV(self).horizontalLine);
    const double dy = Send<double>(event, Sel("scrollingDeltaY")) * (precise ? 1 : SV(self).verticalLine);
    const bool flipped = Send<BOOL>(clip, Sel("isFlipped")) != NO;
    const CGPoint at = C(clip).scroll;
    ApplyScroll(clip, CGPointMake(at.x - dx, flipped ? at.y - dy : at.y + dy));
}

template <auto Field>
void SetFlag(id self, SEL, BOOL flag)
{
    SV(self).*Field = flag != NO;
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
    AddMethod(cls, "setVerticalLineScroll:", SetField<SV, &ScrollViewState::verticalLine>, "v@:d");
    AddMethod(cls, "verticalLineScroll", GetField<SV, &ScrollViewState::verticalLine>, "d@:");
    AddMethod(cls, "setHorizontalLineScroll:", SetField<SV, &ScrollViewState::horizontalLine>, "v@:d");
    AddMethod(cls, "horizontalLineScroll", GetField<SV, &ScrollViewState::horizontalLine>, "d@:");
    AddMethod(cls, "scrollWheel:", ScrollWheel, "v@:@");
    AddMethod(cls, "setFrame:", ScrollSetFrame, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(cls, "setFrameSize:", ScrollSetFrameSize, "v@:{CGSize=dd}");
}

[[maybe_unused]] const bool s_registered = (RegisterScrollViewClasses(), true);

} // namespace

} // namespace PlatformImpl

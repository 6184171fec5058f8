// Responders and views: the view tree, its geometry, hit testing, dirty rectangles and the
// drawing of a tree into its window's context.

#include <AppKit/AppKitTestHooks.h>

#include "AppKit/AppKitInternal.h"
#include "AppKit/X11/X11Presenter.h"
#include "CoreGraphics/CGWindowContext.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>

namespace PlatformImpl {

// Implements responders and a tree of views: geometry, stacking, hiding, hit testing and
// repainting. Coordinates are converted by walking up the superviews and joining one transform per
// step. Changes record dirty rectangles in the views and tell the window; TakeDirtyRects later
// collects them in window coordinates and clears them, and DrawViewTree paints the tree within
// such a set. A superview owns its subviews while the pointers back up are not retained, so every
// change to the tree has to keep both sides in step. The state is allocated by initWithFrame: and
// freed in dealloc, and the classes are registered by a static initializer.
struct ViewState
{
    CGRect frame{};
    id superview = nullptr; // not retained
    id window = nullptr;    // not retained
    std::vector<id> subviews; // retained, back to front
    bool hidden = false;
    bool postsFrameChanged = false;
    bool autoresizesSubviews = true; // kept; subviews are not resized
    bool wantsLayer = false;
    CGFloat alpha = 1;
    std::vector<CGRect> dirty; // view coordinates
    // Set when this view or one below it may have dirty rectangles; a set view's ancestors
    // are set too, so a display pass skips the subtrees that are clear.
    bool subtreeDirty = false;
    // Points at a local vector of DrawView while this view's drawRect: runs, and is null at other
    // times.
    const std::vector<CGRect>* beingDrawn = nullptr;
};

OBJC_BUILTIN_CLASS(NSResponder, "NSResponder", NSObject, NSObject, sizeof(ResponderObject), 0);
OBJC_BUILTIN_CLASS(NSView, "NSView", NSResponder, NSObject, sizeof(ViewObject), 0);

namespace {

APPKIT_STRING_CONSTANT(s_frameDidChange, "NSViewFrameDidChangeNotification");

constexpr size_t kMaxDirtyRects = 32; // beyond that a view keeps one bounding box

struct Selectors
{
    SEL isFlipped = Sel("isFlipped");
    SEL isOpaque = Sel("isOpaque");
    SEL hitTest = Sel("hitTest:");
    SEL drawRect = Sel("drawRect:");
    SEL didMoveToWindow = Sel("viewDidMoveToWindow");
    SEL didHide = Sel("viewDidHide");
    SEL didUnhide = Sel("viewDidUnhide");
    SEL retain = Sel("retain");
    SEL release = Sel("release");
};

// The names are looked up once, on first use, so drawing and hit testing do not repeat the lookup
// for every view.
const Selectors& Sels()
{
    static const Selectors selectors;
    return selectors;
}

// ---- Off-main-thread report -------------------------------------------------------------

struct ThreadReport
{
    std::mutex lock;
    std::set<std::string> reported;
};

ThreadReport& Report()
{
    // Never deleted, so a thread that still runs during exit finds it intact.
    static ThreadReport* report = new ThreadReport;
    return *report;
}

// Counts every call off the main thread, also those whose message is suppressed as a repeat.
constinit std::atomic<unsigned long> s_offMainCalls{0};

// ---- Helpers ------------------------------------------------------------------------------

ViewState& S(id view)
{
    // There is no null check: the view must have been through initWithFrame: and must not have
    // freed its state in dealloc. ViewStateOf is the accessor that can return null.
    return *reinterpret_cast<ViewObject*>(view)->state;
}

// Asked by message each time, since subclasses override isFlipped.
bool IsFlipped(id view)
{
    return Send<BOOL>(view, Sels().isFlipped) != NO;
}

// Stands for "no clip". It is huge but finite, so it goes through intersections like an ordinary
// rectangle.
CGRect Everything()
{
    return CGRectMake(-1e15, -1e15, 2e15, 2e15);
}

// Reads the raw fields, because CGRectGetWidth and CGRectGetHeight standardize the rectangle and
// would hide the sign.
bool IsNegative(const CGRect& frame)
{
    return frame.size.width < 0 || frame.size.height < 0;
}

// The bounds are not stored: their origin is always 0,0 and their size is the frame's.
CGRect Bounds(id view)
{
    const CGSize& size = S(view).frame.size;
    return CGRectMake(0, 0, size.width, size.height);
}

// Without a superview the answer is false, which fits the window's coordinates with y pointing up.
bool SuperFlipped(id view)
{
    id superview = S(view).superview;
    return superview && IsFlipped(superview);
}

// From the view's coordinates to its superview's (the window's for a content view).
CGAffineTransform ToSuper(id view)
{
    const CGRect& f = S(view).frame;
    // When both sides run the same way, moving by the frame's origin is enough.
    if (IsFlipped(view) == SuperFlipped(view))
        return CGAffineTransformMakeTranslation(f.origin.x, f.origin.y);
    // Mirrors y within the frame. For a flipped view with frame (10, 20, 100, 50) in an unflipped
    // superview, y becomes 70 - y: the view's corner (0, 0) lands on (10, 70), the top edge, and
    // (0, 50) on (10, 20).
    return CGAffineTransformMake(1, 0, 0, -1, f.origin.x, f.origin.y + f.size.height);
}

// From the view's coordinates to its window's (its root's superview's without a window).
CGAffineTransform ToBase(id view)
{
    CGAffineTransform t = CGAffineTransformIdentity;
    // Concat applies its first argument first, so each step adds the next superview's transform
    // after those already gathered.
    for (id v = view; v; v = S(v).superview)
        t = CGAffineTransformConcat(t, ToSuper(v));
    return t;
}

CGRect Rect(const CGRect& r, const CGAffineTransform& t)
{
    return CGRectApplyAffineTransform(r, t);
}

// Sharing just an edge does not count, as an intersection without area is rejected too.
bool Intersects(const CGRect& a, const CGRect& b)
{
    CGRect i = CGRectIntersection(a, b);
    return !CGRectIsNull(i) && !CGRectIsEmpty(i);
}

void Retain(id object)
{
    Send(object, Sels().retain);
}

void Release(id object)
{
    Send(object, Sels().release);
}

// Sets the flag of the view and of its ancestors up to the first one already set.
void FlagSubtreeDirty(id view)
{
    // Stopping early is right only because a flagged view's ancestors are flagged as well; it also
    // makes repeated marking cheap.
    for (id v = view; v && !S(v).subtreeDirty; v = S(v).superview)
        S(v).subtreeDirty = true;
}

// Takes a rectangle in the view's coordinates and keeps only the part inside the bounds: in a 100
// by 50 view, (90, 40, 30, 30) is stored as (90, 40, 10, 10), and one wholly outside is dropped.
void MarkDirty(id view, CGRect rect)
{
    ViewState& s = S(view);
    rect = CGRectIntersection(CGRectStandardize(rect), Bounds(view));
    if (CGRectIsNull(rect) || CGRectIsEmpty(rect))
        return;
    // With 32 rectangles stored, the next one merges them all into a single box, after which the
    // list grows again from one. This bounds the work of a display pass at the price of some extra
    // painting.
    if (s.dirty.size() >= kMaxDirtyRects)
    {
        CGRect box = rect;
        for (const CGRect& r : s.dirty)
            box = CGRectUnion(box, r);
        s.dirty.assign(1, box);
    }
    else
        s.dirty.push_back(rect);
    // Without the flag TakeDirty would skip the view and its rectangle would never be collected.
    FlagSubtreeDirty(view);
    // A view without a window keeps its rectangles until it is in one.
    if (id window = WindowOfView(view))
        WindowViewsNeedDisplay(window);
}

// The view's frame area in its superview, or the whole view for a content view.
void MarkFrameAreaDirty(id view)
{
    // Marking the superview repaints what lies behind the view and the view itself, since DrawView
    // hands the same rectangles down to the subviews. A view without a superview can only mark
    // itself.
    ViewState& s = S(view);
    if (s.superview)
        MarkDirty(s.superview, s.frame);
    else
        MarkDirty(view, Bounds(view));
}

bool IsAncestorOrSelf(id ancestor, id view)
{
    for (id v = view; v; v = S(v).superview)
        if (v == ancestor)
            return true;
    return false;
}

// Lists a view before its subviews. The entries are not retained, so a caller that sends messages
// while using the list has to retain them.
void CollectTree(id view, std::vector<id>& out)
{
    out.push_back(view);
    for (id sub : S(view).subviews)
        CollectTree(sub, out);
}

// Subviews hidden in their own right are skipped with all below them: they were out of sight
// before and still are. The list is copied because the handlers may change it.
void SendHideMessages(id view, SEL sel)
{
    Send(view, sel);
    std::vector<id> subviews = S(view).subviews;
    for (id sub : subviews)
        if (!S(sub).hidden)
            SendHideMessages(sub, sel);
}

bool HiddenOrHasHiddenAncestor(id view)
{
    for (id v = view; v; v = S(v).superview)
        if (S(v).hidden)
            return true;
    return false;
}

void PostFrameChanged(id view)
{
    // Notifications are off until setPostsFrameChangedNotifications: turns them on.
    if (!S(view).postsFrameChanged)
        return;
    id center = Send<id>(objc_getClass("NSNotificationCenter"), Sel("defaultCenter"));
    Send(center, Sel("postNotificationName:object:"), reinterpret_cast<id>(&s_frameDidChange.object), view);
}

// ---- NSResponder -------------------------------------------------------------------------

id NextResponder(id self, SEL)
{
    return reinterpret_cast<ResponderObject*>(self)->nextResponder;
}

// Not retained. For a view the value lasts only until it is next added or detached, when it is set
// to the new superview or to nil.
void SetNextResponder(id self, SEL, id next)
{
    reinterpret_cast<ResponderObject*>(self)->nextResponder = next;
}

BOOL AnswerNo(id, SEL)
{
    return NO;
}

BOOL AnswerNoTo(id, SEL, id)
{
    return NO;
}

BOOL AnswerYes(id, SEL)
{
    return YES;
}

// ---- NSView ------------------------------------------------------------------------------

id InitWithFrame(id self, SEL, CGRect frame)
{
    auto* view = reinterpret_cast<ViewObject*>(self);
    // A repeated call keeps the existing state and replaces only the frame.
    if (!view->state)
        view->state = new ViewState;
    view->state->frame = frame;
    return self;
}

id Init(id self, SEL)
{
    // Sent as a message so that a subclass's own initWithFrame: runs for a plain init too.
    return Send<id>(self, Sel("initWithFrame:"), CGRectZero);
}

void Dealloc(id self, SEL sel)
{
    auto* view = reinterpret_cast<ViewObject*>(self);
    // The state is null when the object goes away without having been through initWithFrame:.
    if (ViewState* s = view->state)
    {
        std::vector<id> subviews;
        // Emptied before the releases, so code run by a release does not meet subviews that are
        // already gone.
        subviews.swap(s->subviews);
        for (id sub : subviews)
        {
            // A subview may live on through other references, so its pointers to this view are
            // cleared before the release.
            S(sub).superview = nullptr;
            reinterpret_cast<ResponderObject*>(sub)->nextResponder = nullptr;
            Release(sub);
        }
        delete s;
        view->state = nullptr;
    }
    // Has to happen before the superclass dealloc, because the tracking table holds the bare
    // address. It only compares that address, so it does not matter that the state is already
    // deleted.
    TrackingAreasForgetView(self);
    ToolTipsForgetView(self);
    DraggingForgetView(self);
    SendSuper(self, &NSView_class, sel);
}

CGRect Frame(id self, SEL)
{
    return S(self).frame;
}

CGRect BoundsOf(id self, SEL)
{
    return Bounds(self);
}

void SetFrame(id self, SEL cmd, CGRect frame)
{
    CheckMainThread(self, cmd);
    ViewState& s = S(self);
    // An unchanged frame causes no repaint and no notification.
    if (CGRectEqualToRect(s.frame, frame))
        return;
    // Marks the area being left, so it must run before the frame is replaced; the second call
    // marks the area being taken. Moving a 10 by 10 view from x 0 to x 50 therefore dirties both
    // places in the superview.
    MarkFrameAreaDirty(self);
    // Compared while the old size is still at hand.
    const bool resized = !CGSizeEqualToSize(s.frame.size, frame.size);
    s.frame = frame;
    MarkFrameAreaDirty(self);
    // Posted once the new frame is in place, so observers read the new value.
    PostFrameChanged(self);
    OpenGLViewFrameChanged(self);
    if (resized)
        ViewFrameSizeChanged(self);
    X11::PlaceChildWindowsIn(self);
}

void SetFrameOrigin(id self, SEL cmd, CGPoint origin)
{
    CGRect frame = S(self).frame;
    frame.origin = origin;
    // Calls the function directly, not by message, so a subclass's setFrame: is not run. Passing
    // cmd on lets an off-main-thread report name the method that was really called.
    SetFrame(self, cmd, frame);
}

void SetFrameSize(id self, SEL cmd, CGSize size)
{
    CGRect frame = S(self).frame;
    frame.size = size;
    SetFrame(self, cmd, frame);
}

void SetPostsFrameChanged(id self, SEL, BOOL flag)
{
    S(self).postsFrameChanged = flag != NO;
}

BOOL PostsFrameChanged(id self, SEL)
{
    return S(self).postsFrameChanged ? YES : NO;
}

void SetAutoresizesSubviews(id self, SEL, BOOL flag)
{
    S(self).autoresizesSubviews = flag != NO;
}

BOOL AutoresizesSubviews(id self, SEL)
{
    return S(self).autoresizesSubviews ? YES : NO;
}

id Superview(id self, SEL)
{
    return S(self).superview;
}

id Subviews(id self, SEL)
{
    // Returns a new array, back to front; later changes to the tree do not show in it.
    const std::vector<id>& subviews = S(self).subviews;
    return Send<id>(objc_getClass("NSArray"), Sel("arrayWithObjects:count:"), subviews.data(),
                    static_cast<NSUInteger>(subviews.size()));
}

id Window(id self, SEL)
{
    return S(self).window;
}

BOOL IsDescendantOf(id self, SEL, id other)
{
    return other && IsAncestorOrSelf(other, self) ? YES : NO;
}

// The view must have a superview and be in its list, or the erase would get an end iterator.
// Neither the list's reference nor the window pointer is dealt with here: the caller takes over
// the reference and updates the window.
void Detach(id view)
{
    ViewState& s = S(view);
    id superview = s.superview;
    auto& list = S(superview).subviews;
    list.erase(std::find(list.begin(), list.end(), view));
    s.superview = nullptr;
    reinterpret_cast<ResponderObject*>(view)->nextResponder = nullptr;
}

void AddSubviewPositioned(id self, SEL cmd, id view, NSInteger place, id other)
{
    CheckMainThread(self, cmd);
    if (!view)
        return;
    // A cycle would make every walk up the superviews endless, so this ends the process.
    if (IsAncestorOrSelf(view, self))
        _objc_fatal("-[%s %s]: %p cannot be added to itself or to one of its own subviews",
                    class_getName(object_getClass(self)), sel_getName(cmd), static_cast<void*>(view));
    ViewState& s = S(self);
    ViewState& v = S(view);
    // False when a view is only restacked within the same superview; its window then stays and
    // viewDidMoveToWindow is not sent.
    bool moving = v.superview != self;
    // Taken before the view leaves its old superview, whose reference may be the only one.
    Retain(view);
    if (v.superview)
    {
        MarkDirty(v.superview, v.frame);
        Detach(view);
        Release(view); // the old superview's reference; ours takes its place
    }
    auto& list = s.subviews;
    // Searched after the view was detached, as that erase can shift the positions. With subviews
    // A, B, C, above A gives A, view, B, C and below A gives view, A, B, C. If the sibling is nil
    // or not found, below means the very back and anything else the very front.
    auto at = other ? std::find(list.begin(), list.end(), other) : list.end();
    if (at == list.end())
        at = place == NSWindowBelow ? list.begin() : list.end();
    else if (place != NSWindowBelow)
        ++at;
    list.insert(at, view);
    v.superview = self;
    reinterpret_cast<ResponderObject*>(view)->nextResponder = self;
    // Restores the rule that a flagged view's ancestors are flagged; otherwise dirt gathered
    // before the view was added would not be collected.
    if (v.subtreeDirty)
        FlagSubtreeDirty(self);
    // Done after the links are set, so viewDidMoveToWindow handlers see the new superview.
    if (moving)
        SetViewTreeWindow(view, s.window);
    MarkFrameAreaDirty(view);
}

void AddSubview(id self, SEL cmd, id view)
{
    AddSubviewPositioned(self, cmd, view, NSWindowAbove, nullptr);
}

void RemoveFromSuperview(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    ViewState& s = S(self);
    // A view without a superview, such as a content view, is left alone.
    if (!s.superview)
        return;
    MarkDirty(s.superview, s.frame);
    Detach(self);
    SetViewTreeWindow(self, nullptr);
    // The list's reference is dropped last, since this may deallocate the view and the steps above
    // still need it.
    Release(self);
}

void SetHidden(id self, SEL cmd, BOOL flag)
{
    CheckMainThread(self, cmd);
    ViewState& s = S(self);
    bool hidden = flag != NO;
    if (s.hidden == hidden)
        return;
    MarkFrameAreaDirty(self);
    s.hidden = hidden;
    if (hidden)
        MarkFrameAreaDirty(self); // the area behind it shows again
    // Under a hidden ancestor the view is out of sight before and after, so no messages are due.
    if (s.superview && HiddenOrHasHiddenAncestor(s.superview))
        return;
    if (hidden && s.window)
        WindowViewLeft(s.window, self);
    SendHideMessages(self, hidden ? Sels().didHide : Sels().didUnhide);
}

BOOL IsHidden(id self, SEL)
{
    return S(self).hidden ? YES : NO;
}

BOOL IsHiddenOrHasHiddenAncestor(id self, SEL)
{
    return HiddenOrHasHiddenAncestor(self) ? YES : NO;
}

// The flag is the superview's orientation. In both cases the upper edge on screen belongs to the
// frame and the lower does not: for y from 0 to 10, a flipped superview accepts 0 and refuses 10,
// an unflipped one refuses 0 and accepts 10. Views stacked edge to edge thus never both claim a
// point.
bool PointInFrame(const CGPoint& p, const CGRect& f, bool flipped)
{
    if (!(p.x >= CGRectGetMinX(f) && p.x < CGRectGetMaxX(f)))
        return false;
    if (flipped)
        return p.y >= CGRectGetMinY(f) && p.y < CGRectGetMaxY(f);
    return p.y > CGRectGetMinY(f) && p.y <= CGRectGetMaxY(f);
}

// Takes the point in the superview's coordinates and turns it into this view's own, which are what
// the subviews expect. They are asked from front to back and the first answer wins; the view
// returns itself when none claims the point. Points outside its frame never reach the subviews.
id HitTest(id self, SEL, CGPoint point)
{
    ViewState& s = S(self);
    if (s.hidden || IsNegative(s.frame) || !PointInFrame(point, s.frame, SuperFlipped(self)))
        return nullptr;
    CGPoint local = CGPointApplyAffineTransform(point, CGAffineTransformInvert(ToSuper(self)));
    std::vector<id> subviews = s.subviews;
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (id hit = Send<id>(*it, Sels().hitTest, local))
            return hit;
    return self;
}

// Goes from the given view up to the window and back down into self; a nil view means the point is
// already in window coordinates. The two views need the same root for the result to mean anything.
CGAffineTransform FromViewToSelf(id self, id view)
{
    CGAffineTransform from = view ? ToBase(view) : CGAffineTransformIdentity;
    return CGAffineTransformConcat(from, CGAffineTransformInvert(ToBase(self)));
}

CGPoint ConvertPointFromView(id self, SEL, CGPoint point, id view)
{
    return CGPointApplyAffineTransform(point, FromViewToSelf(self, view));
}

CGPoint ConvertPointToView(id self, SEL, CGPoint point, id view)
{
    // Converting from self to the view is the same as the view converting from self, hence the
    // swapped arguments.
    return view ? CGPointApplyAffineTransform(point, FromViewToSelf(view, self))
                : CGPointApplyAffineTransform(point, ToBase(self));
}

CGRect ConvertRectFromView(id self, SEL, CGRect rect, id view)
{
    return Rect(rect, FromViewToSelf(self, view));
}

CGRect ConvertRectToView(id self, SEL, CGRect rect, id view)
{
    return view ? Rect(rect, FromViewToSelf(view, self)) : Rect(rect, ToBase(self));
}

void SetNeedsDisplay(id self, SEL cmd, BOOL flag)
{
    CheckMainThread(self, cmd);
    if (flag)
        MarkDirty(self, Bounds(self));
    else
        S(self).dirty.clear();
}

void SetNeedsDisplayInRect(id self, SEL cmd, CGRect rect)
{
    CheckMainThread(self, cmd);
    MarkDirty(self, rect);
}

BOOL NeedsDisplay(id self, SEL)
{
    // Looks at the view's own rectangles only; dirty subviews do not count.
    return S(self).dirty.empty() ? NO : YES;
}

void DisplayIfNeeded(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    // Display is left to the window; a view outside any window does nothing and keeps its
    // rectangles.
    if (id window = WindowOfView(self))
        WindowDisplayIfNeeded(window);
}

void Display(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    MarkDirty(self, Bounds(self));
    DisplayIfNeeded(self, cmd);
}

void DrawRect(id, SEL, CGRect)
{
}

// Gives null and 0 outside drawRect:. The array belongs to DrawView and must not be used after
// drawRect: returns. Either out pointer may be null.
void GetRectsBeingDrawn(id self, SEL, const CGRect** rects, NSInteger* count)
{
    const std::vector<CGRect>* drawn = S(self).beingDrawn;
    if (rects)
        *rects = drawn && !drawn->empty() ? drawn->data() : nullptr;
    if (count)
        *count = drawn ? static_cast<NSInteger>(drawn->size()) : 0;
}

CGRect VisibleRect(id self, SEL)
{
    CGRect visible = VisibleRectInWindow(self);
    // Also catches the null rectangle, whose infinite origin should not go through the transform.
    if (CGRectIsEmpty(visible))
        return CGRectZero;
    return Rect(visible, CGAffineTransformInvert(ToBase(self)));
}

void SetWantsLayer(id self, SEL, BOOL flag)
{
    S(self).wantsLayer = flag != NO;
}

BOOL WantsLayer(id self, SEL)
{
    return S(self).wantsLayer ? YES : NO;
}

void SetAlphaValue(id self, SEL, CGFloat alpha)
{
    S(self).alpha = alpha;
}

CGFloat AlphaValue(id self, SEL)
{
    return S(self).alpha;
}

id Layer(id, SEL)
{
    return nullptr;
}

void Ignore(id, SEL, BOOL)
{
}

// Gives the view hooks a default, so they can be sent to any view without asking whether it
// implements them.
void Nothing(id, SEL)
{
}

// Offers the key equivalent to the visible subviews, front to back.
BOOL PerformKeyEquivalent(id self, SEL sel, id event)
{
    // The same selector is sent on, so each level passes the event to its own subviews until one
    // answers YES. The copy keeps the iteration valid if a handler changes the tree.
    std::vector<id> subviews = S(self).subviews;
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (!S(*it).hidden && Send<BOOL>(*it, sel, event))
            return YES;
    return NO;
}

id BitmapImageRepForCaching(id self, SEL, CGRect rect);
void CacheDisplayInRect(id self, SEL cmd, CGRect rect, id rep);

void RegisterViewClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    // Registered ahead of NSView, which is its subclass.
    Class responder = &NSResponder_class;
    _objc_registerBuiltinClass(responder);
    AddMethod(responder, "nextResponder", NextResponder, "@@:");
    AddMethod(responder, "setNextResponder:", SetNextResponder, "v@:@");
    AddMethod(responder, "acceptsFirstResponder", AnswerNo, "c@:");
    AddMethod(responder, "becomeFirstResponder", AnswerYes, "c@:");
    AddMethod(responder, "resignFirstResponder", AnswerYes, "c@:");
    RegisterResponderEventMethods(responder);

    Class cls = &NSView_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "init", Init, "@@:");
    AddMethod(cls, "initWithFrame:", InitWithFrame, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(cls, "dealloc", Dealloc, "v@:");
    AddMethod(cls, "frame", Frame, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    AddMethod(cls, "bounds", BoundsOf, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    AddMethod(cls, "setFrame:", SetFrame, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(cls, "setFrameOrigin:", SetFrameOrigin, "v@:{CGPoint=dd}");
    AddMethod(cls, "setFrameSize:", SetFrameSize, "v@:{CGSize=dd}");
    AddMethod(cls, "setPostsFrameChangedNotifications:", SetPostsFrameChanged, "v@:c");
    AddMethod(cls, "postsFrameChangedNotifications", PostsFrameChanged, "c@:");
    AddMethod(cls, "setAutoresizesSubviews:", SetAutoresizesSubviews, "v@:c");
    AddMethod(cls, "autoresizesSubviews", AutoresizesSubviews, "c@:");
    AddMethod(cls, "isFlipped", AnswerNo, "c@:");
    AddMethod(cls, "acceptsFirstMouse:", AnswerNoTo, "c@:@");
    AddMethod(cls, "superview", Superview, "@@:");
    AddMethod(cls, "subviews", Subviews, "@@:");
    AddMethod(cls, "window", Window, "@@:");
    AddMethod(cls, "isDescendantOf:", IsDescendantOf, "c@:@");
    AddMethod(cls, "addSubview:", AddSubview, "v@:@");
    // The encoding reads: no result, self, selector, the view, a 64-bit integer for the place, and
    // the sibling. It must change together with the function's parameters.
    AddMethod(cls, "addSubview:positioned:relativeTo:", AddSubviewPositioned, "v@:@q@");
    AddMethod(cls, "removeFromSuperview", RemoveFromSuperview, "v@:");
    AddMethod(cls, "setHidden:", SetHidden, "v@:c");
    AddMethod(cls, "isHidden", IsHidden, "c@:");
    AddMethod(cls, "isHiddenOrHasHiddenAncestor", IsHiddenOrHasHiddenAncestor, "c@:");
    AddMethod(cls, "hitTest:", HitTest, "@@:{CGPoint=dd}");
    AddMethod(cls, "convertPoint:fromView:", ConvertPointFromView, "{CGPoint=dd}@:{CGPoint=dd}@");
    AddMethod(cls, "convertPoint:toView:", ConvertPointToView, "{CGPoint=dd}@:{CGPoint=dd}@");
    AddMethod(cls, "convertRect:fromView:", ConvertRectFromView,
              "{CGRect={CGPoint=dd}{CGSize=dd}}@:{CGRect={CGPoint=dd}{CGSize=dd}}@");
    AddMethod(cls, "convertRect:toView:", ConvertRectToView,
              "{CGRect={CGPoint=dd}{CGSize=dd}}@:{CGRect={CGPoint=dd}{CGSize=dd}}@");
    AddMethod(cls, "setNeedsDisplay:", SetNeedsDisplay, "v@:c");
    AddMethod(cls, "setNeedsDisplayInRect:", SetNeedsDisplayInRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(cls, "needsDisplay", NeedsDisplay, "c@:");
    AddMethod(cls, "display", Display, "v@:");
    AddMethod(cls, "displayIfNeeded", DisplayIfNeeded, "v@:");
    AddMethod(cls, "drawRect:", DrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(cls, "getRectsBeingDrawn:count:", GetRectsBeingDrawn, "v@:^^{CGRect}^q");
    AddMethod(cls, "isOpaque", AnswerNo, "c@:");
    AddMethod(cls, "canBecomeKeyView", AnswerNo, "c@:");
    AddMethod(cls, "visibleRect", VisibleRect, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    AddMethod(cls, "setWantsLayer:", SetWantsLayer, "v@:c");
    AddMethod(cls, "wantsLayer", WantsLayer, "c@:");
    AddMethod(cls, "setAlphaValue:", SetAlphaValue, "v@:d");
    AddMethod(cls, "alphaValue", AlphaValue, "d@:");
    AddMethod(cls, "layer", Layer, "@@:");
    AddMethod(cls, "setDrawsAsynchronously:", Ignore, "v@:c");
    AddMethod(cls, "viewDidMoveToWindow", Nothing, "v@:");
    AddMethod(cls, "viewDidHide", Nothing, "v@:");
    AddMethod(cls, "viewDidUnhide", Nothing, "v@:");
    AddMethod(cls, "performKeyEquivalent:", PerformKeyEquivalent, "c@:@");
    AddMethod(cls, "bitmapImageRepForCachingDisplayInRect:", BitmapImageRepForCaching,
              "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(cls, "cacheDisplayInRect:toBitmapImageRep:", CacheDisplayInRect,
              "v@:{CGRect={CGPoint=dd}{CGSize=dd}}@");
    RegisterViewTrackingMethods(cls);
    RegisterViewDraggingMethods(cls);
    RegisterViewToolTipMethods(cls);
}

[[maybe_unused]] const bool s_registered = (RegisterViewClasses(), true);

// Draws one view where it meets the dirty rectangles, then its subviews.
void DrawView(id view, const CGAffineTransform& toSuperBase, const CGRect& clip, CGContextRef context,
              id graphicsContext, const std::vector<CGRect>& dirty)
{
    ViewState& s = S(view);
    if (s.hidden || IsNegative(s.frame))
        return;
    CGAffineTransform toBase = CGAffineTransformConcat(ToSuper(view), toSuperBase);
    // The clip is already narrowed by all the ancestors, so a view never paints outside them.
    CGRect visible = CGRectIntersection(clip, Rect(Bounds(view), toBase));
    if (CGRectIsNull(visible) || CGRectIsEmpty(visible))
        return;
    CGAffineTransform fromBase = CGAffineTransformInvert(toBase);
    std::vector<CGRect> rects;
    // Each dirty rectangle is cut to the visible part and turned into the view's own coordinates,
    // the form that drawRect: and the clip below need.
    for (const CGRect& d : dirty)
        if (Intersects(d, visible))
            rects.push_back(Rect(CGRectIntersection(d, visible), fromBase));
    if (rects.empty())
        return;
    // drawRect: receives a single box: (0, 0, 10, 10) and (50, 0, 10, 10) become (0, 0, 60, 10).
    // The exact list is available through getRectsBeingDrawn:count:, and painting between the two
    // is clipped away.
    CGRect box = rects.front();
    for (const CGRect& r : rects)
        box = CGRectUnion(box, r);
    bool flipped = IsFlipped(view);
    // drawRect: may take the view out of the tree, and its state is still used afterwards.
    Retain(view);
    CGContextSaveGState(context);
    CGContextConcatCTM(context, toBase);
    // Set after the transform, since the rectangles are in the view's coordinates.
    CGContextClipToRects(context, rects.data(), rects.size());
    SetGraphicsContextFlipped(graphicsContext, flipped);
    s.beingDrawn = &rects;
    OpenGLViewWillDraw(view);
    Send(view, Sels().drawRect, box);
    s.beingDrawn = nullptr;
    // Restored before the subviews are drawn, because each of them applies its complete transform
    // from the base.
    CGContextRestoreGState(context);
    // A subview draws only inside its frame, so one whose frame meets none of the rectangles
    // (this view's coordinates) is skipped with its subtree before any transform. The margin
    // leaves the borderline cases to the exact test.
    constexpr CGFloat kMargin = 1e-6;
    const auto meets = [&rects](const CGRect& f) {
        for (const CGRect& r : rects)
            if (r.origin.x < f.origin.x + f.size.width + kMargin && f.origin.x - kMargin < r.origin.x + r.size.width &&
                r.origin.y < f.origin.y + f.size.height + kMargin && f.origin.y - kMargin < r.origin.y + r.size.height)
                return true;
        return false;
    };
    // Gathered and retained before the first one is drawn, as drawing may add, remove or release
    // subviews.
    std::vector<id> subviews;
    subviews.reserve(s.subviews.size());
    for (id sub : s.subviews)
    {
        const ViewState& child = S(sub);
        if (!child.hidden && !IsNegative(child.frame) && meets(child.frame))
            subviews.push_back(sub);
    }
    for (id sub : subviews)
        Retain(sub);
    // Back to front, so later subviews paint over earlier ones. They get the original rectangles
    // in base coordinates, not the ones converted for this view.
    for (id sub : subviews)
        DrawView(sub, toBase, visible, context, graphicsContext, dirty);
    for (id sub : subviews)
        Release(sub);
    Release(view);
}

// ---- Caching the display ---------------------------------------------------------------------

id BitmapImageRepForCaching(id self, SEL, CGRect rect)
{
    id window = WindowOfView(self);
    // Only a factor of exactly 2 gives a double-size bitmap; without a window, or with another
    // factor, the scale is 1.
    const int scale = window && Send<double>(window, Sel("backingScaleFactor")) == 2 ? 2 : 1;
    return objc_autorelease(NewBitmapImageRep(CGRectStandardize(rect).size, scale));
}

// Draws the view and its subviews, as the display cycle would, into the representation: the
// rectangle (the view's coordinates) fills it, upright.
void CacheDisplayInRect(id self, SEL cmd, CGRect rect, id rep)
{
    // The dirty rectangles of the views are neither read nor cleared here, so a pending display in
    // the window still takes place.
    CheckMainThread(self, cmd);
    int scale = 1;
    cairo_surface_t* pixels = BitmapImageRepPixels(rep, &scale);
    rect = CGRectStandardize(rect);
    if (!pixels || CGRectIsEmpty(rect))
        return;
    CGContextRef context = CGWindowContextCreate(pixels, scale);
    if (!context)
        return;
    id graphicsContext = NewGraphicsContext(context, false);
    id previous = CurrentGraphicsContext();
    // Held so that it survives being replaced as the current context and can be put back at the
    // end.
    RetainObject(previous);
    SetCurrentGraphicsContext(graphicsContext);
    // From the view's coordinates to the bitmap's (y up from its bottom edge).
    const CGAffineTransform toBase =
        IsFlipped(self) ? CGAffineTransformMake(1, 0, 0, -1, -rect.origin.x, rect.origin.y + rect.size.height)
                        : CGAffineTransformMakeTranslation(-rect.origin.x, -rect.origin.y);
    // Serves as both the clip and the one dirty rectangle, so everything in the bitmap is drawn.
    // For a flipped view and the rectangle (10, 20, 100, 50), the point (10, 20) lands on (0, 50),
    // the bitmap's top left corner.
    const CGRect all = CGRectMake(0, 0, rect.size.width, rect.size.height);
    const std::vector<CGRect> dirty(1, all);
    // DrawView puts the view's own ToSuper in front of the transform it is given; starting with
    // the inverse cancels that and leaves exactly toBase.
    DrawView(self, CGAffineTransformConcat(CGAffineTransformInvert(ToSuper(self)), toBase), all, context,
             graphicsContext, dirty);
    SetCurrentGraphicsContext(previous);
    ReleaseObject(previous);
    ReleaseObject(graphicsContext);
    CGContextFlush(context);
    CGContextRelease(context);
}

// Takes the dirty rectangles of the flagged part of the subtree. Those of a view that is
// opaque or has an opaque ancestor lie inside that view, which paints them whole: they also go
// to covered.
void TakeDirty(id view, const CGAffineTransform& toSuperBase, const CGRect& clip, bool underOpaque,
               std::vector<CGRect>& out, std::vector<bool>& covered)
{
    ViewState& s = S(view);
    if (!s.subtreeDirty)
        return;
    // Every flag in the visited part has to be cleared, also in hidden views: one left set under a
    // clear ancestor would stop FlagSubtreeDirty early, and later dirt would not reach the root.
    s.subtreeDirty = false;
    CGAffineTransform toBase = CGAffineTransformConcat(ToSuper(view), toSuperBase);
    CGRect visible = IsNegative(s.frame) ? CGRectNull : CGRectIntersection(clip, Rect(Bounds(view), toBase));
    bool shown = !s.hidden && !CGRectIsNull(visible) && !CGRectIsEmpty(visible);
    if (shown)
    {
        // Once a view is opaque this holds for its whole subtree, whatever the subviews answer.
        underOpaque = underOpaque || Send<BOOL>(view, Sels().isOpaque) != NO;
        for (const CGRect& r : s.dirty)
        {
            CGRect inBase = CGRectIntersection(Rect(r, toBase), visible);
            if (!CGRectIsNull(inBase) && !CGRectIsEmpty(inBase))
            {
                // The two lists grow together, so an index means the same rectangle in both.
                out.push_back(inBase);
                covered.push_back(underOpaque);
            }
        }
    }
    // Rectangles of hidden or clipped views are dropped, not kept; showing a view again marks its
    // whole frame area.
    s.dirty.clear();
    // Hidden parts are still walked, with a null clip, so they are cleared but add nothing to the
    // output.
    for (id sub : s.subviews)
        TakeDirty(sub, toBase, shown ? visible : CGRectNull, underOpaque, out, covered);
}

} // namespace

bool OnMainThread()
{
    // On Linux the main thread's id equals the process id. The answer is worked out once per
    // thread.
    thread_local const bool isMain = gettid() == getpid();
    return isMain;
}

// Only reports; the calling method carries on either way. Each pair of class and selector, such as
// "NSView setFrame:", is printed once, while the counter goes up every time.
void CheckMainThread(id self, SEL sel)
{
    if (OnMainThread())
        return;
    ++s_offMainCalls;
    std::string key = std::string(class_getName(object_getClass(self))) + " " + sel_getName(sel);
    ThreadReport& report = Report();
    // Guards the set, as several threads may report at once.
    std::lock_guard<std::mutex> guard(report.lock);
    if (report.reported.insert(key).second)
        fprintf(stderr, "AppKit: -[%s %s] called off the main thread\n", class_getName(object_getClass(self)),
                sel_getName(sel));
}

ViewState* ViewStateOf(id view)
{
    // Null before initWithFrame: and once dealloc has freed the state.
    return reinterpret_cast<ViewObject*>(view)->state;
}

CGRect ViewBounds(id view)
{
    return Bounds(view);
}

id WindowOfView(id view)
{
    return S(view).window;
}

CGAffineTransform ViewToWindowTransform(id view)
{
    return ToBase(view);
}

void SetViewTreeWindow(id view, id window)
{
    std::vector<id> tree;
    // The whole subtree is listed before any message goes out, so later changes by handlers do not
    // disturb the walk.
    CollectTree(view, tree);
    std::vector<id> changed;
    // Views already in that window are left out and get no messages.
    for (id v : tree)
        if (S(v).window != window)
        {
            // Called while the view still points to the window it is leaving.
            if (S(v).window)
                WindowViewLeft(S(v).window, v);
            S(v).window = window;
            changed.push_back(v);
        }
    // A handler may remove or release any of these views, so all are held until the last loop.
    for (id v : changed)
        Retain(v);
    // Sent only after every view has its new window, so a handler finds the whole subtree
    // consistent.
    for (id v : changed)
        Send(v, Sels().didMoveToWindow);
    for (id v : changed)
        ToolTipsViewMovedWindow(v);
    for (id v : changed)
        Release(v);
    if (window && !changed.empty())
        MarkFrameAreaDirty(view);
}

// Unlike SetFrame it marks only the new bounds and neither checks the thread nor calls
// ViewFrameSizeChanged.
void SetContentViewFrame(id view, CGRect frame)
{
    ViewState& s = S(view);
    if (CGRectEqualToRect(s.frame, frame))
        return;
    s.frame = frame;
    MarkDirty(view, Bounds(view));
    PostFrameChanged(view);
    OpenGLViewFrameChanged(view);
    X11::PlaceChildWindowsIn(view);
}

// Intersects the bounds of the view and all its ancestors in window coordinates: a view 100 wide
// in a superview 60 wide at the same origin is visible for 60. A negative size anywhere on the way
// gives the null rectangle. Hidden views are not treated specially, so callers check that
// themselves.
CGRect VisibleRectInWindow(id view)
{
    CGRect visible = CGRectNull;
    bool first = true;
    for (id v = view; v; v = S(v).superview)
    {
        if (IsNegative(S(v).frame))
            return CGRectNull;
        CGRect r = Rect(Bounds(v), ToBase(v));
        // The first rectangle is taken as it is, since intersecting with the initial null would
        // stay null.
        visible = first ? r : CGRectIntersection(visible, r);
        first = false;
    }
    return visible;
}

// Appends to both lists without clearing them, so they must have equal lengths on entry to stay
// paired. The rectangles come out in window coordinates and the views are clean afterwards.
void TakeDirtyRects(id contentView, std::vector<CGRect>& dirty, std::vector<bool>& covered)
{
    TakeDirty(contentView, CGAffineTransformIdentity, Everything(), false, dirty, covered);
}

// Expects rectangles in window coordinates, as TakeDirtyRects gives them, and leaves the dirty
// state alone.
void DrawViewTree(id contentView, CGContextRef context, id graphicsContext, const std::vector<CGRect>& dirty)
{
    DrawView(contentView, CGAffineTransformIdentity, Everything(), context, graphicsContext, dirty);
}

} // namespace PlatformImpl

using namespace PlatformImpl;

// The very object that PostFrameChanged posts as the notification's name.
NSString* const NSViewFrameDidChangeNotification = reinterpret_cast<NSString*>(&s_frameDidChange.object);

extern "C" unsigned long AppKitTestOffMainThreadCalls(void)
{
    return s_offMainCalls.load();
}

// Tracking areas of views, the messages they send as the pointer crosses them, and cursors.

#include <AppKit/AppKitTestHooks.h>

#include "AppKit/AppKitInternal.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <vector>

namespace PlatformImpl {

namespace {

// Turns pointer positions into entered, moved, exited and cursor-update messages for the owners of
// view areas, and supplies a fixed set of cursor objects with a record of the one set last. One
// process-wide table maps each view to its areas; the view methods add to it and remove from it.
// FeedTrackingAreas walks the table for one window, compares where the pointer is with the flag
// stored in each area, and sends the resulting messages once the walk is over. The table does not
// retain views, so a view must call TrackingAreasForgetView before its memory goes. Both classes
// are registered by a static initializer.
struct AreaObject
{
    Class isa;
    CGRect rect;
    NSUInteger options;
    id owner;    // not retained
    id userInfo; // retained
    // The outcome of the last feed that judged this area; entering and leaving are found by
    // comparing the new outcome with it.
    bool inside;
};

struct CursorObject
{
    Class isa;
    // Also the name of the class method that returns the cursor; ClassCursor finds the object by
    // it.
    const char* name;
};

} // namespace

OBJC_BUILTIN_CLASS(NSTrackingArea, "NSTrackingArea", NSObject, NSObject, sizeof(AreaObject), 0);
OBJC_BUILTIN_CLASS(NSCursor, "NSCursor", NSObject, NSObject, sizeof(CursorObject), 0);

namespace {

// ---- Tracking areas ------------------------------------------------------------------------

AreaObject& A(id area)
{
    return *reinterpret_cast<AreaObject*>(area);
}

// The views with areas (not retained; each view drops its entry as it goes) and their
// areas (retained), in the order added. Main thread.
struct ViewAreas
{
    id view;
    std::vector<id> areas;
};

std::vector<ViewAreas>& All()
{
    // Never deleted, so the table can still be used while other static objects are being destroyed
    // at exit.
    static auto* all = new std::vector<ViewAreas>;
    return *all;
}

// Returns null for a view without an entry. The pointer leads into the vector, so it is stale
// after anything is added to or erased from All().
ViewAreas* Find(id view)
{
    for (ViewAreas& v : All())
        if (v.view == view)
            return &v;
    return nullptr;
}

id InitWithRect(id self, SEL, CGRect rect, NSUInteger options, id owner, id userInfo)
{
    AreaObject& a = A(self);
    a.rect = rect;
    a.options = options;
    a.owner = owner;
    a.userInfo = userInfo ? Send<id>(userInfo, Sel("retain")) : nullptr;
    // An area that assumes the pointer inside gets no mouseEntered: from a first position inside
    // it, and does get mouseExited: from a first position outside it.
    a.inside = (options & NSTrackingAssumeInside) != 0;
    return self;
}

void AreaDealloc(id self, SEL sel)
{
    // Must come before the superclass dealloc, after which the object's fields can no longer be
    // read.
    if (id info = A(self).userInfo)
        Send(info, Sel("release"));
    SendSuper(self, &NSTrackingArea_class, sel);
}

CGRect AreaRect(id self, SEL)
{
    return A(self).rect;
}

NSUInteger AreaOptions(id self, SEL)
{
    return A(self).options;
}

id AreaOwner(id self, SEL)
{
    return A(self).owner;
}

id AreaUserInfo(id self, SEL)
{
    return A(self).userInfo;
}

void AddTrackingArea(id self, SEL cmd, id area)
{
    CheckMainThread(self, cmd);
    if (!area)
        return;
    ViewAreas* v = Find(self);
    if (!v)
    {
        All().push_back({self, {}});
        // Taken after the push, which may have moved the entries.
        v = &All().back();
    }
    // A second add of the same area changes nothing, so one removal is enough to undo it.
    if (std::find(v->areas.begin(), v->areas.end(), area) != v->areas.end())
        return;
    Send(area, Sel("retain"));
    v->areas.push_back(area);
}

void RemoveTrackingArea(id self, SEL cmd, id area)
{
    CheckMainThread(self, cmd);
    ViewAreas* v = Find(self);
    if (!v)
        return;
    auto it = std::find(v->areas.begin(), v->areas.end(), area);
    if (it == v->areas.end())
        return;
    // The entry goes first: the release may be the last one, and deallocation can run code that
    // comes back to this table.
    v->areas.erase(it);
    Send(area, Sel("release"));
}

id TrackingAreas(id self, SEL)
{
    std::vector<const void*> areas;
    if (ViewAreas* v = Find(self))
        areas.assign(v->areas.begin(), v->areas.end());
    // The array retains its elements and is a copy, so a caller may add or remove areas while
    // going through it.
    CFArrayRef array = CFArrayCreate(nullptr, areas.data(), CFIndex(areas.size()), &kCFTypeArrayCallBacks);
    return Send<id>(AsId(array), Sel("autorelease"));
}

// The area's rectangle in window coordinates; empty when the area is inactive.
CGRect AreaInWindow(id view, AreaObject& a)
{
    // FeedTrackingAreas takes a null rectangle to mean an inactive area.
    if (Send<BOOL>(view, Sel("isHiddenOrHasHiddenAncestor")))
        return CGRectNull;
    CGRect visible = VisibleRectInWindow(view);
    // The area's own rectangle is ignored here; the tracked part follows the view as it moves or
    // is clipped.
    if (a.options & NSTrackingInVisibleRect)
        return visible;
    // A structure this large comes back through the stret form of the send.
#if defined(__x86_64__)
    CGRect rect = reinterpret_cast<CGRect (*)(id, SEL, CGRect, id)>(objc_msgSend_stret)(
        view, Sel("convertRect:toView:"), a.rect, static_cast<id>(nullptr));
#else
    CGRect rect = Send<CGRect>(view, Sel("convertRect:toView:"), a.rect, static_cast<id>(nullptr));
#endif
    // Parts cut off by the frames of ancestors do not track.
    return CGRectIntersection(rect, visible);
}

// Whether the area's activity option lets it track now. The application is always active
// here, so NSTrackingActiveInActiveApp (and an area naming no activity) tracks always.
bool AreaIsActive(id view, id window, const AreaObject& a)
{
    // The wider option wins when several are set. Likewise 0x30, key window and first responder
    // together, is settled by the key window test alone.
    if (a.options & (NSTrackingActiveAlways | NSTrackingActiveInActiveApp))
        return true;
    const bool key = Send<BOOL>(window, Sel("isKeyWindow")) != NO;
    if (a.options & NSTrackingActiveInKeyWindow)
        return key;
    if (a.options & NSTrackingActiveWhenFirstResponder)
        return key && Send<id>(window, Sel("firstResponder")) == view;
    return true;
}

// Half-open on both axes: a rectangle from 0 to 10 holds 0 but not 10, so of two areas that touch,
// only one holds the shared edge.
bool Contains(const CGRect& r, CGPoint p)
{
    return !CGRectIsNull(r) && p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) &&
           p.y < CGRectGetMaxY(r);
}

void SendToOwner(id owner, const char* selector, NSUInteger type, id window, CGPoint location)
{
    // The event is owned here and released after the send; an owner that wants it for longer has
    // to retain it.
    id event = NewInputEvent(type, window, location);
    Send(owner, Sel(selector), event);
    Send(event, Sel("release"));
}

// ---- Cursors -------------------------------------------------------------------------------

#define APPKIT_CURSOR(var, text) constinit objc_static_object<CursorObject> var{{kObjcImmortal, 0}, {&NSCursor_class, text}}

// These objects are constant-initialized, so they are complete before RegisterTrackingClasses
// reads their names.
APPKIT_CURSOR(s_arrow, "arrowCursor");
APPKIT_CURSOR(s_pointingHand, "pointingHandCursor");
APPKIT_CURSOR(s_crosshair, "crosshairCursor");
APPKIT_CURSOR(s_resizeUp, "resizeUpCursor");
APPKIT_CURSOR(s_resizeLeftRight, "resizeLeftRightCursor");
APPKIT_CURSOR(s_resizeUpDown, "resizeUpDownCursor");
APPKIT_CURSOR(s_notAllowed, "operationNotAllowedCursor");
APPKIT_CURSOR(s_iBeam, "IBeamCursor");
APPKIT_CURSOR(s_openHand, "openHandCursor");

#undef APPKIT_CURSOR

// A cursor must be listed here to get its class method and to be found by ClassCursor.
objc_static_object<CursorObject>* const kCursors[] = {&s_arrow,      &s_pointingHand,    &s_crosshair,
                                                      &s_resizeUp,   &s_resizeLeftRight, &s_resizeUpDown,
                                                      &s_notAllowed, &s_iBeam,           &s_openHand};

id CursorId(objc_static_object<CursorObject>* cursor)
{
    return reinterpret_cast<id>(&cursor->object);
}

constinit std::atomic<id> s_current{nullptr}; // nil: the arrow

// Serves all the cursor class methods: the selector it was called with picks the object, so
// pointingHandCursor returns the entry of that name. A selector that matches no entry gives the
// arrow.
id ClassCursor(id, SEL sel)
{
    const char* name = sel_getName(sel);
    for (auto* cursor : kCursors)
        if (std::string_view(cursor->object.name) == name)
            return CursorId(cursor);
    return CursorId(&s_arrow);
}

id CurrentCursor(id, SEL)
{
    // Read once, so the value tested is the value returned.
    id current = s_current.load();
    return current ? current : CursorId(&s_arrow);
}

void SetCursor(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    s_current.store(self);
}

void RegisterTrackingClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class cls = &NSTrackingArea_class;
    _objc_registerBuiltinClass(cls);
    // The type string has to agree with the C function: an object result, self, the selector, the
    // rectangle, an unsigned 64-bit integer and two objects.
    AddMethod(cls, "initWithRect:options:owner:userInfo:", InitWithRect, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}Q@@");
    AddMethod(cls, "dealloc", AreaDealloc, "v@:");
    AddMethod(cls, "rect", AreaRect, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    AddMethod(cls, "options", AreaOptions, "Q@:");
    AddMethod(cls, "owner", AreaOwner, "@@:");
    AddMethod(cls, "userInfo", AreaUserInfo, "@@:");

    Class cursor = &NSCursor_class;
    _objc_registerBuiltinClass(cursor);
    AddMethod(cursor, "set", SetCursor, "v@:");
    // Added to the metaclass, which makes them class methods.
    for (auto* c : kCursors)
        AddMethod(&NSCursor_meta, c->object.name, ClassCursor, "@@:");
    AddMethod(&NSCursor_meta, "currentCursor", CurrentCursor, "@@:");
}

// The variable exists only so that its initializer runs the registration at load time.
[[maybe_unused]] const bool s_registered = (RegisterTrackingClasses(), true);

} // namespace

void RegisterViewTrackingMethods(Class view)
{
    AddMethod(view, "addTrackingArea:", AddTrackingArea, "v@:@");
    AddMethod(view, "removeTrackingArea:", RemoveTrackingArea, "v@:@");
    AddMethod(view, "trackingAreas", TrackingAreas, "@@:");
}

// Takes the pointer in window coordinates. For an active area spanning x 10 to 20 that asks for
// entered, exited and moved, the positions 5, 12, 15 and 25 give nothing, mouseEntered:,
// mouseMoved: and mouseExited:.
void FeedTrackingAreas(id window, CGPoint location, bool dragging)
{
    // Decide every transition first, then send: owners may change the areas.
    struct Message
    {
        id area; // retained
        id owner;
        const char* selector;
        NSUInteger type;
    };
    std::vector<Message> messages;
    // The loop holds references into the table, so nothing called from it may add or remove areas.
    for (ViewAreas& v : All())
    {
        if (WindowOfView(v.view) != window)
            continue;
        for (id area : v.areas)
        {
            AreaObject& a = A(area);
            CGRect rect = AreaIsActive(v.view, window, a) ? AreaInWindow(v.view, a) : CGRectNull;
            if (CGRectIsNull(rect) || CGRectIsEmpty(rect))
            {
                // An area that turns inactive or empty forgets the pointer without a mouseExited:;
                // when it is active again with the pointer in it, it counts as entered anew.
                a.inside = false;
                continue;
            }
            // The flag stays as it was before the drag, so the first plain move afterwards reports
            // the crossing.
            if (dragging && !(a.options & NSTrackingEnabledDuringMouseDrag))
                continue;
            bool inside = Contains(rect, location);
            auto add = [&](const char* selector, NSUInteger type) {
                // Keeps the area alive until its turn, even if the owner of an earlier message
                // removes it.
                Send(area, Sel("retain"));
                messages.push_back({area, a.owner, selector, type});
            };
            // The entering move never sends mouseMoved: as well; an area that asks only for moves
            // hears from the second position inside onwards.
            if (inside && !a.inside)
            {
                if (a.options & NSTrackingMouseEnteredAndExited)
                    add("mouseEntered:", NSEventTypeMouseEntered);
                if (a.options & NSTrackingCursorUpdate)
                    add("cursorUpdate:", NSEventTypeCursorUpdate);
            }
            else if (inside && (a.options & NSTrackingMouseMoved))
                add("mouseMoved:", NSEventTypeMouseMoved);
            else if (!inside && a.inside && (a.options & NSTrackingMouseEnteredAndExited))
                add("mouseExited:", NSEventTypeMouseExited);
            // Updated whatever messages the area asked for, so the next comparison is right.
            a.inside = inside;
        }
    }
    for (const Message& m : messages)
    {
        // Checked before each send, because an earlier owner may have closed the window.
        if (m.owner && WindowIsAlive(window))
            SendToOwner(m.owner, m.selector, m.type, window, location);
        Send(m.area, Sel("release"));
    }
}

void TrackingAreasForgetView(id view)
{
    auto& all = All();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->view == view)
        {
            std::vector<id> areas;
            // The areas are moved out and the entry erased before any release, since a release can
            // run code that changes the table and would invalidate the iterator. A view has at
            // most one entry, so the search ends here.
            areas.swap(it->areas);
            all.erase(it);
            for (id area : areas)
                Send(area, Sel("release"));
            return;
        }
}

} // namespace PlatformImpl

using namespace PlatformImpl;

// Gives "arrowCursor" when no cursor has been set.
extern "C" const char* NSCursorTestCurrentName(void)
{
    return reinterpret_cast<CursorObject*>(CurrentCursor(nullptr, nullptr))->name;
}

extern "C" void NSCursorTestReset(void)
{
    s_current.store(nullptr);
}

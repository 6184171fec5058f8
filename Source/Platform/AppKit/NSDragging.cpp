// Drag and drop: dragged types registered by views, dragging items and the drag session that
// the test hooks drive over the windows of the process.

#include <AppKit/AppKitTestHooks.h>
#include <AppKit/NSDragging.h>
#include <CoreGraphics/CGImage.h>

#include "AppKit/AppKitInternal.h"

#include <algorithm>
#include <vector>

namespace PlatformImpl {

namespace {

// Keeps the dragged types each view registered and runs one drag at a time, held in s_session.
// BeginDraggingSession or NSDraggingTestBeginForeign builds a session and hands it to Run.
// NSDraggingTestMoveTo then looks for the view under the pointer and stores its answer, and
// NSDraggingTestDrop or NSDraggingTestEndOutside finishes the drag through End. End parks the
// session in s_lastSession, so its items can still be read until the next Run or
// NSDraggingTestReset. The session object itself is the dragging info passed to destinations.
struct DraggingItemState
{
    id writer = nullptr; // retained
    CGRect frame{};
    CFTypeRef contents = nullptr; // retained
};

// The layout of an instance: isa must come first, because object pointers are cast to this struct.
// The C++ state sits behind a pointer since the runtime hands out raw zeroed memory and runs no
// constructor for it.
struct DraggingItemObject
{
    Class isa;
    DraggingItemState* state;
};

} // namespace

struct SessionState;

namespace {

struct SessionObject
{
    Class isa;
    SessionState* state;
};

} // namespace

OBJC_BUILTIN_CLASS(NSDraggingItem, "NSDraggingItem", NSObject, NSObject, sizeof(DraggingItemObject), 0);
OBJC_BUILTIN_CLASS(NSDraggingSession, "NSDraggingSession", NSObject, NSObject, sizeof(SessionObject), 0);

namespace {

// ---- Registered types ------------------------------------------------------------------------

// The views with registered types (not retained; each view drops its entry as it goes) and
// their types (retained), in the order registered. Main thread.
struct ViewTypes
{
    id view;
    std::vector<CFStringRef> types;
};

std::vector<ViewTypes>& Registered()
{
    // Allocated once and never destroyed, so the list stays usable while other statics are torn
    // down at exit.
    static auto* all = new std::vector<ViewTypes>;
    return *all;
}

// The pointer leads into the vector, so it holds only until the next view is added or removed.
ViewTypes* FindTypes(id view)
{
    for (ViewTypes& v : Registered())
        if (v.view == view)
            return &v;
    return nullptr;
}

// Compares by value with CFEqual, so two different string objects with the same text count as one
// type.
bool Contains(const std::vector<CFStringRef>& types, const void* type)
{
    return std::any_of(types.begin(), types.end(), [type](CFStringRef t) { return CFEqual(t, type); });
}

bool IsStringObject(const void* object)
{
    return object && CFGetTypeID(object) == CFStringGetTypeID();
}

// Adds to what the view already has: registering A, B and then B, C leaves A, B, C. Entries that
// are not strings are skipped, and an argument that is not an array changes nothing. An empty
// array still makes an entry, which matches no drag.
void RegisterForDraggedTypes(id self, SEL sel, id types)
{
    CheckMainThread(self, sel);
    if (!types || CFGetTypeID(types) != CFArrayGetTypeID())
        return;
    ViewTypes* entry = FindTypes(self);
    if (!entry)
    {
        Registered().push_back({self, {}});
        entry = &Registered().back();
    }
    CFArrayRef array = reinterpret_cast<CFArrayRef>(types);
    for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i)
    {
        const void* type = CFArrayGetValueAtIndex(array, i);
        // The type is copied, so a mutable string changed later by the caller does not alter the
        // registration. DraggingForgetView releases the copy.
        if (IsStringObject(type) && !Contains(entry->types, type))
            entry->types.push_back(CFStringCreateCopy(nullptr, static_cast<CFStringRef>(type)));
    }
}

void UnregisterDraggedTypes(id self, SEL sel)
{
    CheckMainThread(self, sel);
    DraggingForgetView(self);
}

// A view that registered nothing gets an empty array, not nil. The array retains the types, so it
// outlives a later unregistration.
id RegisteredDraggedTypes(id self, SEL)
{
    ViewTypes* entry = FindTypes(self);
    std::vector<const void*> types;
    if (entry)
        types.assign(entry->types.begin(), entry->types.end());
    CFArrayRef array =
        CFArrayCreate(nullptr, types.data(), static_cast<CFIndex>(types.size()), &kCFTypeArrayCallBacks);
    return array ? objc_autorelease(AsId(array)) : nullptr;
}

// ---- Dragging items --------------------------------------------------------------------------

DraggingItemState& ItemState(id self)
{
    auto* object = reinterpret_cast<DraggingItemObject*>(self);
    // The state is made on first use; a new instance starts zeroed, so a null pointer means none
    // yet. Any accessor therefore works even before the initialiser has run.
    if (!object->state)
        object->state = new DraggingItemState;
    return *object->state;
}

id ItemInitWithWriter(id self, SEL, id writer)
{
    DraggingItemState& state = ItemState(self);
    if (writer)
        Send(writer, Sel("retain"));
    state.writer = writer;
    return self;
}

id ItemWriter(id self, SEL)
{
    return ItemState(self).writer;
}

void ItemSetFrame(id self, SEL, CGRect frame, id contents)
{
    DraggingItemState& state = ItemState(self);
    state.frame = frame;
    // The new contents are retained before the old are released, so setting the same object again
    // cannot free it in between.
    if (contents)
        CFRetain(contents);
    if (state.contents)
        CFRelease(state.contents);
    state.contents = contents;
}

CGRect ItemFrame(id self, SEL)
{
    return ItemState(self).frame;
}

id ItemNil(id, SEL)
{
    return nullptr;
}

void ItemDealloc(id self, SEL sel)
{
    auto* object = reinterpret_cast<DraggingItemObject*>(self);
    if (DraggingItemState* state = object->state)
    {
        if (state->writer)
            Send(state->writer, Sel("release"));
        if (state->contents)
            CFRelease(state->contents);
        delete state;
        object->state = nullptr;
    }
    // The superclass runs last because it frees the memory that holds the state pointer.
    SendSuper(self, &NSDraggingItem_class, sel);
}

} // namespace

// ---- Sessions --------------------------------------------------------------------------------

struct SessionState
{
    id source = nullptr;     // retained; nil for a drag from another application
    std::vector<id> items;   // retained dragging items
    id pasteboard = nullptr; // retained
    // Stands in for the source's reply when source is nil, see SourceMask.
    NSDragOperation foreignMask = NSDragOperationNone;
    id window = nullptr;      // not retained: checked alive before use
    CGPoint location{};       // window base coordinates
    NSDragOperation mask = NSDragOperationNone; // after the modifiers
    id destination = nullptr; // retained
    // The destination's latest reply to entering or updating; None makes NSDraggingTestDrop refuse
    // the drop.
    NSDragOperation answer = NSDragOperationNone;
};

namespace {

// The running session (retained), or nil; the last one ended (retained) for its items.
id s_session = nullptr;
id s_lastSession = nullptr;

SessionState& Session(id self)
{
    auto* object = reinterpret_cast<SessionObject*>(self);
    if (!object->state)
        object->state = new SessionState;
    return *object->state;
}

// False for a nil object, so callers can pass an absent source or destination without a check of
// their own.
bool Responds(id object, SEL sel)
{
    return object && class_respondsToSelector(object_getClass(object), sel);
}

// Without a living window there is nothing to convert with, so the stored location is returned
// unconverted.
CGPoint ScreenPoint(const SessionState& state)
{
    if (!state.window || !WindowIsAlive(state.window))
        return state.location;
    return Send<CGPoint>(state.window, Sel("convertBaseToScreen:"), state.location);
}

// The source is asked anew on every call, so its mask may change during a drag. A source that does
// not implement the method allows nothing.
NSDragOperation SourceMask(id session, NSDraggingContext context)
{
    SessionState& state = Session(session);
    if (!state.source)
        return state.foreignMask;
    const SEL sel = Sel("draggingSession:sourceOperationMaskForDraggingContext:");
    return Responds(state.source, sel) ? Send<NSDragOperation>(state.source, sel, session, context)
                                       : NSDragOperationNone;
}

CGPoint SessionLocation(id self, SEL)
{
    return Session(self).location;
}

id SessionPasteboard(id self, SEL)
{
    return Session(self).pasteboard;
}

NSDragOperation SessionMask(id self, SEL)
{
    return Session(self).mask;
}

id SessionSource(id self, SEL)
{
    return Session(self).source;
}

void ReleaseAndClear(id& slot)
{
    if (slot)
        Send(slot, Sel("release"));
    slot = nullptr;
}

void SessionDealloc(id self, SEL sel)
{
    auto* object = reinterpret_cast<SessionObject*>(self);
    if (SessionState* state = object->state)
    {
        // The window is left out here because the session never retained it.
        ReleaseAndClear(state->source);
        for (id item : state->items)
            Send(item, Sel("release"));
        ReleaseAndClear(state->pasteboard);
        ReleaseAndClear(state->destination);
        delete state;
        object->state = nullptr;
    }
    SendSuper(self, &NSDraggingSession_class, sel);
}

// The caller owns the one reference. The call to Session creates the state at once.
id NewSession()
{
    id session = class_createInstance(&NSDraggingSession_class, 0);
    Session(session);
    return session;
}

// Makes the session the running one; the last one ended is dropped.
void Run(id session)
{
    ReleaseAndClear(s_lastSession);
    // Takes over the caller's reference and overwrites s_session without releasing it, so callers
    // must first check that no session is running, as both of them do.
    s_session = session;
}

id DragPasteboard()
{
    return Send<id>(AsId(objc_getClass("NSPasteboard")), Sel("pasteboardWithName:"), AsId(NSDragPboard));
}

// Starts a drag from a view in a window. The source, the dragging items and the pasteboard are
// retained by the session, and the source is asked for its mask before it hears that the drag
// begins. Returns nil after reporting misuse when a precondition fails.
id BeginDraggingSession(id self, SEL sel, id items, id event, id source)
{
    CheckMainThread(self, sel);
    id window = WindowOfView(self);
    if (s_session || !window || !source || !items || CFGetTypeID(items) != CFArrayGetTypeID() ||
        CFArrayGetCount(reinterpret_cast<CFArrayRef>(items)) == 0)
    {
        ReportMisuse(self, sel, "no window, no source, no items, or a drag already running");
        return nullptr;
    }
    id session = NewSession();
    SessionState& state = Session(session);
    state.source = Send<id>(source, Sel("retain"));
    std::vector<id> writers;
    CFArrayRef array = reinterpret_cast<CFArrayRef>(items);
    for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i)
    {
        id item = AsId(CFArrayGetValueAtIndex(array, i));
        // Other objects in the array are skipped, so the session can hold fewer items than were
        // passed.
        if (!IsKindOf(item, &NSDraggingItem_class))
            continue;
        state.items.push_back(Send<id>(item, Sel("retain")));
        // Writers are not retained here; the items just retained keep them alive while the
        // pasteboard is written.
        if (id writer = ItemState(item).writer)
            writers.push_back(writer);
    }
    state.pasteboard = Send<id>(DragPasteboard(), Sel("retain"));
    PasteboardWriteItems(state.pasteboard, writers);
    state.window = window;
    state.location = event ? Send<CGPoint>(event, Sel("locationInWindow")) : CGPointZero;
    state.mask = SourceMask(session, NSDraggingContextWithinApplication);
    // The session becomes the running one before the source is told, so a second drag started from
    // that handler is refused.
    Run(session);
    const SEL willBegin = Sel("draggingSession:willBeginAtPoint:");
    if (Responds(source, willBegin))
        Send(source, willBegin, session, ScreenPoint(state));
    // s_session keeps its own reference; the extra retain is the one that autorelease gives back.
    return objc_autorelease(Send<id>(session, Sel("retain")));
}

// The deepest view under the point that registered a type the pasteboard offers, or nil.
id DestinationAt(id window, CGPoint location, id pasteboard)
{
    id content = Send<id>(window, Sel("contentView"));
    id view = content ? Send<id>(content, Sel("hitTest:"), location) : nullptr;
    id offered = Send<id>(pasteboard, Sel("types"));
    CFArrayRef types = reinterpret_cast<CFArrayRef>(offered);
    // Climbs from the hit view to its ancestors. A view with no entry, or with types that do not
    // match, passes the search on: a plain label inside a registered box yields the box.
    for (; view; view = Send<id>(view, Sel("superview")))
    {
        ViewTypes* entry = FindTypes(view);
        if (!entry)
            continue;
        for (CFIndex i = 0, n = types ? CFArrayGetCount(types) : 0; i < n; ++i)
            if (Contains(entry->types, CFArrayGetValueAtIndex(types, i)))
                return view;
    }
    return nullptr;
}

NSDragOperation AskOperation(id destination, const char* selector, id session)
{
    const SEL sel = Sel(selector);
    return Responds(destination, sel) ? Send<NSDragOperation>(destination, sel, session) : NSDragOperationNone;
}

// Takes the view out of the state before telling it, so a nested Exit from its handler finds nil
// and does not send the message twice. The reference moves to the local and is released at the
// end.
void Exit(id session)
{
    SessionState& state = Session(session);
    id destination = state.destination;
    state.destination = nullptr;
    state.answer = NSDragOperationNone;
    if (!destination)
        return;
    const SEL exited = Sel("draggingExited:");
    if (Responds(destination, exited))
        Send(destination, exited, session);
    Send(destination, Sel("release"));
}

// Ends the running session with the operation: the source hears of it.
void End(NSDragOperation operation)
{
    id session = s_session;
    // Cleared before the source is told, so in its handler the drag no longer counts as running.
    // s_lastSession can be overwritten because Run emptied it when this session started.
    s_session = nullptr;
    s_lastSession = session;
    SessionState& state = Session(session);
    ReleaseAndClear(state.destination);
    const SEL ended = Sel("draggingSession:endedAtPoint:operation:");
    if (Responds(state.source, ended))
        Send(state.source, ended, session, ScreenPoint(state), operation);
}

// The first modifier in the order Option, Control, Command wins, and it can only take operations
// away. With Copy and Move allowed (1 + 16 = 17), Option leaves 1, while Control leaves 17 & 2 =
// 0, which is None.
NSDragOperation NarrowedMask(NSDragOperation mask, NSEventModifierFlags modifiers)
{
    if (modifiers & NSEventModifierFlagOption)
        return mask & NSDragOperationCopy;
    if (modifiers & NSEventModifierFlagControl)
        return mask & NSDragOperationLink;
    if (modifiers & NSEventModifierFlagCommand)
        return mask & NSDragOperationGeneric;
    return mask;
}

} // namespace

void RegisterViewDraggingMethods(Class view)
{
    AddMethod(view, "registerForDraggedTypes:", RegisterForDraggedTypes, "v@:@");
    AddMethod(view, "unregisterDraggedTypes", UnregisterDraggedTypes, "v@:");
    AddMethod(view, "registeredDraggedTypes", RegisteredDraggedTypes, "@@:");
    AddMethod(view, "beginDraggingSessionWithItems:event:source:", BeginDraggingSession, "@@:@@@");
}

// Does nothing for a view without an entry. Stopping at the first match is enough, since
// RegisterForDraggedTypes keeps one entry per view, and necessary, since the erase invalidates the
// iterator.
void DraggingForgetView(id view)
{
    auto& all = Registered();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->view == view)
        {
            for (CFStringRef type : it->types)
                CFRelease(type);
            all.erase(it);
            return;
        }
}

namespace {

// Registers an empty protocol, so a lookup by name succeeds; one that already exists is kept.
void RegisterProtocol(const char* name)
{
    if (objc_getProtocol(name))
        return;
    if (Protocol* protocol = objc_allocateProtocol(name))
        objc_registerProtocol(protocol);
}

void RegisterDraggingClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    for (const char* name : {"NSDraggingSource", "NSDraggingDestination", "NSPasteboardItemDataProvider",
                             "NSPasteboardWriting"})
        RegisterProtocol(name);
    Class item = &NSDraggingItem_class;
    _objc_registerBuiltinClass(item);
    // The last argument is the runtime type encoding: the return type, then self (@), the selector
    // (:) and the arguments. It must match the function's C++ signature.
    AddMethod(item, "initWithPasteboardWriter:", ItemInitWithWriter, "@@:@");
    AddMethod(item, "item", ItemWriter, "@@:");
    AddMethod(item, "setDraggingFrame:contents:", ItemSetFrame, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}@");
    AddMethod(item, "draggingFrame", ItemFrame, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    AddMethod(item, "imageComponentsProvider", ItemNil, "@@:");
    AddMethod(item, "dealloc", ItemDealloc, "v@:");
    Class session = &NSDraggingSession_class;
    _objc_registerBuiltinClass(session);
    AddMethod(session, "draggingLocation", SessionLocation, "{CGPoint=dd}@:");
    AddMethod(session, "draggingPasteboard", SessionPasteboard, "@@:");
    AddMethod(session, "draggingSourceOperationMask", SessionMask, "Q@:");
    AddMethod(session, "draggingSource", SessionSource, "@@:");
    AddMethod(session, "dealloc", SessionDealloc, "v@:");
}

// The comma expression runs the registration while statics are initialised, so no explicit call is
// needed.
[[maybe_unused]] const bool s_registered = (RegisterDraggingClasses(), true);

} // namespace

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" bool NSDraggingTestSessionRunning(void)
{
    return s_session != nullptr;
}

// A drag with no source and no items: SourceMask falls back to the given mask, and messages to the
// source are skipped. The window stays nil until the first move. Returns false while another drag
// runs or without a pasteboard.
extern "C" bool NSDraggingTestBeginForeign(NSPasteboard* pasteboard, NSDragOperation mask)
{
    if (s_session || !pasteboard)
        return false;
    id session = NewSession();
    SessionState& state = Session(session);
    state.pasteboard = Send<id>(AsId(pasteboard), Sel("retain"));
    state.foreignMask = mask;
    state.mask = mask;
    Run(session);
    return true;
}

// Moves the pointer, tells the source, then lets the view under it answer. A view that lacks
// "draggingUpdated:" keeps its first reply: if it answered 1 on entering, further moves over it
// still return 1.
extern "C" NSDragOperation NSDraggingTestMoveTo(NSWindow* window, CGPoint location, NSEventModifierFlags modifiers)
{
    id session = s_session;
    if (!session || !window || !WindowIsAlive(AsId(window)))
        return NSDragOperationNone;
    // Handlers called below may end the drag and drop the session; this reference keeps its state
    // valid until the answer has been read.
    Send(session, Sel("retain"));
    SessionState& state = Session(session);
    // The old destination is left before window and location change, so in "draggingExited:" it
    // still sees the position in its own window.
    if (state.window != AsId(window))
        Exit(session);
    state.window = AsId(window);
    state.location = location;
    // Computed before any message goes out, so source and destination both read the mask for this
    // move. Starting from the source's full mask lets operations return once a modifier is let go.
    state.mask = NarrowedMask(SourceMask(session, NSDraggingContextWithinApplication), modifiers);
    const SEL moved = Sel("draggingSession:movedToPoint:");
    if (Responds(state.source, moved))
        Send(state.source, moved, session, ScreenPoint(state));
    id destination = DestinationAt(state.window, location, state.pasteboard);
    if (destination != state.destination)
    {
        // The old view hears its exit before the new one hears the entry. Exit also resets the
        // answer to None, which stands when there is no new destination.
        Exit(session);
        if (destination)
        {
            state.destination = Send<id>(destination, Sel("retain"));
            state.answer = AskOperation(destination, "draggingEntered:", session);
        }
    }
    else if (destination && Responds(destination, Sel("draggingUpdated:")))
        state.answer = AskOperation(destination, "draggingUpdated:", session);
    // Read before the release, which may free the state.
    const NSDragOperation answer = state.answer;
    Send(session, Sel("release"));
    return answer;
}

// Returns the operation performed, or None. A destination whose last answer was None gets
// "draggingExited:" instead of the drop messages; one that accepted gets no exit, even if it then
// fails to perform. The source hears the result in both cases.
extern "C" NSDragOperation NSDraggingTestDrop(void)
{
    id session = s_session;
    if (!session)
        return NSDragOperationNone;
    SessionState& state = Session(session);
    NSDragOperation performed = NSDragOperationNone;
    id destination = state.destination;
    if (destination && state.answer != NSDragOperationNone)
    {
        // Keeps the view alive through its own handlers, whatever they do to the session.
        Send(destination, Sel("retain"));
        const SEL prepare = Sel("prepareForDragOperation:");
        const SEL perform = Sel("performDragOperation:");
        // A destination without "prepareForDragOperation:" counts as prepared, but
        // "performDragOperation:" must exist and return YES for the drop to succeed.
        const bool prepared = !Responds(destination, prepare) || Send<BOOL>(destination, prepare, session);
        if (prepared && Responds(destination, perform) && Send<BOOL>(destination, perform, session))
            performed = state.answer;
        Send(destination, Sel("release"));
    }
    else
        Exit(session);
    End(performed);
    return performed;
}

// Ends the drag as if released over nothing: the destination hears the exit first, then the source
// hears None. Without a running drag it does nothing.
extern "C" void NSDraggingTestEndOutside(void)
{
    if (!s_session)
        return;
    Exit(s_session);
    End(NSDragOperationNone);
}

extern "C" size_t NSDraggingTestItemCount(void)
{
    // Falls back to the last session ended, so items can be inspected after the drop as well.
    id session = s_session ? s_session : s_lastSession;
    return session ? Session(session).items.size() : 0;
}

// Either output pointer may be null. The contents are not retained for the caller and last only as
// long as the item holds them. False means no session or an index past the last item.
extern "C" bool NSDraggingTestItemFrame(size_t index, CGRect* frame, CGImageRef* contents)
{
    id session = s_session ? s_session : s_lastSession;
    if (!session || index >= Session(session).items.size())
        return false;
    DraggingItemState& item = ItemState(Session(session).items[index]);
    if (frame)
        *frame = item.frame;
    if (contents)
        *contents = static_cast<CGImageRef>(const_cast<void*>(item.contents));
    return true;
}

extern "C" void NSDraggingTestReset(void)
{
    // Must come first: ending a running drag parks it in s_lastSession, which the next step then
    // empties.
    NSDraggingTestEndOutside();
    ReleaseAndClear(s_lastSession);
}

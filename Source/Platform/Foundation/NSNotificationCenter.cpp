// Notifications and the default notification centre.

#include "CoreFoundation/CFInternal.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace PlatformImpl {

namespace {

// The memory behind an NSNotification id. isa comes first because the runtime finds an object's
// class there.
struct NotificationObject
{
    Class isa;
    id name;   // retained
    id object; // retained
    // Retained as well; NotificationDealloc releases all three.
    id userInfo;
};

struct CenterObject
{
    Class isa;
};

} // namespace

OBJC_BUILTIN_CLASS(NSNotification, "NSNotification", NSObject, NSObject, sizeof(NotificationObject), 0);
OBJC_BUILTIN_CLASS(NSNotificationCenter, "NSNotificationCenter", NSObject, NSObject, sizeof(CenterObject), 0);

namespace {

// Constant-initialised, so the centre is usable before any dynamic initialiser has run, and
// DefaultCenter needs neither a lock nor an allocation.
constinit objc_static_object<CenterObject> s_defaultCenter{{kObjcImmortal, 0}, {&NSNotificationCenter_class}};

// One registration. It is shared between the centre's list and the snapshots of running
// deliveries, so it can outlive its removal from the list.
struct Observation
{
    // Held as a bare address, so it must be unlinked before the observer's memory is freed;
    // NSObject's dealloc does that through NotificationCenterForgetObserver.
    id observer;
    SEL sel;
    // Kept apart from the text because TextOf turns nil and an empty string into the same empty
    // text, and only nil may match every name.
    bool anyName;
    std::string name;
    id object; // not retained; nil matches every object
    // Cleared under the lock by Unlink but read without it during delivery, hence atomic. This is
    // how a removal reaches snapshots already taken.
    std::atomic<bool> alive{true};
};

using ObservationPtr = std::shared_ptr<Observation>;

// The lock guards the list. The order of the list is the order of delivery, so entries are
// appended and erased without reordering.
struct CenterState
{
    std::mutex lock;
    std::vector<ObservationPtr> observations;
};

// Never destroyed: objects may be deallocated while the process exits.
CenterState& State()
{
    static CenterState* state = new CenterState;
    return *state;
}

// Copies the text out, so later comparisons do not depend on the string object staying alive or
// unchanged.
std::string TextOf(id string)
{
    if (!string)
        return {};
    const char* text = Send<const char*>(string, Sel("UTF8String"));
    return text ? text : "";
}

// The predicate runs with the lock held and must not call back into the centre: the mutex is not
// recursive.
void Unlink(CenterState& state, const std::function<bool(const Observation&)>& matches)
{
    std::lock_guard<std::mutex> guard(state.lock);
    auto& list = state.observations;
    for (auto it = list.begin(); it != list.end();)
    {
        if (matches(**it))
        {
            (*it)->alive.store(false);
            // The flag is set before this because erasing may drop the last reference. A running
            // delivery holds its own reference and sees the flag.
            it = list.erase(it);
        }
        else
            ++it;
    }
}

id DefaultCenter(id, SEL)
{
    return reinterpret_cast<id>(&s_defaultCenter.object);
}

// Duplicates are kept: adding the same observer twice gives two entries, and so two calls for each
// matching post.
void AddObserver(id, SEL, id observer, SEL sel, id name, id object)
{
    if (!observer || !sel)
        return;
    auto observation = std::make_shared<Observation>();
    observation->observer = observer;
    observation->sel = sel;
    observation->anyName = name == nullptr;
    observation->name = TextOf(name);
    observation->object = object;
    // Marks the instance so that its dealloc knows it has to search the list. Class objects are
    // left unmarked.
    if (!_objc_isClassObject(observer))
        _objc_header(observer)->flags.fetch_or(kObjcObserving, std::memory_order_release);
    CenterState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.observations.push_back(std::move(observation));
}

// A given name or object removes only entries added with that same value. With one entry added for
// nil and one for "A", removing "A" drops the second and keeps the catch-all entry.
void RemoveObserverNameObject(id, SEL, id observer, id name, id object)
{
    if (!observer)
        return;
    std::string text = TextOf(name);
    Unlink(State(), [&](const Observation& o) {
        return o.observer == observer && (!name || (!o.anyName && o.name == text)) && (!object || o.object == object);
    });
}

void RemoveObserver(id self, SEL, id observer)
{
    RemoveObserverNameObject(self, nullptr, observer, nullptr, nullptr);
}

// Matches are copied under the lock and called after it is dropped, so an observer may add, remove
// or post again without deadlock. Entries added meanwhile are not in the copy.
void PostNotification(id, SEL, id notification)
{
    if (!notification)
        return;
    auto* n = reinterpret_cast<NotificationObject*>(notification);
    std::string name = TextOf(n->name);
    std::vector<ObservationPtr> matching;
    {
        CenterState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        // An entry added with an object needs that same pointer in the notification, so posting
        // with a nil object reaches only entries that were added with nil.
        for (const ObservationPtr& o : state.observations)
            if ((o->anyName || o->name == name) && (!o->object || o->object == n->object))
                matching.push_back(o);
    }
    // Keeps the notification alive through the whole loop, even if an observer gives up another
    // reference to it.
    Send(notification, Sel("retain"));
    // The flag is read just before each call, not once up front, so that a removal made by an
    // earlier observer counts.
    for (const ObservationPtr& o : matching)
        if (o->alive.load())
            Send(o->observer, o->sel, notification);
    Send(notification, Sel("release"));
}

// Returns a reference the caller owns: the posting path releases it, the class method autoreleases
// it.
id NewNotification(id name, id object, id userInfo)
{
    auto* n = reinterpret_cast<NotificationObject*>(class_createInstance(&NSNotification_class, 0));
    n->name = name ? Send<id>(name, Sel("retain")) : nullptr;
    n->object = object ? Send<id>(object, Sel("retain")) : nullptr;
    n->userInfo = userInfo ? Send<id>(userInfo, Sel("retain")) : nullptr;
    return reinterpret_cast<id>(n);
}

void PostNameObjectUserInfo(id self, SEL, id name, id object, id userInfo)
{
    id notification = NewNotification(name, object, userInfo);
    PostNotification(self, nullptr, notification);
    // Delivery has finished by now, so an observer that wants the notification for longer must
    // have retained it.
    Send(notification, Sel("release"));
}

void PostNameObject(id self, SEL, id name, id object)
{
    PostNameObjectUserInfo(self, nullptr, name, object, nullptr);
}

id NotificationWithNameObject(id, SEL, id name, id object)
{
    return objc_autorelease(NewNotification(name, object, nullptr));
}

id NotificationName(id self, SEL)
{
    return reinterpret_cast<NotificationObject*>(self)->name;
}

id NotificationObjectOf(id self, SEL)
{
    return reinterpret_cast<NotificationObject*>(self)->object;
}

id NotificationUserInfo(id self, SEL)
{
    return reinterpret_cast<NotificationObject*>(self)->userInfo;
}

// The fields are released first because the super call ends in NSObject's dealloc, which disposes
// of the memory they are read from.
void NotificationDealloc(id self, SEL sel)
{
    auto* n = reinterpret_cast<NotificationObject*>(self);
    for (id held : {n->name, n->object, n->userInfo})
        if (held)
            Send(held, Sel("release"));
    SendSuper(self, &NSNotification_class, sel);
}

} // namespace

void RegisterNotificationClasses()
{
    _objc_registerBuiltinClass(&NSNotification_class);
    AddMethod(&NSNotification_class, "name", NotificationName, "@@:");
    AddMethod(&NSNotification_class, "object", NotificationObjectOf, "@@:");
    AddMethod(&NSNotification_class, "userInfo", NotificationUserInfo, "@@:");
    AddMethod(&NSNotification_class, "dealloc", NotificationDealloc, "v@:");
    AddMethod(&NSNotification_meta, "notificationWithName:object:", NotificationWithNameObject, "@@:@@");

    _objc_registerBuiltinClass(&NSNotificationCenter_class);
    Class cls = &NSNotificationCenter_class;
    // The encoding lists the return type, self, the selector and then the arguments: here void,
    // object, selector, then observer (@), selector (:), name (@) and object (@).
    AddMethod(cls, "addObserver:selector:name:object:", AddObserver, "v@:@:@@");
    AddMethod(cls, "removeObserver:", RemoveObserver, "v@:@");
    AddMethod(cls, "removeObserver:name:object:", RemoveObserverNameObject, "v@:@@@");
    AddMethod(cls, "postNotification:", PostNotification, "v@:@");
    AddMethod(cls, "postNotificationName:object:", PostNameObject, "v@:@@");
    AddMethod(cls, "postNotificationName:object:userInfo:", PostNameObjectUserInfo, "v@:@@@");
    AddMethod(&NSNotificationCenter_meta, "defaultCenter", DefaultCenter, "@@:");
}

// Called from NSObject's dealloc for every object that reaches it, so the flag test spares those
// that never observed the lock and the search. Removing an observer does not clear the flag; such
// an object just searches and finds nothing.
void NotificationCenterForgetObserver(id object)
{
    if (!(_objc_header(object)->flags.load(std::memory_order_acquire) & kObjcObserving))
        return;
    Unlink(State(), [&](const Observation& o) { return o.observer == object; });
}

} // namespace PlatformImpl

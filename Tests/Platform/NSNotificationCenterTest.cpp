/*
 * Checks that the default NSNotificationCenter delivers by name and object in registration order
 * and copes with observers being removed or deallocated. Observers are instances of a class built
 * at run time, whose observe: method finds its ObserverProbe through an instance variable and
 * appends to the fixture's log. A delivery test keeps its probes as locals, wraps them with
 * NewObserver, registers with Add, posts, and compares the log. The center is shared by the
 * process, so registrations must end before the probes go out of scope.
 */
#include "Support/AppKitTestSupport.h"

#include <Foundation/Foundation.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace AppKitTest;

namespace {

// Observers made at run time: each records "<name>:<notification name>" into a shared log,
// and may remove observers when called.
struct ObserverProbe
{
    explicit ObserverProbe(std::string n) : name(std::move(n)) {}

    std::string name;
    // Not owned; null until NewObserver points it at the fixture's log, so a probe must go through
    // there before a delivery.
    std::vector<std::string>* log = nullptr;
    std::vector<id> removeOnCall; // removed with removeObserver: when this one is called
};

ObserverProbe* ObserverProbeOf(id self)
{
    void* probe = nullptr;
    object_getInstanceVariable(self, "probe", &probe);
    return static_cast<ObserverProbe*>(probe);
}

// Implements observe:. The entry is logged before the removals, so an observer that removes itself
// still leaves a trace of this call.
void Observe(id self, SEL, id notification)
{
    ObserverProbe* p = ObserverProbeOf(self);
    id name = Msg<id>(notification, "name");
    p->log->push_back(p->name + ":" + Msg<const char*>(name, "UTF8String"));
    id center = Msg<id>(ClassObject("NSNotificationCenter"), "defaultCenter");
    for (id other : p->removeOnCall)
        Msg(center, "removeObserver:", other);
}

// The static initializer registers the class once, because a class name can be taken only once.
// The instance variable has to be added before registration; its alignment is given as a power of
// two, so 3 means 8 bytes.
Class ObserverClass()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSObject"), "NotificationTestObserver", 0);
        class_addIvar(c, "probe", sizeof(void*), 3, "^v");
        class_addMethod(c, sel_registerName("observe:"), reinterpret_cast<IMP>(Observe), "v@:@");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

class NSNotificationCenterTest : public ::testing::Test
{
protected:
    id NewObserver(ObserverProbe* probe)
    {
        probe->log = &log;
        id observer = Msg<id>(Msg<id>(reinterpret_cast<id>(ObserverClass()), "alloc"), "init");
        object_setInstanceVariable(observer, "probe", probe);
        observers.push_back(observer);
        return observer;
    }
    // Drops the references kept by NewObserver. The probes, locals of the test body, are already
    // gone at this point.
    void TearDown() override
    {
        for (id observer : observers)
            Msg(observer, "release");
    }
    void Add(id observer, NSString* name, id object)
    {
        Msg(center, "addObserver:selector:name:object:", observer, sel_registerName("observe:"), name, object);
    }
    void Post(NSString* name, id object) { Msg(center, "postNotificationName:object:", name, object); }
    static NSString* Name(const char* text)
    {
        return reinterpret_cast<NSString*>(Msg<id>(ClassObject("NSString"), "stringWithUTF8String:", text));
    }

    // Being the first member, it is constructed before those below and destroyed after them, also
    // after the releases in the destructor.
    Pool pool;
    id center = Msg<id>(ClassObject("NSNotificationCenter"), "defaultCenter");
    std::vector<std::string> log;
    std::vector<id> observers;
    id sender = Msg<id>(ClassObject("NSObject"), "new");
    id other = Msg<id>(ClassObject("NSObject"), "new");

    ~NSNotificationCenterTest() override
    {
        Msg(sender, "release");
        Msg(other, "release");
    }
};

TEST_F(NSNotificationCenterTest, DeliversToObserversInRegistrationOrderMatchingNameAndObject)
{
    ObserverProbe a{"a"}, b{"b"}, c{"c"};
    id oa = NewObserver(&a), ob = NewObserver(&b), oc = NewObserver(&c);
    // ob registers before oa although oa was made first, so the log tells registration order from
    // creation order.
    Add(ob, Name("Ping"), nullptr);
    Add(oa, Name("Ping"), sender);
    Add(oc, nullptr, other); // any name, from the other object only
    // Ping from sender fits ob, which takes any object, and oa, but not oc, which wants other.
    // Pong from other fits oc alone.
    Post(Name("Ping"), sender);
    Post(Name("Pong"), other);
    EXPECT_EQ(log, (std::vector<std::string>{"b:Ping", "a:Ping", "c:Pong"}));
    Msg(center, "removeObserver:", oa);
    Msg(center, "removeObserver:", ob);
    Msg(center, "removeObserver:", oc);
}

TEST_F(NSNotificationCenterTest, ObserverRemovingItselfAndAnotherDuringDelivery)
{
    ObserverProbe a{"a"}, b{"b"}, c{"c"};
    id oa = NewObserver(&a), ob = NewObserver(&b), oc = NewObserver(&c);
    // During the first Ping a removes itself and b before b's turn, so b is skipped and c still
    // gets its call. The second Ping reaches only c.
    a.removeOnCall = {oa, ob};
    Add(oa, Name("Ping"), nullptr);
    Add(ob, Name("Ping"), nullptr);
    Add(oc, Name("Ping"), nullptr);
    Post(Name("Ping"), nullptr);
    Post(Name("Ping"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:Ping", "c:Ping", "c:Ping"}));
    Msg(center, "removeObserver:", oc);
}

TEST_F(NSNotificationCenterTest, RemoveObserverNameObjectRemovesOnlyThatPairing)
{
    ObserverProbe a{"a"};
    id oa = NewObserver(&a);
    Add(oa, Name("Ping"), sender);
    Add(oa, Name("Ping"), other);
    Add(oa, Name("Pong"), sender);
    // Of the three pairings only Ping from sender goes, so the three posts log nothing, a:Ping and
    // a:Pong.
    Msg(center, "removeObserver:name:object:", oa, Name("Ping"), sender);
    Post(Name("Ping"), sender);
    Post(Name("Ping"), other);
    Post(Name("Pong"), sender);
    EXPECT_EQ(log, (std::vector<std::string>{"a:Ping", "a:Pong"}));
    Msg(center, "removeObserver:", oa);
    Post(Name("Pong"), sender);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(NSNotificationCenterTest, NotificationCarriesNameAndObject)
{
    id notification = Msg<id>(ClassObject("NSNotification"), "notificationWithName:object:", Name("Ping"), sender);
    EXPECT_STREQ(Msg<const char*>(Msg<id>(notification, "name"), "UTF8String"), "Ping");
    EXPECT_EQ(Msg<id>(notification, "object"), sender);
}

TEST_F(NSNotificationCenterTest, DeallocatedObserverIsNoLongerCalled)
{
    ObserverProbe a{"a"};
    id oa = NewObserver(&a);
    Add(oa, Name("Ping"), nullptr);
    // Emptying the list keeps TearDown from releasing oa again. The release below is then the last
    // one, and the center has to forget the observer without any removeObserver: call.
    observers.clear();
    Msg(oa, "release");
    Post(Name("Ping"), nullptr);
    EXPECT_TRUE(log.empty());
}

} // namespace

// NSObject, retain counting, dealloc as a message, autorelease pools and NSThread.

#include <gtest/gtest.h>

#include <Foundation/Foundation.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ObjcTestSupport.h"

using namespace ObjcTest;

namespace {

// Guards g_deallocated, because objects are deallocated on worker threads as well as on the test's
// own.
std::mutex g_logLock;
std::vector<std::string> g_deallocated;

// Swaps the log out under the lock, so a call returns only the deallocations since the previous
// one and a test can check step by step.
std::vector<std::string> TakeLog()
{
    std::lock_guard<std::mutex> guard(g_logLock);
    std::vector<std::string> log;
    log.swap(g_deallocated);
    return log;
}

// Declared ahead because the two overrides below need the class to find their superclass, while
// building the class needs the overrides.
Class TrackedClass();

// dealloc intercepted by a subclass: records the object's label, then calls up.
void TrackedDealloc(id self, SEL sel)
{
    // The label has to be read before calling up, since NSObject's dealloc frees the object.
    void* label = nullptr;
    object_getInstanceVariable(self, "label", &label);
    {
        std::lock_guard<std::mutex> guard(g_logLock);
        g_deallocated.emplace_back(static_cast<const char*>(label));
    }
    // The superclass is taken from TrackedClass and not from the object's own class. For an
    // instance of a further subclass, the object's superclass would be TrackedClass itself, and
    // this function would call itself without end.
    objc_super super{self, class_getSuperclass(TrackedClass())};
    reinterpret_cast<void (*)(objc_super*, SEL)>(objc_msgSendSuper)(&super, sel);
}

// Runs on for the whole process and is never reset, so tests compare it with a value taken
// beforehand.
int g_initCount = 0;

id TrackedInit(id self, SEL sel)
{
    ++g_initCount;
    objc_super super{self, class_getSuperclass(TrackedClass())};
    return reinterpret_cast<id (*)(objc_super*, SEL)>(objc_msgSendSuper)(&super, sel);
}

// Built once, on first use. Overriding dealloc and init makes visible whether release and new
// really send them as messages.
Class TrackedClass()
{
    static Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), UniqueName("NSObjectTracked").c_str(), 0);
        class_addIvar(made, "label", sizeof(void*), 3, "*");
        Add(made, "dealloc", TrackedDealloc, "v@:");
        Add(made, "init", TrackedInit, "@@:");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

// Labels are string literals, so they outlive the objects.
id NewTracked(const char* label)
{
    id obj = Msg<id>(Msg<id>(AsObject(TrackedClass()), "alloc"), "init");
    // TrackedDealloc builds a string from the label, so it must be set before the last release.
    // Tests that create objects without this function set it themselves.
    object_setInstanceVariable(obj, "label", const_cast<char*>(label));
    return obj;
}

// The new pool becomes the innermost one of the calling thread until it is ended with drain or
// release.
id NewPool()
{
    return Msg<id>(Msg<id>(ClassObject("NSAutoreleasePool"), "alloc"), "init");
}

class NSObjectTest : public ::testing::Test
{
protected:
    // Throws away what an earlier test may have left in the log.
    void SetUp() override { TakeLog(); }
};

using CallLog = std::vector<std::string>;

} // namespace

TEST_F(NSObjectTest, RetainCountsAndDeallocSentAsAMessage)
{
    // The count goes 1, 2 with retain, 3 with CFRetain: both interfaces work on the same number.
    // CFRelease and the first release bring it back to 1 with nothing logged, and the second
    // release deallocates.
    id obj = NewTracked("a");
    EXPECT_EQ(Msg<NSUInteger>(obj, "retainCount"), 1u);
    EXPECT_EQ(Msg<id>(obj, "retain"), obj);
    EXPECT_EQ(Msg<NSUInteger>(obj, "retainCount"), 2u);
    EXPECT_EQ(CFGetRetainCount(obj), 2);
    CFRetain(obj);
    EXPECT_EQ(CFGetRetainCount(obj), 3);
    CFRelease(obj);
    Msg(obj, "release");
    EXPECT_TRUE(TakeLog().empty());
    Msg(obj, "release");
    EXPECT_EQ(TakeLog(), CallLog{"a"});
}

TEST_F(NSObjectTest, NewSendsInitAndClassQueriesAnswer)
{
    int before = g_initCount;
    id obj = Msg<id>(AsObject(TrackedClass()), "new");
    EXPECT_EQ(g_initCount, before + 1);
    object_setInstanceVariable(obj, "label", const_cast<char*>("new"));

    Class nsObject = objc_getClass("NSObject");
    EXPECT_EQ(Msg<Class>(obj, "class"), TrackedClass());
    EXPECT_EQ(Msg<Class>(obj, "superclass"), nsObject);
    EXPECT_EQ(Msg<Class>(AsObject(TrackedClass()), "class"), TrackedClass());
    EXPECT_EQ(Msg<Class>(AsObject(TrackedClass()), "superclass"), nsObject);
    EXPECT_EQ(Msg<BOOL>(obj, "isKindOfClass:", nsObject), YES);
    EXPECT_EQ(Msg<BOOL>(obj, "isKindOfClass:", objc_getClass("NSString")), NO);
    EXPECT_EQ(Msg<BOOL>(AsObject(TrackedClass()), "isKindOfClass:", nsObject), YES) << "through the metaclasses";
    EXPECT_EQ(Msg<BOOL>(obj, "respondsToSelector:", sel_registerName("autorelease")), YES);
    // alloc is a class method, so the instance does not respond to it while the class object does.
    EXPECT_EQ(Msg<BOOL>(obj, "respondsToSelector:", sel_registerName("alloc")), NO);
    EXPECT_EQ(Msg<BOOL>(AsObject(TrackedClass()), "respondsToSelector:", sel_registerName("alloc")), YES);
    EXPECT_EQ(Msg<BOOL>(obj, "isEqual:", obj), YES);
    // The default hash is the object's address.
    EXPECT_EQ(Msg<NSUInteger>(obj, "hash"), reinterpret_cast<NSUInteger>(obj));
    Msg(obj, "release");
    EXPECT_EQ(TakeLog(), CallLog{"new"});
}

TEST_F(NSObjectTest, ClassObjectsIgnoreRetainCounting)
{
    id cls = AsObject(TrackedClass());
    EXPECT_EQ(Msg<id>(cls, "retain"), cls);
    Msg(cls, "release");
    Msg(cls, "release");
    EXPECT_EQ(Msg<id>(cls, "autorelease"), cls);
    // A class is never deallocated: two releases against one retain leave the count at its maximum
    // and the class still registered.
    EXPECT_EQ(Msg<NSUInteger>(cls, "retainCount"), NSUIntegerMax);
    EXPECT_EQ(objc_getClass(class_getName(TrackedClass())), TrackedClass());
}

TEST_F(NSObjectTest, PoolReleasesNewestFirst)
{
    id pool = NewPool();
    for (const char* label : {"first", "second", "third"})
        Msg(NewTracked(label), "autorelease");
    id kept = Msg<id>(NewTracked("kept"), "autorelease");
    // kept now has two references, the pool's and this one. The drain takes one away, so it
    // survives with a count of 1 and is missing from the first log.
    Msg(kept, "retain");
    EXPECT_TRUE(TakeLog().empty());
    Msg(pool, "drain");
    EXPECT_EQ(TakeLog(), (CallLog{"third", "second", "first"}));
    EXPECT_EQ(Msg<NSUInteger>(kept, "retainCount"), 1u);
    Msg(kept, "release");
    EXPECT_EQ(TakeLog(), CallLog{"kept"});
}

TEST_F(NSObjectTest, NestedPoolsDrainInOrder)
{
    id outer = NewPool();
    Msg(NewTracked("outer"), "autorelease");
    id inner = NewPool();
    Msg(NewTracked("inner"), "autorelease");
    Msg(inner, "drain");
    EXPECT_EQ(TakeLog(), CallLog{"inner"});
    // With the inner pool gone the outer one is current again and takes this object after "outer",
    // which is why it is released before it.
    Msg(NewTracked("outer again"), "autorelease");
    Msg(outer, "release");
    EXPECT_EQ(TakeLog(), (CallLog{"outer again", "outer"}));
}

TEST_F(NSObjectTest, DrainingAnOuterPoolDrainsTheInnerOnes)
{
    id outer = NewPool();
    Msg(NewTracked("outer"), "autorelease");
    id inner = NewPool();
    Msg(NewTracked("inner"), "autorelease");
    // Pools form a stack, so ending the outer one first ends the inner one above it, and the inner
    // object goes before the outer.
    Msg(outer, "drain");
    EXPECT_EQ(TakeLog(), (CallLog{"inner", "outer"}));
    Msg(inner, "drain"); // already drained: only the pool object goes
    EXPECT_TRUE(TakeLog().empty());
}

namespace {

// An object whose dealloc autoreleases another: released by the same drain.
void ChainDealloc(id self, SEL sel)
{
    // Autoreleased before the chain object's own label is logged, yet logged after it, because the
    // pool releases it only once this dealloc has returned.
    Msg(NewTracked("chained"), "autorelease");
    // The superclass is TrackedClass itself here, so TrackedDealloc runs next and writes the
    // label.
    objc_super super{self, TrackedClass()};
    reinterpret_cast<void (*)(objc_super*, SEL)>(objc_msgSendSuper)(&super, sel);
}

} // namespace

TEST_F(NSObjectTest, ObjectsAutoreleasedWhileDrainingGoWithThePool)
{
    Class chain = objc_allocateClassPair(TrackedClass(), UniqueName("NSObjectChain").c_str(), 0);
    Add(chain, "dealloc", ChainDealloc, "v@:");
    objc_registerClassPair(chain);

    id pool = NewPool();
    // Creates the instance without sending init; the label instance variable is inherited from
    // TrackedClass.
    id obj = class_createInstance(chain, 0);
    object_setInstanceVariable(obj, "label", const_cast<char*>("chain"));
    Msg(obj, "autorelease");
    Msg(pool, "drain");
    EXPECT_EQ(TakeLog(), (CallLog{"chain", "chained"}));
}

TEST_F(NSObjectTest, ThreadEndReleasesObjectsAutoreleasedWithoutAPool)
{
    // "orphan" is autoreleased while the worker has no pool. Draining the pool made afterwards
    // must not touch it, so only "pooled" is logged inside the thread; "orphan" follows when the
    // thread ends, which is why its check waits for the join.
    std::thread worker([] {
        Msg(NewTracked("orphan"), "autorelease");
        id pool = NewPool();
        Msg(NewTracked("pooled"), "autorelease");
        Msg(pool, "drain");
        EXPECT_EQ(TakeLog(), CallLog{"pooled"});
    });
    worker.join();
    EXPECT_EQ(TakeLog(), CallLog{"orphan"});
}

TEST(NSThreadTest, MainThreadIsTheProcessFirstThread)
{
    id threadClass = ClassObject("NSThread");
    id main = Msg<id>(threadClass, "mainThread");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Msg<BOOL>(main, "isKindOfClass:", objc_getClass("NSThread")), YES);
    EXPECT_EQ(Msg<BOOL>(main, "isMainThread"), YES);
    // gtest runs the tests on the process's first thread.
    EXPECT_EQ(Msg<BOOL>(threadClass, "isMainThread"), YES);
    EXPECT_EQ(Msg<id>(threadClass, "currentThread"), main);

    id seenFromWorker[2] = {nullptr, nullptr};
    // Both flags start as YES, so the checks for NO fail unless the worker has written them.
    BOOL workerIsMain = YES;
    BOOL workerObjectIsMain = YES;
    std::thread worker([&] {
        seenFromWorker[0] = Msg<id>(threadClass, "currentThread");
        seenFromWorker[1] = Msg<id>(threadClass, "currentThread");
        workerIsMain = Msg<BOOL>(threadClass, "isMainThread");
        workerObjectIsMain = Msg<BOOL>(seenFromWorker[0], "isMainThread");
        EXPECT_EQ(Msg<id>(threadClass, "mainThread"), main);
    });
    worker.join();
    // Only pointers are compared here; the worker's thread object gets no message after its thread
    // has ended.
    EXPECT_NE(seenFromWorker[0], main);
    EXPECT_EQ(seenFromWorker[0], seenFromWorker[1]) << "one object per thread";
    EXPECT_EQ(workerIsMain, NO);
    EXPECT_EQ(workerObjectIsMain, NO);
}

// The runtime under threads: classes registered and disposed while other threads message
// shared objects (cache fills, growth and flushes), and atomic retain counts.

#include <gtest/gtest.h>

#include <Foundation/Foundation.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ObjcTestSupport.h"

using namespace ObjcTest;

namespace {

// Every method answers its own selector, so a wrong cache entry shows.
long AnswerSelector(id, SEL sel)
{
    return reinterpret_cast<long>(sel);
}

// Differs from the inherited hash, which answers the object's address, so a result from the wrong
// implementation is easy to tell.
NSUInteger OverriddenHash(id, SEL)
{
    return 7;
}

constexpr int kSelectorCount = 48;

std::vector<SEL> MakeSelectors(const std::string& prefix)
{
    std::vector<SEL> selectors;
    for (int i = 0; i < kSelectorCount; ++i)
        selectors.push_back(sel_registerName((prefix + std::to_string(i)).c_str()));
    return selectors;
}

} // namespace

// Four threads message shared instances of the base class while two others keep making, using and
// disposing subclasses of it. Mistakes are counted in an atomic and checked once the threads have
// been joined.
TEST(ObjcConcurrency, RegistrationRacesWithMessaging)
{
    std::vector<SEL> selectors = MakeSelectors(UniqueName("concurrentMessage") + "_");
    Class base = objc_allocateClassPair(objc_getClass("NSObject"), UniqueName("ObjcConcurrencyBase").c_str(), 0);
    for (SEL sel : selectors)
        class_addMethod(base, sel, reinterpret_cast<IMP>(AnswerSelector), "q@:");
    objc_registerClassPair(base);
    std::vector<id> shared;
    for (int i = 0; i < 4; ++i)
        shared.push_back(class_createInstance(base, 0));

    std::atomic<int> wrongAnswers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 150; ++round)
                for (SEL sel : selectors)
                {
                    // Each thread starts at a different object and moves on every round: thread 1
                    // takes object 1 in round 0 and object 2 in round 1.
                    id obj = shared[static_cast<size_t>(round + t) % shared.size()];
                    if (reinterpret_cast<long (*)(id, SEL)>(objc_msgSend)(obj, sel) != reinterpret_cast<long>(sel))
                        ++wrongAnswers;
                    // Keeps a hash entry in the shared class's cache, which the overrides in the
                    // other threads then flush.
                    Msg<NSUInteger>(obj, "hash");
                    // Balanced within each pass, so any count other than 1 at the end means that
                    // an update was lost.
                    Msg(Msg<id>(obj, "retain"), "release");
                }
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 60; ++round)
            {
                std::string name = UniqueName("ObjcConcurrencyMade" + std::to_string(t));
                Class made = objc_allocateClassPair(base, name.c_str(), 0);
                class_addIvar(made, "back", sizeof(void*), 3, "^v");
                // Overriding "hash" flushes every cache that holds it, the shared class's too.
                class_addMethod(made, sel_registerName("hash"), reinterpret_cast<IMP>(OverriddenHash), "Q@:");
                objc_registerClassPair(made);
                if (objc_getClass(name.c_str()) != made)
                    ++wrongAnswers;
                id obj = class_createInstance(made, 0);
                object_setInstanceVariable(obj, "back", obj);
                // Checks the override and an inherited method together on the new class. There are
                // more rounds than selectors, so the index wraps: round 50 uses selector 2.
                if (Msg<NSUInteger>(obj, "hash") != 7 ||
                    reinterpret_cast<long (*)(id, SEL)>(objc_msgSend)(obj, selectors[static_cast<size_t>(round) %
                                                                                     selectors.size()]) !=
                        reinterpret_cast<long>(selectors[static_cast<size_t>(round) % selectors.size()]))
                    ++wrongAnswers;
                // A class may be disposed only when no instance of it is left, so the object has
                // to go first.
                Msg(obj, "release");
                objc_disposeClassPair(made);
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(wrongAnswers.load(), 0);
    for (id obj : shared)
    {
        EXPECT_EQ(Msg<NSUInteger>(obj, "retainCount"), 1u);
        // The subclasses' overrides must not have leaked into the base class, which still answers
        // with the address.
        EXPECT_EQ(Msg<NSUInteger>(obj, "hash"), reinterpret_cast<NSUInteger>(obj));
        Msg(obj, "release");
    }
}

// Each thread takes its 2000 references before giving any back, so the count never drops below the
// test's own one. With 12000 retains and 12000 releases, a single lost update leaves a count other
// than 1 or frees the object early.
TEST(ObjcConcurrency, RetainCountsAreAtomic)
{
    id obj = Msg<id>(ClassObject("NSObject"), "new");
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([obj] {
            for (int i = 0; i < 2000; ++i)
                CFRetain(obj);
            for (int i = 0; i < 2000; ++i)
                CFRelease(obj);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(CFGetRetainCount(obj), 1);
    Msg(obj, "release");
}

TEST(ObjcConcurrency, SelectorsAndClassesFoundFromManyThreads)
{
    std::string name = UniqueName("concurrentSelector");
    // Sized before the threads start and never resized, so each thread can write its own slot
    // without a lock. The selector name is new, which makes the threads compete to register it,
    // and all must receive the same pointer.
    std::vector<SEL> seen(8);
    std::vector<Class> classes(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            seen[t] = sel_registerName(name.c_str());
            classes[t] = objc_getClass("NSString");
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < seen.size(); ++t)
    {
        EXPECT_EQ(seen[t], seen[0]);
        EXPECT_NE(classes[t], nullptr);
        EXPECT_EQ(classes[t], classes[0]);
    }
}

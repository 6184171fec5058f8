/*
 * Checks an object shared through holders: the first Acquire creates it, further ones return the
 * same object, and it goes away with the last holder that acquired it. Construction and
 * destruction are counted in statics, while Peek looks at the current object without taking a
 * share. One test lets eight threads race for the first acquisition, and one uses a real message
 * loop thread as the shared object.
 */
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "Vantry/System/TSingletonInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using Vantry::System::CCriticalSection;
using Vantry::System::CMessageLoopThread;
using Vantry::System::TSingletonInstance;

namespace {

struct SCounted
{
    SCounted() { ++s_Made; }
    ~SCounted() { ++s_Deleted; }
    // Atomic because whichever racing thread acquires first runs the constructor.
    static std::atomic<int> s_Made;
    static std::atomic<int> s_Deleted;
};

std::atomic<int> SCounted::s_Made{0};
std::atomic<int> SCounted::s_Deleted{0};

using CCountedHolder = TSingletonInstance<SCounted, CCriticalSection>;
using CModelThreadHolder = TSingletonInstance<CMessageLoopThread, CCriticalSection>;

} // namespace

TEST(SingletonInstanceTest, LivesWhileAnyHolderHoldsIt)
{
    // The counters run on through all tests of the process, so each check is made against the
    // value found at the start.
    const int made = SCounted::s_Made;
    const int deleted = SCounted::s_Deleted;
    {
        // On the heap so that it can go before the second holder, which must then keep the object
        // alive by itself.
        auto first = std::make_unique<CCountedHolder>();
        CCountedHolder second;
        EXPECT_EQ(nullptr, CCountedHolder::Peek()) << "nothing before the first acquisition";
        SCounted& a = first->Acquire();
        EXPECT_EQ(&a, &first->Acquire()) << "a second acquisition of one holder";
        EXPECT_EQ(&a, &second.Acquire());
        EXPECT_EQ(made + 1, SCounted::s_Made);
        first.reset();
        EXPECT_EQ(&a, CCountedHolder::Peek());
        EXPECT_EQ(deleted, SCounted::s_Deleted);
    }
    EXPECT_EQ(nullptr, CCountedHolder::Peek());
    EXPECT_EQ(deleted + 1, SCounted::s_Deleted);
    CCountedHolder later;
    later.Acquire();
    // The first object died with the inner scope, so this is the second one made since the
    // baseline.
    EXPECT_EQ(made + 2, SCounted::s_Made) << "a later holder makes a new one";
}

TEST(SingletonInstanceTest, ANeverAcquiringHolderReleasesNothing)
{
    CCountedHolder holder;
    holder.Acquire();
    {
        // Destroyed without having acquired, so it has no share to give back and must not end the
        // object held outside.
        CCountedHolder idle;
    }
    EXPECT_NE(nullptr, CCountedHolder::Peek());
}

TEST(SingletonInstanceTest, EightFirstAcquisitionsAtOnceMakeOneObject)
{
    const int made = SCounted::s_Made;
    std::vector<std::unique_ptr<CCountedHolder>> holders;
    for (int i = 0; i < 8; ++i)
        holders.push_back(std::make_unique<CCountedHolder>());
    std::vector<SCounted*> seen(8, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < 8; ++i)
        threads.emplace_back([&, i]
        {
            // The threads spin until all eight exist, so that their first acquisitions fall as
            // close together as possible.
            while (!go.load())
                std::this_thread::yield();
            // Each thread writes its own element of a vector sized beforehand, so the results need
            // no lock.
            seen[i] = &holders[i]->Acquire();
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(made + 1, SCounted::s_Made);
    for (SCounted* pSeen : seen)
        EXPECT_EQ(seen[0], pSeen);
    holders.clear();
    EXPECT_EQ(nullptr, CCountedHolder::Peek());
}

TEST(SingletonInstanceTest, ModelThreadIsJoinedAfterTheLastHolder)
{
    {
        CModelThreadHolder first;
        CModelThreadHolder second;
        first.Acquire();
        second.Acquire();
        EXPECT_NE(nullptr, CModelThreadHolder::Peek());
        // Giving up one share early leaves the object to the second holder, whose destructor then
        // ends it.
        first.Release();
        EXPECT_NE(nullptr, CModelThreadHolder::Peek());
    }
    EXPECT_EQ(nullptr, CModelThreadHolder::Peek());
}

/*
 * Exercises a recursive lock, its scope guard, a flag that is also a lock, two kinds of event and
 * the deadline calculation for timed waits. Exclusion is probed from a second thread, because the
 * holder's own TryLock succeeds. CEvent stays set until it is reset, while CWaitableEvent gives
 * one signal to one wait. Wait answers true for a time-out as well, so the tests tell a time-out
 * from a signal by the time that has passed. For those waits only a lower bound is checked, so a
 * slow machine does not fail them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CEvent.h"
#include "Vantry/System/CLockableBool.h"
#include "Vantry/System/CWaitableEvent.h"
#include "Vantry/System/MonotonicCondition.h"

using Vantry::Core::CAutoLock;
using Vantry::Core::ILock;
using Vantry::System::CCriticalSection;
using Vantry::System::CEvent;
using Vantry::System::CLockableBool;
using Vantry::System::CWaitableEvent;

namespace {

// TryLock from a fresh thread; a lock taken there is released before it ends.
bool TryLockFromOtherThread(ILock& lock)
{
    bool taken = false;
    // The join comes before the return, so the captured references stay valid and the write to
    // taken is visible to the caller.
    std::thread([&] {
        taken = lock.TryLock();
        // The thread that took the lock has to give it back; the caller could not do it on its
        // behalf.
        if (taken)
            lock.Unlock();
    }).join();
    return taken;
}

using Clock = std::chrono::steady_clock;

long long ElapsedMs(Clock::time_point start)
{
    // The cast cuts off fractions, so a result of 30 means that at least 30 full milliseconds have
    // passed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(CriticalSectionTest, RecursiveDepthAgainstOtherThreadTryLock)
{
    CCriticalSection lock;
    lock.Lock();
    lock.Lock();
    // Two Lock calls and this TryLock make a depth of three, matched by three Unlock calls. The
    // other thread is refused at depths 3, 2 and 1 and gets the lock at 0.
    EXPECT_TRUE(lock.TryLock()); // the holder's own TryLock succeeds at every depth
    EXPECT_FALSE(TryLockFromOtherThread(lock));
    lock.Unlock();
    EXPECT_FALSE(TryLockFromOtherThread(lock));
    lock.Unlock();
    EXPECT_FALSE(TryLockFromOtherThread(lock));
    lock.Unlock();
    EXPECT_TRUE(TryLockFromOtherThread(lock));
}

TEST(CriticalSectionTest, GuardsAgainstConcurrentUpdates)
{
    CCriticalSection lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CAutoLock guard(lock);
                // The counter is a plain long, so without the guard the threads could overwrite
                // each other's increments and the sum would miss 4 x 20000 = 80000.
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}

TEST(AutoLockTest, HoldsForItsScope)
{
    CCriticalSection lock;
    {
        CAutoLock guard(&lock);
        EXPECT_FALSE(TryLockFromOtherThread(lock));
    }
    EXPECT_TRUE(TryLockFromOtherThread(lock));
}

TEST(LockableBoolTest, IsALockWithAFlag)
{
    CLockableBool lockable;
    EXPECT_FALSE(lockable.GetValue());
    lockable.SetValue(true);
    CAutoLock guard(lockable);
    EXPECT_TRUE(lockable.GetValue());
    EXPECT_FALSE(TryLockFromOtherThread(lockable));
}

TEST(EventTest, ManualResetLetsEveryWaiterPassUntilReset)
{
    CEvent event(false);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int t = 0; t < 3; ++t)
        waiters.emplace_back([&] {
            // A time-out of -1 waits without limit. Set may come before or after a waiter gets
            // here; both must pass, because the event stays set.
            EXPECT_TRUE(event.Wait(-1));
            ++passed;
        });
    EXPECT_TRUE(event.Set());
    for (auto& thread : waiters)
        thread.join();
    EXPECT_EQ(passed, 3);

    // Still set: waits return at once, the flag is not consumed.
    EXPECT_TRUE(event.Wait(-1));
    EXPECT_TRUE(event.Wait(-1));

    EXPECT_TRUE(event.Reset());
    EXPECT_TRUE(event.Reset()); // harmless on a clear event
    const auto start = Clock::now();
    // The answer is true either way, so the elapsed time is what shows that Reset cleared the
    // event.
    EXPECT_TRUE(event.Wait(30)); // a time-out is no failure
    EXPECT_GE(ElapsedMs(start), 30);
}

TEST(EventTest, InitiallySetAndZeroTimeout)
{
    CEvent set(true);
    EXPECT_TRUE(set.Wait(-1));
    CEvent clear(false);
    EXPECT_TRUE(clear.Wait(0)); // does not block
}

TEST(WaitableEventTest, TwoSetsLeaveOneSignal)
{
    CWaitableEvent event(false);
    EXPECT_TRUE(event.Set());
    // Signals do not add up: setting an event that is already set leaves one signal.
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.Wait(-1));

    // The signal was consumed: the next wait times out.
    const auto start = Clock::now();
    EXPECT_TRUE(event.Wait(30));
    EXPECT_GE(ElapsedMs(start), 30);
}

TEST(WaitableEventTest, SetFromAnotherThreadEndsAnInfiniteWaitAndIsConsumed)
{
    CWaitableEvent event(false);
    std::thread setter([&] { event.Set(); });
    // The setter may run before this wait begins; the signal is then kept until the wait takes it.
    EXPECT_TRUE(event.Wait(-1));
    setter.join();

    const auto start = Clock::now();
    EXPECT_TRUE(event.Wait(20));
    EXPECT_GE(ElapsedMs(start), 20);
}

TEST(WaitableEventTest, TimedWaitEndedBySetConsumesTheSignal)
{
    CWaitableEvent event(false);
    // The limit is ten minutes, so in practice Set ends this wait. The 20 ms wait below then shows
    // that the timed path has used up the signal too.
    std::thread waiter([&] { EXPECT_TRUE(event.Wait(600000)); });
    event.Set();
    waiter.join();

    const auto start = Clock::now();
    EXPECT_TRUE(event.Wait(20));
    EXPECT_GE(ElapsedMs(start), 20);
}

TEST(WaitableEventTest, EachSetReleasesOneWaiter)
{
    CWaitableEvent event(false);
    CWaitableEvent done(false);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int t = 0; t < 3; ++t)
        waiters.emplace_back([&] {
            event.Wait(-1);
            ++passed;
            done.Set();
        });
    for (int n = 1; n <= 3; ++n) {
        event.Set();
        // Waiting for the waiter before the next Set is essential: two Sets in a row could merge
        // into one signal and leave a waiter blocked for good. A waiter counts itself before it
        // sets done, so passed is exactly n here.
        done.Wait(-1);
        EXPECT_EQ(passed, n);
    }
    for (auto& thread : waiters)
        thread.join();
}

// Deadlines are taken on the monotonic clock, never on the wall clock.
TEST(MonotonicConditionTest, DeadlineIsOnTheMonotonicClockWithCarry)
{
    // The values around a second exercise the carry: 999 ms from a tv_nsec of 500000000 makes
    // 1499000000, which must become one more second and 499000000.
    for (const int timeoutMs : {0, 1, 999, 1000, 1001, 2999}) {
        timespec before{};
        clock_gettime(CLOCK_MONOTONIC, &before);
        const timespec deadline = Vantry::System::MonotonicDeadline(timeoutMs);
        timespec after{};
        clock_gettime(CLOCK_MONOTONIC, &after);

        ASSERT_GE(deadline.tv_nsec, 0);
        ASSERT_LT(deadline.tv_nsec, 1000000000L);
        const auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
        // The deadline was computed between the two clock readings, so it lies no earlier than the
        // first plus the time-out and no later than the second plus the time-out.
        EXPECT_GE(ns(deadline) - ns(before), timeoutMs * 1000000LL) << timeoutMs;
        EXPECT_LE(ns(deadline) - ns(after), timeoutMs * 1000000LL) << timeoutMs;
    }
}

} // namespace

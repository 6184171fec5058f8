/*
 * Checks an event provider that calls its listeners while holding its own lock. One listener
 * counts its calls; another runs a function given by the test, so the test can probe or use the
 * provider in the middle of a notification. The lock admits its holder again, which lets a
 * listener add, remove and notify on the same thread while other threads are kept out. While
 * notifications are disabled, Notify only counts, and enabling them clears that count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CMTEventProvider.h"

using Vantry::Core::ICommand;
using Vantry::System::CMTEventProvider;

namespace {

class CCounter : public ICommand
{
public:
    void Execute() override { ++m_nCalls; }
    std::atomic<int> m_nCalls{0};
};

// Runs the given work on the provider from inside a listener.
template <class F>
class CReentrant : public ICommand
{
public:
    // The callable is copied, but the lambdas used here capture by reference, so they still work
    // on the test's own variables.
    explicit CReentrant(F f) : m_F(f) {}
    void Execute() override { m_F(); }
    F m_F;
};

TEST(MTEventProviderTest, NotificationRunsUnderTheProviderLock)
{
    CMTEventProvider provider;
    // Starts as true so that the test fails if the listener does not run at all.
    bool takenElsewhere = true;
    auto probe = [&] {
        // The probe needs another thread, because the notifying thread would get the lock again.
        // Joining here cannot block for good, since TryLock does not wait.
        std::thread([&] {
            takenElsewhere = provider.GetLock().TryLock();
            if (takenElsewhere)
                provider.GetLock().Unlock();
        }).join();
    };
    CReentrant<decltype(probe)> listener(probe);
    provider.AddListener(&listener);
    provider.Notify();
    EXPECT_FALSE(takenElsewhere);
}

TEST(MTEventProviderTest, ListenerMayUseTheProviderOnItsOwnThread)
{
    CMTEventProvider provider;
    CCounter counter;
    int depth = 0;
    auto reenter = [&] {
        // The inner Notify calls this listener again; it finds depth at 1 and returns, which ends
        // the recursion. The counter is reached by the inner walk alone, as it is removed before
        // the outer walk goes on.
        if (depth++ > 0)
            return;
        provider.AddListener(&counter);
        provider.EnableNotifications(true);
        provider.Notify(); // inner walk reaches the new listener
        ICommand* pCounter = &counter;
        provider.RemoveListener(pCounter, false);
    };
    CReentrant<decltype(reenter)> listener(reenter);
    provider.AddListener(&listener);
    provider.Notify();
    EXPECT_EQ(counter.m_nCalls, 1);
    EXPECT_EQ(provider.GetListenersCount(), 1);
}

TEST(MTEventProviderTest, UsedFromSeveralThreads)
{
    CMTEventProvider provider;
    CCounter shared;
    provider.AddListener(&shared);

    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::unique_ptr<CCounter>> own(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        own[t] = std::make_unique<CCounter>();
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                provider.AddListener(own[t].get());
                provider.Notify();
                // Each round takes out the listener it added, so the shared one is all that
                // remains at the end.
                provider.RemoveAllListeners(own[t].get());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    // Each Notify reaches the shared listener once: 4 x 500 = 2000 calls.
    EXPECT_EQ(shared.m_nCalls, kThreads * kRounds);
    for (const auto& counter : own)
        EXPECT_GE(counter->m_nCalls, kRounds); // its own notifications, plus others' while registered
    EXPECT_EQ(provider.GetListenersCount(), 1);
}

TEST(MTEventProviderTest, DisabledCountsUnderTheLock)
{
    CMTEventProvider provider;
    CCounter counter;
    provider.AddListener(&counter);
    // The answer is the previous state: true here, and false when notifications are enabled again
    // below.
    EXPECT_TRUE(provider.EnableNotifications(false));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i)
                provider.Notify();
        });
    for (auto& thread : threads)
        thread.join();
    // All 4 x 250 calls are counted and none is delivered, so no increment was lost between the
    // threads.
    EXPECT_EQ(provider.GetSwallowedCount(), 1000);
    EXPECT_EQ(counter.m_nCalls, 0);
    EXPECT_FALSE(provider.EnableNotifications(true));
    EXPECT_EQ(provider.GetSwallowedCount(), 0);
}

} // namespace

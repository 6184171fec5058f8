#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "Darwin/DarwinTestHooks.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CEvent.h"
#include "Vantry/System/CMessageLoop.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "Vantry/System/CThreadedTimer.h"
#include "Vantry/System/CTimerCommandAdapter.h"
#include "Vantry/System/CTimerWithThreadSynchronization.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/ITimerProvider.h"

using Vantry::Core::ICommand;
using Vantry::System::CEvent;
using Vantry::System::CMessageLoop;
using Vantry::System::CMessageLoopThread;
using Vantry::System::CThreadedTimer;
using Vantry::System::CTimerCommandAdapter;
using Vantry::System::CTimerWithThreadSynchronization;
using Vantry::System::IThreadInvoker;
using Vantry::System::ITimerProvider;

namespace {

class CFunctionCommand : public ICommand
{
public:
    explicit CFunctionCommand(std::function<void()> function = {}, bool* pDeleted = nullptr)
        : m_Function(std::move(function)), m_pDeleted(pDeleted)
    {
    }
    ~CFunctionCommand() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    void Set(std::function<void()> function) { m_Function = std::move(function); }
    void Execute() override
    {
        ++m_nRuns;
        if (m_Function)
            m_Function();
    }
    int GetRuns() const { return m_nRuns; }

private:
    std::function<void()> m_Function;
    bool* m_pDeleted;
    std::atomic<int> m_nRuns{0};
};

// A target thread that never runs anything until the test runs its posts: a blocked
// target, as long as the test wants. Used from the test's thread only.
class CHeldInvoker : public IThreadInvoker
{
public:
    ~CHeldInvoker() override { Release(false); }

    bool Invoke(ICommand* pCommand, bool owned) override
    {
        pCommand->Execute();
        if (owned)
            delete pCommand;
        return true;
    }
    bool InvokeAsync(ICommand* pCommand, bool owned) override
    {
        m_Posts.emplace_back(pCommand, owned);
        return true;
    }
    bool IsInvokerThread() const override { return true; }

    size_t GetPostCount() const { return m_Posts.size(); }
    // Runs (or drops) the posts made until now, in order.
    void Release(bool run = true)
    {
        std::deque<std::pair<ICommand*, bool>> posts;
        posts.swap(m_Posts);
        for (auto& [pCommand, owned] : posts)
        {
            if (run)
                pCommand->Execute();
            if (owned)
                delete pCommand;
        }
    }

private:
    std::deque<std::pair<ICommand*, bool>> m_Posts;
};

// A timer source ticked by hand; it deletes what it is asked to destroy.
class CHandTimerSource : public ITimerProvider
{
public:
    ~CHandTimerSource() override { EXPECT_TRUE(m_Timers.empty()) << "timers left registered"; }

    void AddTimer(int periodMs, ICommand* pCommand) override
    {
        m_Timers[pCommand] = periodMs;
        m_Log += "+" + std::to_string(periodMs);
    }
    void RemoveTimer(ICommand* pCommand, bool destroy) override
    {
        if (m_Timers.erase(pCommand))
            m_Log += "-";
        if (destroy)
            delete pCommand;
    }

    size_t GetTimerCount() const { return m_Timers.size(); }
    int GetPeriod() const { return m_Timers.empty() ? -1 : m_Timers.begin()->second; }
    // Ticks the one timer registered.
    void Tick(int count = 1)
    {
        ASSERT_EQ(1u, m_Timers.size());
        for (int i = 0; i < count; ++i)
            m_Timers.begin()->first->Execute();
    }
    std::string TakeLog() { return std::exchange(m_Log, std::string()); }

private:
    std::map<ICommand*, int> m_Timers;
    std::string m_Log;
};

// Returns once a probe timer of period 0 has run twice on the provider: found by the next
// scan of its clock, its second run follows a whole pass after that scan, so every timer
// due before the call has run (see the message loop's tests). The probe is added through
// onOwner, on the thread that owns the provider's registrations.
void RunProbeTwice(ITimerProvider& provider, const std::function<void(const std::function<void()>&)>& onOwner)
{
    CEvent done(false);
    CFunctionCommand probe;
    probe.Set([&] {
        if (probe.GetRuns() == 2)
        {
            provider.RemoveTimer(&probe, false);
            done.Set();
        }
    });
    onOwner([&] { provider.AddTimer(0, &probe); });
    done.Wait(-1);
}

// --- Thread synchronisation ----------------------------------------------------------------

class TimerSynchronization : public ::testing::Test
{
protected:
    CHandTimerSource m_Source;
    CHeldInvoker m_Target;
    CFunctionCommand m_Command;
};

TEST_F(TimerSynchronization, ABlockedTargetGetsOnePostInSeventeenTicks)
{
    CTimerWithThreadSynchronization timer(&m_Source, &m_Target);
    timer.AddTimer(50, &m_Command);
    EXPECT_EQ(50, m_Source.GetPeriod());

    m_Source.Tick();
    EXPECT_EQ(1u, m_Target.GetPostCount());
    m_Source.Tick(16);
    EXPECT_EQ(1u, m_Target.GetPostCount()) << "16 ticks skipped";
    m_Source.Tick();
    EXPECT_EQ(2u, m_Target.GetPostCount()) << "the 17th tick posts anyway";
    m_Source.Tick(16);
    EXPECT_EQ(2u, m_Target.GetPostCount());
    m_Source.Tick();
    EXPECT_EQ(3u, m_Target.GetPostCount());
    m_Target.Release();
    EXPECT_EQ(3, m_Command.GetRuns()) << "every post of a live timer runs";

    // Once the posts run, every tick posts.
    for (int i = 0; i < 3; ++i)
    {
        m_Source.Tick();
        EXPECT_EQ(1u, m_Target.GetPostCount());
        m_Target.Release();
    }
    EXPECT_EQ(6, m_Command.GetRuns());
    timer.RemoveTimer(&m_Command, false);
}

TEST_F(TimerSynchronization, TheNextTickMayPostWhileTheCommandRuns)
{
    CTimerWithThreadSynchronization timer(&m_Source, &m_Target);
    size_t postsDuringRun = 0;
    m_Command.Set([&] {
        m_Source.Tick();
        postsDuringRun = m_Target.GetPostCount();
    });
    timer.AddTimer(50, &m_Command);
    m_Source.Tick();
    m_Target.Release();
    EXPECT_EQ(1u, postsDuringRun) << "delivered is set before the command runs";
    m_Target.Release(false);
    timer.RemoveTimer(&m_Command, false);
}

// A queued delivery runs nothing once its timer is removed, also when the same command
// has been added again meanwhile.
TEST_F(TimerSynchronization, AQueuedDeliveryOfARemovedTimerDoesNothing)
{
    CTimerWithThreadSynchronization timer(&m_Source, &m_Target);
    timer.AddTimer(50, &m_Command);
    m_Source.Tick();
    timer.RemoveTimer(&m_Command, false);
    EXPECT_EQ(0u, m_Source.GetTimerCount());
    m_Target.Release();
    EXPECT_EQ(0, m_Command.GetRuns());

    timer.AddTimer(50, &m_Command);
    m_Source.Tick();
    timer.RemoveTimer(&m_Command, false);
    timer.AddTimer(50, &m_Command);
    m_Target.Release();
    EXPECT_EQ(0, m_Command.GetRuns());
    m_Source.Tick();
    m_Target.Release();
    EXPECT_EQ(1, m_Command.GetRuns()) << "the new registration posts at its first tick";
    timer.RemoveTimer(&m_Command, false);
}

TEST_F(TimerSynchronization, AQueuedDeliveryDoesNothingOnceTheSynchronizerIsGone)
{
    auto pTimer = std::make_unique<CTimerWithThreadSynchronization>(&m_Source, &m_Target);
    pTimer->AddTimer(50, &m_Command);
    m_Source.Tick();
    pTimer.reset();
    EXPECT_EQ(0u, m_Source.GetTimerCount()) << "adapters leave the source";
    m_Target.Release();
    EXPECT_EQ(0, m_Command.GetRuns());
}

TEST_F(TimerSynchronization, AddingACommandAgainKeepsOneAdapterWithTheLastPeriod)
{
    CTimerWithThreadSynchronization timer(&m_Source, &m_Target);
    timer.AddTimer(50, &m_Command);
    timer.AddTimer(20, &m_Command);
    EXPECT_EQ(1u, m_Source.GetTimerCount());
    EXPECT_EQ(20, m_Source.GetPeriod());
    timer.AddTimer(20, nullptr);
    EXPECT_EQ(1u, m_Source.GetTimerCount()) << "a null command is ignored";
    timer.RemoveTimer(&m_Command, false);
}

TEST_F(TimerSynchronization, RemoveTimerWithDestroyDeletesTheCommand)
{
    CTimerWithThreadSynchronization timer(&m_Source, &m_Target);
    for (const bool registered : {true, false})
    {
        bool deleted = false;
        auto* pCommand = new CFunctionCommand({}, &deleted);
        if (registered)
            timer.AddTimer(50, pCommand);
        timer.RemoveTimer(pCommand, true);
        EXPECT_TRUE(deleted) << registered;
        EXPECT_EQ(0u, m_Source.GetTimerCount());
    }
    timer.RemoveTimer(nullptr, true);
}

// --- Threaded timer -----------------------------------------------------------------------

// The clock is driven: only the test moves it. The target is a real thread; timers are
// added and removed on it.
class ThreadedTimer : public ::testing::Test
{
protected:
    static constexpr uint64_t kMs = 1000000;

    static void Advance(int ms) { DarwinAdvanceClock(uint64_t(ms) * kMs); }

    void OnTarget(std::function<void()> function)
    {
        CFunctionCommand command(std::move(function));
        m_Target.Invoke(&command, false);
    }

    // Returns once every tick due now has been delivered on the target (the probe's
    // second post follows them), then drains the probe's stale posts.
    void Settle(CThreadedTimer& timer)
    {
        RunProbeTwice(timer, [this](const std::function<void()>& add) { OnTarget(add); });
        CEvent drained(false);
        CFunctionCommand drain([&] { drained.Set(); });
        m_Target.InvokeAsync(&drain, false);
        drained.Wait(-1);
    }

    DarwinDrivenClockScope m_Clock{1000 * kMs};
    CMessageLoopThread m_Target;
};

TEST_F(ThreadedTimer, TicksRunOnTheTargetOncePerPeriod)
{
    CThreadedTimer timer(&m_Target, true);
    EXPECT_TRUE(timer.IsEnabled());
    std::atomic<int> offTarget{0};
    CFunctionCommand command([&] {
        if (!m_Target.IsInvokerThread())
            ++offTarget;
    });
    OnTarget([&] { timer.AddTimer(50, &command); });
    Advance(49);
    Settle(timer);
    EXPECT_EQ(0, command.GetRuns());
    Advance(1);
    Settle(timer);
    EXPECT_EQ(1, command.GetRuns());
    Advance(50);
    Settle(timer);
    EXPECT_EQ(2, command.GetRuns());
    EXPECT_EQ(0, offTarget.load());
    OnTarget([&] { timer.RemoveTimer(&command, false); });
    Advance(50);
    Settle(timer);
    EXPECT_EQ(2, command.GetRuns());
}

TEST_F(ThreadedTimer, EnablingStartsTheClockOnceAndDisablingStopsIt)
{
    CThreadedTimer timer(&m_Target, false);
    int changes = 0;
    CFunctionCommand listener([&] { ++changes; });
    timer.GetEnableChangedEvent().AddListener(&listener);
    CFunctionCommand command;
    OnTarget([&] { timer.AddTimer(50, &command); });
    Advance(60);

    timer.SetEnabled(true);
    EXPECT_EQ(1, changes);
    Settle(timer);
    EXPECT_EQ(1, command.GetRuns()) << "a period that passed while disabled ticks at once";
    timer.SetEnabled(true);
    EXPECT_EQ(1, changes) << "enabling an enabled timer changes nothing";
    Advance(50);
    Settle(timer);
    EXPECT_EQ(2, command.GetRuns());

    timer.SetEnabled(false);
    EXPECT_FALSE(timer.IsEnabled());
    EXPECT_EQ(2, changes);
    timer.SetEnabled(false);
    EXPECT_EQ(2, changes);
    Advance(170);
    timer.SetEnabled(true);
    Settle(timer);
    EXPECT_EQ(3, command.GetRuns()) << "one late tick, no catching up";
    EXPECT_EQ(3, changes);
    OnTarget([&] { timer.RemoveTimer(&command, false); });
    timer.GetEnableChangedEvent().RemoveAllListeners(&listener);
}

TEST_F(ThreadedTimer, ADeliveryQueuedWhenTheTimerIsDestroyedDoesNothing)
{
    auto pTimer = std::make_unique<CThreadedTimer>(&m_Target, true);
    CFunctionCommand command;
    OnTarget([&] { pTimer->AddTimer(50, &command); });
    CEvent entered(false);
    CEvent release(false);
    CFunctionCommand blocker([&] {
        entered.Set();
        release.Wait(-1);
    });
    m_Target.InvokeAsync(&blocker, false);
    entered.Wait(-1);
    Advance(50);
    // The clock finds the tick due at its next scan and posts the delivery.
    while (m_Target.GetQueuedCommandsCount() == 0)
        std::this_thread::yield();
    pTimer.reset(); // the target is blocked: nothing else touches the timer
    release.Set();
    OnTarget([] {});
    EXPECT_EQ(0, command.GetRuns());
}

// --- Command adapter ----------------------------------------------------------------------

TEST(TimerCommandAdapter, RunsTheCommandOnceAtTheTickAfterArming)
{
    CHandTimerSource source;
    CFunctionCommand command;
    {
        CTimerCommandAdapter adapter(&source, &command, false);
        EXPECT_EQ(50, adapter.GetRefreshTime());
        EXPECT_EQ("+50", source.TakeLog());
        source.Tick();
        EXPECT_EQ(0, command.GetRuns()) << "not armed";
        adapter.Execute();
        adapter.Execute();
        adapter.Execute();
        EXPECT_EQ(0, command.GetRuns()) << "Execute only arms";
        source.Tick();
        EXPECT_EQ(1, command.GetRuns());
        source.Tick();
        EXPECT_EQ(1, command.GetRuns());
    }
    EXPECT_EQ(0u, source.GetTimerCount());
    EXPECT_EQ("-", source.TakeLog());
}

TEST(TimerCommandAdapter, SetRefreshTimeRegistersANewTick)
{
    CHandTimerSource source;
    bool deleted = false;
    {
        CTimerCommandAdapter adapter(&source, new CFunctionCommand({}, &deleted), true);
        source.TakeLog();
        adapter.SetRefreshTime(100);
        EXPECT_EQ("-+100", source.TakeLog());
        EXPECT_EQ(100, adapter.GetRefreshTime());
        adapter.SetRefreshTime(100);
        EXPECT_EQ("-+100", source.TakeLog()) << "also when unchanged";
        EXPECT_EQ(1u, source.GetTimerCount());
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted) << "an owned command goes with the adapter";
}

// On a message loop whose clock the test drives (see the message loop's tests).
TEST(TimerCommandAdapter, RunsOncePerPeriodOnTheProvidersThread)
{
    constexpr uint64_t kMs = 1000000;
    DarwinDrivenClockScope clock(1000 * kMs);
    CMessageLoop loop;
    ASSERT_TRUE(loop.Start());
    auto advanceAndSettle = [&](int ms) {
        DarwinAdvanceClock(uint64_t(ms) * kMs);
        RunProbeTwice(loop, [](const std::function<void()>& add) { add(); });
    };
    std::atomic<int> offLoop{0};
    CFunctionCommand command([&] {
        if (!loop.IsInvokerThread())
            ++offLoop;
    });
    CTimerCommandAdapter adapter(&loop, &command, false);
    std::thread armer([&] {
        for (int i = 0; i < 3; ++i)
            adapter.Execute();
    });
    armer.join();
    advanceAndSettle(49);
    EXPECT_EQ(0, command.GetRuns());
    advanceAndSettle(1);
    EXPECT_EQ(1, command.GetRuns()) << "three arms, one run";
    advanceAndSettle(50);
    EXPECT_EQ(1, command.GetRuns()) << "no arm, no run";
    adapter.Execute();
    advanceAndSettle(50);
    EXPECT_EQ(2, command.GetRuns());
    EXPECT_EQ(0, offLoop.load());
}

} // namespace

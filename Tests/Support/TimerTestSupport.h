#pragma once

// Hand-driven invokers, timer sources and clock helpers of the timer and serializer tests.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Darwin/DarwinTestHooks.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/System/CEvent.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/ITimerProvider.h"

namespace TestSupport {

// Ticks of the driven clock in one millisecond (a timebase of 1/1).
inline constexpr uint64_t kMs = 1000000;

// Moves the driven clock on by ms milliseconds.
inline void Advance(int ms)
{
    DarwinAdvanceClock(uint64_t(ms) * kMs);
}

// A target thread that the test drives by hand: synchronous calls run at once, posts
// wait until RunPosted (a blocked target, as long as the test wants). Used from the
// test's thread only.
class CHeldInvoker : public Vantry::System::IThreadInvoker
{
public:
    ~CHeldInvoker() override { DropPosted(); }

    bool Invoke(Vantry::Core::ICommand* pCommand, bool owned) override
    {
        ++m_nInvokes;
        pCommand->Execute();
        if (owned)
            delete pCommand;
        return true;
    }
    bool InvokeAsync(Vantry::Core::ICommand* pCommand, bool owned) override
    {
        m_Posted.emplace_back(pCommand, owned);
        return true;
    }
    bool IsInvokerThread() const override { return true; }

    size_t GetPostedCount() const { return m_Posted.size(); }
    int GetInvokeCount() const { return m_nInvokes; }

    // Runs (or drops) the posts made until now, in order.
    void RunPosted() { Release(true); }
    void DropPosted() { Release(false); }

private:
    void Release(bool run)
    {
        std::deque<std::pair<Vantry::Core::ICommand*, bool>> posted;
        posted.swap(m_Posted);
        for (auto& [pCommand, owned] : posted)
        {
            if (run)
                pCommand->Execute();
            if (owned)
                delete pCommand;
        }
    }

    std::deque<std::pair<Vantry::Core::ICommand*, bool>> m_Posted;
    int m_nInvokes = 0;
};

// A timer source that records its timers; the test ticks them by hand. It deletes what
// it is asked to destroy.
class CHandTimerSource : public Vantry::System::ITimerProvider
{
public:
    void AddTimer(int periodMs, Vantry::Core::ICommand* pCommand) override
    {
        m_Timers[pCommand] = periodMs;
        m_Log += "+" + std::to_string(periodMs);
    }
    void RemoveTimer(Vantry::Core::ICommand* pCommand, bool destroy) override
    {
        if (m_Timers.erase(pCommand))
            m_Log += "-";
        if (destroy)
            delete pCommand;
    }

    size_t GetTimerCount() const { return m_Timers.size(); }
    // The one period registered, -1 without a timer.
    int GetPeriod() const { return m_Timers.empty() ? -1 : m_Timers.begin()->second; }
    // Ticks the one timer registered.
    void Tick(int count = 1)
    {
        ASSERT_EQ(1u, m_Timers.size());
        for (int i = 0; i < count; ++i)
            m_Timers.begin()->first->Execute();
    }
    // Ticks every timer registered once, in the order of their commands' addresses.
    void TickAll()
    {
        std::vector<Vantry::Core::ICommand*> commands;
        for (const auto& entry : m_Timers)
            commands.push_back(entry.first);
        for (Vantry::Core::ICommand* pCommand : commands)
            if (m_Timers.count(pCommand))
                pCommand->Execute();
    }
    // The registrations and removals since the last call, e.g. "-+10".
    std::string TakeLog() { return std::exchange(m_Log, std::string()); }

private:
    std::map<Vantry::Core::ICommand*, int> m_Timers;
    std::string m_Log;
};

// Moves the driven clock on by ms and ticks the source's one timer, count times.
inline void AdvanceAndTick(CHandTimerSource& timer, int ms, int count = 1)
{
    for (int i = 0; i < count; ++i)
    {
        Advance(ms);
        timer.Tick();
    }
}

// A hand timer source whose timers must all be removed before it goes.
class CStrictHandTimerSource : public CHandTimerSource
{
public:
    ~CStrictHandTimerSource() override { EXPECT_TRUE(GetTimerCount() == 0) << "timers left registered"; }
};

// Returns once a probe timer of period 0 has run twice on the provider: found by the next
// scan of its clock, its second run follows a whole pass after that scan, so every timer
// due and every command queued before the call has run. The probe is added through
// onOwner, on the thread that owns the provider's registrations (by default the caller's).
inline void RunProbeTwice(Vantry::System::ITimerProvider& provider,
                          const std::function<void(const std::function<void()>&)>& onOwner =
                              [](const std::function<void()>& add) { add(); })
{
    Vantry::System::CEvent done(false);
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

} // namespace TestSupport

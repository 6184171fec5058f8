#pragma once

// The listeners of one hosted parameter in the benchmarks of a change the plug-in reports: two on
// each of its three events that queue their work on a message loop thread, as the slot's and a
// mapping's do; and the counts of the changes on the plug-in's thread (allocations, locks and
// listener runs per change). The program includes Bench/LockCounter.h and the allocation counter.

#include <benchmark/benchmark.h>

#include "Bench/LockCounter.h"
#include "Tests/Support/AllocationCounterState.h"

#include "Vantry/Core/IEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "Vantry/System/TAsyncCommand.h"

#include <atomic>

namespace BenchSupport {

class CHostedChangeListeners
{
public:
    template <class TParam>
    explicit CHostedChangeListeners(TParam& param)
        : m_Events{&param.GetValueChangedEvent(), &param.GetBeginCaptureEvent(), &param.GetEndCaptureEvent()}
    {
        for (Vantry::Core::IEventProvider* pEvent : m_Events)
        {
            pEvent->AddListener(&m_Slot);
            pEvent->AddListener(&m_Mapping);
        }
    }
    CHostedChangeListeners(const CHostedChangeListeners&) = delete;
    CHostedChangeListeners& operator=(const CHostedChangeListeners&) = delete;
    ~CHostedChangeListeners() { RemoveListeners(); }

    // The loop the listeners queue on, the parameters' change invoker when they defer.
    Vantry::System::CMessageLoopThread& GetLoop() { return m_Loop; }

    void StartCounting()
    {
        TestSupport::g_nAllocations = 0;
        TestSupport::t_bCountingThisThread = true;
        StartCountingLocks();
    }

    void FinishCounting(benchmark::State& state)
    {
        const long locks = FinishCountingLocks();
        TestSupport::t_bCountingThisThread = false;
        state.counters["allocations_per_change"] = benchmark::Counter(
            static_cast<double>(TestSupport::g_nAllocations.load()), benchmark::Counter::kAvgIterations);
        state.counters["locks_per_change"] =
            benchmark::Counter(static_cast<double>(locks), benchmark::Counter::kAvgIterations);
    }

    // Once the parameters no longer defer: every queued run ends before the listeners go (the
    // wakes queued first, then the runs their listeners queued), and the runs are counted.
    void Flush(benchmark::State& state)
    {
        STarget done;
        Vantry::Core::TCommand<STarget> flush(&done, &STarget::OnChanged);
        m_Loop.Invoke(&flush, false);
        m_Loop.Invoke(&flush, false);
        RemoveListeners();
        state.counters["listener_runs_per_change"] =
            benchmark::Counter(static_cast<double>(m_Target.runs.load()), benchmark::Counter::kAvgIterations);
    }

private:
    // Counts the runs its listeners queue.
    struct STarget
    {
        std::atomic<long> runs{0};
        void OnChanged() { runs.fetch_add(1, std::memory_order_relaxed); }
    };

    void RemoveListeners()
    {
        for (Vantry::Core::IEventProvider* pEvent : m_Events)
        {
            pEvent->RemoveAllListeners(&m_Slot);
            pEvent->RemoveAllListeners(&m_Mapping);
        }
    }

    Vantry::System::CMessageLoopThread m_Loop;
    STarget m_Target;
    Vantry::System::TAsyncCommand<STarget> m_Slot{&m_Target, &STarget::OnChanged, &m_Loop};
    Vantry::System::TAsyncCommand<STarget> m_Mapping{&m_Target, &STarget::OnChanged, &m_Loop};
    Vantry::Core::IEventProvider* m_Events[3];
};

} // namespace BenchSupport

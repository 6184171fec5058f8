#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"
#include "Tests/Support/CommandTestSupport.h"

#include <mach/mach_time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CPreciseCPUWatch.h"
#include "Vantry/System/CWaitableEvent.h"
#include "Vantry/System/CWorkerThreadsPool.h"

using Vantry::System::CPreciseCPUWatch;
using Vantry::System::CWaitableEvent;
using Vantry::System::GetGlobalWorkerThreadsPool;
using Vantry::System::IPoolWorkerTask;
using Vantry::System::IWaitablePoolWorkerTask;

namespace {

using BenchSupport::Percentile;
using TestSupport::CFunctionCommand;

// Times each iteration from its start to the tick count that runOnce answers, and
// reports the median, 99th percentile and worst latency.
void MeasureFromSchedule(benchmark::State& state, const std::function<uint64_t()>& runOnce)
{
    CPreciseCPUWatch clock;
    std::vector<double> latenciesUs;
    latenciesUs.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state)
    {
        const uint64_t scheduled = mach_absolute_time();
        const uint64_t reached = runOnce();
        const double seconds = clock.TicksToNanoseconds(reached - scheduled) / 1e9;
        state.SetIterationTime(seconds);
        latenciesUs.push_back(seconds * 1e6);
    }
    state.counters["median_us"] = Percentile(latenciesUs, 0.5);
    state.counters["p99_us"] = Percentile(latenciesUs, 0.99);
    state.counters["max_us"] = Percentile(latenciesUs, 1.0);
}

// From Schedule to the task's command starting on a worker of the global pool (the
// worker wakes from its wait for each run).
void BM_ScheduleToRun(benchmark::State& state)
{
    CWaitableEvent ran(false);
    std::atomic<uint64_t> startTicks{0};
    CFunctionCommand command([&] {
        startTicks.store(mach_absolute_time(), std::memory_order_release);
        ran.Set();
    });
    std::unique_ptr<IPoolWorkerTask> pTask(GetGlobalWorkerThreadsPool().AddTask(&command, false));
    MeasureFromSchedule(state, [&] {
        pTask->Schedule();
        ran.Wait(-1);
        return startTicks.load(std::memory_order_acquire);
    });
}
BENCHMARK(BM_ScheduleToRun)->Iterations(20000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// From Schedule to Wait returning on the scheduling thread, as the audio thread waits
// for its processing task: wake the worker, run an empty command, signal back.
void BM_ScheduleToWaitReturn(benchmark::State& state)
{
    CFunctionCommand command([] {});
    std::unique_ptr<IWaitablePoolWorkerTask> pTask(GetGlobalWorkerThreadsPool().AddWaitableTask(&command, false));
    MeasureFromSchedule(state, [&] {
        pTask->Schedule();
        pTask->Wait();
        return mach_absolute_time();
    });
}
BENCHMARK(BM_ScheduleToWaitReturn)->Iterations(20000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// For comparison: the owner runs the scheduled task itself (no thread hand-over).
void BM_ScheduleAndRunIfPending(benchmark::State& state)
{
    Vantry::System::CWorkerThreadsPool pool(0, 0.5f);
    int runs = 0;
    CFunctionCommand command([&] { ++runs; });
    std::unique_ptr<IPoolWorkerTask> pTask(pool.AddTask(&command, false));
    for (auto _ : state)
    {
        pTask->Schedule();
        benchmark::DoNotOptimize(pTask->RunIfPending());
    }
    benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_ScheduleAndRunIfPending)->Unit(benchmark::kNanosecond);

} // namespace

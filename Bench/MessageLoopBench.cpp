/*
 * Measures what a message loop thread costs: the CPU time and tick accuracy of a loop with one
 * timer, the delay before a posted command runs, and a full synchronous call. In the first two,
 * the command records its own times on the loop thread and then sets an event that the benchmark
 * thread waits for before it reads them.
 */
#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"

#include <mach/mach_time.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "Tests/Support/CommandTestSupport.h"
#include "Vantry/System/CEvent.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "Vantry/System/CPreciseCPUWatch.h"
#include "Vantry/System/CWaitableEvent.h"

using TestSupport::CFunctionCommand;
using Vantry::System::CEvent;
using Vantry::System::CMessageLoopThread;
using Vantry::System::CPreciseCPUWatch;
using Vantry::System::CWaitableEvent;

namespace {

using BenchSupport::Percentile;
using BenchSupport::ThreadCpuSeconds;

// An idle loop with one 50 ms timer must sleep between ticks: the loop thread's CPU time
// over the run, and how far each interval strays from 50 ms.
void BM_IdleLoopWith50msTimer(benchmark::State& state)
{
    const int ticks = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        CMessageLoopThread loop;
        CPreciseCPUWatch clock;
        std::vector<uint64_t> tickTimes;
        // N intervals need N + 1 ticks: 60 intervals take 61 time stamps.
        tickTimes.reserve(static_cast<size_t>(ticks) + 1);
        double cpuAtFirst = 0.0;
        double cpuAtLast = 0.0;
        CEvent done(false);
        CFunctionCommand timer([&] {
            tickTimes.push_back(mach_absolute_time());
            // Taken inside the timer command because the CPU time wanted is that of the thread
            // running it. Starting at the first tick leaves out the loop's start-up.
            if (tickTimes.size() == 1)
                cpuAtFirst = ThreadCpuSeconds();
            if (static_cast<int>(tickTimes.size()) == ticks + 1)
            {
                cpuAtLast = ThreadCpuSeconds();
                done.Set();
            }
        });
        loop.AddTimer(50, &timer);
        done.Wait(-1);
        // The timer goes before its data is read; false because the command is a local and must
        // not be deleted.
        loop.RemoveTimer(&timer, false);

        std::vector<double> jitterMs;
        double meanMs = 0.0;
        for (size_t i = 1; i < tickTimes.size(); ++i)
        {
            const double intervalMs = clock.TicksToNanoseconds(tickTimes[i] - tickTimes[i - 1]) / 1e6;
            meanMs += intervalMs;
            // Early and late ticks both count as positive: 49.8 ms and 50.2 ms each give 0.2 ms.
            jitterMs.push_back(std::fabs(intervalMs - 50.0));
        }
        meanMs /= static_cast<double>(jitterMs.size());
        const double wallSeconds = clock.TicksToNanoseconds(tickTimes.back() - tickTimes.front()) / 1e9;
        state.counters["cpu_ms"] = (cpuAtLast - cpuAtFirst) * 1e3;
        // With 60 intervals of 50 ms the wall time is 3 s, so 3 ms of CPU time shows as 0.1
        // percent.
        state.counters["cpu_percent"] = 100.0 * (cpuAtLast - cpuAtFirst) / wallSeconds;
        state.counters["interval_mean_ms"] = meanMs;
        state.counters["jitter_median_us"] = Percentile(jitterMs, 0.5) * 1e3;
        state.counters["jitter_max_us"] = Percentile(jitterMs, 1.0) * 1e3;
    }
}
BENCHMARK(BM_IdleLoopWith50msTimer)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// From InvokeAsync to the command running on an idle loop (the loop wakes from its wait).
void BM_PostLatency(benchmark::State& state)
{
    CMessageLoopThread loop;
    CPreciseCPUWatch clock;
    CWaitableEvent ran(false);
    std::atomic<uint64_t> runTicks{0};
    CFunctionCommand command([&] {
        // The release store pairs with the acquire load in the benchmark thread.
        runTicks.store(mach_absolute_time(), std::memory_order_release);
        ran.Set();
    });
    std::vector<double> latenciesUs;
    for (auto _ : state)
    {
        const uint64_t posted = mach_absolute_time();
        loop.InvokeAsync(&command, false);
        // Waiting here leaves the loop idle again before the next post, so no command queues
        // behind another.
        ran.Wait(-1);
        const double seconds = clock.TicksToNanoseconds(runTicks.load(std::memory_order_acquire) - posted) / 1e9;
        // Only the time from post to run is reported; waking the benchmark thread afterwards is
        // left out.
        state.SetIterationTime(seconds);
        latenciesUs.push_back(seconds * 1e6);
    }
    state.counters["median_us"] = Percentile(latenciesUs, 0.5);
    state.counters["p99_us"] = Percentile(latenciesUs, 0.99);
    state.counters["max_us"] = Percentile(latenciesUs, 1.0);
}
BENCHMARK(BM_PostLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A synchronous Invoke from another thread: queue, run on the loop, hand back.
void BM_InvokeRoundTrip(benchmark::State& state)
{
    CMessageLoopThread loop;
    // Changed on the loop thread, and read here only after the last Invoke has returned.
    int runs = 0;
    CFunctionCommand command([&] { ++runs; });
    for (auto _ : state)
        loop.Invoke(&command, false);
    benchmark::DoNotOptimize(runs);
}
// Real time, because the command runs on the loop's thread and this one mostly waits.
BENCHMARK(BM_InvokeRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

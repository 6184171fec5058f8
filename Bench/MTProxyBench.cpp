/*
 * Measures how long a changed value takes to reach a reader in another thread through a proxy, and
 * how many posts and reads a burst of changes costs. The latency runs use two message loops: the
 * change runs in the source loop, the listener in the consumer loop fetches the value and stamps
 * the time, and an event hands the result to the benchmark thread. The burst run replaces the
 * consumer with an invoker that holds its posts until told to run them.
 */
#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "Tests/Support/CommandTestSupport.h"
#include "Tests/Support/HeldThreadInvoker.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CaptureMTProxies.h"
#include "Vantry/Math/TLUTFunction.h"
#include "Vantry/System/CEvent.h"
#include "Vantry/System/CMessageLoopThread.h"

using namespace Vantry::DataModel::Objects;
using TestSupport::CFunctionCommand;
using Vantry::System::CEvent;
using Vantry::System::CMessageLoopThread;

namespace {

using BenchSupport::Percentile;
using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A curve of 4,096 table points.
Vantry::Math::CDoubleLinearLUTFunction* NewTableCurve(double level)
{
    // The caller takes ownership of the returned curve.
    auto* pCurve = new Vantry::Math::CDoubleLinearLUTFunction;
    auto& table = pCurve->GetTable();
    table.SetCount(4096);
    table.SetRange(0.0, 1.0);
    // The level shifts the whole ramp: level 1 runs from 1 to 5.095, level 2 from 2 to 6.095.
    for (int k = 0; k < 4096; ++k)
        table.SetAt(k, level + k * 1e-3);
    return pCurve;
}

// A source change in the source thread, its notice to the consumer thread, the consumer's
// Update and the GetValue fetch back from the source thread; beside a bare Invoke round
// trip into the source thread (the baseline), measured in the same run.
template <class Proxy, class Source>
void MeasureChangeToValue(benchmark::State& state, Source& source, const std::function<void(int)>& change)
{
    CMessageLoopThread sourceLoop;
    CMessageLoopThread consumerLoop;
    std::unique_ptr<Proxy> pProxy;
    // The proxy is made, listened to and destroyed in the consumer thread, the one it delivers its
    // notices to.
    CFunctionCommand make([&] { pProxy = std::make_unique<Proxy>(&source, &consumerLoop, &sourceLoop); });
    consumerLoop.Invoke(&make, false);

    // Written in the source thread and read in the consumer's listener, which runs only after the
    // change that follows the write.
    Clock::time_point changedAt;
    double latency = 0;
    CEvent delivered(false);
    CFunctionCommand listener([&] {
        // The fetch comes before the time stamp, so the latency includes the trip back to the
        // source thread.
        benchmark::DoNotOptimize(pProxy->GetValue());
        latency = MicrosecondsSince(changedAt);
        delivered.Set();
    });
    CFunctionCommand subscribe([&] { pProxy->GetValueChangedEvent().AddListener(&listener); });
    consumerLoop.Invoke(&subscribe, false);

    int round = 0;
    CFunctionCommand changeCommand([&] {
        changedAt = Clock::now();
        change(++round);
    });
    CFunctionCommand empty;
    std::vector<double> proxyUs;
    std::vector<double> bareUs;
    for (auto _ : state)
    {
        sourceLoop.InvokeAsync(&changeCommand, false);
        // One change is in flight at a time: the next round reuses the same command, changedAt and
        // latency.
        delivered.Wait(-1);
        proxyUs.push_back(latency);
        const Clock::time_point start = Clock::now();
        sourceLoop.Invoke(&empty, false);
        bareUs.push_back(MicrosecondsSince(start));
    }
    // Runs while both loops are still alive, and takes the listener off before the proxy goes; the
    // listener is a local of this function.
    CFunctionCommand destroy([&] {
        pProxy->GetValueChangedEvent().RemoveAllListeners(&listener);
        pProxy.reset();
    });
    consumerLoop.Invoke(&destroy, false);

    const double proxyMedian = Percentile(proxyUs, 0.5);
    const double bareMedian = Percentile(bareUs, 0.5);
    state.counters["proxy_median_us"] = proxyMedian;
    state.counters["proxy_p99_us"] = Percentile(proxyUs, 0.99);
    state.counters["bare_invoke_median_us"] = bareMedian;
    state.counters["bare_invoke_p99_us"] = Percentile(bareUs, 0.99);
    state.counters["ratio_median"] = bareMedian > 0 ? proxyMedian / bareMedian : 0;
}

void BM_ChangedParamAcrossThreads(benchmark::State& state)
{
    CCaptureParam param;
    param.GetDescription().SetMax(1e9);
    // The round number grows by one each time, so each call sets a new value, well below the
    // maximum.
    MeasureChangeToValue<CConstCaptureParamMTProxy>(state, param, [&](int round) { param.SetValue(round); });
}
BENCHMARK(BM_ChangedParamAcrossThreads)->Iterations(2000)->UseRealTime();

void BM_ChangedTableCurveAcrossThreads(benchmark::State& state)
{
    CCaptureCurve curve(NewTableCurve(0), true);
    std::unique_ptr<Vantry::Math::IFunction> pCurves[2] = {
        std::unique_ptr<Vantry::Math::IFunction>(NewTableCurve(1)),
        std::unique_ptr<Vantry::Math::IFunction>(NewTableCurve(2))};
    // Each change stores a new clone of one of two table curves: one clone per fetch follows.
    MeasureChangeToValue<CConstCaptureCurveMTProxy>(state, curve, [&](int round) { curve.SetValue(*pCurves[round % 2]); });
}
BENCHMARK(BM_ChangedTableCurveAcrossThreads)->Iterations(2000)->UseRealTime();

// Counts the reads of its value.
class CCountingParam : public CCaptureParam
{
public:
    double GetValue() const override
    {
        ++reads;
        return CCaptureParam::GetValue();
    }
    // Atomic because the reads may come from another thread than the reset, and mutable because
    // GetValue is const.
    mutable std::atomic<int> reads{0};
};

// 10,000 source changes, then the consumer drains its queue and reads once.
void BM_BurstReadOnce(benchmark::State& state)
{
    constexpr int kChanges = 10000;
    CMessageLoopThread sourceLoop;
    CCountingParam param;
    param.GetDescription().SetMax(1e9);
    double posts = 0;
    double fetches = 0;
    for (auto _ : state)
    {
        TestSupport::CHeldThreadInvoker consumer;
        CConstCaptureParamMTProxy proxy(&param, &consumer, &sourceLoop);
        // Reset after the proxy is built, so reads made by its constructor do not count.
        param.reads = 0;
        CFunctionCommand burst([&] {
            for (int i = 1; i <= kChanges; ++i)
                param.SetValue(i);
        });
        // Returns once all 10,000 changes are made, so the post count below is final.
        sourceLoop.Invoke(&burst, false);
        posts = static_cast<double>(consumer.GetPostedCount());
        consumer.RunPosted();
        benchmark::DoNotOptimize(proxy.GetValue());
        fetches = param.reads;
    }
    // Both counters show the last iteration, since each one overwrites the values.
    state.counters["posts"] = posts;
    state.counters["fetches"] = fetches;
}
BENCHMARK(BM_BurstReadOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

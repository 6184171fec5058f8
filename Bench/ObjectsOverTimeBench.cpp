#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include <malloc.h>

#include <cmath>
#include <memory>

#include "Darwin/DarwinTestHooks.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureSurfaceFromCurveOverTime.h"
#include "Vantry/Math/CFunctionMTRefCountProxy.h"
#include "Vantry/Math/TLUTFunction.h"

// The spectrogram of a spectrum curve: the curve history at its default 10 Hz over 10 s
// (128 records). One tick records a clone of the source curve; items are ticks. The source
// is a 4,096-point table, either held directly (a clone copies the table) or behind a
// reference-counted proxy as the analyser's spectra are (a clone shares the table).
// Counters: allocations per tick beside those of one clone alone, and the heap held by a
// full history.

using TestSupport::g_bCounting;
using TestSupport::g_nAllocations;

namespace {

using namespace Vantry::DataModel;
using namespace Vantry::Math;

constexpr int kTablePoints = 4096;
constexpr uint64_t kTickNs = 100000000;

CDoubleSplineLUTFunction* MakeSpectrum()
{
    auto* pFunction = new CDoubleSplineLUTFunction();
    auto& table = pFunction->GetTable();
    table.SetCount(kTablePoints);
    table.SetRange(20.0, 20000.0);
    for (int k = 0; k < kTablePoints; ++k)
        table.SetAt(k, -60.0 + 40.0 * std::sin(k * 0.01) + 5.0 * std::sin(k * 0.37));
    return pFunction;
}

// Holds the one sampling command; the benchmark runs it.
class CBenchTimer : public Vantry::System::ITimerProvider
{
public:
    void AddTimer(int, Vantry::Core::ICommand* pCommand) override { m_pCommand = pCommand; }
    void RemoveTimer(Vantry::Core::ICommand* pCommand, bool destroy) override
    {
        if (pCommand == m_pCommand)
            m_pCommand = nullptr;
        if (destroy)
            delete pCommand;
    }
    void Tick() { m_pCommand->Execute(); }

private:
    Vantry::Core::ICommand* m_pCommand = nullptr;
};

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void BM_SurfaceHistoryTick(benchmark::State& state, bool shared)
{
    DarwinDrivenClockScope clock(1);
    CBenchTimer timer;
    Objects::CCaptureCurve curve(shared ? static_cast<IFunction*>(new CFunctionMTRefCountProxy(MakeSpectrum()))
                                        : static_cast<IFunction*>(MakeSpectrum()));
    const size_t before = HeapInUse();
    Objects::CCaptureSurfaceFromCurveOverTime surface(&curve, &timer);
    const int records = surface.GetHistory().GetRing().GetRingSize();
    for (int i = 0; i < records; ++i)
    {
        DarwinAdvanceClock(kTickNs);
        timer.Tick();
    }
    const double heldBytes = double(HeapInUse() - before);

    // The allocations of one clone alone, for comparison.
    g_nAllocations = 0;
    g_bCounting = true;
    delete curve.GetValue().Clone();
    g_bCounting = false;
    const double cloneAllocations = double(g_nAllocations);

    // Only the tick is counted: moving the driven clock allocates in its observer walk.
    g_nAllocations = 0;
    for (auto _ : state)
    {
        DarwinAdvanceClock(kTickNs);
        g_bCounting = true;
        timer.Tick();
        g_bCounting = false;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs/tick"] = benchmark::Counter(double(g_nAllocations) / double(state.iterations()));
    state.counters["allocs/clone"] = benchmark::Counter(cloneAllocations);
    state.counters["held_bytes"] = benchmark::Counter(heldBytes);
    state.counters["records"] = benchmark::Counter(double(records));
}

BENCHMARK_CAPTURE(BM_SurfaceHistoryTick, table, false);
BENCHMARK_CAPTURE(BM_SurfaceHistoryTick, shared_proxy, true);

} // namespace

BENCHMARK_MAIN();

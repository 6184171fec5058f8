/*
 * Replays the property work of one audio block on a single CFilterPropertiesVariations, pass after
 * pass, and fails if any of it allocates. The filter, the variation sets and the slope limits are
 * built before counting starts, so only the repeated write, compute and apply steps are measured.
 */
#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include "Tests/AudioDSP/FilterTestSupport.h"
#include "Vantry/Audio/DSP/CDynamicParamsValues.h"

// Per-block cost of the property variations on the audio thread: the pending params that
// changed are written and flagged, then ComputeVariations (with slope limits) and
// ApplyChanges, for 13 and 500 params with one or every param changed.
using namespace Vantry::Audio::DSP;

namespace {

constexpr int kBlockLength = 256;

void BM_VariationsPerBlock(benchmark::State& state)
{
    const int params = static_cast<int>(state.range(0));
    const bool allChanged = state.range(1) != 0;
    const FilterTestSupport::CTestFilter filter({params});
    CFilterPropertiesVariations variations;
    variations.Setup(filter, 2);
    variations.SetupFromFilter(filter, 2);
    variations.Setup(filter, 1);
    variations.ApplyChanges(true);
    CDynamicParamsValues maxSlopes(params);
    // Only even-numbered params get a slope limit, 7 of 13 or 250 of 500, so a pass with every
    // param changed mixes limited and unlimited ones.
    for (int i = 0; i < params; i += 2)
        maxSlopes.SetValue(i, 0.01);
    double value = 0.0;
    TestSupport::g_bCounting = true;
    const long before = TestSupport::g_nAllocations.load();
    for (auto _ : state) {
        // Rising by one each pass makes the written value differ from the previous one, so there
        // is a real change to process.
        value += 1.0;
        CFilterProperties& pending = variations.GetPendingSet();
        // With a single change only param 0 is written, and it has a slope limit.
        const int changed = allChanged ? params : 1;
        auto& flags = pending.GetFlags(kFilterParams).GetVector();
        for (int i = 0; i < changed; ++i) {
            pending.GetParamValues().SetValue(i, value);
            flags[i].SetDirty();
        }
        variations.GetCurrentSet().ClearChangeFlags();
        variations.ComputeVariations(kBlockLength, &maxSlopes);
        benchmark::DoNotOptimize(variations.GetVariations(kFilterParams).GetCount());
        variations.ApplyChanges(true);
    }
    TestSupport::g_bCounting = false;
    const long allocations = TestSupport::g_nAllocations.load() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("the variations allocated");
}
BENCHMARK(BM_VariationsPerBlock)->ArgNames({"params", "all"})->Args({13, 0})->Args({13, 1})->Args({500, 0})->Args({500, 1});

} // namespace

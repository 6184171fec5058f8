// Registering params with all their derived objects against the baseline of the same params
// registered through a filter that admits only their ids.

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"

#include "LiveHeapBytes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace Vantry;

namespace {

// Batch size for one iteration. It also divides the heap figure and scales the rate, so both stay
// per param if it changes.
constexpr int kParams = 1000;

std::vector<std::string> ParamIds()
{
    std::vector<std::string> ids;
    for (int i = 0; i < kParams; ++i)
        ids.push_back("param" + std::to_string(i));
    return ids;
}

// Both modes build the ids and the filter before the timed loop, so only the pointer given to
// AddConcreteParam differs between them: null when derived is true, the filter of bare ids
// otherwise.
void RegisterParams(benchmark::State& state, bool derived)
{
    const std::vector<std::string> ids = ParamIds();
    AppEngine::CSkinModelExposure filter;
    for (const std::string& id : ids)
        filter.AddId(id.c_str());
    long long bytes = 0;
    for (auto _ : state)
    {
        AppEngine::CSkinModel model(nullptr, nullptr, nullptr, nullptr);
        // Taken after the model is constructed, so the model's own fixed memory stays out of the
        // figure.
        const long long before = BenchSupport::g_liveBytes.load();
        for (const std::string& id : ids)
        {
            auto* pParam = new DataModel::Objects::CCaptureParam;
            pParam->GetDescription().SetName(id.c_str());
            model.AddConcreteParam(id.c_str(), pParam, derived ? nullptr : &filter, 1);
        }
        // Read before Clear, while the params are still registered. It is assigned rather than
        // summed, so the counter reports the last iteration.
        bytes = BenchSupport::g_liveBytes.load() - before;
        state.PauseTiming();
        model.Clear();
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_param"] = static_cast<double>(bytes) / kParams;
    // The flag multiplies by the iteration count and divides by the time: 1,000 params in 2 ms
    // reads as 500,000 per second.
    state.counters["params_per_s"] = benchmark::Counter(static_cast<double>(kParams), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RegisterParamsWithDerivedObjects(benchmark::State& state)
{
    RegisterParams(state, true);
}

void BM_RegisterParamsOnlyBaseline(benchmark::State& state)
{
    RegisterParams(state, false);
}

} // namespace

BENCHMARK(BM_RegisterParamsWithDerivedObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterParamsOnlyBaseline)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

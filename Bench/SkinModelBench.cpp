/*
 * Measures the time and heap growth of registering 10,000 params with a skin model, does the same
 * for a bare dictionary as a baseline, and times lookups in an exposure filter. The two
 * registration benchmarks share the id builder and the reporting helper, so their counters can be
 * compared directly. Both read the live heap bytes around the additions with the clock paused and
 * report the growth of the last pass.
 */
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/ModelValueSerializerFactory.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"

#include "LiveHeapBytes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace Vantry;

namespace {

constexpr int kParamCount = 10000;

// Ids("dsp.param_", 3) gives "dsp.param_0", "dsp.param_1" and "dsp.param_2".
std::vector<std::string> Ids(const char* prefix, int count)
{
    std::vector<std::string> ids;
    ids.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ids.push_back(prefix + std::to_string(i));
    return ids;
}

// The rate covers all passes, whereas bytes is the growth of a single pass and is divided by
// kParamCount alone: 2,400,000 bytes come out as 240 per registration.
void Report(benchmark::State& state, long long bytes)
{
    state.counters["registrations"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kParamCount, benchmark::Counter::kIsRate);
    state.counters["bytes_per_registration"] = static_cast<double>(bytes) / kParamCount;
}

// 10,000 writable params registered with a model, without a filter (0) or with one that
// admits every id (1); the time per registration is the inverse of the rate.
void BM_RegisterWritableParams(benchmark::State& state)
{
    // Built ahead of the loop, so that making the strings is neither timed nor counted as heap
    // growth.
    const std::vector<std::string> ids = Ids("dsp.param_", kParamCount);
    std::unique_ptr<DataModel::Objects::CCaptureParam[]> params(new DataModel::Objects::CCaptureParam[kParamCount]);
    // Filled for both arguments, so the two runs have the same set-up and differ only in the
    // pointer passed to AddParam.
    AppEngine::CSkinModelExposure filter;
    for (const std::string& id : ids)
        filter.AddId(id.c_str());
    AppEngine::ISkinModelExposure* pFilter = state.range(0) != 0 ? &filter : nullptr;
    long long bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto model = std::make_unique<AppEngine::CSkinModel>(nullptr, nullptr, nullptr, nullptr);
        // Read after the model is made, which leaves its own fixed size out of the figure.
        const long long before = BenchSupport::g_liveBytes.load();
        state.ResumeTiming();
        for (int i = 0; i < kParamCount; ++i)
            benchmark::DoNotOptimize(model->AddParam(ids[static_cast<size_t>(i)].c_str(), &params[i], pFilter, 0));
        state.PauseTiming();
        // Has to come before the reset, which would free the memory being measured.
        bytes = BenchSupport::g_liveBytes.load() - before;
        model.reset();
        state.ResumeTiming();
    }
    Report(state, bytes);
}
BENCHMARK(BM_RegisterWritableParams)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline: the same params wrapped alike and added to a bare dictionary.
void BM_BareDictionaryAdd(benchmark::State& state)
{
    const std::vector<std::string> ids = Ids("dsp.param_", kParamCount);
    std::unique_ptr<DataModel::Objects::CCaptureParam[]> params(new DataModel::Objects::CCaptureParam[kParamCount]);
    const DataModel::ModelValueSerializerFactory factory(&DataModel::CDataModelPersistencyPolicy::GetInstance());
    long long bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto registry = std::make_unique<Runtime::CDynamicObjectsDictionary>();
        const long long before = BenchSupport::g_liveBytes.load();
        state.ResumeTiming();
        // Creating the wrapper belongs to the timed step, so its time and its heap bytes are part
        // of the baseline.
        for (int i = 0; i < kParamCount; ++i)
            benchmark::DoNotOptimize(registry->Add(ids[static_cast<size_t>(i)].c_str(),
                                                   factory.CreateParamDeSerializer(&params[i], false), true));
        state.PauseTiming();
        bytes = BenchSupport::g_liveBytes.load() - before;
        registry.reset();
        state.ResumeTiming();
    }
    Report(state, bytes);
}
BENCHMARK(BM_BareDictionaryAdd)->Unit(benchmark::kMillisecond);

// Contains on 10,000 ids and 100 patterns: a hit on an indexed id (0) and a miss (1).
void BM_ExposureContains(benchmark::State& state)
{
    AppEngine::CSkinModelExposure set;
    for (const std::string& id : Ids("main.strip[*].param_", kParamCount))
        set.AddId(id.c_str());
    // These have the star within a name, as in "meters.m*_7", whereas the ids above have it as a
    // whole index.
    for (const std::string& id : Ids("meters.m*_", 100))
        set.AddId(id.c_str());
    // The first id matches "main.strip[*].param_9876" with 12 in place of the star. The second
    // differs from every entry at its first letter.
    const char* pId = state.range(0) == 0 ? "main.strip[12].param_9876" : "other.strip[12].value_9876";
    for (auto _ : state)
        benchmark::DoNotOptimize(set.Contains(pId));
}
BENCHMARK(BM_ExposureContains)->Arg(0)->Arg(1);

} // namespace

// Expands to the main function that runs the benchmarks registered anywhere in the program, so
// only one source file may contain it.
BENCHMARK_MAIN();

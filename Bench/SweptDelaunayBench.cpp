#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/CSweptCurvesFunction.h"
#include "Vantry/Math/CSweptValues.h"
#include "Vantry/Math/DelaunayTriangulation.h"

// Triangulation of uniformly random points (items are points), and evaluation of a full
// 1024-entry swept ring over its whole time range (items are evaluations).

namespace {

using namespace Vantry::Math;

constexpr int kRingSize = 1024;
constexpr int kLookups = 1024;

std::vector<double> MakeRandomPoints(int count)
{
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> coordinates(2 * static_cast<size_t>(count));
    for (double& coordinate : coordinates)
        coordinate = unit(random);
    return coordinates;
}

void BM_DelaunayRandom(benchmark::State& state)
{
    const std::vector<double> coordinates = MakeRandomPoints(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        const DelaunayTriangulation triangulation(coordinates);
        benchmark::DoNotOptimize(triangulation.GetTriangles().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DelaunayRandom)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

// Times a refresh tick apart (20 ms), optionally jittered by up to half a tick.
std::vector<double> MakeTimes(bool jitter)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    std::vector<double> times(kRingSize + 100);
    for (size_t i = 0; i < times.size(); ++i)
        times[i] = 0.02 * static_cast<double>(i) + (jitter ? noise(random) : 0.0);
    return times;
}

// Offsets spread over the recorded range, slightly beyond it at the old end.
std::vector<double> MakeOffsets()
{
    std::vector<double> offsets(kLookups);
    for (int i = 0; i < kLookups; ++i)
        offsets[i] = -0.02 * kRingSize * (i + 0.5) / kLookups;
    return offsets;
}

// Evaluates at every offset per iteration; evaluate(t) makes one evaluation.
template <class TEvaluate>
void EvaluateOffsets(benchmark::State& state, TEvaluate evaluate)
{
    const std::vector<double> offsets = MakeOffsets();
    for (auto _ : state)
    {
        double sum = 0;
        for (double t : offsets)
            sum += evaluate(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_SweptValuesGetValue(benchmark::State& state)
{
    CSweptValues values;
    values.SetPointsCount(kRingSize);
    const std::vector<double> times = MakeTimes(state.range(0) != 0);
    for (size_t i = 0; i < times.size(); ++i)
        values.AddValue(times[i], static_cast<double>(i % 17));
    // Hidden from the optimiser so that every call is a virtual dispatch.
    const IFunction* pFunction = &values;
    benchmark::DoNotOptimize(pFunction);
    EvaluateOffsets(state, [pFunction](double t) { return pFunction->GetValue(t); });
    state.SetLabel(state.range(0) != 0 ? "jittered times" : "even times");
}
BENCHMARK(BM_SweptValuesGetValue)->Arg(0)->Arg(1);

void BM_SweptCurvesGetValue(benchmark::State& state)
{
    CSweptCurvesFunction curves;
    curves.SetPointsCount(kRingSize);
    const std::vector<double> times = MakeTimes(false);
    for (size_t i = 0; i < times.size(); ++i)
        curves.AddCurve(CConstantFunction(static_cast<double>(i % 17)), times[i]);
    const IBinaryFunction* pFunction = &curves;
    benchmark::DoNotOptimize(pFunction);
    EvaluateOffsets(state, [pFunction](double t) { return pFunction->GetValue(t, 0.5); });
}
BENCHMARK(BM_SweptCurvesGetValue);

} // namespace

BENCHMARK_MAIN();

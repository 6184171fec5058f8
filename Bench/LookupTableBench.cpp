#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Vantry/Core/TLookupTable.h"
#include "Vantry/Math/CFunctionMTRefCountProxy.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Math/TCircularLUTFunction.h"
#include "Vantry/Math/TLUTFunction.h"

// Reading lookup-table curves the way a curve widget draws a spectrum: a 4,096-point table
// over [20, 20000] read at 2,048 x per pass (items are evaluations). Then copying a shared
// spectrum between threads: proxy Clone and release, alone and under contention (items
// are clone + release pairs).

namespace {

using namespace Vantry::Math;

constexpr int kTablePoints = 4096;
constexpr int kReads = 2048;

template <class F>
std::unique_ptr<F> MakeSpectrum()
{
    using T = typename F::ValueType;
    auto pFunction = std::make_unique<F>();
    auto& table = pFunction->GetTable();
    if constexpr (requires { pFunction->SetLimit(0); })
        pFunction->SetCount(kTablePoints);
    else
        table.SetCount(kTablePoints);
    table.SetRange(T(20), T(20000));
    for (int k = 0; k < kTablePoints; ++k)
        table.SetAt(k, static_cast<T>(-60.0 + 40.0 * std::sin(k * 0.01) + 5.0 * std::sin(k * 0.37)));
    return pFunction;
}

std::vector<double> MakeReadPoints()
{
    std::vector<double> points(kReads);
    for (int i = 0; i < kReads; ++i)
        points[i] = 20.0 + (20000.0 - 20.0) * (i + 0.37) / kReads;
    return points;
}

// Reads the curve at every point per pass; read is hidden from the optimiser.
template <class Read>
void ReadPoints(benchmark::State& state, const Read& read)
{
    const std::vector<double> points = MakeReadPoints();
    const Read* pRead = &read;
    benchmark::DoNotOptimize(pRead);
    for (auto _ : state)
    {
        double sum = 0;
        for (double x : points)
            sum += (*pRead)(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}

// Through IFunction, as every reader of a curve does.
void ReadCurve(benchmark::State& state, const IFunction& function)
{
    ReadPoints(state, [&function](double x) { return function.GetValue(x); });
}

template <class F>
void BM_LUTFunctionGetValue(benchmark::State& state)
{
    const auto pFunction = MakeSpectrum<F>();
    ReadCurve(state, *pFunction);
}

// The table read alone, without the virtual call.
void BM_DoubleSplineTableGetValue(benchmark::State& state)
{
    const auto pFunction = MakeSpectrum<CDoubleSplineLUTFunction>();
    const auto& table = pFunction->GetTable();
    ReadPoints(state, [&table](double x) { return table.GetValue(x); });
}

// A spectrum read through its reference-counted proxy, as the model and GUI do.
void BM_ProxyOverDoubleSplineGetValue(benchmark::State& state)
{
    const CFunctionMTRefCountProxy proxy(MakeSpectrum<CDoubleSplineLUTFunction>().release());
    ReadCurve(state, proxy);
}

// Every thread clones its own proxy of one shared spectrum and releases the clone: all
// threads hit the same atomic count.
void BM_ProxyCloneRelease(benchmark::State& state)
{
    static const CFunctionMTRefCountProxy s_shared(MakeSpectrum<CDoubleSplineLUTFunction>().release());
    const std::unique_ptr<IFunction> pMine(s_shared.Clone());
    for (auto _ : state)
    {
        IFunction* pClone = pMine->Clone();
        benchmark::DoNotOptimize(pClone);
        delete pClone;
    }
    state.SetItemsProcessed(state.iterations());
}

// The copy the analyser publishes for every frame: a whole 4,096-point table.
void BM_DoubleSplineLUTFunctionCopy(benchmark::State& state)
{
    const auto pFunction = MakeSpectrum<CDoubleSplineLUTFunction>();
    for (auto _ : state)
    {
        std::unique_ptr<IFunction> pCopy(pFunction->Clone());
        benchmark::DoNotOptimize(pCopy.get());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_DoubleSplineTableGetValue);
BENCHMARK_TEMPLATE(BM_LUTFunctionGetValue, CDoubleSplineLUTFunction);
BENCHMARK_TEMPLATE(BM_LUTFunctionGetValue, CDoubleLinearLUTFunction);
BENCHMARK_TEMPLATE(BM_LUTFunctionGetValue, CDoubleNearestLUTFunction);
BENCHMARK_TEMPLATE(BM_LUTFunctionGetValue, CFloatSplineLUTFunction);
BENCHMARK_TEMPLATE(BM_LUTFunctionGetValue, CDoubleSplineCircularLUTFunction);
BENCHMARK(BM_ProxyOverDoubleSplineGetValue);
BENCHMARK(BM_ProxyCloneRelease)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_DoubleSplineLUTFunctionCopy);

BENCHMARK_MAIN();

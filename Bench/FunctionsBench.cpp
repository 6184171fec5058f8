/*
 * Measures what calling a math function through an interface adds to the function itself. Identity
 * is run as a plain call, through IFunction and through a proxy, so the differences between those
 * three show the price of each extra dispatch. Most unary cases share EvaluateCurve; the binary
 * and round-trip cases have loops of their own because they call differently. Each loop sums its
 * results and hands the sum to DoNotOptimize so that the calls are not removed.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/CFunctionProxy.h"
#include "Vantry/Math/EParamValueCurve.h"
#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Math/TFunction.h"

// Evaluation cost of library function objects through their interfaces, point by point
// over a curve of 1024 points, against the plain library call. Items are evaluations.

namespace {

using namespace Vantry::Math;
namespace FL = Vantry::Math::FunctionsLibrary;

constexpr int kPoints = 1024;

std::vector<double> MakePoints()
{
    std::vector<double> points(kPoints);
    // Midpoints of 1024 equal steps, from about 0.0005 to 0.9995, keep both x and 1 - x strictly
    // between 0 and 1.
    for (int i = 0; i < kPoints; ++i)
        points[i] = (i + 0.5) / kPoints;
    return points;
}

// F is known at compile time, so the pointer is passed through DoNotOptimize to make the compiler
// forget its value and call through it rather than inline the function.
template <UnaryLibraryFunction F>
void BM_LibraryCall(benchmark::State& state)
{
    const std::vector<double> points = MakePoints();
    UnaryLibraryFunction pFunction = F;
    benchmark::DoNotOptimize(pFunction);
    for (auto _ : state)
    {
        double sum = 0;
        for (double x : points)
            sum += pFunction(x);
        benchmark::DoNotOptimize(sum);
    }
    // A pass counts as 1024 items, so 1000 passes report 1,024,000 evaluations.
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// The function is hidden from the optimiser so that every call is a virtual dispatch.
void EvaluateCurve(benchmark::State& state, const IFunction& function)
{
    const std::vector<double> points = MakePoints();
    const IFunction* pFunction = &function;
    benchmark::DoNotOptimize(pFunction);
    for (auto _ : state)
    {
        double sum = 0;
        for (double x : points)
            sum += pFunction->GetValue(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// The instance is fetched once, before the timed loop begins.
template <UnaryLibraryFunction F>
void BM_Curve(benchmark::State& state)
{
    EvaluateCurve(state, TFunction<F>::GetInstance());
}

// Repeats the EvaluateCurve loop for the two-argument interface. The arguments always add up to 1,
// so a high first one meets a low second one.
template <BinaryLibraryFunction F>
void BM_Surface(benchmark::State& state)
{
    const std::vector<double> points = MakePoints();
    const IBinaryFunction* pFunction = &TBinaryFunction<F>::GetInstance();
    benchmark::DoNotOptimize(pFunction);
    for (auto _ : state)
    {
        double sum = 0;
        for (double x : points)
            sum += pFunction->GetValue(x, 1.0 - x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ConstantCurve(benchmark::State& state)
{
    // EvaluateCurve keeps only the address, so the object must live until the call returns, as
    // this local does.
    const CConstantFunction flat(-200);
    EvaluateCurve(state, flat);
}

// Two dispatches: the proxy, then the held identity.
void BM_ProxyOverIdentity(benchmark::State& state)
{
    const CFunctionProxy proxy;
    EvaluateCurve(state, proxy);
}

// A response curve applied and undone, as a control does from position to value and back.
void BM_ResponseCurveRoundTrip(benchmark::State& state)
{
    const std::vector<double> points = MakePoints();
    const IFunction* pFunction = nullptr;
    const IFunction* pInverse = nullptr;
    // Fills both pointers for the curve number in the benchmark argument. The loop uses them
    // unchecked, so a curve registered below must supply both a function and its inverse.
    GetResponseCurveFunctions(static_cast<int>(state.range(0)), pFunction, pInverse);
    for (auto _ : state)
    {
        double sum = 0;
        for (double x : points)
            sum += pInverse->GetValue(pFunction->GetValue(x));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

} // namespace

// The same functions appear as plain calls and as curves, so for Identity and NormLog the two rows
// can be compared directly.
BENCHMARK(BM_LibraryCall<&FL::Identity>);
BENCHMARK(BM_LibraryCall<&FL::NormLog>);
BENCHMARK(BM_Curve<&FL::Identity>);
BENCHMARK(BM_Curve<&FL::Square>);
BENCHMARK(BM_Curve<&FL::NormLog>);
BENCHMARK(BM_Curve<&FL::TodB>);
BENCHMARK(BM_Curve<&FL::Sin>);
BENCHMARK(BM_Curve<&FL::Round>);
BENCHMARK(BM_Surface<&FL::Average>);
BENCHMARK(BM_Surface<&FL::Max>);
BENCHMARK(BM_Surface<&FL::Power>);
BENCHMARK(BM_ConstantCurve);
BENCHMARK(BM_ProxyOverIdentity);
// The curve constants reach the benchmark as integers through state.range(0).
BENCHMARK(BM_ResponseCurveRoundTrip)
    ->Arg(eParamValueCurveLinear)
    ->Arg(eParamValueCurveLog)
    ->Arg(eParamValueCurveSquare);

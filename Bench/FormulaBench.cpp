/*
 * Puts one expression through CreateFunctionFromFormula and through muParser, with separate
 * benchmarks for building and for evaluating. Both evaluators sum the curve over the same points,
 * and their formula is compiled before the timed loop, so compile cost stays out of the per-point
 * figures.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <muParser.h>

#include "Vantry/AppEngine/Formula/CFunctionFormulaBuilder.h"
#include "Vantry/Math/IFunction.h"

// Formula compilation and evaluation against muparser on the same expression: compile
// time of a typical skin formula, and a compiled curve evaluated over 4,096 points (items
// are evaluations).

namespace {

constexpr int kPoints = 4096;
const char* const kFormula = "2*x^2 + sin(x*pi) - sqrt(x + 1) / 3 + min(x, 0.5)";

std::vector<double> MakePoints()
{
    std::vector<double> points(kPoints);
    // Points are the midpoints of 4096 equal steps, from about 0.00012 to 0.99988, so neither 0
    // nor 1 is evaluated.
    for (int i = 0; i < kPoints; ++i)
        points[static_cast<std::size_t>(i)] = (i + 0.5) / kPoints;
    return points;
}

void BM_CompileFormula(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The pointer owns the compiled function, so each pass also times its destruction.
        std::unique_ptr<Vantry::Math::IFunction> curve(CreateFunctionFromFormula(kFormula, "x"));
        benchmark::DoNotOptimize(curve.get());
    }
}
BENCHMARK(BM_CompileFormula);

void BM_CompileMuparser(benchmark::State& state)
{
    double x = 0.5;
    for (auto _ : state)
    {
        // A fresh parser each pass forces a new compilation; creating it and defining its names
        // are part of the time.
        mu::Parser parser;
        parser.DefineConst("pi", 3.141592653589793);
        parser.DefineVar("x", &x);
        parser.SetExpr(kFormula);
        benchmark::DoNotOptimize(parser.Eval());  // muparser compiles on the first evaluation
    }
}
BENCHMARK(BM_CompileMuparser);

void BM_EvaluateFormula(benchmark::State& state)
{
    const std::vector<double> points = MakePoints();
    std::unique_ptr<Vantry::Math::IFunction> curve(CreateFunctionFromFormula(kFormula, "x"));
    // SkipWithError does not leave the function, so the return is what keeps a null curve out of
    // the loop.
    if (!curve)
    {
        state.SkipWithError("formula does not compile");
        return;
    }
    for (auto _ : state)
    {
        double sum = 0;
        for (double x : points)
            sum += curve->GetValue(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_EvaluateFormula);

void BM_EvaluateMuparser(benchmark::State& state)
{
    const std::vector<double> points = MakePoints();
    double x = 0;
    mu::Parser parser;
    parser.DefineConst("pi", 3.141592653589793);
    // The parser keeps the address of x, so assigning x in the loop is enough to change the input.
    parser.DefineVar("x", &x);
    parser.SetExpr(kFormula);
    // This first evaluation compiles the formula ahead of timing.
    parser.Eval();
    for (auto _ : state)
    {
        double sum = 0;
        for (double point : points)
        {
            x = point;
            sum += parser.Eval();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_EvaluateMuparser);

} // namespace

/*
 * Draws three data widgets into 32-bit bitmaps, without a window, and times them. Each benchmark
 * wraps a synthetic function in a capture object, gives its axes their ranges, builds the widget
 * over it and draws to a surface of the widget's size. Function, capture object and widget refer
 * to one another by pointer and live on the stack, so they must be declared in that order. Only
 * the sonogram depends on time, and it runs on a clock that the loop moves by hand.
 */
#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include <cmath>
#include <memory>

#include "Darwin/DarwinTestHooks.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveOverTimeColorMap.h"
#include "Vantry/DataModel/GUIWidgets/CGUISurfaceColorMap.h"
#include "Vantry/DataModel/GUIWidgets/CXYCurvesViewer.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/IDrawSurface.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"

// The colour widgets and the XY curves: a sonogram tick over a 500 x 512 grid (50 ms of a 5 s
// history: one column from the curve and four interpolated; items are ticks, with the allocations
// per tick), a full recompute of a 400 x 300 surface map at one grid point per pixel (120,000
// evaluations; items are draws), and an XY graph of 1,024 positions as dots and as segments.

namespace {

using namespace Vantry;
using namespace Vantry::DataModel;

// Converts milliseconds to units of the driven clock: a step of 50 ms is 50,000,000.
constexpr uint64_t kBenchTicksPerMs = 1000000;

// A spectrum in dB over x in [0, 1].
class CBenchSpectrum : public Math::CConstantFunction
{
public:
    double GetValue(double x) const override
    {
        // The bump peaks at x = 0.3 with -20 dB and the ripple adds at most 6 either way. Values
        // stay between -66 and -14, inside the -70 to 0 range given to the curves.
        return -60 + 40 * std::exp(-30 * (x - 0.3) * (x - 0.3)) + 6 * std::sin(40 * x + m_Phase);
    }
    Math::IFunction* Clone() const override { return new CBenchSpectrum(*this); }
    // Shifts the ripple only. The XY graph sets it to 1 for y, since two equal spectra would put
    // all the points on one diagonal.
    double m_Phase = 0;
};

class CBenchSurface : public Math::CConstantBinaryFunction
{
public:
    // The product stays within -1 to 1, the z range set below. Over the unit square it reaches
    // both ends, so the whole colour range is used.
    double GetValue(double x, double y) const override { return std::sin(3 * x) * std::cos(4 * y); }
    Math::IBinaryFunction* Clone() const override { return new CBenchSurface(*this); }
};

Objects::CParamInfo BenchInfo(double min, double max)
{
    return Objects::CParamInfo(Objects::eParamTypeReal, "p", nullptr, nullptr, nullptr, min, max, min);
}

void BM_SonogramTick(benchmark::State& state)
{
    // Comes first so that the map is created, ticked and destroyed under the driven clock, which
    // starts at 1000 ms.
    DarwinDrivenClockScope clock(1000 * kBenchTicksPerMs);
    CBenchSpectrum spectrum;
    // The spectrum is a local, so the curve must not take ownership of it; the same holds for the
    // other capture objects here.
    Objects::CCaptureCurve curve(&spectrum, false);
    curve.GetDescription().SetXInfo(BenchInfo(0, 1));
    curve.GetDescription().SetYInfo(BenchInfo(-70, 0));
    GUIWidgets::CGUICurveOverTimeColorMap map(nullptr, &curve);
    map.GetGraphics().SetSize(Core::C2DSize(500, 512));
    GUIWidgets::CGUICurveOverTimeColorMapDrawer& drawer = map.GetDrawer();
    Graphics::CDIBBitmap bitmap(Core::C2DSize(500, 512), 32);
    std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    // A first draw ahead of the loop keeps one-time set-up out of the measured ticks.
    drawer.Draw(*surface);
    long allocations = 0;
    int written = 0;
    for (auto _ : state)
    {
        // A 5 s history over 500 columns is 10 ms per column, so a 50 ms step makes five columns
        // due on each tick.
        DarwinAdvanceClock(50 * kBenchTicksPerMs);
        // Counts on this thread only, and only around OnTick, so moving the clock and adding up
        // the results are left out.
        TestSupport::t_bCountingThisThread = true;
        const long before = TestSupport::g_nAllocations.load();
        drawer.OnTick();
        allocations += TestSupport::g_nAllocations.load() - before;
        TestSupport::t_bCountingThisThread = false;
        written += drawer.GetLastWrittenCount();
    }
    const auto ticks = static_cast<double>(state.iterations());
    state.counters["allocations/tick"] = static_cast<double>(allocations) / ticks;
    state.counters["columns/tick"] = written / ticks;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SonogramTick)->Unit(benchmark::kMicrosecond);

void BM_SurfaceMapRecompute(benchmark::State& state)
{
    CBenchSurface function;
    Objects::CCaptureSurface object(&function, false);
    object.GetDescription().SetXInfo(BenchInfo(0, 1));
    object.GetDescription().SetYInfo(BenchInfo(0, 1));
    object.GetDescription().SetZInfo(BenchInfo(-1, 1));
    GUIWidgets::CGUISurfaceColorMap map(&object);
    map.GetGraphics().SetSize(Core::C2DSize(400, 300));
    // Benchmark arguments are integers, so the rate is passed times four: 4, 2 and 1 become 1.0,
    // 0.5 and 0.25.
    map.GetDrawer().SetSampleRate(static_cast<float>(state.range(0)) / 4);
    Graphics::CDIBBitmap bitmap(Core::C2DSize(400, 300), 32);
    std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    for (auto _ : state)
        map.GetDrawer().Draw(*surface);
    // Read after the loop, as the grid is known only once a draw has chosen it. At rate 1.0 it is
    // 400 x 300, or 120,000 evaluations per draw.
    const Core::C2DSize grid = map.GetDrawer().GetLastGrid();
    state.counters["evaluations"] = static_cast<double>(grid.GetWidth()) * grid.GetHeight();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SurfaceMapRecompute)->ArgName("rate4")->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_XYCurves(benchmark::State& state)
{
    CBenchSpectrum x, y;
    y.m_Phase = 1;
    Objects::CCaptureCurve xCurve(&x, false), yCurve(&y, false);
    for (Objects::CCaptureCurve* pCurve : {&xCurve, &yCurve})
    {
        pCurve->GetDescription().SetXInfo(BenchInfo(0, 1));
        pCurve->GetDescription().SetYInfo(BenchInfo(-70, 0));
    }
    GUIWidgets::CXYCurvesViewer graph(&xCurve, &yCurve);
    graph.GetGraphics().SetSize(Core::C2DSize(400, 300));
    GUIWidgets::CXYCurvesGraphics& graphics = graph.GetXYCurvesGraphics();
    graphics.SetPositionsCount(1024);
    graphics.SetGraphStyle(state.range(0) == 0 ? GUIWidgets::CXYCurvesGraphics::kDots
                                               : GUIWidgets::CXYCurvesGraphics::kCurve);
    graphics.SetAntiAlias(state.range(1) != 0);
    graphics.SetLineWidth(2);
    Graphics::CDIBBitmap bitmap(Core::C2DSize(400, 300), 32);
    std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    for (auto _ : state)
    {
        // Without clearing, each pass would draw over the last one and antialiased edges would
        // build up. The clearing is part of the measured time.
        bitmap.Clear();
        graphics.Draw(*surface);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_XYCurves)
    ->ArgNames({"curve", "antialias"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

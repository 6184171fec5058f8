#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Vantry/DataModel/GUIWidgets/CGUICurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/CGUIGrid.h"
#include "Vantry/DataModel/GUIWidgets/CGUIRuler.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Math/CFunctionMTRefCountProxy.h"
#include "Vantry/Math/TLUTFunction.h"

// The spectrum frame: 12 curve graphs of 1200 x 600 over 12 curves held as the editor holds the
// analyser's outputs (a reference-counted proxy over a constrained-spline table of 1,023 or
// 16,383 points over 20 Hz - 20 kHz), x exponential, y -120..0 dB, antialiased (best). Items are
// frames. Roads: the span road, the path road through the drawing surface, and plain cairo
// stroking 12 x 1,200 points on an image surface. Then a grid and a ruler of the same graph.

using TestSupport::g_nAllocations;

namespace {

using namespace Vantry;
using namespace Vantry::DataModel;
using namespace Vantry::Math;

constexpr int kCurves = 12;
constexpr int kWidth = 1200;
constexpr int kHeight = 600;

// Smooth spectra, or noisy ones whose neighbouring points differ by up to 40 pixels (8 dB).
CDoubleSplineLUTFunction* MakeSpectrum(int curve, int points, bool noisy)
{
    auto* pFunction = new CDoubleSplineLUTFunction();
    auto& table = pFunction->GetTable();
    table.SetCount(points);
    table.SetRange(20.0, 20000.0);
    uint32_t seed = 12345u + static_cast<uint32_t>(curve);
    for (int k = 0; k < points; ++k)
    {
        double value = -60.0 + 30.0 * std::sin(k * 6.0 / points + curve) + 5.0 * std::sin(k * 40.0 / points);
        if (noisy)
        {
            seed = seed * 1664525u + 1013904223u;
            value += 8.0 * ((seed >> 8) / 16777216.0 * 2 - 1);
        }
        table.SetAt(k, value);
    }
    return pFunction;
}

struct SFrame
{
    SFrame(int points, bool noisy, double width, bool spans)
    {
        for (int i = 0; i < kCurves; ++i)
        {
            curves.push_back(
                std::make_unique<Objects::CCaptureCurve>(new CFunctionMTRefCountProxy(MakeSpectrum(i, points, noisy))));
            Objects::CCurveInfo& info = curves.back()->GetDescription();
            info.SetXInfo(Objects::CParamInfo(Objects::eParamTypeReal, "Frequency", "Hz", nullptr, nullptr, 20.0,
                                              20000.0, 1000.0));
            info.SetYInfo(
                Objects::CParamInfo(Objects::eParamTypeReal, "Level", "dB", nullptr, nullptr, -120.0, 0.0, -120.0));
            auto graph = std::make_unique<GUIWidgets::CGUICurveViewer>(curves.back().get());
            graph->GetViewer().GetXConfig().SetExponential(true);
            GUIWidgets::CCurveGraphics& g = graph->GetCurveGraphics();
            g.SetSize(Core::C2DSize(kWidth, kHeight));
            g.SetAntiAlias(true);
            g.SetAntiAliasMode(6);
            g.SetLineWidth(width);
            g.SetColor(Graphics::RGBColor{static_cast<uint8_t>(20 * i), 80, 200});
            g.SetSpansAllowed(spans);
            graphs.push_back(std::move(graph));
        }
    }
    std::vector<std::unique_ptr<Objects::CCaptureCurve>> curves;
    std::vector<std::unique_ptr<GUIWidgets::CGUICurveViewer>> graphs;
};

// Args: table points, noisy, line width x 10, road (0 spans, 1 path), scale, sample rate.
void BM_SpectrumFrame(benchmark::State& state)
{
    const auto points = static_cast<int>(state.range(0));
    const bool noisy = state.range(1) != 0;
    const double width = static_cast<double>(state.range(2)) / 10;
    const bool spans = state.range(3) == 0;
    const auto scale = static_cast<int>(state.range(4));
    const auto rate = static_cast<float>(state.range(5));
    SFrame frame(points, noisy, width, spans);
    for (auto& graph : frame.graphs)
        graph->GetCurveGraphics().SetSampleRate(rate);
    Graphics::CDIBBitmap bitmap(Core::C2DSize(kWidth * scale, kHeight * scale), 32);
    std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    auto draw = [&] {
        bitmap.Clear();
        for (auto& graph : frame.graphs)
        {
            surface->SaveState();
            surface->GetTransform().Scale(scale, scale);
            graph->GetGraphics().Draw(*surface);
            surface->RestoreState();
        }
    };
    draw();
    const long before = g_nAllocations.load();
    for (auto _ : state)
        draw();
    state.counters["allocations/frame"] =
        static_cast<double>(g_nAllocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["road"] = static_cast<double>(frame.graphs[0]->GetCurveGraphics().GetLastRoad() ==
                                                 GUIWidgets::CCurveGraphics::ERoad::kSpans);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpectrumFrame)
    ->ArgNames({"points", "noisy", "width10", "road", "scale", "rate"})
    ->Args({1023, 0, 10, 0, 1, 1})
    ->Args({1023, 1, 10, 0, 1, 1})
    ->Args({1023, 0, 15, 0, 1, 1})
    ->Args({1023, 1, 15, 0, 1, 1})
    ->Args({16383, 0, 10, 0, 1, 1})
    ->Args({16383, 1, 10, 0, 1, 1})
    ->Args({1023, 0, 10, 0, 2, 1})
    ->Args({1023, 1, 10, 0, 2, 1})
    ->Args({1023, 0, 10, 0, 1, 4})
    ->Args({1023, 1, 10, 0, 1, 4})
    ->Args({1023, 0, 10, 1, 1, 1})
    ->Args({1023, 1, 10, 1, 1, 1})
    ->Args({1023, 0, 15, 1, 1, 1})
    ->Args({1023, 1, 15, 1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Plain cairo stroking 12 polylines of 1,200 points on an image surface. Args: noisy, width x 10.
void BM_PlainCairoFrame(benchmark::State& state)
{
    const bool noisy = state.range(0) != 0;
    const double width = static_cast<double>(state.range(1)) / 10;
    std::vector<std::vector<double>> ys(kCurves, std::vector<double>(kWidth));
    uint32_t seed = 7;
    for (int c = 0; c < kCurves; ++c)
        for (int x = 0; x < kWidth; ++x)
        {
            double y = 300 + 150 * std::sin(x * 0.005 + c);
            if (noisy)
            {
                seed = seed * 1664525u + 1013904223u;
                y += 40.0 * ((seed >> 8) / 16777216.0 * 2 - 1);
            }
            ys[static_cast<size_t>(c)][static_cast<size_t>(x)] = y;
        }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(image);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    cairo_set_line_width(cr, width);
    for (auto _ : state)
    {
        for (const auto& curve : ys)
        {
            cairo_new_path(cr);
            for (int x = 0; x < kWidth; ++x)
                cairo_line_to(cr, x + 0.5, curve[static_cast<size_t>(x)]);
            cairo_set_source_rgb(cr, 0.1, 0.3, 0.8);
            cairo_stroke(cr);
        }
        cairo_surface_flush(image);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCairoFrame)
    ->ArgNames({"noisy", "width10"})
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({0, 15})
    ->Args({1, 15})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The grid of a 1200 x 600 graph: 11 x 7 positions with 4 subdivisions, or the unlimited x axis
// (a line per pixel column). Arg: 1 unlimited.
void BM_Grid(benchmark::State& state)
{
    const Objects::CParamInfo x(Objects::eParamTypeReal, "x", nullptr, nullptr, nullptr, 0, 1, 0);
    const Objects::CParamInfo y(Objects::eParamTypeReal, "y", nullptr, nullptr, nullptr, 0, 1, 0);
    GUIWidgets::CGUIGrid grid(&x, &y);
    grid.GetGraphics().SetSize(Core::C2DSize(kWidth, kHeight));
    grid.GetXConfig().SetStepsCount(state.range(0) != 0 ? -1 : 11);
    grid.GetYConfig().SetStepsCount(7);
    grid.GetGridGraphics().SetXSubdivCount(4);
    grid.GetGridGraphics().SetYSubdivCount(4);
    Graphics::CDIBBitmap bitmap(Core::C2DSize(kWidth, kHeight), 32);
    std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    for (auto _ : state)
        grid.GetGraphics().Draw(*surface);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Grid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A ruler of 11 labels.
void BM_Ruler(benchmark::State& state)
{
    const Objects::CParamInfo info(Objects::eParamTypeReal, "x", "Hz", nullptr, nullptr, 0, 20000, 0);
    GUIWidgets::CGUIRuler ruler(&info);
    ruler.GetGraphics().SetSize(Core::C2DSize(kWidth, 20));
    ruler.GetConfig().SetStepsCount(11);
    Graphics::CDIBBitmap bitmap(Core::C2DSize(kWidth, 20), 32);
    std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    for (auto _ : state)
    {
        surface->SaveState();
        ruler.GetGraphics().Draw(*surface);
        surface->RestoreState();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Ruler)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace

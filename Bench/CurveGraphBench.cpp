#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"
#include "Tests/Support/AppKitTestSupport.h"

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
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Math/CFunctionMTRefCountProxy.h"
#include "Vantry/Math/TLUTFunction.h"

// The spectrum frame: 12 curve graphs of 1200 x 600 over 12 curves held as the editor holds the
// analyser's outputs (a reference-counted proxy over a constrained-spline table of 1,023 or
// 16,383 points over 20 Hz - 20 kHz), x exponential, y -120..0 dB, antialiased (best). Items are
// frames. Roads: the span road, the path road through the drawing surface, and plain cairo
// stroking 12 x 1,200 points on an image surface; then both roads through a window's display
// cycle at backing scale 1 and 2. Then a grid and a ruler of the same graph.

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

std::unique_ptr<Objects::CCaptureCurve> MakeCurve(int i, int points, bool noisy)
{
    auto curve = std::make_unique<Objects::CCaptureCurve>(new CFunctionMTRefCountProxy(MakeSpectrum(i, points, noisy)));
    Objects::CCurveInfo& info = curve->GetDescription();
    info.SetXInfo(
        Objects::CParamInfo(Objects::eParamTypeReal, "Frequency", "Hz", nullptr, nullptr, 20.0, 20000.0, 1000.0));
    info.SetYInfo(Objects::CParamInfo(Objects::eParamTypeReal, "Level", "dB", nullptr, nullptr, -120.0, 0.0, -120.0));
    return curve;
}

// A 1200 x 600 graph of the curve; spans false takes the path road.
std::unique_ptr<GUIWidgets::CGUICurveViewer> MakeGraph(const Objects::CCaptureCurve& curve, int i, double width,
                                                       bool spans)
{
    auto graph = std::make_unique<GUIWidgets::CGUICurveViewer>(&curve);
    graph->GetViewer().GetXConfig().SetExponential(true);
    GUIWidgets::CCurveGraphics& g = graph->GetCurveGraphics();
    g.SetSize(Core::C2DSize(kWidth, kHeight));
    g.SetAntiAlias(true);
    g.SetAntiAliasMode(6);
    g.SetLineWidth(width);
    g.SetColor(Graphics::RGBColor{static_cast<uint8_t>(20 * i), 80, 200});
    g.SetSpansAllowed(spans);
    return graph;
}

struct SFrame
{
    SFrame(int points, bool noisy, double width, bool spans)
    {
        for (int i = 0; i < kCurves; ++i)
        {
            curves.push_back(MakeCurve(i, points, noisy));
            graphs.push_back(MakeGraph(*curves.back(), i, width, spans));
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
    TestSupport::t_bCountingThisThread = true;
    const long before = g_nAllocations.load();
    for (auto _ : state)
        draw();
    const long allocations = g_nAllocations.load() - before;
    TestSupport::t_bCountingThisThread = false;
    state.counters["allocations/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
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

// The same frame through a window's display cycle: the 12 graphs over a white ground in a
// light-widget adapter filling a 1200 x 600 window at backing scale 1 or 2. A frame marks every
// graph dirty, as new spectra do (12 rectangles over the same area), or the root once, and runs
// one display pass. With no graphs, the ground alone gives the cycle's floor.
struct SWindowFrame
{
    SWindowFrame(int count, int points, bool noisy, bool spans, double scale)
    {
        NSScreenTestSetScreen(1920, 1080, scale);
        window = AppKitTest::NewWindow(CGRectMake(0, 0, kWidth, kHeight), NSWindowStyleMaskBorderless);
        AppKitTest::Msg(window, "orderFront:", nil);
        auto* pGround = new Graphics::CColorDrawer(Graphics::RGBColor{255, 255, 255}, true);
        pGround->SetSize(Core::C2DSize(kWidth, kHeight));
        pRoot = new GUI::LightWidgets::CGraphicsLightWidget(pGround, true);
        for (int i = 0; i < count; ++i)
        {
            curves.push_back(MakeCurve(i, points, noisy));
            graphs.push_back(MakeGraph(*curves.back(), i, 1.0, spans).release());
            pRoot->AddChild(graphs.back(), true, nullptr);
        }
        pAdapter = std::make_unique<GUI::CLightWidgetAdapter>(pRoot, true);
        pAdapter->CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView")));
        AppKitTest::Msg(window, "display");
    }
    ~SWindowFrame()
    {
        pAdapter->Close();
        pAdapter.reset();
        AppKitTest::Msg(window, "close");
        NSScreenTestResetScreen();
    }
    SWindowFrame(const SWindowFrame&) = delete;
    SWindowFrame& operator=(const SWindowFrame&) = delete;

    void Display()
    {
        AppKitTest::Pool pool;
        if (graphs.empty() || bRootDirty)
            pRoot->InvalidateAll();
        else
            for (GUIWidgets::CGUICurveViewer* pGraph : graphs)
                pGraph->InvalidateAll();
        AppKitTest::Msg(window, "displayIfNeeded");
    }

    std::vector<std::unique_ptr<Objects::CCaptureCurve>> curves;
    std::vector<GUIWidgets::CGUICurveViewer*> graphs; // owned by the root
    GUI::LightWidgets::CGraphicsLightWidget* pRoot = nullptr; // owned by the adapter
    id window = nullptr;
    std::unique_ptr<GUI::CLightWidgetAdapter> pAdapter;
    bool bRootDirty = false;
};

void WindowFrame(benchmark::State& state, SWindowFrame& frame)
{
    frame.Display();
    TestSupport::t_bCountingThisThread = true;
    const long before = g_nAllocations.load();
    for (auto _ : state)
        frame.Display();
    const long allocations = g_nAllocations.load() - before;
    TestSupport::t_bCountingThisThread = false;
    state.counters["allocations/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    int spans = 0;
    for (GUIWidgets::CGUICurveViewer* pGraph : frame.graphs)
        spans += pGraph->GetCurveGraphics().GetLastRoad() == GUIWidgets::CCurveGraphics::ERoad::kSpans;
    state.counters["span graphs"] = spans;
    state.SetItemsProcessed(state.iterations());
}

// Args: table points, noisy, road (0 spans, 1 path), scale, dirty (0 each graph, 1 the root).
// Line width 1, sample rate 1.
void BM_SpectrumWindowFrame(benchmark::State& state)
{
    AppKitTest::Pool pool;
    SWindowFrame frame(kCurves, static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) == 0,
                       static_cast<double>(state.range(3)));
    frame.bRootDirty = state.range(4) != 0;
    WindowFrame(state, frame);
}
BENCHMARK(BM_SpectrumWindowFrame)
    ->ArgNames({"points", "noisy", "road", "scale", "dirty"})
    ->ArgsProduct({{1023}, {0, 1}, {0, 1}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The ground alone through the same cycle. Arg: scale.
void BM_SpectrumWindowFloor(benchmark::State& state)
{
    AppKitTest::Pool pool;
    SWindowFrame frame(0, 0, false, true, static_cast<double>(state.range(0)));
    WindowFrame(state, frame);
}
BENCHMARK(BM_SpectrumWindowFloor)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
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

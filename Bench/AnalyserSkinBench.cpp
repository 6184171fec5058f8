/*
 * Times one refresh of a skin-built spectrum display, from new curve data to finished drawing.
 * SSkinFrame does the costly work once: it sets the screen scale, opens the window, joins handler
 * and adapter through one root widget, fills the model with curves and only then parses the text
 * from AnalyserSkin. Tick then swaps prepared spectra into those curves and lets the window redraw
 * what became dirty. The identifiers c0 to c11 tie the skin text to the model, so both loops over
 * kCurves must build them alike.
 */
#include <benchmark/benchmark.h>

#include "Tests/Support/AppKitTestSupport.h"
#include "Tests/Support/SkinAnalyserScene.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Math/CFunctionMTRefCountProxy.h"
#include "Vantry/Math/TLUTFunction.h"

// The editor's spectrum frame built from a skin: 12 CURVE_GRAPHs over a CURVE_GRID between a
// CURVE_YSCALE and a CURVE_XSCALE, 1200 x 600 in all, bound by identifier to 12 curves of the
// skin's model (a reference-counted proxy over a 1,023-point spline table over 20 Hz - 20 kHz,
// x exponential, y -120..0 dB), in a window of the AppKit stand-in at backing scale 1 or 2.
// Items are ticks: the refresh tick writes a new spectrum into all 12 curves, and the window
// displays. Compare with BM_SpectrumWindowFrame of the curve graph benchmark (the 12 graphs
// alone).

namespace {

using namespace Vantry;

constexpr int kCurves = 12;
constexpr int kWidth = 1200;
constexpr int kHeight = 600;
// The scales take their space out of the total, which leaves 1200 - 64 = 1136 by 600 - 20 = 580
// for the grid and graphs.
constexpr int kScaleWidth = 64;
constexpr int kScaleHeight = 20;
constexpr int kPoints = 1023;

// Returns a new function that the caller owns. The two sines swing by 30 and 5 around -60, so
// values stay within -95 and -25 and inside the -120 to 0 axis; phase shifts both sines, curve
// only the slow one.
Math::IFunction* MakeSpectrum(int curve, int phase)
{
    auto* pFunction = new Math::CDoubleSplineLUTFunction();
    auto& table = pFunction->GetTable();
    table.SetCount(kPoints);
    table.SetRange(20.0, 20000.0);
    for (int k = 0; k < kPoints; ++k)
        table.SetAt(k, -60.0 + 30.0 * std::sin(k * 6.0 / kPoints + curve + phase) +
                           5.0 * std::sin(k * 40.0 / kPoints + phase));
    return new Math::CFunctionMTRefCountProxy(pFunction);
}

std::string AnalyserSkin()
{
    const int graphWidth = kWidth - kScaleWidth;
    const int graphHeight = kHeight - kScaleHeight;
    // Grid and graphs share this string, so they have the same size and log x axis and line up
    // when stacked.
    const std::string size =
        " width=\"" + std::to_string(graphWidth) + "\" height=\"" + std::to_string(graphHeight) + "\" x_scale=\"log\"";
    std::string text = "<SKIN><COLUMN text_color=\"#3C3C3C\"><ROW><CURVE_YSCALE curve_id=\"c0\" width=\"" +
                       std::to_string(kScaleWidth) + "\" height=\"" + std::to_string(graphHeight) +
                       "\" y_positions_count=\"7\"/><LAYER_STACK><CURVE_GRID curve_id=\"c0\"" + size +
                       " x_positions_count=\"4\" y_positions_count=\"7\" color=\"#AAAAAA\"/>";
    for (int i = 0; i < kCurves; ++i)
        text += "<CURVE_GRAPH curve_id=\"c" + std::to_string(i) + "\"" + size + " color=\"#" +
                (i % 2 ? std::string("143CC8") : std::string("C85014")) + "\"/>";
    // The empty cell is as wide as the y scale above it, which makes the x scale start at the left
    // edge of the graphs.
    text += "</LAYER_STACK></ROW><ROW><CELL width=\"" + std::to_string(kScaleWidth) + "\" height=\"" +
            std::to_string(kScaleHeight) + "\"/><CURVE_XSCALE curve_id=\"c0\" width=\"" + std::to_string(graphWidth) +
            "\" height=\"" + std::to_string(kScaleHeight) + "\" x_scale=\"log\" x_positions_count=\"4\"/></ROW>" +
            "</COLUMN></SKIN>";
    return text;
}

struct SSkinFrame
{
    explicit SSkinFrame(double scale)
    {
        // Set before the window is made, so that the window opens at the scale under test.
        NSScreenTestSetScreen(1920, 1080, scale);
        parser.SetRootElementName("");
        pHandler = std::make_unique<AppEngine::CSkinUIElementsHandler>(&log, &parser, &skinData, nullptr, nullptr);
        SkinAnalyserScene::RegisterSkinRoot(*pHandler);
        window = AppKitTest::NewWindow(CGRectMake(0, 0, kWidth, kHeight), NSWindowStyleMaskBorderless);
        AppKitTest::Msg(window, "orderFront:", nil);
        auto* pGround = new Graphics::CColorDrawer(Graphics::RGBColor{255, 255, 255}, true);
        pGround->SetSize(Core::C2DSize(kWidth, kHeight));
        // The same root goes to the adapter and to the handler's state, so the elements built from
        // the skin land in the tree that the window shows.
        auto* pRoot = new GUI::LightWidgets::CGraphicsLightWidget(pGround, true);
        pAdapter = std::make_unique<GUI::CLightWidgetAdapter>(pRoot, true);
        AppEngine::CSkinUIElementsHandler::CHandlerState state;
        state.windowContext.pLightContainer = pRoot;
        pHandler->SetState(state);

        // The curves are registered before the skin is parsed, so the identifiers it names already
        // exist in the model.
        AppEngine::CSkinModel& model = skinData.GetSkinModel();
        for (int i = 0; i < kCurves; ++i)
        {
            std::string id("c");
            id += std::to_string(i);
            auto* pCurve = new DataModel::Objects::CCaptureCurve(MakeSpectrum(i, 0), true);
            // The ranges repeat those of the data: 20 to 20000 is the table's x range, and -120 to
            // 0 encloses its values.
            pCurve->GetDescription().SetXInfo(DataModel::Objects::CParamInfo(
                DataModel::Objects::eParamTypeReal, "Frequency", "Hz", nullptr, nullptr, 20.0, 20000.0, 1000.0));
            pCurve->GetDescription().SetYInfo(DataModel::Objects::CParamInfo(
                DataModel::Objects::eParamTypeReal, "Level", "dB", nullptr, nullptr, -120.0, 0.0, -120.0));
            model.GetReferencedIds().AddId(id.c_str());
            model.AddCurve(id.c_str(), pCurve, &model.GetReferencedIds(), 1);
            curves.push_back(pCurve);
            // Phases 1 and 2 are built ahead, which keeps the spline tables out of the timing;
            // both differ from the initial phase 0, so even the first tick changes the curves.
            for (int phase = 0; phase < 2; ++phase)
                spectra[phase].emplace_back(MakeSpectrum(i, phase + 1));
        }
        // The native view is created only if the skin parsed, and built is true only if both steps
        // succeeded.
        built = parser.ParseString(AnalyserSkin().c_str()) &&
                pAdapter->CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView")));
        // The first full drawing happens here, outside the timed loop.
        AppKitTest::Msg(window, "display");
    }
    // The skin data goes first, then the adapter while its window still exists, then the window.
    // The screen is reset last because the setting outlives this object and would carry over to
    // the next case.
    ~SSkinFrame()
    {
        skinData.Reset();
        pAdapter->Close();
        pAdapter.reset();
        AppKitTest::Msg(window, "close");
        NSScreenTestResetScreen();
    }
    // Handler and parser hold addresses of members of this object, which a copy would still point
    // back to.
    SSkinFrame(const SSkinFrame&) = delete;
    SSkinFrame& operator=(const SSkinFrame&) = delete;

    // One refresh tick: a new spectrum in every curve, then the window's display pass.
    void Tick()
    {
        // Drains autoreleased objects on every tick, so they do not pile up over the iterations.
        AppKitTest::Pool pool;
        // Alternates the two sets: tick 0 takes spectra[0], tick 1 spectra[1], tick 2 spectra[0]
        // again, so a curve never receives the spectrum it already holds.
        for (int i = 0; i < kCurves; ++i)
            curves[i]->SetValue(*spectra[tick % 2][i]);
        ++tick;
        AppKitTest::Msg(window, "displayIfNeeded");
    }

    // Declared first and so destroyed last, since the parser, skin data and handler are all given
    // its address.
    CoreUtilities::CMemMessageLog log;
    AppEngine::CSkinParser parser{&log};
    AppEngine::CGUISkinData skinData{nullptr, nullptr, nullptr, nullptr, &log};
    std::unique_ptr<AppEngine::CSkinUIElementsHandler> pHandler;
    std::unique_ptr<GUI::CLightWidgetAdapter> pAdapter;
    std::vector<DataModel::Objects::CCaptureCurve*> curves; // owned by the model
    // Indexed by phase, then by curve.
    std::vector<std::unique_ptr<Math::IFunction>> spectra[2];
    id window = nullptr;
    int tick = 0;
    bool built = false;
};

// Arg: backing scale.
void BM_AnalyserSkinTick(benchmark::State& state)
{
    // Declared before the frame, so it drains after the frame's destructor has run.
    AppKitTest::Pool pool;
    SSkinFrame frame(static_cast<double>(state.range(0)));
    if (!frame.built)
    {
        state.SkipWithError("the skin did not build");
        return;
    }
    // One untimed tick, so work done only on the first refresh stays out of the result.
    frame.Tick();
    for (auto _ : state)
        frame.Tick();
    state.SetItemsProcessed(state.iterations());
}
// Wall time sets the iteration count, while the CPU figure covers all threads of the process,
// including drawing work done off this one.
BENCHMARK(BM_AnalyserSkinTick)
    ->ArgNames({"scale"})
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace

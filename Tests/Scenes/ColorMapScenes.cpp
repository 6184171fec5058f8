// Scenes of the colour widgets and the XY curves: parametric figures as dots and segments, colour
// scales in both orientations over linear, logarithmic and stepped axes, a surface colour map in
// both orientations, and scrolling sonograms after a scripted run of ticks on the driven clock.

#include "Darwin/DarwinTestHooks.h"
#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"
#include "Support/Viewer3DSceneSupport.h"
#include "Vantry/DataModel/GUIWidgets/CGUIColorScaleViewer.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveOverTimeColorMap.h"
#include "Vantry/DataModel/GUIWidgets/CGUISurfaceColorMap.h"
#include "Vantry/DataModel/GUIWidgets/CXYCurvesViewer.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using namespace Vantry;
using namespace Vantry::DataModel::GUIWidgets;
using DataModel::Objects::CParamInfo;

namespace {

// Builds borderless windows of colour-map and XY-curve widgets and offers them as named snapshot
// scenes through static registrations. Each scene function makes its curves, surfaces or value
// ranges, sets up widgets that point at them, and hands the widgets to ShownColorMaps, which lays
// them over a plain ground and returns the window or null. The data goes through Kept, since the
// widgets receive raw pointers and must not outlive what they point at. The sonogram scene also
// needs the driven clock held while it builds its maps and steps them by hand.
class CColorMapSceneSurface : public Math::CConstantBinaryFunction
{
public:
    // A wave plus a bump of height 0.5 centred at x 0.7, y 0.3. At that centre the value is
    // sin(2.1) * cos(1.2) + 0.5, about 0.81. The formula is not symmetric in x and y, so swapping
    // the axes gives a different picture.
    double GetValue(double x, double y) const override
    {
        return std::sin(3 * x) * std::cos(4 * y) + 0.5 * std::exp(-8 * ((x - 0.7) * (x - 0.7) + (y - 0.3) * (y - 0.3)));
    }
    // The class has no fields of its own, so a copy evaluates exactly like the original. The copy
    // comes from new and belongs to the caller.
    Math::IBinaryFunction* Clone() const override { return new CColorMapSceneSurface(*this); }
};

// Objects kept for the life of the process, as the windows may outlive a test's scope.
template <class T>
T* Kept(std::unique_ptr<T> object)
{
    // There is one list for each type T, as the static sits in a template. The list itself is
    // never deleted, so no destructor runs on the kept objects at exit, when windows might still
    // refer to them.
    static auto* kept = new std::vector<std::shared_ptr<void>>;
    T* p = object.get();
    // The raw pointer has to be read before this move, which leaves the argument empty. The
    // shared_ptr<void> made from a shared_ptr<T> still remembers how to delete a T.
    kept->push_back(std::shared_ptr<T>(std::move(object)));
    return p;
}

CParamInfo MakeInfo(double min, double max, double defaultValue)
{
    return CParamInfo(DataModel::Objects::eParamTypeReal, "p", nullptr, nullptr, nullptr, min, max, defaultValue);
}

// Wraps a plain function as a curve over x from 0 to 1; min and max bound its y axis, and min
// doubles as the y default. Every call makes a separate curve, which stays in memory until the
// process ends.
DataModel::Objects::CCaptureCurve* KeptCurve(std::function<double(double)> function, double min, double max)
{
    auto curve = std::make_unique<DataModel::Objects::CCaptureCurve>(new Viewer3DSceneSupport::CFunctionCurve(std::move(function)), true);
    curve->GetDescription().SetXInfo(MakeInfo(0, 1, 0));
    curve->GetDescription().SetYInfo(MakeInfo(min, max, min));
    return Kept(std::move(curve));
}

// A window of the size with a light ground holding the widgets (owned), or null.
NSWindow* ShownColorMaps(double width, double height, const std::vector<GUI::ILightWidget*>& widgets)
{
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    auto* pGround = new Graphics::CColorDrawer(Graphics::RGBColor{240, 240, 236}, true);
    // The ground covers the whole window, with fractional sizes cut to whole units by the casts.
    pGround->SetSize(Core::C2DSize(static_cast<int>(width), static_cast<int>(height)));
    auto* pRoot = new GUI::LightWidgets::CGraphicsLightWidget(pGround, true);
    for (GUI::ILightWidget* pWidget : widgets)
        pRoot->AddChild(pWidget, true, nullptr);
    static auto* kept = new std::vector<std::unique_ptr<GUI::CLightWidgetAdapter>>;
    // The adapter is stored before its native view is created, so it also stays in the list when
    // that step fails. It has to outlive this function because the returned window shows its view.
    kept->push_back(std::make_unique<GUI::CLightWidgetAdapter>(pRoot, true));
    if (!kept->back()->CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
    {
        // On failure the window is closed here, as the caller gets only null and could not close
        // it.
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    return static_cast<NSWindow*>(window);
}

// A parametric figure in each style: a Lissajous figure of dots, and the same traced by segments.
NSWindow* XYCurves(const SnapshotScenes::Options&)
{
    // X runs through 3 whole cycles and y through 2 while t goes from 0 to 1, so the figure closes
    // on itself. It starts at x = 0, y = sin(0.5), about 0.48. The range of 1.1 either way leaves
    // a margin around values that reach 1.
    auto* pX = KeptCurve([](double t) { return std::sin(2 * M_PI * 3 * t); }, -1.1, 1.1);
    auto* pY = KeptCurve([](double t) { return std::sin(2 * M_PI * 2 * t + 0.5); }, -1.1, 1.1);
    std::vector<GUI::ILightWidget*> widgets;
    // The order matters: the tests on i below treat index 0 as the dots and index 1 as the
    // segments.
    const CXYCurvesGraphics::EGraphStyle styles[] = {CXYCurvesGraphics::kDots, CXYCurvesGraphics::kCurve};
    for (int i = 0; i < 2; ++i)
    {
        auto* pGraph = new CXYCurvesViewer(pX, pY);
        // The two 120-wide graphs start at x 8 and 136, which leaves 8 between them and 8 to the
        // right edge at 264.
        pGraph->SetPosition(Core::C2DPoint(8 + 128 * i, 8));
        pGraph->GetGraphics().SetSize(Core::C2DSize(120, 120));
        CXYCurvesGraphics& graphics = pGraph->GetXYCurvesGraphics();
        graphics.SetGraphStyle(styles[i]);
        graphics.SetPositionsCount(i == 0 ? 160 : 400);
        graphics.SetLineWidth(i == 0 ? 2 : 1.5);
        graphics.SetAntiAlias(i == 1);
        graphics.SetColor(i == 0 ? Graphics::RGBColor{200, 60, 20} : Graphics::RGBColor{20, 70, 190});
        widgets.push_back(pGraph);
    }
    return ShownColorMaps(264, 136, widgets);
}

const SnapshotScenes::Registration s_xy{"colormap-xy-curves",
                                        "XY curves: a Lissajous figure as dots (aliased) and as segments "
                                        "(antialiased)",
                                        XYCurves};

// Makes one scale from two codes. Orientation 0 is horizontal and 1 vertical; kind 0 is linear, 1
// logarithmic and 2 linear in five steps.
CGUIColorScaleViewer* Scale(int x, int y, int w, int h, int orientation, int kind)
{
    // The logarithmic kind gets a range that starts above zero, because zero has no logarithm; 20
    // to 20000 spans three decades. The info is kept because the widget receives only its address.
    const CParamInfo* pInfo = kind == 1 ? Kept(std::make_unique<CParamInfo>(MakeInfo(20, 20000, 1000)))
                                        : Kept(std::make_unique<CParamInfo>(MakeInfo(0, 1, 0)));
    auto* pScale = new CGUIColorScaleViewer(pInfo);
    pScale->SetPosition(Core::C2DPoint(x, y));
    pScale->GetGraphics().SetSize(Core::C2DSize(w, h));
    if (kind == 1)
        pScale->GetConfig().SetExponential(true);
    if (kind == 2)
        pScale->GetConfig().SetStepsCount(5);
    CColorScaleGraphics& graphics = pScale->GetColorScaleGraphics();
    graphics.SetLowColor(Graphics::RGBColor{10, 20, 120});
    graphics.SetHighColor(Graphics::RGBColor{250, 220, 40});
    graphics.SetOrientation(orientation);
    return pScale;
}

// Horizontal scales above (linear, logarithmic, five steps), vertical ones below in the same order.
NSWindow* ColorScales(const SnapshotScenes::Options&)
{
    std::vector<GUI::ILightWidget*> widgets;
    for (int kind = 0; kind < 3; ++kind)
    {
        // Rows start at y 8, 32 and 56, the last ending at 72, clear of the vertical scales that
        // begin at 84. Those stand at x 8, 36 and 64 and end at 180, 8 above the bottom edge.
        widgets.push_back(Scale(8, 8 + 24 * kind, 200, 16, 0, kind));
        widgets.push_back(Scale(8 + 28 * kind, 84, 20, 96, 1, kind));
    }
    return ShownColorMaps(216, 188, widgets);
}

const SnapshotScenes::Registration s_scales{"colormap-color-scales",
                                            "Colour scales, horizontal above and vertical below: linear, "
                                            "logarithmic, five steps",
                                            ColorScales};

// One surface in both orientations, with its colour scale beside.
NSWindow* Surface(const SnapshotScenes::Options&)
{
    auto surface = std::make_unique<DataModel::Objects::CCaptureSurface>(new CColorMapSceneSurface, true);
    surface->GetDescription().SetXInfo(MakeInfo(0, 1, 0));
    surface->GetDescription().SetYInfo(MakeInfo(0, 1, 0));
    // One z range serves both the surface and the scale beside it, so that a colour stands for the
    // same value in each. The low and high colours set on the two must stay equal for the same
    // reason.
    const CParamInfo z = MakeInfo(-1.2, 1.2, 0);
    surface->GetDescription().SetZInfo(z);
    auto* pSurface = Kept(std::move(surface));
    std::vector<GUI::ILightWidget*> widgets;
    for (int orientation = 0; orientation < 2; ++orientation)
    {
        auto* pMap = new CGUISurfaceColorMap(pSurface);
        // The maps start at x 8 and 144. The second ends at 272, and the scale follows at 280.
        pMap->SetPosition(Core::C2DPoint(8 + 136 * orientation, 8));
        pMap->GetGraphics().SetSize(Core::C2DSize(128, 96));
        CGUISurfaceColorMapDrawer& drawer = pMap->GetDrawer();
        drawer.SetLowColor(Graphics::RGBColor{10, 20, 120});
        drawer.SetHighColor(Graphics::RGBColor{250, 220, 40});
        drawer.SetOrientation(orientation);
        drawer.SetSampleRate(0.25f);
        widgets.push_back(pMap);
    }
    // The scale gets a kept copy, since z itself is a local that ends with this function.
    auto* pScale = new CGUIColorScaleViewer(Kept(std::make_unique<CParamInfo>(z)));
    pScale->SetPosition(Core::C2DPoint(280, 8));
    pScale->GetGraphics().SetSize(Core::C2DSize(12, 96));
    pScale->GetColorScaleGraphics().SetLowColor(Graphics::RGBColor{10, 20, 120});
    pScale->GetColorScaleGraphics().SetHighColor(Graphics::RGBColor{250, 220, 40});
    pScale->GetColorScaleGraphics().SetOrientation(1);
    widgets.push_back(pScale);
    return ShownColorMaps(300, 112, widgets);
}

const SnapshotScenes::Registration s_surface{"colormap-surface",
                                             "A surface colour map sampled at a quarter of its pixels, x to the "
                                             "right and x upwards, with its colour scale",
                                             Surface};

// Keeps the tick commands it is given; the scene runs the ticks itself.
class CSceneTimers : public System::ITimerProvider
{
public:
    // Nothing is stored or scheduled, so the maps advance only through the OnTick calls in
    // Sonograms.
    void AddTimer(int, Core::ICommand*) override {}
    void RemoveTimer(Core::ICommand* pCommand, bool destroy) override
    {
        // With destroy set, the command is handed over for deletion; otherwise it is left alone
        // and its owner must free it.
        if (destroy)
            delete pCommand;
    }
};

// The driven clock for the scene's ticks: taken (and released afterwards) unless a test drives it.
class CSceneClock
{
public:
    // Whether the clock was free is recorded once, before it is taken. Asking again in the
    // destructor would not tell the scene's own drive from one begun by a test.
    CSceneClock() : m_bOwn(!DarwinIsClockDriven())
    {
        if (m_bOwn)
            DarwinDriveClock(1000000000ull, 1, 1);
    }
    ~CSceneClock()
    {
        // A clock that was already driven on entry stays driven, so a test that set it keeps
        // control after the scene.
        if (m_bOwn)
            DarwinReleaseClock();
    }
    // A copy would carry the same flag and release the clock a second time.
    CSceneClock(const CSceneClock&) = delete;
    CSceneClock& operator=(const CSceneClock&) = delete;

private:
    bool m_bOwn;
};

// A level in dB over x in [0, 1] at tick k: two partials gliding up and down over a noise floor.
double SceneSpectrum(double x, int k)
{
    // The centre a stays within 0.05 to 0.45 and b within 0.55 to 0.85, so the two partials never
    // cross.
    const double a = 0.25 + 0.2 * std::sin(k * 0.11);
    const double b = 0.7 - 0.15 * std::sin(k * 0.07 + 1);
    // The floor ripples between -76 and -64 dB and drifts with k.
    const double floor = -70 + 6 * std::sin(x * 37 + k * 0.3);
    // Each partial is a parabola in dB. The first tops at -6 and falls by 900 * 0.01 = 9 dB at a
    // distance of 0.1, to -15; the second tops at -20 and falls by 15 dB over the same distance,
    // to -35.
    const double peak = std::max(-6 - 900 * (x - a) * (x - a), -20 - 1500 * (x - b) * (x - b));
    // Taking the larger value cuts off the parabolas, which would otherwise fall without limit.
    // Results stay between -76 and -6 dB, inside the -80 to 0 range given to the curve.
    return std::max(floor, peak);
}

// Horizontal and vertical sonograms after 80 ticks of 50 ms over a 3 s history; the horizontal one
// samples its curve at 48 steps.
NSWindow* Sonograms(const SnapshotScenes::Options&)
{
    // Declared first so that the clock is driven before any map is made and until the window has
    // been built.
    CSceneClock clock;
    // The provider is shared by every run of the scene and never deleted, because the maps receive
    // its address and may live on with their window.
    static auto* timers = new CSceneTimers;
    auto* pCurve = KeptCurve([](double x) { return SceneSpectrum(x, 0); }, -80, 0);
    std::vector<CGUICurveOverTimeColorMap*> maps;
    for (int orientation = 0; orientation < 2; ++orientation)
    {
        auto* pMap = new CGUICurveOverTimeColorMap(timers, pCurve);
        pMap->SetPosition(orientation == 0 ? Core::C2DPoint(8, 8) : Core::C2DPoint(176, 8));
        pMap->GetGraphics().SetSize(orientation == 0 ? Core::C2DSize(160, 96) : Core::C2DSize(96, 160));
        CGUICurveOverTimeColorMapDrawer& drawer = pMap->GetDrawer();
        drawer.SetLowColor(Graphics::RGBColor{0, 0, 40});
        drawer.SetHighColor(Graphics::RGBColor{255, 240, 120});
        drawer.SetOrientation(orientation);
        // The 80 ticks cover 80 * 50 = 4000 ms, longer than the 3000 ms history, so the run goes
        // on for a second after a full history has passed.
        drawer.SetDurationMs(3000);
        if (orientation == 0)
            pMap->GetViewer().GetXConfig().SetStepsCount(48);
        maps.push_back(pMap);
    }
    for (int k = 0; k < 80; ++k)
    {
        // The clock counts in nanoseconds, so this is 50 ms. Time moves first, then the curve
        // changes, and then both maps tick, so that each tick meets the new time and the new
        // spectrum.
        DarwinAdvanceClock(50ull * 1000000);
        // Both maps were given this one curve, so a single update feeds them the same spectrum.
        // The lambda copies k, which keeps it independent of the loop variable.
        pCurve->SetValue(Viewer3DSceneSupport::CFunctionCurve([k](double x) { return SceneSpectrum(x, k); }));
        for (CGUICurveOverTimeColorMap* pMap : maps)
            pMap->GetDrawer().OnTick();
    }
    // The maps are listed one by one because a vector of the derived pointers does not convert to
    // a vector of ILightWidget pointers.
    return ShownColorMaps(280, 176, {maps[0], maps[1]});
}

const SnapshotScenes::Registration s_sonogram{"colormap-sonograms",
                                              "Sonograms of a gliding spectrum after 80 ticks over a 3 s history, "
                                              "horizontal (48 samples) and vertical",
                                              Sonograms};
// Runs the same function again at the other scale; each run makes its own curve and maps and
// replays all the ticks.
const SnapshotScenes::Registration s_sonogram2{"colormap-sonograms-scale-2", "The sonograms at backing scale 2",
                                               Sonograms, 2};

} // namespace

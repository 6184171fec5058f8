// Scenes of the curve widgets: curve graphs in their three styles and two orientations, a curve
// grid with subdivisions, a grid, rulers and curve scales, as an editor shows spectra.

#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/CGUIGrid.h"
#include "Vantry/DataModel/GUIWidgets/CGUIRuler.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Math/CConstantFunction.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace Vantry;
using namespace Vantry::DataModel::GUIWidgets;
using DataModel::Objects::CParamInfo;

namespace {

// A spectrum-like curve: levels from -60 to 0 dB over 0 to 20 kHz.
class CSpectrum : public Math::CConstantFunction
{
public:
    // Maps 0 to 20 kHz onto t from 0 to 1, builds a shape from it and scales that to dB. At 6 kHz
    // t is 0.3, the hump is at its full 0.3, the shape comes to about 0.72 and the level to about
    // -16.8 dB.
    double GetValue(double x) const override
    {
        const double t = x / 20;
        // The terms add up to at most 0.45 + 0.3 + 0.15 = 0.9 and at least 0.15, so levels stay
        // between -51 and -6 dB, within the curve's -60 to 0 axis. The factor (1 - t) fades the
        // ripple out towards 20 kHz. Changing a weight means checking these bounds again.
        const double shape =
            0.45 + 0.3 * std::exp(-40 * (t - 0.3) * (t - 0.3)) + 0.15 * std::sin(t * 23) * (1 - t) - 0.3 * t;
        return -60 + 60 * shape;
    }
    Math::IFunction* Clone() const override { return new CSpectrum(*this); }
};

// A curve kept for the life of the process, as the windows may outlive a test's scope.
DataModel::Objects::CCaptureCurve* KeptCurve()
{
    // The list is never deleted, so its curves are not destroyed at exit. Growing it moves only
    // the owning pointers, not the curves, so addresses returned earlier stay valid.
    static auto* kept = new std::vector<std::unique_ptr<DataModel::Objects::CCaptureCurve>>;
    auto curve = std::make_unique<DataModel::Objects::CCaptureCurve>(new CSpectrum, true);
    // The axis matches the division by 20 in CSpectrum::GetValue; a different upper end would need
    // a change in both places.
    CParamInfo x(DataModel::Objects::eParamTypeReal, "Frequency", "kHz", nullptr, nullptr, 0, 20, 0);
    CParamInfo y(DataModel::Objects::eParamTypeReal, "Level", "dB", nullptr, nullptr, -60, 0, -30);
    curve->GetDescription().SetXInfo(x);
    curve->GetDescription().SetYInfo(y);
    kept->push_back(std::move(curve));
    return kept->back().get();
}

// Keeps a param description for the life of the process, because the grid and rulers are given
// only its address. A null unit means that none is supplied.
const CParamInfo* KeptInfo(double min, double max, double defaultValue, const char* unit)
{
    static auto* kept = new std::vector<std::unique_ptr<CParamInfo>>;
    kept->push_back(std::make_unique<CParamInfo>(DataModel::Objects::eParamTypeReal, "p", unit, nullptr, nullptr, min,
                                                 max, defaultValue));
    return kept->back().get();
}

// The window with a light-grey ground of the size holding the widgets (owned), or null.
NSWindow* Shown(double width, double height, const std::vector<GUI::ILightWidget*>& widgets)
{
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    auto* pGround = new Graphics::CColorDrawer(Graphics::RGBColor{246, 246, 242}, true);
    pGround->SetSize(Core::C2DSize(static_cast<int>(width), static_cast<int>(height)));
    auto* pRoot = new GUI::LightWidgets::CGraphicsLightWidget(pGround, true);
    // Widgets are added in list order, so a caller that stacks them should list the lower one
    // first, as Spectrum does with its grid and graph.
    for (GUI::ILightWidget* pWidget : widgets)
        pRoot->AddChild(pWidget, true, nullptr);
    static auto* kept = new std::vector<std::unique_ptr<GUI::CLightWidgetAdapter>>;
    // Stored before the view is created, since the adapter must outlive this call along with the
    // window. It remains in the list even if the creation fails.
    kept->push_back(std::make_unique<GUI::CLightWidgetAdapter>(pRoot, true));
    if (!kept->back()->CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
    {
        // The caller receives null and has no handle on the window, so it has to be closed here.
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    return static_cast<NSWindow*>(window);
}

CGUICurveViewer* Graph(int x, int y, int w, int h, CCurveGraphics::EGraphStyle style, bool vertical, bool antialias,
                       Graphics::RGBColor color)
{
    // Each graph gets its own new curve, but all of them follow the same formula and axes, so
    // graphs made here differ only in how they are drawn.
    auto* pGraph = new CGUICurveViewer(KeptCurve());
    pGraph->SetPosition(Core::C2DPoint(x, y));
    pGraph->GetGraphics().SetSize(Core::C2DSize(w, h));
    pGraph->GetViewer().SetVertical(vertical);
    CCurveGraphics& graphics = pGraph->GetCurveGraphics();
    graphics.SetGraphStyle(style);
    graphics.SetAntiAlias(antialias);
    graphics.SetLineWidth(style == CCurveGraphics::kCurve ? 1.5 : 1.0);
    graphics.SetColor(color);
    // Only the filled style is made translucent; the others keep the opacity they start with.
    if (style == CCurveGraphics::kFilled)
        graphics.SetOpacity(0.6);
    return pGraph;
}

// Three styles across, horizontal above and vertical below.
NSWindow* GraphStyles(bool antialias)
{
    std::vector<GUI::ILightWidget*> widgets;
    // Styles and colours are matched by index, so the two arrays must keep the same order and
    // length.
    const CCurveGraphics::EGraphStyle styles[] = {CCurveGraphics::kCurve, CCurveGraphics::kBarGraph,
                                                  CCurveGraphics::kFilled};
    const Graphics::RGBColor colors[] = {{20, 60, 200}, {200, 80, 20}, {30, 150, 60}};
    for (int i = 0; i < 3; ++i)
    {
        // The horizontal graphs start at x 8, 112 and 216, and the last ends at 312, 8 short of
        // the right edge.
        widgets.push_back(Graph(8 + 104 * i, 8, 96, 64, styles[i], false, antialias, colors[i]));
        // The vertical graph swaps width and height. Its offset of 24 is 8 plus half of 96 - 64,
        // which centres it below the horizontal one.
        widgets.push_back(Graph(24 + 104 * i, 80, 64, 96, styles[i], true, antialias, colors[i]));
    }
    return Shown(320, 184, widgets);
}

// A registration takes a function of the options alone, so this wrapper and the next one each fix
// the antialias argument.
NSWindow* GraphStylesAntialiased(const SnapshotScenes::Options&)
{
    return GraphStyles(true);
}

NSWindow* GraphStylesAliased(const SnapshotScenes::Options&)
{
    return GraphStyles(false);
}

const SnapshotScenes::Registration s_styles{"curve-graph-styles",
                                            "Curve graphs: line, bars and fill, horizontal and vertical, antialiased",
                                            GraphStylesAntialiased};
const SnapshotScenes::Registration s_styles2{"curve-graph-styles-scale-2",
                                             "The curve graph styles at backing scale 2", GraphStylesAntialiased, 2};
const SnapshotScenes::Registration s_aliased{"curve-graph-styles-aliased",
                                             "Curve graphs: line, bars and fill, horizontal and vertical, without "
                                             "antialiasing",
                                             GraphStylesAliased};
const SnapshotScenes::Registration s_aliased2{"curve-graph-styles-aliased-scale-2",
                                              "The curve graph styles without antialiasing at backing scale 2",
                                              GraphStylesAliased, 2};

// A spectrum over its curve grid, with a frequency scale below and a level scale beside it.
NSWindow* Spectrum(const SnapshotScenes::Options&)
{
    // The grid and both rulers share this curve, while Graph makes one of its own. They line up
    // because both curves carry the same axes and formula.
    DataModel::Objects::CCaptureCurve* pCurve = KeptCurve();
    auto* pGrid = new CGUICurveGridViewer(pCurve);
    pGrid->SetPosition(Core::C2DPoint(68, 8));
    // The sizes are one more than a multiple of the spacing: 240 = 4 * 60 and 120 = 6 * 20. Five
    // and seven evenly spaced lines, ends included, thus fall on whole pixels. Change the sizes
    // and step counts together.
    pGrid->GetGraphics().SetSize(Core::C2DSize(241, 121));
    pGrid->GetViewer().GetXConfig().SetStepsCount(5);
    pGrid->GetViewer().GetYConfig().SetStepsCount(7);
    CGridGraphics& grid = pGrid->GetGridGraphics();
    grid.SetColor(Graphics::RGBColor{170, 170, 170});
    grid.SetSubdivColor(Graphics::RGBColor{215, 215, 215});
    grid.SetOriginColor(Graphics::RGBColor{110, 110, 110});
    grid.SetXSubdivCount(1);
    grid.SetYSubdivCount(1);
    // Uses the same rectangle as the grid; if either moves, the curve no longer matches its grid
    // lines.
    auto* pGraph = Graph(68, 8, 241, 121, CCurveGraphics::kCurve, false, true, Graphics::RGBColor{20, 60, 200});
    auto* pXScale = new CGUIXCurveRuler(pCurve);
    // Shares the grid's left edge and width, so that values stand below their grid lines, 3 under
    // the grid's end at 129.
    pXScale->SetPosition(Core::C2DPoint(68, 132));
    pXScale->GetGraphics().SetSize(Core::C2DSize(241, 16));
    pXScale->GetViewer().GetXConfig().SetStepsCount(3);
    auto* pYScale = new CGUIYCurveRuler(pCurve);
    pYScale->SetPosition(Core::C2DPoint(0, 8));
    pYScale->GetGraphics().SetSize(Core::C2DSize(64, 121));
    // Fewer steps than the grid's seven. Counting both ends, four over -60 to 0 dB are 20 dB
    // apart, so each meets a line of the 10 dB grid.
    pYScale->GetViewer().GetYConfig().SetStepsCount(4);
    // The two rulers have different types, so the list holds pointers to their common graphics
    // type and one loop can colour both.
    for (CGUIRulerGraphics* pRuler : {&pXScale->GetRulerGraphics(), &pYScale->GetRulerGraphics()})
        pRuler->SetColor(Graphics::RGBColor{60, 60, 60});
    return Shown(340, 156, {pGrid, pGraph, pXScale, pYScale});
}

const SnapshotScenes::Registration s_spectrum{"curve-grid-scales",
                                              "A curve over its curve grid with subdivisions, the x scale below and "
                                              "the y scale beside it",
                                              Spectrum};

// A grid over two param descriptions, and rulers in both orientations.
NSWindow* GridAndRulers(const SnapshotScenes::Options&)
{
    auto* pGrid = new CGUIGrid(KeptInfo(-1, 1, 0, nullptr), KeptInfo(0, 1, 0.25, nullptr));
    pGrid->SetPosition(Core::C2DPoint(56, 8));
    // As in Spectrum, the size is a multiple plus one: 160 = 8 * 20 for nine steps across and 100
    // = 4 * 25 for five up.
    pGrid->GetGraphics().SetSize(Core::C2DSize(161, 101));
    pGrid->GetXConfig().SetStepsCount(9);
    pGrid->GetYConfig().SetStepsCount(5);
    CGridGraphics& grid = pGrid->GetGridGraphics();
    grid.SetColor(Graphics::RGBColor{160, 160, 200});
    grid.SetOriginColor(Graphics::RGBColor{200, 40, 40});
    // The ruler gets a description of its own, with a unit. Its range must repeat that of the
    // grid's x axis, or its values would not match the lines above.
    auto* pHorizontal = new CGUIRuler(KeptInfo(-1, 1, 0, "V"));
    pHorizontal->SetPosition(Core::C2DPoint(56, 112));
    pHorizontal->GetGraphics().SetSize(Core::C2DSize(161, 16));
    pHorizontal->GetConfig().SetStepsCount(3);
    auto* pVertical = new CGUIRuler(KeptInfo(0, 1, 0.25, nullptr));
    // Ends at x 52, 4 left of the grid, and shares the grid's top and height so that its five
    // steps line up with the grid's five.
    pVertical->SetPosition(Core::C2DPoint(4, 8));
    pVertical->GetGraphics().SetSize(Core::C2DSize(48, 101));
    pVertical->GetRulerGraphics().SetOrientation(1);
    pVertical->GetConfig().SetStepsCount(5);
    return Shown(228, 132, {pGrid, pHorizontal, pVertical});
}

const SnapshotScenes::Registration s_grid{"curve-grid-and-rulers",
                                          "A grid over two descriptions, with a horizontal and a vertical ruler",
                                          GridAndRulers};

} // namespace

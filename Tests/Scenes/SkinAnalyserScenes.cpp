// A spectrum built from a skin document: two curve graphs over a curve grid, with a level scale
// beside them and a frequency scale below, bound by identifier to two curves of the skin's model.

#include "Support/AppKitTestSupport.h"
#include "Support/SkinAnalyserScene.h"
#include "Support/SnapshotScenes.h"

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Math/CConstantFunction.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace SkinAnalyserScene {

using namespace Vantry;

namespace {

// A level in dB over 0 to 20 kHz with one peak.
class CPeakSpectrum : public Math::CConstantFunction
{
public:
    CPeakSpectrum(double peakHz, double floorDb)
        : m_PeakHz(peakHz)
        , m_FloorDb(floorDb)
    {}
    // Adds a bell-shaped peak to the floor and tilts the whole down by 10 dB over 20 kHz. With a
    // floor of -54 and a peak at 8000, the level at the peak is -6 - 4 = -10 dB. Far from the peak
    // it nears the floor, and at 20000 it comes to about -64, below the -60 where the curve's Y
    // range starts.
    double GetValue(double x) const override
    {
        // 400 Hz is the distance at which the bell falls to 1/e, about 0.37 of its height.
        const double d = (x - m_PeakHz) / 400.0;
        return m_FloorDb + (-6.0 - m_FloorDb) * std::exp(-d * d) - 10.0 * x / 20000.0;
    }
    // The caller gets a new object with the same peak and floor, and has to delete it.
    Math::IFunction* Clone() const override { return new CPeakSpectrum(*this); }

private:
    double m_PeakHz;
    double m_FloorDb;
};

// Wraps the function in a curve with named axes, 0 to 20000 Hz across and -60 to 0 dB up. The
// scales and grids in the skin documents name just a curve id and give no range, so the ranges
// belong here.
DataModel::Objects::CCaptureCurve* NewSpectrumCurve(double peakHz, double floorDb)
{
    auto* pCurve = new DataModel::Objects::CCaptureCurve(new CPeakSpectrum(peakHz, floorDb), true);
    DataModel::Objects::CParamInfo x(DataModel::Objects::eParamTypeReal, "Frequency", "Hz", nullptr, nullptr, 0, 20000,
                                     0);
    DataModel::Objects::CParamInfo y(DataModel::Objects::eParamTypeReal, "Level", "dB", nullptr, nullptr, -60, 0, -60);
    pCurve->GetDescription().SetXInfo(x);
    pCurve->GetDescription().SetYInfo(y);
    return pCurve;
}

NSWindow* BuildAnalyserSkin(const SnapshotScenes::Options&)
{
    // The built skin holds the model and the widgets behind the window, so it is kept for the
    // process rather than for this call.
    static auto* kept = new std::vector<std::unique_ptr<SBuiltSkin>>;
    kept->push_back(std::make_unique<SBuiltSkin>(nullptr, nullptr));
    SBuiltSkin& skin = *kept->back();
    AppEngine::CSkinModel& model = skin.skinData.GetSkinModel();
    // The ids are listed first, because AddCurve below is handed this same list along with each
    // curve.
    for (const char* pId : {kCurve0, kCurve1})
        model.GetReferencedIds().AddId(pId);
    model.AddCurve(kCurve0, NewSpectrumCurve(kPeakHz, -54.0), &model.GetReferencedIds(), 1);
    // The second peak is placed from the first, so the two stay apart if the constant changes: for
    // a first peak of 1000 Hz it would be at 7000 Hz.
    model.AddCurve(kCurve1, NewSpectrumCurve(2 * kPeakHz + 5000.0, -48.0), &model.GetReferencedIds(), 1);
    // The curves are in the model before the document is parsed, as its elements refer to them by
    // id.
    return ShowSkin(skin, Document(), kWidth, kHeight);
}

// The other display elements, each bound to the model's level param, curves or surface.
NSWindow* BuildDisplayElementsSkin(const SnapshotScenes::Options&)
{
    static auto* kept = new std::vector<std::unique_ptr<SBuiltSkin>>;
    kept->push_back(std::make_unique<SBuiltSkin>(nullptr, nullptr));
    SBuiltSkin& skin = *kept->back();
    AppEngine::CSkinModel& model = skin.skinData.GetSkinModel();
    // The list also takes ids whose objects come from the document: level and surface are declared
    // in its MODEL element, and level.info is what the rulers, the colour scale and the grid ask
    // for.
    for (const char* pId : {kCurve0, kCurve1, "level", "level.info", "surface"})
        model.GetReferencedIds().AddId(pId);
    model.AddCurve(kCurve0, NewSpectrumCurve(kPeakHz, -54.0), &model.GetReferencedIds(), 1);
    model.AddCurve(kCurve1, NewSpectrumCurve(2 * kPeakHz + 5000.0, -48.0), &model.GetReferencedIds(), 1);
    // The XY graph pairs the two spectra, curve0 across and curve1 up. The map of a curve over
    // time is declared paused. The other elements read the level param's info or the surface.
    const char* pDocument = R"X(<SKIN>
  <MODEL><PARAM id="level" min="-60" max="0" default="-30"/><SURFACE id="surface"/></MODEL>
  <COLUMN text_color="#3C3C3C" spacing="4">
    <ROW spacing="4">
      <RULER param_info_id="level.info" width="140" height="16" positions_count="4"/>
      <RULER param_info_id="level.info" orientation="vertical" width="40" height="84" positions_count="4"/>
      <COLOR_SCALE param_info_id="level.info" orientation="vertical" width="16" height="84" low_color="#000040"
                   high_color="#FFE000"/>
      <GRID x_param_info_id="level.info" y_param_info_id="level.info" width="84" height="84" x_positions_count="5"
            y_positions_count="5" color="#AAAAAA" origin_color="#C83232" x_subdiv_count="1" subdiv_color="#E0E0E0"/>
    </ROW>
    <ROW spacing="4">
      <XY_CURVES_GRAPH x_curve_id="spectrum.curve0" y_curve_id="spectrum.curve1" width="84" height="84"
                       graph_style="curve" color="#143CC8" positions_count="256"/>
      <CURVE_OVER_TIME_COLOR_MAP curve_id="spectrum.curve0" width="84" height="84" paused="1"/>
      <SURFACE_COLORMAP_2DPLOT surface_id="surface" width="84" height="84" low_color="#102060" high_color="#F0F0A0"/>
      <CURVE_GRAPH curve_id="spectrum.curve1" width="84" height="84" graph_style="filled" color="#C85014"
                   pen_style="dash"/>
    </ROW>
  </COLUMN>
</SKIN>)X";
    // The wider row needs 4 * 84 + 3 * 4 = 348 and the two rows 84 + 4 + 84 = 172 in height, so
    // 360 x 196 holds them.
    return ShowSkin(skin, pDocument, 360, 196);
}

const SnapshotScenes::Registration s_displayElements{
    "display-elements-skin",
    "Rulers, a colour scale, a grid, XY curves, the colour maps and a filled graph built from a skin",
    BuildDisplayElementsSkin};
const SnapshotScenes::Registration s_displayElements2{
    "display-elements-skin-scale-2", "The display elements skin at backing scale 2", BuildDisplayElementsSkin, 2};

const SnapshotScenes::Registration s_analyserSkin{
    "analyser-skin", "A spectrum skin: two curve graphs over a curve grid between a level and a frequency scale",
    BuildAnalyserSkin};
const SnapshotScenes::Registration s_analyserSkin2{"analyser-skin-scale-2", "The spectrum skin at backing scale 2",
                                                   BuildAnalyserSkin, 2};

} // namespace

// Sets up the parser, the model data and the element handler so that they share one log. The timer
// and invoker may be passed as null, as the scenes do.
SBuiltSkin::SBuiltSkin(System::ITimerProvider* pTimer, System::IThreadInvoker* pInvoker)
    : skinData(pTimer, pInvoker, nullptr, nullptr, &log)
{
    parser.SetRootElementName("");
    // The null after the skin data is the place of the resources manager. A scene that needs
    // images has to replace this handler, as the control elements scene does.
    pHandler = std::make_unique<AppEngine::CSkinUIElementsHandler>(&log, &parser, &skinData, nullptr, nullptr);
    RegisterSkinRoot(*pHandler);
}

// Takes things down in a fixed order, whatever the order of the member declarations: the skin data
// is reset while the handler and the widgets still exist, then the handler goes, then the adapter
// with its view.
SBuiltSkin::~SBuiltSkin()
{
    skinData.Reset();
    pHandler.reset();
    pAdapter.reset();
}

// Parses the document into a root widget and shows it in a new borderless window. The skin must
// outlive the window, since it owns the adapter. Null means that the parsing or the creation of
// the view failed, and the window is closed by then.
NSWindow* ShowSkin(SBuiltSkin& skin, const std::string& document, int width, int height)
{
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    auto* pGround = new Graphics::CColorDrawer(Graphics::RGBColor{246, 246, 242}, true);
    pGround->SetSize(Core::C2DSize(width, height));
    auto* pRoot = new GUI::LightWidgets::CGraphicsLightWidget(pGround, true);
    skin.pRoot = pRoot;
    skin.pAdapter = std::make_unique<GUI::CLightWidgetAdapter>(pRoot, true);
    AppEngine::CSkinUIElementsHandler::CHandlerState state;
    // The container has to be set before parsing, as it tells the handler where to put the widgets
    // it builds.
    state.windowContext.pLightContainer = pRoot;
    skin.pHandler->SetState(state);
    const bool built = skin.parser.ParseString(document.c_str());
    // A document that didn't parse stops here without a native view being made. Otherwise the view
    // is created once the widget tree is complete.
    if (!built || !skin.pAdapter->CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
    {
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    return static_cast<NSWindow*>(window);
}

std::string Document(const char* pCurve0, const char* pCurve1)
{
    // The graphs lie over the grid; the level scale sits left of them and the frequency scale
    // below, shifted by the level scale's width.
    std::string text = R"X(<SKIN>
  <COLUMN text_color="#3C3C3C">
    <ROW>
      <CURVE_YSCALE curve_id="spectrum.curve0" width="56" height="121" y_positions_count="4" content="{value} {unit}"/>
      <LAYER_STACK>
        <CURVE_GRID curve_id="spectrum.curve0" width="241" height="121" color="#AAAAAA" subdiv_color="#D7D7D7"
                    origin_color="#6E6E6E" x_positions_count="5" y_positions_count="7" x_subdiv_count="1"
                    y_subdiv_count="1"/>
        <CURVE_GRAPH curve_id="spectrum.curve0" width="241" height="121" color="#143CC8" line_width="1.5"/>
        <CURVE_GRAPH curve_id="spectrum.curve1" width="241" height="121" color="#C85014"/>
      </LAYER_STACK>
    </ROW>
    <ROW>
      <CELL width="56" height="16"/>
      <CURVE_XSCALE curve_id="spectrum.curve0" width="241" height="16" x_positions_count="3" content="{value} {unit}"/>
    </ROW>
  </COLUMN>
</SKIN>)X";
    // Puts the caller's ids in place of the ones in the text, which works as long as the two
    // constants match the ids written there. The search resumes one character after the last
    // match, so replacing an id with itself still moves on.
    for (const auto& [pFrom, pTo] : {std::pair<std::string, const char*>{kCurve0, pCurve0}, {kCurve1, pCurve1}})
        for (std::size_t at = text.find(pFrom); at != std::string::npos; at = text.find(pFrom, at + 1))
            text.replace(at, pFrom.size(), pTo);
    return text;
}

} // namespace SkinAnalyserScene

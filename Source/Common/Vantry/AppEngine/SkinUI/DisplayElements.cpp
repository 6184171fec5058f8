// The display elements: rulers, the colour scale, grids, curve graphs, curve scales and colour
// maps, each a windowless widget connected to its model objects by identifier.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/ElementValuePublication.h"
#include "Vantry/AppEngine/SkinUI/ParamViewerConfigReaders.h"
#include "Vantry/AppEngine/SkinUI/SkinUIRounding.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/DataModel/GUIWidgets/CGUIColorScaleViewer.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveOverTimeColorMap.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/CGUIGrid.h"
#include "Vantry/DataModel/GUIWidgets/CGUIRuler.h"
#include "Vantry/DataModel/GUIWidgets/CGUISurfaceColorMap.h"
#include "Vantry/DataModel/GUIWidgets/CXYCurvesViewer.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/AppEngine/SkinUI/PublishedPropertyWrappers.h"
#include "Vantry/Graphics/CTextDrawer.h"

#include <climits>
#include <cstring>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;
namespace GW = DataModel::GUIWidgets;

namespace {

using Shape = SElementValueShape;

// Counts are published with limits held as doubles. A double represents INT_MAX exactly, so the
// upper limit loses nothing in the conversion.
constexpr double kMaxCount = static_cast<double>(INT_MAX);

// Unpacks a colour whose red is in the lowest byte, then green, then blue. 0x00FF8040 gives red
// 64, green 128 and blue 255. The top byte is ignored.
Graphics::RGBColor PackedColor(std::uint32_t packed)
{
    Graphics::RGBColor color;
    color.red = static_cast<std::uint8_t>(packed & 0xFF);
    color.green = static_cast<std::uint8_t>((packed >> 8) & 0xFF);
    color.blue = static_cast<std::uint8_t>((packed >> 16) & 0xFF);
    return color;
}

// Looks the attribute's text up in a small table by exact, case-sensitive comparison. An absent
// attribute and an unknown word both end in the solid pen, and nothing is reported for the unknown
// word.
GW::EPenStyle ReadPenStyle(const IConstNamedAttributes& attributes, const char* pName)
{
    static const struct
    {
        const char* pWord;
        GW::EPenStyle style;
    } kStyles[] = {{"dash", GW::kPenDash},
                   {"dot", GW::kPenDot},
                   {"dash_dot", GW::kPenDashDot},
                   {"dash_dot_dot", GW::kPenDashDotDot}};
    if (const char* pText = attributes.GetValue(pName))
        for (const auto& entry : kStyles)
            if (std::strcmp(pText, entry.pWord) == 0)
                return entry.style;
    return GW::kPenSolid;
}

// "fast" 4, anything else 6.
int ReadAntiAliasMode(const IConstNamedAttributes& attributes)
{
    return AttributeEquals(attributes, "anti_alias_mode", "fast") ? 4 : 6;
}

// On is the default: only a value that IsAttributeFalse recognises switches the flag off. The
// "paused" attribute of the colour map over time is read the other way round, with
// IsAttributeTrue.
bool ReadOnFlag(const IConstNamedAttributes& attributes, const char* pName)
{
    return !IsAttributeFalse(attributes, pName);
}

// The size in skin units from "width" and "height" (-1 or absent: not given, the start value
// stays), the drawer sized to it in pixels, and the flags InsertWidget takes.
struct SElementSize
{
    Core::C2DSize size;
    bool widthNotGiven = true;
    bool heightNotGiven = true;
};

// Overlays the given dimensions on the start size, each on its own. With a start of 0 by 16 and
// only width="200", the result is 200 by 16, with widthNotGiven false and heightNotGiven true. A
// size of 0 counts as given.
SElementSize ReadElementSize(const IConstNamedAttributes& attributes, Core::C2DSize start)
{
    // Only the size is initialised here; both flags keep their default of true until a usable
    // value is found.
    SElementSize result{start};
    // Any negative size counts as not given: a negative drawing area has no meaning.
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    if (width >= 0)
    {
        result.size.SetWidth(width);
        result.widthNotGiven = false;
    }
    if (height >= 0)
    {
        result.size.SetHeight(height);
        result.heightNotGiven = false;
    }
    return result;
}

// Converts skin units to the pixels the drawer works in: 100 by 20 at a scale of 1.5 becomes 150
// by 30. The elements still pass the unscaled size to InsertWidget, so the two must not be mixed
// up.
void SizeDrawer(Graphics::I2DGraphics& drawer, const Core::C2DSize& size, double scale)
{
    drawer.SetSize(Core::C2DSize(RoundSkinValue(size.GetWidth() * scale), RoundSkinValue(size.GetHeight() * scale)));
}

// Publishes the drawer's two extra pixel counts. Their parameters get a getter and the change
// event but no setter, so they follow the drawer and offer no way to write to it. Each parameter
// is given the drawer's address, so the drawer has to stay alive as long as the parameter uses it.
template <class CExtraPixelsParam, class Drawer>
bool PublishExtraPixels(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes, Drawer& drawer)
{
    const Shape shape{DataModel::Objects::eParamTypeInteger, 0.0, kMaxCount};
    bool result =
        PublishElementValue(handler, attributes, "x_extra_pixels", shape, "", drawer.GetXExtraPixels(), [&drawer] {
            return new CExtraPixelsParam(&drawer, &Drawer::GetXExtraPixels, &drawer.GetExtraPixelsChangedEvent());
        });
    // The call stands to the left of && so that the y value is published even when publishing the
    // x value failed. Swapping the operands would skip it.
    result = PublishElementValue(handler, attributes, "y_extra_pixels", shape, "", drawer.GetYExtraPixels(),
                                 [&drawer] {
                                     return new CExtraPixelsParam(&drawer, &Drawer::GetYExtraPixels,
                                                                  &drawer.GetExtraPixelsChangedEvent());
                                 }) &&
             result;
    return result;
}

// Publishes the anti-aliasing switch as a parameter that can be read and written. The start value
// comes from the drawer, so SetAntiAlias must already have been called with the attribute's value.
template <class CAntiAliasParam, class Drawer>
bool PublishAntiAlias(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes, Drawer& drawer)
{
    return PublishElementValue(handler, attributes, "anti_alias",
                               Shape{DataModel::Objects::eParamTypeBoolean, 0.0, 1.0, "Off;On", Shape::kObjectInfo},
                               "anti_alias", drawer.IsAntiAlias() ? 1.0 : 0.0, [&drawer] {
                                   return new CAntiAliasParam(&drawer, &Drawer::IsAntiAlias, &Drawer::SetAntiAlias);
                               });
}

// The text of the labels of the three rulers: colour, font and value format.
bool ReadScaleLabels(CSkinUIElementsHandler& handler, GW::CGUIRulerGraphics& drawer,
                     const IConstNamedAttributes& attributes)
{
    // Only the value format is read here. The callers set the colour and the font on the drawer
    // themselves.
    return handler.GetModelFactory().ReadValueFormat(drawer.GetValueText(), attributes);
}

} // namespace

// Shows the pattern the other elements follow: create the widget, queue its connection, read the
// viewer configuration, set up the drawer from the attributes, size the drawer in pixels and
// insert the widget. The ruler differs in having a natural height, which is used when the skin
// gives none.
bool CSkinUIElementsHandler::OnRulerStart(const IConstNamedAttributes& attributes)
{
    // Has to come first, because the colour and font used further down are taken from the
    // handler's current text state.
    ApplyTextAttributes(attributes, false);
    // Factor from skin units to pixels. A scaling of 2 with a current scale factor of 1.5 gives 3,
    // so a margin of 10 units takes 30 pixels.
    const double scale = GetScaling() * GetCurrentScaleFactor();
    // Every path below reaches InsertWidget with this pointer. An early return added in between
    // would leave the widget created but never inserted.
    auto* pWidget = new GW::CGUIRuler();
    GW::CGUIRulerGraphics& drawer = pWidget->GetRulerGraphics();

    // The model object is known only by its identifier at this point, so the connection is queued
    // and not made here.
    QueueConnectCommand("param_info_id", pWidget->GetConfig(), attributes);
    bool result = ReadParamViewerConfig(*this, pWidget->GetConfig(), attributes, nullptr);
    // Each reader is called before the earlier result is looked at, so one bad attribute does not
    // stop the rest from being read, while the failure still reaches the return value.
    result = ReadScaleLabels(*this, drawer, attributes) && result;
    Graphics::CTextDrawer& labels = drawer.GetTextDrawer();
    result = ReadTextLayoutAttributes(labels, attributes) && result;

    const Graphics::RGBColor textColor = PackedColor(GetCurrentTextColor());
    drawer.SetColor(GetColorAttribute(attributes, "color", textColor));
    const bool vertical = AttributeEquals(attributes, "orientation", "vertical");
    if (vertical)
        drawer.SetOrientation(1);
    // This is a copy of the drawer's options. The changes below take effect only through the
    // SetTextOptions call that follows them.
    Graphics::TextOptions options = labels.GetTextOptions();
    // The default alignment applies only across the ruler's direction: end for a vertical ruler,
    // start for a horizontal one. If the skin has the attribute, the value already read by
    // ReadTextLayoutAttributes must stand.
    if (vertical && !attributes.GetValue("text_h_align"))
        options.horizontalAlignment = Graphics::TextOptions::kAlignEnd;
    if (!vertical && !attributes.GetValue("text_v_align"))
        options.verticalAlignment = Graphics::TextOptions::kAlignStart;
    labels.SetTextOptions(options);
    // The margin for the ruler's own direction wins, then the general "margin", then 0. A vertical
    // ruler with margin="4" and h_margin="9" takes 4, which is 6 pixels at a scale of 1.5.
    const double margin = GetDoubleAttribute(attributes, vertical ? "v_margin" : "h_margin",
                                             GetDoubleAttribute(attributes, "margin", 0.0));
    drawer.SetTextMargin(RoundSkinValue(margin * scale));
    // Centring is taken from the alignment along the ruler, which is the other attribute than the
    // one given a default above.
    drawer.SetTextCentered(AttributeEquals(attributes, vertical ? "text_v_align" : "text_h_align", "center"));
    // The font must be set before FitTextHeight, since the height of a label depends on it.
    drawer.SetFont(GetCurrentFont().font);

    // The natural size: no width and the height of one label.
    drawer.FitTextHeight();
    Core::C2DSize natural;
    // FitTextHeight leaves the size in pixels, but ReadElementSize expects skin units and
    // SizeDrawer multiplies by the scale again. A label 24 pixels high at a scale of 1.5 becomes
    // 16 units here and 24 pixels again later. The test on the scale prevents a division by zero.
    if (scale > 0.0)
        natural = Core::C2DSize(RoundSkinValue(drawer.GetSize().GetWidth() / scale),
                                RoundSkinValue(drawer.GetSize().GetHeight() / scale));
    const SElementSize size = ReadElementSize(attributes, natural);
    SizeDrawer(drawer, size.size, scale);
    // The height is reported as given even if the skin has none, because the natural height has
    // taken its place; a missing width is still passed on as missing. InsertWidget stands before
    // && so that the widget is inserted even after an attribute could not be read.
    return InsertWidget(pWidget, attributes, false, size.size, size.widthNotGiven, false, true, true) && result;
}

// Sets up a scale running between two colours for one parameter. There is no natural size here, so
// a missing width or height is passed on to InsertWidget as not given.
bool CSkinUIElementsHandler::OnColorScaleStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = GetScaling() * GetCurrentScaleFactor();
    auto* pWidget = new GW::CGUIColorScaleViewer();
    GW::CColorScaleGraphics& drawer = pWidget->GetColorScaleGraphics();

    QueueConnectCommand("param_info_id", pWidget->GetConfig(), attributes);
    const bool result = ReadParamViewerConfig(*this, pWidget->GetConfig(), attributes, nullptr);
    // Without colour attributes the scale runs from black to white; the current text colour plays
    // no part.
    drawer.SetLowColor(GetColorAttribute(attributes, "low_color", Graphics::RGBColor{0, 0, 0}));
    drawer.SetHighColor(GetColorAttribute(attributes, "high_color", Graphics::RGBColor{255, 255, 255}));
    if (AttributeEquals(attributes, "orientation", "vertical"))
        drawer.SetOrientation(1);

    const SElementSize size = ReadElementSize(attributes, Core::C2DSize());
    SizeDrawer(drawer, size.size, scale);
    return InsertWidget(pWidget, attributes, false, size.size, size.widthNotGiven, size.heightNotGiven, true, true) &&
           result;
}

// The two directions are independent: each has its own parameter information, and a direction
// without one has its lines switched off. Colour and line width are inherited from the main lines
// by the origin and subdivision lines.
bool CSkinUIElementsHandler::OnGridStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = GetScaling() * GetCurrentScaleFactor();
    auto* pWidget = new GW::CGUIGrid(nullptr, nullptr);
    GW::CGridGraphics& drawer = pWidget->GetGridGraphics();

    bool result = true;
    // What counts is whether the attribute is present. Its identifier is not checked here.
    const bool hasX = attributes.GetValue("x_param_info_id") != nullptr;
    const bool hasY = attributes.GetValue("y_param_info_id") != nullptr;
    if (hasX)
    {
        // The prefix turns "param_info_id" into "x_param_info_id", the attribute tested above, and
        // the configuration is read with the same prefix.
        QueueConnectCommand("param_info_id", pWidget->GetXConfig(), attributes, "x_");
        result = ReadParamViewerConfig(*this, pWidget->GetXConfig(), attributes, "x_") && result;
    }
    else
        drawer.SetXLinesEnabled(false);
    if (hasY)
    {
        QueueConnectCommand("param_info_id", pWidget->GetYConfig(), attributes, "y_");
        result = ReadParamViewerConfig(*this, pWidget->GetYConfig(), attributes, "y_") && result;
    }
    else
        drawer.SetYLinesEnabled(false);
    // This is only a warning. The result stays unchanged and the grid is still inserted, with its
    // lines off in both directions.
    if (!hasX && !hasY)
    {
        const char* pElement = GetParser().GetCurrentElementName();
        // The element name can be null, and a std::string must not be built from a null pointer,
        // so an empty text takes its place.
        const std::string warning =
            std::string(pElement ? pElement : "") + ", not connected to any parameter information (x or y)";
        LogMessage(1, warning.c_str());
    }

    const Graphics::RGBColor color = GetColorAttribute(attributes, "color", PackedColor(GetCurrentTextColor()));
    drawer.SetColor(color);
    // Pen styles are not inherited. With pen_style="dash" and no subdiv_pen_style, the main lines
    // are dashed and the subdivision lines solid.
    drawer.SetPenStyle(ReadPenStyle(attributes, "pen_style"));
    const double lineWidth = GetDoubleAttribute(attributes, "line_width", 1.0);
    drawer.SetLineWidth(lineWidth * scale);
    drawer.SetOriginColor(GetColorAttribute(attributes, "origin_color", color));
    drawer.SetOriginPenStyle(ReadPenStyle(attributes, "origin_pen_style"));
    // Falls back to the main line width. With line_width="2" and no width for the origin, both are
    // 3 pixels at a scale of 1.5. Line widths are not rounded, so fractions survive.
    drawer.SetOriginLineWidth(GetDoubleAttribute(attributes, "origin_line_width", lineWidth) * scale);
    drawer.SetSubdivColor(GetColorAttribute(attributes, "subdiv_color", color));
    drawer.SetSubdivPenStyle(ReadPenStyle(attributes, "subdiv_pen_style"));
    drawer.SetSubdivLineWidth(GetDoubleAttribute(attributes, "subdiv_line_width", lineWidth) * scale);
    // The counts have to be set before they are published below, because the drawer's current
    // counts are passed on as the start values.
    drawer.SetXSubdivCount(GetIntAttribute(attributes, "x_subdiv_count", 0));
    drawer.SetYSubdivCount(GetIntAttribute(attributes, "y_subdiv_count", 0));

    const SElementSize size = ReadElementSize(attributes, Core::C2DSize());
    result = PublishExtraPixels<CGridExtraPixelsParam>(*this, attributes, drawer) && result;
    const Shape countShape{DataModel::Objects::eParamTypeInteger, 0.0, kMaxCount, nullptr, Shape::kParamInfo};
    // Unlike the extra pixels, the subdivision counts are published with a setter, so the grid can
    // be changed through the parameter.
    result =
        PublishElementValue(*this, attributes, "x_subdiv_count", countShape, "x_subdiv_count", drawer.GetXSubdivCount(),
                            [&drawer] {
                                return new CGridIntParam(&drawer, &GW::CGridGraphics::GetXSubdivCount,
                                                        &GW::CGridGraphics::SetXSubdivCount);
                            }) &&
        result;
    result =
        PublishElementValue(*this, attributes, "y_subdiv_count", countShape, "y_subdiv_count", drawer.GetYSubdivCount(),
                            [&drawer] {
                                return new CGridIntParam(&drawer, &GW::CGridGraphics::GetYSubdivCount,
                                                        &GW::CGridGraphics::SetYSubdivCount);
                            }) &&
        result;
    SizeDrawer(drawer, size.size, scale);
    return InsertWidget(pWidget, attributes, false, size.size, size.widthNotGiven, size.heightNotGiven, true, true) &&
           result;
}

// Draws one curve, connected through "curve_id", with the configuration of both axes read by a
// single call without a prefix.
bool CSkinUIElementsHandler::OnCurveGraphStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = GetScaling() * GetCurrentScaleFactor();
    auto* pWidget = new GW::CGUICurveViewer();
    GW::CCurveGraphics& drawer = pWidget->GetCurveGraphics();

    QueueConnectCommand("curve_id", pWidget->GetViewer(), attributes);
    bool result = ReadXYParamViewerConfig(*this, pWidget->GetViewer(), attributes, nullptr);
    drawer.SetColor(GetColorAttribute(attributes, "color", PackedColor(GetCurrentTextColor())));
    drawer.SetPenStyle(ReadPenStyle(attributes, "pen_style"));
    // An absent or unknown "graph_style" leaves the plain curve, without a message.
    GW::CCurveGraphics::EGraphStyle style = GW::CCurveGraphics::kCurve;
    if (AttributeEquals(attributes, "graph_style", "bargraph"))
        style = GW::CCurveGraphics::kBarGraph;
    else if (AttributeEquals(attributes, "graph_style", "filled"))
        style = GW::CCurveGraphics::kFilled;
    drawer.SetGraphStyle(style);
    drawer.SetAntiAlias(ReadOnFlag(attributes, "anti_alias"));
    drawer.SetAntiAliasMode(ReadAntiAliasMode(attributes));
    drawer.SetSampleRate(GetFloatAttribute(attributes, "sample_rate", 1.0f));
    drawer.SetLineWidth(GetDoubleAttribute(attributes, "line_width", 1.0) * scale);

    const SElementSize size = ReadElementSize(attributes, Core::C2DSize());
    result = PublishExtraPixels<CCurveGraphicsExtraPixelsParam>(*this, attributes, drawer) && result;
    // Comes after SetAntiAlias so that the published start value is the one from the skin and not
    // the drawer's own default.
    result = PublishAntiAlias<CCurveGraphicsBoolParam>(*this, attributes, drawer) && result;
    SizeDrawer(drawer, size.size, scale);
    return InsertWidget(pWidget, attributes, false, size.size, size.widthNotGiven, size.heightNotGiven, true, true) &&
           result;
}

// Plots two curves against each other, so there are two viewers, each with its own connection and
// configuration. The style and the number of positions are also published as parameters that can
// be written.
bool CSkinUIElementsHandler::OnXYCurvesGraphStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = GetScaling() * GetCurrentScaleFactor();
    auto* pWidget = new GW::CXYCurvesViewer();
    GW::CXYCurvesGraphics& drawer = pWidget->GetXYCurvesGraphics();

    QueueConnectCommand("curve_id", pWidget->GetXViewer(), attributes, "x_");
    QueueConnectCommand("curve_id", pWidget->GetYViewer(), attributes, "y_");
    // The prefixes differ by purpose: the identifiers are "x_curve_id" and "y_curve_id", while the
    // axis settings of each curve start with "x_curve." or "y_curve.".
    bool result = ReadXYParamViewerConfig(*this, pWidget->GetXViewer(), attributes, "x_curve.");
    result = ReadXYParamViewerConfig(*this, pWidget->GetYViewer(), attributes, "y_curve.") && result;
    drawer.SetColor(GetColorAttribute(attributes, "color", PackedColor(GetCurrentTextColor())));
    drawer.SetPenStyle(ReadPenStyle(attributes, "pen_style"));
    // Dots are the default here, whereas OnCurveGraphStart defaults to a curve. Any word other
    // than "curve" gives dots.
    drawer.SetGraphStyle(AttributeEquals(attributes, "graph_style", "curve") ? GW::CXYCurvesGraphics::kCurve
                                                                             : GW::CXYCurvesGraphics::kDots);
    drawer.SetAntiAlias(ReadOnFlag(attributes, "anti_alias"));
    drawer.SetAntiAliasMode(ReadAntiAliasMode(attributes));
    drawer.SetLineWidth(GetDoubleAttribute(attributes, "line_width", 1.0) * scale);
    drawer.SetPositionsCount(GetIntAttribute(attributes, "positions_count", 1024));

    const SElementSize size = ReadElementSize(attributes, Core::C2DSize());
    result = PublishExtraPixels<CXYCurvesExtraPixelsParam>(*this, attributes, drawer) && result;
    result = PublishAntiAlias<CXYCurvesBoolParam>(*this, attributes, drawer) && result;
    // The names stand for the values 0 and 1 in that order, so they must keep to the numbering of
    // the graph style enumeration.
    result =
        PublishElementValue(*this, attributes, "graph_style",
                            Shape{DataModel::Objects::eParamTypeInteger, 0.0, 1.0, "Dots;Curve", Shape::kObjectInfo},
                            "graph_style", drawer.GetGraphStyle(),
                            [&drawer] {
                                return new CXYCurvesStyleParam(&drawer, &GW::CXYCurvesGraphics::GetGraphStyle,
                                                       &GW::CXYCurvesGraphics::SetGraphStyle);
                            }) &&
        result;
    result =
        PublishElementValue(*this, attributes, "positions_count",
                            Shape{DataModel::Objects::eParamTypeInteger, 0.0, kMaxCount, nullptr, Shape::kParamInfo},
                            "positions_count", drawer.GetPositionsCount(),
                            [&drawer] {
                                return new CXYCurvesIntParam(&drawer, &GW::CXYCurvesGraphics::GetPositionsCount,
                                                       &GW::CXYCurvesGraphics::SetPositionsCount);
                            }) &&
        result;
    SizeDrawer(drawer, size.size, scale);
    return InsertWidget(pWidget, attributes, false, size.size, size.widthNotGiven, size.heightNotGiven, true, true) &&
           result;
}

// Draws a grid for the axes of one curve. Both directions come from the same viewer, so there is
// no switching off of single directions as in OnGridStart.
bool CSkinUIElementsHandler::OnCurveGridStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = GetScaling() * GetCurrentScaleFactor();
    auto* pWidget = new GW::CGUICurveGridViewer();
    GW::CGridGraphics& drawer = pWidget->GetGridGraphics();

    QueueConnectCommand("curve_id", pWidget->GetViewer(), attributes);
    bool result = ReadXYParamViewerConfig(*this, pWidget->GetViewer(), attributes, nullptr);
    const Graphics::RGBColor textColor = PackedColor(GetCurrentTextColor());
    // The origin line falls back to the text colour, not to "color" as in OnGridStart. With white
    // text and a red "color", an origin without its own colour is white here and red there.
    drawer.SetOriginColor(GetColorAttribute(attributes, "origin_color", textColor));
    drawer.SetOriginPenStyle(ReadPenStyle(attributes, "origin_pen_style"));
    const Graphics::RGBColor color = GetColorAttribute(attributes, "color", textColor);
    drawer.SetColor(color);
    drawer.SetPenStyle(ReadPenStyle(attributes, "pen_style"));
    drawer.SetSubdivColor(GetColorAttribute(attributes, "subdiv_color", color));
    drawer.SetSubdivPenStyle(ReadPenStyle(attributes, "subdiv_pen_style"));
    drawer.SetXSubdivCount(GetIntAttribute(attributes, "x_subdiv_count", 0));
    drawer.SetYSubdivCount(GetIntAttribute(attributes, "y_subdiv_count", 0));

    const SElementSize size = ReadElementSize(attributes, Core::C2DSize());
    result = PublishExtraPixels<CGridExtraPixelsParam>(*this, attributes, drawer) && result;
    SizeDrawer(drawer, size.size, scale);
    return InsertWidget(pWidget, attributes, false, size.size, size.widthNotGiven, size.heightNotGiven, true, true) &&
           result;
}

namespace {

// The curve scales: the viewer's configuration, the labels' value format, the colour, the
// unscaled margin and the centring, then the font.
template <class Scale>
bool ReadCurveScale(CSkinUIElementsHandler& handler, Scale& widget, const IConstNamedAttributes& attributes,
                    const char* pMargin, const char* pAlign, std::uint32_t textColor)
{
    // Shared by the X and Y scales. The callers pass the margin and alignment names for their
    // direction, and a text colour they have read after ApplyTextAttributes.
    GW::CGUIRulerGraphics& drawer = widget.GetRulerGraphics();
    handler.QueueConnectCommand("curve_id", widget.GetViewer(), attributes);
    bool result = ReadXYParamViewerConfig(handler, widget.GetViewer(), attributes, nullptr);
    result = ReadScaleLabels(handler, drawer, attributes) && result;
    drawer.SetColor(GetColorAttribute(attributes, "color", PackedColor(textColor)));
    // Only the margin of the scale's own direction is read, with 0 when it is missing; there is no
    // fallback to the general "margin" as in OnRulerStart.
    drawer.SetTextMargin(GetIntAttribute(attributes, pMargin, 0));
    drawer.SetTextCentered(AttributeEquals(attributes, pAlign, "center"));
    drawer.SetFont(handler.GetCurrentFont().font);
    return result;
}

} // namespace

// ReadCurveScale does the setup, leaving only the size and the insertion. No natural height is
// worked out, so a missing height stays marked as not given.
bool CSkinUIElementsHandler::OnCurveXScaleStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = GetScaling() * GetCurrentScaleFactor();
    auto* pWidget = new GW::CGUIXCurveRuler();
    const bool result = ReadCurveScale(*this, *pWidget, attributes, "h_margin", "text_h_align", GetCurrentTextColor());
    const SElementSize size = ReadElementSize(attributes, Core::C2DSize());
    SizeDrawer(pWidget->GetRulerGraphics(), size.size, scale);
    return InsertWidget(pWidget, attributes, false, size.size, size.widthNotGiven, size.heightNotGiven, true, true) &&
           result;
}

// Same course as the X scale with the vertical attribute names. No "orientation" is read: the
// direction is settled by which widget class is created.
bool CSkinUIElementsHandler::OnCurveYScaleStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = GetScaling() * GetCurrentScaleFactor();
    auto* pWidget = new GW::CGUIYCurveRuler();
    const bool result = ReadCurveScale(*this, *pWidget, attributes, "v_margin", "text_v_align", GetCurrentTextColor());
    const SElementSize size = ReadElementSize(attributes, Core::C2DSize());
    SizeDrawer(pWidget->GetRulerGraphics(), size.size, scale);
    return InsertWidget(pWidget, attributes, false, size.size, size.widthNotGiven, size.heightNotGiven, true, true) &&
           result;
}

// Shows how a curve changes over a span of time, which is why this widget is given the skin
// model's refresh timer.
bool CSkinUIElementsHandler::OnCurveOverTimeColorMapStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = GetScaling() * GetCurrentScaleFactor();
    auto* pWidget = new GW::CGUICurveOverTimeColorMap(GetModelFactory().GetSkinModel().GetRefreshTimer());
    GW::CGUICurveOverTimeColorMapDrawer& drawer = pWidget->GetDrawer();

    QueueConnectCommand("curve_id", pWidget->GetViewer(), attributes);
    // The prefixes name the axes of the map, not those of the curve: the curve's X configuration
    // is read from the "y_" attributes and its Y configuration from "z_".
    bool result = ReadParamViewerConfig(*this, pWidget->GetViewer().GetXConfig(), attributes, "y_");
    result = ReadParamViewerConfig(*this, pWidget->GetViewer().GetYConfig(), attributes, "z_") && result;
    drawer.SetLowColor(GetColorAttribute(attributes, "low_color", Graphics::RGBColor{0, 0, 0}));
    drawer.SetHighColor(GetColorAttribute(attributes, "high_color", Graphics::RGBColor{255, 255, 255}));
    drawer.SetAntiAlias(ReadOnFlag(attributes, "anti_alias"));
    if (AttributeEquals(attributes, "orientation", "vertical"))
        drawer.SetOrientation(1);
    // Covers five seconds unless the skin says otherwise.
    drawer.SetDurationMs(GetIntAttribute(attributes, "duration_ms", 5000));
    drawer.SetPaused(IsAttributeTrue(attributes, "paused"));
    drawer.SetSampleRate(GetFloatAttribute(attributes, "sample_rate", 1.0f));

    const SElementSize size = ReadElementSize(attributes, Core::C2DSize());
    result = PublishExtraPixels<CCurveOverTimeExtraPixelsParam>(*this, attributes, drawer) && result;
    // SetPaused must have run before this, since the start value is read back from the drawer. 0
    // is shown as "running" and 1 as "paused", and the setter lets the parameter stop and restart
    // the map.
    result = PublishElementValue(
                 *this, attributes, "paused",
                 Shape{DataModel::Objects::eParamTypeBoolean, 0.0, 1.0, "running;paused", Shape::kObjectInfo}, "paused",
                 drawer.IsPaused() ? 1.0 : 0.0,
                 [&drawer] {
                     return new CCurveOverTimeBoolParam(&drawer, &GW::CGUICurveOverTimeColorMapDrawer::IsPaused,
                                             &GW::CGUICurveOverTimeColorMapDrawer::SetPaused);
                 }) &&
             result;
    SizeDrawer(drawer, size.size, scale);
    return InsertWidget(pWidget, attributes, false, size.size, size.widthNotGiven, size.heightNotGiven, true, true) &&
           result;
}

// Maps a surface to colours, so the viewer has three axes and they are configured together in one
// call without a prefix. No timer is involved, and only the extra pixels are published.
bool CSkinUIElementsHandler::OnSurfaceColorMapStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = GetScaling() * GetCurrentScaleFactor();
    auto* pWidget = new GW::CGUISurfaceColorMap();
    GW::CGUISurfaceColorMapDrawer& drawer = pWidget->GetDrawer();

    QueueConnectCommand("surface_id", pWidget->GetViewer(), attributes);
    bool result = ReadXYZParamViewerConfig(*this, pWidget->GetViewer(), attributes, nullptr);
    drawer.SetLowColor(GetColorAttribute(attributes, "low_color", Graphics::RGBColor{0, 0, 0}));
    drawer.SetHighColor(GetColorAttribute(attributes, "high_color", Graphics::RGBColor{255, 255, 255}));
    drawer.SetAntiAlias(ReadOnFlag(attributes, "anti_alias"));
    if (AttributeEquals(attributes, "orientation", "vertical"))
        drawer.SetOrientation(1);
    drawer.SetSampleRate(GetFloatAttribute(attributes, "sample_rate", 1.0f));

    const SElementSize size = ReadElementSize(attributes, Core::C2DSize());
    result = PublishExtraPixels<CSurfaceColorMapExtraPixelsParam>(*this, attributes, drawer) && result;
    SizeDrawer(drawer, size.size, scale);
    // As in the other elements, the widget is inserted whatever the earlier results were; false
    // then tells the caller that some step failed, not that the widget is absent.
    return InsertWidget(pWidget, attributes, false, size.size, size.widthNotGiven, size.heightNotGiven, true, true) &&
           result;
}

} // namespace Vantry::AppEngine

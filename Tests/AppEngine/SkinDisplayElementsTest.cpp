// The display elements of skins: rulers, the colour scale, grids, curve graphs, curve scales and
// colour maps built from small skin documents, with their defaults, their published values and
// their connections.

#include "SkinWidgetTestSupport.h"

#include "Vantry/DataModel/GUIWidgets/CGUIColorScaleViewer.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveOverTimeColorMap.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/CGUIGrid.h"
#include "Vantry/DataModel/GUIWidgets/CGUIRuler.h"
#include "Vantry/DataModel/GUIWidgets/CGUISurfaceColorMap.h"
#include "Vantry/DataModel/GUIWidgets/CXYCurvesViewer.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using SkinWidgetTest::Texts;
using Vantry::Containers::IConstNamedAttributes;
using Vantry::Core::C2DSize;
namespace DisplayWidgets = Vantry::DataModel::GUIWidgets;
namespace DisplayObjects = Vantry::DataModel::Objects;

// The casts are needed because narrowing an int inside braces is an error in C++. Values are meant
// to be 0 to 255; a larger one wraps, so 256 would become 0.
Vantry::Graphics::RGBColor DisplayColor(int red, int green, int blue)
{
    return Vantry::Graphics::RGBColor{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                      static_cast<std::uint8_t>(blue)};
}

// Builds documents whose HOST element also sets a text colour, which display elements without a
// colour of their own fall back on. The helpers differ in what they expect: Build leaves the
// result to the caller, while BuildUnconnected expects the parse to fail.
class SkinDisplayElements : public SkinWidgetTest::CSkinWidgetFixture
{
protected:
    SkinDisplayElements()
    {
        Element(
            "SKIN",
            [this](const IConstNamedAttributes& attributes) { return Handler().BeginModelRoot(attributes, false); },
            [this] { return Handler().ExecutePostOpenCommands(); });
        // Windowless widgets go into the fixture's light widget.
        Element(
            "HOST",
            [this](const IConstNamedAttributes& attributes) {
                Handler().ApplyTextAttributes(attributes, false);
                // The other two places, for a window and a native parent, stay empty. The closing
                // callback pops this context first and the text state second, the reverse of the
                // order used here.
                Handler().PushWidgetContext({nullptr, nullptr, &light, 0}, {});
                return true;
            },
            [this] {
                Handler().PopWidgetContext();
                Handler().PopTextState();
                return true;
            });
    }
    // The widgets let go of the model's objects before the model is emptied.
    ~SkinDisplayElements() override { skinData.Reset(); }

    // The document "<SKIN>" + model + "<HOST" + text color + ">" + body + "</HOST></SKIN>", the
    // model's objects referenced as the pre-parse pass would.
    bool BuildWithModel(const std::string& body, const Texts& modelIds, const std::string& model)
    {
        // The references come before the parse because objects and published values are created on
        // demand while the document is read. An id that is referenced afterwards would come too
        // late for this document.
        for (const std::string& id : modelIds)
            Reference(id.c_str());
        return Build(body, model);
    }

    // The document "<SKIN>" + model + "<HOST" + text color + ">" + body + "</HOST></SKIN>".
    bool Build(const std::string& body, const std::string& model = "", const char* pTextColor = "#102030")
    {
        // The default text colour #102030 has three different parts, so a test that finds it in a
        // drawer also notices red, green and blue in the wrong order.
        const std::string document =
            "<SKIN>" + model + "<HOST text_color=\"" + pTextColor + "\">" + body + "</HOST></SKIN>";
        return parser.ParseString(document.c_str());
    }

    // Builds elements that name no model object: their connect commands fail at model build and
    // nothing else does. Answers the number of windowless widgets built.
    std::size_t BuildUnconnected(const std::string& body)
    {
        // The log is emptied so that the loop below judges this build alone. The widgets of
        // earlier builds are not removed here, and a caller that builds again has to reset the
        // skin data first or the count would include them.
        log.Clear();
        EXPECT_FALSE(Build(body));
        // The message begins with the identifier that was not found. It is empty here, so the text
        // starts with the colon; for an unknown "nothing" it would start with "nothing:". A
        // different error, such as a bad attribute, fails the comparison.
        for (const std::string& error : Errors())
            EXPECT_EQ(error, ": Unknown identifier (object does not exist).");
        // The widgets are counted even though the parse failed, since the connect commands run
        // after the elements have been built.
        return CountBuilt();
    }

    std::size_t CountBuilt()
    {
        std::size_t count = 0;
        std::unique_ptr<Vantry::Containers::I2WaysIterator<Vantry::GUI::ILightWidget>> pChildren(light.GetChildren());
        for (pChildren->Begin(); !pChildren->IsEnd(); pChildren->Next())
            ++count;
        return count;
    }

    // The i-th windowless widget built, as the type.
    template <class W>
    W* Built(std::size_t i = 0)
    {
        // The index counts the host's children of whatever type, in document order: for a curve
        // graph followed by an XY graph, the XY graph is number 1. The answer is null when the
        // index is too high or the widget has another type.
        std::vector<Vantry::GUI::ILightWidget*> children;
        std::unique_ptr<Vantry::Containers::I2WaysIterator<Vantry::GUI::ILightWidget>> pChildren(light.GetChildren());
        for (pChildren->Begin(); !pChildren->IsEnd(); pChildren->Next())
            children.push_back(pChildren->GetValue());
        return i < children.size() ? dynamic_cast<W*>(children[i]) : nullptr;
    }

    Texts Errors() const { return Messages(0); }
    Texts Warnings() const { return Messages(1); }
};

// Apart from its curve the element has no attributes, so the values below are the defaults. The
// colour is the text colour of HOST, and the line width of 2.0 is one skin unit at pixel scale 2.
TEST_F(SkinDisplayElements, CurveGraphDefaults)
{
    skinData.SetPixelScale(2.0);
    ASSERT_TRUE(BuildWithModel("<CURVE_GRAPH curve_id=\"c\"/>", {"c"}, "<MODEL><CURVE id=\"c\"/></MODEL>"));
    auto* pGraph = Built<DisplayWidgets::CGUICurveViewer>();
    ASSERT_NE(pGraph, nullptr);
    const DisplayWidgets::CCurveGraphics& drawer = pGraph->GetCurveGraphics();
    EXPECT_EQ(drawer.GetPenStyle(), DisplayWidgets::kPenSolid);
    EXPECT_EQ(drawer.GetGraphStyle(), DisplayWidgets::CCurveGraphics::kCurve);
    EXPECT_EQ(drawer.GetColor(), DisplayColor(0x10, 0x20, 0x30));
    EXPECT_TRUE(drawer.IsAntiAlias());
    EXPECT_EQ(drawer.GetAntiAliasMode(), 6);
    EXPECT_FLOAT_EQ(drawer.GetSampleRate(), 1.0f);
    EXPECT_DOUBLE_EQ(drawer.GetLineWidth(), 2.0);
    EXPECT_EQ(drawer.GetSize(), C2DSize(0, 0));
    EXPECT_FALSE(pGraph->IsMouseSensitive());
    // Connected to the model's curve once the model was built.
    EXPECT_NE(pGraph->GetViewer().GetCurve(), nullptr);
    EXPECT_EQ(Errors(), Texts{});
}

// The words are matched exactly, and an unknown word gives the default of the element. "Curve"
// with a capital is unknown to both graphs: the curve graph falls back to a curve, which hides the
// difference, but the XY graph falls back to dots.
TEST_F(SkinDisplayElements, AttributeWordsOfGraphs)
{
    const struct
    {
        const char* pAttributes;
        int curveStyle;
        int xyStyle;
        DisplayWidgets::EPenStyle pen;
        // Only "0" and "false" switch anti-aliasing off in these cases; "no" leaves it on.
        bool antiAlias;
        // The word "fast" gives 4. Without the attribute, or with "Fast", the mode stays at 6.
        int antiAliasMode;
    } cases[] = {
        {"graph_style=\"Curve\"", DisplayWidgets::CCurveGraphics::kCurve, DisplayWidgets::CXYCurvesGraphics::kDots,
         DisplayWidgets::kPenSolid, true, 6},
        {"graph_style=\"curve\" pen_style=\"dash_dot_dot\"", DisplayWidgets::CCurveGraphics::kCurve,
         DisplayWidgets::CXYCurvesGraphics::kCurve, DisplayWidgets::kPenDashDotDot, true, 6},
        {"graph_style=\"bargraph\" pen_style=\"dashed\" anti_alias=\"0\"", DisplayWidgets::CCurveGraphics::kBarGraph,
         DisplayWidgets::CXYCurvesGraphics::kDots, DisplayWidgets::kPenSolid, false, 6},
        {"graph_style=\"filled\" pen_style=\"dot\" anti_alias=\"no\" anti_alias_mode=\"fast\"",
         DisplayWidgets::CCurveGraphics::kFilled, DisplayWidgets::CXYCurvesGraphics::kDots, DisplayWidgets::kPenDot,
         true, 4},
        {"pen_style=\"dash_dot\" anti_alias=\"false\" anti_alias_mode=\"Fast\"", DisplayWidgets::CCurveGraphics::kCurve,
         DisplayWidgets::CXYCurvesGraphics::kDots, DisplayWidgets::kPenDashDot, false, 6},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.pAttributes);
        // Both graphs get the same attributes, and both are expected to be built. The check stops
        // the test when one is absent, because the lines below use the results of Built without
        // testing them for null.
        ASSERT_EQ(BuildUnconnected(std::string("<CURVE_GRAPH ") + each.pAttributes + "/><XY_CURVES_GRAPH " +
                                   each.pAttributes + "/>"),
                  2u);
        const auto& curve = Built<DisplayWidgets::CGUICurveViewer>(0)->GetCurveGraphics();
        const auto& xy = Built<DisplayWidgets::CXYCurvesViewer>(1)->GetXYCurvesGraphics();
        EXPECT_EQ(curve.GetGraphStyle(), each.curveStyle);
        EXPECT_EQ(xy.GetGraphStyle(), each.xyStyle);
        EXPECT_EQ(curve.GetPenStyle(), each.pen);
        EXPECT_EQ(xy.GetPenStyle(), each.pen);
        EXPECT_EQ(curve.IsAntiAlias(), each.antiAlias);
        EXPECT_EQ(xy.IsAntiAlias(), each.antiAlias);
        EXPECT_EQ(curve.GetAntiAliasMode(), each.antiAliasMode);
        EXPECT_EQ(xy.GetPositionsCount(), 1024);
        // Removes both widgets, so that the next case again finds its curve graph at 0 and its XY
        // graph at 1.
        skinData.Reset();
    }
}

// Three grids: one connected on the y axis, one connected to nothing, and a curve grid, whose
// origin colour follows another rule.
TEST_F(SkinDisplayElements, GridAxesAndLineDefaults)
{
    skinData.SetPixelScale(2.0);
    // Both "p" and "p.info" are referenced, because the grid connects to the parameter's
    // information and not to the parameter itself.
    ASSERT_TRUE(BuildWithModel("<GRID y_param_info_id=\"p.info\" line_width=\"2\" color=\"#FF0000\"/>", {"p", "p.info"},
                               "<MODEL><PARAM id=\"p\"/></MODEL>"));
    auto* pGrid = Built<DisplayWidgets::CGUIGrid>();
    ASSERT_NE(pGrid, nullptr);
    const DisplayWidgets::CGridGraphics& drawer = pGrid->GetGridGraphics();
    // Lines are drawn for an axis that has a parameter information. Here that is y alone, and one
    // connected axis is enough to avoid the warning.
    EXPECT_FALSE(drawer.IsXLinesEnabled());
    EXPECT_TRUE(drawer.IsYLinesEnabled());
    EXPECT_EQ(Warnings(), Texts{});
    EXPECT_EQ(Errors(), Texts{});
    EXPECT_NE(pGrid->GetYConfig().GetParamInfo(), nullptr);
    // Origin and subdivision lines take the grid's own width and colour.
    EXPECT_DOUBLE_EQ(drawer.GetLineWidth(), 4.0);
    EXPECT_DOUBLE_EQ(drawer.GetOriginLineWidth(), 4.0);
    EXPECT_DOUBLE_EQ(drawer.GetSubdivLineWidth(), 4.0);
    EXPECT_EQ(drawer.GetOriginColor(), DisplayColor(255, 0, 0));
    skinData.Reset();
    log.Clear();

    // A grid without ids is accepted: the parse succeeds and leaves a warning, where the curve
    // elements fail with an error. This is why Build is used here and not BuildUnconnected.
    ASSERT_TRUE(Build("<GRID/>"));
    const DisplayWidgets::CGridGraphics& lonely = Built<DisplayWidgets::CGUIGrid>()->GetGridGraphics();
    EXPECT_FALSE(lonely.IsXLinesEnabled());
    EXPECT_FALSE(lonely.IsYLinesEnabled());
    EXPECT_EQ(Warnings(), Texts{"GRID, not connected to any parameter information (x or y)"});
    // With no line_width the lines are one skin unit wide, which pixel scale 2 turns into 2.0. The
    // scale set at the start survives the reset.
    EXPECT_DOUBLE_EQ(lonely.GetOriginLineWidth(), 2.0);
    skinData.Reset();

    // The curve grid's origin takes the text colour, not "color".
    ASSERT_EQ(BuildUnconnected("<CURVE_GRID color=\"#FF0000\"/>"), 1u);
    const DisplayWidgets::CGridGraphics& curveGrid = Built<DisplayWidgets::CGUICurveGridViewer>()->GetGridGraphics();
    EXPECT_EQ(curveGrid.GetOriginColor(), DisplayColor(0x10, 0x20, 0x30));
    EXPECT_EQ(curveGrid.GetSubdivColor(), DisplayColor(255, 0, 0));
}

// The margins are treated differently by the two kinds of scale. The rulers multiply them by the
// pixel scale, so margin 4 becomes 8, while the curve scales keep the number as written, so
// h_margin 4 stays 4 and v_margin 3 stays 3.
TEST_F(SkinDisplayElements, ScaleMarginsAndCentring)
{
    skinData.SetPixelScale(2.0);
    ASSERT_EQ(BuildUnconnected("<CURVE_XSCALE h_margin=\"4\"/><RULER margin=\"4\"/><CURVE_YSCALE v_margin=\"3\" "
                               "text_v_align=\"center\"/><RULER orientation=\"vertical\" v_margin=\"1\" margin=\"5\" "
                               "text_v_align=\"center\"/>"),
              4u);
    const auto& xScale = Built<DisplayWidgets::CGUIXCurveRuler>(0)->GetRulerGraphics();
    const auto& ruler = Built<DisplayWidgets::CGUIRuler>(1)->GetRulerGraphics();
    const auto& yScale = Built<DisplayWidgets::CGUIYCurveRuler>(2)->GetRulerGraphics();
    const auto& vertical = Built<DisplayWidgets::CGUIRuler>(3)->GetRulerGraphics();
    EXPECT_EQ(xScale.GetTextMargin(), 4);
    EXPECT_EQ(ruler.GetTextMargin(), 8);
    EXPECT_EQ(yScale.GetTextMargin(), 3);
    // The vertical ruler has both v_margin="1" and margin="5". The more specific one wins, and 1 x
    // 2 = 2; the general margin would have given 10.
    EXPECT_EQ(vertical.GetTextMargin(), 2);
    EXPECT_FALSE(xScale.IsTextCentered());
    EXPECT_FALSE(ruler.IsTextCentered());
    EXPECT_TRUE(yScale.IsTextCentered());
    EXPECT_TRUE(vertical.IsTextCentered());
    // Orientation 1 stands for vertical and 0 for horizontal, as the colour maps show too.
    EXPECT_EQ(vertical.GetOrientation(), 1);
    // A vertical ruler without "text_h_align" aligns its labels right; a horizontal one without
    // "text_v_align" aligns them to the top.
    EXPECT_EQ(vertical.GetTextDrawer().GetTextOptions().horizontalAlignment, Vantry::Graphics::TextOptions::kAlignEnd);
    EXPECT_EQ(ruler.GetTextDrawer().GetTextOptions().verticalAlignment, Vantry::Graphics::TextOptions::kAlignStart);
    EXPECT_EQ(ruler.GetTextDrawer().GetTextOptions().horizontalAlignment, Vantry::Graphics::TextOptions::kAlignCenter);
}

// Sizes are multiplied by the pixel scale, so 15 becomes 30 and 10 becomes 20. A negative number
// and a text that is no number both end as 0 instead of failing the element.
TEST_F(SkinDisplayElements, SizesInSkinUnits)
{
    skinData.SetPixelScale(2.0);
    ASSERT_EQ(BuildUnconnected("<CURVE_GRAPH width=\"-1\" height=\"15\"/><COLOR_SCALE width=\"10\" height=\"abc\"/>"
                               "<RULER/><RULER width=\"30\" orientation=\"vertical\"/>"),
              4u);
    EXPECT_EQ(Built<DisplayWidgets::CGUICurveViewer>(0)->GetGraphics().GetSize(), C2DSize(0, 30));
    EXPECT_EQ(Built<DisplayWidgets::CGUIColorScaleViewer>(1)->GetGraphics().GetSize(), C2DSize(20, 0));
    // A ruler without size has no width and the height of one label, in either orientation.
    const C2DSize natural = Built<DisplayWidgets::CGUIRuler>(2)->GetGraphics().GetSize();
    EXPECT_EQ(natural.GetWidth(), 0);
    // The height of a label depends on the font, so the test asks for more than zero and not for
    // an exact number.
    EXPECT_GT(natural.GetHeight(), 0);
    const C2DSize given = Built<DisplayWidgets::CGUIRuler>(3)->GetGraphics().GetSize();
    EXPECT_EQ(given.GetWidth(), 60);
    EXPECT_GT(given.GetHeight(), 0);
}

// The six references are made before the build and decide what is published. The elements also
// have values that are not referenced, and two of those are checked to be absent.
TEST_F(SkinDisplayElements, PublishedValuesOnlyWhenReferenced)
{
    Reference("g.x_extra_pixels");
    Reference("g.anti_alias");
    Reference("m.paused");
    Reference("xy.x_curve.x_zoom");
    Reference("xy.graph_style");
    Reference("gr.y_subdiv_count");
    ASSERT_EQ(BuildUnconnected("<CURVE_GRAPH id=\"g\" width=\"10\" height=\"5\" x_zoom=\"3\"/>"
                               "<CURVE_OVER_TIME_COLOR_MAP id=\"m\"/>"
                               "<XY_CURVES_GRAPH id=\"xy\" x_curve.x_zoom=\"2\"/>"
                               "<GRID id=\"gr\" y_subdiv_count=\"3\" y_subdiv_count.max=\"8\"/>"),
              4u);
    EXPECT_EQ(Find("g.y_extra_pixels"), nullptr);
    EXPECT_EQ(Find("m.x_extra_pixels"), nullptr);
    auto* pExtra = FindAs<DisplayObjects::IConstCaptureParam>("g.x_extra_pixels");
    ASSERT_NE(pExtra, nullptr);
    // The value is published for reading only: it is found as a constant parameter but not as one
    // that can be set.
    EXPECT_EQ(FindAs<DisplayObjects::ICaptureParam>("g.x_extra_pixels"), nullptr);
    // The extra pixels are the part of the zoomed picture that does not fit: width x (zoom - 1). A
    // width of 10 at zoom 3 gives 10 x 2 = 20.
    EXPECT_DOUBLE_EQ(pExtra->GetValue(), 20.0);
    // It follows zoom and size.
    auto* pGraph = Built<DisplayWidgets::CGUICurveViewer>(0);
    pGraph->GetViewer().GetXConfig().SetZoom(2.0);
    // Zoom 2 leaves 10 x 1 = 10 extra pixels, and the new width of 30 below makes it 30 x 1 = 30.
    // The same published object is read again each time, so it has to be kept up to date by the
    // graph.
    EXPECT_DOUBLE_EQ(pExtra->GetValue(), 10.0);
    pGraph->GetGraphics().SetSize(C2DSize(30, 5));
    EXPECT_DOUBLE_EQ(pExtra->GetValue(), 30.0);

    auto* pAntiAlias = FindAs<DisplayObjects::ICaptureParam>("g.anti_alias");
    ASSERT_NE(pAntiAlias, nullptr);
    // The published parameter acts on the drawer straight away, with no rebuild of the widget. The
    // same holds for the paused flag and the subdivision count further down.
    pAntiAlias->SetValue(0.0);
    EXPECT_FALSE(pGraph->GetCurveGraphics().IsAntiAlias());

    auto* pPaused = FindAs<DisplayObjects::ICaptureParam>("m.paused");
    ASSERT_NE(pPaused, nullptr);
    EXPECT_STREQ(pPaused->GetInfo().GetValueToText()->ValueToText(1.0).GetString(), "paused");
    EXPECT_STREQ(pPaused->GetInfo().GetValueToText()->ValueToText(0.0).GetString(), "running");
    pPaused->SetValue(1.0);
    EXPECT_TRUE(Built<DisplayWidgets::CGUICurveOverTimeColorMap>(1)->GetDrawer().IsPaused());

    auto* pZoom = FindAs<DisplayObjects::ICaptureParam>("xy.x_curve.x_zoom");
    ASSERT_NE(pZoom, nullptr);
    // An XY graph has two curves, so the settings of one carry its name as a prefix, both in the
    // attribute and in the published id.
    EXPECT_DOUBLE_EQ(pZoom->GetValue(), 2.0);
    auto* pStyle = FindAs<DisplayObjects::ICaptureParam>("xy.graph_style");
    ASSERT_NE(pStyle, nullptr);
    EXPECT_STREQ(pStyle->GetInfo().GetValueToText()->ValueToText(1.0).GetString(), "Curve");

    auto* pSubdiv = FindAs<DisplayObjects::ICaptureParam>("gr.y_subdiv_count");
    ASSERT_NE(pSubdiv, nullptr);
    EXPECT_DOUBLE_EQ(pSubdiv->GetValue(), 3.0);
    // The upper limit comes from the separate attribute y_subdiv_count.max. The 5 set next lies
    // within it and reaches the drawer unchanged.
    EXPECT_DOUBLE_EQ(pSubdiv->GetInfo().GetMax(), 8.0);
    pSubdiv->SetValue(5.0);
    EXPECT_EQ(Built<DisplayWidgets::CGUIGrid>(3)->GetGridGraphics().GetYSubdivCount(), 5);
}

// Two graphs share the id "g", so the second cannot publish g.anti_alias and the parse fails. That
// is the only error: both graphs still exist and both connect to the curve.
TEST_F(SkinDisplayElements, RefusedPublicationStillBuildsTheWidget)
{
    Reference("g.anti_alias");
    EXPECT_FALSE(BuildWithModel("<CURVE_GRAPH id=\"g\" curve_id=\"c\"/><CURVE_GRAPH id=\"g\" curve_id=\"c\"/>", {"c"},
                                "<MODEL><CURVE id=\"c\"/></MODEL>"));
    EXPECT_EQ(Errors(), Texts{"'g.anti_alias' : this object identifier already exists, use another identifier."});
    EXPECT_NE(Built<DisplayWidgets::CGUICurveViewer>(0), nullptr);
    EXPECT_NE(Built<DisplayWidgets::CGUICurveViewer>(1), nullptr);
}

// Each element names an object that does not fit: the first one does not exist, the other three
// exist with the wrong type. All four errors appear, in document order, so one failed connection
// does not keep the later ones from being tried.
TEST_F(SkinDisplayElements, UnknownOrWrongObjectsAreReportedAtModelBuild)
{
    EXPECT_FALSE(BuildWithModel("<CURVE_GRAPH curve_id=\"nothing\"/><CURVE_XSCALE curve_id=\"p\"/>"
                                "<SURFACE_COLORMAP_2DPLOT surface_id=\"p\"/><COLOR_SCALE param_info_id=\"c\"/>",
                                {"p", "c"}, "<MODEL><PARAM id=\"p\"/><CURVE id=\"c\"/></MODEL>"));
    EXPECT_EQ(Errors(), (Texts{"nothing: Unknown identifier (object does not exist).",
                               "p: Unknown read only curve identifier (wrong object type).",
                               "p: Unknown read only surface identifier (wrong object type).",
                               "c: Unknown parameter info identifier (wrong object type)."}));
    // The graph whose curve was not found stays in place with a null curve, so code that works
    // with a viewer has to expect that.
    EXPECT_EQ(Built<DisplayWidgets::CGUICurveViewer>(0)->GetViewer().GetCurve(), nullptr);
}

TEST_F(SkinDisplayElements, ColourMapsTakeTheirSettings)
{
    ASSERT_EQ(BuildUnconnected(
                  "<CURVE_OVER_TIME_COLOR_MAP low_color=\"#010203\" high_color=\"00FF00\" anti_alias=\"0\" "
                  "orientation=\"vertical\" duration_ms=\"800\" paused=\"1\" sample_rate=\"2\" y_zoom=\"2\" "
                  "z_zoom=\"3\"/><SURFACE_COLORMAP_2DPLOT orientation=\"horizontal\" x_zoom=\"2\" z_zoom=\"4\"/>"),
              2u);
    auto* pMap = Built<DisplayWidgets::CGUICurveOverTimeColorMap>(0);
    const auto& drawer = pMap->GetDrawer();
    // A colour needs its "#". "#010203" is read as 1, 2, 3, whereas "00FF00" is not taken as green
    // and the high colour is white.
    EXPECT_EQ(drawer.GetLowColor(), DisplayColor(1, 2, 3));
    EXPECT_EQ(drawer.GetHighColor(), DisplayColor(255, 255, 255));
    EXPECT_FALSE(drawer.IsAntiAlias());
    EXPECT_EQ(drawer.GetOrientation(), 1);
    EXPECT_EQ(drawer.GetDurationMs(), 800);
    EXPECT_TRUE(drawer.IsPaused());
    EXPECT_FLOAT_EQ(drawer.GetSampleRate(), 2.0f);
    // The names shift by one axis in this map: y_zoom sets the X configuration of the viewer and
    // z_zoom its Y configuration. In the surface map the attribute and the configuration have the
    // same letter.
    EXPECT_DOUBLE_EQ(pMap->GetViewer().GetXConfig().GetZoom(), 2.0);
    EXPECT_DOUBLE_EQ(pMap->GetViewer().GetYConfig().GetZoom(), 3.0);
    auto* pSurface = Built<DisplayWidgets::CGUISurfaceColorMap>(1);
    EXPECT_EQ(pSurface->GetDrawer().GetOrientation(), 0);
    // The surface map was given no anti_alias attribute, so this is its default, while the first
    // map switched it off with "0".
    EXPECT_TRUE(pSurface->GetDrawer().IsAntiAlias());
    EXPECT_DOUBLE_EQ(pSurface->GetViewer().GetXConfig().GetZoom(), 2.0);
    EXPECT_DOUBLE_EQ(pSurface->GetViewer().GetZConfig().GetZoom(), 4.0);
}

} // namespace

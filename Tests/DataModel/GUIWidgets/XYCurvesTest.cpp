// The XY curves graph: points of the two curves, dots and segments, points that cannot be drawn,
// the positions cap, extra pixels and setters.

#include "DataModel/DescriptionTestSupport.h"
#include "DataModel/GUIWidgets/ColorMapsTestSupport.h"
#include "Graphics/RecordingDrawSurface.h"
#include "Support/AllocationCounterState.h"
#include "Support/NonFinite.h"
#include "Vantry/DataModel/GUIWidgets/CXYCurvesViewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Vantry;
using namespace Vantry::DataModel::GUIWidgets;
using ColorMapsTest::SUnitCurve;
using GraphicsTest::RecordingDrawSurface;

namespace {

// A graph over two unit curves, drawn through a recorder into a cairo image.
struct SXYGraph
{
    // The member order matters: the widget takes pointers to the two curves and the recorder a
    // reference to the image's surface, so both have to be built earlier and destroyed later than
    // their users.
    SXYGraph(int w, int h, std::function<double(double)> fx, std::function<double(double)> fy)
        : x(std::move(fx)), y(std::move(fy)), widget(&x.curve, &y.curve), image(w, h), recorder(*image.surface)
    {
        widget.GetGraphics().SetSize(Core::C2DSize(w, h));
    }
    CXYCurvesGraphics& Graphics() { return widget.GetXYCurvesGraphics(); }
    // Clears the recorded calls but not the image, so pixels of an earlier Draw stay.
    void Draw()
    {
        recorder.calls.clear();
        Graphics().Draw(recorder);
    }

    SUnitCurve x;
    SUnitCurve y;
    CXYCurvesViewer widget;
    ColorMapsTest::SCairoImage image;
    RecordingDrawSurface recorder;
};

// Used for both curves it puts every point on x = y, which makes positions easy to work out.
double XYIdentity(double t)
{
    return t;
}

// As a curve, n positions give n - 1 segments with a stroke each, so 5 give 4. As dots they give n
// rectangles filled together, so 2 give 2 rectangles and 1 fill. Below two positions, negative
// counts included, the surface receives no call at all.
TEST(XYCurvesTest, PositionsCountGivesTheSegmentsAndDots)
{
    struct
    {
        int positions;
        CXYCurvesGraphics::EGraphStyle style;
        int strokes;
        int rectangles;
        int fills;
    } rows[] = {
        {0, CXYCurvesGraphics::kCurve, 0, 0, 0}, {1, CXYCurvesGraphics::kCurve, 0, 0, 0},
        {2, CXYCurvesGraphics::kCurve, 1, 0, 0}, {0, CXYCurvesGraphics::kDots, 0, 0, 0},
        {1, CXYCurvesGraphics::kDots, 0, 0, 0},  {2, CXYCurvesGraphics::kDots, 0, 2, 1},
        {5, CXYCurvesGraphics::kCurve, 4, 0, 0}, {-3, CXYCurvesGraphics::kDots, 0, 0, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.positions << " positions, style " << row.style);
        SXYGraph graph(41, 21, XYIdentity, XYIdentity);
        graph.Graphics().SetPositionsCount(row.positions);
        graph.Graphics().SetGraphStyle(row.style);
        graph.Draw();
        EXPECT_EQ(graph.recorder.Count("StrokePath"), row.strokes);
        EXPECT_EQ(graph.recorder.Count("Rectangle"), row.rectangles);
        EXPECT_EQ(graph.recorder.Count("FillPath"), row.fills);
        if (row.positions < 2)
            EXPECT_TRUE(graph.recorder.calls.empty());
        else
            EXPECT_EQ(graph.recorder.Count("SaveState"), graph.recorder.Count("RestoreState"));
    }
}

// Five positions put t at 0, 0.25, 0.5, 0.75 and 1. A value maps to x = value * 40 and y = (1 -
// value) * 20, the last pixel being size - 1, so t = 0.25 lands on (10, 15). Each segment is a
// path of its own, so inner points appear twice, as the end of one and the start of the next.
TEST(XYCurvesTest, IdentityCurvesTraceTheDiagonalUpwards)
{
    SXYGraph graph(41, 21, XYIdentity, XYIdentity);
    graph.Graphics().SetGraphStyle(CXYCurvesGraphics::kCurve);
    graph.Graphics().SetPositionsCount(5);
    graph.Draw();
    const std::vector<std::string> expected{"MoveTo 0 20",  "LineTo 10 15", "MoveTo 10 15", "LineTo 20 10",
                                            "MoveTo 20 10", "LineTo 30 5",  "MoveTo 30 5",  "LineTo 40 0"};
    std::vector<std::string> path;
    for (const std::string& call : graph.recorder.calls)
        if (call.rfind("MoveTo", 0) == 0 || call.rfind("LineTo", 0) == 0)
            path.push_back(call);
    EXPECT_EQ(path, expected);
    // Solid, one pixel wide, aliased, in the colour; no transform.
    EXPECT_EQ(graph.recorder.CallsStartingWith("SetAntialias"), std::vector<std::string>{"SetAntialias 1"});
    EXPECT_EQ(graph.recorder.CallsStartingWith("SetLineWidth"), std::vector<std::string>{"SetLineWidth 1"});
    EXPECT_EQ(graph.recorder.Count("Translate") + graph.recorder.Count("Scale"), 0);
    EXPECT_EQ(graph.recorder.Count("Source.SetRGB 0 0 0"), 1);
}

// The x values 0.25 and 0.75 land on pixels 10 and 30 of 0..40, and y = 0.5 on 20. Half the line
// width of 3 is taken off to centre the square: 10 - 1.5 = 8.5 and 20 - 1.5 = 18.5.
TEST(XYCurvesTest, DotsAreSquaresOfTheLineWidthCentredOnThePoints)
{
    SXYGraph graph(41, 41, [](double t) { return 0.25 + 0.5 * t; }, [](double) { return 0.5; });
    graph.Graphics().SetPositionsCount(2);
    graph.Graphics().SetLineWidth(3);
    graph.Draw();
    EXPECT_EQ(graph.recorder.CallsStartingWith("Rectangle"),
              (std::vector<std::string>{"Rectangle 8.5 18.5 3 3", "Rectangle 28.5 18.5 3 3"}));
    int opaque = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            opaque += ColorMapsTest::AlphaOf(graph.image.Pixel(x, y)) == 255 ? 1 : 0;
    // Two squares of 3 x 3 pixels. All 18 have full alpha although the edges lie on half pixels,
    // so the edges are not blended.
    EXPECT_EQ(opaque, 18);
    EXPECT_EQ(graph.image.Pixel(9, 19), 0xFF000000u);
    EXPECT_EQ(graph.image.Pixel(29, 19), 0xFF000000u);
}

// With no curve connected, the default of each value axis stands in: 0.5 gives x = 20, 0.25 gives
// y = 0.75 * 20 = 15, and a dot of width 1 starts half a pixel before that. The four dots fall on
// the same place.
TEST(XYCurvesTest, WithoutCurvesEveryPointSitsAtTheDefaultPositions)
{
    DataModel::Objects::CParamInfo xInfo = ColorMapsTest::UnitInfo(0.5);
    DataModel::Objects::CParamInfo yInfo = ColorMapsTest::UnitInfo(0.25);
    CXYCurvesViewer widget;
    widget.GetGraphics().SetSize(Core::C2DSize(41, 21));
    // The value axis is the Y configuration in both viewers, since their X axis is t. The cast to
    // a reference throws if the configuration is of another type.
    dynamic_cast<DataModel::Controls::CParamViewerConfig&>(widget.GetXViewer().GetYConfig()).ConnectInfo(&xInfo);
    dynamic_cast<DataModel::Controls::CParamViewerConfig&>(widget.GetYViewer().GetYConfig()).ConnectInfo(&yInfo);
    widget.GetXYCurvesGraphics().SetPositionsCount(4);
    ColorMapsTest::SCairoImage image(41, 21);
    RecordingDrawSurface recorder(*image.surface);
    widget.GetXYCurvesGraphics().Draw(recorder);
    EXPECT_EQ(recorder.CallsStartingWith("Rectangle"), std::vector<std::string>(4, "Rectangle 19.5 14.5 1 1"));
}

// A point that is not finite would put the window's drawing context into its error state, and
// everything drawn after the graph would stay blank.
TEST(XYCurvesTest, PointsThatAreNotFiniteAreLeftOutAndTheContextKeepsDrawing)
{
    for (CXYCurvesGraphics::EGraphStyle style : {CXYCurvesGraphics::kCurve, CXYCurvesGraphics::kDots})
    {
        SCOPED_TRACE(style);
        // With five positions t takes the values 0, 0.25, 0.5, 0.75 and 1, which a double holds
        // exactly, so the comparisons with == hit. Point 2 loses its x and point 4 its y, which
        // leaves the dots 0, 1 and 3.
        SXYGraph graph(41, 21, [](double t) { return t == 0.5 ? kNaN : t; },
                       [](double t) { return t == 1.0 ? kInf : t; });
        graph.Graphics().SetGraphStyle(style);
        graph.Graphics().SetPositionsCount(5);
        graph.Draw();
        if (style == CXYCurvesGraphics::kCurve)
        {
            // Of the segments 0-1, 1-2, 2-3 and 3-4 only 0-1 has finite ends.
            EXPECT_EQ(graph.recorder.Count("StrokePath"), 1);
            EXPECT_EQ(graph.recorder.CallsStartingWith("LineTo"), std::vector<std::string>{"LineTo 10 15"});
        }
        else
            EXPECT_EQ(graph.recorder.Count("Rectangle"), 3);
        // Cairo keeps a context's error once it has occurred, so one look after the drawing covers
        // all the calls before it.
        EXPECT_EQ(cairo_status(graph.image.cairo), CAIRO_STATUS_SUCCESS);
        EXPECT_TRUE(graph.image.StillDraws(40, 20));
    }
}

// The cap applies to the drawing, not to the setting: the getter returns the full count as set,
// while the draw evaluates the x curve kMaxPositions times, once for each point.
TEST(XYCurvesTest, PositionsCountIsCappedWithoutAHugeArray)
{
    SXYGraph graph(64, 64, XYIdentity, XYIdentity);
    graph.Graphics().SetPositionsCount(2147483647);
    EXPECT_EQ(graph.Graphics().GetPositionsCount(), 2147483647);
    graph.Graphics().SetLineWidth(3);
    // Both counters are cleared right before the draw, so evaluations and allocations made by the
    // setup stay out of the figures.
    graph.x.function.calls = 0;
    TestSupport::g_nLargestAllocation = 0;
    TestSupport::t_bCountingThisThread = true;
    // Draws straight on the image's surface; the recorder would log each call as a string and add
    // its own memory to what is measured.
    graph.Graphics().Draw(*graph.image.surface);
    TestSupport::t_bCountingThisThread = false;
    EXPECT_EQ(graph.x.function.calls, CXYCurvesGraphics::kMaxPositions);
    // The largest block is the drawing library's path of a million squares.
    EXPECT_LE(TestSupport::g_nLargestAllocation.load(), size_t(1) << 28);
    // The last point reaches the far corner.
    EXPECT_EQ(graph.image.Pixel(62, 0) >> 24, 255u);
}

// The extra pixels are the part of the zoomed graph that exceeds its size, size * (zoom - 1): 100
// * (3 - 1) = 200 across and 50 * (2 - 1) = 50 down. A resize counts as a change too, and gives 10
// * 2 = 20.
TEST(XYCurvesTest, ExtraPixelsFollowTheValueZoomOfEachCurve)
{
    SXYGraph graph(100, 50, XYIdentity, XYIdentity);
    VantryTest::CNotificationCounter changes(graph.Graphics().GetExtraPixelsChangedEvent());
    graph.widget.GetXViewer().GetYConfig().SetZoom(3);
    EXPECT_EQ(changes.Take(), 1);
    graph.widget.GetYViewer().GetYConfig().SetZoom(2);
    EXPECT_EQ(changes.Take(), 1);
    EXPECT_DOUBLE_EQ(graph.Graphics().GetXExtraPixels(), 200);
    EXPECT_DOUBLE_EQ(graph.Graphics().GetYExtraPixels(), 50);
    // The zoom of t does not count.
    graph.widget.GetXViewer().GetXConfig().SetZoom(4);
    EXPECT_DOUBLE_EQ(graph.Graphics().GetXExtraPixels(), 200);
    // Drops whatever the zoom of t announced, so the next count belongs to the resize alone.
    changes.Take();
    graph.widget.GetGraphics().SetSize(Core::C2DSize(10, 10));
    EXPECT_EQ(changes.Take(), 1);
    EXPECT_DOUBLE_EQ(graph.Graphics().GetXExtraPixels(), 20);
}

TEST(XYCurvesTest, SettersRedrawOnlyOnAChangeAndCurvesRedraw)
{
    SXYGraph graph(10, 10, XYIdentity, XYIdentity);
    CXYCurvesGraphics& g = graph.Graphics();
    ColorMapsTest::CRedrawRecorder redraws(g);
    // Each value has to differ from what the graphics hold at that point, or the first call would
    // not redraw. The second call repeats the value and must stay silent.
    const std::function<void()> setters[] = {
        [&g] { g.SetColor(Graphics::RGBColor{1, 2, 3}); },    [&g] { g.SetPenStyle(kPenDash); },
        [&g] { g.SetGraphStyle(CXYCurvesGraphics::kCurve); }, [&g] { g.SetPositionsCount(7); },
        [&g] { g.SetAntiAlias(true); },                       [&g] { g.SetAntiAliasMode(4); },
        [&g] { g.SetLineWidth(2.5); },
    };
    for (const auto& set : setters)
    {
        set();
        EXPECT_EQ(redraws.Take(), 1);
        set();
        EXPECT_EQ(redraws.Take(), 0);
    }
    // An infinite width is refused and the 2.5 set by the table stays.
    g.SetLineWidth(kInf);
    EXPECT_EQ(g.GetLineWidth(), 2.5);
    // The change is made on the curve itself, not through the graphics, so the redraw shows that
    // they listen to it. The number of redraws is left open.
    graph.y.curve.SetValue(Math::CConstantFunction(0.5));
    EXPECT_GT(redraws.Take(), 0);
    EXPECT_EQ(g.GetGraphStyle(), CXYCurvesGraphics::kCurve);
    EXPECT_EQ(g.GetPositionsCount(), 7);
    EXPECT_TRUE(g.IsAntiAlias());
    EXPECT_TRUE(g.SetOpacity(0.5));
    EXPECT_TRUE(g.IsTransparent());
    // The point lies far outside the 10 x 10 graph and still hits.
    EXPECT_TRUE(g.HitTest(Core::C2DPoint(100, 100)));
    EXPECT_FALSE(graph.widget.IsMouseSensitive());
}

} // namespace

// The curve graph's drawer: sampling, values, styles, hit test, setters and the two roads.

#include "DataModel/DescriptionTestSupport.h"
#include "DataModel/GUIWidgets/CurveWidgetsTestSupport.h"
#include "Graphics/RecordingDrawSurface.h"
#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/CCurveGraphics.h"
#include "Vantry/Graphics/DrawOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

using namespace Vantry;
using namespace Vantry::DataModel::GUIWidgets;
using CurveWidgetsTest::SCurve;
using CurveWidgetsTest::SImage;
using GraphicsTest::RecordingDrawSurface;

namespace {

using SPoint = CurveWidgetsTest::SPathPoint;
using CurveWidgetsTest::PathPoints;

// A graph over a curve, drawn as a path through a recorder into an image.
struct SGraph
{
    // The viewer points at the curve, the drawer uses the viewer and the recorder wraps the
    // image's surface, so the members below must stay in this order.
    SGraph(int w, int h, std::function<double(double)> f, double yDefault = 0.0)
        : curve(std::move(f), yDefault), viewer(&curve.curve), graphics(viewer), image(w, h), recorder(*image.surface)
    {
        graphics.SetSize(Core::C2DSize(w, h));
        // Without spans the drawer has to take the path road, whose MoveTo and LineTo calls are
        // what PathPoints reads back from the recorder.
        graphics.SetSpansAllowed(false);
        // Evaluations made during the set-up are forgotten, so the counts a test sees come from
        // its own actions.
        curve.function.xs.clear();
        curve.function.calls = 0;
    }
    // The recorder and the evaluation log are cleared first, so the points returned and the calls
    // counted belong to this one drawing even when a test draws several times.
    std::vector<SPoint> Draw()
    {
        recorder.calls.clear();
        curve.function.calls = 0;
        curve.function.xs.clear();
        graphics.Draw(recorder);
        return PathPoints(recorder);
    }

    SCurve curve;
    DataModel::Controls::CCurveViewer viewer;
    CCurveGraphics graphics;
    SImage image;
    RecordingDrawSurface recorder;
};

TEST(CurveGraphicsTest, SamplesOneStepApartAcrossTheWidth)
{
    // An unlimited axis takes length times rate samples, 1 / rate apart: 400 pixels at rate 2 give
    // 800 samples half a pixel apart. A stepped axis spreads its positions from edge to edge: 5
    // positions over 401 pixels are 400 / 4 = 100 apart. Fewer than two positions, a rate of 0 or
    // an empty size draw nothing.
    struct
    {
        const char* name;
        int w, h;
        float rate;
        int positions; // -1 unlimited
        bool vertical;
        int samples;   // 0: nothing drawn
        double step;
    } rows[] = {
        {"rate 1, unlimited", 400, 100, 1, -1, false, 400, 1},
        {"rate 2", 400, 100, 2, -1, false, 800, 0.5},
        {"stepped, 5 positions", 401, 100, 1, 5, false, 5, 100},
        {"no position", 400, 100, 1, 0, false, 0, 0},
        {"one position", 400, 100, 1, 1, false, 0, 0},
        {"rate 0", 400, 100, 0, -1, false, 0, 0},
        {"width 1, stepped", 1, 100, 1, 5, false, 0, 0},
        {"height 1, stepped", 400, 1, 1, 5, false, 0, 0},
        {"width 0", 0, 100, 1, -1, false, 0, 0},
        {"vertical, unlimited", 50, 300, 1, -1, true, 300, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The image needs at least one pixel each way, so the graph is built with a clamped size
        // and then given the row's real one, which may be 0.
        SGraph graph(std::max(row.w, 1), std::max(row.h, 1), [](double x) { return x; });
        graph.graphics.SetSize(Core::C2DSize(row.w, row.h));
        graph.graphics.SetSampleRate(row.rate);
        graph.viewer.SetVertical(row.vertical);
        graph.viewer.GetXConfig().SetStepsCount(row.positions);
        const std::vector<SPoint> points = graph.Draw();
        if (row.samples == 0)
        {
            EXPECT_TRUE(points.empty());
            EXPECT_EQ(graph.recorder.Count("StrokePath"), 0);
            continue;
        }
        ASSERT_EQ(static_cast<int>(points.size()), row.samples);
        // Time along the curve's x axis runs over the height when the graph is vertical.
        const double length = row.vertical ? row.h : row.w;
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_NEAR(points[i].x, static_cast<double>(i) * row.step, 1e-3) << i;
            // Positions are divided by length - 1, so the last pixel is x = 1. At rate 2 the last
            // sample lies at 399.5, and the curve is asked for a value slightly beyond 1.
            EXPECT_NEAR(graph.curve.function.xs[i], static_cast<double>(i) * row.step / (length - 1), 1e-12) << i;
        }
        EXPECT_EQ(graph.recorder.Count("StrokePath"), 1);
        // Values grow upwards (to the right when vertical), at y x (extent - 1).
        const double extent = (row.vertical ? row.w : row.h) - 1;
        // The third sample is used because each drawn row has at least five. In the first row it
        // is 2 / 399 * 99, about 0.5.
        EXPECT_NEAR(points[2].y, graph.curve.function.xs[2] * extent, 1e-3);
    }
}

TEST(CurveGraphicsTest, TheCurveEndsOnTheRightEdge)
{
    SGraph graph(400, 100, [](double x) { return x; });
    std::vector<SPoint> points = graph.Draw();
    // 400 samples one pixel apart start at 0, so the last one lies at 399.
    EXPECT_DOUBLE_EQ(points.back().x, 399);
    // A rate of 1/3 runs out of samples before the edge, then draws a line to it.
    graph.graphics.SetSampleRate(1.0f / 3);
    points = graph.Draw();
    // 400 / 3 leaves 133 whole samples, at 0, 3 and so on up to 396; the added point at 399 has
    // the value of x = 1, which is 99 on a height of 100.
    ASSERT_EQ(points.size(), 134u); // 133 samples 3 apart and the edge
    EXPECT_DOUBLE_EQ(points.back().x, 399);
    EXPECT_NEAR(points.back().y, 99, 1e-9);
}

TEST(CurveGraphicsTest, TransformsOfTheTwoOrientations)
{
    SGraph graph(40, 30, [](double x) { return x; });
    graph.Draw();
    // The order matters: the origin moves to the bottom edge, y is turned to grow upwards, and the
    // half-pixel shift puts whole coordinates on pixel centres. The point (0, 0) lands at (0.5,
    // 29.5), the centre of the bottom left pixel.
    std::vector<std::string> expected{"Translate 0 30", "Scale 1 -1", "Translate 0.5 0.5"};
    std::vector<std::string> transforms;
    for (const std::string& call : graph.recorder.calls)
        if (call.rfind("Translate", 0) == 0 || call.rfind("Scale", 0) == 0 || call.rfind("Rotate", 0) == 0)
            transforms.push_back(call);
    EXPECT_EQ(transforms, expected);
    // The graph starts without antialiasing, which is recorded as mode 1; once it is switched on,
    // the mode set in the drawer is used, 6 unless changed.
    EXPECT_EQ(graph.recorder.CallsStartingWith("SetAntialias"), std::vector<std::string>{"SetAntialias 1"});
    SGraph vertical(40, 30, [](double x) { return x; });
    vertical.viewer.SetVertical(true);
    vertical.graphics.SetAntiAlias(true);
    vertical.Draw();
    EXPECT_EQ(vertical.recorder.CallsStartingWith("Rotate"), std::vector<std::string>{"Rotate 90"});
    EXPECT_EQ(vertical.recorder.CallsStartingWith("SetAntialias"), std::vector<std::string>{"SetAntialias 6"});
}

TEST(CurveGraphicsTest, APartialRepaintEvaluatesOnlyAcrossTheClip)
{
    // Both roads have to limit their evaluations to the clip in the same way, so the same numbers
    // are expected from each.
    for (bool spans : {false, true})
    {
        SCOPED_TRACE(spans ? "spans" : "path");
        SGraph graph(400, 100, [](double x) { return x; });
        graph.graphics.SetSpansAllowed(spans);
        // Columns 100-149 of the widget: user x 99.5 to 149.5 after the half-pixel shift.
        Graphics::ClipToRectangle(*graph.image.surface, Core::C2DRectangle(100, 0, 50, 100));
        graph.Draw();
        // Without this check the drawer could fall back to the other road and the loop would test
        // one road twice.
        EXPECT_EQ(graph.graphics.GetLastRoad(),
                  spans ? CCurveGraphics::ERoad::kSpans : CCurveGraphics::ERoad::kPath);
        ASSERT_FALSE(graph.curve.function.xs.empty());
        // Multiplying by 399 turns the curve's x back into a pixel position. The clip from 99.5 to
        // 149.5 is widened to the whole samples 99 and 150, so the lines crossing its edges are
        // still drawn; that makes 150 - 99 + 1 = 52 evaluations.
        EXPECT_NEAR(graph.curve.function.xs.front() * 399, 99, 1e-9);
        EXPECT_NEAR(graph.curve.function.xs.back() * 399, 150, 1e-9);
        EXPECT_EQ(graph.curve.function.calls, 52);
    }
}

TEST(CurveGraphicsTest, ValuesThatCannotBeDrawn)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Five samples lie at 0, 0.25, 0.5, 0.75 and 1, so the first two are +inf, the third is -inf
    // and the last two are not a number.
    SGraph graph(5, 11, [inf, nan](double x) { return x < 0.3 ? inf : (x < 0.6 ? -inf : nan); });
    std::vector<SPoint> points = graph.Draw();
    ASSERT_EQ(points.size(), 5u);
    // The height of 11 gives a factor of 10, so the substitutes 2.0 and -1.0 become 20 and -10.
    // Both lie outside the graph, and the path keeps finite coordinates.
    EXPECT_DOUBLE_EQ(points[0].y, 20);  // +inf at 2.0
    EXPECT_DOUBLE_EQ(points[2].y, -10); // -inf at -1.0
    EXPECT_DOUBLE_EQ(points[4].y, -10); // not a number at -1.0

    // Without a curve: a flat line at the y default (0 without a description).
    DataModel::Controls::CCurveViewer alone;
    CCurveGraphics none(alone);
    none.SetSize(Core::C2DSize(5, 11));
    none.SetSpansAllowed(false);
    RecordingDrawSurface recorder(*graph.image.surface);
    none.Draw(recorder);
    const std::vector<SPoint> flat = PathPoints(recorder);
    EXPECT_EQ(flat.size(), 5u);
    for (const SPoint& p : flat)
        EXPECT_DOUBLE_EQ(p.y, 0);
}

TEST(CurveGraphicsTest, BarsAndFills)
{
    // Values 0.2, 0.2, 0.5, 0.9, 0.9 over a base of 0.5 at x = 0, 1, 2, 3, 4.
    SGraph graph(5, 11, [](double x) { return x < 0.3 ? 0.2 : (x < 0.6 ? 0.5 : 0.9); }, 0.5);
    graph.graphics.SetGraphStyle(CCurveGraphics::kBarGraph);
    // Each bar is a stroke of its own. The sample at x = 2 equals the base, so it would have no
    // length and its MoveTo and LineTo are missing from the lists below.
    graph.Draw();
    // The bar at the base is not drawn; the others go from the base, down or up.
    EXPECT_EQ(graph.recorder.Count("StrokePath"), 4);
    const std::vector<std::string> moves = graph.recorder.CallsStartingWith("MoveTo");
    // The base of 0.5 is at 0.5 * 10 = 5, and the values 0.2 and 0.9 are at 2 and 9.
    EXPECT_EQ(moves, (std::vector<std::string>{"MoveTo 0 5", "MoveTo 1 5", "MoveTo 3 5", "MoveTo 4 5"}));
    const std::vector<std::string> lines = graph.recorder.CallsStartingWith("LineTo");
    EXPECT_EQ(lines, (std::vector<std::string>{"LineTo 0 2", "LineTo 1 2", "LineTo 3 9", "LineTo 4 9"}));

    graph.graphics.SetGraphStyle(CCurveGraphics::kFilled);
    std::vector<SPoint> points = graph.Draw();
    // The five samples are framed by a point on the base at each end, so closing the path runs
    // along the base, and the area is filled without an outline.
    ASSERT_EQ(points.size(), 7u);
    EXPECT_DOUBLE_EQ(points.front().y, 5);
    EXPECT_DOUBLE_EQ(points.back().x, 4);
    EXPECT_DOUBLE_EQ(points.back().y, 5);
    EXPECT_EQ(graph.recorder.Count("Close"), 1);
    EXPECT_EQ(graph.recorder.Count("FillPath"), 1);
    EXPECT_EQ(graph.recorder.Count("StrokePath"), 0);

    // A style value that matches none of the three drawn above leaves the surface without any
    // path.
    graph.graphics.SetGraphStyle(static_cast<CCurveGraphics::EGraphStyle>(3));
    EXPECT_TRUE(graph.Draw().empty());
    EXPECT_EQ(graph.recorder.Count("FillPath") + graph.recorder.Count("StrokePath"), 0);
}

TEST(CurveGraphicsTest, HitTest)
{
    // y = 0.5 on an 11-pixel-high graph: the curve pixel is row 5, the base row 8.
    SGraph graph(11, 11, [](double) { return 0.5; }, 0.2);
    // Around the curve's row 5 the rows 3 and 6 still hit while 2 and 7 miss, so the margin is
    // wider above than below. Bars and fills take the rows from the value to just before the base:
    // 5 and 7 hit, 8 does not.
    struct
    {
        CCurveGraphics::EGraphStyle style;
        int y;
        bool hit;
    } rows[] = {
        {CCurveGraphics::kCurve, 2, false},    {CCurveGraphics::kCurve, 3, true},
        {CCurveGraphics::kCurve, 6, true},     {CCurveGraphics::kCurve, 7, false},
        {CCurveGraphics::kBarGraph, 4, false}, {CCurveGraphics::kBarGraph, 5, true},
        {CCurveGraphics::kBarGraph, 7, true},  {CCurveGraphics::kBarGraph, 8, false},
        {CCurveGraphics::kFilled, 6, true},    {CCurveGraphics::kFilled, 9, false},
    };
    for (const auto& row : rows)
    {
        graph.graphics.SetGraphStyle(row.style);
        EXPECT_EQ(graph.graphics.HitTest(Core::C2DPoint(4, row.y)), row.hit) << row.style << " " << row.y;
    }
    // Below the base a bar hangs down: hit between the base and the value.
    SGraph low(11, 11, [](double) { return 0.2; }, 0.5);
    low.graphics.SetGraphStyle(CCurveGraphics::kBarGraph);
    EXPECT_TRUE(low.graphics.HitTest(Core::C2DPoint(4, 7)));
    EXPECT_TRUE(low.graphics.HitTest(Core::C2DPoint(4, 8)));
    EXPECT_FALSE(low.graphics.HitTest(Core::C2DPoint(4, 9)));
    EXPECT_FALSE(low.graphics.HitTest(Core::C2DPoint(4, 4)));
    // Sizes of 0 and 1 answer without dividing by zero.
    low.graphics.SetSize(Core::C2DSize(1, 1));
    // The answer for a single pixel is left open; the call only has to return.
    low.graphics.HitTest(Core::C2DPoint(0, 0));
    low.graphics.SetSize(Core::C2DSize(0, 0));
    EXPECT_FALSE(low.graphics.HitTest(Core::C2DPoint(0, 0)));
}

TEST(CurveGraphicsTest, SettersRedrawOnlyOnAChange)
{
    SGraph graph(20, 10, [](double x) { return x; });
    VantryTest::CNotificationCounter extra(graph.graphics.GetExtraPixelsChangedEvent());
    int redraws = 0;
    // Counts the redraws and checks that each one asks for the whole 20 x 10 widget, so it has to
    // be removed before the size changes.
    struct CCount : Core::TIArgCommand<const Core::C2DRectangle&>
    {
        explicit CCount(int& n) : count(n) {}
        void Execute(const Core::C2DRectangle& r) override
        {
            ++count;
            EXPECT_EQ(r, Core::C2DRectangle(0, 0, 20, 10));
        }
        int& count;
    } counter(redraws);
    graph.graphics.GetRedrawEvent().AddListener(&counter);
    CCurveGraphics& g = graph.graphics;
    // These are the values the drawer starts with, so the block checks the defaults as well as the
    // silence of setters that change nothing.
    g.SetColor(Graphics::RGBColor{0, 0, 0});
    g.SetPenStyle(kPenSolid);
    g.SetGraphStyle(CCurveGraphics::kCurve);
    g.SetSampleRate(1.0f);
    g.SetAntiAlias(false);
    g.SetAntiAliasMode(6);
    g.SetLineWidth(1.0);
    EXPECT_EQ(redraws, 0);
    g.SetColor(Graphics::RGBColor{1, 0, 0});
    g.SetPenStyle(static_cast<EPenStyle>(9)); // kept as given
    g.SetGraphStyle(CCurveGraphics::kFilled);
    g.SetSampleRate(2.0f);
    g.SetAntiAlias(true);
    g.SetAntiAliasMode(4);
    g.SetLineWidth(1.5);
    // Seven setters were given a new value, and each asks for one redraw.
    EXPECT_EQ(redraws, 7);
    EXPECT_EQ(g.GetPenStyle(), 9);
    // A width that is not finite is refused.
    g.SetLineWidth(std::numeric_limits<double>::quiet_NaN());
    g.SetLineWidth(std::numeric_limits<double>::infinity());
    EXPECT_EQ(g.GetLineWidth(), 1.5);
    EXPECT_EQ(redraws, 7);
    // A changed curve redraws too.
    graph.curve.curve.SetValue(Math::CConstantFunction(0.25));
    EXPECT_EQ(redraws, 8);
    // The resize below would redraw 30 x 10 and fail the listener's check. The listener is also
    // destroyed before the graph, which must not keep a pointer to it.
    graph.graphics.GetRedrawEvent().RemoveAllListeners(&counter);

    // Extra pixels: (zoom - 1) x size, announced on zoom and size changes.
    EXPECT_EQ(extra.Take(), 0);
    graph.viewer.GetXConfig().SetZoom(3);
    EXPECT_EQ(extra.Take(), 1);
    // (3 - 1) * 20 = 40 across and, below, (2 - 1) * 10 = 10 down; at a width of 30 the first
    // becomes 60.
    EXPECT_DOUBLE_EQ(g.GetXExtraPixels(), 40);
    graph.viewer.GetYConfig().SetZoom(2);
    EXPECT_GE(extra.Take(), 1);
    EXPECT_DOUBLE_EQ(g.GetYExtraPixels(), 10);
    g.SetSize(Core::C2DSize(30, 10));
    EXPECT_EQ(extra.Take(), 1);
    EXPECT_DOUBLE_EQ(g.GetXExtraPixels(), 60);
}

TEST(CurveGraphicsTest, SampleRatesThatAreNotFiniteOrHugeAreBounded)
{
    // A rate that is not finite or is negative stops the drawing altogether, while a huge finite
    // one is cut to 64 samples per pixel. For 400 pixels that is 25600, and one more is allowed
    // for the closing point at the edge.
    struct
    {
        float rate;
        int maxSamples;
    } rows[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {-1.0f, 0},
        {1e9f, 64 * 400 + 1},
    };
    for (const auto& row : rows)
    {
        SGraph graph(400, 100, [](double x) { return x; });
        graph.graphics.SetSampleRate(row.rate);
        graph.Draw();
        EXPECT_LE(graph.curve.function.calls, row.maxSamples) << row.rate;
    }
    // A stepped axis of 2^31 - 1 positions: at most 64 samples per pixel.
    SGraph graph(400, 100, [](double x) { return x; });
    graph.viewer.GetXConfig().SetStepsCount(std::numeric_limits<int>::max());
    graph.Draw();
    // The stepped axis must be thinned out, not refused, so some evaluations are required as well
    // as the upper bound.
    EXPECT_GT(graph.curve.function.calls, 0);
    EXPECT_LE(graph.curve.function.calls, 64 * 400 + 1);
}

} // namespace

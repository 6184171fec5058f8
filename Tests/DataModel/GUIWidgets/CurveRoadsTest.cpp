// The span road against the path road: the same graph drawn both ways gives, column by column,
// the same inked extent (within a pixel) and the same amount of ink (within 10 %).

#include "DataModel/GUIWidgets/CurveWidgetsTestSupport.h"
#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/CCurveGraphics.h"
#include "Vantry/Graphics/DrawOperations.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

using namespace Vantry;
using namespace Vantry::DataModel::GUIWidgets;
using CurveWidgetsTest::SCurve;
using CurveWidgetsTest::SImage;

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 80;

double Smooth(double x)
{
    return 0.5 + 0.35 * std::sin(x * 9.0) * std::cos(x * 2.3);
}

// Each sample up to 40 pixels (of 80) from the last, from a fixed sequence.
double Noisy(double x)
{
    auto i = static_cast<uint32_t>(std::lround(x * 4096.0));
    uint32_t h = i * 2654435761u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return 0.5 + 0.45 * ((h % 1000) / 1000.0 - 0.5);
}

struct SCurveRoadsCase
{
    CCurveGraphics::EGraphStyle style = CCurveGraphics::kCurve;
    bool vertical = false;
    double width = 1;
    bool antialias = true;
    double opacity = 1;
    double scale = 1;
    bool clip = false;
    float rate = 1;
    int positions = -1;
    bool noisy = false;

    std::string Name() const
    {
        std::ostringstream text;
        text << "style " << style << (vertical ? " vertical" : "") << " width " << width
             << (antialias ? " aa" : " hard") << " opacity " << opacity << " scale " << scale
             << (clip ? " clipped" : "") << " rate " << rate << " positions " << positions
             << (noisy ? " noisy" : " smooth");
        return text.str();
    }
};

// Draws the case into a new image by one road; answers the road taken.
CCurveGraphics::ERoad Render(const SCurveRoadsCase& c, bool spans, SImage& image)
{
    SCurve curve(c.noisy ? Noisy : Smooth, 0.3);
    curve.function.recording = false;
    DataModel::Controls::CCurveViewer viewer(&curve.curve);
    viewer.SetVertical(c.vertical);
    viewer.GetXConfig().SetStepsCount(c.positions);
    CCurveGraphics graphics(viewer);
    graphics.SetSize(Core::C2DSize(kWidth, kHeight));
    graphics.SetGraphStyle(c.style);
    graphics.SetLineWidth(c.width);
    graphics.SetAntiAlias(c.antialias);
    graphics.SetOpacity(c.opacity);
    graphics.SetSampleRate(c.rate);
    graphics.SetColor(Graphics::RGBColor{20, 40, 200});
    graphics.SetSpansAllowed(spans);
    Graphics::IDrawSurface& surface = *image.surface;
    surface.SaveState();
    surface.GetTransform().Scale(c.scale, c.scale);
    if (c.clip)
        Graphics::ClipToRectangle(surface, Core::C2DRectangle(30, 10, 50, 40));
    graphics.Draw(surface);
    surface.RestoreState();
    return graphics.GetLastRoad();
}

// Along the curve's x axis (device pixels): per column the inked extent and the ink.
struct SColumn
{
    int first = -1, last = -1;
    double ink = 0;
};

std::vector<SColumn> Columns(const SImage& image, bool vertical)
{
    const int along = vertical ? image.height : image.width;
    const int across = vertical ? image.width : image.height;
    std::vector<SColumn> columns(static_cast<size_t>(along));
    for (int a = 0; a < along; ++a)
        for (int b = 0; b < across; ++b)
        {
            const double alpha = vertical ? image.Alpha(b, a) : image.Alpha(a, b);
            SColumn& column = columns[static_cast<size_t>(a)];
            column.ink += alpha;
            if (alpha > 0.15)
            {
                if (column.first < 0)
                    column.first = b;
                column.last = b;
            }
        }
    return columns;
}

// Noisy lines with several samples per column: the span road strokes each column's first,
// lowest, highest and last sample only.
bool CurveRoadsDense(const SCurveRoadsCase& c)
{
    return c.noisy && (c.rate > 1 || c.positions > 0);
}

// How far a column's ink may be from the path road's: 10 %, 12 % for noisy lines wider than a
// pixel (thin miter tips between the span road's samples), 20 % for dense noisy lines (strokes
// between the reduced samples overlap less); without antialiasing a pixel either way.
double InkTolerance(const SCurveRoadsCase& c, double ink)
{
    if (!c.antialias)
        return std::max(0.1 * ink, 1.01);
    double share = 0.1;
    if (c.noisy && c.style == CCurveGraphics::kCurve)
        share = CurveRoadsDense(c) ? 0.2 : (c.width * c.scale > 1 ? 0.12 : 0.1);
    return std::max(share * ink, 0.35 * c.opacity * c.scale);
}

// How far the inked extent's ends may be apart: a pixel, two where cairo's rasterizer joins
// slivers narrower than a pixel to the next run of a row (noisy lines without antialiasing) or
// where long thin miter tips of noisy lines fall between the span road's samples, four for dense
// noisy lines.
int CurveRoadsReach(const SCurveRoadsCase& c)
{
    if (CurveRoadsDense(c))
        return c.style == CCurveGraphics::kCurve ? 4 : 2;
    if (c.noisy && c.style == CCurveGraphics::kCurve && (!c.antialias || c.width > 1))
        return 2;
    return 1;
}

void ExpectSameColumns(const SCurveRoadsCase& c)
{
    SCOPED_TRACE(c.Name());
    const int w = static_cast<int>(kWidth * c.scale), h = static_cast<int>(kHeight * c.scale);
    SImage pathImage(w, h);
    SImage spanImage(w, h);
    EXPECT_EQ(Render(c, false, pathImage), CCurveGraphics::ERoad::kPath);
    EXPECT_EQ(Render(c, true, spanImage), CCurveGraphics::ERoad::kSpans);


    const std::vector<SColumn> expected = Columns(pathImage, c.vertical);
    const std::vector<SColumn> actual = Columns(spanImage, c.vertical);
    int bad = 0;
    const int reach = CurveRoadsReach(c);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const SColumn& e = expected[i];
        const SColumn& a = actual[i];
        const double tolerance = InkTolerance(c, e.ink);
        const bool inkOk = std::fabs(a.ink - e.ink) <= tolerance;
        const bool extentOk = (e.first < 0) == (a.first < 0) ||
                              (e.first < 0 ? a.ink <= tolerance : e.ink <= tolerance);
        const bool edgesOk = e.first < 0 || a.first < 0 ||
                             (std::abs(e.first - a.first) <= reach && std::abs(e.last - a.last) <= reach);
        if (!(inkOk && extentOk && edgesOk) && ++bad <= 5)
            ADD_FAILURE() << "column " << i << ": path ink " << e.ink << " rows " << e.first << "-" << e.last
                          << ", spans ink " << a.ink << " rows " << a.first << "-" << a.last;
    }
    EXPECT_EQ(bad, 0);
}

TEST(CurveRoadsTest, TheSpanRoadDrawsWhatThePathRoadDraws)
{
    for (auto style : {CCurveGraphics::kCurve, CCurveGraphics::kBarGraph, CCurveGraphics::kFilled})
        for (bool vertical : {false, true})
            for (double width : {1.0, 1.5})
                for (bool antialias : {true, false})
                    for (bool noisy : {false, true})
                    {
                        SCurveRoadsCase c;
                        c.style = style, c.vertical = vertical, c.width = width, c.antialias = antialias;
                        c.noisy = noisy;
                        ExpectSameColumns(c);
                    }
    SCurveRoadsCase c;
    c.opacity = 0.5;
    ExpectSameColumns(c);
    c = SCurveRoadsCase{};
    c.scale = 2;
    ExpectSameColumns(c);
    c.noisy = true;
    c.width = 1.5;
    ExpectSameColumns(c);
    c = SCurveRoadsCase{};
    c.clip = true;
    ExpectSameColumns(c);
    c.style = CCurveGraphics::kFilled;
    ExpectSameColumns(c);
    // Many samples per column.
    c = SCurveRoadsCase{};
    c.rate = 4;
    ExpectSameColumns(c);
    c.noisy = true;
    ExpectSameColumns(c);
    c = SCurveRoadsCase{};
    c.positions = 4096;
    c.noisy = true;
    ExpectSameColumns(c);
    c.style = CCurveGraphics::kFilled;
    ExpectSameColumns(c);
    c.style = CCurveGraphics::kBarGraph;
    ExpectSameColumns(c);
}

// A peak one sample wide, a few pixels to many pixels high, stroked wide: on both roads the ink
// reaches half the line's width above the peak (within a pixel of antialiasing), never a miter
// tip beyond it.
TEST(CurveRoadsTest, AWideLineKeepsWithinHalfItsWidthOfANarrowPeak)
{
    constexpr int kPeak = 60;
    constexpr double kLow = 0.2;
    for (double rise : {3.0, 9.0, 40.0})
        for (double width : {1.5, 5.0})
            for (bool spans : {false, true})
            {
                const double peak = kLow + rise / (kHeight - 1);
                SCurve curve([=](double x) { return std::lround(x * (kWidth - 1)) == kPeak ? peak : kLow; });
                DataModel::Controls::CCurveViewer viewer(&curve.curve);
                CCurveGraphics graphics(viewer);
                graphics.SetSize(Core::C2DSize(kWidth, kHeight));
                graphics.SetLineWidth(width);
                graphics.SetSpansAllowed(spans);
                SImage image(kWidth, kHeight);
                graphics.Draw(*image.surface);
                ASSERT_EQ(graphics.GetLastRoad(), spans ? CCurveGraphics::ERoad::kSpans : CCurveGraphics::ERoad::kPath);

                int top = kHeight;
                for (int x = 0; x < kWidth; ++x)
                    for (int y = 0; y < top; ++y)
                        if (image.Alpha(x, y) > 0.02)
                            top = y;
                // The peak's centre in device rows, and the stroke's edge above it.
                const double edge = kHeight - 0.5 - peak * (kHeight - 1) - width / 2;
                SCOPED_TRACE(::testing::Message() << "rise " << rise << " width " << width << (spans ? " spans" : " path"));
                EXPECT_GE(top, edge - 1);
                EXPECT_LE(top, edge + 1);
            }
}

TEST(CurveRoadsTest, OtherTransformsAndTargetsTakeThePathRoad)
{
    SCurve curve(Smooth);
    DataModel::Controls::CCurveViewer viewer(&curve.curve);
    CCurveGraphics graphics(viewer);
    graphics.SetSize(Core::C2DSize(40, 30));
    {
        SImage image(60, 60);
        image.surface->GetTransform().Rotate(30);
        graphics.Draw(*image.surface);
        EXPECT_EQ(graphics.GetLastRoad(), CCurveGraphics::ERoad::kPath);
    }
    {
        // A recording is no image.
        cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
        cairo_t* cr = cairo_create(recording);
        {
            Graphics::CairoDrawSurface surface(cr);
            graphics.Draw(surface);
        }
        EXPECT_EQ(graphics.GetLastRoad(), CCurveGraphics::ERoad::kPath);
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
        cairo_destroy(cr);
        cairo_surface_destroy(recording);
    }
    {
        // A clip that is no set of whole pixels.
        SImage image(60, 60);
        image.surface->GetPath().Rectangle(0.5, 0, 20, 20);
        image.surface->ClipWithPath();
        graphics.Draw(*image.surface);
        EXPECT_EQ(graphics.GetLastRoad(), CCurveGraphics::ERoad::kPath);
    }
    {
        SImage image(60, 60);
        graphics.Draw(*image.surface);
        EXPECT_EQ(graphics.GetLastRoad(), CCurveGraphics::ERoad::kSpans);
        graphics.SetSize(Core::C2DSize(0, 30));
        graphics.Draw(*image.surface);
        EXPECT_EQ(graphics.GetLastRoad(), CCurveGraphics::ERoad::kNothing);
    }
}

// Values far outside the graph, sizes of 0 and 1 and odd modes leave the context usable.
TEST(CurveRoadsTest, BadValuesLeaveTheContextUsable)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (bool spans : {false, true})
        for (auto style : {CCurveGraphics::kCurve, CCurveGraphics::kBarGraph, CCurveGraphics::kFilled})
            for (double big : {1e300, -1e300, inf})
            {
                SCurve curve([big](double x) { return x < 0.5 ? big : -big; });
                DataModel::Controls::CCurveViewer viewer(&curve.curve);
                CCurveGraphics graphics(viewer);
                graphics.SetSpansAllowed(spans);
                graphics.SetGraphStyle(style);
                graphics.SetAntiAlias(true);
                graphics.SetAntiAliasMode(3);
                for (int size : {1, 2, 50})
                {
                    graphics.SetSize(Core::C2DSize(size, size));
                    SImage image(60, 60);
                    graphics.Draw(*image.surface);
                    EXPECT_EQ(cairo_status(image.cairo), CAIRO_STATUS_SUCCESS);
                }
            }
}

} // namespace

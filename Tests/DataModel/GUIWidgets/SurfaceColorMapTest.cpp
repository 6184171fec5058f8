// The surface colour map: the sample grid from steps or the sample rate, orientation, opacity,
// the limits of the grid, and what redraws.

#include "DataModel/DescriptionTestSupport.h"
#include "DataModel/GUIWidgets/ColorMapsTestSupport.h"
#include "Graphics/RecordingDrawSurface.h"
#include "Support/AllocationCounterState.h"
#include "Support/NonFinite.h"
#include "Vantry/DataModel/GUIWidgets/CGUISurfaceColorMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

using namespace Vantry;
using namespace Vantry::DataModel::GUIWidgets;
using ColorMapsTest::BitmapPixel;

namespace {

// A map of a unit surface, black to white.
struct SSurfaceMap
{
    // The initialisers depend on the order of the members: the widget takes the address of the
    // surface, and the recorder wraps the image's surface. The image is at least 1 x 1 even when a
    // test asks for an empty widget, whose own size is set unchanged.
    SSurfaceMap(int w, int h, std::function<double(double, double)> f)
        : surface(std::move(f)), widget(&surface.surface), image(std::max(w, 1), std::max(h, 1)),
          recorder(*image.surface)
    {
        widget.GetGraphics().SetSize(Core::C2DSize(w, h));
    }
    CGUISurfaceColorMapDrawer& Drawer() { return widget.GetDrawer(); }
    // Clears the recorded calls and the function's call count first, so both describe a single
    // draw.
    void Draw()
    {
        recorder.calls.clear();
        surface.function.calls = 0;
        Drawer().Draw(recorder);
    }
    // Reads a cell of the drawer's own bitmap, with row 0 at the top. The stretched result, as it
    // appears on screen, is in image instead.
    uint32_t Grid(int column, int row) { return BitmapPixel(Drawer().GetBitmap(), column, row); }

    ColorMapsTest::SUnitSurface surface;
    CGUISurfaceColorMap widget;
    ColorMapsTest::SCairoImage image;
    GraphicsTest::RecordingDrawSurface recorder;
};

// The test that uses this sets no colours on the map, so the default range here has to equal the
// one the drawer starts with.
Graphics::HsvRange SurfaceMapBlackToWhite()
{
    return Graphics::HsvRange();
}

TEST(SurfaceColorMapTest, StepsGiveTheGridWhateverTheSize)
{
    for (const Core::C2DSize& size : {Core::C2DSize(100, 50), Core::C2DSize(7, 300)})
    {
        SCOPED_TRACE(testing::Message() << size.GetWidth() << " x " << size.GetHeight());
        // The weights add up to 1, so the values run from 0 at the corner x = y = 0 to 1 at the
        // opposite one and use the full colour range.
        SSurfaceMap map(size.GetWidth(), size.GetHeight(), [](double x, double y) { return 0.75 * x + 0.25 * y; });
        map.widget.GetViewer().GetXConfig().SetStepsCount(4);
        map.widget.GetViewer().GetYConfig().SetStepsCount(3);
        map.Draw();
        EXPECT_EQ(map.Drawer().GetLastGrid(), Core::C2DSize(4, 3));
        // 4 x 3 points, each computed once, whether the widget is 100 x 50 or 7 x 300.
        EXPECT_EQ(map.surface.function.calls, 12);
        // Column c is x = c / 3, row r from the bottom is y = r / 2.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ(map.Grid(c, 2 - r), ColorMapsTest::OpaqueColorAt(SurfaceMapBlackToWhite(), 0.75 * c / 3 + 0.25 * r / 2))
                    << c << ", " << r;
        // The rectangle is in grid cells, not in widget pixels: it stays 4 x 3 at both sizes, and
        // the stretching happens outside it.
        EXPECT_EQ(map.recorder.CallsStartingWith("Rectangle"), std::vector<std::string>{"Rectangle 0 0 4 3"});
        EXPECT_EQ(map.recorder.CallsStartingWith("SetAntialias"), std::vector<std::string>{"SetAntialias 4"});
        EXPECT_EQ(map.recorder.Count("Paint"), 1);
        // The bitmap may be larger than the grid: here it is at least as wide as the widget,
        // although four columns of it are filled.
        EXPECT_GE(map.Drawer().GetBitmap().GetSize().GetWidth(), size.GetWidth());
        // Stretched, the corners show the grid's corners: the edges do not fade into the rest of
        // the bitmap.
        EXPECT_EQ(map.image.Pixel(0, 0), map.Grid(0, 0));
        EXPECT_EQ(map.image.Pixel(size.GetWidth() - 1, size.GetHeight() - 1), map.Grid(3, 2));
    }
}

TEST(SurfaceColorMapTest, SampleRateGivesTheGridAndOrientationOneTransposes)
{
    // At a rate of 0.5 the 40 x 20 widget gets 20 x 10 points. Orientation 1 swaps the two counts,
    // while 2 keeps them as 0 does.
    struct
    {
        int orientation;
        Core::C2DSize grid;
    } rows[] = {{0, {20, 10}}, {1, {10, 20}}, {2, {20, 10}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.orientation);
        // The function depends on x alone, so the black edge of the bitmap shows where x = 0 ended
        // up.
        SSurfaceMap map(40, 20, [](double x, double) { return x; });
        map.Drawer().SetSampleRate(0.5f);
        map.Drawer().SetOrientation(row.orientation);
        map.Draw();
        ASSERT_EQ(map.Drawer().GetLastGrid(), row.grid);
        const int columns = row.grid.GetWidth(), gridRows = row.grid.GetHeight();
        if (row.orientation == 1)
        {
            // x runs upwards: black at the bottom row, white at the top, the same along each row.
            EXPECT_EQ(map.Grid(0, gridRows - 1), 0xFF000000u);
            EXPECT_EQ(map.Grid(columns - 1, gridRows - 1), 0xFF000000u);
            // x reaches 1 in the last row, where white would be 255; one level less is accepted
            // for rounding.
            EXPECT_GE(ColorMapsTest::GreenOf(map.Grid(3, 0)), 254);
        }
        else
        {
            EXPECT_EQ(map.Grid(0, 0), 0xFF000000u);
            EXPECT_EQ(map.Grid(0, gridRows - 1), 0xFF000000u);
            EXPECT_GE(ColorMapsTest::GreenOf(map.Grid(columns - 1, 3)), 254);
        }
    }
}

TEST(SurfaceColorMapTest, TooFewGridPointsComputeNothing)
{
    // Each row leaves fewer than two points on at least one axis: a side of one pixel, a rate that
    // is zero, negative or not a number, or 50 * 0.03 = 1.5, which does not count as two. A
    // position such as c / (columns - 1) needs two points to be defined.
    struct
    {
        int w, h;
        float rate;
    } rows[] = {{1, 50, 1}, {50, 1, 1}, {50, 50, 0}, {50, 50, -1}, {50, 50, std::numeric_limits<float>::quiet_NaN()}, {50, 50, 0.03f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.w << " x " << row.h << " at " << row.rate);
        SSurfaceMap map(row.w, row.h, [](double x, double) { return x; });
        map.Drawer().SetSampleRate(row.rate);
        map.Draw();
        EXPECT_EQ(map.surface.function.calls, 0);
        // An error in a cairo context is sticky and stops all later drawing in it, so a draw that
        // has nothing to show must not cause one.
        EXPECT_EQ(cairo_status(map.image.cairo), CAIRO_STATUS_SUCCESS);
    }
}

TEST(SurfaceColorMapTest, OpacityIsThePixelsAlpha)
{
    SSurfaceMap map(8, 8, [](double, double) { return 1.0; });
    EXPECT_TRUE(map.Drawer().SetOpacity(0.5));
    map.Draw();
    // The colour channels are multiplied by the alpha: white at 0.5 gives 127.5, rounded to 128 =
    // 0x80, in all four bytes.
    EXPECT_EQ(map.Grid(3, 3), 0x80808080u);
    // An opacity above 1 is limited to fully opaque.
    map.Drawer().SetOpacity(3);
    map.Draw();
    EXPECT_EQ(map.Grid(3, 3), 0xFFFFFFFFu);
}

TEST(SurfaceColorMapTest, ValuesThatAreNotNumbersTakeTheLowColour)
{
    // Column 0 is x = 0 and gives 1.0, the high colour white. Column 3 lies beyond 0.5 and gives
    // NaN, which must come out as the blue set below.
    SSurfaceMap map(4, 4, [](double x, double) { return x > 0.5 ? kNaN : 1.0; });
    map.Drawer().SetLowColor(Graphics::RGBColor{0, 0, 255});
    map.Draw();
    EXPECT_EQ(map.Grid(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(map.Grid(3, 0), 0xFF0000FFu);
}

TEST(SurfaceColorMapTest, ColoursShowAtTheNextRepaintAndSurfaceChangesRedrawTheWhole)
{
    SSurfaceMap map(30, 20, [](double, double) { return 1.0; });
    ColorMapsTest::CRedrawRecorder redraws(map.Drawer());
    VantryTest::CNotificationCounter changes(map.Drawer().GetChangeEvent());
    map.Drawer().SetHighColor(Graphics::RGBColor{255, 0, 0});
    map.Drawer().SetHighColor(Graphics::RGBColor{255, 0, 0});
    map.Drawer().SetLowColor(Graphics::RGBColor{0, 0, 1});
    map.Drawer().SetSampleRate(0.5f);
    map.Drawer().SetSampleRate(0.5f);
    map.Drawer().SetAntiAlias(true);
    map.Drawer().SetAntiAlias(true);
    // Seven setter calls make four changes: high colour, low colour, sample rate and antialiasing.
    // Setting a value again does not notify.
    EXPECT_EQ(changes.Take(), 4);
    EXPECT_EQ(redraws.Take(), 0);
    map.Draw();
    EXPECT_EQ(map.Grid(0, 0), 0xFFFF0000u);

    // Unlike the setters above, a new function in the surface asks for a redraw by itself, in one
    // rectangle that covers the 30 x 20 widget.
    map.surface.surface.SetValue(Math::CConstantBinaryFunction(0.0));
    ASSERT_EQ(redraws.rectangles.size(), 1u);
    EXPECT_EQ(redraws.rectangles[0], Core::C2DRectangle(0, 0, 30, 20));
    // Empties the recorder, so that the count below belongs to the orientation alone. The second,
    // equal call adds nothing to it.
    redraws.Take();
    map.Drawer().SetOrientation(1);
    map.Drawer().SetOrientation(1);
    EXPECT_EQ(redraws.Take(), 1);
    EXPECT_FALSE(map.widget.IsMouseSensitive());
}

TEST(SurfaceColorMapTest, ExtraPixelsFollowTheZoomOfBothAxesAndTheSize)
{
    SSurfaceMap map(100, 40, [](double, double) { return 0.0; });
    VantryTest::CNotificationCounter changes(map.Drawer().GetExtraPixelsChangedEvent());
    map.widget.GetViewer().GetXConfig().SetZoom(2);
    map.widget.GetViewer().GetYConfig().SetZoom(4);
    EXPECT_EQ(changes.Take(), 2);
    // The extra pixels are size * (zoom - 1): 100 * (2 - 1) = 100 across and 40 * (4 - 1) = 120
    // down.
    EXPECT_DOUBLE_EQ(map.Drawer().GetXExtraPixels(), 100);
    EXPECT_DOUBLE_EQ(map.Drawer().GetYExtraPixels(), 120);
    // Halving the width gives 50 * (2 - 1) = 50 and a single notification.
    map.widget.GetGraphics().SetSize(Core::C2DSize(50, 40));
    EXPECT_EQ(changes.Take(), 1);
    EXPECT_DOUBLE_EQ(map.Drawer().GetXExtraPixels(), 50);
}

// Integer params over 0..2147483647 with as many steps, or a huge sample rate, would ask for a
// grid whose width x height overflows.
TEST(SurfaceColorMapTest, GridsBeyondFourPointsPerPixelAreCapped)
{
    // Each axis is capped at four points per pixel and at 16384 in total: 5000 * 4 = 20000 becomes
    // 16384, while 3 * 4 = 12 stays. An infinite rate gives an empty grid, not a capped one, and a
    // rate of 3 stays below the cap and is used as it is.
    struct
    {
        int w, h;
        int steps; // 0: by the sample rate
        float rate;
        Core::C2DSize grid;
    } rows[] = {
        {200, 100, INT_MAX, 1, {800, 400}},
        {5000, 3, INT_MAX, 1, {16384, 12}},
        {200, 100, 0, 1.0e9f, {800, 400}},
        {200, 100, 0, std::numeric_limits<float>::infinity(), {0, 0}},
        {200, 100, 0, 3, {600, 300}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.w << " x " << row.h << ", " << row.steps << " steps, rate " << row.rate);
        DataModel::Objects::CParamInfo wide =
            VantryTest::MakeParamInfo(DataModel::Objects::eParamTypeInteger, 0, 2147483647.0);
        SSurfaceMap map(row.w, row.h, [](double x, double y) { return x * y; });
        map.surface.surface.GetDescription().SetXInfo(wide);
        map.surface.surface.GetDescription().SetYInfo(wide);
        // With 0 the viewer's step counts are left alone, so the sample rate decides.
        if (row.steps != 0)
        {
            map.widget.GetViewer().GetXConfig().SetStepsCount(row.steps);
            map.widget.GetViewer().GetYConfig().SetStepsCount(row.steps);
        }
        map.Drawer().SetSampleRate(row.rate);
        // Counting is on for this thread during the draw alone, so allocations made while building
        // the map do not enter the maximum.
        TestSupport::g_nLargestAllocation = 0;
        TestSupport::t_bCountingThisThread = true;
        map.Draw();
        TestSupport::t_bCountingThisThread = false;
        EXPECT_EQ(map.Drawer().GetLastGrid(), row.grid);
        // Four bytes per pixel over the larger of widget and grid on each axis: 800 * 400 * 4 =
        // 1280000 for the first row, 200 * 100 * 4 = 80000 for the empty grid. The factors are
        // widened before they are multiplied, so the product is not formed in int.
        const size_t bitmap = size_t(std::max(row.w, row.grid.GetWidth())) * size_t(std::max(row.h, row.grid.GetHeight())) * 4;
        EXPECT_LE(TestSupport::g_nLargestAllocation.load(), bitmap);
        EXPECT_EQ(map.surface.function.calls, long(row.grid.GetWidth()) * row.grid.GetHeight());
    }
}

} // namespace

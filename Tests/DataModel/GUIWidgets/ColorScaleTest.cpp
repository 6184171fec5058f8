// The colour scale: the strip along the configuration's axis, its orientation, opacity and size
// limits, and its redraws.

#include "DataModel/GUIWidgets/ColorMapsTestSupport.h"
#include "Graphics/RecordingDrawSurface.h"
#include "Support/AllocationCounterState.h"
#include "Support/NonFinite.h"
#include "Vantry/DataModel/GUIWidgets/CGUIColorScaleViewer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace Vantry;
using namespace Vantry::DataModel::GUIWidgets;
using ColorMapsTest::BitmapPixel;
using ColorMapsTest::SCanvas;

namespace {

// A scale over [min, max] (real), black to white.
struct SColorScale
{
    // The canvas gets the same w and h as the widget, so a canvas pixel and a widget pixel are the
    // same place and the tests can compare the two directly.
    SColorScale(int w, int h, double min = 0, double max = 1,
                unsigned int type = DataModel::Objects::eParamTypeReal)
        : info(VantryTest::MakeParamInfo(type, min, max, min)), widget(&info), canvas(w, h)
    {
        widget.GetGraphics().SetSize(Core::C2DSize(w, h));
    }
    CColorScaleGraphics& Graphics() { return widget.GetColorScaleGraphics(); }
    // Pixel i of the strip along its orientation.
    uint32_t StripPixel(int i)
    {
        // The strip is filled by Draw, so a test has to draw before it reads a pixel. With
        // orientation 1 the strip is one pixel wide and i counts down from the top; with other
        // orientations it is one pixel high and i counts from the left.
        const Graphics::CDIBBitmap& strip = Graphics().GetStrip();
        return Graphics().GetOrientation() == 1 ? BitmapPixel(strip, 0, i) : BitmapPixel(strip, i, 0);
    }
    void Draw() { Graphics().Draw(*canvas.surface); }

    // The widget keeps working from this object through a pointer, so it must be declared before
    // the widget: members are built in this order and destroyed in the reverse one.
    DataModel::Objects::CParamInfo info;
    CGUIColorScaleViewer widget;
    SCanvas canvas;
};

// Returns one channel for all three. Red and blue are compared first, and as green is checked by
// the caller, a tinted pixel fails here instead of passing as a grey.
int ColorScaleGrey(uint32_t pixel)
{
    EXPECT_EQ(ColorMapsTest::RedOf(pixel), ColorMapsTest::BlueOf(pixel));
    return ColorMapsTest::GreenOf(pixel);
}

TEST(ColorScaleTest, LinearAndLogarithmicGradients)
{
    // 101 pixels make 100 equal intervals, so pixel i stands for exactly i / 100 and pixel 50 for
    // one half. Half of 255 is 127.5, and the tolerance of 1 accepts it rounded either way.
    SColorScale linear(101, 4);
    linear.Draw();
    EXPECT_EQ(linear.StripPixel(0), 0xFF000000u);
    EXPECT_EQ(linear.StripPixel(100), 0xFFFFFFFFu);
    EXPECT_NEAR(ColorScaleGrey(linear.StripPixel(50)), 127, 1);
    // One strip pixel per widget pixel: drawn as computed.
    EXPECT_EQ(linear.canvas.Pixel(0, 2), 0xFF000000u);
    EXPECT_EQ(linear.canvas.Pixel(50, 2), linear.StripPixel(50));
    EXPECT_EQ(linear.canvas.Pixel(100, 3), 0xFFFFFFFFu);

    // 1 to 100 logarithmically: the middle is 10, a tenth of the way up the colours.
    SColorScale logarithmic(101, 4, 1, 100);
    logarithmic.widget.GetConfig().SetExponential(true);
    logarithmic.Draw();
    EXPECT_EQ(logarithmic.StripPixel(0), 0xFF000000u);
    EXPECT_EQ(logarithmic.StripPixel(100), 0xFFFFFFFFu);
    // The colour follows the value, not the position: 10 lies (10 - 1) / (100 - 1) = 0.091 of the
    // way from 1 to 100, which gives a grey of 23.
    EXPECT_NEAR(ColorScaleGrey(logarithmic.StripPixel(50)), 255 * 9 / 99, 1);
    // The two ends are left out because both scales have the same black and white there; between
    // them the logarithmic scale must be strictly darker.
    for (int i = 1; i < 100; ++i)
        EXPECT_LT(ColorScaleGrey(logarithmic.StripPixel(i)), ColorScaleGrey(linear.StripPixel(i))) << i;
}

TEST(ColorScaleTest, StepsGiveOneStripPixelEachStretchedOverTheWidget)
{
    SColorScale scale(100, 10);
    // Five steps over 100 pixels give a strip of 5 x 1, painted under a scale of 100 / 5 = 20
    // across and 10 down. Step i has the grey 255 * i / 4, so the first and the last step are the
    // pure end colours.
    scale.widget.GetConfig().SetStepsCount(5);
    ColorMapsTest::SCairoImage image(100, 10);
    GraphicsTest::RecordingDrawSurface recorder(*image.surface);
    scale.Graphics().Draw(recorder);
    const int greys[] = {0, 63, 127, 191, 255};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(ColorScaleGrey(scale.StripPixel(i)), greys[i], 1) << i;
    EXPECT_EQ(recorder.CallsStartingWith("Scale"), std::vector<std::string>{"Scale 20 10"});
    EXPECT_EQ(recorder.CallsStartingWith("Rectangle"), std::vector<std::string>{"Rectangle 0 0 5 1"});
    EXPECT_EQ(recorder.Count("Source.SetBitmap 0 0 "), 1);
    // The last argument recorded for the bitmap source is the filter it is drawn with.
    EXPECT_EQ(recorder.CallsStartingWith("Source.SetBitmap").front().back(), '4') << "bilinear";
    EXPECT_EQ(recorder.Count("Paint"), 1);
    // The ends of the widget show the first and the last step.
    EXPECT_EQ(image.Pixel(0, 5), 0xFF000000u);
    EXPECT_EQ(image.Pixel(99, 5), 0xFFFFFFFFu);
}

TEST(ColorScaleTest, OrientationsAndTheHighColourAtTheTop)
{
    // Only 1 means vertical here; 2 and -1 are drawn as horizontal scales.
    struct
    {
        int orientation;
        bool vertical;
    } rows[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.orientation);
        const int w = row.vertical ? 4 : 51, h = row.vertical ? 51 : 4;
        SColorScale scale(w, h);
        // Two different hues show which end is which: blue is low and red is high.
        scale.Graphics().SetLowColor(Graphics::RGBColor{0, 0, 255});
        scale.Graphics().SetHighColor(Graphics::RGBColor{255, 0, 0});
        scale.Graphics().SetOrientation(row.orientation);
        scale.Draw();
        const Core::C2DSize strip = scale.Graphics().GetStrip().GetSize();
        EXPECT_EQ(row.vertical ? strip.GetWidth() : strip.GetHeight(), 1);
        // A vertical strip is stored from the high colour down, so its pixel 0 is red and lands on
        // the top row, while a horizontal strip starts with the low colour at the left.
        if (row.vertical)
        {
            EXPECT_EQ(BitmapPixel(scale.Graphics().GetStrip(), 0, 0), 0xFFFF0000u);
            EXPECT_EQ(scale.canvas.Pixel(1, 0), 0xFFFF0000u);
            EXPECT_EQ(scale.canvas.Pixel(1, 50), 0xFF0000FFu);
        }
        else
        {
            EXPECT_EQ(BitmapPixel(scale.Graphics().GetStrip(), 0, 0), 0xFF0000FFu);
            EXPECT_EQ(scale.canvas.Pixel(0, 1), 0xFF0000FFu);
            EXPECT_EQ(scale.canvas.Pixel(50, 1), 0xFFFF0000u);
        }
    }
}

// The strip's pixels are premultiplied, as the drawing library composes them: half-transparent
// white over black is mid grey, not white.
TEST(ColorScaleTest, OpacityIsTheStripsAlphaSaturated)
{
    // The alpha is the opacity times 255, rounded: 0.5 gives 127.5 and so 128. Values above 1 end
    // at 255, and negative ones and not-a-number at 0.
    struct
    {
        double opacity;
        int alpha;
    } rows[] = {{1, 255}, {0.5, 128}, {0, 0}, {2, 255}, {-1, 0}, {kNaN, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.opacity);
        SColorScale scale(11, 2);
        // Out-of-range values and not-a-number are accepted as well, so the setter reports success
        // for each row.
        EXPECT_TRUE(scale.Graphics().SetOpacity(row.opacity));
        // With white as the low colour, pixel 0 has full channels before the opacity applies, so
        // after premultiplying each channel must equal the alpha.
        scale.Graphics().SetLowColor(Graphics::RGBColor{255, 255, 255});
        // The canvas is made opaque black first. Black adds nothing to the blend, so the canvas
        // shows the premultiplied channel itself, such as 128 for an opacity of 0.5, and its own
        // alpha stays 255.
        scale.canvas.surface->GetSource().SetRGB(0, 0, 0);
        scale.canvas.surface->Paint();
        scale.Draw();
        const uint32_t pixel = scale.StripPixel(0);
        EXPECT_EQ(ColorMapsTest::AlphaOf(pixel), row.alpha);
        EXPECT_EQ(ColorScaleGrey(pixel), row.alpha);
        EXPECT_NEAR(ColorScaleGrey(scale.canvas.Pixel(0, 0)), row.alpha, 1);
        EXPECT_EQ(ColorMapsTest::AlphaOf(scale.canvas.Pixel(0, 0)), 255);
    }
}

TEST(ColorScaleTest, WithoutADescriptionNothingIsDrawn)
{
    CGUIColorScaleViewer widget;
    widget.GetGraphics().SetSize(Core::C2DSize(20, 5));
    ColorMapsTest::SCairoImage image(20, 5);
    GraphicsTest::RecordingDrawSurface recorder(*image.surface);
    widget.GetColorScaleGraphics().Draw(recorder);
    // Not one call reaches the surface, so its source and transform stay as the host left them.
    // The hit test below still answers true.
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(widget.IsMouseSensitive());
    EXPECT_FALSE(widget.GetColorScaleGraphics().IsTransparent());
    EXPECT_TRUE(widget.GetColorScaleGraphics().HitTest(Core::C2DPoint(0, 0)));
}

// One step computes no pixel and stretches the strip's first; a strip never grown has none, and
// drawing a bitmap without pixels would paint with whatever source the surface had.
TEST(ColorScaleTest, OneStepOnAStripNeverGrownPaintsNothing)
{
    SColorScale scale(20, 5);
    scale.widget.GetConfig().SetStepsCount(1);
    ColorMapsTest::SCairoImage image(20, 5);
    GraphicsTest::RecordingDrawSurface recorder(*image.surface);
    scale.Graphics().Draw(recorder);
    EXPECT_EQ(recorder.Count("Paint"), 0);
    EXPECT_EQ(image.Pixel(10, 2), 0u);
    // Once grown, its first pixel is stretched over the widget.
    scale.widget.GetConfig().SetStepsCount(3);
    // Drawing with three steps fills the strip from black to white, so pixel 0 is now black.
    scale.Graphics().Draw(recorder);
    scale.widget.GetConfig().SetStepsCount(1);
    scale.Graphics().Draw(recorder);
    // The three-step drawing left white at this right edge; black here proves that the one-step
    // drawing covered it.
    EXPECT_EQ(image.Pixel(19, 2), 0xFF000000u);
}

TEST(ColorScaleTest, ColoursRedrawAlwaysOrientationAndConfigurationOnAChange)
{
    SColorScale scale(30, 6);
    ColorMapsTest::CRedrawRecorder redraws(scale.Graphics());
    // The colour setters announce a redraw even for the colour already set, so these three calls
    // count as three.
    scale.Graphics().SetLowColor(Graphics::RGBColor{0, 0, 0});
    scale.Graphics().SetLowColor(Graphics::RGBColor{0, 0, 0});
    scale.Graphics().SetHighColor(Graphics::RGBColor{255, 255, 255});
    EXPECT_EQ(redraws.Take(), 3);
    scale.Graphics().SetOrientation(0);
    EXPECT_EQ(redraws.Take(), 0);
    scale.Graphics().SetOrientation(1);
    EXPECT_EQ(redraws.Take(), 1);
    scale.widget.GetConfig().SetReverse(true);
    // The number of redraws for one configuration change is left open; at least one is required,
    // and each must cover the whole widget.
    EXPECT_GE(redraws.Take(), 1);
    for (const Core::C2DRectangle& rectangle : redraws.rectangles)
        EXPECT_EQ(rectangle, Core::C2DRectangle(0, 0, 30, 6));
}

// An integer param over 0..2147483647 with as many steps would ask for a strip of two billion
// pixels.
TEST(ColorScaleTest, StepsBeyondFourPerPixelAreCapped)
{
    // The strip gets the smallest of the step count, four times the width and 16384. For example
    // 200 * 4 = 800 caps the first row, 10000 * 4 = 40000 is cut to 16384, and 700 is kept because
    // it is below 800.
    struct
    {
        int width;
        int steps;
        int pixels;
    } rows[] = {{200, INT_MAX, 800}, {10000, INT_MAX, 16384}, {200, 700, 700}, {3, 5, 5}, {1, 5, 4}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.width << " pixels, " << row.steps << " steps");
        SColorScale scale(row.width, 2, 0, 2147483647.0, DataModel::Objects::eParamTypeInteger);
        scale.widget.GetConfig().SetStepsCount(row.steps);
        ColorMapsTest::SCairoImage image(row.width, 2);
        GraphicsTest::RecordingDrawSurface recorder(*image.surface);
        // The peak is reset and counted around the drawing alone, so the set-up above cannot
        // disturb it.
        TestSupport::g_nLargestAllocation = 0;
        TestSupport::t_bCountingThisThread = true;
        scale.Graphics().Draw(recorder);
        TestSupport::t_bCountingThisThread = false;
        // 16384 pixels of four bytes each, with 4096 bytes to spare for small allocations such as
        // the recorder's strings.
        EXPECT_LE(TestSupport::g_nLargestAllocation.load(), size_t(16384 * 4 + 4096));
        EXPECT_EQ(recorder.CallsStartingWith("Rectangle"),
                  std::vector<std::string>{"Rectangle 0 0 " + std::to_string(row.pixels) + " 1"});
        // The last pixel is full white, so a capped strip still spans the whole gradient instead
        // of being cut off part of the way.
        EXPECT_EQ(scale.StripPixel(row.pixels - 1), 0xFFFFFFFFu);
    }
}

} // namespace

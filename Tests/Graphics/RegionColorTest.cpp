/*
 * Checks the colour conversions between RGB and HSV, the interpolation along an HSV range, and the
 * set operations of CSimple2DRegion. Hue is counted in sectors from 0 up to but not including 6,
 * saturation goes from 0 to 1 and value from 0 to 255. The region tests look at bounds and
 * emptiness, with rectangles chosen so that working on the bounds alone would give other answers.
 */
#include "Vantry/Graphics/CSimple2DRegion.h"
#include "Vantry/Graphics/HsvColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace Vantry::Graphics;
using Vantry::Core::C2DRectangle;
using Vantry::Core::C2DVector;

namespace {

// No case expects this colour as a converted result, so finding it afterwards shows that the
// output was not written.
constexpr RGBColor kSentinel{1, 2, 3};

} // namespace

TEST(HsvTest, RgbToHsv)
{
    struct SCase
    {
        RGBColor rgb;
        double hue;
        double saturation;
        double value;
    };
    // Hue is the sector of the largest channel plus a fraction: {0, 200, 100} gives 2 + 100 / 200
    // = 2.5. {255, 0, 128} gives -128 / 255, and 6 is added to bring it into range. Greys and
    // black have no hue and report 0.
    for (const SCase& c : {SCase{{255, 0, 0}, 0, 1, 255}, SCase{{0, 0, 255}, 4, 1, 255},
                           SCase{{255, 0, 128}, -128.0 / 255 + 6, 1, 255}, SCase{{128, 128, 128}, 0, 0, 128},
                           SCase{{0, 0, 0}, 0, 0, 0}, SCase{{0, 200, 100}, 2.5, 1, 200},
                           SCase{{255, 255, 0}, 1, 1, 255}})
    {
        HsvRange range;
        RgbToHsv(range, c.rgb);
        EXPECT_DOUBLE_EQ(range.startHue, c.hue);
        EXPECT_DOUBLE_EQ(range.startSaturation, c.saturation);
        EXPECT_DOUBLE_EQ(range.startValue, c.value);
        // Fills the end half of the same range; the call before filled the start half.
        RgbToHsvEnd(range, c.rgb);
        EXPECT_DOUBLE_EQ(range.endHue, c.hue);
        EXPECT_DOUBLE_EQ(range.endValue, c.value);
    }
}

TEST(HsvTest, HsvToRgb)
{
    struct SCase
    {
        double hue;
        double saturation;
        double value;
        RGBColor rgb;
    };
    // Channels are cut off, not rounded: hue 0.5 gives 127.5 and so 127, and value 200.9 gives
    // 200. A hue of 6, a negative one or NaN lies in no sector and leaves the output alone.
    for (const SCase& c : {SCase{0.5, 1, 255, {255, 127, 0}}, SCase{0, 0, 200.9, {200, 200, 200}},
                           SCase{4, 1, 255, {0, 0, 255}}, SCase{2.5, 1, 255, {0, 255, 127}},
                           SCase{5.5, 1, 255, {255, 0, 127}}, SCase{6, 1, 255, kSentinel},
                           SCase{std::nan(""), 1, 255, kSentinel}, SCase{-3, 1, 255, kSentinel}})
    {
        RGBColor out = kSentinel;
        HsvToRgb(out, c.hue, c.saturation, c.value);
        EXPECT_EQ(out, c.rgb) << c.hue;
    }
}

TEST(HsvTest, InterpolateDefaultRangeAndThroughGreen)
{
    RGBColor out;
    InterpolateHsv(HsvRange(), out, 0.5);
    EXPECT_EQ(out, (RGBColor{127, 127, 127}));

    // Hue is interpolated linearly, not by the shorter way over red: halfway from 5.5 to 0.5 it is
    // 3, cyan, and at 0.6 it is 5.5 - 3 = 2.5.
    HsvRange range;
    range.startHue = 5.5;
    range.startSaturation = 1;
    range.startValue = 255;
    range.endHue = 0.5;
    range.endSaturation = 1;
    range.endValue = 255;
    InterpolateHsv(range, out, 0.5);
    EXPECT_EQ(out, (RGBColor{0, 255, 255}));
    InterpolateHsv(range, out, 0.6);
    EXPECT_EQ(out, (RGBColor{0, 255, 127}));

    double r = 0;
    double g = 0;
    double b = 0;
    // HsvToGray gives channels as doubles from 0 to 1, so the middle is exactly 0.5 where the RGB
    // bytes above were cut to 127.
    HsvToGray(HsvRange(), r, g, b, 0.5);
    EXPECT_DOUBLE_EQ(r, 0.5);
    EXPECT_DOUBLE_EQ(g, 0.5);
    EXPECT_DOUBLE_EQ(b, 0.5);
}

// Outside [0, 1] the hue would leave the sectors and the output would keep what it held.
TEST(HsvTest, FractionsOutsideTheRangeAreClamped)
{
    // The hue runs from 0 to 5. Unclamped, a fraction of 1.5 would give 7.5 and -2 would give -10,
    // both outside the sectors. NaN counts as the start of the range.
    HsvRange range;
    RgbToHsv(range, RGBColor{255, 0, 0});
    RgbToHsvEnd(range, RGBColor{255, 0, 255});
    struct SCase
    {
        double t;
        RGBColor rgb;
    };
    for (const SCase& c : {SCase{1.5, {255, 0, 255}}, SCase{std::nan(""), {255, 0, 0}}, SCase{-2, {255, 0, 0}},
                           SCase{std::numeric_limits<double>::infinity(), {255, 0, 255}}})
    {
        RGBColor out = kSentinel;
        InterpolateHsv(range, out, c.t);
        EXPECT_EQ(out, c.rgb) << c.t;
        double r = -1;
        double g = -1;
        double b = -1;
        HsvToGray(range, r, g, b, c.t);
        EXPECT_DOUBLE_EQ(r, c.rgb.red / 255.0) << c.t;
        EXPECT_DOUBLE_EQ(g, 0) << c.t;
        EXPECT_DOUBLE_EQ(b, c.rgb.blue / 255.0) << c.t;
    }
}

TEST(RegionTest, UnionAndIntersectionBounds)
{
    CSimple2DRegion region(C2DRectangle(0, 0, 10, 10));
    EXPECT_FALSE(region.IsEmpty());
    region.Union(C2DRectangle(20, 0, 5, 5));
    EXPECT_EQ(region.GetBounds(), C2DRectangle(0, 0, 25, 10));
    // Each rectangle is intersected by itself. The second ends at y = 5, where the query begins,
    // so only the first counts; the bounds alone would have given a width of 20.
    EXPECT_EQ(region.GetIntersectionBounds(C2DRectangle(5, 5, 100, 100)), C2DRectangle(5, 5, 5, 5));
    EXPECT_EQ(region.GetBounds(), C2DRectangle(0, 0, 25, 10));
    // Inside the bounds but in the gap between x = 10 and 20, so nothing is covered.
    EXPECT_EQ(region.GetIntersectionBounds(C2DRectangle(11, 0, 5, 5)), C2DRectangle());

    // Unlike the query above, this changes the region: x 5 to 10 and 20 to 25 remain, with bounds
    // from 5 to 25.
    region.Intersect(C2DRectangle(5, 0, 20, 20));
    EXPECT_EQ(region.GetBounds(), C2DRectangle(5, 0, 20, 10));
    region.Offset(C2DVector(-5, 3));
    EXPECT_EQ(region.GetBounds(), C2DRectangle(0, 3, 20, 10));
    region.Intersect(C2DRectangle(100, 100, 1, 1));
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_EQ(region.GetBounds(), C2DRectangle());
}

TEST(RegionTest, CloneIsIndependent)
{
    CSimple2DRegion region(C2DRectangle(0, 0, 10, 10));
    std::unique_ptr<ISimple2DRegion> pClone(region.Clone());
    // Both are changed after the cloning, so shared rectangles would show up on either side.
    pClone->Union(C2DRectangle(0, 0, 50, 50));
    region.Offset(C2DVector(5, 5));
    EXPECT_EQ(pClone->GetBounds(), C2DRectangle(0, 0, 50, 50));
    EXPECT_EQ(region.GetBounds(), C2DRectangle(5, 5, 10, 10));
}

// The platform turns negative sizes around; a region's rectangles with them cover nothing.
TEST(RegionTest, NegativeSizesAreEmpty)
{
    CSimple2DRegion region(C2DRectangle(10, 10, -5, -5));
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_EQ(region.GetBounds(), C2DRectangle());

    CSimple2DRegion other(C2DRectangle(0, 0, 10, 10));
    // Turned around, this would be (25, 30, 5, 5) and would stretch the bounds to 30 x 35.
    other.Union(C2DRectangle(30, 30, -5, 5));
    EXPECT_EQ(other.GetBounds(), C2DRectangle(0, 0, 10, 10));
    // Turned around, this would lie wholly inside the region, so the empty result comes from the
    // negative size alone.
    EXPECT_EQ(other.GetIntersectionBounds(C2DRectangle(8, 8, -4, -4)), C2DRectangle());
    other.Intersect(C2DRectangle(8, 8, -4, -4));
    EXPECT_TRUE(other.IsEmpty());
}

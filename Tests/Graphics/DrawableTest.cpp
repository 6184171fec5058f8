/*
 * Pins down how drawables and the free drawing helpers turn into low-level surface operations.
 * m_Surface records operations as lines of text in calls, and the fixture tests often compare that
 * list whole, so the order and the printed numbers both matter. The list keeps growing until a
 * test clears it, so a later step that compares a full list first drops what earlier steps left.
 * Sizes, hit tests and transparency are checked on the objects directly, and a few checks look
 * past the recorder at the real cairo status or bitmap.
 */
#include "GraphicsTestSupport.h"
#include "RecordingDrawSurface.h"

#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Graphics/DrawOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::Graphics;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DRectangle;
using Vantry::Core::C2DSize;
using namespace GraphicsTest;

namespace {

using DrawableTest = RecordingTest<64, 128>;

} // namespace

TEST(DrawableSizeTest, SetSizeClampsAfterComparing)
{
    C2DEmptyGraphics graphics;
    SCounter counter;
    Vantry::Core::TCommand<SCounter> listener(&counter, &SCounter::Count);
    graphics.GetSizeEvent().AddListener(&listener);
    graphics.SetSize(C2DSize(0, 10));
    EXPECT_EQ(counter.count, 1);
    graphics.SetSize(C2DSize(0, 10));
    EXPECT_EQ(counter.count, 1);
    // The request is compared with the stored size before it is clamped. (-5, 10) differs from the
    // stored (0, 10), so the event fires although the size ends up unchanged, and the same request
    // fires once more below.
    graphics.SetSize(C2DSize(-5, 10));
    EXPECT_EQ(graphics.GetSize(), C2DSize(0, 10));
    EXPECT_EQ(counter.count, 2);
    graphics.SetSize(C2DSize(-5, 10));
    EXPECT_EQ(counter.count, 3);
    // The listener is destroyed before graphics, so it is detached while both still exist.
    graphics.GetSizeEvent().RemoveAllListeners(&listener);
}

TEST(DrawableSizeTest, EmptyGraphicsHitTest)
{
    struct SCase
    {
        int x;
        int y;
        bool hitTestable;
        bool hit;
    };
    // The hit area is half-open: a 10 x 5 graphic takes x from 0 to 9 and y from 0 to 4. In the
    // last case an inside point misses because the second constructor argument is false.
    for (const SCase& c : {SCase{0, 0, true, true}, SCase{9, 4, true, true}, SCase{10, 0, true, false},
                           SCase{0, 5, true, false}, SCase{-1, 0, true, false}, SCase{0, -1, true, false},
                           SCase{0, 0, false, false}})
    {
        C2DEmptyGraphics graphics(true, c.hitTestable);
        graphics.SetSize(C2DSize(10, 5));
        EXPECT_EQ(graphics.HitTest(C2DPoint(c.x, c.y)), c.hit) << c.x << "," << c.y;
        // Opacity does not feed into transparency: IsTransparent keeps answering with the first
        // constructor argument.
        EXPECT_TRUE(graphics.SetOpacity(0.3));
        EXPECT_TRUE(graphics.IsTransparent());
    }
    EXPECT_FALSE(C2DEmptyGraphics(false, true).IsTransparent());
}

TEST_F(DrawableTest, ColorDrawerPaintsThroughRGBAAndStaysOpaque)
{
    CColorDrawer drawer(RGBColor{255, 0, 51}, false);
    drawer.SetSize(C2DSize(4, 3));
    drawer.Draw(m_Surface);
    // The trailing space keeps Source.SetRGBA from being counted too. Full opacity takes the call
    // without alpha; 0.5 below switches to the one with it, where 51 / 255 gives 0.2.
    EXPECT_EQ(m_Surface.Count("Source.SetRGB "), 1);
    EXPECT_TRUE(drawer.SetOpacity(0.5));
    m_Surface.calls.clear();
    drawer.Draw(m_Surface);
    EXPECT_EQ(m_Surface.calls, (std::vector<std::string>{"Source.SetRGBA 1 0 0.2 0.5", "Clear", "Rectangle 0 0 4 3",
                                                          "FillPath"}));
    EXPECT_FALSE(drawer.IsTransparent());
    EXPECT_FALSE(drawer.HitTest(C2DPoint(1, 1)));
    // With the flag set, the drawer is hit even at a negative x and without a size, so its bounds
    // play no part.
    EXPECT_TRUE(CColorDrawer(RGBColor{}, true).HitTest(C2DPoint(-100, 7)));
}

TEST_F(DrawableTest, SourceColorScalesInSinglePrecision)
{
    SetSourceColor(m_Surface, RGBColor{1, 128, 255}, 1.0);
    // The factor 1 / 255 is rounded to float before it is widened, so it differs from the double
    // quotient, as the last check confirms.
    const double one = static_cast<double>(1.0f / 255.0f);
    const double half = static_cast<double>(128.0f * (1.0f / 255.0f));
    std::ostringstream expected;
    expected << "Source.SetRGB " << one << ' ' << half << ' ' << 1;
    EXPECT_EQ(m_Surface.calls.back(), expected.str());
    EXPECT_NE(one, 1.0 / 255.0);
}

TEST_F(DrawableTest, PixelLinesAndRectanglesRunThroughPixelCentres)
{
    DrawPixelLine(m_Surface, C2DPoint(0, 5), C2DPoint(10, 5));
    DrawPixelLine(m_Surface, C2DPoint(5, 0), C2DPoint(5, 10));
    // The outline runs from the first to the last pixel centre, so a width of 1 becomes a path
    // width of 0. The two empty rectangles that follow add no calls at all.
    DrawPixelRectangle(m_Surface, C2DRectangle(2, 3, 1, 1));
    DrawPixelRectangle(m_Surface, C2DRectangle(2, 3, 0, 5));
    DrawPixelRectangle(m_Surface, C2DRectangle(2, 3, 5, 0));
    DrawLine(m_Surface, DrawXY{1.25, 2}, DrawXY{3, 4.5});
    EXPECT_EQ(m_Surface.calls,
              (std::vector<std::string>{"Clear", "MoveTo 0 5.5", "LineTo 10.5 5.5", "StrokePath", "Clear",
                                        "MoveTo 5.5 0.5", "LineTo 5.5 10.5", "StrokePath", "Clear",
                                        "Rectangle 2.5 3.5 0 0", "StrokePath", "Clear", "MoveTo 1.25 2",
                                        "LineTo 3 4.5", "StrokePath"}));
}

TEST_F(DrawableTest, ClipHelpers)
{
    ClipToRectangle(m_Surface, C2DRectangle(0, 0, 11, 3));
    EXPECT_EQ(GetClipRectangle(m_Surface), C2DRectangle(0, 0, 11, 3));
    m_Surface.Translate(-0.5, -0.5);
    m_Surface.Scale(1, 1);
    EXPECT_FALSE(IsClipEmpty(m_Surface));
    m_Surface.Translate(0.5, 0.5);
    m_Surface.Clear();
    // The translations cancel out, so this path spans y 0.5 to 3.5. The clip set above still ends
    // at y 3, which leaves a height of 2.5.
    m_Surface.Rectangle(0.5, 0.5, 10.2, 3.0);
    m_Surface.ClipWithPath();
    // Extents (0.5, 0.5, 10.2, 2.5): origin truncated, size rounded up.
    EXPECT_EQ(GetClipRectangle(m_Surface), C2DRectangle(0, 0, 11, 3));
    // Clips intersect and never grow: nothing of (20, 20) lies inside the 11 x 3 clip.
    ClipToRectangle(m_Surface, C2DRectangle(20, 20, 5, 5));
    EXPECT_TRUE(IsClipEmpty(m_Surface));
}

TEST_F(DrawableTest, BitmapDrawersClipAndPlaceTheSource)
{
    auto pSource = NewFilledBitmap(8, 8, kRed);
    // The target point becomes the origin through the translation, so the clip rectangle starts at
    // 0, 0. Saving and restoring the state keeps translation and clip from leaking into later
    // drawing.
    DrawBitmapPart(m_Surface, *pSource, C2DPoint(1, 2), C2DPoint(10, 20), C2DSize(3, 4));
    EXPECT_EQ(m_Surface.calls, (std::vector<std::string>{"SaveState", "Translate 10 20", "Source.SetBitmapPart 1 2 3 4 3 4",
                                                          "Clear", "Rectangle 0 0 3 4", "ClipWithPath", "Paint",
                                                          "RestoreState"}));
    m_Surface.calls.clear();
    // Alpha is given as a byte here: 51 / 255 is 0.2.
    DrawBitmapPartWithAlpha(m_Surface, *pSource, C2DPoint(0, 0), C2DPoint(0, 0), C2DSize(2, 2), 51);
    EXPECT_EQ(m_Surface.Count("PaintWithAlpha 0.2"), 1);
    m_Surface.calls.clear();
    // The scale is target over source, 16 / 8 = 2 and 4 / 8 = 0.5. Translating first keeps the
    // offset unscaled, and the clip is then given in source units, 8 x 8.
    DrawBitmap(m_Surface, *pSource, C2DRectangle(0, 0, 8, 8), C2DRectangle(4, 4, 16, 4), 1, 0.5);
    EXPECT_EQ(m_Surface.calls, (std::vector<std::string>{"SaveState", "Translate 4 4", "Scale 2 0.5",
                                                          "Source.SetBitmap 0 0 3 1", "Clear", "Rectangle 0 0 8 8",
                                                          "ClipWithPath", "PaintWithAlpha 0.5", "RestoreState"}));
    m_Surface.calls.clear();
    // A source of zero width would make the scale 16 / 0, so the helper returns before it even
    // saves the state.
    DrawBitmap(m_Surface, *pSource, C2DRectangle(0, 0, 0, 8), C2DRectangle(4, 4, 16, 4), 1, 1.0);
    EXPECT_TRUE(m_Surface.calls.empty());
    DrawBitmap(m_Surface, *pSource, C2DRectangle(0, 0, 8, 8), C2DRectangle(0, 0, 8, 8), 1, 1.0);
    EXPECT_EQ(m_Surface.Count("Paint"), 1);
    // Pending drawing has to reach the bitmap before its pixels are read directly.
    m_Surface.Flush();
    EXPECT_EQ(PixelAt(m_Bitmap, 5, 5), kRed);
}

TEST_F(DrawableTest, TextInRectangleAlignsWithTheGivenExtents)
{
    TextOptions options;
    // The text is 10 x 10 with its top 8 above the baseline. In a box of 50 the free space is 40,
    // so the offsets are 0, 20 and 40, and the baseline adds 8 to y.
    const DrawRect extents{DrawXY{0, -8}, DrawXY{10, 10}};
    struct SCase
    {
        int vertical;
        int horizontal;
        const char* pMove;
    };
    for (const SCase& c : {SCase{0, 0, "MoveTo 0 8"}, SCase{1, 1, "MoveTo 20 28"}, SCase{2, 2, "MoveTo 40 48"}})
    {
        options.verticalAlignment = c.vertical;
        options.horizontalAlignment = c.horizontal;
        m_Surface.calls.clear();
        DrawTextInRectangle(m_Surface, "Hi", C2DRectangle(5, 6, 50, 50), options, &extents);
        EXPECT_EQ(m_Surface.calls, (std::vector<std::string>{"SaveState", "Translate 5 6", "Clear", c.pMove,
                                                              "WriteText Hi", "RestoreState"}));
    }
    m_Surface.calls.clear();
    // Without given extents the helper measures once itself, and null text must not put the cairo
    // context into its error state.
    DrawTextInRectangle(m_Surface, nullptr, C2DRectangle(0, 0, 50, 50), options);
    EXPECT_EQ(m_Surface.Count("GetTextExtents"), 1);
    EXPECT_EQ(cairo_status(CairoOf(*m_pTarget)), CAIRO_STATUS_SUCCESS);
}

TEST_F(DrawableTest, TextInRectangleRotatesTheBox)
{
    TextOptions options;
    options.verticalAlignment = TextOptions::kAlignStart;
    options.horizontalAlignment = TextOptions::kAlignStart;
    options.escapement = 90.0;
    const DrawRect extents{DrawXY{0, -8}, DrawXY{30, 10}};
    DrawTextInRectangle(m_Surface, "Up", C2DRectangle(0, 0, 20, 100), options, &extents);
    // W' = 100, H' = 20: the text runs upward from the bottom-left corner.
    EXPECT_EQ(m_Surface.calls, (std::vector<std::string>{"SaveState", "Translate 0 0", "Translate 0 100",
                                                          "Rotate -90", "Clear", "MoveTo 0 8", "WriteText Up",
                                                          "RestoreState"}));
    // End alignment works along the rotated width: 100 - 30 = 70, while the baseline offset stays
    // 8.
    options.horizontalAlignment = TextOptions::kAlignEnd;
    m_Surface.calls.clear();
    DrawTextInRectangle(m_Surface, "Up", C2DRectangle(0, 0, 20, 100), options, &extents);
    EXPECT_EQ(m_Surface.CallsStartingWith("MoveTo"), std::vector<std::string>{"MoveTo 70 8"});

    // Near 45 degrees the box comes from the line height: W' = H / c - height, H' = height.
    options.escapement = 45.0;
    options.horizontalAlignment = TextOptions::kAlignStart;
    m_Surface.calls.clear();
    DrawTextInRectangle(m_Surface, "Up", C2DRectangle(0, 0, 40, 40), options, &extents);
    // Asked of m_pTarget instead of m_Surface, so the count below sees just the helper's own
    // measurement, which it makes here although extents were passed.
    const double lineHeight = m_pTarget->GetFont().GetTextExtents("Up", kTextAsTypographicLine).size.y;
    const double c = std::cos(M_PI / 4);
    const double rotatedWidth = 40 / c - lineHeight;
    // Formatted through a stream so that the expected number is rounded like the recorded one.
    std::ostringstream translate;
    translate << "Translate 0 " << rotatedWidth * std::sin(M_PI / 4);
    EXPECT_EQ(m_Surface.Count("GetTextExtents Up"), 1);
    EXPECT_EQ(m_Surface.CallsStartingWith("Translate"), (std::vector<std::string>{"Translate 0 0", translate.str()}));
    EXPECT_EQ(m_Surface.CallsStartingWith("Rotate"), std::vector<std::string>{"Rotate -45"});
}

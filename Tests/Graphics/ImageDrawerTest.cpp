/*
 * Checks drawers that show one slot of a catalog, one frame of a film strip, or a gauge made of a
 * lit and an unlit picture. Each test fills the drawer's catalogs, sets size, index or value, and
 * then compares recorded surface calls, painted pixels and hit tests, which should agree on what
 * is visible where. Redraw counters attached after the setup tell which setters announce a change.
 * The gauge fixture turns drawing and hit testing into strings of letters along the gauge, so that
 * both can be held against one expected text.
 */
#include "ImageTestSupport.h"

#include "Vantry/DataModel/GUIWidgets/CMultiBitmapLinearDrawer.h"
#include "Vantry/Graphics/CMultiImageDrawer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::Graphics;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DRectangle;
using Vantry::Core::C2DSize;
using Vantry::DataModel::GUIWidgets::CMultiBitmapLinearDrawer;
using namespace GraphicsTest;

namespace {

using DrawerTest = RecordingTest<100, 100>;

constexpr Pixel kWhite{255, 255, 255, 255};

// A mask of the size, black but for one white row.
std::unique_ptr<CDIBBitmap> NewRowMask(int width, int height, int row)
{
    // Starts black and sets blue, green and red of one row, leaving alpha as it was. Row 33 at
    // width 10 starts at pixel 330, byte 1320; the row must lie within the height, as nothing
    // checks it.
    auto pMask = NewGreyBitmap(width, height, 0);
    auto* pBytes = static_cast<unsigned char*>(pMask->GetPixels());
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
            pBytes[(row * width + x) * 4 + c] = 255;
    return pMask;
}

} // namespace

// Walks one drawer through a plain, an alpha and an empty slot. Size, transparency and hits follow
// the current slot, and drawing is cut to the drawer's size.
TEST_F(DrawerTest, MultiImageDrawsTheSlotCutToItsSize)
{
    auto pSmall = NewFilledBitmap(10, 40, kRed);
    auto pLarge = NewFilledBitmap(30, 20, kGreen);
    CMultiImageDrawer drawer;
    drawer.GetCatalog().SetCount(3);
    drawer.GetCatalog().SetNormalImage(0, *pSmall, nullptr);
    drawer.GetCatalog().SetAlphaImage(1, *pLarge, nullptr, 255);
    // Width and height are maximised separately: 30 comes from the second picture and 40 from the
    // first, so no single picture has this size.
    EXPECT_EQ(drawer.GetMaxImageSize(), C2DSize(30, 40));
    drawer.SizeToLargestImage();
    EXPECT_EQ(drawer.GetSize(), C2DSize(30, 40));
    drawer.SetSize(C2DSize(20, 30));
    EXPECT_FALSE(drawer.IsTransparent());

    CRedrawCounter counter(drawer);
    // Setting the index it already has must not announce a second redraw.
    drawer.SetImageIndex(1);
    drawer.SetImageIndex(1);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.last, C2DRectangle(0, 0, 20, 30));
    // An alpha element counts as transparent even at alpha 255.
    EXPECT_TRUE(drawer.IsTransparent());
    EXPECT_TRUE(drawer.SetOpacity(0.5));
    drawer.Draw(m_Surface);
    // The empty slot draws nothing, so the two draws leave one piece in the record.
    drawer.SetImageIndex(2);
    drawer.Draw(m_Surface);
    EXPECT_FALSE(drawer.HitTest(C2DPoint(0, 0)));
    EXPECT_TRUE(drawer.IsTransparent());
    const std::vector<SDrawnPiece> pieces = DrawnPieces(m_Surface);
    ASSERT_EQ(pieces.size(), 1u);
    // The 30 x 20 picture in the 20 x 30 drawer loses ten columns, while its height of 20 already
    // fits. The alpha is 255 x 0.5, rounded to 128.
    EXPECT_EQ(pieces[0].width, 20);
    EXPECT_EQ(pieces[0].height, 20);
    EXPECT_NEAR(pieces[0].alpha, 128 / 255.0, 1e-6);

    drawer.SetImageIndex(0);
    // The drawer is 20 x 30, yet (9, 39) hits: this drawer asks the 10 x 40 picture and doesn't
    // limit the point to its own size, unlike the film strip.
    EXPECT_TRUE(drawer.HitTest(C2DPoint(9, 39)));
    EXPECT_FALSE(drawer.HitTest(C2DPoint(10, 0)));
}

// The frame size is a whole number while the offset keeps its fraction: 100 rows in 3 frames give
// frames of 33 rows, but frame 1 starts at 33.3333. A horizontal strip does the same with columns:
// frame 2 of 4 in 400 starts at 200. A frame count of 0 or -3 works as one frame, the whole
// picture.
TEST_F(DrawerTest, FilmStripFrameOffsets)
{
    struct SCase
    {
        bool vertical;
        int frames;
        C2DSize picture;
        int frame;
        const char* source;
        C2DSize frameSize;
    };
    // The frame alone is the source, its edges padded; a frame past the picture draws nothing.
    for (const SCase& c : {SCase{true, 4, {40, 400}, 3, "Source.SetBitmapPart 0 300 40 100 3 4", {40, 100}},
                           SCase{true, 3, {10, 100}, 1, "Source.SetBitmapPart 0 33.3333 10 33 3 4", {10, 33}},
                           SCase{false, 4, {400, 40}, 2, "Source.SetBitmapPart 200 0 100 40 3 4", {100, 40}},
                           SCase{true, 0, {10, 50}, 0, "Source.SetBitmapPart 0 0 10 50 3 4", {10, 50}},
                           SCase{true, -3, {10, 50}, 1, "", {10, 50}}})
    {
        auto pStrip = NewFilledBitmap(c.picture.GetWidth(), c.picture.GetHeight(), kRed);
        CMultiFilmStripDrawer drawer;
        drawer.SetVertical(c.vertical);
        drawer.SetFrameCount(c.frames);
        drawer.GetCatalog().SetCount(1);
        drawer.GetCatalog().SetNormalImage(0, *pStrip, nullptr);
        drawer.SizeToFrame();
        EXPECT_EQ(drawer.GetSize(), c.frameSize) << c.frames;
        drawer.SetFrameIndex(c.frame);
        m_Surface.calls.clear();
        drawer.Draw(m_Surface);
        const std::vector<std::string> sources = m_Surface.CallsStartingWith("Source.SetBitmap");
        // An empty source marks the case where nothing may be drawn: with one frame of 50 rows,
        // frame 1 would start just past the picture.
        if (*c.source == '\0')
        {
            EXPECT_TRUE(sources.empty());
            // The answer isn't compared; the call has to cope with a frame outside the picture.
            drawer.HitTest(C2DPoint(0, 0));
            continue;
        }
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0], c.source);
        EXPECT_EQ(m_Surface.CallsStartingWith("Rectangle"),
                  std::vector<std::string>{"Rectangle 0 0 " + std::to_string(c.frameSize.GetWidth()) + " " +
                                           std::to_string(c.frameSize.GetHeight())});
        drawer.HitTest(C2DPoint(0, 0));
    }
}

// The hit test moves the point by whole pixels: frame 1 of 3 in 100 rows starts at row 33.
TEST(FilmStripTest, HitTestMovesIntoTheFrame)
{
    auto pStrip = NewFilledBitmap(10, 100, kRed);
    // One white row shows exactly where the frame begins for the hit test: the drawer's row 0 must
    // land on row 33, and its row 1 on 34, which is black.
    auto pMask = NewRowMask(10, 100, 33);
    CMultiFilmStripDrawer drawer;
    drawer.SetFrameCount(3);
    drawer.GetCatalog().SetCount(1);
    drawer.GetCatalog().SetNormalImage(0, *pStrip, pMask.get());
    drawer.SetSize(C2DSize(10, 33));
    drawer.SetFrameIndex(1);
    EXPECT_TRUE(drawer.HitTest(C2DPoint(0, 0)));
    EXPECT_TRUE(drawer.HitTest(C2DPoint(9, 0)));
    EXPECT_FALSE(drawer.HitTest(C2DPoint(0, 1)));
    // 33 x INT_MAX doesn't fit an int, and the expected result is still a plain miss.
    drawer.SetFrameIndex(INT_MAX);
    EXPECT_FALSE(drawer.HitTest(C2DPoint(0, 0)));
}

// The strip is 80 x 400 and the drawer 40 x 100, so (40, 0) and (0, 100) lie on the picture, and
// without a mask the catalog alone would hit them. The drawer's own size has to reject them, or a
// neighbouring frame would answer.
TEST(FilmStripTest, PointsOutsideTheDrawerMissBeforeTheCatalog)
{
    auto pStrip = NewFilledBitmap(80, 400, kRed);
    CMultiFilmStripDrawer drawer;
    drawer.SetFrameCount(4);
    drawer.GetCatalog().SetCount(1);
    drawer.GetCatalog().SetNormalImage(0, *pStrip, nullptr);
    drawer.SetSize(C2DSize(40, 100));
    for (const C2DPoint& point : {C2DPoint(40, 0), C2DPoint(0, 100), C2DPoint(-1, 0), C2DPoint(0, -1)})
        EXPECT_FALSE(drawer.HitTest(point)) << point.GetX() << ", " << point.GetY();
    EXPECT_TRUE(drawer.HitTest(C2DPoint(39, 99)));
}

// A redraw depends on the native bitmap, not on the index. Slots 0 and 1 share a bitmap, so the
// index changes silently, even though slot 1 has an alpha of 100 and turns the drawer transparent.
TEST(FilmStripTest, SameBitmapRaisesNoRedraw)
{
    auto pFirst = NewFilledBitmap(10, 40, kRed);
    auto pSecond = NewFilledBitmap(10, 40, kGreen);
    CMultiFilmStripDrawer drawer;
    drawer.GetCatalog().SetCount(3);
    drawer.GetCatalog().SetNormalImage(0, *pFirst, nullptr);
    drawer.GetCatalog().SetAlphaImage(1, *pFirst, nullptr, 100);
    drawer.GetCatalog().SetNormalImage(2, *pSecond, nullptr);
    CRedrawCounter counter(drawer);
    drawer.SetImageIndex(1);
    EXPECT_EQ(drawer.GetImageIndex(), 1);
    EXPECT_EQ(counter.count, 0);
    EXPECT_TRUE(drawer.IsTransparent());
    drawer.SetImageIndex(2);
    drawer.SetImageIndex(2);
    EXPECT_EQ(counter.count, 1);
    // Index 7 has no slot and so matches no bitmap; leaving slot 2 for it counts as a change.
    drawer.SetImageIndex(7);
    EXPECT_EQ(counter.count, 2);
    drawer.SetFrameIndex(2);
    drawer.SetFrameIndex(2);
    EXPECT_EQ(counter.count, 3);
}

namespace {

// A gauge over two pictures of its size: the lit one red and hit everywhere (a white mask), the
// unlit one blue and never hit (a black mask).
class GaugeTest : public ::testing::Test
{
protected:
    // Pictures go into the catalogs before the drawer takes its size from them. It can be called
    // again for each case, as it replaces pictures and settings alike.
    void Build(bool horizontal, int width, int height, int before, int after, bool reversed, float value)
    {
        m_pOn = NewFilledBitmap(width, height, kRed);
        m_pOnMask = NewFilledBitmap(width, height, kWhite);
        m_pOff = NewFilledBitmap(width, height, kBlue);
        m_pOffMask = NewGreyBitmap(width, height, 0);
        m_Drawer.GetOnCatalog().SetCount(1);
        m_Drawer.GetOffCatalog().SetCount(1);
        m_Drawer.GetOnCatalog().SetNormalImage(0, *m_pOn, m_pOnMask.get());
        m_Drawer.GetOffCatalog().SetNormalImage(0, *m_pOff, m_pOffMask.get());
        m_Drawer.SizeToImages();
        m_Drawer.SetOrientation(horizontal);
        m_Drawer.SetMarginBefore(before);
        m_Drawer.SetMarginAfter(after);
        m_Drawer.SetReversed(reversed);
        m_Drawer.SetValue(value);
        // Drawn and Hit read along this direction, so a test that turns the drawer itself must
        // change this flag too.
        m_bHorizontal = horizontal;
    }

    // Along the gauge, 'L' where the lit picture shows, 'U' where the unlit one does, '.' where
    // nothing was drawn.
    std::string Drawn()
    {
        const C2DSize size = m_Drawer.GetSize();
        CDIBBitmap target(size, 32);
        target.Clear();
        {
            // The surface ends with this block, before the pixels of the target are read.
            std::unique_ptr<IDrawSurface> pSurface(target.CreateDrawSurface());
            m_Drawer.Draw(*pSurface);
        }
        std::string text;
        const int length = m_bHorizontal ? size.GetWidth() : size.GetHeight();
        for (int i = 0; i < length; ++i)
        {
            // Samples the first row or column. Index 0 is the left or top end, so a vertical gauge
            // filled from the bottom has its lit letters last.
            const Pixel pixel = m_bHorizontal ? PixelAt(target, i, 0) : PixelAt(target, 0, i);
            text += pixel == kRed ? 'L' : pixel == kBlue ? 'U' : '.';
        }
        return text;
    }

    // The same with the hit test: 'L' where it is hit (the lit picture asked), 'U' elsewhere.
    std::string Hit() const
    {
        const C2DSize size = m_Drawer.GetSize();
        std::string text;
        const int length = m_bHorizontal ? size.GetWidth() : size.GetHeight();
        for (int i = 0; i < length; ++i)
        {
            // Samples the last row or column, the edge opposite to the one Drawn looks at.
            const C2DPoint point = m_bHorizontal ? C2DPoint(i, size.GetHeight() - 1) : C2DPoint(size.GetWidth() - 1, i);
            text += m_Drawer.HitTest(point) ? 'L' : 'U';
        }
        return text;
    }

    // Spells out runs of letters: {'L', 2}, {'U', 1} gives "LLU".
    static std::string Runs(std::initializer_list<std::pair<char, int>> runs)
    {
        std::string text;
        for (const auto& [c, n] : runs)
            text.append(static_cast<std::size_t>(n), c);
        return text;
    }

    std::unique_ptr<CDIBBitmap> m_pOn;
    std::unique_ptr<CDIBBitmap> m_pOnMask;
    std::unique_ptr<CDIBBitmap> m_pOff;
    std::unique_ptr<CDIBBitmap> m_pOffMask;
    // Declared after the bitmaps and therefore destroyed before them, so its catalogs let go of
    // the pictures first.
    CMultiBitmapLinearDrawer m_Drawer;
    bool m_bHorizontal = false;
};

} // namespace

// The fill is the margin before plus the value's share of the room between the margins: 10 + 0.5 x
// 80 = 50, and 10 + 0.01 x 80 = 10.8, rounded to 11. At exactly 0 the first margin is unlit as
// well, and at exactly 1 the last one is lit as well. Reversing swaps the pictures but not the
// value rectangle.
TEST_F(GaugeTest, PiecesAndValueRectangles)
{
    struct SCase
    {
        bool horizontal;
        int before;
        int after;
        bool reversed;
        float value;
        std::string drawn;
        C2DRectangle rectangle;
    };
    // Vertical gauges count from the bottom: margins 5 and 15 at 0.5 give 5 + 40 = 45 rows,
    // starting at row 55. In the last case 60 + 60 exceeds the 100 rows, and the 60 lit rows
    // differ from the rectangle's 51.
    const SCase cases[] = {
        {true, 10, 10, false, 0.5f, Runs({{'L', 50}, {'U', 50}}), {0, 0, 50, 20}},
        {true, 10, 10, false, 1.0f, Runs({{'L', 100}}), {0, 0, 100, 20}},
        {true, 10, 10, false, 0.0f, Runs({{'U', 100}}), {0, 0, 0, 20}},
        {true, 10, 10, false, 0.01f, Runs({{'L', 11}, {'U', 89}}), {0, 0, 11, 20}},
        {true, 10, 10, true, 0.5f, Runs({{'U', 50}, {'L', 50}}), {0, 0, 50, 20}},
        {true, 10, 10, true, 1.0f, Runs({{'U', 100}}), {0, 0, 100, 20}},
        {false, 0, 0, false, 0.25f, Runs({{'U', 75}, {'L', 25}}), {0, 75, 20, 25}},
        {false, 5, 15, false, 0.5f, Runs({{'U', 55}, {'L', 45}}), {0, 55, 20, 45}},
        {false, 5, 15, false, 1.0f, Runs({{'L', 100}}), {0, 0, 20, 100}},
        {false, 5, 15, true, 0.5f, Runs({{'L', 55}, {'U', 45}}), {0, 55, 20, 45}},
        {false, 60, 60, false, 0.5f, Runs({{'U', 40}, {'L', 60}}), {0, 49, 20, 51}},
    };
    for (const SCase& c : cases)
    {
        // The gauge is 100 long and 20 across in either direction, so the expected strings have
        // the same length.
        Build(c.horizontal, c.horizontal ? 100 : 20, c.horizontal ? 20 : 100, c.before, c.after, c.reversed, c.value);
        const std::string label = std::string(c.horizontal ? "horizontal " : "vertical ") + std::to_string(c.before) +
                                  "/" + std::to_string(c.after) + (c.reversed ? " reversed " : " ") +
                                  std::to_string(c.value);
        EXPECT_EQ(Drawn(), c.drawn) << label;
        EXPECT_EQ(m_Drawer.GetValueRectangle(), c.rectangle) << label;
        // The hit test asks the picture drawn under the point.
        EXPECT_EQ(Hit(), c.drawn) << label;
    }
}

// Half of 3 is 1.5 and becomes 2, in the rectangle and in the pixels alike.
TEST_F(GaugeTest, FillRoundsHalfUp)
{
    Build(true, 3, 4, 0, 0, false, 0.5f);
    EXPECT_EQ(m_Drawer.GetValueRectangle(), C2DRectangle(0, 0, 2, 4));
    EXPECT_EQ(Drawn(), "LLU");
}

// Values aren't limited to 0 to 1 when set, so drawing has to cope with extremes in both value and
// margins.
TEST_F(GaugeTest, ValuesAndMarginsFarOutsideTheirRanges)
{
    Build(true, 100, 20, 10, 10, false, 1e30f);
    // Beyond 1 the room between the margins is lit in full, but the last margin stays unlit, since
    // it lights at exactly 1.
    EXPECT_EQ(Drawn(), Runs({{'L', 90}, {'U', 10}}));
    m_Drawer.SetValue(-1e30f);
    // Far below 0 the first margin is lit, because the value isn't exactly 0, and the 80 pixels
    // between the margins get neither picture.
    EXPECT_EQ(Drawn(), Runs({{'L', 10}, {'.', 80}, {'U', 10}}));
    m_Drawer.SetMarginBefore(INT_MAX);
    m_Drawer.SetMarginAfter(INT_MIN);
    m_Drawer.SetValue(0.5f);
    EXPECT_EQ(Drawn(), std::string(100, 'L'));
    // With these margins the rectangle and the hits aren't compared; both calls just have to
    // return.
    m_Drawer.GetValueRectangle();
    Hit();
}

// Setting an equal value raises nothing, and NaN is dropped so that the old value stays.
TEST_F(GaugeTest, ChangesRaiseOneRedraw)
{
    Build(true, 100, 20, 0, 0, false, 0.5f);
    CRedrawCounter counter(m_Drawer);
    m_Drawer.SetValue(0.5f);
    m_Drawer.SetValue(std::nanf(""));
    EXPECT_EQ(m_Drawer.GetValue(), 0.5f);
    EXPECT_EQ(counter.count, 0);
    m_Drawer.SetValue(0.25f);
    m_Drawer.SetReversed(true);
    m_Drawer.SetReversed(true);
    m_Drawer.SetOrientation(false);
    m_bHorizontal = false;
    m_Drawer.SetMarginBefore(3);
    m_Drawer.SetMarginAfter(4);
    m_Drawer.SetImageIndex(1);
    m_Drawer.SetImageIndex(1);
    // One each for value, reversal, orientation, the two margins and the image index; the repeated
    // calls add none.
    EXPECT_EQ(counter.count, 6);
    // The area is the whole drawer, still 100 x 20 after turning, since the orientation doesn't
    // swap the size. The strings below are therefore 20 long.
    EXPECT_EQ(counter.last, C2DRectangle(0, 0, 100, 20));
    // Slot 1 is outside both catalogs: nothing drawn, never hit, transparent.
    EXPECT_EQ(Drawn(), std::string(20, '.'));
    EXPECT_EQ(Hit(), std::string(20, 'U'));
    EXPECT_TRUE(m_Drawer.IsTransparent());
}

// A lit picture wider than the drawer is shifted in the moving part, as if aligned to the right
// end: 130 - 100 = 30 extra columns, so the piece at 10 reads from 10 + 30 = 40. The margins and
// the unlit picture read from their own positions.
TEST_F(GaugeTest, WideLitPictureShowsItsRightHandPart)
{
    Build(true, 100, 20, 10, 10, false, 0.5f);
    m_pOn = NewFilledBitmap(130, 20, kRed);
    m_Drawer.GetOnCatalog().SetNormalImage(0, *m_pOn, nullptr);
    CDIBBitmap target(C2DSize(100, 20), 32);
    std::unique_ptr<IDrawSurface> pTarget(target.CreateDrawSurface());
    // Wraps the real surface to record the pieces, which come in the order first margin, lit part,
    // unlit part, last margin.
    RecordingDrawSurface surface(*pTarget);
    m_Drawer.Draw(surface);
    EXPECT_EQ(DrawnPieces(surface), (std::vector<SDrawnPiece>{{0, 0, 0, 0, 10, 20},
                                                              {10, 0, 40, 0, 40, 20},
                                                              {50, 0, 50, 0, 40, 20},
                                                              {90, 0, 90, 0, 10, 20}}));
    EXPECT_EQ(m_Drawer.GetMaxImageSize(), C2DSize(130, 20));
    EXPECT_FALSE(m_Drawer.IsTransparent());
    // One alpha element in either catalog is enough: the lit slot stays plain, yet the gauge now
    // counts as transparent.
    m_Drawer.GetOffCatalog().SetAlphaImage(0, *m_pOff, nullptr, 10);
    EXPECT_TRUE(m_Drawer.IsTransparent());
}

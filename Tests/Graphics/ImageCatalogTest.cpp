/*
 * Checks how numbered image slots and a graphics object showing one image cut, paint and hit-test
 * their bitmaps, and how free functions read, scale and mask pixels. The slot tests fill a catalog
 * and then query it directly or draw through the fixture's recording surface, where the recorded
 * calls show the chosen pieces and the 100 x 30 bitmap behind them shows the painted pixels. Share
 * counts of the source bitmap tell whether a slot took or gave back its references. Bitmap bytes
 * run blue, green, red, alpha, while packed colour values keep red in the low byte, so the two
 * orders must not be mixed when expectations change.
 */
#include "ImageTestSupport.h"

#include "Vantry/Graphics/BitmapOperations.h"
#include "Vantry/Graphics/CImageCatalog.h"
#include "Vantry/Graphics/CImageGraphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vantry::Graphics;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DRectangle;
using Vantry::Core::C2DSize;
using namespace GraphicsTest;

namespace {

using CatalogDrawTest = RecordingTest<100, 30>;

constexpr Pixel kCatalogWhite{255, 255, 255, 255};
constexpr Pixel kBlack{0, 0, 0, 255};

// An 8-bit grey bitmap of one level.
std::unique_ptr<CDIBBitmap> NewLevelBitmap(int width, int height, unsigned char level)
{
    auto pBitmap = std::make_unique<CDIBBitmap>(C2DSize(width, height), 8);
    // The context decides the row length, which may be longer than the width in bytes; filling by
    // width alone would put later rows in the wrong place.
    const std::size_t stride = CGBitmapContextGetBytesPerRow(pBitmap->GetNativeContext());
    auto* pBytes = static_cast<unsigned char*>(pBitmap->GetPixels());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pBytes[stride * std::size_t(y) + std::size_t(x)] = level;
    return pBitmap;
}

// Reads one byte per pixel with the same stride as NewLevelBitmap, so it suits 8-bit bitmaps and
// expects a point inside them; nothing checks the range.
unsigned LevelAt(IBitmap& bitmap, int x, int y)
{
    const std::size_t stride = CGBitmapContextGetBytesPerRow(bitmap.GetNativeContext());
    return static_cast<const unsigned char*>(bitmap.GetPixels())[stride * std::size_t(y) + std::size_t(x)];
}

} // namespace

// The image is fully clear and still hit: without a mask the size decides, not the pixels. The
// origin is subtracted first, so (12, 7) with origin (3, 2) becomes (9, 5), the last pixel of the
// 10 x 6 image, while (2, 2) becomes (-1, 0) and misses.
TEST(ImageCatalogTest, HitTestWithoutMaskCoversTheImage)
{
    auto pImage = NewFilledBitmap(10, 6, kClear);
    CImageCatalog catalog(1);
    catalog.SetNormalImage(0, *pImage, nullptr);
    struct SCase
    {
        C2DPoint point;
        C2DPoint origin;
        bool hit;
    };
    for (const SCase& c : {SCase{{0, 0}, {0, 0}, true}, SCase{{9, 5}, {0, 0}, true}, SCase{{10, 5}, {0, 0}, false},
                           SCase{{9, 6}, {0, 0}, false}, SCase{{-1, 0}, {0, 0}, false},
                           SCase{{12, 7}, {3, 2}, true}, SCase{{2, 2}, {3, 2}, false}})
        EXPECT_EQ(catalog.HitTest(0, c.point, c.origin, 0.2f), c.hit) << c.point.GetX() << ", " << c.point.GetY();
}

// The threshold 0.2 corresponds to level 51, as 51 / 255 = 0.2, and it is inclusive: 50 misses and
// 51 hits. Both mask depths must agree on this, and the element alpha of 128 has no part in it.
TEST(ImageCatalogTest, HitTestWithMaskUsesItsLuminance)
{
    auto pImage = NewFilledBitmap(10, 10, kCatalogWhite);
    struct SCase
    {
        unsigned level;
        int depth;
        bool hit;
    };
    for (const SCase& c : {SCase{50, 32, false}, SCase{51, 32, true}, SCase{50, 8, false}, SCase{51, 8, true}})
    {
        std::unique_ptr<CDIBBitmap> pMask =
            c.depth == 8 ? NewLevelBitmap(4, 4, static_cast<unsigned char>(c.level)) : NewGreyBitmap(4, 4, c.level);
        CImageCatalog catalog(1);
        catalog.SetAlphaImage(0, *pImage, pMask.get(), 128);
        EXPECT_EQ(catalog.HitTest(0, C2DPoint(3, 3), C2DPoint(0, 0), 0.2f), c.hit) << c.level;
        // Outside the mask, though inside the image.
        EXPECT_FALSE(catalog.HitTest(0, C2DPoint(4, 0), C2DPoint(0, 0), 0.2f));
    }
    // Equal channels give their own level back: (50 + 2 x 50 + 50) / 4 = 50 fails and the same sum
    // with 51 passes.
    EXPECT_FALSE(PassesLuminanceTest(50 | 50 << 8 | 50 << 16, 0.2f));
    EXPECT_TRUE(PassesLuminanceTest(51 | 51 << 8 | 51 << 16, 0.2f));
    // (red + 2 green + blue) / 4.
    EXPECT_TRUE(PassesLuminanceTest(0 | 102 << 8 | 0 << 16, 0.2f));
    // (200 + 0 + 3) / 4 = 50.75 stays below 51, so a strong red alone doesn't pass.
    EXPECT_FALSE(PassesLuminanceTest(200 | 0 << 8 | 3 << 16, 0.2f));
}

// Setting outside the slots must be ignored, and asking or drawing there must behave as for an
// empty slot. Valid indices are 0 to 2: 3 is one past the end, and 1 is valid but never filled.
TEST_F(CatalogDrawTest, InvalidIndicesAndEmptySlotsDoNothing)
{
    auto pImage = NewFilledBitmap(10, 10, kRed);
    CImageCatalog catalog(3);
    catalog.SetNormalImage(0, *pImage, nullptr);
    catalog.SetNormalImage(3, *pImage, nullptr);
    catalog.SetAlphaImage(-1, *pImage, nullptr, 10);
    // The large indices matter because 1 << 30 times an element size of 4 or more no longer fits
    // 32 bits; a range check made after such a product could let them through.
    for (int i : {-1, 1, 3, 1 << 30, -(1 << 30)})
    {
        catalog.Draw(i, m_Surface, C2DRectangle(0, 0, 10, 10), C2DPoint(0, 0), 1.0);
        catalog.DrawFrame(i, m_Surface, DrawRect{{0, 0}, {10, 10}}, DrawXY{0, 0}, 1.0);
        EXPECT_FALSE(catalog.HitTest(i, C2DPoint(1, 1), C2DPoint(0, 0), 0.2f)) << i;
        EXPECT_TRUE(catalog.IsTransparent(i)) << i;
        EXPECT_EQ(catalog.GetImageSize(i), C2DSize()) << i;
        EXPECT_EQ(catalog.GetImage(i), nullptr) << i;
        EXPECT_FALSE(catalog.HaveSameBitmap(0, i)) << i;
    }
    EXPECT_TRUE(m_Surface.calls.empty());
    // One share belongs to the test and one to slot 0. The sets at 3 and -1 must not have kept a
    // share of their own.
    EXPECT_EQ(pImage->GetShareCount(), 2);
}

// Follows the share count through shrinking, growing and replacing, since a slot left out must
// give back both its image and its mask.
TEST(ImageCatalogTest, SetCountDeletesTheElementsLeftOut)
{
    auto pImage = NewFilledBitmap(4, 4, kRed);
    CDynamicImageCatalog catalog;
    catalog.SetCount(3);
    for (int i = 0; i < 3; ++i)
        catalog.SetNormalImage(i, *pImage, pImage.get());
    // Each slot uses the same bitmap as image and as mask, so the count is 1 + 3 x 2 = 7.
    EXPECT_EQ(pImage->GetShareCount(), 7);
    // Shrinking within the capacity and growing again shows empty slots.
    catalog.SetCount(2);
    // Dropping slot 2 releases its two shares, 7 - 2 = 5, at once and not when the catalog ends.
    EXPECT_EQ(pImage->GetShareCount(), 5);
    catalog.SetCount(3);
    EXPECT_EQ(catalog.GetImage(2), nullptr);
    EXPECT_TRUE(catalog.IsTransparent(2));
    // Replacing a slot releases the old image and mask before or after taking the new image: 5 - 2
    // + 1 = 4, the test's share, one for slot 0 and two for slot 1.
    catalog.SetNormalImage(0, *pImage, nullptr);
    EXPECT_EQ(pImage->GetShareCount(), 4);
    catalog.SetCount(0);
    EXPECT_EQ(catalog.GetCount(), 0);
    EXPECT_EQ(pImage->GetShareCount(), 1);
    // A negative count leaves the catalog empty, as zero does.
    catalog.SetCount(-4);
    EXPECT_EQ(catalog.GetCount(), 0);
}

// Sameness is that of the native context, not of the pixels or of the wrapper object. Slots 0 and
// 2 look alike but own separate contexts; slots 0 and 1 are different objects over one context and
// match despite their different kinds.
TEST(ImageCatalogTest, HaveSameBitmapComparesNativeContexts)
{
    auto pFirst = NewFilledBitmap(4, 4, kRed);
    auto pSecond = NewFilledBitmap(4, 4, kRed);
    std::unique_ptr<ISharedBitmap> pCopy(pFirst->CreateSharedCopy());
    CImageCatalog catalog(4);
    catalog.SetNormalImage(0, *pFirst, nullptr);
    catalog.SetAlphaImage(1, *pCopy, nullptr, 7);
    catalog.SetNormalImage(2, *pSecond, nullptr);
    EXPECT_TRUE(catalog.HaveSameBitmap(0, 1));
    EXPECT_TRUE(catalog.HaveSameBitmap(0, 0));
    EXPECT_FALSE(catalog.HaveSameBitmap(0, 2));
    EXPECT_FALSE(catalog.HaveSameBitmap(0, 3));
    // An empty slot doesn't match even itself, so a caller can't take two empty slots for one
    // picture.
    EXPECT_FALSE(catalog.HaveSameBitmap(3, 3));
}

// Compares the recorded pieces with the requested source rectangles after they are cut to the 10 x
// 8 image, along with the alpha that the element and the call yield together.
TEST_F(CatalogDrawTest, ElementsDrawPlainlyOrWithAlpha)
{
    auto pImage = NewFilledBitmap(10, 8, kRed);
    CImageCatalog catalog(2);
    catalog.SetNormalImage(0, *pImage, nullptr);
    catalog.SetAlphaImage(1, *pImage, nullptr, 200);
    EXPECT_FALSE(catalog.IsTransparent(0));
    EXPECT_TRUE(catalog.IsTransparent(1));
    EXPECT_EQ(catalog.GetImageSize(1), C2DSize(10, 8));
    // The source columns -5 to 14 are cut to 0 to 9 and the rows 2 to 21 to 2 to 7, leaving 10 x
    // 6. The target stays at (7, 3): it isn't moved by the five columns cut off on the left.
    catalog.Draw(0, m_Surface, C2DRectangle(-5, 2, 20, 20), C2DPoint(7, 3), 1.0);
    // The opacity is rounded to a whole level: 0.5 x 255 = 127.5 becomes 128, hence 128 / 255 in
    // the expected piece.
    catalog.Draw(0, m_Surface, C2DRectangle(0, 0, 4, 4), C2DPoint(0, 0), 0.5);
    catalog.Draw(1, m_Surface, C2DRectangle(0, 0, 4, 4), C2DPoint(0, 0), 1.0);
    // The element alpha and the opacity multiply: 200 x 0.5 = 100, so 100 / 255.
    catalog.Draw(1, m_Surface, C2DRectangle(0, 0, 4, 4), C2DPoint(0, 0), 0.5);
    // This rectangle starts at column 10, just past the image, so it adds no piece; that is why
    // five draws give four expected entries.
    catalog.Draw(0, m_Surface, C2DRectangle(10, 0, 4, 4), C2DPoint(0, 0), 1.0);
    const std::vector<SDrawnPiece> expected{{7, 3, 0, 2, 10, 6, -1},
                                            {0, 0, 0, 0, 4, 4, 128 / 255.0},
                                            {0, 0, 0, 0, 4, 4, 200 / 255.0},
                                            {0, 0, 0, 0, 4, 4, 100 / 255.0}};
    const std::vector<SDrawnPiece> drawn = DrawnPieces(m_Surface);
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i)
    {
        // Alpha is a quotient and needs a tolerance; the geometry is compared exactly below, with
        // alpha left out of both sides.
        EXPECT_NEAR(drawn[i].alpha, expected[i].alpha, 1e-6) << i;
        EXPECT_EQ((SDrawnPiece{drawn[i].dx, drawn[i].dy, drawn[i].sx, drawn[i].sy, drawn[i].width, drawn[i].height}),
                  (SDrawnPiece{expected[i].dx, expected[i].dy, expected[i].sx, expected[i].sy, expected[i].width,
                               expected[i].height}))
            << i;
    }
    // The first draw covers columns 7 to 16 and rows 3 to 8, so (16, 8) is its last pixel and (17,
    // 8) is untouched.
    EXPECT_EQ(PixelAt(m_Bitmap, 7, 3), kRed);
    EXPECT_EQ(PixelAt(m_Bitmap, 16, 8), kRed);
    EXPECT_EQ(PixelAt(m_Bitmap, 17, 8), kClear);
}

// The whole call sequence is fixed here. The source offset 33.5 reaches the surface unrounded, the
// translation lets the clip rectangle start at 0 0, and the element alpha of 10 is ignored: the
// paint uses the opacity of the call, 1.
TEST_F(CatalogDrawTest, DrawFrameKeepsFractionalOffsetsWithoutTheElementAlpha)
{
    auto pImage = NewFilledBitmap(10, 100, kRed);
    CImageCatalog catalog(1);
    catalog.SetAlphaImage(0, *pImage, nullptr, 10);
    catalog.DrawFrame(0, m_Surface, DrawRect{{0, 33.5}, {10, 20}}, DrawXY{2, 3}, 1.0);
    EXPECT_EQ(m_Surface.calls, (std::vector<std::string>{"SaveState", "Translate 2 3", "Source.SetBitmapPart 0 33.5 10 20 3 4",
                                                         "Clear", "Rectangle 0 0 10 20", "ClipWithPath",
                                                         "PaintWithAlpha 1", "RestoreState"}));
}

// Tiles of 40 x 20 run row by row over 100 x 30. The third column keeps 100 - 80 = 20 pixels and
// the second row 30 - 20 = 10, so tiles are cut at the edge instead of overrunning it.
TEST_F(CatalogDrawTest, RepeatTilesFromTheCorner)
{
    auto pImage = NewFilledBitmap(40, 20, kRed);
    CImageGraphics graphics;
    graphics.SetImage(*pImage, nullptr);
    graphics.SetDrawMode(CImageGraphics::kDrawRepeat);
    graphics.SetSize(C2DSize(100, 30));
    graphics.Draw(m_Surface);
    EXPECT_EQ(DrawnPieces(m_Surface), (std::vector<SDrawnPiece>{{0, 0, 0, 0, 40, 20},
                                                                {40, 0, 0, 0, 40, 20},
                                                                {80, 0, 0, 0, 20, 20},
                                                                {0, 20, 0, 0, 40, 10},
                                                                {40, 20, 0, 0, 40, 10},
                                                                {80, 20, 0, 0, 20, 10}}));
    EXPECT_EQ(PixelAt(m_Bitmap, 99, 29), kRed);
    EXPECT_TRUE(graphics.HitTest(C2DPoint(99, 29)));
}

// Shows how each mode maps the point before asking the mask, which is black but for (5, 5). The
// size of 30 x 30 leaves room for points beyond the 10 x 10 image.
TEST(ImageGraphicsTest, HitTestPerMode)
{
    auto pImage = NewFilledBitmap(10, 10, kRed);
    auto pMask = NewGreyBitmap(10, 10, 0);
    auto* pBytes = static_cast<unsigned char*>(pMask->GetPixels());
    // Green weighs twice, so this pixel has the luminance 2 x 255 / 4 = 127, well above the
    // neighbouring zeros.
    pBytes[(5 * 10 + 5) * 4 + 1] = 255; // green at (5, 5)
    CImageGraphics graphics;
    // Without an image there is nothing to hit.
    EXPECT_FALSE(graphics.HitTest(C2DPoint(0, 0)));
    graphics.SetImage(*pImage, pMask.get());
    graphics.SetSize(C2DSize(30, 30));
    struct SCase
    {
        int mode;
        C2DPoint point;
        bool hit;
    };
    // Mode 0 takes the point as it is, so (15, 5) lies outside the image. Mode 1 wraps it: (25,
    // 15) becomes (5, 5) and hits, (24, 15) becomes (4, 5) and misses. Mode 2 hits without regard
    // to the mask, even at (0, 0).
    for (const SCase& c : {SCase{0, {5, 5}, true}, SCase{0, {15, 5}, false}, SCase{0, {4, 5}, false},
                           SCase{1, {25, 15}, true}, SCase{1, {24, 15}, false}, SCase{2, {24, 15}, true},
                           SCase{2, {0, 0}, true}})
    {
        graphics.SetDrawMode(c.mode);
        EXPECT_EQ(graphics.HitTest(c.point), c.hit) << c.mode << ": " << c.point.GetX() << ", " << c.point.GetY();
    }
}

// Setting an image and taking over its size raise no redraw, so code using them has to ask for one
// itself. A changed draw mode raises one for the whole object, and repeating the same mode raises
// none.
TEST(ImageGraphicsTest, StartsEmptyAndRedrawsOnlyForTheDrawMode)
{
    CImageGraphics graphics;
    EXPECT_TRUE(graphics.IsTransparent());
    EXPECT_EQ(graphics.GetImageSize(), C2DSize());
    CRedrawCounter counter(graphics);
    auto pImage = NewFilledBitmap(12, 7, kRed);
    graphics.SetImage(*pImage, nullptr);
    EXPECT_FALSE(graphics.IsTransparent());
    graphics.SizeToImage();
    EXPECT_EQ(graphics.GetSize(), C2DSize(12, 7));
    EXPECT_EQ(counter.count, 0);
    graphics.SetDrawMode(CImageGraphics::kDrawStretch);
    graphics.SetDrawMode(CImageGraphics::kDrawStretch);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.last, C2DRectangle(0, 0, 12, 7));
    EXPECT_TRUE(graphics.SetOpacity(0.5));
}

// The kind of element selects the paint call, but its alpha of 100 isn't used when stretching: the
// alpha element still paints with 1. Opacity 0.5 gives 128 / 255 = 0.501961.
TEST_F(CatalogDrawTest, StretchUsesAlphaForAlphaElementsAndTheOpacity)
{
    auto pImage = NewFilledBitmap(4, 4, kRed);
    CImageGraphics graphics;
    graphics.SetDrawMode(CImageGraphics::kDrawStretch);
    graphics.SetSize(C2DSize(20, 10));
    struct SCase
    {
        bool alphaElement;
        double opacity;
        const char* paint;
    };
    for (const SCase& c : {SCase{false, 1, "Paint"}, SCase{true, 1, "PaintWithAlpha 1"},
                           SCase{false, 0.5, "PaintWithAlpha 0.501961"}})
    {
        if (c.alphaElement)
            graphics.SetAlphaImage(*pImage, nullptr, 100);
        else
            graphics.SetImage(*pImage, nullptr);
        graphics.SetOpacity(c.opacity);
        // The surface is shared by the cases, so earlier calls must go before the paint of this
        // case is counted.
        m_Surface.calls.clear();
        graphics.Draw(m_Surface);
        ASSERT_EQ(m_Surface.Count("Paint"), 1);
        EXPECT_EQ(m_Surface.CallsStartingWith("Paint")[0], c.paint);
        EXPECT_EQ(DrawnPieces(m_Surface)[0].width, 20);
    }
    // The target isn't cleared between cases, so the half-opaque paint lands on opaque red and the
    // alpha stays 255. (19, 9) is the last pixel of the 20 x 10 area.
    EXPECT_EQ(PixelAt(m_Bitmap, 19, 9)[3], 255u);
    EXPECT_EQ(PixelAt(m_Bitmap, 20, 9), kClear);
}

// The stretched copy is redrawn only after a size change or a new image: pixels changed
// behind its back show only then.
TEST(ImageGraphicsTest, StretchCacheIsRebuiltAfterSizeOrImageChanges)
{
    auto pImage = NewFilledBitmap(2, 2, kRed);
    CImageGraphics graphics;
    graphics.SetImage(*pImage, nullptr);
    graphics.SetDrawMode(CImageGraphics::kDrawStretch);
    graphics.SetSize(C2DSize(8, 8));
    CDIBBitmap target(C2DSize(10, 10), 32);
    // Clears the target first, so the returned pixel comes from this draw and not from an earlier
    // one.
    auto drawnColour = [&]()
    {
        target.Clear();
        std::unique_ptr<IDrawSurface> pSurface(target.CreateDrawSurface());
        graphics.Draw(*pSurface);
        return PixelAt(target, 3, 3);
    };
    // Overwrites the 2 x 2 x 4 = 16 bytes of the image directly, without telling the graphics
    // object.
    auto paint = [&](Pixel colour)
    {
        auto pSource = NewFilledBitmap(2, 2, colour);
        std::memcpy(pImage->GetPixels(), pSource->GetPixels(), 16);
    };
    EXPECT_EQ(drawnColour(), kRed);
    paint(kGreen);
    EXPECT_EQ(drawnColour(), kRed);
    // A hit test in between must not refresh the stretched copy either.
    EXPECT_TRUE(graphics.HitTest(C2DPoint(1, 1)));
    EXPECT_EQ(drawnColour(), kRed);
    graphics.SetSize(C2DSize(9, 9));
    EXPECT_EQ(drawnColour(), kGreen);
    paint(kBlue);
    EXPECT_EQ(drawnColour(), kGreen);
    // Setting the same bitmap again counts as a new image, which makes this the way to show
    // changed pixels at an unchanged size.
    graphics.SetImage(*pImage, nullptr);
    EXPECT_EQ(drawnColour(), kBlue);
    // Normal mode draws from the image itself.
    paint(kRed);
    graphics.SetDrawMode(CImageGraphics::kDrawNormal);
    // Changing the mode doesn't draw: the target still holds the blue of the last draw until
    // drawnColour runs again.
    EXPECT_EQ(PixelAt(target, 1, 1), kBlue);
    drawnColour();
    EXPECT_EQ(PixelAt(target, 1, 1), kRed);
    // In normal mode the image keeps its 2 x 2 pixels, so (3, 3) stays clear although the object
    // is 9 x 9.
    EXPECT_EQ(PixelAt(target, 3, 3), kClear);
}

// A pixel stored as blue 30, green 20, red 10 comes back with red lowest, and a grey level fills
// the three channels. Points outside and a null context give 0, which is also the value of black,
// so a caller can't tell them apart.
TEST(BitmapOperationsTest, GetBitmapPixel)
{
    auto pColour = NewFilledBitmap(3, 2, Pixel{30, 20, 10, 255});
    auto pGrey = NewLevelBitmap(3, 2, 77);
    CSharedBitmap empty{CGContextRef(nullptr)};
    EXPECT_EQ(GetBitmapPixel(*pColour, C2DPoint(2, 1)), 10u | 20u << 8 | 30u << 16);
    EXPECT_EQ(GetBitmapPixel(*pGrey, C2DPoint(0, 0)), 77u | 77u << 8 | 77u << 16);
    for (const C2DPoint& outside : {C2DPoint(3, 0), C2DPoint(0, 2), C2DPoint(-1, 0), C2DPoint(0, -1)})
        EXPECT_EQ(GetBitmapPixel(*pColour, outside), 0u);
    EXPECT_EQ(GetBitmapPixel(empty, C2DPoint(0, 0)), 0u);
    // With a requested depth of 1 the result is 0 even for a point within the size.
    CDIBBitmap sixteen(C2DSize(2, 2), 1);
    EXPECT_EQ(GetBitmapPixel(sixteen, C2DPoint(0, 0)), 0u);
}

// The 2 x 2 image placed at (3, 3) fills columns and rows 3 to 4, up to the corner of the 5 x 5
// target.
TEST(BitmapOperationsTest, DrawImageIntoBitmap)
{
    auto pImage = NewFilledBitmap(2, 2, kRed);
    CDIBBitmap target(C2DSize(5, 5), 32);
    target.Clear();
    DrawImageIntoBitmap(*pImage, target, C2DPoint(3, 3));
    EXPECT_EQ(PixelAt(target, 2, 2), kClear);
    EXPECT_EQ(PixelAt(target, 3, 3), kRed);
    EXPECT_EQ(PixelAt(target, 4, 4), kRed);
    CSharedBitmap empty{CGContextRef(nullptr)};
    // No expectation follows: a target without a context must merely be survived.
    DrawImageIntoBitmap(*pImage, empty, C2DPoint(0, 0));
}

// 3 x 1.5 = 4.5 gives 5, where rounding half to even would give 4; 3 x 0.5 = 1.5 gives 2. Scale 0
// still returns a bitmap, of size 0 x 0, and the depth of the source is kept.
TEST(BitmapOperationsTest, ScaleBitmapRoundsHalfAway)
{
    struct SCase
    {
        int depth;
        double scale;
        C2DSize size;
    };
    for (const SCase& c : {SCase{32, 1.5, {5, 5}}, SCase{8, 1.5, {5, 5}}, SCase{32, 0.5, {2, 2}},
                           SCase{32, 0, {0, 0}}})
    {
        std::unique_ptr<CDIBBitmap> pSource =
            c.depth == 8 ? NewLevelBitmap(3, 3, 200) : NewFilledBitmap(3, 3, kRed);
        // The caller owns the returned bitmap.
        std::unique_ptr<CDIBBitmap> pScaled(ScaleBitmap(*pSource, c.scale));
        ASSERT_NE(pScaled, nullptr);
        EXPECT_EQ(pScaled->GetSize(), c.size) << c.scale;
        EXPECT_EQ(pScaled->GetBitsPerPixel(), c.depth);
        // PixelAt reads four bytes per pixel, so 8-bit results are left out, and the empty result
        // has no pixel to read.
        if (c.depth == 32 && c.size.GetWidth() > 0)
        {
            EXPECT_EQ(PixelAt(*pScaled, 1, 1), kRed);
        }
    }
}

// The mask's luminance becomes the alpha and scales the colours; the image's own alpha of 128 is
// disregarded, as the white mask gives 255. The result keeps the image size: a smaller mask leaves
// the rest clear and a larger one is cut.
TEST(BitmapOperationsTest, ComposeImageWithMask)
{
    auto pImage = NewFilledBitmap(4, 3, Pixel{40, 80, 120, 128});
    struct SCase
    {
        std::unique_ptr<CDIBBitmap> pMask;
        Pixel inside;
        Pixel padded;
    };
    // Each case owns its mask and can be moved but not copied, so the cases are pushed one at a
    // time; an initializer list would need copies.
    std::vector<SCase> cases;
    cases.push_back({NewFilledBitmap(4, 3, kCatalogWhite), Pixel{40, 80, 120, 255}, Pixel{40, 80, 120, 255}});
    cases.push_back({NewFilledBitmap(4, 3, kBlack), kClear, kClear});
    // (0 + 2 x 102 + 0) / 4 = 51: colours times 51 / 255.
    cases.push_back({NewFilledBitmap(2, 2, Pixel{0, 102, 0, 255}), Pixel{8, 16, 24, 51}, kClear});
    cases.push_back({NewFilledBitmap(6, 5, kCatalogWhite), Pixel{40, 80, 120, 255}, Pixel{40, 80, 120, 255}});
    for (const SCase& c : cases)
    {
        std::unique_ptr<CDIBBitmap> pResult(ComposeImageWithMask(*pImage, *c.pMask));
        ASSERT_EQ(pResult->GetSize(), C2DSize(4, 3));
        EXPECT_EQ(pResult->GetBitsPerPixel(), 32);
        EXPECT_EQ(PixelAt(*pResult, 1, 1), c.inside);
        // (3, 2) lies in the image but beyond the 2 x 2 mask, so it shows what happens where the
        // mask ends.
        EXPECT_EQ(PixelAt(*pResult, 3, 2), c.padded);
    }
}

// The red of 100 must not reach the mask: alpha alone is carried over, one byte per pixel.
TEST(BitmapOperationsTest, MakeAlphaMaskGivesTheAlphaAsGreyLevels)
{
    auto pImage = NewFilledBitmap(3, 2, Pixel{0, 0, 100, 128});
    auto* pBytes = static_cast<unsigned char*>(pImage->GetPixels());
    // Alpha and red of the first pixel go to 0 together, since a premultiplied colour can't exceed
    // its alpha.
    pBytes[3] = 0;
    pBytes[2] = 0;
    std::unique_ptr<CDIBBitmap> pMask(MakeAlphaMask(*pImage));
    ASSERT_EQ(pMask->GetSize(), C2DSize(3, 2));
    EXPECT_EQ(pMask->GetBitsPerPixel(), 8);
    EXPECT_EQ(LevelAt(*pMask, 0, 0), 0u);
    EXPECT_EQ(LevelAt(*pMask, 1, 0), 128u);
    EXPECT_EQ(LevelAt(*pMask, 2, 1), 128u);
}

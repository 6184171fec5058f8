// Bitmap parts, tiles, stretched images and 8-bit bitmaps drawn on surfaces of more than one
// pixel per unit: each part keeps to its own pixels.

#include "GraphicsTestSupport.h"

#include "Vantry/Graphics/BitmapOperations.h"
#include "Vantry/Graphics/CImageGraphics.h"
#include "Vantry/Graphics/CMultiImageDrawer.h"
#include "Vantry/Graphics/DrawOperations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;

namespace {

using ScaledPixel = GraphicsTest::Pixel;
constexpr ScaledPixel kScaledRed{0, 0, 255, 255};
constexpr ScaledPixel kScaledBlue{255, 0, 0, 255};

// A 32-bit target of the size in units, drawn at two pixels per unit.
struct SScaledTarget
{
    explicit SScaledTarget(int width, int height)
        : bitmap(C2DSize(width * 2, height * 2), 32)
    {
        bitmap.Clear();
        pSurface.reset(bitmap.CreateDrawSurface());
        pSurface->GetTransform().Scale(2, 2);
    }

    ScaledPixel At(int x, int y) { return GraphicsTest::PixelAt(bitmap, x, y); }

    Vantry::Graphics::CDIBBitmap bitmap;
    std::unique_ptr<Vantry::Graphics::IDrawSurface> pSurface;
};

// Two frames of 6 x 6 stacked: red above blue.
std::unique_ptr<Vantry::Graphics::CDIBBitmap> NewTwoColourStrip()
{
    auto pStrip = GraphicsTest::NewFilledBitmap(6, 12, kScaledRed);
    auto pBlue = GraphicsTest::NewFilledBitmap(6, 6, kScaledBlue);
    Vantry::Graphics::DrawImageIntoBitmap(*pBlue, *pStrip, C2DPoint(0, 6));
    return pStrip;
}

} // namespace

TEST(ScaledBitmapDrawingTest, FilmStripFramesKeepToTheirOwnPixelsAtScaleTwo)
{
    auto pStrip = NewTwoColourStrip();
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        Vantry::Graphics::CMultiFilmStripDrawer drawer;
        drawer.SetFrameCount(2);
        drawer.GetCatalog().SetCount(1);
        drawer.GetCatalog().SetNormalImage(0, *pStrip, nullptr);
        drawer.SizeToFrame();
        drawer.SetFrameIndex(frame);
        SScaledTarget target(6, 6);
        drawer.Draw(*target.pSurface);
        const ScaledPixel expected = frame == 0 ? kScaledRed : kScaledBlue;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(target.At(x, y), expected) << x << ", " << y;
    }
}

TEST(ScaledBitmapDrawingTest, BitmapPartsKeepTheirEdgesAndDrawNothingBeyondTheBitmap)
{
    auto pStrip = NewTwoColourStrip();
    SScaledTarget target(10, 10);
    // From row 4 of the strip: two red rows, six blue; the part reaches two rows past its end.
    Vantry::Graphics::DrawBitmapPart(*target.pSurface, *pStrip, C2DPoint(0, 4), C2DPoint(1, 1), C2DSize(6, 10));
    EXPECT_EQ(target.At(2, 2), kScaledRed) << "the part's first row is not faded";
    EXPECT_EQ(target.At(2, 4), kScaledRed);
    EXPECT_EQ(target.At(2, 8), kScaledBlue);
    EXPECT_EQ(target.At(13, 17), kScaledBlue) << "the bitmap's last row, the part's last column";
    EXPECT_EQ(target.At(2, 18), GraphicsTest::kClear) << "beyond the bitmap";
    EXPECT_EQ(target.At(14, 4), GraphicsTest::kClear);
    EXPECT_EQ(target.At(1, 4), GraphicsTest::kClear);
}

TEST(ScaledBitmapDrawingTest, TileJointsKeepTheirColourAtScaleTwo)
{
    auto pTile = GraphicsTest::NewFilledBitmap(4, 3, kScaledBlue);
    Vantry::Graphics::CImageGraphics graphics;
    graphics.SetImage(*pTile, nullptr);
    graphics.SetDrawMode(Vantry::Graphics::CImageGraphics::kDrawRepeat);
    graphics.SetSize(C2DSize(10, 7));
    SScaledTarget target(10, 7);
    graphics.Draw(*target.pSurface);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(target.At(x, y), kScaledBlue) << x << ", " << y;
}

// The stretched copy is made at the surface's resolution: drawn at scale 2 it is what the image
// stretched straight onto the surface gives, not a scale-1 copy enlarged.
TEST(ScaledBitmapDrawingTest, StretchedImagesAreMadeAtTheSurfaceResolution)
{
    auto pImage = GraphicsTest::NewFilledBitmap(2, 1, kScaledRed);
    static_cast<unsigned char*>(pImage->GetPixels())[4] = 255; // (1, 0): magenta
    Vantry::Graphics::CImageGraphics graphics;
    graphics.SetImage(*pImage, nullptr);
    graphics.SetDrawMode(Vantry::Graphics::CImageGraphics::kDrawStretch);
    graphics.SetSize(C2DSize(7, 1));
    SScaledTarget stretched(7, 1);
    graphics.Draw(*stretched.pSurface);
    SScaledTarget direct(7, 1);
    Vantry::Graphics::DrawBitmap(*direct.pSurface, *pImage, Vantry::Core::C2DRectangle(0, 0, 2, 1),
                                 Vantry::Core::C2DRectangle(0, 0, 7, 1), Vantry::Graphics::kFilterBilinear, 1.0);
    for (int x = 0; x < 14; ++x)
    {
        const ScaledPixel a = stretched.At(x, 1);
        const ScaledPixel b = direct.At(x, 1);
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(int(a[c]) - int(b[c])), 1) << x;
    }
}

TEST(ScaledBitmapDrawingTest, EightBitBitmapsScaleAsTheirValues)
{
    auto pGradient = std::make_unique<Vantry::Graphics::CDIBBitmap>(C2DSize(16, 4), 8);
    const std::size_t stride = CGBitmapContextGetBytesPerRow(pGradient->GetNativeContext());
    auto* pBytes = static_cast<unsigned char*>(pGradient->GetPixels());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            pBytes[stride * std::size_t(y) + std::size_t(x)] = static_cast<unsigned char>(x * 16 + 8);
    std::unique_ptr<Vantry::Graphics::CDIBBitmap> pHalf(Vantry::Graphics::ScaleBitmap(*pGradient, 0.5));
    ASSERT_EQ(pHalf->GetSize(), C2DSize(8, 2));
    ASSERT_EQ(pHalf->GetBitsPerPixel(), 8);
    const std::size_t halfStride = CGBitmapContextGetBytesPerRow(pHalf->GetNativeContext());
    const auto* pHalfBytes = static_cast<const unsigned char*>(pHalf->GetPixels());
    for (int x = 0; x < 8; ++x)
    {
        // Pixel x covers source pixels 2x and 2x + 1: their mean is 32x + 16.
        const int value = pHalfBytes[halfStride + std::size_t(x)];
        EXPECT_NEAR(value, 32 * x + 16, 9) << x;
    }
}

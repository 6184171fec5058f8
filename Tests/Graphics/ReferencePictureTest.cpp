#include "GraphicsTestSupport.h"

#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CGUtilities.h"
#include "Vantry/Graphics/CairoSurfaces.h"

#include <CoreGraphics/CGWindowContext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace Vantry::Graphics;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;
using namespace GraphicsTest;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kTolerance = 2;

// Paths, a gradient, a bitmap pattern and a quarter turn.
void DrawScene(IDrawSurface& surface, IBitmap& tile)
{
    surface.GetSource().SetRGB(1, 1, 1);
    surface.Paint();

    std::unique_ptr<IGradientDrawPattern> pGradient(surface.GetPatterns().NewLinearGradient(4, 0, 60, 0));
    pGradient->AddColorStopRGB(0, 1, 0, 0);
    pGradient->AddColorStopRGBA(1, 0, 0, 1, 0.5);
    pGradient->SelectAsSource();
    FillRect(surface, 4, 4, 56, 10);

    IDrawPath& path = surface.GetPath();
    surface.GetSource().SetRGB(0, 0.5, 0);
    surface.GetSettings().SetLineWidth(2);
    path.Arc(14, 30, 8, 0, 270);
    surface.StrokePath();
    path.Clear();
    path.MoveTo(4, 44);
    path.CurveTo(14, 34, 24, 54, 30, 40);
    surface.StrokePath();
    path.Clear();

    std::unique_ptr<IDrawPattern> pTile(surface.GetPatterns().NewBitmap(&tile, 34, 20));
    pTile->SetExtend(kExtendRepeat);
    pTile->SelectAsSource();
    FillRect(surface, 34, 20, 14, 14);

    surface.SaveState();
    surface.GetTransform().Translate(60, 22);
    surface.GetTransform().Rotate(90);
    surface.GetSource().SetRGBA(0, 0, 1, 0.75);
    FillRect(surface, 0, 0, 20, 8);
    surface.RestoreState();
}

// An 8 x 8 tile of four coloured quarters.
std::unique_ptr<CDIBBitmap> NewTile()
{
    auto pTile = std::make_unique<CDIBBitmap>(C2DSize(8, 8), 32);
    std::unique_ptr<IRGBPixelAccess> pAccess(pTile->GetPixelAccess());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pAccess->SetPixel(C2DPoint(x, y), x < 4 ? (y < 4 ? RGBColor{255, 0, 0} : RGBColor{0, 0, 0})
                                                    : (y < 4 ? RGBColor{255, 200, 0} : RGBColor{0, 128, 255}));
    return pTile;
}

} // namespace

TEST(ReferencePictureTest, SceneOnABitmap)
{
    auto pTile = NewTile();
    CDIBBitmap bitmap(C2DSize(kWidth, kHeight), 32);
    {
        std::unique_ptr<IDrawSurface> pSurface(bitmap.CreateDrawSurface());
        ASSERT_NE(pSurface, nullptr);
        DrawScene(*pSurface, *pTile);
    }
    cairo_surface_t* pPicture = cairo_image_surface_create_for_data(static_cast<unsigned char*>(bitmap.GetPixels()),
                                                                    CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    ExpectLikeReference(pPicture, "scene-bitmap.png", kTolerance);
    cairo_surface_destroy(pPicture);
}

TEST(ReferencePictureTest, SceneOnARetinaView)
{
    auto pTile = NewTile();
    cairo_surface_t* pStore = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * 2, kHeight * 2);
    CGContextRef context = CGWindowContextCreate(pStore, 2);
    ASSERT_NE(context, nullptr);
    CGContextSaveGState(context);
    FlipContext(context, kHeight);
    {
        std::unique_ptr<IAdaptedDrawSurface> pSurface(CAdaptedCairoSurface::Create(context, kWidth, kHeight));
        ASSERT_NE(pSurface, nullptr);
        DrawScene(*pSurface, *pTile);
    }
    CGContextRestoreGState(context);
    CFRelease(context);
    ExpectLikeReference(pStore, "scene-view@2x.png", kTolerance);
    cairo_surface_destroy(pStore);
}

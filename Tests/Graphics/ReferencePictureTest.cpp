/*
 * Draws fixed scenes through the IDrawSurface interface and compares the resulting pixels with
 * stored reference pictures, within a tolerance. One scene of paths, patterns and a turned
 * rectangle is drawn twice, on a plain bitmap and on a window context with two pixels per unit, so
 * both kinds of surface face the same calls. A second picture covers text drawers with their fit
 * modes, alignments and vertical text. In each test the draw surface lives in an inner block and
 * is gone before the pixels are compared.
 */
#include "GraphicsTestSupport.h"

#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CGUtilities.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Graphics/CTextDrawer.h"
#include "Vantry/Graphics/CairoSurfaces.h"
#include "Vantry/Core/CEventProvider.h"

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

// Scene size in units: the bitmap has as many pixels, the view's store 128 x 96.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kTolerance = 2;

// Paths, a gradient, a bitmap pattern and a quarter turn.
void DrawScene(IDrawSurface& surface, IBitmap& tile)
{
    // White goes under everything first, so the translucent colours below blend with a known
    // background.
    surface.GetSource().SetRGB(1, 1, 1);
    surface.Paint();

    // The gradient runs from x = 4 to 60, exactly the span of the rectangle filled with it (4 +
    // 56), so both end colours land on its edges. The last stop is half transparent and lets the
    // white through.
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
    // The path belongs to the surface and is used again, so it is emptied before the curve; an arc
    // left in it would be stroked a second time.
    path.Clear();
    path.MoveTo(4, 44);
    path.CurveTo(14, 34, 24, 54, 30, 40);
    surface.StrokePath();
    path.Clear();

    // The pattern starts at the corner of the filled square. Its 14 units hold one whole 8-unit
    // tile and 6 units of the next, both ways, so the picture depends on the repeat.
    std::unique_ptr<IDrawPattern> pTile(surface.GetPatterns().NewBitmap(&tile, 34, 20));
    pTile->SetExtend(kExtendRepeat);
    pTile->SelectAsSource();
    FillRect(surface, 34, 20, 14, 14);

    surface.SaveState();
    // Moving before turning makes (60, 22) the pivot. If positive angles turn x towards y, as in
    // cairo, the 20 x 8 rectangle covers x 52 to 60 and y 22 to 42.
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
    // The four colours have no symmetry, so a mirrored or turned tile, or one with red and blue
    // swapped, gives a different picture.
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
    // The cairo surface borrows the bitmap's pixels without copying them, so the bitmap must
    // outlive it. The stride of 64 * 4 = 256 bytes takes the rows to have no padding.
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
    // The height is in units, 48, not the store's 96 pixels, as the context was created with a
    // scale of 2.
    FlipContext(context, kHeight);
    {
        std::unique_ptr<IAdaptedDrawSurface> pSurface(CAdaptedCairoSurface::Create(context, kWidth, kHeight));
        ASSERT_NE(pSurface, nullptr);
        DrawScene(*pSurface, *pTile);
    }
    // The state is restored only after the adapted surface is gone, and the context released after
    // that. The store stays valid, as the test holds its own reference.
    CGContextRestoreGState(context);
    CFRelease(context);
    ExpectLikeReference(pStore, "scene-view@2x.png", kTolerance);
    cairo_surface_destroy(pStore);
}

namespace {

// Antialiased glyph edges may round differently between cairo builds.
constexpr int kTextTolerance = 8;

// A constant text for the drawers. It keeps the pointer, not a copy, so the characters must
// outlive it; the tests pass literals. The event is mutable because a const getter hands it out by
// non-const reference.
struct STextValue : Vantry::Core::TIConstValue<const char*>
{
    explicit STextValue(const char* pValue) : pText(pValue) {}
    const char* GetValue() const override { return pText; }
    Vantry::Core::IEventProvider& GetValueChangedEvent() const override { return event; }
    const char* pText;
    mutable Vantry::Core::CEventProvider event;
};

void DrawLabel(IDrawSurface& surface, CTextDrawer& drawer, int x, int y)
{
    // Draw takes no position, so the transform places the label. Restoring it keeps the offsets of
    // successive labels from adding up.
    surface.SaveState();
    surface.GetTransform().Translate(x, y);
    drawer.Draw(surface);
    surface.RestoreState();
}

} // namespace

TEST(ReferencePictureTest, TextDrawers)
{
    constexpr int kPictureWidth = 180;
    constexpr int kPictureHeight = 150;
    CFontDescription description;
    description.SetFace("DejaVu Sans");
    description.SetSize(11, kFontSizeCharacter);
    CFont font(description);
    STextValue label("Frequency Range");
    STextValue value("-12.5 dB");

    CDIBBitmap bitmap(C2DSize(kPictureWidth, kPictureHeight), 32);
    {
        std::unique_ptr<IDrawSurface> pSurface(bitmap.CreateDrawSurface());
        ASSERT_NE(pSurface, nullptr);
        pSurface->GetSource().SetRGB(1, 1, 1);
        pSurface->Paint();
        int y = 2;
        // The same text in the same 64 x 16 box, once for each fit mode. The rows start at y = 2,
        // 22, 42 and 62, and the last ends at 78, above the next label at 86.
        for (EFitTextMode mode : {kFitNone, kFitTruncate, kFitEllipsis, kFitAbbreviate})
        {
            CTextDrawer drawer(&label);
            drawer.SetFont(font);
            drawer.SetAutoSize(false);
            drawer.SetSize(C2DSize(64, 16));
            drawer.SetBackgroundColor(RGBColor{220, 230, 255});
            drawer.SetTextColor(RGBColor{0, 0, 128});
            drawer.SetFitMode(mode);
            // Room on the left for the text the first row lets overflow its centred box.
            DrawLabel(*pSurface, drawer, 20, y);
            y += 20;
        }

        CTextDrawer bottomRight(&value);
        bottomRight.SetFont(font);
        bottomRight.SetAutoSize(false);
        bottomRight.SetSize(C2DSize(80, 36));
        bottomRight.SetBackgroundColor(RGBColor{255, 230, 200});
        // The options are copied, changed and written back, so the fields not named here keep the
        // drawer's own values.
        TextOptions options = bottomRight.GetTextOptions();
        options.verticalAlignment = TextOptions::kAlignEnd;
        options.horizontalAlignment = TextOptions::kAlignEnd;
        bottomRight.SetTextOptions(options);
        DrawLabel(*pSurface, bottomRight, 2, 86);

        CTextDrawer upward(&value);
        upward.SetFont(font);
        upward.SetTransparent(true);
        upward.SetTextColor(RGBColor{160, 0, 0});
        // Read afresh from this drawer, which drops the end alignments set for the label before.
        options = upward.GetTextOptions();
        options.escapement = 90.0;
        upward.SetTextOptions(options);
        DrawLabel(*pSurface, upward, 110, 2);

        CTextDrawer upwardBottom(&value);
        upwardBottom.SetFont(font);
        upwardBottom.SetAutoSize(false);
        upwardBottom.SetSize(C2DSize(30, 90));
        upwardBottom.SetBackgroundColor(RGBColor{210, 255, 210});
        // The options still hold the escapement of 90 from the drawer above, so this text is
        // turned as well; only the alignments are set anew.
        options.horizontalAlignment = TextOptions::kAlignStart;
        options.verticalAlignment = TextOptions::kAlignEnd;
        upwardBottom.SetTextOptions(options);
        DrawLabel(*pSurface, upwardBottom, 140, 2);
    }
    cairo_surface_t* pPicture =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(bitmap.GetPixels()), CAIRO_FORMAT_ARGB32,
                                            kPictureWidth, kPictureHeight, kPictureWidth * 4);
    ExpectLikeReference(pPicture, "text-drawers.png", kTextTolerance);
    cairo_surface_destroy(pPicture);
}

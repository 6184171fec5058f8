/*
 * Shows one picture, kept in slot 0 of a one-slot catalog, in normal, tiled or stretched mode.
 * Normal and tiled drawing go straight to the catalog. Stretched drawing first brings an offscreen
 * copy up to date and then paints that copy with the current opacity. The copy is redone when its
 * pixel size changes or when a setter has flagged a new image, so setters must raise that flag.
 */
#include "Vantry/Graphics/CImageGraphics.h"

#include "Vantry/Graphics/DrawOperations.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vantry::Graphics {

namespace {

constexpr float kHitThreshold = 0.2f;

// Device pixels per unit for the stretched copy: the surface's, from 1 up to 4.
double StretchScale(double scale)
{
    // A scale of 0.5 gives 1, 2 stays 2 and 6 gives 4; the upper limit bounds the memory of the
    // copy.
    return scale > 1.0 ? std::min(scale, 4.0) : 1.0;
}

} // namespace

CImageGraphics::CImageGraphics()
    : m_Catalog(1), m_StretchCache(Core::C2DSize(0, 0), 32)
{
    // Slot 0 is filled from the start and later only replaced, never emptied. RefreshStretchCache
    // relies on this when it dereferences GetImage(0).
    const CSharedBitmap empty(CGContextRef(nullptr));
    m_Catalog.SetAlphaImage(0, empty, nullptr, 255);
}

void CImageGraphics::RefreshStretchCache(double scaleX, double scaleY) const
{
    const Core::C2DSize size = GetSize();
    // A 100 x 50 drawable at scale 2 needs a copy of 200 x 100 pixels.
    const Core::C2DSize pixels(SaturateToInt(std::round(size.GetWidth() * scaleX)),
                               SaturateToInt(std::round(size.GetHeight() * scaleY)));
    // Remembered for HitTest, which has no surface to ask for a scale.
    m_dStretchScaleX = scaleX;
    m_dStretchScaleY = scaleY;
    if (m_StretchCache.GetSize() != pixels)
    {
        Resize(m_StretchCache, pixels);
        // The resized copy has to be drawn again even though the image is the same.
        m_bImageChanged = true;
    }
    if (!m_bImageChanged)
        return;
    std::unique_ptr<IDrawSurface> pSurface(m_StretchCache.CreateDrawSurface());
    // The changed flag stays set here, so the next call tries again.
    if (!pSurface)
        return;
    // Drawn at opacity 1 because Draw applies the opacity later; a change of opacity therefore
    // needs no new copy.
    DrawBitmap(*pSurface, *m_Catalog.GetImage(0), Core::C2DRectangle(Core::C2DPoint(0, 0), GetImageSize()),
               Core::C2DRectangle(Core::C2DPoint(0, 0), m_StretchCache.GetSize()), kFilterBilinear, 1.0);
    m_bImageChanged = false;
}

void CImageGraphics::Draw(IDrawSurface& surface) const
{
    const Core::C2DSize size = GetSize();
    if (m_DrawMode == kDrawStretch)
    {
        // At a scale above 1 the copy is made at the surface's resolution, not upscaled.
        const DrawXY scale = surface.GetPixelScale();
        const double scaleX = StretchScale(scale.x);
        const double scaleY = StretchScale(scale.y);
        RefreshStretchCache(scaleX, scaleY);
        const bool translucent = m_Catalog.IsTransparent(0) || m_dOpacity < 1;
        const int alpha = SaturateToInt(m_dOpacity * 255 + 0.5) & 0xFF;
        // At scale 1 the copy has exactly the drawable's size and goes out pixel for pixel.
        // Otherwise the larger copy is mapped back onto that size, with alpha turned into a
        // fraction again: 128 / 255 is about 0.502.
        if (scaleX != 1.0 || scaleY != 1.0)
            DrawBitmap(surface, m_StretchCache, Core::C2DRectangle(Core::C2DPoint(0, 0), m_StretchCache.GetSize()),
                       Core::C2DRectangle(Core::C2DPoint(0, 0), size), kFilterBilinear,
                       translucent ? alpha * 0.00392156862745098 : 1.0);
        else if (translucent)
            DrawBitmapPartWithAlpha(surface, m_StretchCache, Core::C2DPoint(0, 0), Core::C2DPoint(0, 0), size, alpha);
        else
            DrawBitmapPart(surface, m_StretchCache, Core::C2DPoint(0, 0), Core::C2DPoint(0, 0), size);
        return;
    }
    if (m_DrawMode == kDrawRepeat)
    {
        const Core::C2DSize image = GetImageSize();
        const int w = image.GetWidth();
        const int h = image.GetHeight();
        // Without this check a zero width or height would give steps of 0 and the loops below
        // would never end.
        if (w <= 0 || h <= 0)
            return;
        // The rectangle starts at (0, 0), so the first tile starts at the image's corner.
        int oy = 0;
        for (int y = 0; y < size.GetHeight();)
        {
            const int rowHeight = std::min(h - oy, size.GetHeight() - y);
            int ox = 0;
            for (int x = 0; x < size.GetWidth();)
            {
                // The last column is cut at the right edge: a 40-wide image in a 100-wide drawable
                // gives columns of 40, 40 and 20. Rows are cut the same way.
                const int columnWidth = std::min(w - ox, size.GetWidth() - x);
                m_Catalog.Draw(0, surface, Core::C2DRectangle(ox, oy, columnWidth, rowHeight), Core::C2DPoint(x, y),
                               m_dOpacity);
                x += columnWidth;
                ox = 0;
            }
            y += rowHeight;
            oy = 0;
        }
        return;
    }
    // Asks for the drawable's whole size; the element cuts that to the image, so area beyond a
    // smaller image is left unpainted.
    m_Catalog.Draw(0, surface, Core::C2DRectangle(Core::C2DPoint(0, 0), size), Core::C2DPoint(0, 0), m_dOpacity);
}

bool CImageGraphics::HitTest(const Core::C2DPoint& point) const
{
    if (m_DrawMode == kDrawStretch)
    {
        // Uses the scales of the last refresh, since other values could resize the copy and force
        // a redraw. Neither the picture nor its mouse mask decides the hit in this mode.
        RefreshStretchCache(m_dStretchScaleX, m_dStretchScaleY);
        return true;
    }
    if (m_DrawMode == kDrawRepeat)
    {
        const Core::C2DSize image = GetImageSize();
        if (image.GetWidth() <= 0 || image.GetHeight() <= 0)
            return false;
        // Folds the point back into the first tile: x = 95 with a 40-wide image tests x = 15.
        return m_Catalog.HitTest(0, Core::C2DPoint(point.GetX() % image.GetWidth(), point.GetY() % image.GetHeight()),
                                 Core::C2DPoint(0, 0), kHitThreshold);
    }
    return m_Catalog.HitTest(0, point, Core::C2DPoint(0, 0), kHitThreshold);
}

bool CImageGraphics::SetOpacity(double alpha)
{
    m_dOpacity = alpha;
    return true;
}

bool CImageGraphics::IsTransparent() const
{
    return m_Catalog.IsTransparent(0);
}

void CImageGraphics::SetImage(const ISharedBitmap& image, const ISharedBitmap* pMouseMask)
{
    m_Catalog.SetNormalImage(0, image, pMouseMask);
    // The refresh compares only pixel sizes, so a new image of any size would go unnoticed without
    // this flag.
    m_bImageChanged = true;
}

void CImageGraphics::SetAlphaImage(const ISharedBitmap& image, const ISharedBitmap* pMouseMask, std::uint8_t alpha)
{
    m_Catalog.SetAlphaImage(0, image, pMouseMask, alpha);
    m_bImageChanged = true;
}

void CImageGraphics::SetDrawMode(int mode)
{
    // A value other than the repeat and stretch modes draws and hit-tests like the normal mode.
    SetAndRedraw(m_DrawMode, mode);
}

Core::C2DSize CImageGraphics::GetImageSize() const
{
    return m_Catalog.GetImageSize(0);
}

void CImageGraphics::SizeToImage()
{
    SetSize(GetImageSize());
}

} // namespace Vantry::Graphics

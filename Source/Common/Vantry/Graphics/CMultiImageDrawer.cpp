/*
 * Draws and hit-tests the catalog picture chosen by an index, either whole or as one frame of a
 * strip. The index is stored unchecked, because the catalog itself copes with invalid slots. For
 * strips, the frame index is turned into an offset along the strip, fractional for drawing and in
 * whole pixels for hit testing. The sizing methods read the catalog as it is at the call, so fill
 * it first.
 */
#include "Vantry/Graphics/CMultiImageDrawer.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Vantry::Graphics {

Core::C2DSize GetMaxImageSize(const CImageCatalog& catalog)
{
    int width = 0;
    int height = 0;
    for (int i = 0; i < catalog.GetCount(); ++i)
    {
        // Pictures of 30 x 10 and 20 x 40 give 30 x 40, a size neither of them has. An empty
        // catalog gives 0 x 0.
        const Core::C2DSize size = catalog.GetImageSize(i);
        width = std::max(width, size.GetWidth());
        height = std::max(height, size.GetHeight());
    }
    return Core::C2DSize(width, height);
}

bool CImageCatalogDrawer::SetOpacity(double alpha)
{
    m_dOpacity = alpha;
    return true;
}

bool CImageCatalogDrawer::IsTransparent() const
{
    return m_Catalog.IsTransparent(m_ImageIndex);
}

void CMultiImageDrawer::Draw(IDrawSurface& surface) const
{
    m_Catalog.Draw(m_ImageIndex, surface, Core::C2DRectangle(Core::C2DPoint(0, 0), GetSize()), Core::C2DPoint(0, 0),
                   m_dOpacity);
}

bool CMultiImageDrawer::HitTest(const Core::C2DPoint& point) const
{
    return m_Catalog.HitTest(m_ImageIndex, point, Core::C2DPoint(0, 0), kImageHitThreshold);
}

void CMultiImageDrawer::SetImageIndex(int index)
{
    SetAndRedraw(m_ImageIndex, index);
}

Core::C2DSize CMultiImageDrawer::GetMaxImageSize() const
{
    // The qualifier is needed: the member of the same name hides the free function here.
    return Graphics::GetMaxImageSize(m_Catalog);
}

void CMultiImageDrawer::SizeToLargestImage()
{
    SetSize(GetMaxImageSize());
}

void CMultiFilmStripDrawer::Draw(IDrawSurface& surface) const
{
    const Core::C2DSize picture = m_Catalog.GetImageSize(m_ImageIndex);
    const Core::C2DSize size = GetSize();
    DrawRect source{{0, 0}, {double(size.GetWidth()), double(size.GetHeight())}};
    // Computed in double to keep the fraction: frame 1 of 3 in a picture 100 high starts at 33.33.
    if (m_Vertical)
        source.origin.y = double(m_FrameIndex) * picture.GetHeight() / FrameCount();
    else
        source.origin.x = double(m_FrameIndex) * picture.GetWidth() / FrameCount();
    m_Catalog.DrawFrame(m_ImageIndex, surface, source, DrawXY{0, 0}, m_dOpacity);
}

bool CMultiFilmStripDrawer::HitTest(const Core::C2DPoint& point) const
{
    const Core::C2DSize size = GetSize();
    // Tested before the shift, since a point outside the drawer could otherwise land in a
    // neighbouring frame and count as a hit.
    if (point.GetX() < 0 || point.GetX() >= size.GetWidth() || point.GetY() < 0 || point.GetY() >= size.GetHeight())
        return false;
    const Core::C2DSize picture = m_Catalog.GetImageSize(m_ImageIndex);
    // In 64 bits: a huge frame index moves the point out of the picture without overflowing.
    std::int64_t x = point.GetX();
    std::int64_t y = point.GetY();
    // Multiplies before dividing, so only the final offset is truncated: 100 * 1 / 3 gives 33.
    if (m_Vertical)
        y += std::int64_t(picture.GetHeight()) * m_FrameIndex / FrameCount();
    else
        x += std::int64_t(picture.GetWidth()) * m_FrameIndex / FrameCount();
    // Must precede the casts, which would otherwise change a value that does not fit an int.
    if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX)
        return false;
    const Core::C2DPoint moved(static_cast<int>(x), static_cast<int>(y));
    return m_Catalog.HitTest(m_ImageIndex, moved, Core::C2DPoint(0, 0), kImageHitThreshold);
}

void CMultiFilmStripDrawer::SetImageIndex(int index)
{
    if (index == m_ImageIndex)
        return;
    const int previous = m_ImageIndex;
    m_ImageIndex = index;
    // An empty or invalid slot never counts as the same bitmap, so moving to or from one raises a
    // redraw.
    if (!m_Catalog.HaveSameBitmap(index, previous))
        RaiseRedraw();
}

void CMultiFilmStripDrawer::SetFrameIndex(int index)
{
    SetAndRedraw(m_FrameIndex, index);
}

void CMultiFilmStripDrawer::SizeToFrame()
{
    // FrameCount() is at least 1, so the division is defined. It drops the remainder: a height of
    // 100 with 3 frames gives 33.
    const Core::C2DSize largest = GetMaxImageSize(m_Catalog);
    if (m_Vertical)
        SetSize(Core::C2DSize(largest.GetWidth(), largest.GetHeight() / FrameCount()));
    else
        SetSize(Core::C2DSize(largest.GetWidth() / FrameCount(), largest.GetHeight()));
}

} // namespace Vantry::Graphics

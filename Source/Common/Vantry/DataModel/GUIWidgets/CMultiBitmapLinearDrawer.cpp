/*
 * Cuts the gauge into four rectangles along its axis and fills each from the lit or the unlit
 * catalog. GetPieces derives them from size, margins and value on each call, so Draw and HitTest
 * work from the same layout with nothing cached. GetValueRectangle builds the extent of the fill
 * on the same GetFill result.
 */
#include "Vantry/DataModel/GUIWidgets/CMultiBitmapLinearDrawer.h"

#include "Vantry/Graphics/CMultiImageDrawer.h"
#include "Vantry/Graphics/DrawOperations.h"

#include <algorithm>
#include <cmath>

namespace Vantry::DataModel::GUIWidgets {

namespace {

// Caps from skins, and fills of values far outside [0, 1], are kept within ranges whose sums
// with a size stay inside int.
constexpr int kMaxMargin = 1 << 24;
constexpr int kMaxFill = 1 << 28;

int ClampMargin(int margin)
{
    return std::clamp(margin, 0, kMaxMargin);
}

} // namespace

using Core::C2DPoint;
using Core::C2DRectangle;

int CMultiBitmapLinearDrawer::GetLength() const
{
    const int extent = m_bHorizontal ? GetSize().GetWidth() : GetSize().GetHeight();
    return extent - m_MarginBefore - m_MarginAfter;
}

// Rounds to the nearest pixel: a length of 100 fills 25 pixels at 0.253 and 26 at 0.257. A value
// above 1 is not cut to the length here, only to kMaxFill.
int CMultiBitmapLinearDrawer::GetFill() const
{
    const float product = static_cast<float>(GetLength()) * m_Value;
    return std::clamp(Graphics::SaturateToInt(std::trunc(static_cast<double>(product) + 0.5)), -kMaxFill, kMaxFill);
}

// The start cap is lit for a value other than 0, the end cap at exactly 1. With 100 pixels,
// margins of 10 and a value of 0.5, the length is 80 and the fill 40: a horizontal gauge then
// changes piece at 10, 50 and 90, while a vertical one lists its pieces from the top, end cap
// first.
std::array<CMultiBitmapLinearDrawer::SPiece, 4> CMultiBitmapLinearDrawer::GetPieces() const
{
    const int w = GetSize().GetWidth();
    const int h = GetSize().GetHeight();
    const int b = m_MarginBefore;
    const int a = m_MarginAfter;
    const int length = GetLength();
    const int f = GetFill();
    const bool startLit = m_Value != 0;
    const bool endLit = m_Value == 1;
    if (m_bHorizontal)
    {
        // A lit picture wider than the gauge is read from its right-hand part: 120 pixels on a
        // gauge of 100 shift the source by 20, so a fill at x 10 starts at picture column 30.
        const int shift = std::max(0, CatalogOf(true).GetImageSize(m_ImageIndex).GetWidth() - w);
        return {SPiece{C2DRectangle(0, 0, b, h), startLit, 0}, SPiece{C2DRectangle(b, 0, f, h), true, shift},
                SPiece{C2DRectangle(b + f, 0, length - f, h), false, 0},
                SPiece{C2DRectangle(w - a, 0, a, h), endLit, 0}};
    }
    return {SPiece{C2DRectangle(0, 0, w, a), endLit, 0}, SPiece{C2DRectangle(0, a, w, length - f), false, 0},
            SPiece{C2DRectangle(0, a + length - f, w, f), true, 0}, SPiece{C2DRectangle(0, h - b, w, b), startLit, 0}};
}

// The comparison acts as an exclusive or: reversing swaps the catalogs and leaves the rectangles
// alone.
const Graphics::CImageCatalog& CMultiBitmapLinearDrawer::CatalogOf(bool lit) const
{
    return lit != m_bReversed ? static_cast<const Graphics::CImageCatalog&>(m_OnCatalog) : m_OffCatalog;
}

void CMultiBitmapLinearDrawer::Draw(Graphics::IDrawSurface& surface) const
{
    for (const SPiece& piece : GetPieces())
    {
        C2DRectangle source = piece.rectangle;
        source.SetX(source.GetX() + piece.shift);
        CatalogOf(piece.lit).Draw(m_ImageIndex, surface, source, piece.rectangle.GetTopLeft(), m_dOpacity);
    }
}

bool CMultiBitmapLinearDrawer::HitTest(const C2DPoint& point) const
{
    const std::array<SPiece, 4> pieces = GetPieces();
    // The last piece drawn is on top.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
    {
        // The first rectangle found to hold the point decides alone; the offset of -shift matches
        // the source shift in Draw.
        const C2DRectangle& r = it->rectangle;
        if (point.GetX() >= r.GetX() && point.GetX() - r.GetX() < r.GetWidth() && point.GetY() >= r.GetY() &&
            point.GetY() - r.GetY() < r.GetHeight())
            return CatalogOf(it->lit).HitTest(m_ImageIndex, point, C2DPoint(-it->shift, 0),
                                              Graphics::kImageHitThreshold);
    }
    return false;
}

bool CMultiBitmapLinearDrawer::SetOpacity(double alpha)
{
    m_dOpacity = alpha;
    return true;
}

bool CMultiBitmapLinearDrawer::IsTransparent() const
{
    return m_OffCatalog.IsTransparent(m_ImageIndex) || m_OnCatalog.IsTransparent(m_ImageIndex);
}

C2DRectangle CMultiBitmapLinearDrawer::GetValueRectangle() const
{
    // Caps count only while lit: with a length of 80 and margins of 10, the extent is 0 at value
    // 0, 50 at 0.5 and 100 at 1.
    const int t0 = GetFill() + (m_Value != 0 ? m_MarginBefore : 0) + (m_Value == 1 ? m_MarginAfter : 0);
    if (m_bHorizontal)
        return C2DRectangle(0, 0, t0, GetSize().GetHeight());
    return C2DRectangle(0, GetSize().GetHeight() - t0, GetSize().GetWidth(), t0);
}

void CMultiBitmapLinearDrawer::SetValue(float value)
{
    if (!std::isnan(value))
        SetAndRedraw(m_Value, value);
}

void CMultiBitmapLinearDrawer::SetImageIndex(int index)
{
    SetAndRedraw(m_ImageIndex, index);
}

void CMultiBitmapLinearDrawer::SetReversed(bool reversed)
{
    SetAndRedraw(m_bReversed, reversed);
}

void CMultiBitmapLinearDrawer::SetOrientation(bool horizontal)
{
    SetAndRedraw(m_bHorizontal, horizontal);
}

void CMultiBitmapLinearDrawer::SetMarginBefore(int margin)
{
    SetAndRedraw(m_MarginBefore, ClampMargin(margin));
}

void CMultiBitmapLinearDrawer::SetMarginAfter(int margin)
{
    SetAndRedraw(m_MarginAfter, ClampMargin(margin));
}

Core::C2DSize CMultiBitmapLinearDrawer::GetMaxImageSize() const
{
    // Width and height are taken separately: 100 by 20 and 80 by 30 give 100 by 30.
    const Core::C2DSize off = Graphics::GetMaxImageSize(m_OffCatalog);
    const Core::C2DSize on = Graphics::GetMaxImageSize(m_OnCatalog);
    return Core::C2DSize(std::max(off.GetWidth(), on.GetWidth()), std::max(off.GetHeight(), on.GetHeight()));
}

void CMultiBitmapLinearDrawer::SizeToImages()
{
    // Uses the pictures held at the time of the call; later ones need another call.
    SetSize(GetMaxImageSize());
}

} // namespace Vantry::DataModel::GUIWidgets

/*
 * Keeps a row of owned picture elements and draws or hit-tests them by index. Catalog calls look
 * the slot up through GetElement, which turns a bad index into null, so callers need no range
 * check. Draw goes through the element's DrawPart, which cuts the source to the image, and on to
 * the DrawPiece of the element's kind, where opacity becomes an 8-bit alpha. DrawFrame bypasses
 * DrawPiece and paints through a clip, because its offsets may be fractional. Elements hold their
 * own shared copies of image and mask, and the catalog deletes an element when its slot is
 * replaced or cut off.
 */
#include "Vantry/Graphics/CImageCatalog.h"

#include "Vantry/Graphics/BitmapOperations.h"
#include "Vantry/Graphics/DrawOperations.h"

#include <algorithm>

namespace Vantry::Graphics {

namespace {

bool IsInside(const Core::C2DPoint& point, const Core::C2DSize& size)
{
    // Right and bottom edges are exclusive: a width of 10 accepts x from 0 to 9, and an empty size
    // accepts no point.
    return point.GetX() >= 0 && point.GetX() < size.GetWidth() && point.GetY() >= 0 && point.GetY() < size.GetHeight();
}

} // namespace

bool PassesLuminanceTest(std::uint32_t color, float threshold)
{
    // Green counts twice, so the weights add up to 4 and the shift brings the sum back to 0..255.
    // The top byte is ignored. Pure green 0x0000FF00 gives 510 >> 2 = 127, about 0.498.
    const std::uint32_t level = ((color & 0xFF) + 2 * ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF)) >> 2;
    return static_cast<float>(level) * (1.0f / 255.0f) > threshold;
}

CImageElement::CImageElement(const ISharedBitmap& image, const ISharedBitmap* pMouseMask)
    : m_pImage(image.CreateSharedCopy()), m_pMouseMask(pMouseMask ? pMouseMask->CreateSharedCopy() : nullptr)
{
}

CImageElement::~CImageElement()
{
    // These are the element's own shared copies, made in the constructor; the mask may be null,
    // which delete ignores.
    delete m_pMouseMask;
    delete m_pImage;
}

void CImageElement::DrawAt(IDrawSurface& surface, const Core::C2DPoint& destination, double opacity) const
{
    DrawPiece(surface, Core::C2DPoint(0, 0), destination, m_pImage->GetSize(), opacity);
}

void CImageElement::DrawPart(IDrawSurface& surface, const Core::C2DRectangle& source,
                             const Core::C2DPoint& destination, double opacity) const
{
    // The cut part still lands on the destination itself, without a shift for what was cut away. A
    // source from x = -5 with width 20 becomes x = 0 with width 15, drawn at the destination's x.
    const Core::C2DRectangle part = source.Intersection(Core::C2DRectangle(Core::C2DPoint(0, 0), m_pImage->GetSize()));
    if (!part.IsEmpty())
        DrawPiece(surface, part.GetTopLeft(), destination, part.GetSize(), opacity);
}

void CImageElement::DrawFrame(IDrawSurface& surface, double x, double y, double width, double height,
                              double destinationX, double destinationY, double opacity) const
{
    // The frame alone is the source, so a scaled surface blends no pixel of its neighbours in;
    // what lies outside the image draws nothing.
    const Core::C2DSize image = m_pImage->GetSize();
    // The four edges are measured from the destination, not in image coordinates. With an image
    // 100 wide, x = 90 and width = 20, left is 0 and right is min(20, 10) = 10, so only ten units
    // are painted.
    const double left = std::max(0.0, -x);
    const double top = std::max(0.0, -y);
    const double right = std::min(width, image.GetWidth() - x);
    const double bottom = std::min(height, image.GetHeight() - y);
    // Leaves before SaveState, so the save and restore below stay paired.
    if (!(right > left && bottom > top))
        return;
    // The translation and the clip must not reach later drawing on this surface; RestoreState ends
    // both.
    surface.SaveState();
    surface.GetTransform().Translate(destinationX, destinationY);
    surface.GetSource().SetBitmapPart(m_pImage, x, y, width, height, kExtendPad, kFilterBilinear);
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(left, top, right - left, bottom - top);
    surface.ClipWithPath();
    surface.PaintWithAlpha(opacity);
    surface.RestoreState();
}

void CNormalImageElement::DrawPiece(IDrawSurface& surface, const Core::C2DPoint& source,
                                    const Core::C2DPoint& destination, const Core::C2DSize& size,
                                    double opacity) const
{
    // Full opacity takes the plain copy. Below it, opacity is scaled to 0..255 and rounded: 0.5
    // gives 127.5 + 0.5 = 128.
    if (opacity >= 1)
        DrawBitmapPart(surface, *GetImage(), source, destination, size);
    else
        DrawBitmapPartWithAlpha(surface, *GetImage(), source, destination, size,
                                SaturateToInt(opacity * 255 + 0.5) & 0xFF);
}

CAlphaImageElement::CAlphaImageElement(const ISharedBitmap& image, const ISharedBitmap* pMouseMask,
                                       std::uint8_t alpha)
    : CImageElement(image, pMouseMask), m_Alpha(alpha)
{
}

void CAlphaImageElement::DrawPiece(IDrawSurface& surface, const Core::C2DPoint& source,
                                   const Core::C2DPoint& destination, const Core::C2DSize& size,
                                   double opacity) const
{
    // The element's alpha and the opacity multiply: 255 at opacity 0.5 gives 128. The result fits
    // a byte for opacities from 0 to 1.
    DrawBitmapPartWithAlpha(surface, *GetImage(), source, destination, size,
                            SaturateToInt(m_Alpha * opacity + 0.5) & 0xFF);
}

CImageCatalog::CImageCatalog(int count)
    : m_Elements(count > 0 ? count : 0)
{
    // Null marks an empty slot. Replace and SetCount delete whatever a slot holds, so no slot may
    // start with an indeterminate pointer.
    for (CImageElement*& pElement : m_Elements)
        pElement = nullptr;
}

CImageCatalog::~CImageCatalog()
{
    SetCount(0);
}

void CImageCatalog::SetCount(int n)
{
    if (n < 0)
        n = 0;
    // Slots left behind stay null: a later growth inside the capacity shows them again.
    for (int i = n; i < m_Elements.GetCount(); ++i)
    {
        // The vector holds plain pointers, so elements must be deleted before their slots are
        // dropped. When the catalog grows, this loop does not run.
        delete m_Elements[i];
        m_Elements[i] = nullptr;
    }
    m_Elements.SetSize(n, true);
}

void CImageCatalog::Replace(int i, CImageElement* pElement)
{
    // The caller has already built the new element, with its own shared copies, before the old one
    // dies here. An image or mask borrowed from this same slot can therefore be passed to the
    // setters. The index must have been checked by the caller.
    delete m_Elements[i];
    m_Elements[i] = pElement;
}

void CImageCatalog::SetNormalImage(int i, const ISharedBitmap& image, const ISharedBitmap* pMouseMask)
{
    if (i >= 0 && i < GetCount())
        Replace(i, new CNormalImageElement(image, pMouseMask));
}

void CImageCatalog::SetAlphaImage(int i, const ISharedBitmap& image, const ISharedBitmap* pMouseMask,
                                  std::uint8_t alpha)
{
    if (i >= 0 && i < GetCount())
        Replace(i, new CAlphaImageElement(image, pMouseMask, alpha));
}

const CImageElement* CImageCatalog::GetElement(int i) const
{
    return i >= 0 && i < GetCount() ? m_Elements[i] : nullptr;
}

void CImageCatalog::Draw(int i, IDrawSurface& surface, const Core::C2DRectangle& source,
                         const Core::C2DPoint& destination, double opacity) const
{
    if (const CImageElement* pElement = GetElement(i))
        pElement->DrawPart(surface, source, destination, opacity);
}

void CImageCatalog::DrawFrame(int i, IDrawSurface& surface, const DrawRect& source, const DrawXY& destination,
                              double opacity) const
{
    if (const CImageElement* pElement = GetElement(i))
        pElement->DrawFrame(surface, source.origin.x, source.origin.y, source.size.x, source.size.y, destination.x,
                            destination.y, opacity);
}

bool CImageCatalog::HitTest(int i, const Core::C2DPoint& point, const Core::C2DPoint& origin, float threshold) const
{
    const CImageElement* pElement = GetElement(i);
    if (!pElement)
        return false;
    const Core::C2DPoint d(point.GetX() - origin.GetX(), point.GetY() - origin.GetY());
    // With a mask, the mask's size bounds the hit area, not the image's. The bounds test comes
    // first so that a pixel is read only at a point within the mask.
    if (ISharedBitmap* pMask = pElement->GetMouseMask())
        return IsInside(d, pMask->GetSize()) && PassesLuminanceTest(GetBitmapPixel(*pMask, d), threshold);
    return IsInside(d, pElement->GetImage()->GetSize());
}

bool CImageCatalog::IsTransparent(int i) const
{
    const CImageElement* pElement = GetElement(i);
    return !pElement || pElement->IsTransparent();
}

Core::C2DSize CImageCatalog::GetImageSize(int i) const
{
    const CImageElement* pElement = GetElement(i);
    return pElement ? pElement->GetImage()->GetSize() : Core::C2DSize();
}

ISharedBitmap* CImageCatalog::GetImage(int i) const
{
    const CImageElement* pElement = GetElement(i);
    // The pointer is borrowed from the element and must not be kept beyond the next replacement or
    // removal of this slot.
    return pElement ? pElement->GetImage() : nullptr;
}

bool CImageCatalog::HaveSameBitmap(int i, int j) const
{
    const ISharedBitmap* pFirst = GetImage(i);
    const ISharedBitmap* pSecond = GetImage(j);
    // Compares the native contexts because each element has a bitmap object of its own, so object
    // pointers would differ even for the same picture.
    return pFirst && pSecond && pFirst->GetNativeContext() == pSecond->GetNativeContext();
}

} // namespace Vantry::Graphics

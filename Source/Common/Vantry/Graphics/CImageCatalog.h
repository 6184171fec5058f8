#pragma once

// Image catalogs: indexed slots, each holding a bitmap to draw, an optional bitmap used only
// for hit testing (the mouse mask) and, for the alpha kind, a constant alpha. An index outside
// the catalog or an empty slot draws nothing, is never hit, counts as transparent and has the
// size 0 x 0.

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TEqualOperatorCopier.h"
#include "Vantry/Graphics/IBitmap.h"
#include "Vantry/Graphics/IDrawSurface.h"

#include <cstdint>

namespace Vantry::Graphics {

// The picture hit test: (red + 2 green + blue) / 4 of the packed colour, times 1/255 in single
// precision, above the threshold.
bool PassesLuminanceTest(std::uint32_t color, float threshold);

class CImageElement
{
public:
    // Takes references of its own to the image and the mask.
    CImageElement(const ISharedBitmap& image, const ISharedBitmap* pMouseMask);
    virtual ~CImageElement();

    CImageElement(const CImageElement&) = delete;
    CImageElement& operator=(const CImageElement&) = delete;

    // The whole image at its natural size, its top-left corner at the destination.
    virtual void DrawAt(IDrawSurface& surface, const Core::C2DPoint& destination, double opacity) const;
    // The part of the source inside the image, unscaled, its top-left corner at the destination.
    virtual void DrawPart(IDrawSurface& surface, const Core::C2DRectangle& source, const Core::C2DPoint& destination,
                          double opacity) const;
    // Image pixel (x, y) on the destination and a width x height rectangle filled from there;
    // fractional offsets are kept. The element alpha is not applied.
    virtual void DrawFrame(IDrawSurface& surface, double x, double y, double width, double height,
                           double destinationX, double destinationY, double opacity) const;
    virtual bool IsTransparent() const = 0;

    ISharedBitmap* GetImage() const { return m_pImage; }
    ISharedBitmap* GetMouseMask() const { return m_pMouseMask; }

protected:
    // Draws size pixels from the source point unscaled at the destination.
    virtual void DrawPiece(IDrawSurface& surface, const Core::C2DPoint& source, const Core::C2DPoint& destination,
                           const Core::C2DSize& size, double opacity) const = 0;

private:
    ISharedBitmap* m_pImage;
    ISharedBitmap* m_pMouseMask;
};

// Drawn plainly at opacity 1, with the opacity as alpha below it.
class CNormalImageElement : public CImageElement
{
public:
    using CImageElement::CImageElement;

    bool IsTransparent() const override { return false; }

protected:
    void DrawPiece(IDrawSurface& surface, const Core::C2DPoint& source, const Core::C2DPoint& destination,
                   const Core::C2DSize& size, double opacity) const override;
};

// Always drawn with its alpha times the opacity.
class CAlphaImageElement : public CImageElement
{
public:
    CAlphaImageElement(const ISharedBitmap& image, const ISharedBitmap* pMouseMask, std::uint8_t alpha);

    bool IsTransparent() const override { return true; }
    std::uint8_t GetAlpha() const { return m_Alpha; }

protected:
    void DrawPiece(IDrawSurface& surface, const Core::C2DPoint& source, const Core::C2DPoint& destination,
                   const Core::C2DSize& size, double opacity) const override;

private:
    std::uint8_t m_Alpha;
};

class CImageCatalog
{
public:
    // count empty slots.
    explicit CImageCatalog(int count = 0);
    virtual ~CImageCatalog();

    CImageCatalog(const CImageCatalog&) = delete;
    CImageCatalog& operator=(const CImageCatalog&) = delete;

    int GetCount() const { return m_Elements.GetCount(); }
    // Deletes the elements at n and above; new slots are empty. A negative count counts as 0.
    void SetCount(int n);
    // Replace slot i by an element with references of its own; the caller keeps its references.
    void SetNormalImage(int i, const ISharedBitmap& image, const ISharedBitmap* pMouseMask);
    void SetAlphaImage(int i, const ISharedBitmap& image, const ISharedBitmap* pMouseMask, std::uint8_t alpha);

    void Draw(int i, IDrawSurface& surface, const Core::C2DRectangle& source, const Core::C2DPoint& destination,
              double opacity) const;
    void DrawFrame(int i, IDrawSurface& surface, const DrawRect& source, const DrawXY& destination,
                   double opacity) const;
    // point - origin inside the mouse mask and passing the luminance test, or without a mask
    // inside the image.
    bool HitTest(int i, const Core::C2DPoint& point, const Core::C2DPoint& origin, float threshold) const;
    bool IsTransparent(int i) const;
    Core::C2DSize GetImageSize(int i) const;
    // Slot i's image without a reference of the caller's own; null for an invalid index or an
    // empty slot.
    ISharedBitmap* GetImage(int i) const;
    // Both slots hold images over the same native context.
    bool HaveSameBitmap(int i, int j) const;

private:
    // Null for an invalid index or an empty slot.
    const CImageElement* GetElement(int i) const;
    void Replace(int i, CImageElement* pElement);

    Core::TDynamicVector<CImageElement*, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier> m_Elements;
};

// The kind drawers and widgets make with 0 slots and resize with SetCount.
class CDynamicImageCatalog : public CImageCatalog
{
public:
    CDynamicImageCatalog() : CImageCatalog(0) {}

    void SetCount(int n) { CImageCatalog::SetCount(n); }
};

} // namespace Vantry::Graphics

#pragma once

// A gauge showing a value between 0 and 1 cut from two pictures of the drawer's size, an unlit
// (off) and a lit (on) one: horizontal gauges fill from the left, vertical ones from the bottom,
// with caps of fixed size at the start (margin before) and the end (margin after) of the fill.
// A reversed gauge measures the fill in the same way and only swaps the two pictures.
//
// After a value change the owner redraws the union of the value rectangles before and after
// the change; a reversed gauge answers the same rectangle as the unreversed one, which covers
// every piece whose picture changes.

#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CImageCatalog.h"

#include <array>

namespace Vantry::DataModel::GUIWidgets {

class CMultiBitmapLinearDrawer : public Graphics::C2DGraphicsBase
{
public:
    CMultiBitmapLinearDrawer() = default;

    void Draw(Graphics::IDrawSurface& surface) const override;
    // Asks the catalog whose picture is drawn under the point, at the place drawn there.
    bool HitTest(const Core::C2DPoint& point) const override;
    bool SetOpacity(double alpha) override;
    // Either catalog's picture of the image index is.
    bool IsTransparent() const override;

    Graphics::CDynamicImageCatalog& GetOffCatalog() { return m_OffCatalog; }
    Graphics::CDynamicImageCatalog& GetOnCatalog() { return m_OnCatalog; }
    // From the start of the fill to its end, caps included.
    Core::C2DRectangle GetValueRectangle() const;

    // Not-a-number changes nothing.
    void SetValue(float value);
    float GetValue() const { return m_Value; }
    void SetImageIndex(int index);
    void SetReversed(bool reversed);
    void SetOrientation(bool horizontal);
    void SetMarginBefore(int margin);
    void SetMarginAfter(int margin);
    // The largest width and height over every slot of both catalogs.
    Core::C2DSize GetMaxImageSize() const;
    void SizeToImages();

private:
    struct SPiece
    {
        Core::C2DRectangle rectangle;
        bool lit = false;
        // Added to the source's x (the lit picture's right-hand part of a horizontal fill).
        int shift = 0;
    };

    // Along the gauge: the length between the caps and the filled part of it.
    int GetLength() const;
    int GetFill() const;
    // The four pieces in drawing order.
    std::array<SPiece, 4> GetPieces() const;
    const Graphics::CImageCatalog& CatalogOf(bool lit) const;

    Graphics::CDynamicImageCatalog m_OffCatalog;
    Graphics::CDynamicImageCatalog m_OnCatalog;
    float m_Value = 0;
    int m_ImageIndex = 0;
    bool m_bReversed = false;
    bool m_bHorizontal = false;
    int m_MarginBefore = 0;
    int m_MarginAfter = 0;
    double m_dOpacity = 1.0;
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// Drawables painting one picture of an image catalog unscaled in their own coordinates: one
// picture per state, or one frame of a film strip (frames stacked in one picture). Every change
// of what is shown raises the redraw event with the whole rectangle.

#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CImageCatalog.h"

namespace Vantry::Graphics {

// The hit-test threshold of the catalog drawers.
constexpr float kImageHitThreshold = 0.2f;

// The largest width and the largest height over the slots, taken separately.
Core::C2DSize GetMaxImageSize(const CImageCatalog& catalog);

// The catalog, the index of the picture shown and the opacity passed to every drawing call.
class CImageCatalogDrawer : public C2DGraphicsBase
{
public:
    bool SetOpacity(double alpha) override;
    // The catalog's answer for the picture shown.
    bool IsTransparent() const override;

    CDynamicImageCatalog& GetCatalog() { return m_Catalog; }
    const CDynamicImageCatalog& GetCatalog() const { return m_Catalog; }
    int GetImageIndex() const { return m_ImageIndex; }

protected:
    CDynamicImageCatalog m_Catalog;
    int m_ImageIndex = 0;
    double m_dOpacity = 1.0;
};

class CMultiImageDrawer : public CImageCatalogDrawer
{
public:
    CMultiImageDrawer() = default;

    // The top-left part of the picture, cut to the drawer's size.
    void Draw(IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint& point) const override;

    void SetImageIndex(int index);
    Core::C2DSize GetMaxImageSize() const;
    void SizeToLargestImage();
};

class CMultiFilmStripDrawer : public CImageCatalogDrawer
{
public:
    CMultiFilmStripDrawer() = default;

    // The frame's corner (not rounded) on the drawer's corner.
    void Draw(IDrawSurface& surface) const override;
    // Inside the drawer, moved into the frame by whole pixels.
    bool HitTest(const Core::C2DPoint& point) const override;

    // Frames in each strip picture; a count below 1 counts as 1.
    void SetFrameCount(int count) { m_FrameCount = count; }
    int GetFrameCount() const { return m_FrameCount; }
    // Frames stacked top to bottom (else side by side).
    void SetVertical(bool vertical) { m_Vertical = vertical ? 1 : 0; }
    bool IsVertical() const { return m_Vertical != 0; }
    // No redraw when the new slot shows the same native bitmap.
    void SetImageIndex(int index);
    void SetFrameIndex(int index);
    int GetFrameIndex() const { return m_FrameIndex; }
    // The largest picture with its strip dimension divided by the frame count.
    void SizeToFrame();

private:
    int FrameCount() const { return m_FrameCount < 1 ? 1 : m_FrameCount; }

    int m_FrameCount = 1;
    int m_Vertical = 1;
    int m_FrameIndex = 0;
};

} // namespace Vantry::Graphics

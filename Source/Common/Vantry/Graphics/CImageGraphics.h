#pragma once

// A drawable showing one image: at its natural size from the top-left corner, tiled, or
// stretched over the whole rectangle through a cached copy of the drawable's size.

#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CImageCatalog.h"

#include <cstdint>

namespace Vantry::Graphics {

class CImageGraphics : public C2DGraphicsBase
{
public:
    enum EDrawMode
    {
        kDrawNormal = 0,
        kDrawRepeat = 1,
        kDrawStretch = 2,
    };

    CImageGraphics();

    void Draw(IDrawSurface& surface) const override;
    // Stretched: the whole rectangle; tiled: the image at the point modulo its size.
    bool HitTest(const Core::C2DPoint& point) const override;
    bool SetOpacity(double alpha) override;
    bool IsTransparent() const override;

    // Neither raises the redraw event; the owner redraws.
    void SetImage(const ISharedBitmap& image, const ISharedBitmap* pMouseMask);
    void SetAlphaImage(const ISharedBitmap& image, const ISharedBitmap* pMouseMask, std::uint8_t alpha);
    void SetDrawMode(int mode);
    int GetDrawMode() const { return m_DrawMode; }
    Core::C2DSize GetImageSize() const;
    void SizeToImage();

private:
    // Redraws the stretched copy after a size, scale or image change; it holds the size in device
    // pixels at the scale (device pixels per unit).
    void RefreshStretchCache(double scaleX, double scaleY) const;

    CImageCatalog m_Catalog;
    int m_DrawMode = kDrawNormal;
    mutable CDIBBitmap m_StretchCache;
    mutable double m_dStretchScaleX = 1.0;
    mutable double m_dStretchScaleY = 1.0;
    double m_dOpacity = 1.0;
    mutable bool m_bImageChanged = false;
};

} // namespace Vantry::Graphics

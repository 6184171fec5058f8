#pragma once

// A bitmap over a cairo image surface (a reference of its own). Surfaces of other kinds (a
// view's surface) give a bitmap without pixels.

#include "Vantry/Graphics/IBitmap.h"

#include <cairo.h>

namespace Vantry::Graphics {

class CCairoBitmap : public virtual IBitmap
{
public:
    explicit CCairoBitmap(cairo_surface_t* pSurface);
    ~CCairoBitmap() override;

    CCairoBitmap(const CCairoBitmap&) = delete;
    CCairoBitmap& operator=(const CCairoBitmap&) = delete;

    CGContextRef GetNativeContext() const override;
    Core::C2DSize GetSize() const override;
    // ARGB32 32, RGB24 24, A8 8, A1 1, RGB16_565 16, RGB30 24, other formats 0.
    int GetBitsPerPixel() const override;
    const void* GetPixels() const override;
    void* GetPixels() override;
    IDrawSurface* CreateDrawSurface() override;
    void Clear() override;
    // Null: a cairo surface has no platform image.
    ISharedImage* CreateImage() override;
    // ARGB32, RGB24 and A8 only.
    IRGBPixelAccess* GetPixelAccess() override;
    const IRGBPixelAccess* GetPixelAccess() const override;

    // The image surface, or null.
    cairo_surface_t* GetImageSurface() const { return m_pImage; }

private:
    cairo_surface_t* m_pSurface;
    // The surface itself when it is an image surface, else null.
    cairo_surface_t* m_pImage;
};

} // namespace Vantry::Graphics

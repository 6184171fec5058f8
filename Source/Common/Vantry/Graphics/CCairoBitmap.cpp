/*
 * Presents a cairo surface through the bitmap interface. Pixel access, size and depth work only
 * for a healthy image surface, while drawing needs just a surface of some kind. Direct pixel work
 * has to be framed for cairo: flush before touching the bytes, mark dirty after writing them.
 */
#include "Vantry/Graphics/CCairoBitmap.h"

#include "Vantry/Graphics/CairoDrawSurface.h"
#include "Vantry/Graphics/DIBPixelAccess.h"

namespace Vantry::Graphics {

namespace {

std::size_t StrideOf(cairo_surface_t* pImage)
{
    return pImage ? static_cast<std::size_t>(cairo_image_surface_get_stride(pImage)) : 0;
}

} // namespace

// Takes one reference, held through m_pSurface. m_pImage is the same pointer without a reference
// of its own, so the destructor destroys only m_pSurface. A surface in an error state is kept but
// counts as having no image.
CCairoBitmap::CCairoBitmap(cairo_surface_t* pSurface)
    : m_pSurface(pSurface ? cairo_surface_reference(pSurface) : nullptr)
    , m_pImage(pSurface && cairo_surface_get_type(pSurface) == CAIRO_SURFACE_TYPE_IMAGE &&
                       cairo_surface_status(pSurface) == CAIRO_STATUS_SUCCESS
                   ? pSurface
                   : nullptr)
{
}

CCairoBitmap::~CCairoBitmap()
{
    if (m_pSurface)
        cairo_surface_destroy(m_pSurface);
}

CGContextRef CCairoBitmap::GetNativeContext() const
{
    return nullptr;
}

Core::C2DSize CCairoBitmap::GetSize() const
{
    if (!m_pImage)
        return Core::C2DSize();
    return Core::C2DSize(cairo_image_surface_get_width(m_pImage), cairo_image_surface_get_height(m_pImage));
}

int CCairoBitmap::GetBitsPerPixel() const
{
    if (!m_pImage)
        return 0;
    switch (cairo_image_surface_get_format(m_pImage))
    {
    case CAIRO_FORMAT_ARGB32: return 32;
    // Cairo keeps RGB24 pixels in 32-bit words, so this 24 must not be used as the step from one
    // pixel to the next.
    case CAIRO_FORMAT_RGB24: return 24;
    case CAIRO_FORMAT_A8: return 8;
    case CAIRO_FORMAT_A1: return 1;
    case CAIRO_FORMAT_RGB16_565: return 16;
    case CAIRO_FORMAT_RGB30: return 24;
    default: return 0;
    }
}

const void* CCairoBitmap::GetPixels() const
{
    return m_pImage ? cairo_image_surface_get_data(m_pImage) : nullptr;
}

void* CCairoBitmap::GetPixels()
{
    if (!m_pImage)
        return nullptr;
    // Finishes pending cairo drawing before the caller touches the bytes. Whoever writes through
    // the pointer must mark the surface dirty afterwards, as Clear does.
    cairo_surface_flush(m_pImage);
    return cairo_image_surface_get_data(m_pImage);
}

IDrawSurface* CCairoBitmap::CreateDrawSurface()
{
    if (!m_pSurface)
        return nullptr;
    cairo_t* pCairo = cairo_create(m_pSurface);
    IDrawSurface* pSurface = nullptr;
    // cairo_create reports failure through the status, not by a null pointer. The destroy below
    // drops this function's reference in both cases, so the draw surface has to hold its own.
    if (cairo_status(pCairo) == CAIRO_STATUS_SUCCESS)
        pSurface = new CairoDrawSurface(pCairo);
    cairo_destroy(pCairo);
    return pSurface;
}

void CCairoBitmap::Clear()
{
    if (void* pPixels = GetPixels())
    {
        ClearPixels(pPixels, GetSize(), StrideOf(m_pImage));
        cairo_surface_mark_dirty(m_pImage);
    }
}

ISharedImage* CCairoBitmap::CreateImage()
{
    return nullptr;
}

IRGBPixelAccess* CCairoBitmap::GetPixelAccess()
{
    if (!m_pImage)
        return nullptr;
    int depth = 0;
    // The format is asked directly because GetBitsPerPixel answers 24 for RGB30 too, whose 10-bit
    // channels cannot be read as RGB24.
    switch (cairo_image_surface_get_format(m_pImage))
    {
    case CAIRO_FORMAT_ARGB32: depth = 32; break;
    case CAIRO_FORMAT_RGB24: depth = 24; break;
    case CAIRO_FORMAT_A8: depth = 8; break;
    default: return nullptr;
    }
    return NewPixelAccess(GetPixels(), depth, GetSize(), StrideOf(m_pImage));
}

const IRGBPixelAccess* CCairoBitmap::GetPixelAccess() const
{
    return const_cast<CCairoBitmap*>(this)->GetPixelAccess();
}

} // namespace Vantry::Graphics

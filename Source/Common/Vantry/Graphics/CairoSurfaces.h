#pragma once

// cairo over CoreGraphics: contexts over views with the device scale carried to cairo, the
// drawing surface of a view, cairo surfaces over bitmaps and bitmaps over cairo targets, and the
// transfer of cairo's matrix and clip to a CoreGraphics context.

#include "Vantry/Graphics/CairoDrawSurface.h"

#include <CoreGraphics/CoreGraphics.h>
#include <cairo.h>

namespace Vantry::Graphics {

class IBitmap;

// A drawing surface that borrows a CoreGraphics context.
class IAdaptedDrawSurface : public virtual IDrawSurface
{
public:
    // Flushes, drops the cairo context and gives back the borrowed context; only destruction may
    // follow.
    virtual CGContextRef Detach() = 0;
};

// A cairo context over the context's user space (width and height in user units; a negative one
// takes the clip box's edge) drawn at device resolution; null on failure. Owned by the caller.
cairo_t* CreateCairoForCGContext(CGContextRef context, int width, int height);

CGContextRef GetCGContextOfSurface(cairo_surface_t* pSurface);
CGContextRef GetCGContextOfCairo(cairo_t* pCairo);
CGColorSpaceRef GetColorSpaceForSurface(cairo_surface_t* pSurface);
// Attaches the colour space to the surface (not retained: the caller keeps it alive meanwhile).
void SetCairoSurfaceUserData(cairo_surface_t* pSurface, CGColorSpaceRef space);
void ApplyCairoMatrixToCGContext(cairo_t* pCairo, CGContextRef context);
void ApplyCairoClipToCGContext(cairo_t* pCairo, CGContextRef context);

// A cairo surface over the bitmap's pixels (image surfaces for 1, 8 and 32 bits, wrapped for a
// Quartz target), else over its context; null when neither. The surface keeps the pixels alive.
cairo_surface_t* CreateCairoSurfaceForBitmap(IBitmap& bitmap, cairo_surface_t* pTarget);
// A Quartz surface over the bitmap's context, keeping the pixels alive; null when none.
cairo_surface_t* CreateCairoSurfaceForBitmapContext(IBitmap& bitmap);
// The bitmap view of the context's target (owned by the caller), or null.
IBitmap* CreateBitmapForCairo(cairo_t* pCairo);
bool WriteBitmapToPNG(IBitmap& bitmap, const char* pPath);

// A new drawing surface over a cairo surface, whose creation reference it takes over; null for
// null or a context in error.
IDrawSurface* NewDrawSurfaceOver(cairo_surface_t* pSurface);

} // namespace Vantry::Graphics

// The drawing surface of a view's CoreGraphics context for one drawing pass.
class CAdaptedCairoSurface : public virtual Vantry::Graphics::IAdaptedDrawSurface,
                             public Vantry::Graphics::CairoDrawSurface
{
public:
    // Null for a null context or when no cairo context can be made. Owned by the caller.
    static Vantry::Graphics::IAdaptedDrawSurface* Create(CGContextRef context, int width, int height);
    ~CAdaptedCairoSurface() override;

    CGContextRef Detach() override;

private:
    CAdaptedCairoSurface(cairo_t* pCairo, CGContextRef context);

    CGContextRef m_Context;
};

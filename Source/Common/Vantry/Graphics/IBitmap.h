#pragma once

// Bitmaps: blocks of pixels to draw into, draw from, read and write, and turn into images.

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Graphics/RGBColor.h"

#include <CoreGraphics/CGContext.h>

namespace Vantry::Graphics {

class IDrawSurface;
class ISharedImage;

// Pixel reads and writes; points are not checked against the size (callers stay inside).
class IRGBPixelAccess
{
public:
    virtual RGBColor GetPixel(const Core::C2DPoint& point) const = 0;
    virtual void SetPixel(const Core::C2DPoint& point, const RGBColor& color) = 0;
    virtual ~IRGBPixelAccess() = default;
};

class IBitmap
{
public:
    virtual CGContextRef GetNativeContext() const = 0;
    // 0 x 0 without pixels.
    virtual Core::C2DSize GetSize() const = 0;
    // 0 without pixels.
    virtual int GetBitsPerPixel() const = 0;
    virtual const void* GetPixels() const = 0;
    virtual void* GetPixels() = 0;
    // A new surface drawing into the pixels (owned by the caller), or null.
    virtual IDrawSurface* CreateDrawSurface() = 0;
    // Sets every pixel byte to 0.
    virtual void Clear() = 0;
    // A new shared platform image over the same pixels (owned by the caller), or null.
    virtual ISharedImage* CreateImage() = 0;
    // New pixel access (owned by the caller), or null for a depth without one.
    virtual IRGBPixelAccess* GetPixelAccess() = 0;
    virtual const IRGBPixelAccess* GetPixelAccess() const = 0;
    virtual ~IBitmap() = default;
};

class CSharedBitmap;

class ISharedBitmap : public virtual IBitmap
{
public:
    // A new bitmap sharing the pixels (owned by the caller).
    virtual ISharedBitmap* CreateSharedCopy() const = 0;
    virtual ISharedBitmap* CreateSharedCopy() = 0;
    virtual int GetShareCount() const = 0;
};

} // namespace Vantry::Graphics

#pragma once

// Image file readers. Each answers a 32-bit top-down bitmap context with premultiplied alpha
// (owned by the caller, e.g. wrapped in a bitmap) or null, and whether the picture has
// transparency.

#include "Vantry/Graphics/IDrawSurface.h"

#include <CoreGraphics/CoreGraphics.h>

namespace Vantry::Graphics {

// An SVG picture parsed once and drawn at any size.
class IConstSVGImage
{
public:
    // The document's natural size in pixels.
    virtual double GetWidth() const = 0;
    virtual double GetHeight() const = 0;
    // Renders the document in the surface's current user space, one SVG pixel per user unit.
    virtual void Draw(IDrawSurface& surface) const = 0;
    virtual ~IConstSVGImage() = default;
};

// Chooses the reader by the lower-cased extension (from the last "." of the path): ".png" the PNG
// reader, ".svg" the SVG reader at scale 1, anything else the system reader. A null or empty path
// gives null and leaves the flag alone.
CGContextRef LoadImageFile(const char* pPath, bool* pHasTransparency = nullptr);
// Reads the file at pPath with the reader that the extension of pTypeName chooses (for a file
// opened under another name, such as a descriptor's "/proc/self/fd/" path).
CGContextRef LoadImageFileOfType(const char* pPath, const char* pTypeName, bool* pHasTransparency = nullptr);
// The flag is false on failure.
CGContextRef LoadPNGFile(const char* pPath, bool* pHasTransparency = nullptr);
// Pictures whose size IsImageSizeAccepted (CGUtilities.h) refuses give null; PNG and system
// readers check it from the file's header, before the pixels are allocated.
//
// Rasterises at the scale; null when the scaled size rounds below 1 pixel or is refused. The flag
// is always true.
CGContextRef LoadSVGFile(const char* pPath, bool* pHasTransparency, double scale);

} // namespace Vantry::Graphics

// An SVG document parsed at 96 dots per inch; external files are never loaded.
class CNanoSVGImage : public virtual Vantry::Graphics::IConstSVGImage
{
public:
    // A new image owned by the caller, or null for null text or text that does not parse.
    static CNanoSVGImage* Create(const char* pText);
    ~CNanoSVGImage() override;

    CNanoSVGImage(const CNanoSVGImage&) = delete;
    CNanoSVGImage& operator=(const CNanoSVGImage&) = delete;

    double GetWidth() const override { return m_Width; }
    double GetHeight() const override { return m_Height; }
    void Draw(Vantry::Graphics::IDrawSurface& surface) const override;

private:
    CNanoSVGImage(void* pHandle, double width, double height);

    void* m_pHandle; // RsvgHandle
    double m_Width;
    double m_Height;
};

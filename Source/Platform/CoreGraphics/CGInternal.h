#pragma once

// Layouts of the Core Graphics objects, shared with the cairo Quartz surfaces and ImageIO.
// Not for code above the layer.

#include <CoreGraphics/CoreGraphics.h>
#include <cairo.h>

#include "CoreFoundation/CFInternal.h"

#include <vector>

namespace PlatformImpl {

enum : CFTypeID
{
    kColorSpaceTypeID = 101,
    kDataProviderTypeID,
    kImageTypeID,
    kContextTypeID,
    kImageSourceTypeID,
    kGraphicsFontTypeID,
    kFontTypeID,
    kShapeTypeID,
};

enum class PixelFormat
{
    Grey8,     // 8 bits per pixel, grey
    Rgb555,    // 16 bits per pixel, 1-5-5-5 little-endian
    Rgb32,     // B, G, R, ignored
    Premul32,  // B, G, R, A premultiplied
};

struct FormatInfo
{
    PixelFormat format;
    size_t bitsPerComponent;
    size_t bitsPerPixel;
    CGColorSpaceModel model;
};

// The format of a combination, or false when it is none of the four.
bool FindFormat(size_t bitsPerComponent, size_t bitsPerPixel, CGBitmapInfo info, CGColorSpaceModel model,
                FormatInfo* found);
bool FindFormatForContext(size_t bitsPerComponent, CGBitmapInfo info, CGColorSpaceModel model, FormatInfo* found);

// Bytes per row a format needs at least, or 0 when the width is out of range.
size_t MinBytesPerRow(PixelFormat format, size_t width);

// Converts rows of a format to premultiplied B, G, R, A (cairo's ARGB32) and back.
void RowToArgb(PixelFormat format, const unsigned char* src, uint32_t* dst, size_t width);
void RowFromArgb(PixelFormat format, const uint32_t* src, unsigned char* dst, size_t width);

} // namespace PlatformImpl

struct CGColorSpace
{
    Class isa;
    CGColorSpaceModel model;
};

struct CGDataProvider
{
    Class isa;
    void* info;
    const void* data;
    size_t size;
    CGDataProviderReleaseDataCallback releaseData;
};

struct CGImage
{
    Class isa;
    size_t width;
    size_t height;
    size_t bytesPerRow;
    PlatformImpl::FormatInfo format;
    CGBitmapInfo bitmapInfo;
    CGColorSpaceRef space;
    CGDataProviderRef provider;
};

struct QuartzSurface;

namespace PlatformImpl {

struct GState
{
    CGAffineTransform ctm;
    CGAffineTransform textMatrix;
    double fill[4];
};

struct ContextImpl
{
    bool isWindow = false;
    int width = 0; // pixels
    int height = 0;
    size_t bytesPerRow = 0;
    FormatInfo format{};
    CGBitmapInfo bitmapInfo = 0;
    CGColorSpaceRef space = nullptr;
    unsigned char* data = nullptr;
    bool ownsData = false;
    cairo_surface_t* target = nullptr; // the pixels themselves, a 32-bit shadow, or the backing store
    bool shadow = false;               // grey and 16-bit formats draw into a shadow
    cairo_t* cr = nullptr;             // matrix kept at user space to memory
    GState state{};
    std::vector<GState> saved;
    std::vector<QuartzSurface*> quartzSurfaces; // live cairo surfaces over the context
};

} // namespace PlatformImpl

struct CGContext
{
    Class isa;
    PlatformImpl::ContextImpl* impl;
};

namespace PlatformImpl {

// The retain and release functions of every type accept NULL, as the platform's do.
template <typename T>
T RetainIfAny(T object)
{
    if (object)
        CFRetain(object);
    return object;
}

inline void ReleaseIfAny(CFTypeRef object)
{
    if (object)
        CFRelease(object);
}

// Reports a NULL argument once per function on standard error and counts it.
void ReportInvalid(const char* function);

// User space to memory (y down, row 0 at the top) as a cairo matrix.
cairo_matrix_t UserToMemory(const ContextImpl& impl);
// Sets the matrix on the context's cairo; false (matrix left alone) when it is singular.
bool SyncMatrix(ContextImpl& impl);
// Writes the shadow back into the pixels of a grey or 16-bit context.
void FlushShadow(ContextImpl& impl);
// Brings what the context's cairo surfaces drew into its pixels.
void FlushQuartzSurfaces(ContextImpl& impl);

} // namespace PlatformImpl

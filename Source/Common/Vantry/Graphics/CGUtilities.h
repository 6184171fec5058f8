#pragma once

// CoreGraphics helpers for bitmap contexts, pixel formats, images and image files. Every one
// accepts null and answers null, 0 or nothing for it.

#include "Vantry/Core/C2DSize.h"

#include <CoreGraphics/CoreGraphics.h>

#include <cstddef>
#include <cstdint>

namespace Vantry::Graphics {

struct SharedNativeHolder;

// The largest side of a bitmap (cairo's limit).
inline constexpr int kMaxBitmapSide = 32767;
// The most pixels a picture read from a file may have at the scale it is asked for (64
// megapixels: 256 MB at 32 bits): a larger one is refused from its header, before its pixels are
// allocated, so that a small file cannot claim gigabytes.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t(64) * 1024 * 1024;

// Both sides at least 1 and at most kMaxBitmapSide, and at most kMaxImagePixels pixels in all.
bool IsImageSizeAccepted(double width, double height);

struct BitmapFormat
{
    CGBitmapInfo bitmapInfo = 0;
    // A new colour space the caller releases.
    CGColorSpaceRef colorSpace = nullptr;
    std::size_t bytesPerRow = 0;
    std::size_t bitsPerComponent = 0;
};

// The pixel format of a depth: 1 and 8 grey, 16 RGB 1-5-5-5, 24 RGB in 4 bytes, 32 premultiplied
// BGRA; other depths give no format (bytes per row 0). A width below 1 gives 0 bytes per row.
BitmapFormat GetBitmapFormat(int bitsPerPixel, const Core::C2DSize& size);

// A zero-filled bitmap context whose pixels (new[]) belong to the caller; null for a size below 1
// or above 32767, or a depth without a format.
CGContextRef CreateBitmapContext(const Core::C2DSize& size, int bitsPerPixel);
// The same, drawn top-down: row 0 is the top row in user space.
CGContextRef CreateFlippedBitmapContext(const Core::C2DSize& size, int bitsPerPixel);
// Makes a context top-down (text matrix and transform) for the given height.
void FlipContext(CGContextRef context, double height);

Core::C2DSize GetBitmapContextSize(CGContextRef context);
// 8, 16, 24 (RGB without alpha in 4 bytes) or 32; 0 for none.
int GetBitmapContextBitsPerPixel(CGContextRef context);
void* GetBitmapContextData(CGContextRef context);
std::size_t GetBitmapContextBytesPerRow(CGContextRef context);
// The context when it has bitmap data, else null.
CGContextRef AsBitmapContext(CGContextRef context);

void SaveCGContextState(CGContextRef context);
void RestoreCGContextState(CGContextRef context);
void ReleaseCFObjectIfAny(CFTypeRef object);

Core::C2DSize GetImageSize(CGImageRef image);
int GetImageBitsPerPixel(CGImageRef image);

// A 32-bit top-down context holding the image file's pixels, or null (also for a picture whose
// header declares a size IsImageSizeAccepted refuses); the flag (when given) is set to false.
CGContextRef LoadSystemImageFile(const char* pPath, bool* pFlag = nullptr);

// A platform image over the context's pixels. Adopting: the image frees the pixels (or the given
// callback does) and the context is released.
CGImageRef CreateImageFromBitmapContext(CGContextRef context, bool adopt,
                                        CGDataProviderReleaseDataCallback releaseCallback, void* pCallbackData);
CGImageRef CreateImageFromBitmapContext(CGContextRef context);
// A platform image that shares the holder's context and pixels: one more sharer until the image's
// data is released.
CGImageRef CreateImageFromSharedHolder(SharedNativeHolder* pHolder);

} // namespace Vantry::Graphics

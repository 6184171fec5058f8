#pragma once

// Bitmap contexts in four formats:
//   8-bit device grey, 8 bits per component, info 0;
//   16-bit device RGB 1-5-5-5, 5 bits per component, info 4102 (skip first, 16-bit little-endian);
//   32-bit device RGB without alpha, 8 bits per component, info 8198 (skip first, 32-bit little-endian);
//   32-bit device RGB premultiplied, 8 bits per component, info 8194 (alpha first, 32-bit little-endian).
// Any other combination, a size of 0, below 0 or above 32767, or a bytes-per-row too small answers NULL.
// Given pixel memory stays the caller's; with NULL data the context allocates and owns zeroed memory.

#include <CoreGraphics/CGContext.h>

#ifdef __cplusplus
extern "C" {
#endif

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo);
void* CGBitmapContextGetData(CGContextRef context);
size_t CGBitmapContextGetWidth(CGContextRef context);
size_t CGBitmapContextGetHeight(CGContextRef context);
size_t CGBitmapContextGetBitsPerComponent(CGContextRef context);
size_t CGBitmapContextGetBitsPerPixel(CGContextRef context);
size_t CGBitmapContextGetBytesPerRow(CGContextRef context);
CGColorSpaceRef CGBitmapContextGetColorSpace(CGContextRef context);
CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context);
CGImageAlphaInfo CGBitmapContextGetAlphaInfo(CGContextRef context);
// A copy of the context's pixels.
CGImageRef CGBitmapContextCreateImage(CGContextRef context);

#ifdef __cplusplus
}
#endif

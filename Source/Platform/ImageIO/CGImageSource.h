#pragma once

// Image sources over files. PNG files of every colour type and depth decode into 32-bit
// premultiplied images (B, G, R, A in memory); other formats, missing, truncated or corrupt files,
// and PNG files wider or taller than 32767 pixels answer NULL. The properties of an image are read
// from the file's header alone, without decoding it.

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CGImage.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CGImageSource* CGImageSourceRef;

// Accepted and ignored (images are always decoded at once); so is "kCGImageSourceShouldPreferRGB32".
extern const CFStringRef kCGImageSourceShouldCache;

CFTypeID CGImageSourceGetTypeID(void);
CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef options);
size_t CGImageSourceGetCount(CGImageSourceRef isrc);
CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef isrc, size_t index, CFDictionaryRef options);
// A new dictionary holding the image's kCGImagePropertyPixelWidth and kCGImagePropertyPixelHeight
// (integer numbers), or NULL when the header cannot be read.
CFDictionaryRef CGImageSourceCopyPropertiesAtIndex(CGImageSourceRef isrc, size_t index, CFDictionaryRef options);

#ifdef __cplusplus
}
#endif

#pragma once

// Drawing contexts over cairo. Device space has y up; memory row 0 is the top row.

#include <CoreGraphics/CGAffineTransform.h>
#include <CoreGraphics/CGImage.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CGContext* CGContextRef;

CFTypeID CGContextGetTypeID(void);
CGContextRef CGContextRetain(CGContextRef c);
void CGContextRelease(CGContextRef c);

// 4 for bitmap contexts, 2 for window contexts, 0 for NULL.
int CGContextGetType(CGContextRef c);

void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);

void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextRotateCTM(CGContextRef c, CGFloat angle);
void CGContextConcatCTM(CGContextRef c, CGAffineTransform transform);
CGAffineTransform CGContextGetCTM(CGContextRef c);
CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(CGContextRef c);

void CGContextClipToRect(CGContextRef c, CGRect rect);
void CGContextClipToRects(CGContextRef c, const CGRect* rects, size_t count);
CGRect CGContextGetClipBoundingBox(CGContextRef c);

void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform t);
CGAffineTransform CGContextGetTextMatrix(CGContextRef c);

void CGContextSetRGBFillColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat alpha);
void CGContextFillRect(CGContextRef c, CGRect rect);
void CGContextClearRect(CGContextRef c, CGRect rect);
// Draws the image upright in y-up user space: image row 0 along the rectangle's top edge.
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);
// Brings what was drawn into the context's pixels (grey and 16-bit formats convert here).
void CGContextFlush(CGContextRef c);

#ifdef __cplusplus
}
#endif

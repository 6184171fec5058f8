#pragma once

// Regions of whole pixels. Rectangles are widened to pixels (origin floored, far edge ceiled),
// so a region never shrinks. Shapes are CF objects (CFRetain, CFRelease); the operations write
// into a mutable destination, which may be one of the operands.

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CGGeometry.h>
#include <CoreServices/MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const struct __HIShape* HIShapeRef;
typedef struct __HIShape* HIMutableShapeRef;

HIShapeRef HIShapeCreateWithRect(const CGRect* inRect);
HIShapeRef HIShapeCreateEmpty(void);
HIMutableShapeRef HIShapeCreateMutable(void);
HIMutableShapeRef HIShapeCreateMutableWithRect(const CGRect* inRect);
HIMutableShapeRef HIShapeCreateMutableCopy(HIShapeRef inOrig);
// The bounds (CGRectZero for an empty shape) written to outRect, which is answered.
CGRect* HIShapeGetBounds(HIShapeRef inShape, CGRect* outRect);
Boolean HIShapeIsEmpty(HIShapeRef inShape);
Boolean HIShapeIsRectangular(HIShapeRef inShape);
Boolean HIShapeContainsPoint(HIShapeRef inShape, const CGPoint* inPoint);
// outResult = inShape1 ∩ inShape2 and inShape1 ∪ inShape2; paramErr (-50) for a NULL argument.
OSStatus HIShapeIntersect(HIShapeRef inShape1, HIShapeRef inShape2, HIMutableShapeRef outResult);
OSStatus HIShapeUnion(HIShapeRef inShape1, HIShapeRef inShape2, HIMutableShapeRef outResult);
OSStatus HIShapeSetEmpty(HIMutableShapeRef inShape);
// Moves the shape in place; a fractional offset widens each rectangle to whole pixels.
OSStatus HIShapeOffset(HIMutableShapeRef inShape, CGFloat inDX, CGFloat inDY);
CFTypeID HIShapeGetTypeID(void);

#ifdef __cplusplus
}
#endif

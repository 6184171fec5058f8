/*
 * Gives Foundation callers the Core Graphics geometry directly: the types are plain typedefs and
 * the helpers forward their arguments unchanged, so values pass between both APIs without
 * conversion.
 */
#pragma once

// Points, sizes and rectangles of Foundation: the Core Graphics types under their
// Foundation names.

#include <CoreGraphics/CGGeometry.h>

typedef CGPoint NSPoint;
typedef CGSize NSSize;
typedef CGRect NSRect;

#define NSZeroPoint CGPointZero
#define NSZeroSize CGSizeZero
#define NSZeroRect CGRectZero

static inline NSPoint NSMakePoint(CGFloat x, CGFloat y)
{
    return CGPointMake(x, y);
}

static inline NSSize NSMakeSize(CGFloat width, CGFloat height)
{
    return CGSizeMake(width, height);
}

static inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    return CGRectMake(x, y, width, height);
}

static inline bool NSEqualRects(NSRect a, NSRect b)
{
    return CGRectEqualToRect(a, b);
}

// A rectangle of zero width or height is empty wherever its origin lies.
static inline bool NSIsEmptyRect(NSRect rect)
{
    return CGRectIsEmpty(rect);
}

/*
 * Defines points, sizes and rectangles as plain structs of CGFloat that are passed and returned by
 * value, so no helper here can change its caller's copy. The inline makers only pack their
 * arguments. The constants and the rectangle helpers are declared with C linkage, so C and C++
 * sources can share them.
 */
#pragma once

// Points, sizes and rectangles of Core Graphics.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Pixel counts and coordinates held as whole numbers stay exact in a double up to 2 to the power
// 53.
typedef double CGFloat;

struct CGPoint
{
    CGFloat x;
    CGFloat y;
};
typedef struct CGPoint CGPoint;

struct CGSize
{
    CGFloat width;
    CGFloat height;
};
typedef struct CGSize CGSize;

struct CGRect
{
    CGPoint origin;
    CGSize size;
};
typedef struct CGRect CGRect;

static inline CGPoint CGPointMake(CGFloat x, CGFloat y)
{
    CGPoint point = {x, y};
    return point;
}

static inline CGSize CGSizeMake(CGFloat width, CGFloat height)
{
    CGSize size = {width, height};
    return size;
}

// Stores the values as given: a negative width or height is kept, and it is left to the helpers
// below to standardise it.
static inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    // The inner braces follow the field order, origin before size, so reordering the fields of
    // CGRect would silently swap the values.
    CGRect rect = {{x, y}, {width, height}};
    return rect;
}

extern const CGPoint CGPointZero;
extern const CGSize CGSizeZero;
extern const CGRect CGRectZero;
// The null rectangle: what the intersection of disjoint rectangles answers.
extern const CGRect CGRectNull;

// Rectangle helpers; a rectangle of negative size is read standardised.
CGRect CGRectStandardize(CGRect rect);
CGFloat CGRectGetMinX(CGRect rect);
CGFloat CGRectGetMinY(CGRect rect);
CGFloat CGRectGetMidX(CGRect rect);
CGFloat CGRectGetMidY(CGRect rect);
CGFloat CGRectGetMaxX(CGRect rect);
CGFloat CGRectGetMaxY(CGRect rect);
CGFloat CGRectGetWidth(CGRect rect);
CGFloat CGRectGetHeight(CGRect rect);
bool CGRectIsNull(CGRect rect);
bool CGRectIsEmpty(CGRect rect);
bool CGRectEqualToRect(CGRect rect1, CGRect rect2);
bool CGRectContainsPoint(CGRect rect, CGPoint point);
bool CGRectIntersectsRect(CGRect rect1, CGRect rect2);
CGRect CGRectIntersection(CGRect rect1, CGRect rect2);
CGRect CGRectUnion(CGRect rect1, CGRect rect2);
CGRect CGRectOffset(CGRect rect, CGFloat dx, CGFloat dy);
CGRect CGRectInset(CGRect rect, CGFloat dx, CGFloat dy);
// The smallest rectangle holding the rectangle with integral corners.
CGRect CGRectIntegral(CGRect rect);
bool CGPointEqualToPoint(CGPoint point1, CGPoint point2);
bool CGSizeEqualToSize(CGSize size1, CGSize size2);

#ifdef __cplusplus
}
#endif

// Rectangle helpers and affine transforms.

#include <CoreGraphics/CGAffineTransform.h>

#include <cmath>
#include <limits>

extern "C" {

const CGPoint CGPointZero = {0, 0};
const CGSize CGSizeZero = {0, 0};
const CGRect CGRectZero = {{0, 0}, {0, 0}};
// The infinite origin is what marks a null rectangle; the size of 0 alone would only make it
// empty.
const CGRect CGRectNull = {{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()},
                           {0, 0}};
const CGAffineTransform CGAffineTransformIdentity = {1, 0, 0, 1, 0, 0};

// Moves the origin so that width and height are not negative while the area stays the same: x = 10
// with width -4 becomes x = 6 with width 4. Most helpers below call it before they use the edges.
CGRect CGRectStandardize(CGRect rect)
{
    if (rect.size.width < 0)
    {
        rect.origin.x += rect.size.width;
        rect.size.width = -rect.size.width;
    }
    if (rect.size.height < 0)
    {
        rect.origin.y += rect.size.height;
        rect.size.height = -rect.size.height;
    }
    return rect;
}

CGFloat CGRectGetMinX(CGRect rect)
{
    return CGRectStandardize(rect).origin.x;
}

CGFloat CGRectGetMinY(CGRect rect)
{
    return CGRectStandardize(rect).origin.y;
}

CGFloat CGRectGetMidX(CGRect rect)
{
    rect = CGRectStandardize(rect);
    return rect.origin.x + rect.size.width / 2;
}

CGFloat CGRectGetMidY(CGRect rect)
{
    rect = CGRectStandardize(rect);
    return rect.origin.y + rect.size.height / 2;
}

CGFloat CGRectGetMaxX(CGRect rect)
{
    rect = CGRectStandardize(rect);
    return rect.origin.x + rect.size.width;
}

CGFloat CGRectGetMaxY(CGRect rect)
{
    rect = CGRectStandardize(rect);
    return rect.origin.y + rect.size.height;
}

// Same result as standardizing first, since only the sign of the width can change.
CGFloat CGRectGetWidth(CGRect rect)
{
    return std::fabs(rect.size.width);
}

CGFloat CGRectGetHeight(CGRect rect)
{
    return std::fabs(rect.size.height);
}

// One infinite coordinate of either sign is enough.
bool CGRectIsNull(CGRect rect)
{
    return std::isinf(rect.origin.x) || std::isinf(rect.origin.y);
}

// A negative width or height does not count as empty, because it still describes an area.
bool CGRectIsEmpty(CGRect rect)
{
    return CGRectIsNull(rect) || rect.size.width == 0 || rect.size.height == 0;
}

// Compares areas and not fields: x = 5 with width -5 equals x = 0 with width 5. The comparison is
// exact, without tolerance.
bool CGRectEqualToRect(CGRect rect1, CGRect rect2)
{
    rect1 = CGRectStandardize(rect1);
    rect2 = CGRectStandardize(rect2);
    return rect1.origin.x == rect2.origin.x && rect1.origin.y == rect2.origin.y &&
           rect1.size.width == rect2.size.width && rect1.size.height == rect2.size.height;
}

// The minimum edges are inside and the maximum edges outside, so a point on the border between two
// adjoining rectangles belongs to just one of them.
bool CGRectContainsPoint(CGRect rect, CGPoint point)
{
    rect = CGRectStandardize(rect);
    return point.x >= rect.origin.x && point.x < rect.origin.x + rect.size.width && point.y >= rect.origin.y &&
           point.y < rect.origin.y + rect.size.height;
}

CGRect CGRectIntersection(CGRect rect1, CGRect rect2)
{
    if (CGRectIsNull(rect1) || CGRectIsNull(rect2))
        return CGRectNull;
    rect1 = CGRectStandardize(rect1);
    rect2 = CGRectStandardize(rect2);
    CGFloat x1 = std::fmax(rect1.origin.x, rect2.origin.x);
    CGFloat y1 = std::fmax(rect1.origin.y, rect2.origin.y);
    CGFloat x2 = std::fmin(rect1.origin.x + rect1.size.width, rect2.origin.x + rect2.size.width);
    CGFloat y2 = std::fmin(rect1.origin.y + rect1.size.height, rect2.origin.y + rect2.size.height);
    // Rectangles that only touch are not null: x from 0 to 10 and x from 10 to 15 give x1 = x2 =
    // 10 and a width of 0.
    if (x2 < x1 || y2 < y1)
        return CGRectNull;
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

// Testing for empty and not for null means that rectangles sharing just an edge do not intersect.
bool CGRectIntersectsRect(CGRect rect1, CGRect rect2)
{
    return !CGRectIsEmpty(CGRectIntersection(rect1, rect2));
}

// A null rectangle adds nothing, but an empty one with a finite origin still stretches the result
// to its position. CGRectApplyAffineTransform relies on both.
CGRect CGRectUnion(CGRect rect1, CGRect rect2)
{
    if (CGRectIsNull(rect1))
        return CGRectStandardize(rect2);
    if (CGRectIsNull(rect2))
        return CGRectStandardize(rect1);
    rect1 = CGRectStandardize(rect1);
    rect2 = CGRectStandardize(rect2);
    CGFloat x1 = std::fmin(rect1.origin.x, rect2.origin.x);
    CGFloat y1 = std::fmin(rect1.origin.y, rect2.origin.y);
    CGFloat x2 = std::fmax(rect1.origin.x + rect1.size.width, rect2.origin.x + rect2.size.width);
    CGFloat y2 = std::fmax(rect1.origin.y + rect1.size.height, rect2.origin.y + rect2.size.height);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

CGRect CGRectOffset(CGRect rect, CGFloat dx, CGFloat dy)
{
    if (CGRectIsNull(rect))
        return rect;
    rect = CGRectStandardize(rect);
    rect.origin.x += dx;
    rect.origin.y += dy;
    return rect;
}

// Positive amounts shrink and negative ones grow the rectangle, on both sides each. A width of 10
// inset by 5 leaves width 0 and is kept; inset by 6 it would be -2, which gives CGRectNull.
CGRect CGRectInset(CGRect rect, CGFloat dx, CGFloat dy)
{
    if (CGRectIsNull(rect))
        return rect;
    rect = CGRectStandardize(rect);
    rect.origin.x += dx;
    rect.origin.y += dy;
    rect.size.width -= 2 * dx;
    rect.size.height -= 2 * dy;
    if (rect.size.width < 0 || rect.size.height < 0)
        return CGRectNull;
    return rect;
}

// Rounds the edges outward and not the size, so the result covers the input: x = 1.2 with width
// 2.5 ends at 3.7 and becomes x = 1 with width 3.
CGRect CGRectIntegral(CGRect rect)
{
    if (CGRectIsNull(rect))
        return rect;
    rect = CGRectStandardize(rect);
    CGFloat x1 = std::floor(rect.origin.x);
    CGFloat y1 = std::floor(rect.origin.y);
    CGFloat x2 = std::ceil(rect.origin.x + rect.size.width);
    CGFloat y2 = std::ceil(rect.origin.y + rect.size.height);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

bool CGPointEqualToPoint(CGPoint point1, CGPoint point2)
{
    return point1.x == point2.x && point1.y == point2.y;
}

bool CGSizeEqualToSize(CGSize size1, CGSize size2)
{
    return size1.width == size2.width && size1.height == size2.height;
}

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty)
{
    return CGAffineTransform{a, b, c, d, tx, ty};
}

CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty)
{
    return CGAffineTransform{1, 0, 0, 1, tx, ty};
}

CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy)
{
    return CGAffineTransform{sx, 0, 0, sy, 0, 0};
}

CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle)
{
    CGFloat s = std::sin(angle);
    CGFloat c = std::cos(angle);
    return CGAffineTransform{c, s, -s, c, 0, 0};
}

// Exact comparison: a rotation by a full turn is not equal to the identity, because its sine is
// not exactly 0 in floating point.
bool CGAffineTransformEqualToTransform(CGAffineTransform t1, CGAffineTransform t2)
{
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

bool CGAffineTransformIsIdentity(CGAffineTransform t)
{
    return CGAffineTransformEqualToTransform(t, CGAffineTransformIdentity);
}

// The result applies t1 first and t2 second, and swapping them matters. Scaling by 2 and then
// moving by 10 takes x = 3 to 16; moving first takes it to 26.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2)
{
    return CGAffineTransform{t1.a * t2.a + t1.b * t2.c,         t1.a * t2.b + t1.b * t2.d,
                             t1.c * t2.a + t1.d * t2.c,         t1.c * t2.b + t1.d * t2.d,
                             t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// The new step goes before t, as in ChangeCTM, so the distance is measured in the coordinates t
// takes as input. CGAffineTransformScale and CGAffineTransformRotate follow the same order.
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty)
{
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}

CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy)
{
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}

CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle)
{
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t)
{
    CGFloat det = t.a * t.d - t.b * t.c;
    // A transform without a usable inverse comes back unchanged, so callers that need to know must
    // test the determinant themselves.
    if (det == 0 || !std::isfinite(det))
        return t;
    CGFloat a = t.d / det;
    CGFloat b = -t.b / det;
    CGFloat c = -t.c / det;
    CGFloat d = t.a / det;
    // The translation is undone through the inverted linear part. For a scale of 2 with tx = 10, a
    // is 0.5 and the new tx is -(10 * 0.5) = -5, which takes 16 back to 3.
    return CGAffineTransform{a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

CGPoint CGPointApplyAffineTransform(CGPoint point, CGAffineTransform t)
{
    return CGPoint{t.a * point.x + t.c * point.y + t.tx, t.b * point.x + t.d * point.y + t.ty};
}

// A size has no position, so tx and ty are left out. The result can be negative, for example under
// a flip.
CGSize CGSizeApplyAffineTransform(CGSize size, CGAffineTransform t)
{
    return CGSize{t.a * size.width + t.c * size.height, t.b * size.width + t.d * size.height};
}

// Returns the upright box around the four transformed corners, which can be larger than the turned
// shape itself. A quarter turn takes (0, 0, 4, 2) to (-2, 0, 2, 4), apart from rounding.
CGRect CGRectApplyAffineTransform(CGRect rect, CGAffineTransform t)
{
    if (CGRectIsNull(rect))
        return rect;
    rect = CGRectStandardize(rect);
    const CGPoint corners[4] = {rect.origin,
                                {rect.origin.x + rect.size.width, rect.origin.y},
                                {rect.origin.x, rect.origin.y + rect.size.height},
                                {rect.origin.x + rect.size.width, rect.origin.y + rect.size.height}};
    // Starting from null lets the first corner set the box; starting from CGRectZero would always
    // pull the origin into it.
    CGRect box = CGRectNull;
    for (const CGPoint& corner : corners)
    {
        CGPoint p = CGPointApplyAffineTransform(corner, t);
        box = CGRectUnion(box, CGRectMake(p.x, p.y, 0, 0));
    }
    return box;
}

} // extern "C"

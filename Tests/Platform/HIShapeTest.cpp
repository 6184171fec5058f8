// Pixel regions over pixman.

#include "Platform/CGTestSupport.h"

#include <HIShape/HIShape.h>
#include <gtest/gtest.h>

#include <cmath>

using CGTest::Ref;

namespace {

// Starts from a zero rectangle, so a call that wrote nothing would show up as zeros and not as
// stray memory.
CGRect Bounds(HIShapeRef shape)
{
    CGRect r{};
    HIShapeGetBounds(shape, &r);
    return r;
}

// Returns a reference the caller has to release, as Fixed does; the tests hand it to a Ref at
// once.
HIMutableShapeRef Mutable(CGFloat x, CGFloat y, CGFloat w, CGFloat h)
{
    CGRect r = CGRectMake(x, y, w, h);
    return HIShapeCreateMutableWithRect(&r);
}

HIShapeRef Fixed(CGFloat x, CGFloat y, CGFloat w, CGFloat h)
{
    CGRect r = CGRectMake(x, y, w, h);
    return HIShapeCreateWithRect(&r);
}

// Exact comparison is fine here: regions consist of whole pixels, so their bounds are whole
// numbers.
void ExpectRect(const CGRect& r, CGFloat x, CGFloat y, CGFloat w, CGFloat h)
{
    EXPECT_EQ(r.origin.x, x);
    EXPECT_EQ(r.origin.y, y);
    EXPECT_EQ(r.size.width, w);
    EXPECT_EQ(r.size.height, h);
}

} // namespace

TEST(HIShapeTest, UnionIntersectAndOffset)
{
    Ref<HIMutableShapeRef> shape(Mutable(0, 0, 10, 10));
    Ref<HIShapeRef> other(Fixed(20, 0, 5, 5));
    // The destination may be one of the sources, which the calls below rely on too.
    EXPECT_EQ(HIShapeUnion(shape, other, shape), 0);
    // The bounds enclose both squares, including the gap from 10 to 20 that belongs to neither, so
    // the shape is not rectangular.
    ExpectRect(Bounds(shape), 0, 0, 25, 10);
    EXPECT_FALSE(HIShapeIsRectangular(shape));

    Ref<HIShapeRef> square(Fixed(0, 0, 10, 10));
    Ref<HIMutableShapeRef> copy(HIShapeCreateMutableCopy(square));
    Ref<HIShapeRef> clip(Fixed(5, 5, 100, 100));
    EXPECT_EQ(HIShapeIntersect(copy, clip, copy), 0);
    // 0 to 10 and 5 to 105 overlap in 5 to 10 on both axes.
    ExpectRect(Bounds(copy), 5, 5, 5, 5);
    // The intersection was written to the mutable copy, and the fixed shape it came from is
    // unchanged.
    ExpectRect(Bounds(square), 0, 0, 10, 10);

    EXPECT_EQ(HIShapeOffset(copy, 3, -2), 0);
    ExpectRect(Bounds(copy), 8, 3, 5, 5);
    // The square now spans 8 to 13 across, so 8.5 lies inside and 7.5 just left of it.
    CGPoint inside = CGPointMake(8.5, 3.5);
    CGPoint outside = CGPointMake(7.5, 3.5);
    EXPECT_TRUE(HIShapeContainsPoint(copy, &inside));
    EXPECT_FALSE(HIShapeContainsPoint(copy, &outside));
    EXPECT_EQ(CFGetTypeID(copy), HIShapeGetTypeID());
}

TEST(HIShapeTest, EmptyShapes)
{
    Ref<HIMutableShapeRef> shape(Mutable(0, 0, 10, 10));
    Ref<HIShapeRef> far(Fixed(50, 50, 5, 5));
    EXPECT_FALSE(HIShapeIsEmpty(shape));
    // Shapes that do not meet are no error: the call succeeds and leaves an empty shape, whose
    // bounds are all zero and keep no old position.
    EXPECT_EQ(HIShapeIntersect(shape, far, shape), 0);
    EXPECT_TRUE(HIShapeIsEmpty(shape));
    ExpectRect(Bounds(shape), 0, 0, 0, 0);

    // Rectangles covering no pixel, and rectangles that are not numbers.
    for (const CGRect& r : {CGRectMake(1, 1, 0, 5), CGRectMake(1, 1, 5, 0), CGRectMake(NAN, 0, 5, 5),
                            CGRectMake(0, 0, INFINITY, 5)})
    {
        Ref<HIShapeRef> s(HIShapeCreateWithRect(&r));
        EXPECT_TRUE(HIShapeIsEmpty(s));
    }
    // A missing rectangle still gives a shape, an empty one, whereas a missing shape is refused
    // with -50 below.
    Ref<HIShapeRef> none(HIShapeCreateWithRect(nullptr));
    EXPECT_TRUE(HIShapeIsEmpty(none));
    Ref<HIMutableShapeRef> fresh(HIShapeCreateMutable());
    EXPECT_TRUE(HIShapeIsEmpty(fresh));
    EXPECT_EQ(HIShapeUnion(nullptr, far, fresh), -50);
    EXPECT_EQ(HIShapeOffset(nullptr, 1, 1), -50);
}

TEST(HIShapeTest, FractionalRectanglesCoverEveryPixelTheyTouch)
{
    struct Case
    {
        CGRect rect;
        CGRect pixels;
    };
    // Low edges round down and high edges up. 0.5 to 2.5 becomes 0 to 3, and -1.5 to -0.5 becomes
    // -2 to 0, so negative edges round away from zero on the low side. Negative sizes are first
    // turned round: 4 with width -2 covers 2 to 4.
    const Case cases[] = {
        {CGRectMake(0.5, 0.5, 2, 2), CGRectMake(0, 0, 3, 3)},
        {CGRectMake(-1.5, 2.25, 1, 0.5), CGRectMake(-2, 2, 2, 1)},
        {CGRectMake(4, 4, -2, -2), CGRectMake(2, 2, 2, 2)},
        {CGRectMake(3, 3, 0.1, 0.1), CGRectMake(3, 3, 1, 1)},
    };
    for (const Case& c : cases)
    {
        Ref<HIShapeRef> s(HIShapeCreateWithRect(&c.rect));
        CGRect b = Bounds(s);
        EXPECT_TRUE(CGRectEqualToRect(b, c.pixels)) << c.rect.origin.x << "," << c.rect.origin.y;
    }

    // A fractional offset widens to whole pixels as well.
    Ref<HIMutableShapeRef> shape(Mutable(0, 0, 2, 2));
    EXPECT_EQ(HIShapeOffset(shape, 0.5, -0.5), 0);
    // Across, 0.5 to 2.5 widens to 0 to 3; down, -0.5 to 1.5 widens to -1 to 2. The 2 x 2 square
    // therefore grows to 3 x 3.
    ExpectRect(Bounds(shape), 0, -1, 3, 3);
}

TEST(HIShapeTest, CopiesAreIndependent)
{
    Ref<HIMutableShapeRef> shape(Mutable(0, 0, 10, 10));
    Ref<HIMutableShapeRef> copy(HIShapeCreateMutableCopy(shape));
    // Independence is tested both ways: first the original moves and the copy stays, then the copy
    // is emptied and the original stays.
    EXPECT_EQ(HIShapeOffset(shape, 100, 100), 0);
    ExpectRect(Bounds(copy), 0, 0, 10, 10);
    ExpectRect(Bounds(shape), 100, 100, 10, 10);
    EXPECT_EQ(HIShapeSetEmpty(copy), 0);
    EXPECT_TRUE(HIShapeIsEmpty(copy));
    EXPECT_FALSE(HIShapeIsEmpty(shape));
}

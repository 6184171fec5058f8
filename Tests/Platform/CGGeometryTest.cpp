// Affine transforms and rectangle helpers.

#include <gtest/gtest.h>

#include <CoreGraphics/CoreGraphics.h>

namespace {

// Checks transform and rectangle arithmetic against values worked out by hand, with no context
// involved. A point maps to (a*x + c*y + tx, b*x + d*y + ty), so the order of two combined
// transforms shows in the result. Transforms are compared member by member with a tolerance of a
// few rounding steps, and rectangles exactly.
void ExpectTransform(CGAffineTransform t, CGAffineTransform expected)
{
    EXPECT_DOUBLE_EQ(t.a, expected.a);
    EXPECT_DOUBLE_EQ(t.b, expected.b);
    EXPECT_DOUBLE_EQ(t.c, expected.c);
    EXPECT_DOUBLE_EQ(t.d, expected.d);
    EXPECT_DOUBLE_EQ(t.tx, expected.tx);
    EXPECT_DOUBLE_EQ(t.ty, expected.ty);
}

TEST(CGAffineTransformTest, ConcatAppliesTheFirstTransformFirst)
{
    CGAffineTransform scale = CGAffineTransformMakeScale(2, 3);
    CGAffineTransform move = CGAffineTransformMakeTranslation(10, 20);
    // Scaling first takes (1, 1) to (2, 3), and the move then gives (12, 23).
    CGPoint p = CGPointApplyAffineTransform(CGPointMake(1, 1), CGAffineTransformConcat(scale, move));
    EXPECT_DOUBLE_EQ(p.x, 12);
    EXPECT_DOUBLE_EQ(p.y, 23);
    // Moving first gives (11, 21), which scales to (22, 63).
    p = CGPointApplyAffineTransform(CGPointMake(1, 1), CGAffineTransformConcat(move, scale));
    EXPECT_DOUBLE_EQ(p.x, 22);
    EXPECT_DOUBLE_EQ(p.y, 63);
    // Translate and Scale put the new step before the transform, as a context's CTM calls do.
    ExpectTransform(CGAffineTransformTranslate(scale, 10, 20), CGAffineTransformMake(2, 0, 0, 3, 20, 60));
    // The scale acts before the move, so 10 and 20 stay as they are; in the line above the move is
    // itself scaled, to 20 and 60.
    ExpectTransform(CGAffineTransformScale(move, 2, 3), CGAffineTransformMake(2, 0, 0, 3, 10, 20));
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGAffineTransformIdentity));
}

TEST(CGAffineTransformTest, InvertUndoesTheTransformAndLeavesSingularOnesAlone)
{
    // The determinant is 2*3 - 1*(-1) = 7, so an inverse exists.
    CGAffineTransform t = CGAffineTransformMake(2, 1, -1, 3, 5, -7);
    CGAffineTransform product = CGAffineTransformConcat(t, CGAffineTransformInvert(t));
    ExpectTransform(product, CGAffineTransformIdentity);
    // The determinant is 1*4 - 2*2 = 0. There is no inverse, and the input comes back unchanged.
    CGAffineTransform singular = CGAffineTransformMake(1, 2, 2, 4, 1, 1);
    ExpectTransform(CGAffineTransformInvert(singular), singular);
}

TEST(CGAffineTransformTest, SizesIgnoreTheTranslationAndRectanglesTakeTheBoundingBox)
{
    CGAffineTransform t = CGAffineTransformMake(1, 0, 0, -1, 0, 50);
    CGSize size = CGSizeApplyAffineTransform(CGSizeMake(4, 2), t);
    EXPECT_DOUBLE_EQ(size.width, 4);
    EXPECT_DOUBLE_EQ(size.height, -2);
    // The edges y 2 and 5 map to 48 and 45, so the result starts at 45 and its height stays
    // positive, unlike the size above.
    CGRect r = CGRectApplyAffineTransform(CGRectMake(1, 2, 4, 3), t);
    EXPECT_TRUE(CGRectEqualToRect(r, CGRectMake(1, 45, 4, 3)));
}

TEST(CGRectTest, HelpersStandardiseAndIntersect)
{
    // The negative size reaches back from (10, 10) to (6, 4).
    CGRect r = CGRectMake(10, 10, -4, -6);
    EXPECT_DOUBLE_EQ(CGRectGetMinX(r), 6);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(r), 10);
    EXPECT_DOUBLE_EQ(CGRectGetWidth(r), 4);
    EXPECT_TRUE(CGRectEqualToRect(CGRectIntersection(CGRectMake(0, 0, 10, 10), CGRectMake(5, 5, 10, 10)),
                                  CGRectMake(5, 5, 5, 5)));
    // Rectangles that do not meet give the null rectangle, which a union then ignores.
    EXPECT_TRUE(CGRectIsNull(CGRectIntersection(CGRectMake(0, 0, 1, 1), CGRectMake(5, 5, 1, 1))));
    EXPECT_TRUE(CGRectIsEmpty(CGRectZero));
    EXPECT_TRUE(CGRectEqualToRect(CGRectUnion(CGRectNull, CGRectMake(1, 1, 2, 2)), CGRectMake(1, 1, 2, 2)));
    // Rounding goes outwards: 0.5 to 1.5 becomes 0 to 2.
    EXPECT_TRUE(CGRectEqualToRect(CGRectIntegral(CGRectMake(0.5, 0.5, 1, 1)), CGRectMake(0, 0, 2, 2)));
    EXPECT_TRUE(CGRectContainsPoint(CGRectMake(0, 0, 2, 2), CGPointMake(1, 1)));
    // The upper edges do not belong to the rectangle, so x 2 is outside.
    EXPECT_FALSE(CGRectContainsPoint(CGRectMake(0, 0, 2, 2), CGPointMake(2, 1)));
}

} // namespace

/*
 * Checks the integer geometry types: points, sizes, vectors and rectangles. A rectangle has a
 * position and a size, its right and bottom edges lie outside it, and building one from two corner
 * points includes both corners. The larger test is a table for intersection, subtraction and
 * normalizing, compared through one helper.
 */
#include "Vantry/Core/C2DRectangle.h"

#include <gtest/gtest.h>

using namespace Vantry::Core;

namespace {

void ExpectRect(const C2DRectangle& r, int x, int y, int width, int height)
{
    // Compares the rectangle as a whole and prints its four values, so a failure shows more than a
    // false comparison.
    EXPECT_EQ(r, C2DRectangle(x, y, width, height))
        << "got (" << r.GetX() << ", " << r.GetY() << ", " << r.GetWidth() << ", " << r.GetHeight() << ")";
}

} // namespace

TEST(Geometry, ConstructionFromCorners)
{
    ExpectRect(C2DRectangle(C2DPoint(2, 3), C2DPoint(2, 3)), 2, 3, 1, 1);
    // Both corners belong to the rectangle: from x 1 to 4 is 4 - 1 + 1 = 4 wide, and y 1 to 2 is 2
    // high. A single point therefore gives 1 by 1.
    ExpectRect(C2DRectangle(C2DPoint(1, 1), C2DPoint(4, 2)), 1, 1, 4, 2);
    ExpectRect(C2DRectangle(C2DPoint(5, 6), C2DSize(7, 8)), 5, 6, 7, 8);
    EXPECT_EQ(C2DRectangle(1, 2, 3, 4).GetTopLeft(), C2DPoint(1, 2));
    EXPECT_EQ(C2DRectangle(1, 2, 3, 4).GetSize(), C2DSize(3, 4));
}

TEST(Geometry, ValuesAndComparisons)
{
    C2DPoint p(1, 2);
    p += C2DVector(3, -5);
    EXPECT_EQ(p, C2DPoint(4, -3));
    EXPECT_TRUE(p != C2DPoint(4, 3));
    EXPECT_TRUE(C2DSize(1, 2) != C2DSize(1, 3));
    EXPECT_FALSE(C2DSize(1, 2) != C2DSize(1, 2));
    C2DVector v(2, -7);
    v.Negate();
    EXPECT_EQ(v, C2DVector(-2, 7));
    EXPECT_TRUE(v != C2DVector(-2, 6));

    C2DRectangle r(1, 1, 5, 5);
    r.Offset(C2DVector(-1, 2));
    ExpectRect(r, 0, 3, 5, 5);
    EXPECT_TRUE(C2DRectangle(0, 0, 0, 5).IsEmpty());
    // A negative extent counts as empty just like zero, and one such side is enough.
    EXPECT_TRUE(C2DRectangle(0, 0, 5, -1).IsEmpty());
    EXPECT_FALSE(C2DRectangle(0, 0, 1, 1).IsEmpty());

    CDoublePair pair;
    SetDoublePair(pair, 1.5, -2.5);
    EXPECT_DOUBLE_EQ(pair.x, 1.5);
    EXPECT_DOUBLE_EQ(pair.y, -2.5);
}

TEST(Geometry, PointInsideUsesExclusiveEdges)
{
    const C2DRectangle r(0, 0, 10, 10);
    EXPECT_TRUE(C2DPoint(0, 0).IsInside(r));
    // A width of 10 from x 0 covers 0 to 9, so 9 is the last point inside and 10 is already out.
    EXPECT_TRUE(C2DPoint(9, 9).IsInside(r));
    EXPECT_FALSE(C2DPoint(10, 0).IsInside(r));
    EXPECT_FALSE(C2DPoint(0, 10).IsInside(r));
    EXPECT_FALSE(C2DPoint(-1, 5).IsInside(r));
    // An empty rectangle does not even contain its own top left point.
    EXPECT_FALSE(C2DPoint(0, 0).IsInside(C2DRectangle(0, 0, 0, 0)));
}

TEST(Geometry, IntersectSubtractNormalizeTable)
{
    enum class Op { Intersect, Subtract, Normalize };
    // Intersect takes the larger left and top edges and limits a negative extent to zero. For the
    // rectangle at 20, 20 the width would be 10 - 20, so it becomes 0 but the position stays 20,
    // 20. Normalize rows leave b at its default, as it is not used.
    const struct {
        Op op;
        C2DRectangle a;
        C2DRectangle b;
        C2DRectangle expected;
    } cases[] = {
        { Op::Intersect, { 0, 0, 10, 10 }, { 5, 5, 10, 10 }, { 5, 5, 5, 5 } },
        { Op::Intersect, { 0, 0, 10, 10 }, { 2, 3, 4, 5 }, { 2, 3, 4, 5 } },
        { Op::Intersect, { 0, 0, 10, 10 }, { 20, 20, 5, 5 }, { 20, 20, 0, 0 } },
        { Op::Intersect, { 0, 0, 10, 10 }, { 10, 0, 5, 5 }, { 10, 0, 0, 5 } },
        { Op::Intersect, { 5, 5, 10, 10 }, { 0, 0, 10, 10 }, { 5, 5, 5, 5 } },
        // Bottom, top, right and left parts cut.
        { Op::Subtract, { 0, 0, 10, 10 }, { 0, 5, 10, 10 }, { 0, 0, 10, 5 } },
        { Op::Subtract, { 0, 0, 10, 10 }, { -1, -4, 12, 7 }, { 0, 3, 10, 7 } },
        { Op::Subtract, { 0, 0, 10, 10 }, { 6, 0, 4, 10 }, { 0, 0, 6, 10 } },
        { Op::Subtract, { 0, 0, 10, 10 }, { -2, -2, 5, 20 }, { 3, 0, 7, 10 } },
        // Covered entirely: empty.
        { Op::Subtract, { 0, 0, 10, 10 }, { -5, -5, 30, 30 }, { 0, 25, 10, 0 } },
        { Op::Subtract, { 0, 0, 10, 10 }, { 0, 0, 10, 10 }, { 0, 10, 10, 0 } },
        // Results that would not be one rectangle: unchanged.
        { Op::Subtract, { 0, 0, 10, 10 }, { 2, 2, 3, 3 }, { 0, 0, 10, 10 } },
        { Op::Subtract, { 0, 0, 10, 10 }, { 0, 3, 10, 2 }, { 0, 0, 10, 10 } },
        { Op::Subtract, { 0, 0, 10, 10 }, { 8, 8, 5, 5 }, { 0, 0, 10, 10 } },
        { Op::Subtract, { 0, 0, 10, 10 }, { 0, 20, 10, 5 }, { 0, 0, 10, 10 } },
        { Op::Subtract, { 0, 0, 10, 10 }, { 0, 10, 10, 5 }, { 0, 0, 10, 10 } },
        { Op::Normalize, { 10, 10, -4, 5 }, {}, { 6, 10, 4, 5 } },
        { Op::Normalize, { 10, 10, 4, -5 }, {}, { 10, 5, 4, 5 } },
        { Op::Normalize, { 1, 2, 3, 4 }, {}, { 1, 2, 3, 4 } },
    };
    int row = 0;
    for (const auto& c : cases) {
        // Failures are reported from the same line in the helper, so the row index is what tells
        // the cases apart.
        SCOPED_TRACE(row++);
        // Subtract and Normalize change the object in place, so they work on a copy of the
        // constant row. Intersection returns a new rectangle.
        C2DRectangle result = c.a;
        switch (c.op) {
        case Op::Intersect:
            result = c.a.Intersection(c.b);
            break;
        case Op::Subtract:
            // A cut is made only when b spans the full width or height and reaches an edge. With b
            // at y -4 and 7 high, rows 0 to 2 go, leaving y 3 and height 7. A full cover acts as a
            // cut from the top: b's bottom edge at 25 becomes the new y, with height 0. A band
            // through the middle would leave two pieces, so nothing changes.
            result.Subtract(c.b);
            break;
        case Op::Normalize:
            // A negative width moves the left edge by that amount and flips the sign: x 10 with
            // width -4 becomes x 6 with width 4.
            result.Normalize();
            break;
        }
        ExpectRect(result, c.expected.GetX(), c.expected.GetY(), c.expected.GetWidth(), c.expected.GetHeight());
    }
}

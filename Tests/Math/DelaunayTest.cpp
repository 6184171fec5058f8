/*
 * Builds triangulations from flat x, y lists and checks the index arrays that come out. Several
 * tests hand the result to one shared helper that tests the rules of a Delaunay triangulation
 * instead of a stored answer, so it serves random sets as well as fixed ones. Inputs that can make
 * no triangle go to a second helper, which expects empty lists. The overflow test uses neither
 * rule set in full: the predicates themselves overflow there, so it checks sizes and index bounds.
 */
#include "Vantry/Math/DelaunayTriangulation.h"
#include "Support/NonFinite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using Vantry::Math::DelaunayTriangulation;
using Index = DelaunayTriangulation::Index;

namespace {

// In the opposite array this value marks a half-edge on the hull, where no second triangle shares
// the edge.
constexpr Index kNone = DelaunayTriangulation::kNone;

// Point i occupies entries 2i and 2i + 1. The access is unchecked, so i must be below half the
// size of the list.
DelaunayTriangulation::SPoint PointOf(const std::vector<double>& coordinates, Index i)
{
    return {coordinates[2 * i], coordinates[2 * i + 1]};
}

// Steps to the next corner within the same group of three and wraps at its end: 3 gives 3 - 0 + 1
// = 4, and 5 gives 5 - 2 + 0 = 3.
Index NextHalfEdge(Index e)
{
    return e - e % 3 + (e + 1) % 3;
}

// Points that the triangulation left out appear in no triangle, so the size of this set is the
// number of points actually connected.
std::set<Index> UsedPoints(const DelaunayTriangulation& triangulation)
{
    const std::vector<Index>& triangles = triangulation.GetTriangles();
    return std::set<Index>(triangles.begin(), triangles.end());
}

// The half-edge structure is consistent, every triangle is oriented the same way, the
// hull list walks the hull half-edges, and no used point lies inside a circumcircle.
void ExpectDelaunay(const std::vector<double>& coordinates, const DelaunayTriangulation& triangulation)
{
    const std::vector<Index>& triangles = triangulation.GetTriangles();
    const std::vector<Index>& opposite = triangulation.GetOpposite();
    // A failed ASSERT leaves this helper alone, not the calling test. It is used where later lines
    // would otherwise index out of range.
    ASSERT_EQ(triangles.size() % 3, 0u);
    ASSERT_EQ(opposite.size(), triangles.size());

    Index hullEdges = 0;
    for (Index e = 0; e < opposite.size(); ++e)
    {
        if (opposite[e] == kNone)
        {
            ++hullEdges;
            continue;
        }
        ASSERT_LT(opposite[e], opposite.size());
        EXPECT_EQ(opposite[opposite[e]], e);
        // The half-edge after the opposite one starts where the opposite one ends, and that must
        // be the start of e.
        EXPECT_EQ(triangles[e], triangles[NextHalfEdge(opposite[e])]) << "opposite half-edges run the other way";
    }

    // Left-out points must not count as m. For the unit square m = 4 and h = 4 give 8 - 4 - 2 = 2
    // triangles.
    const std::set<Index> used = UsedPoints(triangulation);
    // Euler: 2m - h - 2 triangles for m points of which h on the hull.
    EXPECT_EQ(triangles.size() / 3, 2 * used.size() - hullEdges - 2);

    // The hull list walks exactly the hull half-edges.
    const std::vector<Index>& next = triangulation.GetHullSuccessors();
    const std::vector<Index>& hullEdge = triangulation.GetHullEdges();
    Index walked = 0;
    // The hull lists are indexed by point, not by half-edge. The first step reads them before any
    // test, so the triangulation must have triangles. A walk that never returns to its start ends
    // after hullEdges + 1 steps, and the count below then fails.
    Index point = triangulation.GetHullStart();
    do
    {
        const Index e = hullEdge[point];
        ASSERT_LT(e, opposite.size());
        EXPECT_EQ(opposite[e], kNone);
        EXPECT_EQ(triangles[e], point);
        EXPECT_EQ(triangles[NextHalfEdge(e)], next[point]);
        point = next[point];
        ++walked;
    } while (point != triangulation.GetHullStart() && walked <= hullEdges);
    EXPECT_EQ(walked, hullEdges);

    for (Index t = 0; t < triangles.size(); t += 3)
    {
        const auto a = PointOf(coordinates, triangles[t]);
        const auto b = PointOf(coordinates, triangles[t + 1]);
        const auto c = PointOf(coordinates, triangles[t + 2]);
        // The sign convention is the one in which (0,0), (0,1), (1,0) is not negative. Zero passes
        // too, so a triangle flattened by rounding is accepted.
        EXPECT_GE(DelaunayTriangulation::Orient(a, b, c), 0) << "triangle " << t / 3;
        for (const Index i : used)
        {
            const auto d = PointOf(coordinates, i);
            // A negative value means inside. The small absolute tolerance absorbs rounding for
            // co-circular points and for the triangle's own corners, which are among the points
            // tested.
            EXPECT_GE(DelaunayTriangulation::InCircle(a, b, c, d), -1e-9) << "point " << i << " in triangle " << t / 3;
        }
    }
}

void ExpectEmpty(const DelaunayTriangulation& triangulation)
{
    EXPECT_TRUE(triangulation.GetTriangles().empty());
    EXPECT_TRUE(triangulation.GetOpposite().empty());
    EXPECT_TRUE(triangulation.GetHullPredecessors().empty());
    EXPECT_TRUE(triangulation.GetHullSuccessors().empty());
    EXPECT_TRUE(triangulation.GetHullEdges().empty());
}

// Compares exact index lists, so the order of triangles and the corner each one starts with
// matter. In the square both diagonals satisfy the circle rule; the expected lists fix the one
// from point 0 to point 2.
TEST(DelaunayTest, SmallExamples)
{
    struct SCase
    {
        const char* label;
        std::vector<double> coordinates;
        std::vector<Index> triangles;
    };
    const SCase cases[] = {
        {"seeds swapped by orientation", {0, 0, 1, 0, 0, 1}, {0, 2, 1}},
        {"seeds in order", {0, 0, 0, 1, 1, 0}, {0, 1, 2}},
        {"unit square, co-circular, no flip", {0, 0, 1, 0, 1, 1, 0, 1}, {0, 2, 1, 0, 3, 2}},
    };
    for (const SCase& c : cases)
    {
        const DelaunayTriangulation triangulation(c.coordinates);
        EXPECT_EQ(triangulation.GetTriangles(), c.triangles) << c.label;
        ExpectDelaunay(c.coordinates, triangulation);
    }
}

// Covers too few points, too few distinct places, points on one line, and too few points once
// non-finite ones are dropped: the last case has four points, of which (0, 0) and (1, 0) remain.
TEST(DelaunayTest, InputsWithoutTriangleGiveEmptyOutputs)
{
    const std::pair<const char*, std::vector<double>> cases[] = {
        {"no point", {}},
        {"one point", {1, 2}},
        {"two points", {0, 0, 1, 1}},
        {"one place", {3, 3, 3, 3, 3, 3, 3, 3}},
        {"collinear", {0, 0, 1, 1, 2, 2, 3, 3, 5, 5, -1, -1}},
        {"collinear and vertical", {0, 0, 0, 1, 0, 2}},
        {"two finite points", {0, 0, kNaN, 1, 1, 0, kInf, 2}},
    };
    for (const auto& [label, coordinates] : cases)
    {
        SCOPED_TRACE(label);
        const DelaunayTriangulation triangulation(coordinates);
        ExpectEmpty(triangulation);
    }
}

// Exact duplicates and points within 2^-52 (inclusive) of an earlier one or of a seed are
// left out; a point just beyond that is kept.
TEST(DelaunayTest, CoincidentPointsAreLeftOut)
{
    const double eps = 2.220446049250313e-16;
    const std::vector<double> base{0, 0, 4, 0, 4, 4, 0, 4, 1, 3, 3, 1};
    // In double arithmetic 4 - 1e-20 is 4, and 3 + eps rounds back to 3, while 1 - eps is exact.
    // The last case therefore differs from (3, 1) by exactly eps in y, which tests the inclusive
    // limit.
    const std::pair<const char*, std::vector<double>> extras[] = {
        {"duplicate of a corner", {4, 4}},
        {"duplicate of an inner point", {1, 3}},
        {"within 1e-20 of each point", {1e-20, 4 - 1e-20}},
        {"epsilon away in both coordinates", {3 + eps, 1 - eps}},
    };
    // Four corners on the hull and two inner points give 2 * 6 - 4 - 2 = 6 triangles. An extra
    // coincident point must not change that.
    const Index baseTriangles = DelaunayTriangulation(base).GetTriangles().size();
    for (const auto& [label, extra] : extras)
    {
        SCOPED_TRACE(label);
        std::vector<double> coordinates = base;
        coordinates.insert(coordinates.end(), extra.begin(), extra.end());
        const DelaunayTriangulation triangulation(coordinates);
        EXPECT_EQ(UsedPoints(triangulation).size(), base.size() / 2);
        EXPECT_EQ(triangulation.GetTriangles().size(), baseTriangles);
        ExpectDelaunay(coordinates, triangulation);
    }

    std::vector<double> apart = base;
    apart.insert(apart.end(), {2, 2 + 1e-9});
    const DelaunayTriangulation triangulation(apart);
    EXPECT_EQ(UsedPoints(triangulation).size(), apart.size() / 2);
    ExpectDelaunay(apart, triangulation);
}

// One non-finite coordinate is enough to drop a point. The remaining points keep their input
// indices, so the expected set has gaps.
TEST(DelaunayTest, NonFinitePointsAreLeftOut)
{
    std::vector<double> coordinates{0, 0, kNaN, 0, 5, 0, 1, kInf, 5, 5, -kInf, -kInf, 0, 5, 2, 3, kNaN, kNaN};
    const DelaunayTriangulation triangulation(coordinates);
    EXPECT_EQ(UsedPoints(triangulation), (std::set<Index>{0, 2, 4, 6, 7}));
    ExpectDelaunay(coordinates, triangulation);
}

TEST(DelaunayTest, SeedIsNearestTheTrueMiddleOfNegativePoints)
{
    // The middle of the box is (-95, -95); (-96, -95) is nearest to it.
    const std::vector<double> coordinates{-100, -100, -90, -90, -100, -90, -96, -95};
    const DelaunayTriangulation triangulation(coordinates);
    ASSERT_FALSE(triangulation.GetTriangles().empty());
    // The first entry of the triangle list is the first seed. If the upper bounds of the box
    // started at 0, its middle would be (-50, -50) and point 1 would be chosen instead.
    EXPECT_EQ(triangulation.GetTriangles()[0], 3u);
    ExpectDelaunay(coordinates, triangulation);
}

TEST(DelaunayTest, HashKeyOfTheCentreIsZero)
{
    // The seed circumcentre of this triangle is (0.5, 0.5).
    const std::vector<double> coordinates{0, 0, 1, 0, 0, 1};
    const DelaunayTriangulation triangulation(coordinates);
    // The centre has no direction from itself, yet its key must still be a usable index.
    EXPECT_EQ(triangulation.HashKey(0.5, 0.5), 0u);
    EXPECT_LT(triangulation.HashKey(0.5, 7), 2u);
}

TEST(DelaunayTest, LinkingPastTheEndThrows)
{
    const std::vector<double> coordinates{0, 0, 1, 0, 0, 1};
    DelaunayTriangulation triangulation(coordinates);
    // Three half-edges exist here, so index 4 is refused and index 3 appends.
    const Index size = triangulation.GetOpposite().size();
    try
    {
        triangulation.LinkHalfEdges(size + 1, kNone);
        FAIL() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Cannot link edge");
    }
    // The first index is valid, so the error must come from the check of the second.
    EXPECT_THROW(triangulation.LinkHalfEdges(0, size + 1), std::runtime_error);
    triangulation.LinkHalfEdges(size, kNone);
    EXPECT_EQ(triangulation.GetOpposite().size(), size + 1) << "the index at the end appends";
}

// Random sets: uniform in a flat box (flips reach hull edges while the hull is being
// rewired around a new point), on a coarse grid (many co-circular and collinear points,
// duplicates) and on a circle.
TEST(DelaunayTest, RandomSetsAreDelaunay)
{
    // The fixed seed makes the engine repeat its sequence; the distributions may still turn it
    // into different values on another standard library.
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> grid(0, 9);
    for (int round = 0; round < 12; ++round)
    {
        // Counts run from 3 to 278. The grid has 100 places, so its rounds with 103 points or more
        // must contain duplicates.
        const int count = 3 + round * 25;
        std::vector<double> coordinates;
        for (int i = 0; i < count; ++i)
        {
            switch (round % 3)
            {
            case 0:
                coordinates.push_back(unit(random) * 1000);
                coordinates.push_back(unit(random) * 0.001);
                break;
            case 1:
                coordinates.push_back(grid(random));
                coordinates.push_back(grid(random));
                break;
            default:
            {
                const double angle = unit(random) * 3.141592653589793;
                coordinates.push_back(std::cos(angle));
                coordinates.push_back(std::sin(angle));
            }
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        const DelaunayTriangulation triangulation(coordinates);
        ASSERT_FALSE(triangulation.GetTriangles().empty());
        ExpectDelaunay(coordinates, triangulation);
    }
}

} // namespace

// Coordinates whose in-circle and orientation tests overflow to infinity or NaN: every
// triangulation ends, within the triangles its points can make, or with empty outputs.
TEST(DelaunayTest, PointsWhoseTestsOverflowEndWithinTheirBound)
{
    std::mt19937 random(182);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(60, 300);
    for (int round = 0; round < 200; ++round)
    {
        // Sets have 5 to 16 points, with finite coordinates below 1e300 in size.
        const Index n = 5 + static_cast<Index>(round % 12);
        std::vector<double> coordinates;
        for (Index i = 0; i < 2 * n; ++i)
            coordinates.push_back(unit(random) * std::pow(10.0, exponent(random)));
        const DelaunayTriangulation triangulation(coordinates);
        const std::vector<Index>& triangles = triangulation.GetTriangles();
        if (triangles.empty())
        {
            ExpectEmpty(triangulation);
            continue;
        }
        // The bound is Euler's count with the smallest hull, h = 3: 2n - 3 - 2.
        EXPECT_LE(triangles.size() / 3, 2 * n - 5) << round;
        EXPECT_EQ(triangulation.GetOpposite().size(), triangles.size()) << round;
        for (const Index i : triangles)
            EXPECT_LT(i, n) << round;
    }
}

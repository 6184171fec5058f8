/*
 * Checks lookup tables in memory: how x becomes a position, how the guards repeat the end points,
 * and what the nearest, linear and spline interpolators return. The typed tests run for every type
 * in LookupTableTypes and state what these share, while the plain tests give worked values for one
 * interpolator at a time. Behind the expected numbers stands the scale, (count - 1) / (max - min),
 * which turns x - min into a position counted in points.
 */
#include "Math/LookupTableTestSupport.h"

#include "Vantry/Core/TLookupTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Vantry::Core;
using VantryTest::Storage;

namespace {

template <class L>
class LookupTableTest : public testing::Test
{
};

TYPED_TEST_SUITE(LookupTableTest, VantryTest::LookupTableTypes);

} // namespace

TYPED_TEST(LookupTableTest, ClampsAndMapsNaNToTheEnds)
{
    using T = typename TypeParam::ValueType;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const T inf = std::numeric_limits<T>::infinity();
    TypeParam table;
    VantryTest::FillTable(table, 10, 40, {3, 7, 1, 5});
    // Four points over [10, 40] give 3 / 30.
    EXPECT_EQ(table.GetScale(), T(0.1));

    // NaN compares false with every number, so the way a clamp is written decides where NaN lands.
    // It has to be point 0, as for any x up to min.
    for (T x : {nan, T(10), T(9.99), T(-1e30), -inf})
        EXPECT_EQ(table.GetValue(x), T(3)) << x;
    // The position at max is 30 times a rounded 0.1, which may miss 3 by a little, hence the
    // tolerance.
    for (T x : {T(40), T(40.01), T(1e30), inf})
        EXPECT_NEAR(table.GetValue(x), T(5), 1e-5) << x;

    // Positions handed to Lookup directly are clamped the same way.
    EXPECT_EQ(table.Lookup(nan), T(3));
    EXPECT_EQ(table.Lookup(T(-7)), T(3));
    EXPECT_EQ(table.Lookup(T(1e9)), T(5));
}

TYPED_TEST(LookupTableTest, EmptyAndSingleValueTables)
{
    using T = typename TypeParam::ValueType;
    TypeParam table;
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(Storage(table), std::vector<T>(TypeParam::kGuards, T(0)));
    for (T x : {T(0), T(-3), T(8), std::numeric_limits<T>::quiet_NaN()})
        EXPECT_EQ(table.GetValue(x), T(0));

    // A negative count is an empty table.
    table.SetCount(-4);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetValue(T(1)), T(0));

    // One point gives the scale 0 / (6 - 2) = 0, so x = 100 becomes position 98 * 0 = 0 and reads
    // the only point.
    VantryTest::FillTable(table, 2, 6, {4.5});
    EXPECT_EQ(table.GetScale(), T(0));
    EXPECT_EQ(Storage(table), std::vector<T>(1 + TypeParam::kGuards, T(4.5)));
    for (T x : {T(0), T(2), T(4), T(6), T(100), std::numeric_limits<T>::quiet_NaN()})
        EXPECT_EQ(table.GetValue(x), T(4.5));
}

TYPED_TEST(LookupTableTest, GuardsFollowTheEndPoints)
{
    using T = typename TypeParam::ValueType;
    constexpr int lead = TypeParam::kLeadingGuards;
    TypeParam table;
    VantryTest::FillTable(table, 0, 3, {1, 2, 3, 4});
    // The expected layout is the leading guards equal to the first point, then the points, then
    // the trailing guards equal to the last. The guard counts come from the type because they may
    // differ between interpolators.
    std::vector<T> expected(lead, T(1));
    for (T v : {T(1), T(2), T(3), T(4)})
        expected.push_back(v);
    expected.insert(expected.end(), TypeParam::kTrailingGuards, T(4));
    EXPECT_EQ(Storage(table), expected);

    // Setting an end point through SetAt must renew its guards too, with no call to RestoreGuards.
    table.SetAt(0, T(-8));
    table.SetAt(3, T(9));
    EXPECT_EQ(Storage(table).front(), T(-8));
    EXPECT_EQ(Storage(table).back(), T(9));
    EXPECT_EQ(table.GetAt(0), T(-8));
    EXPECT_EQ(table.GetAt(3), T(9));

    // Points written through the array get their guards back from RestoreGuards.
    table.GetPoints()[0] = T(5);
    table.GetPoints()[3] = T(6);
    table.RestoreGuards();
    EXPECT_EQ(Storage(table).front(), T(5));
    EXPECT_EQ(Storage(table).back(), T(6));
}

TYPED_TEST(LookupTableTest, SetCountKeepsPointsAndTheScaleRule)
{
    using T = typename TypeParam::ValueType;
    TypeParam table;
    VantryTest::FillTable(table, 0, 3, {1, 2, 3, 4});
    table.SetCount(6);
    // Six points over [0, 3] give 5 / 3; the range stays and the scale follows the count.
    EXPECT_EQ(table.GetScale(), T(5) / T(3));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(table.GetAt(k), T(k + 1));

    // While min = max the scale keeps its value; every x reads point 0.
    table.SetMax(T(0));
    // With min = max = 0 the new scale would be 10 / 0. Under the kept 5 / 3, x = 7 would give
    // position 11.7 and clamp to the last point, so reading point 0 takes a rule of its own.
    table.SetCount(11);
    EXPECT_EQ(table.GetScale(), T(5) / T(3));
    EXPECT_EQ(table.GetValue(T(7)), T(1));
    table.SetMax(T(5));
    // Once the range is open again, the scale uses the count set in the meantime: 10 / 5 = 2.
    EXPECT_EQ(table.GetScale(), T(2));
}

TYPED_TEST(LookupTableTest, CopiesAreWholeAndIndependent)
{
    using T = typename TypeParam::ValueType;
    TypeParam table;
    VantryTest::FillTable(table, -1, 1, {2, 8, 4});
    TypeParam copy(table);
    // The source is changed and shrunk after the copy, so storage shared between the two would
    // show up below.
    table.SetAt(0, T(100));
    table.SetCount(1);
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.GetScale(), T(1));
    EXPECT_EQ(Storage(copy).front(), T(2));
    EXPECT_EQ(copy.GetValue(T(0)), T(8));

    TypeParam assigned;
    assigned = copy;
    EXPECT_EQ(Storage(assigned), Storage(copy));
    EXPECT_EQ(assigned.GetValue(T(1)), T(4));
}

TYPED_TEST(LookupTableTest, AnOverflowingScaleStillReadsInsideTheTable)
{
    using T = typename TypeParam::ValueType;
    TypeParam table;
    // 2 divided by the smallest positive T is beyond the largest T and becomes infinity. For x = 1
    // the position is then infinite and clamps to the last point.
    VantryTest::FillTable(table, 0, static_cast<double>(std::numeric_limits<T>::denorm_min()), {6, 7, 8});
    EXPECT_TRUE(std::isinf(table.GetScale()));
    // (x - min) * scale is 0 * inf = NaN at min.
    EXPECT_EQ(table.GetValue(T(0)), T(6));
    EXPECT_EQ(table.GetValue(T(1)), T(8));
}

TEST(LookupTableInterpolators, NearestReadsTheUpperPointHalfway)
{
    CDoubleNearestLookupTable table;
    VantryTest::FillTable(table, 0.0, 3.0, {1, 2, 3, 4});
    // The scale is 1, so x is the position. 0.5 reads point 1 and 2.5 reads point 3; rounding
    // halves to even would read points 0 and 2 instead.
    EXPECT_EQ(table.GetValue(0.5), 2.0);
    EXPECT_EQ(table.GetValue(1.49), 2.0);
    EXPECT_EQ(table.GetValue(2.5), 4.0);
    CFloatNearestLookupTable floats;
    VantryTest::FillTable(floats, 0.0, 3.0, {1, 2, 3, 4});
    EXPECT_EQ(floats.GetValue(1.5f), 3.0f);
}

TEST(LookupTableInterpolators, LinearReadsTheMeanHalfway)
{
    CDoubleLinearLookupTable table;
    VantryTest::FillTable(table, 0.0, 30.0, {1, 3, -5, 9});
    // The scale is 0.1. x = 5 lies halfway between 1 and 3, x = 15 halfway between 3 and -5, and x
    // = 27 is position 2.7: -5 + 0.7 * 14 = 4.8.
    EXPECT_EQ(table.GetValue(5.0), 2.0);
    EXPECT_EQ(table.GetValue(15.0), -1.0);
    EXPECT_NEAR(table.GetValue(27.0), 4.8, 1e-12);
}

TEST(LookupTableInterpolators, SplineWorkedValues)
{
    CDoubleSplineLookupTable rising;
    VantryTest::FillTable(rising, 0.0, 3.0, {0, 10, 20, 30});
    EXPECT_DOUBLE_EQ(rising.GetValue(1.5), 15.0);
    // A cubic from 0 to 10 with slope 0 at its start and slope 10 at its end has the midpoint 5 +
    // (0 - 10) / 8 = 3.75. The flat start agrees with a leading guard that repeats point 0; a
    // straight line would give 5.
    EXPECT_DOUBLE_EQ(rising.GetValue(0.5), 3.75);
    EXPECT_EQ(rising.GetValue(3.0), 30.0);
    CFloatSplineLookupTable risingFloat;
    VantryTest::FillTable(risingFloat, 0.0, 3.0, {0, 10, 20, 30});
    EXPECT_FLOAT_EQ(risingFloat.GetValue(1.5f), 15.0f);
    EXPECT_FLOAT_EQ(risingFloat.GetValue(0.5f), 3.75f);

    CDoubleSplineLookupTable peak;
    VantryTest::FillTable(peak, 0.0, 2.0, {0, 10, 0});
    EXPECT_DOUBLE_EQ(peak.GetValue(0.5), 5.0);
    EXPECT_EQ(peak.GetValue(1.0), 10.0);
    double previous = peak.GetValue(0.0);
    for (int i = 1; i <= 200; ++i)
    {
        const double value = peak.GetValue(i * 0.01);
        EXPECT_LE(value, 10.0);
        if (i <= 100)
            EXPECT_GE(value, previous) << "rises up to the peak";
        else
            EXPECT_LE(value, previous) << "falls after it";
        previous = value;
    }
    // Flat top: the neighbourhood of the peak stays within a hair of it.
    EXPECT_GT(peak.GetValue(0.999), 10.0 - 1e-4);
}

TEST(LookupTableInterpolators, SplineNeverOvershootsAndKeepsConstants)
{
    CDoubleSplineLookupTable constant;
    VantryTest::FillTable(constant, -5.0, 5.0, {2.5, 2.5, 2.5, 2.5, 2.5});
    CDoubleSplineLookupTable steps;
    VantryTest::FillTable(steps, 0.0, 5.0, {0, 1, 1, 5, 6, 40});
    double previous = steps.GetValue(0.0);
    for (int i = 0; i <= 500; ++i)
    {
        EXPECT_EQ(constant.GetValue(-5.0 + i * 0.02), 2.5);
        const double x = i * 0.01;
        const double value = steps.GetValue(x);
        EXPECT_GE(value, previous) << x;
        // The scale of steps is 1, so the whole part of x is the index of the point to its left.
        const int k = static_cast<int>(x);
        EXPECT_GE(value, steps.GetAt(k)) << x;
        // At x = 5 there is no point 6, so the last point is the upper bound as well.
        EXPECT_LE(value, steps.GetAt(k < 5 ? k + 1 : 5)) << x;
        previous = value;
    }
    // The plateau between points 1 and 2 stays flat.
    EXPECT_EQ(steps.GetValue(1.5), 1.0);
}

/*
 * Checks functions that read their value from a table of points, plain and circular, in float and
 * double. A typed suite runs the same registration, storage and cloning tests over each listed
 * class, choosing the setup by the setters a class has. The tests after it fix the details of
 * single classes: how x is rounded, how a circular table shifts, wraps and limits its window, and
 * what remains of an object when a stream is incomplete or malformed.
 */
#include "Math/LookupTableTestSupport.h"
#include "Serialization/TestDataStream.h"

#include "Vantry/Math/TCircularLUTFunction.h"
#include "Vantry/Math/TDeprecatedCircularLUTFunction.h"
#include "Vantry/Math/TLUTFunction.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace Vantry::Math;
using Vantry::Runtime::CreateObjectByClassId;
using Vantry::Serialization::CTypeSerializer;
using Vantry::Serialization::TRuntimeDeSerializer;
using VantryTest::TestDataStream;

namespace {

// The two traits go by member: SetLimit marks a ring, SetOffsetValue a deprecated one. The if
// constexpr branches below need them, as their calls would not compile for the other classes.
template <class F>
constexpr bool kIsRing = requires(F f) { f.SetLimit(0); };
template <class F>
constexpr bool kIsDeprecated = requires(F f) { f.SetOffsetValue(0.0f); };

// Fills the function's table (and a ring's count) with values over [min, max].
template <class F>
void Fill(F& function, double min, double max, const std::vector<double>& values)
{
    // A ring keeps a count of its own, which has to match the number of points in the table.
    if constexpr (kIsRing<F>)
        function.SetCount(static_cast<int>(values.size()));
    VantryTest::FillTable(function.GetTable(), min, max, values);
}

// The range 0 to size - 1 puts point k at x = k. values must not be empty, since size() - 1 is
// unsigned. Fill comes first because SetCount can put the current index back to 0.
template <class F>
F MakeRing(const std::vector<double>& values, int offset, int currentIndex, int limit)
{
    F ring;
    Fill(ring, 0.0, static_cast<double>(values.size() - 1), values);
    ring.SetOffset(offset);
    ring.SetCurrentIndex(currentIndex);
    ring.SetLimit(limit);
    return ring;
}

template <class F>
struct SClass
{
    using Type = F;
    const char* id;
};

template <class C>
class LUTFunctionClassTest : public testing::Test
{
protected:
    using F = typename C::Type;

    // Eight points over [-2, 5] lie 1 apart. A ring's current index 6 and limit 2 give a window
    // that runs over the end of the table.
    static std::unique_ptr<F> MakeSample()
    {
        auto pFunction = std::make_unique<F>();
        Fill(*pFunction, -2.0, 5.0, {4, -1, 2.5, 7, 3, 3, 0, 9});
        if constexpr (kIsRing<F>)
        {
            pFunction->SetOffset(3);
            pFunction->SetCurrentIndex(6);
            pFunction->SetLimit(2);
        }
        if constexpr (kIsDeprecated<F>)
            pFunction->SetOffsetValue(0.75f);
        return pFunction;
    }

    // Samples x from -3.15 to 5.3, past both ends of the sample's range. The NaN line also demands
    // an ordinary number as the result, because two NaNs would not compare equal.
    static void ExpectSameCurve(const IFunction& actual, const IFunction& expected)
    {
        for (int i = -5; i <= 60; ++i)
            EXPECT_EQ(actual.GetValue(-2.5 + i * 0.13), expected.GetValue(-2.5 + i * 0.13)) << i;
        EXPECT_EQ(actual.GetValue(std::nan("")), expected.GetValue(std::nan("")));
    }
};

// Pairs a function class with its class id in one struct, since a typed test gets a single type
// parameter. Tests read the id as TypeParam::kId.
#define VANTRY_LUT_CLASS(F, id)                                                                                        \
    struct S##F : SClass<F>                                                                                            \
    {                                                                                                                  \
        static constexpr const char* kId = id;                                                                         \
    };
VANTRY_LUT_CLASS(CFloatNearestLUTFunction, "{231C870E-FE12-41c6-8C0D-922CA68AD4F4}")
VANTRY_LUT_CLASS(CFloatLinearLUTFunction, "{1AB22102-22F5-45b9-BDAF-54B85C61968F}")
VANTRY_LUT_CLASS(CFloatSplineLUTFunction, "{CBE364D9-829B-4dd4-91B0-69DE39D28923}")
VANTRY_LUT_CLASS(CFloatNearestCircularLUTFunction, "{C33C6CF6-09E7-47A3-BDEA-D6859969022E}")
VANTRY_LUT_CLASS(CFloatLinearCircularLUTFunction, "{1591F27D-516A-4D26-806D-BCAF5444EE31}")
VANTRY_LUT_CLASS(CFloatSplineCircularLUTFunction, "{AAC13163-0B6E-4a60-A1BE-257878A0B336}")
VANTRY_LUT_CLASS(CFloatSplineDeprecatedCircularLUTFunction, "{C2D27847-1FD3-461e-9E92-922EAE3D07E2}")
VANTRY_LUT_CLASS(CDoubleNearestLUTFunction, "{D568469B-FBD0-41d4-AAF7-B66CA0F5B62A}")
VANTRY_LUT_CLASS(CDoubleLinearLUTFunction, "{0DC93898-2AE9-4dea-B435-A1E7D2862B8E}")
VANTRY_LUT_CLASS(CDoubleSplineLUTFunction, "{629B2D7F-DC01-4b8f-807A-404F3C396155}")
VANTRY_LUT_CLASS(CDoubleSplineCircularLUTFunction, "{F659F5AF-E3E2-455d-82B7-F07A47473B31}")
#undef VANTRY_LUT_CLASS

using Classes = testing::Types<SCFloatNearestLUTFunction, SCFloatLinearLUTFunction, SCFloatSplineLUTFunction,
                               SCFloatNearestCircularLUTFunction, SCFloatLinearCircularLUTFunction,
                               SCFloatSplineCircularLUTFunction, SCFloatSplineDeprecatedCircularLUTFunction,
                               SCDoubleNearestLUTFunction, SCDoubleLinearLUTFunction, SCDoubleSplineLUTFunction,
                               SCDoubleSplineCircularLUTFunction>;
TYPED_TEST_SUITE(LUTFunctionClassTest, Classes);

} // namespace

TYPED_TEST(LUTFunctionClassTest, IsRegisteredUnderItsClassId)
{
    using Class = typename TestFixture::F;
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_TRUE((Vantry::Runtime::TStaticFactory<Class, IFunction>::registered));
    EXPECT_STREQ(Class().GetTypeId(), TypeParam::kId);
    std::unique_ptr<IFunction> pMade(CreateObjectByClassId<IFunction>(TypeParam::kId));
    ASSERT_NE(pMade, nullptr);
    const IFunction& made = *pMade;
    EXPECT_EQ(typeid(made), typeid(Class));
    EXPECT_EQ(pMade->GetValue(1.0), 0.0);
}

TYPED_TEST(LUTFunctionClassTest, StoredAndReloadedThroughTheRegistry)
{
    const auto pSource = TestFixture::MakeSample();
    TestDataStream stream;
    ASSERT_TRUE(CTypeSerializer(pSource.get()).Serialize(stream));

    // The deserializer creates the object from the stored type and returns it through pRead; the
    // unique_ptr then has to take ownership.
    IFunction* pRead = nullptr;
    ASSERT_TRUE(TRuntimeDeSerializer<IFunction>(&pRead).DeSerialize(stream));
    const std::unique_ptr<IFunction> pReloaded(pRead);
    ASSERT_NE(pReloaded, nullptr);
    const IFunction& reloaded = *pReloaded;
    EXPECT_EQ(typeid(reloaded), typeid(typename TestFixture::F));
    EXPECT_STREQ(pReloaded->GetTypeId(), TypeParam::kId);
    TestFixture::ExpectSameCurve(*pReloaded, *pSource);
}

TYPED_TEST(LUTFunctionClassTest, CloneIsIndependentOfItsSource)
{
    auto pSource = TestFixture::MakeSample();
    // A second, equal sample supplies the expected curve, because the source is altered and
    // deleted before the comparison. If the clone shared the table, the 100 could show in it.
    const auto pReference = TestFixture::MakeSample();
    const std::unique_ptr<IFunction> pClone(pSource->Clone());
    const IFunction& clone = *pClone;
    EXPECT_EQ(typeid(clone), typeid(typename TestFixture::F));
    pSource->GetTable().SetAt(1, 100);
    pSource.reset();
    TestFixture::ExpectSameCurve(*pClone, *pReference);
}

TEST(LUTFunction, StoresItsTableAsTheChildTable)
{
    CDoubleSplineLUTFunction function;
    Fill(function, 0.0, 100.0, {1.5, -2.0});
    TestDataStream stream;
    ASSERT_TRUE(function.Serialize(stream));
    TestDataStream* pTable = stream.FindChild("table");
    ASSERT_NE(pTable, nullptr);
    size_t size = 0;
    // With a null buffer the call reports just the size: 2 points of 8 bytes make 16.
    EXPECT_TRUE(pTable->ReadDataInto("values", nullptr, size));
    EXPECT_EQ(size, 16u);

    // Without "table" the read fails and the curve stays.
    TestDataStream empty;
    EXPECT_FALSE(function.DeSerialize(empty));
    EXPECT_EQ(function.GetValue(0.0), 1.5);
}

TEST(LUTFunction, FloatClassesRoundXToFloatFirst)
{
    CFloatLinearLUTFunction function;
    Fill(function, 0.0, 1.0, {0, 1});
    // The line from (0, 0) to (1, 1) returns x as the class saw it. 0.1 rounded to float and
    // widened again differs from the double 0.1, which the double class below returns.
    EXPECT_EQ(function.GetValue(0.1), static_cast<double>(0.1f));
    // Just above max as a double, exactly max as a float.
    EXPECT_EQ(function.GetValue(1.0 + 1e-12), 1.0);

    CDoubleLinearLUTFunction doubles;
    Fill(doubles, 0.0, 1.0, {0, 1});
    EXPECT_EQ(doubles.GetValue(0.1), 0.1);
}

TEST(CircularLUTFunction, WrapsOnceWithThePeriodCountMinusOne)
{
    const auto ring = MakeRing<CFloatNearestCircularLUTFunction>({0, 10, 20, 30, 40, 50, 60, 70}, 5, 0, 0);
    EXPECT_EQ(ring.GetTable().GetScale(), 1.0f);
    // The position is x plus offset 5, less the period 8 - 1 = 7 once it reaches that. So x = 2
    // gives 7, which wraps to index 0, and x = 3 gives 8, which wraps to 1. NaN reads the same
    // point as x = 0.
    EXPECT_EQ(ring.GetValue(0.0), 50.0);
    EXPECT_EQ(ring.GetValue(1.0), 60.0);
    EXPECT_EQ(ring.GetValue(2.0), 0.0);
    EXPECT_EQ(ring.GetValue(3.0), 10.0);
    EXPECT_EQ(ring.GetValue(std::nan("")), 50.0);
}

TEST(CircularLUTFunction, ReadsOnlyItsWindow)
{
    const std::vector<double> values{0, 10, 20, 30, 40, 50, 60, 70};
    const auto window = MakeRing<CFloatNearestCircularLUTFunction>(values, 0, 2, 5);
    // The window runs from current index 2 up to but not including limit 5, and positions outside
    // it read the point at the current index. 4.7 is inside and its nearest point is 5, giving 50;
    // 5.0 is outside and gives 20.
    EXPECT_EQ(window.GetValue(4.7), 50.0);
    EXPECT_EQ(window.GetValue(5.0), 20.0);
    EXPECT_EQ(window.GetValue(1.9), 20.0);
    EXPECT_EQ(window.GetValue(2.0), 20.0);

    const auto wrapped = MakeRing<CFloatLinearCircularLUTFunction>(values, 0, 6, 2);
    // This window goes from 6 to the end and on from 0 to 2. 6.5 lies halfway between 60 and 70,
    // 1.5 between 10 and 20, and 3.0 is outside, so it reads 60.
    EXPECT_EQ(wrapped.GetValue(6.5), 65.0);
    EXPECT_EQ(wrapped.GetValue(1.5), 15.0);
    EXPECT_EQ(wrapped.GetValue(3.0), 60.0);
}

TEST(CircularLUTFunction, SetCountKeepsTheTableInStep)
{
    auto ring = MakeRing<CDoubleSplineCircularLUTFunction>({0, 1, 2, 3, 4, 5, 6, 7}, 0, 5, 5);
    ring.SetCount(8);
    EXPECT_EQ(ring.GetCurrentIndex(), 5);
    // Index 5 does not exist among 4 points, so it goes back to 0. The x range 0 to 7 stays, which
    // makes the scale (4 - 1) / 7.
    ring.SetCount(4);
    EXPECT_EQ(ring.GetCount(), 4);
    EXPECT_EQ(ring.GetTable().GetCount(), 4);
    EXPECT_EQ(ring.GetCurrentIndex(), 0);
    EXPECT_EQ(ring.GetTable().GetScale(), 3.0 / 7.0);
}

TEST(CircularLUTFunction, StoredFormAndCountsThatDiffer)
{
    auto ring = MakeRing<CDoubleSplineCircularLUTFunction>({5, 6, 7, 8}, 1, 2, 3);
    TestDataStream stream;
    ASSERT_TRUE(ring.Serialize(stream));
    ASSERT_NE(stream.FindChild("function"), nullptr);
    ASSERT_NE(stream.FindChild("function")->FindChild("table"), nullptr);
    int32_t value = 0;
    EXPECT_TRUE(stream.ReadInt32("offset", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(stream.ReadInt32("limit", value));
    EXPECT_EQ(value, 3);

    // A stored ring count other than the table's is kept as stored, and positions beyond
    // the table read its last point.
    stream.WriteInt32("count", 20);
    stream.WriteInt32("offset", 15);
    stream.WriteInt32("limit", 2);
    CDoubleSplineCircularLUTFunction read;
    EXPECT_TRUE(read.DeSerialize(stream));
    EXPECT_EQ(read.GetCount(), 20);
    EXPECT_EQ(read.GetTable().GetCount(), 4);
    // Position 0 + 15 is below the period 20 - 1 = 19, so it does not wrap, and it lies past the 4
    // points, hence the last value, 8. Limit 2 equals the stored current index, which leaves the
    // whole ring readable.
    EXPECT_EQ(read.GetValue(0.0), 8.0);
    EXPECT_EQ(read.GetValue(3.0), 8.0);

    // A complete stream missing a value applies the others and fails.
    stream.Remove("limit");
    stream.WriteInt32("offset", 0);
    EXPECT_FALSE(read.DeSerialize(stream));
    EXPECT_EQ(read.GetOffset(), 0);
    EXPECT_EQ(read.GetLimit(), 2);
    // An incremental stream may leave values out: limit changes and count keeps its 20.
    TestDataStream incremental(true);
    incremental.WriteInt32("limit", 1);
    EXPECT_TRUE(read.DeSerialize(incremental));
    EXPECT_EQ(read.GetLimit(), 1);
    EXPECT_EQ(read.GetCount(), 20);
}

namespace {

struct SBadRing
{
    const char* name;
    int32_t offset;
    int32_t currentIndex;
    int32_t count;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// SBadRing.
void PrintTo(const SBadRing& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedStoredRing : public testing::TestWithParam<SBadRing>
{
};

} // namespace

TEST_P(MalformedStoredRing, IsRejectedAndChangesNothing)
{
    const SBadRing& c = GetParam();
    const auto source = MakeRing<CDoubleSplineCircularLUTFunction>({5, 6, 7, 8}, 0, 0, 0);
    TestDataStream stream;
    ASSERT_TRUE(source.Serialize(stream));
    stream.WriteInt32("offset", c.offset);
    stream.WriteInt32("currentIndex", c.currentIndex);
    stream.WriteInt32("count", c.count);

    // The target differs from the stream in each value checked below, so a partly applied read
    // would show. A missing value lets the others through, but an invalid one must change nothing.
    auto ring = MakeRing<CDoubleSplineCircularLUTFunction>({1, 2, 3}, 1, 2, 1);
    EXPECT_FALSE(ring.DeSerialize(stream));
    EXPECT_EQ(ring.GetOffset(), 1);
    EXPECT_EQ(ring.GetCurrentIndex(), 2);
    EXPECT_EQ(ring.GetLimit(), 1);
    EXPECT_EQ(ring.GetCount(), 3);
    EXPECT_EQ(ring.GetTable().GetCount(), 3);
    EXPECT_EQ(ring.GetTable().GetAt(0), 1.0);
}

// Offsets run from 0 to count - 1, so 4 fails with count 4. The current index is bound by the
// table as well: with count 8, index 4 is inside the ring but past the 4 stored points. The names
// become parts of test names and must be unique.
INSTANTIATE_TEST_SUITE_P(CircularLUTFunction, MalformedStoredRing,
                         testing::Values(SBadRing{"NegativeCount", 0, 0, -4}, SBadRing{"HugeCount", 0, 0, INT32_MAX},
                                         SBadRing{"NegativeOffset", -1, 0, 4}, SBadRing{"OffsetPastTheRing", 4, 0, 4},
                                         SBadRing{"NegativeCurrentIndex", 0, -1, 4},
                                         SBadRing{"CurrentIndexPastTheTable", 0, 4, 8}),
                         [](const testing::TestParamInfo<SBadRing>& param) { return std::string(param.param.name); });

TEST(CircularLUTFunction, AMalformedTableRejectsTheWholeRing)
{
    const auto source = MakeRing<CFloatSplineCircularLUTFunction>({5, 6, 7, 8}, 2, 1, 3);
    TestDataStream stream;
    ASSERT_TRUE(source.Serialize(stream));
    // The table now claims 9 values where 4 are stored. Its read fails, and the valid offset 2
    // beside it must not be applied either.
    stream.FindChild("function")->FindChild("table")->WriteInt32("valuesCount", 9);

    auto ring = MakeRing<CFloatSplineCircularLUTFunction>({1, 2, 3}, 0, 0, 0);
    EXPECT_FALSE(ring.DeSerialize(stream));
    EXPECT_EQ(ring.GetOffset(), 0);
    EXPECT_EQ(ring.GetTable().GetCount(), 3);
    EXPECT_EQ(ring.GetValue(0.0), 1.0);
}

TEST(DeprecatedCircularLUTFunction, ShiftsAndWrapsOnce)
{
    CFloatSplineDeprecatedCircularLUTFunction ring;
    std::vector<double> squares;
    for (int k = 0; k <= 10; ++k)
        squares.push_back(k * k);
    Fill(ring, 0.0, 10.0, squares);
    ring.SetOffsetValue(4.0f);
    // The offset is added to x, and the range length 10 is taken off once if the sum exceeds max.
    // 5 + 4 = 9 gives 81, 6 + 4 = 10 is exactly max and still gives 100, and 7 + 4 = 11 becomes 1.
    // The other rings already wrap on reaching their period.
    EXPECT_EQ(ring.GetValue(5.0), 81.0);
    EXPECT_EQ(ring.GetValue(6.0), 100.0);
    EXPECT_EQ(ring.GetValue(7.0), 1.0);
    EXPECT_EQ(ring.GetValue(5.5), static_cast<double>(ring.GetTable().GetValue(9.5f)));
}

TEST(DeprecatedCircularLUTFunction, StoredFormNeedsBothValues)
{
    CFloatSplineDeprecatedCircularLUTFunction ring;
    Fill(ring, 0.0, 2.0, {3, 4, 5});
    ring.SetOffsetValue(1.5f);
    TestDataStream stream;
    ASSERT_TRUE(ring.Serialize(stream));
    float offset = 0;
    EXPECT_TRUE(stream.ReadFloat32("offsetValue", offset));
    EXPECT_EQ(offset, 1.5f);
    ASSERT_NE(stream.FindChild("table"), nullptr);

    CFloatSplineDeprecatedCircularLUTFunction read;
    EXPECT_TRUE(read.DeSerialize(stream));
    EXPECT_EQ(read.GetOffsetValue(), 1.5f);

    // Incremental or not, a missing value fails; what was found is applied.
    TestDataStream tableOnly(true);
    // The table part carries just a new max, which is applied even though the missing offsetValue
    // fails the read.
    tableOnly.AddChild("table").WriteFloat32("max", 4.0f);
    EXPECT_FALSE(read.DeSerialize(tableOnly));
    EXPECT_EQ(read.GetTable().GetMax(), 4.0f);
    EXPECT_EQ(read.GetOffsetValue(), 1.5f);
}

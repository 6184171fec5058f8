/*
 * Tests two recorders that keep the newest timed entries in a ring: one holds numbers, the other
 * whole curves. Positions are given relative to the newest record, so 0 is the newest, negative
 * values look back, and anything before the oldest record gives the default. A traits struct per
 * class hides the differences in their interfaces, which lets the typed tests run the same checks
 * on both. Those cover recording, interpolation, cloning and the stored form, including damaged
 * streams. A ring has to be sized with SetPointsCount before it accepts records. The last tests
 * deal with what only curves can show, such as blending at a given y and stored null functions.
 */
#include "Serialization/TestDataStream.h"

#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/CSweptCurvesFunction.h"
#include "Vantry/Math/CSweptValues.h"
#include "Vantry/Math/TFunction.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"
#include "Support/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace Vantry::Math;
using Vantry::Serialization::CTypeSerializer;
using Vantry::Serialization::TRuntimeDeSerializer;
using VantryTest::TestDataStream;

namespace {


// The shared tests record numbers; the curves form records flat curves of that number
// and is evaluated at an arbitrary y.
struct SValuesTraits
{
    using Type = CSweptValues;
    using Interface = IFunction;
    // Compared with GetTypeId of the object read back, to show that the polymorphic read created
    // the right class.
    static constexpr const char* kClassId = "{852FDB81-5DDA-4440-9598-AF98A8CFBC3D}";
    // Tells whether reading a complete stream without "version" has to fail; the two classes
    // differ in this.
    static constexpr bool kVersionRequired = true;
    static bool Add(Type& object, double time, double value) { return object.AddValue(time, value); }
    static double Evaluate(const Interface& object, double t) { return object.GetValue(t); }
    static void SetDefault(Type& object, double value) { object.SetDefaultValue(value); }
};

// The curves are flat, so blending two of them gives the same number as interpolating the plain
// values, and the shared expectations hold for both classes.
struct SCurvesTraits
{
    using Type = CSweptCurvesFunction;
    using Interface = IBinaryFunction;
    static constexpr const char* kClassId = "{D4E5AB2C-72BD-446e-BC18-BA7745DCA94A}";
    static constexpr bool kVersionRequired = false;
    // AddCurve takes the curve first and the time second, the reverse of AddValue. The constant is
    // a temporary that dies with this statement, so the object has to keep its own copy for later
    // evaluation.
    static bool Add(Type& object, double time, double value) { return object.AddCurve(CConstantFunction(value), time); }
    static double Evaluate(const Interface& object, double t) { return object.GetValue(t, 0.25); }
    static void SetDefault(Type& object, double value) { object.SetDefaultFunction(CConstantFunction(value)); }
};

// Instantiated once for each traits struct. A further class joins the shared tests by getting its
// own traits and an entry in SweptTypes.
template <class Traits>
class SweptTest : public testing::Test
{
protected:
    using Type = typename Traits::Type;
    using Interface = typename Traits::Interface;

    static double Evaluate(const Interface& object, double t) { return Traits::Evaluate(object, t); }

    // Ring of 4 with 10 * t recorded at t = 0 ... 5: records 20, 30, 40, 50 remain.
    static void RecordRamp(Type& object)
    {
        // The ASSERT_TRUE in the loop leaves only this helper, not the test that called it, and
        // needs the helper to return void. The six records overrun the four positions, so times 2
        // to 5 survive.
        object.SetPointsCount(4);
        for (int t = 0; t <= 5; ++t)
            ASSERT_TRUE(Traits::Add(object, t, 10.0 * t));
    }

    // Writes the object in its polymorphic form and reads it into a new object.
    static std::unique_ptr<Interface> RoundTrip(const Interface& object)
    {
        // EXPECT is used here because ASSERT cannot be used in a function that returns a value. A
        // failed read can therefore return null, which the caller has to check before use.
        TestDataStream stream;
        EXPECT_TRUE(stream.WriteObject("value", CTypeSerializer(&object)));
        // The reader stores the new object through this pointer, and the unique_ptr returned below
        // takes ownership of it.
        Interface* pRead = nullptr;
        TRuntimeDeSerializer<Interface> reader(&pRead);
        EXPECT_TRUE(stream.ReadObject("value", reader));
        return std::unique_ptr<Interface>(pRead);
    }
};

using SweptTypes = testing::Types<SValuesTraits, SCurvesTraits>;
TYPED_TEST_SUITE(SweptTest, SweptTypes);

// A power of two lets the mask, size - 1, wrap an index with a bitwise and. Counts are rounded up:
// 5 gives 8 with mask 7. Count 0 gives a ring of 1, but count 1 already gives 2.
TEST(SweptRingTest, RingSizeIsNextPowerOfTwo)
{
    const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {1000, 1024}, {1024, 1024}};
    for (const auto& [count, size] : cases)
    {
        CSweptValues values;
        values.SetPointsCount(count);
        CSweptCurvesFunction curves;
        curves.SetPointsCount(count);
        EXPECT_EQ(values.GetRing().GetRingSize(), size) << count;
        EXPECT_EQ(values.GetRing().GetMask(), size - 1) << count;
        EXPECT_EQ(curves.GetRing().GetRingSize(), size) << count;
    }
}

TYPED_TEST(SweptTest, EmptyRingAnswersDefaultEverywhere)
{
    typename TestFixture::Type object;
    TypeParam::SetDefault(object, 3);
    // The this-> is required: the fixture is a base class that depends on the type parameter, so
    // an unqualified name would not be looked up in it.
    EXPECT_EQ(this->Evaluate(object, 0), 3) << "unsized";
    EXPECT_FALSE(TypeParam::Add(object, 1, 5)) << "an unsized ring records nothing";

    object.SetPointsCount(8);
    // -1 means that nothing has been recorded yet; the first record goes to index 0.
    EXPECT_EQ(object.GetRing().GetCurrentIndex(), -1);
    for (double t : {0.0, 2.0, -1.0})
        EXPECT_EQ(this->Evaluate(object, t), 3) << t;
}

TYPED_TEST(SweptTest, TwoRecordsInterpolate)
{
    typename TestFixture::Type object;
    object.SetPointsCount(4);
    // A default that no interpolation between 10 and 20 can produce, so an answer of -7 can only
    // come from the default.
    TypeParam::SetDefault(object, -7);
    ASSERT_TRUE(TypeParam::Add(object, 0, 10));
    EXPECT_EQ(this->Evaluate(object, 0), 10);
    EXPECT_EQ(this->Evaluate(object, -0.1), -7) << "a single record answers only at 0 and after";
    ASSERT_TRUE(TypeParam::Add(object, 1, 20));

    EXPECT_EQ(object.GetRing().GetPointsPerSecond(), 1);
    // The newest time is 1, so -0.5 means time 0.5, halfway between 10 and 20, which gives 15. -1
    // hits the oldest record exactly and still counts as inside; -2 is time -1, before it.
    // Positive offsets hold the newest value.
    const std::pair<double, double> cases[] = {{0, 20}, {5, 20}, {-0.5, 15}, {-1, 10}, {-2, -7}};
    for (const auto& [t, expected] : cases)
        EXPECT_EQ(this->Evaluate(object, t), expected) << t;
}

TYPED_TEST(SweptTest, RepeatedOrEarlierTimeIsRefused)
{
    typename TestFixture::Type object;
    object.SetPointsCount(4);
    ASSERT_TRUE(TypeParam::Add(object, 0, 10));
    ASSERT_TRUE(TypeParam::Add(object, 1, 20));
    // Times must grow strictly: an equal time would leave an interval of length zero to
    // interpolate over. The refused calls must change neither the count nor the index, as checked
    // below.
    EXPECT_FALSE(TypeParam::Add(object, 1, 99));
    EXPECT_FALSE(TypeParam::Add(object, 0.5, 99));
    EXPECT_EQ(object.GetRing().GetPointsCount(), 2);
    EXPECT_EQ(object.GetRing().GetCurrentIndex(), 1);
    EXPECT_EQ(this->Evaluate(object, 0), 20);
    EXPECT_EQ(this->Evaluate(object, -0.5), 15);
}

TYPED_TEST(SweptTest, NonFiniteTimesAreRefused)
{
    // A comparison with the previous time is not enough. The first record has no predecessor,
    // comparisons with NaN are false, and a recorded +infinity would make each later finite time
    // count as earlier.
    for (const double bad : {kNaN, kInf, -kInf})
    {
        typename TestFixture::Type object;
        object.SetPointsCount(4);
        // First record: refused, and the ring still takes finite times afterwards.
        EXPECT_FALSE(TypeParam::Add(object, bad, 99)) << bad;
        // The refused time must not occupy a position, or the finite record at 0 would be measured
        // against it.
        EXPECT_EQ(object.GetRing().GetPointsCount(), 0) << bad;
        ASSERT_TRUE(TypeParam::Add(object, 0, 10)) << bad;
        // Later record: refused, the answers stay those of the finite records.
        EXPECT_FALSE(TypeParam::Add(object, bad, 99)) << bad;
        ASSERT_TRUE(TypeParam::Add(object, 1, 20)) << bad;
        EXPECT_EQ(object.GetRing().GetPointsCount(), 2) << bad;
        EXPECT_EQ(this->Evaluate(object, 0), 20) << bad;
        EXPECT_EQ(this->Evaluate(object, -0.5), 15) << bad;
    }
}

TYPED_TEST(SweptTest, FullRingKeepsTheNewestRecords)
{
    typename TestFixture::Type object;
    this->RecordRamp(object);
    EXPECT_EQ(object.GetRing().GetPointsCount(), 4);
    // The newest time is 5, so -3 is time 2, the oldest record left. -2.5 is time 2.5 and gives
    // 25, while -3.5 is time 1.5, whose neighbours 10 and 20 are no longer both present.
    EXPECT_EQ(this->Evaluate(object, -3), 20);
    EXPECT_EQ(this->Evaluate(object, -2.5), 25);
    EXPECT_EQ(this->Evaluate(object, -3.5), 0) << "before the oldest record";
    // 0.125 is exact in binary, so the loop lands on 0 and includes it. The range crosses the
    // place where the ring wraps, which would show up as a jump in the line.
    for (double t = -3; t <= 0; t += 0.125)
        EXPECT_DOUBLE_EQ(this->Evaluate(object, t), 50 + 10 * t) << t;
}

// A time far in the past, or NaN, answers the default before any conversion to an integer.
TYPED_TEST(SweptTest, FarPastAndNaNAnswerDefault)
{
    typename TestFixture::Type object;
    this->RecordRamp(object);
    TypeParam::SetDefault(object, 4);
    // -1e10 is finite but does not fit a 32-bit integer, and converting such a value is undefined
    // behaviour in C++.
    for (double t : {-1e300, -kInf, kNaN, -1e10})
        EXPECT_EQ(this->Evaluate(object, t), 4) << t;
}

// A tiny offset that rounds to the newest time answers with the newest record, not with a
// position beyond it (which may hold nothing).
TYPED_TEST(SweptTest, OffsetRoundingToNewestTimeAnswersNewest)
{
    typename TestFixture::Type object;
    object.SetPointsCount(8);
    // Near 1e6 neighbouring doubles are about 1.2e-10 apart, so 1e6 + 1 - 1e-12 rounds back to 1e6
    // + 1. With two records in a ring of 8, the position after the newest is empty.
    ASSERT_TRUE(TypeParam::Add(object, 1e6, 10));
    ASSERT_TRUE(TypeParam::Add(object, 1e6 + 1, 20));
    EXPECT_DOUBLE_EQ(this->Evaluate(object, -1e-12), 20);
}

TYPED_TEST(SweptTest, CloneIsDeepAndIndependent)
{
    typename TestFixture::Type object;
    this->RecordRamp(object);
    object.SetDuration(2.5);
    // Clone returns a new object that the caller owns.
    std::unique_ptr<typename TestFixture::Interface> pClone(object.Clone());
    // The original is changed after cloning, first by a record and then by resizing. A clone that
    // shared the ring would no longer answer 50 at its newest time 5.
    ASSERT_TRUE(TypeParam::Add(object, 6, 100));
    object.SetPointsCount(2);
    EXPECT_EQ(this->Evaluate(*pClone, 0), 50);
    EXPECT_EQ(this->Evaluate(*pClone, -2.5), 25);
    EXPECT_EQ(dynamic_cast<typename TestFixture::Type&>(*pClone).GetDuration(), 2.5);
}

TYPED_TEST(SweptTest, StoredObjectReadsBackExactly)
{
    typename TestFixture::Type object;
    this->RecordRamp(object);
    object.SetDuration(3);
    TypeParam::SetDefault(object, -2);
    const std::unique_ptr<typename TestFixture::Interface> pRead = this->RoundTrip(object);
    ASSERT_NE(pRead, nullptr);
    EXPECT_STREQ(pRead->GetTypeId(), TypeParam::kClassId);

    auto& read = dynamic_cast<typename TestFixture::Type&>(*pRead);
    EXPECT_EQ(read.GetDuration(), 3);
    EXPECT_EQ(read.GetRing().GetPointsPerSecond(), object.GetRing().GetPointsPerSecond());
    // Runs from before the oldest record, at -3, to beyond the newest, so the restored default of
    // -2 and the held newest value are compared as well.
    for (double t = -5; t <= 1; t += 0.25)
        EXPECT_EQ(this->Evaluate(read, t), this->Evaluate(object, t)) << t;
    // Recording goes on where the original stopped.
    EXPECT_FALSE(TypeParam::Add(read, 5, 0));
    EXPECT_TRUE(TypeParam::Add(read, 6, 60));
    // Time 5.5 lies halfway between the restored 50 and the new 60, so the old and new records
    // have to join up.
    EXPECT_EQ(this->Evaluate(read, -0.5), 55);
}

TYPED_TEST(SweptTest, StoredFormNames)
{
    typename TestFixture::Type object;
    // Only one of the two positions gets a record, which separates the number of records from the
    // length of the lists below.
    object.SetPointsCount(2);
    ASSERT_TRUE(TypeParam::Add(object, 0.5, 1));
    TestDataStream stream;
    ASSERT_TRUE(object.Serialize(stream));

    int32_t number = 0;
    double real = 0;
    // The read result is tested together with the value, because number is reused and a failed
    // read could otherwise pass on what the line before left in it. These names are the stored
    // format: renaming one would keep existing data from being found.
    EXPECT_TRUE(stream.ReadInt32("version", number) && number == 1);
    EXPECT_TRUE(stream.ReadInt32("currentIndex", number) && number == 0);
    EXPECT_TRUE(stream.ReadInt32("mask", number) && number == 1);
    EXPECT_TRUE(stream.ReadInt32("pointsCount", number) && number == 1);
    EXPECT_TRUE(stream.ReadFloat64("duration", real));
    EXPECT_TRUE(stream.ReadFloat64("pointsPerSecond", real));
    EXPECT_TRUE(stream.Exists("defaultValue"));
    TestDataStream* pValues = stream.FindChild("values");
    TestDataStream* pTimes = stream.FindChild("times");
    ASSERT_NE(pValues, nullptr);
    ASSERT_NE(pTimes, nullptr);
    // The lists are as long as the ring, not as the number of records, so the unused position is
    // written too.
    EXPECT_TRUE(pValues->ReadInt32("valueCount", number) && number == 2);
    EXPECT_TRUE(pValues->Exists("value0") && pValues->Exists("value1"));
    EXPECT_TRUE(pTimes->ReadInt32("timeCount", number) && number == 2);
    EXPECT_TRUE(pTimes->ReadFloat64("time0", real) && real == 0.5);
    EXPECT_TRUE(pTimes->Exists("time1"));
}

// A stored ring that does not fit together is discarded: the read fails in a complete
// stream, succeeds in an incremental one, and the object is left unsized.
TYPED_TEST(SweptTest, InconsistentStoredRingIsDiscarded)
{
    using Tamper = std::function<void(TestDataStream&)>;
    // The untouched ramp stores mask 3, lists of four entries and a points count of 4. Each case
    // spoils one of these facts: an index of 4 is one past the last position, and 0x7fffffff would
    // overflow when 1 is added to find the ring size.
    const std::pair<const char*, Tamper> cases[] = {
        {"mask not matching the lists", [](TestDataStream& s) { s.WriteInt32("mask", 7); }},
        {"mask + 1 not a power of two", [](TestDataStream& s) { s.WriteInt32("mask", 2); }},
        {"mask of a ring of one", [](TestDataStream& s) { s.WriteInt32("mask", 0); }},
        {"mask at the integer limit", [](TestDataStream& s) { s.WriteInt32("mask", 0x7fffffff); }},
        {"lists of different lengths", [](TestDataStream& s) { s.FindChild("times")->WriteInt32("timeCount", 2); }},
        {"points count above the ring", [](TestDataStream& s) { s.WriteInt32("pointsCount", 5); }},
        {"negative points count", [](TestDataStream& s) { s.WriteInt32("pointsCount", -1); }},
        {"current index beyond the ring", [](TestDataStream& s) { s.WriteInt32("currentIndex", 4); }},
        {"current index below -1", [](TestDataStream& s) { s.WriteInt32("currentIndex", -2); }},
        {"records without a current index", [](TestDataStream& s) { s.WriteInt32("currentIndex", -1); }},
        {"mask missing", [](TestDataStream& s) { s.Remove("mask"); }},
    };
    for (const bool incremental : {false, true})
    {
        for (const auto& [label, tamper] : cases)
        {
            typename TestFixture::Type source;
            this->RecordRamp(source);
            TestDataStream stream(incremental);
            ASSERT_TRUE(source.Serialize(stream));
            tamper(stream);

            typename TestFixture::Type object;
            TypeParam::SetDefault(object, 9);
            // The expected result is the stream's own mode: false for a complete stream, true for
            // an incremental one. The discarded state checked below is the same in both.
            EXPECT_EQ(object.DeSerialize(stream), incremental) << label;
            EXPECT_EQ(object.GetRing().GetRingSize(), 0) << label;
            EXPECT_EQ(object.GetRing().GetPointsCount(), 0) << label;
            EXPECT_EQ(this->Evaluate(object, 0), 0) << label << ": the default is reset";
            EXPECT_FALSE(TypeParam::Add(object, 10, 1)) << label;
            // Sizing the ring again makes the object usable, and no old time remains that could
            // refuse the new record.
            object.SetPointsCount(2);
            EXPECT_TRUE(TypeParam::Add(object, 10, 1)) << label;
        }
    }
}

TYPED_TEST(SweptTest, MissingValuesOfCompleteStreamFail)
{
    typename TestFixture::Type source;
    this->RecordRamp(source);
    for (const char* name : {"duration", "pointsPerSecond", "defaultValue"})
    {
        TestDataStream stream;
        ASSERT_TRUE(source.Serialize(stream));
        stream.Remove(name);
        typename TestFixture::Type object;
        EXPECT_FALSE(object.DeSerialize(stream)) << name;
        // Unlike an inconsistent ring, a missing single value fails the read without discarding
        // the records. Time 2.5 still gives 25, even when pointsPerSecond is the value that is
        // missing.
        EXPECT_EQ(this->Evaluate(object, -2.5), 25) << name << ": the ring itself is kept";
    }
}

TYPED_TEST(SweptTest, MissingVersionCountsOnlyForValues)
{
    typename TestFixture::Type source;
    source.SetPointsCount(2);
    TestDataStream stream;
    ASSERT_TRUE(source.Serialize(stream));
    stream.Remove("version");
    typename TestFixture::Type object;
    // The ring is sized but holds no records, so "version" alone decides the result: the numbers
    // refuse the stream and the curves accept it.
    EXPECT_EQ(object.DeSerialize(stream), !TypeParam::kVersionRequired);
}

TEST(SweptCurvesFunctionTest, BlendsRecordedCurvesAtY)
{
    CSweptCurvesFunction surface;
    surface.SetPointsCount(4);
    ASSERT_TRUE(surface.AddCurve(TFunction<&FunctionsLibrary::Identity>::GetInstance(), 1));
    // The records lie at times 1 and 3, so position -0.5 is time 2.5, three quarters of the way to
    // the square. For y = 3 that gives 0.25 * 3 + 0.75 * 9 = 7.5.
    ASSERT_TRUE(surface.AddCurve(TFunction<&FunctionsLibrary::Square>::GetInstance(), 3));
    EXPECT_EQ(surface.GetValue(-2.5, 0), 0) << "before the oldest: the constant 0 default";
    surface.SetDefaultFunction(CConstantFunction(7));
    // Two of the values lie outside 0 to 1, to show that y reaches the recorded curves without
    // being limited.
    for (double y : {-2.0, 0.5, 3.0})
    {
        EXPECT_EQ(surface.GetValue(0, y), y * y) << y;
        EXPECT_EQ(surface.GetValue(-2, y), y) << y;
        EXPECT_DOUBLE_EQ(surface.GetValue(-1, y), 0.5 * (y + y * y)) << y;
        EXPECT_DOUBLE_EQ(surface.GetValue(-0.5, y), 0.25 * y + 0.75 * y * y) << y;
        EXPECT_EQ(surface.GetValue(-2.5, y), 7) << y;
    }
}

TEST(SweptCurvesFunctionTest, RecordedPositionWithoutCurveIsDiscarded)
{
    CSweptCurvesFunction source;
    source.SetPointsCount(4);
    ASSERT_TRUE(source.AddCurve(CConstantFunction(1), 0));
    ASSERT_TRUE(source.AddCurve(CConstantFunction(2), 1));
    TestDataStream stream;
    ASSERT_TRUE(source.Serialize(stream));
    // Position 1 counts as recorded, so a null there contradicts the points count and the whole
    // ring is dropped. Null is acceptable in unused positions, as in the stored null default test
    // below.
    stream.FindChild("values")->AddChild("value1").WriteBool("isNull", true);

    CSweptCurvesFunction object;
    EXPECT_FALSE(object.DeSerialize(stream));
    EXPECT_EQ(object.GetRing().GetRingSize(), 0);
    EXPECT_EQ(object.GetValue(0, 0), 0);
}

TEST(SweptCurvesFunctionTest, IncrementalReadKeepsUnchangedCurves)
{
    CSweptCurvesFunction object;
    object.SetPointsCount(4);
    ASSERT_TRUE(object.AddCurve(TFunction<&FunctionsLibrary::Identity>::GetInstance(), 0));
    ASSERT_TRUE(object.AddCurve(TFunction<&FunctionsLibrary::Square>::GetInstance(), 1));

    // Only the default changes.
    TestDataStream stream(true);
    // A named object, because CTypeSerializer is given its address.
    const CConstantFunction five(5);
    ASSERT_TRUE(stream.WriteObject("defaultValue", CTypeSerializer(&five)));
    EXPECT_TRUE(object.DeSerialize(stream));
    // The newest time is 1, so -2 is time -1, before the oldest record, and shows the new default.
    // The next two lines show that the curves absent from the stream are still in place.
    EXPECT_EQ(object.GetValue(-2, 0), 5);
    EXPECT_EQ(object.GetValue(0, 3), 9);
    EXPECT_EQ(object.GetValue(-1, 3), 3);
}

TEST(SweptCurvesFunctionTest, StoredNullDefaultBecomesConstantZero)
{
    CSweptCurvesFunction source;
    source.SetPointsCount(2);
    source.SetDefaultFunction(CConstantFunction(3));
    TestDataStream stream;
    ASSERT_TRUE(source.Serialize(stream));
    // Replaces the stored constant 3 by a null marker. The result must be 0, neither that 3 nor
    // the 8 the target object held before, and the read still counts as successful.
    stream.AddChild("defaultValue").WriteBool("isNull", true);

    CSweptCurvesFunction object;
    object.SetDefaultFunction(CConstantFunction(8));
    EXPECT_TRUE(object.DeSerialize(stream));
    EXPECT_EQ(object.GetValue(-1, 0), 0);
}

} // namespace

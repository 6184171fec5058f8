/*
 * Checks how a lookup table is written to a data stream and read back, and what a read leaves in
 * the table when entries are missing or do not fit. The usual path is MakeTable, then the
 * serializer or hand-written entries into a TestDataStream, then the deserializer on a table, then
 * a comparison through ExpectSameTable or Storage. Failed reads come in two kinds: some still
 * change the table, as MissingValues shows, while rejected ones leave it as it was.
 */
#include "Math/LookupTableTestSupport.h"
#include "Serialization/TestDataStream.h"

#include "Vantry/Core/TLookupTable.h"
#include "Vantry/Serialization/TLookupTableDeSerializer.h"
#include "Vantry/Serialization/TLookupTableSerializer.h"
#include "Support/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace Vantry::Core;
using Vantry::Serialization::TLookupTableDeSerializer;
using Vantry::Serialization::TLookupTableSerializer;
using VantryTest::MakeTable;
using VantryTest::Storage;
using VantryTest::TestDataStream;

namespace {

// Gives the raw bytes of the values, so the length is the count times sizeof(T): three doubles
// make 24 bytes.
template <class T>
TestDataStream::Bytes Block(std::vector<T> values)
{
    TestDataStream::Bytes bytes(values.size() * sizeof(T));
    // An empty vector may return a null data(), and memcpy must not be given null even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Everything a read may change.
template <class L>
void ExpectSameTable(const L& actual, const L& expected)
{
    EXPECT_EQ(actual.GetCount(), expected.GetCount());
    EXPECT_EQ(actual.GetMin(), expected.GetMin());
    EXPECT_EQ(actual.GetMax(), expected.GetMax());
    EXPECT_EQ(actual.GetScale(), expected.GetScale());
    // Storage includes the guards, so a read that sets the points but not their copies at the ends
    // fails here.
    EXPECT_EQ(Storage(actual), Storage(expected));
}

template <class L>
class LookupTableStoredFormTest : public testing::Test
{
};

TYPED_TEST_SUITE(LookupTableStoredFormTest, VantryTest::LookupTableTypes);

} // namespace

TEST(LookupTableStoredForm, WritesTheFourEntries)
{
    const auto table = MakeTable<CDoubleSplineLookupTable>(0, 100, {1.5, -2.0});
    TestDataStream stream;
    ASSERT_TRUE(TLookupTableSerializer<CDoubleSplineLookupTable>(&table).Serialize(stream));
    // Start values that differ from the expected ones, so a read that sets nothing cannot pass.
    double min = -1, max = -1;
    int32_t count = -1;
    EXPECT_TRUE(stream.ReadFloat64("min", min));
    EXPECT_TRUE(stream.ReadFloat64("max", max));
    EXPECT_TRUE(stream.ReadInt32("valuesCount", count));
    EXPECT_EQ(min, 0.0);
    EXPECT_EQ(max, 100.0);
    EXPECT_EQ(count, 2);
    size_t size = 0;
    // With a null target the call reports the size in bytes: 2 points of 8 bytes make 16. The
    // guards are therefore not stored, and the reader has to rebuild them.
    EXPECT_TRUE(stream.ReadDataInto("values", nullptr, size));
    EXPECT_EQ(size, 16u);
    double values[2] = {};
    EXPECT_TRUE(stream.ReadDataInto("values", values, size));
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], -2.0);

    // Float tables write 32-bit floats and 4 bytes a value.
    const auto floats = MakeTable<CFloatLinearLookupTable>(0, 100, {1.5, -2.0});
    TestDataStream floatStream;
    ASSERT_TRUE(TLookupTableSerializer<CFloatLinearLookupTable>(&floats).Serialize(floatStream));
    float floatMax = 0;
    EXPECT_TRUE(floatStream.ReadFloat32("max", floatMax));
    EXPECT_EQ(floatMax, 100.0f);
    EXPECT_TRUE(floatStream.ReadDataInto("values", nullptr, size));
    EXPECT_EQ(size, 8u);
}

TYPED_TEST(LookupTableStoredFormTest, RoundTripRestoresTheGuards)
{
    using T = typename TypeParam::ValueType;
    const auto source = MakeTable<TypeParam>(-3, 9, {4, -1, 2.5, 7});
    TestDataStream stream;
    ASSERT_TRUE(TLookupTableSerializer<TypeParam>(&source).Serialize(stream));

    // The target differs from the source in count, range and points, so no match can be left over
    // from before the read.
    auto target = MakeTable<TypeParam>(1, 2, {0, 0});
    TLookupTableDeSerializer<TypeParam> reader(&target);
    EXPECT_TRUE(reader.DeSerialize(stream));
    EXPECT_FALSE(reader.IsRejected());
    ExpectSameTable(target, source);

    // An empty table stores a zero-length block and reads back empty.
    TypeParam empty;
    TestDataStream emptyStream;
    ASSERT_TRUE(TLookupTableSerializer<TypeParam>(&empty).Serialize(emptyStream));
    EXPECT_TRUE(TLookupTableDeSerializer<TypeParam>(&target).DeSerialize(emptyStream));
    EXPECT_EQ(target.GetCount(), 0);
    EXPECT_EQ(target.GetValue(T(1)), T(0));
}

TEST(LookupTableStoredForm, MissingValues)
{
    using L = CDoubleSplineLookupTable;
    const auto original = MakeTable<L>(0, 2, {1, 2, 3});

    // Incremental, "values" alone: keeps the range, needs the block to fit the count.
    auto table = original;
    TestDataStream incremental(true);
    // 24 bytes hold 3 doubles, which is the table's count. Of the six elements expected in
    // storage, the first 7 and the last two 9s are guards.
    incremental.WriteData("values", Block<double>({7, 8, 9}).data(), 24);
    EXPECT_TRUE(TLookupTableDeSerializer<L>(&table).DeSerialize(incremental));
    EXPECT_EQ(Storage(table), (std::vector<double>{7, 7, 8, 9, 9, 9}));
    EXPECT_EQ(table.GetMax(), 2.0);

    // Incremental, nothing: unchanged and successful.
    table = original;
    TestDataStream nothing(true);
    EXPECT_TRUE(TLookupTableDeSerializer<L>(&table).DeSerialize(nothing));
    ExpectSameTable(table, original);

    // Complete, bounds without "values" and the same count: the bounds apply, the points
    // stay, and the read fails.
    TestDataStream noValues;
    noValues.WriteFloat64("min", -2.0);
    noValues.WriteFloat64("max", 2.0);
    noValues.WriteInt32("valuesCount", 3);
    EXPECT_FALSE(TLookupTableDeSerializer<L>(&table).DeSerialize(noValues));
    EXPECT_EQ(table.GetMin(), -2.0);
    // The scale is (count - 1) / (max - min) = 2 / (2 - -2) = 0.5, so it follows the new bounds
    // although the read returned false.
    EXPECT_EQ(table.GetScale(), 0.5);
    EXPECT_EQ(table.GetAt(2), 3.0);

    // Complete and empty: the table is reset to no points over [0, 0].
    TestDataStream empty;
    EXPECT_FALSE(TLookupTableDeSerializer<L>(&table).DeSerialize(empty));
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetMin(), 0.0);
    EXPECT_EQ(table.GetMax(), 0.0);
}

namespace {

// One stored form to be refused. min and max matter only with withRange, and count only with
// withCount; the rows fill them anyway because they are initialised by position.
struct SMalformed
{
    const char* name;
    bool incremental;
    bool withRange;
    double min;
    double max;
    bool withCount;
    int32_t count;
    int values; // doubles in the block; -1: no block
};

// GoogleTest finds this through the namespace of SMalformed and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const SMalformed& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedStoredTable : public testing::TestWithParam<SMalformed>
{
};


} // namespace

// DeSerialize also returns false for some reads that alter the table, so the test needs IsRejected
// and the comparison with the original as well.
TEST_P(MalformedStoredTable, IsRejectedAndChangesNothing)
{
    using L = CDoubleSplineLookupTable;
    const SMalformed& c = GetParam();
    const auto original = MakeTable<L>(0, 2, {1, 2, 3});
    TestDataStream stream(c.incremental);
    if (c.withRange)
    {
        stream.WriteFloat64("min", c.min);
        stream.WriteFloat64("max", c.max);
    }
    if (c.withCount)
        stream.WriteInt32("valuesCount", c.count);
    // 0 writes an entry of zero length, while -1 leaves the entry out.
    if (c.values >= 0)
    {
        const std::vector<double> values(static_cast<size_t>(c.values), 5.0);
        stream.WriteData("values", values.data(), values.size() * sizeof(double));
    }

    auto table = original;
    TLookupTableDeSerializer<L> reader(&table);
    EXPECT_FALSE(reader.DeSerialize(stream));
    EXPECT_TRUE(reader.IsRejected());
    ExpectSameTable(table, original);
}

// ShortBlock offers 16 bytes and LongBlock 32 where 3 points need 24. In the incremental rows
// without a range, the table's own count of 3 is the measure: a new count of 4 without a block and
// a block of 4 values are both refused. The names become part of the test names, so they must be
// unique and valid there.
INSTANTIATE_TEST_SUITE_P(
    LookupTableStoredForm, MalformedStoredTable,
    testing::Values(SMalformed{"NegativeCount", false, true, 0, 1, true, -1, 0},
                    SMalformed{"HugeCount", false, true, 0, 1, true, INT32_MAX, 0},
                    SMalformed{"CountPastTheLimit", false, true, 0, 1, true, CDoubleSplineLookupTable::kMaxCount + 1, 0},
                    SMalformed{"ShortBlock", false, true, 0, 1, true, 3, 2},
                    SMalformed{"LongBlock", false, true, 0, 1, true, 3, 4},
                    SMalformed{"CountWithoutValues", false, true, 0, 1, true, 5, -1},
                    SMalformed{"NaNMin", false, true, kNaN, 1, true, 3, 3},
                    SMalformed{"InfiniteMax", false, true, 0, kInf, true, 3, 3},
                    SMalformed{"InvertedRange", false, true, 2, 1, true, 3, 3},
                    SMalformed{"IncrementalNewCountWithoutValues", true, false, 0, 0, true, 4, -1},
                    SMalformed{"IncrementalBlockOfAnotherCount", true, false, 0, 0, false, 0, 4},
                    SMalformed{"IncrementalInvertedRange", true, true, 5, -5, false, 0, -1}),
    [](const testing::TestParamInfo<SMalformed>& param) { return std::string(param.param.name); });

/*
 * Tests the table of index pairs that is stored as a property value: its stored form, its
 * comparison and copying, and its creation by class id. Most tests write a stored map into a
 * stream held in memory, read it into a table that already has entries and check both the answer
 * and what the table holds afterwards. A complete read fails when something is missing or refused,
 * while an incremental read succeeds and keeps what the table already had.
 */
#include "PluginHostTestSupport.h"
#include "Serialization/TestDataStream.h"
#include "Vantry/Audio/PluginHost/CParamsMappingTable.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/ContainerStoredForm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using MappingTable = Vantry::Audio::PluginHost::CParamsMappingTable;
using MappingEntry = MappingTable::PluginParamIndex;

// The factory test pairs this id with a class id in the wrong letter case, so that only the class
// id can be the reason for the refusal. The table itself answers null when queried for it.
constexpr const char* kMappingTableInterfaceId = "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}";

MappingTable MakeMappingTable(const std::vector<MappingEntry>& entries)
{
    MappingTable table;
    table.GetEntries() = entries;
    return table;
}

// A stored "map" with the given count and entries; a field of -2 is left out.
void WriteStoredMap(VantryTest::TestDataStream& stream, int32_t count, const std::vector<MappingEntry>& entries)
{
    VantryTest::TestDataStream& map = stream.AddChild("map");
    // The count is written as given and not taken from the entries, so that a test can store a
    // count that does not fit them.
    map.WriteInt32("mCount", count);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Entries are children named by position: two entries become m0 and m1.
        VantryTest::TestDataStream& entry = map.AddChild(("m" + std::to_string(i)).c_str());
        // The mark for a missing field is -2 because -1 is a value that tables do store, as the
        // round trip below shows.
        if (entries[i].pluginPropIndex != -2)
            entry.WriteInt32("pluginPropIndex", entries[i].pluginPropIndex);
        if (entries[i].paramIndex != -2)
            entry.WriteInt32("paramIndex", entries[i].paramIndex);
    }
}

} // namespace

// The entry of two -1 values must survive like any other; it is not a sign of the end or of an
// unused place.
TEST(ParamsMappingTableTest, RoundTripsAndComparesInOrder)
{
    const MappingTable written = MakeMappingTable({{0, 3}, {1, 0}, {-1, -1}});
    VantryTest::TestDataStream stream;
    ASSERT_TRUE(written.Serialize(stream));
    VantryTest::TestDataStream* map = stream.FindChild("map");
    ASSERT_NE(map, nullptr);
    int32_t count = 0;
    EXPECT_TRUE(map->ReadInt32("mCount", count));
    EXPECT_EQ(count, 3);
    // With three entries the children are m0 to m2, so finding m2 shows that the last one was
    // written.
    ASSERT_NE(map->FindChild("m2"), nullptr);

    MappingTable read;
    ASSERT_TRUE(read.DeSerialize(stream));
    EXPECT_TRUE(read.Equals(written));
    // These are the same entries with the first two swapped, and they must compare as different.
    EXPECT_FALSE(MakeMappingTable({{1, 0}, {0, 3}, {-1, -1}}).Equals(written));

    // The clone belongs to the caller and is compared through the base interface, as code that
    // does not know the class would do.
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> clone(written.Clone());
    EXPECT_TRUE(clone->Equals(written));
}

// An empty table still writes its map, because a complete read treats a missing map as a failure.
// The count is then the only name in it.
TEST(ParamsMappingTableTest, EmptyTableWritesZeroCount)
{
    VantryTest::TestDataStream stream;
    EXPECT_TRUE(MappingTable().Serialize(stream));
    VantryTest::TestDataStream* map = stream.FindChild("map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetNames(), std::vector<std::string>{"mCount"});
    // Starting from -1 shows that the 0 was read from the stream and was not just left in the
    // variable.
    int32_t count = -1;
    EXPECT_TRUE(map->ReadInt32("mCount", count));
    EXPECT_EQ(count, 0);
}

// The table shrinks from five entries to the two stored; none of the old ones may remain behind
// them.
TEST(ParamsMappingTableTest, StoredCountResizes)
{
    MappingTable table = MakeMappingTable({{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}});
    VantryTest::TestDataStream stream;
    WriteStoredMap(stream, 2, {{1, 5}, {1, 6}});
    ASSERT_TRUE(table.DeSerialize(stream));
    EXPECT_EQ(table.GetEntries(), (std::vector<MappingEntry>{{1, 5}, {1, 6}}));
}

// The held entry is {2, 7} and the stored one has only the 4. An incremental read fills in the
// missing field from the held entry, which gives {2, 4}; a complete read must fail.
TEST(ParamsMappingTableTest, EntryWithOneFieldFailsOnlyCompleteReads)
{
    for (bool incremental : {false, true})
    {
        MappingTable table = MakeMappingTable({{2, 7}});
        VantryTest::TestDataStream stream(incremental);
        WriteStoredMap(stream, 1, {{-2, 4}});
        // The expected answer is the flag itself: true for an incremental read, false for a
        // complete one.
        EXPECT_EQ(table.DeSerialize(stream), incremental);
        if (incremental)
        {
            EXPECT_EQ(table.GetEntries(), (std::vector<MappingEntry>{{2, 4}}));
        }
    }
}

TEST(ParamsMappingTableTest, RefusesBadCounts)
{
    // One count below zero, the largest possible one, and the first one above the limit. The table
    // must refuse them before it resizes, since the old entries have to be there afterwards in
    // both modes, even when the read fails.
    for (int32_t count : {-1, INT32_MAX, Vantry::Serialization::GetMaxStoredItemCount() + 1})
    {
        for (bool incremental : {false, true})
        {
            SCOPED_TRACE(std::to_string(count) + (incremental ? " incremental" : " complete"));
            MappingTable table = MakeMappingTable({{0, 1}, {0, 2}});
            VantryTest::TestDataStream stream(incremental);
            WriteStoredMap(stream, count, {});
            EXPECT_EQ(table.DeSerialize(stream), incremental);
            EXPECT_EQ(table.GetEntries(), (std::vector<MappingEntry>{{0, 1}, {0, 2}}));
        }
    }
}

// Nothing at all is written to the stream. The entry stays in both modes, and only the answer
// differs.
TEST(ParamsMappingTableTest, MissingMapKeepsEntriesWhenIncremental)
{
    for (bool incremental : {false, true})
    {
        MappingTable table = MakeMappingTable({{0, 1}});
        VantryTest::TestDataStream stream(incremental);
        EXPECT_EQ(table.DeSerialize(stream), incremental);
        EXPECT_EQ(table.GetEntries().size(), 1u);
    }
}

TEST(ParamsMappingTableTest, InterfacesAndEqualityAgainstOtherClasses)
{
    MappingTable table;
    EXPECT_EQ(table.QueryInterface(Vantry::Audio::PluginHost::kTypeCParamsMappingTable.pId), &table);
    EXPECT_EQ(table.QueryConstInterface(Vantry::Audio::PluginHost::kTypeCParamsMappingTable.pId), &table);
    // Ids are matched letter for letter, so the type id in lower case is refused, just like an
    // empty or a null id.
    for (const char* id : {kMappingTableInterfaceId, "{d0a22da4-83b1-4dd4-a037-7509d066ee26}", "",
                           static_cast<const char*>(nullptr)})
    {
        EXPECT_EQ(table.QueryInterface(id), nullptr);
        EXPECT_EQ(table.QueryConstInterface(id), nullptr);
    }
    EXPECT_STREQ(table.GetTypeId(), "{D0A22DA4-83B1-4dd4-A037-7509D066EE26}");
    // Equals takes any property value, so it must find out the class of the other one before it
    // compares entries.
    EXPECT_FALSE(table.Equals(PluginHostTest::CTestPluginValue()));
}

// Both ids given to the factory must match exactly. Each of the two refused calls has one id in
// the wrong letter case and the other one right.
TEST(ParamsMappingTableTest, FactoryCreatesTablesForTheExactIdsOnly)
{
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> created(
        Vantry::Runtime::CreateObjectByClassId<Vantry::DataModel::Objects::IDynamicPropertyValue>(
            "{D0A22DA4-83B1-4dd4-A037-7509D066EE26}"));
    ASSERT_NE(created, nullptr);
    // A table made by the factory starts without entries, like one made directly.
    EXPECT_TRUE(created->Equals(MappingTable()));
    EXPECT_EQ(Vantry::Runtime::CreateObjectByClassId("{d0a22da4-83b1-4dd4-a037-7509d066ee26}", kMappingTableInterfaceId),
              nullptr);
    EXPECT_EQ(Vantry::Runtime::CreateObjectByClassId("{D0A22DA4-83B1-4dd4-A037-7509D066EE26}",
                                                     "{ded55871-a4c3-4ccf-856e-9ebfb0637fd9}"),
              nullptr);
}

/*
 * Checks how the MIDI routing table adds, removes, compares, clones, creates and streams its
 * connections. Lists are copied out of the table and turned into text, so content and order are
 * compared together. The stream tests either let the table write itself or build the stored layout
 * by hand, which allows lists that AddConnection would refuse. A stream that fails integer writes
 * covers the error path of Serialize.
 */
#include "Serialization/TestDataStream.h"
#include "Vantry/Audio/MIDI/CMIDIRoutingTable.h"
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/Runtime/CObjectsFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Vantry::Audio::MIDI::CMIDIRoutingTable;
using Vantry::Audio::MIDI::kTypeCMIDIRoutingTable;
using Vantry::DataModel::Objects::IDynamicPropertyValue;
using VantryTest::TestDataStream;
using Connection = CMIDIRoutingTable::MIDIConnection;

namespace {

// Not an id the table itself answers to; the factory test passes it as the requested interface.
constexpr const char* kInterfaceId = "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}";

std::vector<Connection> ToVector(const CMIDIRoutingTable& table)
{
    return {table.GetConnections().begin(), table.GetConnections().end()};
}

// Gives failures a readable list: one connection prints as "(0,1,1,2,5)" and an empty list as an
// empty string. List order is kept, so a sorting mistake shows up as different text.
std::string ToText(const std::vector<Connection>& connections)
{
    std::string text;
    for (const Connection& c : connections)
    {
        text += "(" + std::to_string(c.sourceType) + "," + std::to_string(c.sourceIndex) + ","
            + std::to_string(c.destinationType) + "," + std::to_string(c.destinationIndex) + ","
            + std::to_string(c.channel) + ")";
    }
    return text;
}

// The names must match those the table reads. The calls follow the field order of the brace lists,
// so {0, 5, 1, 0, 9} has source index 5 and channel 9.
void WriteConnection(TestDataStream& stream, const Connection& c)
{
    stream.WriteInt32("sourceType", c.sourceType);
    stream.WriteInt32("sourceIndex", c.sourceIndex);
    stream.WriteInt32("destinationType", c.destinationType);
    stream.WriteInt32("destinationIndex", c.destinationIndex);
    stream.WriteInt32("channel", c.channel);
}

// Writes the stored layout directly: a child "connections" with cCount and one child per entry,
// c0, c1 and so on. Nothing is sorted or checked on the way, so invalid and duplicate entries
// reach the reader. Tests call it again on the same stream and then expect the later list.
void WriteStored(TestDataStream& stream, const std::vector<Connection>& connections)
{
    TestDataStream& list = stream.AddChild("connections");
    list.WriteInt32("cCount", static_cast<int32_t>(connections.size()));
    for (size_t i = 0; i < connections.size(); ++i)
        WriteConnection(list.AddChild(("c" + std::to_string(i)).c_str()), connections[i]);
}

// Fails every write of a 32-bit integer, in child objects too.
class CFailingIntStream : public TestDataStream
{
public:
    bool WriteInt32(const char*, const int32_t&) override { return false; }
    bool WriteObject(const char*, const Vantry::Serialization::ISerialize& object) override
    {
        // The child has to be a failing stream too, or integers inside nested objects would be
        // written successfully. It is thrown away, as only the result matters.
        CFailingIntStream child;
        return object.Serialize(child);
    }
};

} // namespace

// Adding keeps the list ordered by the fields from source type to channel. For one source and
// destination, channel 0 and numbered channels exclude each other: adding 0 replaces 5 and 7, and
// adding 3 then replaces 0. Duplicates, negative indexes and channels outside 0..16 are refused
// and leave the list alone.
TEST(MIDIRoutingTableTest, OperationsKeepTheListSortedAndExclusive)
{
    enum EOp { kAdd, kRemove };
    struct SStep {
        EOp op;
        Connection connection;
        // True when the step changed the table, false when it was refused or matched nothing.
        bool result;
        std::vector<Connection> expected;
    };
    // In a removal -1 matches any type or index, and channel 0 matches any channel: {-1, -1, 1, 3,
    // 0} takes out both the channel 16 and the channel 0 entry for destination 1, 3. A numbered
    // channel matches only itself, so 4 does not remove a stored 0. A default Connection matches
    // everything.
    const std::vector<SStep> steps{
        {kAdd, {0, 1, 1, 2, 5}, true, {{0, 1, 1, 2, 5}}},
        {kAdd, {0, 1, 1, 2, 5}, false, {{0, 1, 1, 2, 5}}},
        {kAdd, {0, 1, 1, 2, 7}, true, {{0, 1, 1, 2, 5}, {0, 1, 1, 2, 7}}},
        {kAdd, {0, 1, 1, 2, 0}, true, {{0, 1, 1, 2, 0}}},
        {kAdd, {0, 1, 1, 2, 3}, true, {{0, 1, 1, 2, 3}}},
        {kAdd, {0, -1, 1, 2, 4}, false, {{0, 1, 1, 2, 3}}},
        {kAdd, {0, 1, 1, 2, 17}, false, {{0, 1, 1, 2, 3}}},
        {kAdd, {0, 1, 1, 2, -1}, false, {{0, 1, 1, 2, 3}}},
        {kAdd, {1, 0, 0, 0, 0}, true, {{0, 1, 1, 2, 3}, {1, 0, 0, 0, 0}}},
        {kAdd, {0, 5, 1, 0, 0}, true, {{0, 1, 1, 2, 3}, {0, 5, 1, 0, 0}, {1, 0, 0, 0, 0}}},
        {kAdd, {2, 0, 1, 3, 16}, true, {{0, 1, 1, 2, 3}, {0, 5, 1, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 1, 3, 16}}},
        {kAdd, {2, 1, 1, 3, 0}, true,
         {{0, 1, 1, 2, 3}, {0, 5, 1, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 1, 3, 16}, {2, 1, 1, 3, 0}}},
        {kRemove, {-1, -1, 1, 3, 0}, true, {{0, 1, 1, 2, 3}, {0, 5, 1, 0, 0}, {1, 0, 0, 0, 0}}},
        {kRemove, {-1, -1, 1, 3, 0}, false, {{0, 1, 1, 2, 3}, {0, 5, 1, 0, 0}, {1, 0, 0, 0, 0}}},
        {kRemove, {-1, -1, -1, -1, 4}, false, {{0, 1, 1, 2, 3}, {0, 5, 1, 0, 0}, {1, 0, 0, 0, 0}}},
        {kRemove, {0, -1, -1, -1, 3}, true, {{0, 5, 1, 0, 0}, {1, 0, 0, 0, 0}}},
        {kRemove, Connection(), true, {}},
        {kRemove, Connection(), false, {}},
    };
    // One table runs through all steps, so each expected list is also the starting point of the
    // next step.
    CMIDIRoutingTable table;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const SStep& step = steps[i];
        const bool result
            = step.op == kAdd ? table.AddConnection(step.connection) : table.RemoveConnection(step.connection);
        // Steps count from 0. After a failure the loop goes on, so later failures may only follow
        // from the first.
        EXPECT_EQ(result, step.result) << "step " << i;
        EXPECT_EQ(ToText(ToVector(table)), ToText(step.expected)) << "step " << i;
    }
}

TEST(MIDIRoutingTableTest, ValueOperations)
{
    CMIDIRoutingTable a;
    a.AddConnection({1, 0, 0, 0, 0});
    a.AddConnection({0, 5, 1, 0, 2});
    CMIDIRoutingTable b;
    // Added in the opposite order to the first table; sorting makes the two equal.
    b.AddConnection({0, 5, 1, 0, 2});
    b.AddConnection({1, 0, 0, 0, 0});
    EXPECT_TRUE(a.Equals(b));

    // The caller owns the clone.
    std::unique_ptr<IDynamicPropertyValue> clone(a.Clone());
    EXPECT_TRUE(clone->Equals(a));
    EXPECT_STREQ(clone->GetTypeId(), kTypeCMIDIRoutingTable.pId);
    b.AddConnection({3, 3, 3, 3, 3});
    EXPECT_FALSE(a.Equals(b));
    // Equals is virtual, so a foreign value type is tried on either side.
    EXPECT_FALSE(a.Equals(Vantry::DataModel::Objects::CEmptyDynamicPropertyValue()));
    EXPECT_FALSE(Vantry::DataModel::Objects::CEmptyDynamicPropertyValue().Equals(a));

    EXPECT_EQ(a.QueryInterface(kTypeCMIDIRoutingTable.pId), &a);
    EXPECT_EQ(a.QueryConstInterface(kTypeCMIDIRoutingTable.pId), &a);
    // Ids are compared exactly, so the class id in lower case finds nothing. The cast gives the
    // null entry the type of the others, without which the list's element type could not be
    // deduced.
    for (const char* id : {kInterfaceId, "{8aea2701-2745-4df5-a676-a38410dc2723}", "", static_cast<const char*>(nullptr)})
    {
        EXPECT_EQ(a.QueryInterface(id), nullptr);
        EXPECT_EQ(a.QueryConstInterface(id), nullptr);
    }
}

TEST(MIDIRoutingTableTest, FactoryCreatesTablesForTheExactIdsOnly)
{
    std::unique_ptr<IDynamicPropertyValue> created(
        Vantry::Runtime::CreateObjectByClassId<IDynamicPropertyValue>("{8AEA2701-2745-4DF5-A676-A38410DC2723}"));
    ASSERT_NE(created, nullptr);
    EXPECT_NE(created->QueryConstInterface(kTypeCMIDIRoutingTable.pId), nullptr);
    EXPECT_TRUE(created->Equals(CMIDIRoutingTable()));

    // Each of these two calls has just one id in the wrong letter case, which shows that both ids
    // are matched exactly.
    EXPECT_EQ(Vantry::Runtime::CreateObjectByClassId("{8aea2701-2745-4df5-a676-a38410dc2723}", kInterfaceId), nullptr);
    EXPECT_EQ(Vantry::Runtime::CreateObjectByClassId(kTypeCMIDIRoutingTable.pId, "{ded55871-a4c3-4ccf-856e-9ebfb0637fd9}"),
              nullptr);
    EXPECT_EQ(Vantry::Runtime::CreateObjectByClassId(kTypeCMIDIRoutingTable.pId, nullptr), nullptr);
}

TEST(MIDIRoutingTableTest, StoredFormRoundTrips)
{
    CMIDIRoutingTable table;
    table.AddConnection({1, 0, 0, 0, 0});
    // Added second but stored as c0, because source type 0 sorts before 1.
    table.AddConnection({0, 5, 1, 0, 9});
    TestDataStream stream;
    ASSERT_TRUE(table.Serialize(stream));
    TestDataStream* list = stream.FindChild("connections");
    ASSERT_NE(list, nullptr);
    int32_t value = 0;
    EXPECT_TRUE(list->ReadInt32("cCount", value));
    EXPECT_EQ(value, 2);
    ASSERT_NE(list->FindChild("c0"), nullptr);
    EXPECT_TRUE(list->FindChild("c0")->ReadInt32("sourceIndex", value));
    EXPECT_EQ(value, 5);
    // The variable still holds 5 here, so the 0 must come from the stream.
    EXPECT_TRUE(list->FindChild("c1")->ReadInt32("channel", value));
    EXPECT_EQ(value, 0);

    CMIDIRoutingTable read;
    ASSERT_TRUE(read.DeSerialize(stream));
    EXPECT_TRUE(read.Equals(table));
}

TEST(MIDIRoutingTableTest, FailedWritesMakeSerializeFail)
{
    CMIDIRoutingTable table;
    table.AddConnection({1, 0, 0, 0, 0});
    CFailingIntStream failing;
    EXPECT_FALSE(table.Serialize(failing));
    // An empty table still writes its count, so it fails as well.
    EXPECT_FALSE(CMIDIRoutingTable().Serialize(failing));
}

TEST(MIDIRoutingTableTest, ReadingReplacesTheListAndSorts)
{
    CMIDIRoutingTable table;
    // Three entries against two in the stream, so any leftover would lengthen the result.
    table.AddConnection({0, 0, 0, 0, 1});
    table.AddConnection({0, 0, 0, 0, 2});
    table.AddConnection({0, 0, 0, 0, 3});
    TestDataStream stream;
    WriteStored(stream, {{4, 0, 0, 0, 0}, {2, 0, 0, 0, 0}});
    ASSERT_TRUE(table.DeSerialize(stream));
    EXPECT_EQ(ToText(ToVector(table)), ToText({{2, 0, 0, 0, 0}, {4, 0, 0, 0, 0}}));

    // Channel-0 exclusivity is left as stored.
    WriteStored(stream, {{1, 1, 1, 1, 4}, {1, 1, 1, 1, 0}});
    ASSERT_TRUE(table.DeSerialize(stream));
    // Sorting still applies: channel 0 moves ahead of 4.
    EXPECT_EQ(ToText(ToVector(table)), ToText({{1, 1, 1, 1, 0}, {1, 1, 1, 1, 4}}));
}

TEST(MIDIRoutingTableTest, ReadingDropsInvalidAndDuplicateConnections)
{
    TestDataStream stream;
    // Entries two, three and five are invalid through index -2, channel 17 and index -1; the
    // fourth repeats the first. The -1 wildcard of removals is not accepted in stored data.
    WriteStored(stream, {{3, 0, 0, 0, 1},
                         {0, -2, 0, 0, 1},
                         {1, 0, 0, 0, 17},
                         {3, 0, 0, 0, 1},
                         {0, 0, 0, -1, 0},
                         {0, 0, 0, 0, 16}});
    CMIDIRoutingTable table;
    // False means that something invalid was dropped, not that the table is unchanged: the valid
    // entries are in it.
    EXPECT_FALSE(table.DeSerialize(stream));
    EXPECT_EQ(ToText(ToVector(table)), ToText({{0, 0, 0, 0, 16}, {3, 0, 0, 0, 1}}));

    // A duplicate alone is dropped without failing the read.
    WriteStored(stream, {{3, 0, 0, 0, 1}, {3, 0, 0, 0, 1}});
    EXPECT_TRUE(table.DeSerialize(stream));
    EXPECT_EQ(ToText(ToVector(table)), ToText({{3, 0, 0, 0, 1}}));
}

TEST(MIDIRoutingTableTest, MissingChildAnswersTheStreamsIncrementalFlag)
{
    for (bool incremental : {false, true})
    {
        CMIDIRoutingTable table;
        table.AddConnection({1, 0, 0, 0, 0});
        TestDataStream stream(incremental);
        // With no "connections" child, the result is the stream's flag and the old connection
        // stays in either case.
        EXPECT_EQ(table.DeSerialize(stream), incremental);
        EXPECT_EQ(table.GetConnections().size(), 1u);
    }
}

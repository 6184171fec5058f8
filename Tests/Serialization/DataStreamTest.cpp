/*
 * Checks the contract of the data streams: fixed type codes, the rule for missing values, the
 * empty data object, and the adapters that bind a stream to one name. Sample and its Child write
 * their members by name and, on reading, keep or reset a missing one as IsIncremental tells.
 * TestDataStream holds what was written, so a test fills it and then reads from the same object.
 * Strings and blocks that a read hands out are new[] memory, which the caller must delete[].
 */
#include "Serialization/TestDataStream.h"

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Serialization/ApplicativeContext.h"
#include "Vantry/Serialization/CEmptyDataObject.h"
#include "Vantry/Serialization/CReadDataStreamAttribute.h"
#include "Vantry/Serialization/CWriteDataStreamAttribute.h"
#include "Vantry/Serialization/EDataBufferType.h"
#include "Vantry/Serialization/ISerializable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Vantry::Serialization;
using Vantry::Containers::CNamedAttributes;
using VantryTest::TestDataStream;

namespace {

// Pins each code to its name in both directions. The array index is the code, so a new type needs
// its name appended here, or the loop up to kDataBufferTypeCount runs past the array.
TEST(DataBufferTypeTest, CodesAndNamesAreFixed)
{
    const char* const names[] = {"None", "Object", "Bool", "Int32", "Float32", "Float64", "String", "Bytes", "Int64"};
    for (int code = 0; code < kDataBufferTypeCount; ++code)
    {
        EXPECT_STREQ(GetDataBufferTypeName(static_cast<EDataBufferType>(code)), names[code]);
        EDataBufferType type = eDataBufferNone;
        ASSERT_TRUE(FindDataBufferType(names[code], type));
        EXPECT_EQ(static_cast<int>(type), code);
    }
    EXPECT_EQ(eDataBufferInt64, 8);
    // The first code after the last known one has no name and gives null.
    EXPECT_EQ(GetDataBufferTypeName(static_cast<EDataBufferType>(9)), nullptr);
    EDataBufferType type = eDataBufferBool;
    // Names are matched with their case, so "int32" is not "Int32". A failed search leaves the
    // type as it was, which the last line checks against the start value.
    EXPECT_FALSE(FindDataBufferType("int32", type));
    EXPECT_FALSE(FindDataBufferType(nullptr, type));
    EXPECT_EQ(type, eDataBufferBool);
}

// An object with two members and a child, read by the missing-value rule: a member
// missing from an incremental stream is kept; from a complete stream it is reset and
// the read fails; a missing child is reset through an empty data object.
struct Child : ISerializable
{
    int32_t value = 0;

    bool Serialize(IWriteDataStream& stream) const override { return stream.WriteInt32("value", value); }
    bool DeSerialize(IReadDataStream& stream) override
    {
        // On success the value is already stored, and the missing-value rule below does not apply.
        if (stream.ReadInt32("value", value))
            return true;
        if (!stream.IsIncremental())
            value = 0;
        // A missing value is a success for an incremental stream, where it means "not changed",
        // and a failure for a complete one.
        return stream.IsIncremental();
    }
};

struct Sample : ISerializable
{
    int32_t count = 0;
    std::string title;
    Child child;

    bool Serialize(IWriteDataStream& stream) const override
    {
        // Stops at the first write that fails, so later members are then not written.
        return stream.WriteInt32("count", count) && stream.WriteString("title", title.c_str())
               && stream.WriteObject("child", child);
    }

    bool DeSerialize(IReadDataStream& stream) override
    {
        // Reading, unlike writing, goes on after a missing member: the flag collects the failure
        // and the members that are present still get read.
        bool all = true;
        if (!stream.ReadInt32("count", count))
        {
            all = false;
            if (!stream.IsIncremental())
                count = 0;
        }
        // Stays null if the read fails, so the delete[] below is harmless on both paths.
        char* text = nullptr;
        if (stream.ReadString("title", text))
            title = text;
        else
        {
            all = false;
            if (!stream.IsIncremental())
                title.clear();
        }
        // The read handed over a new[] copy, and title has made its own by now.
        delete[] text;
        if (!stream.ReadObject("child", child))
        {
            all = false;
            if (!stream.IsIncremental())
            {
                // This branch is reached only for a complete stream, so the empty object is
                // complete too. The child finds no value in it and resets itself by its own rule,
                // so Sample need not know the child's members.
                CEmptyDataObject empty(stream.IsIncremental(), stream.GetContext());
                child.DeSerialize(empty);
            }
        }
        // An incremental read succeeds however much is missing; a complete one needs each member
        // and the child.
        return all || stream.IsIncremental();
    }
};

TEST(MissingValuesTest, CompleteStreamResetsMissingMembersAndReadsTheOthers)
{
    TestDataStream stream;
    // Only the title is present. count comes before it and child after it, so the test shows that
    // a miss neither stops the reading nor spares what follows.
    stream.WriteString("title", "kept");
    Sample sample;
    sample.count = 4;
    sample.child.value = 9;

    EXPECT_FALSE(sample.DeSerialize(stream));
    EXPECT_EQ(sample.count, 0);
    EXPECT_EQ(sample.title, "kept");
    EXPECT_EQ(sample.child.value, 0);
}

TEST(MissingValuesTest, IncrementalStreamKeepsMissingMembers)
{
    // The stream is incremental and holds nothing, so the read succeeds without changing a member.
    TestDataStream stream(true);
    Sample sample;
    sample.count = 4;
    sample.title = "t";
    sample.child.value = 9;

    EXPECT_TRUE(sample.DeSerialize(stream));
    EXPECT_EQ(sample.count, 4);
    EXPECT_EQ(sample.title, "t");
    EXPECT_EQ(sample.child.value, 9);
}

TEST(EmptyDataObjectTest, EveryReadAndWriteFails)
{
    CNamedAttributes context;
    context.SetValue("ApplicativeContext", "Undo");
    // Being incremental changes only what the object reports about itself; reads and writes fail
    // in both modes.
    for (bool incremental : {false, true})
    {
        CEmptyDataObject empty(incremental, &context);
        // One object serves both interfaces, and the references make sure that each call goes
        // through the interface meant.
        IReadDataStream& reader = empty;
        IWriteDataStream& writer = empty;
        EXPECT_EQ(reader.IsIncremental(), incremental);
        EXPECT_EQ(reader.GetContext(), &context);
        EXPECT_EQ(writer.GetContext(), &context);

        // The start values differ from the defaults where there is one to tell apart, so a read
        // that fails but still clears its argument is caught below.
        bool b = true;
        int32_t i32 = 7;
        int64_t i64 = 8;
        float f = 1.5f;
        double d = 2.5;
        char* text = nullptr;
        unsigned char* data = nullptr;
        int32_t size32 = 3;
        size_t size = 4;
        Sample sample;
        sample.count = 5;
        EXPECT_FALSE(reader.ReadBool("a", b));
        EXPECT_FALSE(reader.ReadInt32("a", i32));
        EXPECT_FALSE(reader.ReadInt64("a", i64));
        EXPECT_FALSE(reader.ReadFloat32("a", f));
        EXPECT_FALSE(reader.ReadFloat64("a", d));
        EXPECT_FALSE(reader.ReadString("a", text));
        EXPECT_FALSE(reader.ReadData("a", data, size32));
        EXPECT_FALSE(reader.ReadData("a", data, size));
        // The failing read must not call the sample's DeSerialize, which would reset count to 0 in
        // the complete mode.
        EXPECT_FALSE(reader.ReadObject("a", sample));
        EXPECT_FALSE(reader.ReadDataInto("a", nullptr, size));
        EXPECT_TRUE(b);
        EXPECT_EQ(i32, 7);
        EXPECT_EQ(i64, 8);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(d, 2.5);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size32, 3);
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(sample.count, 5);

        EXPECT_FALSE(writer.WriteBool("a", b));
        EXPECT_FALSE(writer.WriteInt32("a", i32));
        EXPECT_FALSE(writer.WriteInt64("a", i64));
        EXPECT_FALSE(writer.WriteFloat32("a", f));
        EXPECT_FALSE(writer.WriteFloat64("a", d));
        EXPECT_FALSE(writer.WriteString("a", "x"));
        EXPECT_FALSE(writer.WriteData("a", "x", 1));
        EXPECT_FALSE(writer.WriteObject("a", sample));
    }
}

TEST(ApplicativeContextTest, ReadFromTheStreamContext)
{
    CNamedAttributes context;
    TestDataStream stream(false, &context);
    // No value under the key yet gives null, the same answer as for a null context below. The
    // stream only points to the context, so the value set next is seen without making a new
    // stream.
    EXPECT_EQ(GetApplicativeContext(stream.GetContext()), nullptr);
    context.SetValue(kApplicativeContextKey, kApplicativeContextPreset);
    EXPECT_STREQ(GetApplicativeContext(stream.GetContext()), "Preset");
    EXPECT_EQ(GetApplicativeContext(nullptr), nullptr);
}

TEST(EmptyDataObjectTest, ResetsAnObjectToDefaults)
{
    Sample sample;
    sample.count = 3;
    sample.title = "x";
    sample.child.value = 2;
    CEmptyDataObject empty(false, nullptr);
    // Reports failure, as a complete stream with missing members does, yet the object ends up with
    // its defaults. A caller that resets this way should not take the false for an error.
    EXPECT_FALSE(sample.DeSerialize(empty));
    EXPECT_EQ(sample.count, 0);
    EXPECT_EQ(sample.title, "");
    EXPECT_EQ(sample.child.value, 0);
}

TEST(ReadDataStreamAttributeTest, ForwardsEveryReadUnderItsName)
{
    CNamedAttributes context;
    TestDataStream parent(true, &context);
    parent.WriteBool("b", true);
    parent.WriteInt32("i", -3);
    // Needs more than 32 bits, so a path that narrows the value would lose it.
    parent.WriteInt64("l", int64_t{1} << 40);
    parent.WriteFloat32("f", 0.25f);
    parent.WriteFloat64("d", 0.125);
    parent.WriteString("s", "text");
    parent.WriteData("x", "\x01\x02", 2);

    bool b = false;
    EXPECT_TRUE(CReadDataStreamAttribute(parent, "b").ReadBool(b));
    EXPECT_TRUE(b);
    int32_t i = 0;
    EXPECT_TRUE(CReadDataStreamAttribute(parent, "i").ReadInt32(i));
    EXPECT_EQ(i, -3);
    // The adapter keeps the strict typing of its stream: a bool is not read as an integer.
    EXPECT_FALSE(CReadDataStreamAttribute(parent, "b").ReadInt32(i));
    int64_t l = 0;
    EXPECT_TRUE(CReadDataStreamAttribute(parent, "l").ReadInt64(l));
    EXPECT_EQ(l, int64_t{1} << 40);
    float f = 0;
    EXPECT_TRUE(CReadDataStreamAttribute(parent, "f").ReadFloat32(f));
    EXPECT_EQ(f, 0.25f);
    double d = 0;
    EXPECT_TRUE(CReadDataStreamAttribute(parent, "d").ReadFloat64(d));
    EXPECT_EQ(d, 0.125);
    char* s = nullptr;
    EXPECT_TRUE(CReadDataStreamAttribute(parent, "s").ReadString(s));
    EXPECT_STREQ(s, "text");
    // The adapter passes on the ownership too: what it hands out is the caller's to free.
    delete[] s;
    unsigned char* data = nullptr;
    int32_t size32 = 0;
    EXPECT_TRUE(CReadDataStreamAttribute(parent, "x").ReadData(data, size32));
    EXPECT_EQ(size32, 2);
    EXPECT_EQ(data[1], 2);
    delete[] data;
    // The same block is read through both overloads, which differ in the type of the size.
    size_t size = 0;
    EXPECT_TRUE(CReadDataStreamAttribute(parent, "x").ReadData(data, size));
    EXPECT_EQ(size, 2u);
    delete[] data;

    const CReadDataStreamAttribute attribute(parent, "b");
    EXPECT_TRUE(attribute.IsIncremental());
    EXPECT_EQ(attribute.GetContext(), &context);
}

// With an empty or null name, ReadObject reads the object's members straight from the parent's
// level; any other name goes down into that child. Both levels hold a full Sample with different
// numbers, 1 and 10, so the count shows which level was read.
TEST(ReadDataStreamAttributeTest, EmptyNameReadsObjectAtTheParentLevel)
{
    TestDataStream parent;
    parent.WriteInt32("count", 1);
    parent.WriteString("title", "flat");
    parent.AddChild("child").WriteInt32("value", 2);
    TestDataStream& nested = parent.AddChild("nested");
    nested.WriteInt32("count", 10);
    nested.WriteString("title", "deep");
    nested.AddChild("child").WriteInt32("value", 20);

    Sample sample;
    EXPECT_TRUE(CReadDataStreamAttribute(parent, "").ReadObject(sample));
    EXPECT_EQ(sample.count, 1);
    EXPECT_EQ(sample.title, "flat");
    EXPECT_TRUE(CReadDataStreamAttribute(parent, nullptr).ReadObject(sample));
    EXPECT_EQ(sample.count, 1);
    EXPECT_TRUE(CReadDataStreamAttribute(parent, "nested").ReadObject(sample));
    EXPECT_EQ(sample.count, 10);
    EXPECT_EQ(sample.child.value, 20);
    // A name without a child fails instead of falling back to the parent's level.
    EXPECT_FALSE(CReadDataStreamAttribute(parent, "missing").ReadObject(sample));
}

// Writes through the adapters and reads back from the parent itself, which shows that the values
// are stored under the adapter's name.
TEST(WriteDataStreamAttributeTest, ForwardsEveryWriteUnderItsName)
{
    TestDataStream parent;
    EXPECT_TRUE(CWriteDataStreamAttribute(parent, "b").WriteBool(true));
    EXPECT_TRUE(CWriteDataStreamAttribute(parent, "i").WriteInt32(5));
    EXPECT_TRUE(CWriteDataStreamAttribute(parent, "l").WriteInt64(6));
    EXPECT_TRUE(CWriteDataStreamAttribute(parent, "f").WriteFloat32(1.0f));
    EXPECT_TRUE(CWriteDataStreamAttribute(parent, "d").WriteFloat64(2.0));
    EXPECT_TRUE(CWriteDataStreamAttribute(parent, "s").WriteString("t"));
    EXPECT_TRUE(CWriteDataStreamAttribute(parent, "x").WriteData("ab", 2));

    int32_t i = 0;
    int64_t l = 0;
    double d = 0;
    EXPECT_TRUE(parent.ReadInt32("i", i));
    EXPECT_TRUE(parent.ReadInt64("l", l));
    EXPECT_TRUE(parent.ReadFloat64("d", d));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(l, 6);
    EXPECT_EQ(d, 2.0);
    size_t size = 0;
    // A null buffer asks for the size of the block and copies nothing.
    EXPECT_TRUE(parent.ReadDataInto("x", nullptr, size));
    EXPECT_EQ(size, 2u);
}

TEST(WriteDataStreamAttributeTest, EmptyNameWritesObjectFlatIntoTheParent)
{
    Sample sample;
    sample.count = 7;
    sample.title = "t";
    sample.child.value = 8;

    TestDataStream flat;
    // With an empty name the members land in the stream itself, so "count" is found at its top
    // level.
    EXPECT_TRUE(CWriteDataStreamAttribute(flat, "").WriteObject(sample));
    int32_t count = 0;
    EXPECT_TRUE(flat.ReadInt32("count", count));
    EXPECT_EQ(count, 7);

    TestDataStream named;
    EXPECT_TRUE(CWriteDataStreamAttribute(named, "sample").WriteObject(sample));
    // With a name the members must not show up at the top level; they are in the child of that
    // name.
    EXPECT_FALSE(named.Exists("count"));
    ASSERT_NE(named.FindChild("sample"), nullptr);
    Sample copy;
    EXPECT_TRUE(named.ReadObject("sample", copy));
    EXPECT_EQ(copy.count, 7);
    EXPECT_EQ(copy.child.value, 8);
}

} // namespace

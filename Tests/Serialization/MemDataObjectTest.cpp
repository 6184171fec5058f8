/*
 * Checks how CMemDataObject keeps named, typed cells in memory and how they survive being written
 * to a stream and read back. Fill builds an object with many kinds of cell, and SameContent and
 * SameCell call each other to compare two such objects down through nested ones. The trips go
 * through a TestDataStream, through XML text or into another memory object. A stream is either
 * complete or incremental, and several cases turn on what a missing name or value means in each.
 * The DataBufferTest cases take single cells: their stored form, equality, raw reads, copying,
 * context and creation by class id.
 */
#include "Serialization/NestedChildren.h"
#include "Serialization/TestDataStream.h"

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/CDataBuffer.h"
#include "Vantry/Serialization/CEmptyDataObject.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/CMemDataObjectWriter.h"
#include "Vantry/Serialization/CStoredFormDepthGuard.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Support/NonFinite.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::Serialization;
using Vantry::Containers::CNamedAttributes;
using VantryTest::TestDataStream;

namespace {


// One value of every kind, a null text and a nested object.
void Fill(CMemDataObject& object)
{
    // Nested lives on the stack of Fill, so WriteObject has to take over its content by running
    // Serialize. The filled object is still compared after nested is gone.
    struct Nested : ISerialize
    {
        bool Serialize(IWriteDataStream& stream) const override
        {
            return stream.WriteInt32("depth", 2) && stream.WriteString("text", "inner");
        }
    } nested;
    const unsigned char bytes[] = {9, 8, 7};
    // ASSERT_TRUE returns from the enclosing function, which is why Fill is void. It ends Fill
    // alone, so a calling test goes on with a partly filled object.
    ASSERT_TRUE(object.WriteBool("bool", true));
    ASSERT_TRUE(object.WriteInt32("int32", -5));
    // 2 to the power of 50 does not fit into 32 bits, so a path that narrowed the value would be
    // noticed.
    ASSERT_TRUE(object.WriteInt64("int64", int64_t(1) << 50));
    // 0.1 has no exact binary form and rounds differently as float and as double. Digits lost in a
    // text form, or a mix-up of the two widths, would break the later comparison.
    ASSERT_TRUE(object.WriteFloat32("float32", 0.1f));
    ASSERT_TRUE(object.WriteFloat64("float64", 0.1));
    ASSERT_TRUE(object.WriteString("string", "a <text> & more"));
    ASSERT_TRUE(object.WriteString("nullString", nullptr));
    ASSERT_TRUE(object.WriteData("bytes", bytes, sizeof(bytes)));
    // Size 0 with a null pointer is a valid value: the name exists and has the bytes kind, with no
    // data behind it.
    ASSERT_TRUE(object.WriteData("emptyBytes", nullptr, 0));
    ASSERT_TRUE(object.WriteObject("object", nested));
}

// Whether both objects hold the same names with equal cells (nested objects compared deeply).
bool SameContent(const CMemDataObject& a, const CMemDataObject& b);

// Two cells are equal when their kinds match and the value read from a satisfies the typed Equals
// method of b. A failed read counts as a difference.
bool SameCell(const CDataBuffer& a, const CDataBuffer& b)
{
    if (a.GetType() != b.GetType())
        return false;
    // The Read methods are called through a non-const reference, hence the cast. SameCell calls
    // nothing on it that writes a value.
    CDataBuffer& mutableA = const_cast<CDataBuffer&>(a);
    switch (a.GetType())
    {
    case eDataBufferBool:
    {
        bool value = false;
        return mutableA.ReadBool(value) && b.EqualsBool(value);
    }
    case eDataBufferInt32:
    {
        int32_t value = 0;
        return mutableA.ReadInt32(value) && b.EqualsInt32(value);
    }
    case eDataBufferInt64:
    {
        int64_t value = 0;
        return mutableA.ReadInt64(value) && b.EqualsInt64(value);
    }
    case eDataBufferFloat32:
    {
        float value = 0;
        return mutableA.ReadFloat32(value) && b.EqualsFloat32(value);
    }
    case eDataBufferFloat64:
    {
        double value = 0;
        return mutableA.ReadFloat64(value) && b.EqualsFloat64(value);
    }
    case eDataBufferString:
    {
        // ReadString hands over an array that the caller must free with delete[]. For a null text
        // the pointer stays null, so b must hold a null text too, and delete[] on null does
        // nothing.
        char* text = nullptr;
        const bool equal = mutableA.ReadString(text) && b.EqualsString(text);
        delete[] text;
        return equal;
    }
    case eDataBufferBytes:
    {
        unsigned char* data = nullptr;
        size_t size = 0;
        // An empty cell yields a null pointer and size 0, which EqualsData accepts for another
        // empty cell.
        const bool equal = mutableA.ReadData(data, size) && b.EqualsData(data, size);
        delete[] data;
        return equal;
    }
    case eDataBufferObject:
        // Both pointers are tested before they are dereferenced. SameContent then calls SameCell
        // for the inner cells, so the recursion goes as deep as the nesting.
        return a.GetObject() != nullptr && b.GetObject() != nullptr && SameContent(*a.GetObject(), *b.GetObject());
    // A cell without a value has nothing to compare beyond its kind, which already matched.
    case eDataBufferNone:
        return true;
    }
    return false;
}

// Names of an object, read through its stored form.
std::vector<std::string> StoredIds(const CMemDataObject& object)
{
    // The names are taken from the serialized \"ids\" child: idCount gives their number, and id0,
    // id1 and so on give the names in stored order.
    TestDataStream stream;
    EXPECT_TRUE(object.Serialize(stream));
    TestDataStream* pIds = stream.FindChild("ids");
    std::vector<std::string> ids;
    int32_t count = -1;
    // The marker keeps a broken stored form from looking like an empty object. In SameContent it
    // is then looked up as a name, finds no cell and makes the comparison fail.
    if (pIds == nullptr || !pIds->ReadInt32("idCount", count))
        return {"<no ids>"};
    for (int32_t i = 0; i < count; ++i)
    {
        char* text = nullptr;
        pIds->ReadString(("id" + std::to_string(i)).c_str(), text);
        // A name that could not be read still takes a place in the list, so its length stays equal
        // to the stored count.
        ids.emplace_back(text != nullptr ? text : "<missing>");
        delete[] text;
    }
    return ids;
}

// The name lists are compared first and the cells after that. Names present in just one object are
// therefore caught before any lookup, and the loop needs to walk only the names of a.
bool SameContent(const CMemDataObject& a, const CMemDataObject& b)
{
    const std::vector<std::string> names = StoredIds(a);
    if (names != StoredIds(b))
        return false;
    for (const std::string& name : names)
    {
        const CDataBuffer* pA = a.GetBuffer(name.c_str());
        const CDataBuffer* pB = b.GetBuffer(name.c_str());
        // Null is tested before the dereference, since a listed name may have no cell.
        if (pA == nullptr || pB == nullptr || !SameCell(*pA, *pB))
            return false;
    }
    return true;
}

// An Int32 cell can be read as Int32 and as nothing else, even where the value 5 would fit the
// wider type. The targets start at 3, so a silent conversion to 5 would show, and a refused read
// must leave them at 3.
TEST(MemDataObjectTest, ReadsAreStrictlyTyped)
{
    CMemDataObject object;
    ASSERT_TRUE(object.WriteInt32("a", 5));
    double asDouble = 3;
    int64_t asInt64 = 3;
    float asFloat = 3;
    bool asBool = false;
    char* asText = nullptr;
    EXPECT_FALSE(object.ReadFloat64("a", asDouble));
    EXPECT_FALSE(object.ReadInt64("a", asInt64));
    EXPECT_FALSE(object.ReadFloat32("a", asFloat));
    EXPECT_FALSE(object.ReadBool("a", asBool));
    EXPECT_FALSE(object.ReadString("a", asText));
    EXPECT_EQ(asDouble, 3);
    EXPECT_EQ(asInt64, 3);
    int32_t value = 0;
    ASSERT_TRUE(object.ReadInt32("a", value));
    EXPECT_EQ(value, 5);
    // An unknown name and a null name are ordinary failures that return false.
    EXPECT_FALSE(object.ReadInt32("b", value));
    EXPECT_FALSE(object.ReadInt32(nullptr, value));
}

// A name has one cell whatever its kind. The second write turns the String into an Int32 and the
// count stays at 1 instead of growing to 2.
TEST(MemDataObjectTest, WritesReplaceAnyKind)
{
    CMemDataObject object;
    ASSERT_TRUE(object.WriteString("x", "text"));
    ASSERT_TRUE(object.WriteInt32("x", 1));
    EXPECT_TRUE(object.Exists("x"));
    EXPECT_EQ(object.GetBuffer("x")->GetType(), eDataBufferInt32);
    EXPECT_EQ(object.GetCount(), 1);
    ASSERT_TRUE(object.Remove("x"));
    EXPECT_FALSE(object.Exists("x"));
    // Remove reports success when the name is already gone, and for a null name as well, so
    // callers need no Exists check first.
    EXPECT_TRUE(object.Remove("x"));
    EXPECT_TRUE(object.Remove(nullptr));
    EXPECT_FALSE(object.Exists(nullptr));
}

// The write has to fail and also leave the count at 0, so no nameless cell can reach the stored id
// list.
TEST(MemDataObjectTest, EmptyOrNullNamesStoreNothing)
{
    CMemDataObject object;
    EXPECT_FALSE(object.WriteInt32("", 1));
    EXPECT_FALSE(object.WriteString(nullptr, "x"));
    EXPECT_EQ(object.GetCount(), 0);
}

TEST(MemDataObjectTest, NullTextIsAStringWithoutData)
{
    CMemDataObject object;
    ASSERT_TRUE(object.WriteString("s", nullptr));
    // The pointer starts at a non-null address so that the check below proves ReadString set it to
    // null. It is never dereferenced or freed.
    char* text = reinterpret_cast<char*>(&object);
    ASSERT_TRUE(object.ReadString("s", text));
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(object.GetBuffer("s")->EqualsString(nullptr));
    // Null and empty text are different values in memory, although the text documents and the test
    // stream used here turn the first into the second.
    EXPECT_FALSE(object.GetBuffer("s")->EqualsString(""));

    // Copies keep it.
    const CMemDataObject copy(object);
    ASSERT_NE(copy.GetBuffer("s"), nullptr);
    EXPECT_TRUE(copy.GetBuffer("s")->EqualsString(nullptr));
}

TEST(MemDataObjectTest, FailedObjectWriteLeavesTheNameEmpty)
{
    // Writes one field before reporting failure, so there is partial content that must not remain
    // in the cell.
    struct Failing : ISerialize
    {
        bool Serialize(IWriteDataStream& stream) const override
        {
            stream.WriteInt32("partial", 1);
            return false;
        }
    } failing;
    CMemDataObject object;
    ASSERT_TRUE(object.WriteInt32("o", 1));
    // The name held an Int32 before. After the failed write neither that old value nor the partial
    // object is left, so a failed WriteObject is not a way to keep the previous cell.
    EXPECT_FALSE(object.WriteObject("o", failing));
    EXPECT_FALSE(object.Exists("o"));
}

TEST(MemDataObjectTest, StoredFormListsSortedIds)
{
    CMemDataObject object;
    ASSERT_TRUE(object.WriteString("b", "x"));
    ASSERT_TRUE(object.WriteInt32("a", 1));
    ASSERT_TRUE(object.WriteInt32("B", 2));
    // The order is by character code, not by alphabet or by insertion: 'B' is 66, 'a' is 97 and
    // 'b' is 98. It also shows that \"b\" and \"B\" are two separate names.
    EXPECT_EQ(StoredIds(object), (std::vector<std::string>{"B", "a", "b"}));

    TestDataStream stream;
    ASSERT_TRUE(object.Serialize(stream));
    // Cells sit under \"data\" by their own name, with the kind as text in \"type\" and the
    // content in \"value\". The readers depend on these names.
    TestDataStream* pCell = stream.FindChild("data")->FindChild("b");
    ASSERT_NE(pCell, nullptr);
    char* type = nullptr;
    char* value = nullptr;
    ASSERT_TRUE(pCell->ReadString("type", type) && pCell->ReadString("value", value));
    EXPECT_STREQ(type, "String");
    EXPECT_STREQ(value, "x");
    delete[] type;
    delete[] value;
}

TEST(MemDataObjectTest, StoredFormInTheAttributeLayout)
{
    CMemDataObject object;
    ASSERT_TRUE(object.WriteInt32("a", 1));
    ASSERT_TRUE(object.WriteString("b", "x"));
    CXmlDataObject document("Root");
    ASSERT_TRUE(document.WriteObject("mem", object));
    char* text = nullptr;
    ASSERT_TRUE(document.SaveToString(text));
    const std::string xml = text;
    delete[] text;
    // In the attribute layout simple values become attributes of their parent element, so the id
    // list fits into one empty element placed before \"data\".
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><mem><ids idCount=\"2\" id0=\"a\" id1=\"b\"/><data>";
    // rfind with start position 0 can match only at the beginning, so this tests that the text
    // starts with head.
    EXPECT_EQ(xml.rfind(head, 0), 0u) << xml;
    EXPECT_NE(xml.find("<a type=\"Int32\" value=\"1\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<b type=\"String\" value=\"x\"/>"), std::string::npos) << xml;
}

// Repeats the trip for three XML layouts. The loaded document is created with the layout it was
// saved in, and the cells must come back with the same kinds and values, the null text aside.
TEST(MemDataObjectTest, MemoryToXmlToMemoryRoundTrip)
{
    CMemDataObject original;
    Fill(original);
    for (int32_t mode : {eXmlLayoutAttributes, eXmlLayoutElements, eXmlLayoutTypedElements})
    {
        CXmlDataObject document("State", mode);
        ASSERT_TRUE(document.WriteObject("memory", original));
        char* text = nullptr;
        ASSERT_TRUE(document.SaveToString(text));
        CXmlDataObject loaded("State", mode);
        ASSERT_TRUE(loaded.LoadFromString(text));
        delete[] text;

        CMemDataObject read;
        ASSERT_TRUE(loaded.ReadObject("memory", read)) << "mode " << mode;
        // A text document cannot tell a null text from an empty one.
        CMemDataObject expected(original);
        // The copy is adjusted instead of the original, because the next pass of the loop writes
        // the original again.
        ASSERT_TRUE(expected.WriteString("nullString", ""));
        EXPECT_TRUE(SameContent(read, expected)) << "mode " << mode;
    }
}

// Covers the ways to duplicate a memory object without text in between: storing it in another one,
// copy construction and assignment. Here the null text must stay null, so no adjusted expectation
// is needed.
TEST(MemDataObjectTest, MemoryIntoMemoryKeepsEveryCell)
{
    CMemDataObject original;
    Fill(original);
    CMemDataObject holder;
    ASSERT_TRUE(holder.WriteObject("state", original));
    CMemDataObject read;
    ASSERT_TRUE(holder.ReadObject("state", read));
    EXPECT_TRUE(SameContent(read, original));

    const CMemDataObject copy(original);
    EXPECT_TRUE(SameContent(copy, original));
    CMemDataObject assigned;
    // Assignment has to replace the content, not merge into it. If \"gone\" survived, the name
    // lists would differ.
    ASSERT_TRUE(assigned.WriteInt32("gone", 1));
    assigned = original;
    EXPECT_TRUE(SameContent(assigned, original));
}

// In a complete stream the id list is the whole truth. The target goes from a, b and c to a alone,
// and a changes from 1 to 7.
TEST(MemDataObjectTest, CompleteStreamWithFewerIdsRemovesTheOthers)
{
    CMemDataObject source;
    ASSERT_TRUE(source.WriteInt32("a", 7));
    TestDataStream stream;
    ASSERT_TRUE(source.Serialize(stream));

    CMemDataObject target;
    ASSERT_TRUE(target.WriteInt32("a", 1));
    ASSERT_TRUE(target.WriteString("b", "x"));
    ASSERT_TRUE(target.WriteFloat64("c", 2));
    ASSERT_TRUE(target.DeSerialize(stream));
    EXPECT_EQ(StoredIds(target), std::vector<std::string>{"a"});
    int32_t a = 0;
    ASSERT_TRUE(target.ReadInt32("a", a));
    EXPECT_EQ(a, 7);

    // Without "ids" a complete stream empties the object and the read fails.
    TestDataStream empty;
    // A false result does not mean that the target is unchanged: here the cell read before is
    // lost.
    EXPECT_FALSE(target.DeSerialize(empty));
    EXPECT_EQ(target.GetCount(), 0);
}

TEST(MemDataObjectTest, IncrementalStreamKeepsWhatItLeavesOut)
{
    CMemDataObject target;
    ASSERT_TRUE(target.WriteInt32("a", 1));
    ASSERT_TRUE(target.WriteInt32("b", 2));

    // Only "b" changes: no count, no ids, only its cell.
    TestDataStream stream(true);
    stream.AddChild("ids");
    TestDataStream& cell = stream.AddChild("data").AddChild("b");
    ASSERT_TRUE(cell.WriteString("type", "Int32"));
    ASSERT_TRUE(cell.WriteInt32("value", 20));
    // Cells left out of "data" keep their value, but the read reports them.
    EXPECT_FALSE(target.DeSerialize(stream));
    int32_t a = 0, b = 0;
    ASSERT_TRUE(target.ReadInt32("a", a) && target.ReadInt32("b", b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 20);
}

// Three ids are announced and one of them can be read: \"badType\" names an unknown kind, and
// \"noValue\" has a kind but no value. The bad ones must not stop the good one or leave empty
// cells behind.
TEST(MemDataObjectTest, NewCellWhoseReadFailsIsNotStored)
{
    TestDataStream stream;
    TestDataStream& ids = stream.AddChild("ids");
    ASSERT_TRUE(ids.WriteInt32("idCount", 3));
    ASSERT_TRUE(ids.WriteString("id0", "good"));
    ASSERT_TRUE(ids.WriteString("id1", "badType"));
    ASSERT_TRUE(ids.WriteString("id2", "noValue"));
    TestDataStream& data = stream.AddChild("data");
    TestDataStream& good = data.AddChild("good");
    ASSERT_TRUE(good.WriteString("type", "Float64") && good.WriteFloat64("value", 1.5));
    ASSERT_TRUE(data.AddChild("badType").WriteString("type", "Float128"));
    ASSERT_TRUE(data.AddChild("noValue").WriteString("type", "Int32"));

    CMemDataObject target;
    EXPECT_FALSE(target.DeSerialize(stream));
    EXPECT_TRUE(target.Exists("good"));
    EXPECT_FALSE(target.Exists("badType"));
    EXPECT_FALSE(target.Exists("noValue"));
}

TEST(MemDataObjectTest, HugeStoredIdCountNeitherHangsNorAllocates)
{
    TestDataStream stream;
    TestDataStream& ids = stream.AddChild("ids");
    // The count promises 2147483647 names while one is present. The reader therefore cannot
    // reserve memory or loop on the strength of the count alone.
    ASSERT_TRUE(ids.WriteInt32("idCount", INT32_MAX));
    ASSERT_TRUE(ids.WriteString("id0", "a"));
    stream.AddChild("data");
    CMemDataObject target;
    ASSERT_TRUE(target.WriteInt32("a", 1));
    EXPECT_FALSE(target.DeSerialize(stream));
    // At most one cell may remain. Whether \"a\" is kept or dropped is left open, since its cell
    // is missing from \"data\" too.
    EXPECT_LE(target.GetCount(), 1);
}

// Cells read from their stored form (Part of the memory object's stored form).
TEST(DataBufferTest, StoredFormOfEveryKind)
{
    CMemDataObject values;
    Fill(values);
    for (const char* name : {"bool", "int32", "int64", "float32", "float64", "string", "nullString", "bytes",
                             "emptyBytes", "object"})
    {
        const CDataBuffer* pCell = values.GetBuffer(name);
        ASSERT_NE(pCell, nullptr) << name;
        TestDataStream stream;
        ASSERT_TRUE(pCell->Serialize(stream)) << name;
        char* type = nullptr;
        ASSERT_TRUE(stream.ReadString("type", type)) << name;
        // The stored kind must be the text that GetDataBufferTypeName gives, because reading maps
        // that text back to a kind.
        EXPECT_STREQ(type, GetDataBufferTypeName(pCell->GetType())) << name;
        delete[] type;
        CDataBuffer read;
        ASSERT_TRUE(read.DeSerialize(stream)) << name;
        // The test stream stores a null text as an empty one.
        EXPECT_TRUE(std::strcmp(name, "nullString") == 0 ? read.EqualsString("") : SameCell(read, *pCell)) << name;
    }
    // A cell without a value still writes its kind, and no \"value\" entry at all.
    CDataBuffer none;
    TestDataStream stream;
    ASSERT_TRUE(none.Serialize(stream));
    EXPECT_EQ(stream.GetNames(), std::vector<std::string>{"type"});
}

TEST(DataBufferTest, ReadingCellsByTheMissingValueRule)
{
    // One row gives the stream and the expected state of the cell after reading it. The value is
    // checked only where the kind stays Float64.
    struct Case
    {
        const char* description;
        bool incremental;
        bool writeType;
        bool result;
        EDataBufferType typeAfter;
        double valueAfter;
    };
    // The cell holds the Float64 2.5; the stream says "Float64" (or nothing) but has no value.
    const Case cases[] = {
        {"incremental, type only: value kept", true, true, false, eDataBufferFloat64, 2.5},
        {"complete, type only: released", false, true, false, eDataBufferNone, 0},
        {"incremental, nothing: kind kept", true, false, false, eDataBufferFloat64, 2.5},
        {"complete, nothing: unchanged", false, false, false, eDataBufferFloat64, 2.5},
    };
    // The rows return false throughout, so the difference lies in what remains. Only a complete
    // stream that names the kind without a value releases the 2.5; with no kind given, even a
    // complete stream leaves the cell alone.
    for (const Case& entry : cases)
    {
        CDataBuffer cell;
        ASSERT_TRUE(cell.WriteFloat64(2.5));
        TestDataStream stream(entry.incremental);
        if (entry.writeType)
        {
            ASSERT_TRUE(stream.WriteString("type", "Float64"));
        }
        EXPECT_EQ(cell.DeSerialize(stream), entry.result) << entry.description;
        EXPECT_EQ(cell.GetType(), entry.typeAfter) << entry.description;
        if (entry.typeAfter == eDataBufferFloat64)
        {
            EXPECT_TRUE(cell.EqualsFloat64(entry.valueAfter)) << entry.description;
        }
    }

    // A change of kind from an incremental stream without value releases the cell.
    CDataBuffer text;
    ASSERT_TRUE(text.WriteString("kept"));
    TestDataStream incremental(true);
    ASSERT_TRUE(incremental.WriteString("type", "String"));
    // For a String of unchanged kind the missing value counts as success, unlike the Float64 in
    // the first row of the table.
    EXPECT_TRUE(text.DeSerialize(incremental));
    EXPECT_TRUE(text.EqualsString("kept"));
    ASSERT_TRUE(incremental.WriteString("type", "Int32"));
    // The old text has no meaning as an Int32, so it cannot be kept and the cell ends up without a
    // value.
    EXPECT_FALSE(text.DeSerialize(incremental));
    EXPECT_EQ(text.GetType(), eDataBufferNone);
}

// By the language rules NaN differs from itself, which would make a stored NaN look changed at
// each comparison. Equality here treats two NaNs as the same value, while 0.0 and -0.0 stay equal
// as usual.
TEST(DataBufferTest, FloatEqualityTreatsNaNAsOneValue)
{
    struct Case
    {
        double stored;
        double compared;
        bool equal;
    };
    const Case cases[] = {
        {kNaN, kNaN, true}, {kNaN, 1.0, false}, {1.0, kNaN, false}, {1.0, 1.0, true},
        {0.0, -0.0, true},  {1.0, 2.0, false},  {HUGE_VAL, HUGE_VAL, true},
    };
    // The same pairs run through both widths. The cast to float keeps NaN, infinity and these
    // small whole numbers, so the expected result is the same.
    for (const Case& entry : cases)
    {
        CDataBuffer float64;
        ASSERT_TRUE(float64.WriteFloat64(entry.stored));
        EXPECT_EQ(float64.EqualsFloat64(entry.compared), entry.equal) << entry.stored << " vs " << entry.compared;
        CDataBuffer float32;
        ASSERT_TRUE(float32.WriteFloat32(static_cast<float>(entry.stored)));
        EXPECT_EQ(float32.EqualsFloat32(static_cast<float>(entry.compared)), entry.equal)
            << entry.stored << " vs " << entry.compared;
    }
    // Equality is as strict about kinds as reading is: an Int32 of 1 equals neither the Int64 1
    // nor the float 1.0.
    CDataBuffer integer;
    ASSERT_TRUE(integer.WriteInt32(1));
    EXPECT_FALSE(integer.EqualsFloat64(kNaN));
    EXPECT_FALSE(integer.EqualsFloat32(1.0f));
    EXPECT_FALSE(integer.EqualsInt64(1));
    EXPECT_TRUE(integer.EqualsInt32(1));
}

TEST(DataBufferTest, DataEqualityAndReadDataInto)
{
    CDataBuffer cell;
    const unsigned char bytes[] = {1, 2, 3};
    ASSERT_TRUE(cell.WriteData(bytes, 3));
    EXPECT_TRUE(cell.EqualsData(bytes, 3));
    EXPECT_FALSE(cell.EqualsData(bytes, 2));
    EXPECT_FALSE(cell.EqualsData(nullptr, 0));

    size_t size = 0;
    // A null buffer asks for the size. The call succeeds and sets size to 3 without copying.
    ASSERT_TRUE(cell.ReadDataInto(nullptr, size));
    EXPECT_EQ(size, 3u);
    unsigned char buffer[4] = {};
    // On input size is the room in the buffer, on output the length of the data. With room for 2
    // the call fails but still reports the 3 that are needed; with room for 4 it succeeds and
    // lowers size to 3.
    size = 2;
    EXPECT_FALSE(cell.ReadDataInto(buffer, size));
    EXPECT_EQ(size, 3u);
    size = 4;
    ASSERT_TRUE(cell.ReadDataInto(buffer, size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(buffer, bytes, 3), 0);

    CDataBuffer empty;
    ASSERT_TRUE(empty.WriteData(nullptr, 0));
    EXPECT_TRUE(empty.EqualsData(nullptr, 0));
    size = 4;
    ASSERT_TRUE(empty.ReadDataInto(buffer, size));
    EXPECT_EQ(size, 0u);
    // Starts non-null so that the null result for empty data can be seen. The stack buffer is
    // never freed through it.
    unsigned char* data = buffer;
    ASSERT_TRUE(empty.ReadData(data, size));
    EXPECT_EQ(data, nullptr);

    CDataBuffer text;
    ASSERT_TRUE(text.WriteString("x"));
    // The size query is refused as well when the cell holds text and not bytes.
    EXPECT_FALSE(text.ReadDataInto(nullptr, size));
}

// One cell takes values of changing kind and length. After each change the new value must be
// readable, and GetSize must follow it: 4 bytes for the float after an 8-byte integer, and 1 for
// the bool after the longer text.
TEST(DataBufferTest, WritesInPlaceKeepTheCellUsable)
{
    CDataBuffer cell(8);
    ASSERT_TRUE(cell.WriteInt64(3));
    ASSERT_TRUE(cell.WriteInt64(4));
    EXPECT_TRUE(cell.EqualsInt64(4));
    ASSERT_TRUE(cell.WriteFloat32(1.5f));
    EXPECT_EQ(cell.GetSize(), 4u);
    ASSERT_TRUE(cell.WriteString("longer text"));
    EXPECT_TRUE(cell.EqualsString("longer text"));
    ASSERT_TRUE(cell.WriteBool(true));
    EXPECT_TRUE(cell.EqualsBool(true));
    EXPECT_EQ(cell.GetSize(), 1u);
}

TEST(DataBufferTest, CopyToWritesTheValueUnderAName)
{
    CMemDataObject values;
    Fill(values);
    CMemDataObject target;
    for (const char* name : {"bool", "int32", "int64", "float32", "float64", "string", "nullString", "bytes",
                             "emptyBytes", "object"})
        EXPECT_TRUE(values.GetBuffer(name)->CopyTo(target, name)) << name;
    EXPECT_TRUE(SameContent(target, values));
    CDataBuffer none;
    // A cell without a value has nothing to write, so the copy fails and the target does not gain
    // the name.
    EXPECT_FALSE(none.CopyTo(target, "none"));
    EXPECT_FALSE(target.Exists("none"));

    // A writer without an object reports failure instead of writing an empty form.
    EXPECT_FALSE(CMemDataObjectWriter(nullptr).Serialize(target));
}

TEST(DataBufferTest, ContextReachesNestedObjects)
{
    CNamedAttributes context;
    CMemDataObject object(&context);
    struct Probe : ISerializable
    {
        // Mutable because Serialize is const but has to record the context it was given.
        mutable const Vantry::Containers::IConstNamedAttributes* pSeen = nullptr;
        bool Serialize(IWriteDataStream& stream) const override
        {
            pSeen = stream.GetContext();
            return true;
        }
        bool DeSerialize(IReadDataStream& stream) override
        {
            pSeen = stream.GetContext();
            return true;
        }
    } probe;
    ASSERT_TRUE(object.WriteObject("child", probe));
    EXPECT_EQ(probe.pSeen, &context);
    // Cleared so that the next check can be met only by the read and not by the value left from
    // the write.
    probe.pSeen = nullptr;
    ASSERT_TRUE(object.ReadObject("child", probe));
    EXPECT_EQ(probe.pSeen, &context);
    // The cell that holds the child carries the same context pointer, not a copy. The context is
    // declared before object and so outlives it.
    EXPECT_EQ(object.GetBuffer("child")->GetContext(), &context);
}

TEST(DataBufferTest, RegisteredWithTheObjectsFactory)
{
    const char* id = "{E39EF26D-BED5-40a7-8E3F-F563B4FC5CCE}";
    // The caller owns the created object. The same id serves as the class to create and as the
    // type to return it as.
    std::unique_ptr<CDataBuffer> pCell(static_cast<CDataBuffer*>(Vantry::Runtime::CreateObjectByClassId(id, id)));
    ASSERT_NE(pCell, nullptr);
    EXPECT_EQ(pCell->GetType(), eDataBufferNone);
    EXPECT_EQ(pCell->GetContext(), nullptr);
    EXPECT_STREQ(pCell->GetTypeId(), id);
    // Ids are compared with regard to case: \"40a7\" and \"40A7\" do not match, so nothing is
    // created.
    EXPECT_EQ(Vantry::Runtime::CreateObjectByClassId(id, "{E39EF26D-BED5-40A7-8E3F-F563B4FC5CCE}"), nullptr);
}

TEST(MemDataObjectTest, ObjectsNestedPastTheReadersBoundFailCleanly)
{
    // With a bound of D, D - 1 levels plus the outer object make D and are accepted, while D
    // levels make D + 1 and are refused. The value 300 tries a much deeper chain.
    for (const int levels : {kMaxStoredFormDepth - 1, kMaxStoredFormDepth, 300})
    {
        SCOPED_TRACE(levels);
        CMemDataObject nested;
        VantryTest::NestedChildren chain;
        chain.depth = levels;
        ASSERT_TRUE(chain.Serialize(nested));
        CXmlDataObject document("Root");
        ASSERT_TRUE(document.WriteObject("mem", nested));
        char* text = nullptr;
        // Writing, saving and loading have to work at the tested depths. The bound applies when
        // the memory object is read back.
        ASSERT_TRUE(document.SaveToString(text));
        CXmlDataObject loaded("Root");
        ASSERT_TRUE(loaded.LoadFromString(text));
        delete[] text;

        CMemDataObject read;
        ASSERT_TRUE(read.WriteInt32("kept", 4));
        // The outer object and its levels of children.
        const bool withinBound = levels + 1 <= kMaxStoredFormDepth;
        EXPECT_EQ(loaded.ReadObject("mem", read), withinBound);
        if (withinBound)
        {
            // Equality also proves that \"kept\" is gone, since nested holds no such name.
            EXPECT_TRUE(SameContent(read, nested));
        }
    }
}

TEST(MemDataObjectTest, ANameThatIsNotAnXmlNameFailsAloneInADocument)
{
    CMemDataObject object;
    ASSERT_TRUE(object.WriteInt32("ok", 1));
    // Memory objects accept the space in this name, but an XML element cannot have it. The
    // conflict appears only when the object is written to a document.
    ASSERT_TRUE(object.WriteInt32("my label", 2));
    CXmlDataObject document("Root");
    ASSERT_TRUE(document.WriteInt32("version", 3));
    // The false result reports the one cell that could not be written. The document must still
    // load, and both \"version\" and the cell \"ok\" must be readable from it.
    EXPECT_FALSE(document.WriteObject("mem", object));
    char* text = nullptr;
    ASSERT_TRUE(document.SaveToString(text));
    CXmlDataObject loaded("Root");
    EXPECT_TRUE(loaded.LoadFromString(text)) << text;
    delete[] text;
    int32_t version = 0;
    ASSERT_TRUE(loaded.ReadInt32("version", version));
    EXPECT_EQ(version, 3);
    CMemDataObject read;
    // The result is not checked, because this case is about the cell that can be recovered and not
    // about how the read rates the whole.
    loaded.ReadObject("mem", read);
    int32_t ok = 0;
    EXPECT_TRUE(read.ReadInt32("ok", ok));
    EXPECT_EQ(ok, 1);
}

} // namespace

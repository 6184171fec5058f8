/*
 * Checks the stored form of a set of named attributes, a \"namedValues\" container with an item
 * count and numbered items of name and value. CNamedAttributesSerializer writes an existing set
 * into a stream, and CNamedAttributesDeSerializer changes an existing set from one; both work on a
 * set that the test owns. The cases cover the order of items, a trip through XML, and what missing
 * parts mean in a complete and in an incremental stream.
 */
#include "Serialization/TestDataStream.h"

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Serialization/CNamedAttributesDeSerializer.h"
#include "Vantry/Serialization/CNamedAttributesSerializer.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vantry::Serialization;
using Vantry::Containers::CNamedAttributes;
using VantryTest::TestDataStream;

namespace {

// Copies the text before freeing the array it came in. A missing name gives a marker, so the
// comparison fails with a readable message.
std::string ReadText(TestDataStream& stream, const char* name)
{
    char* text = nullptr;
    if (!stream.ReadString(name, text))
        return "<missing>";
    const std::string result = text;
    delete[] text;
    return result;
}

TEST(NamedAttributesStoredFormTest, ItemsSortedByName)
{
    CNamedAttributes attributes;
    attributes.SetValue("b", "2");
    attributes.SetValue("a", "1");
    attributes.SetValue("B", "3");
    TestDataStream stream;
    ASSERT_TRUE(CNamedAttributesSerializer(&attributes).Serialize(stream));
    TestDataStream* pValues = stream.FindChild("namedValues");
    ASSERT_NE(pValues, nullptr);
    int32_t count = 0;
    ASSERT_TRUE(pValues->ReadInt32("itemCount", count));
    EXPECT_EQ(count, 3);
    // Items are numbered by the character code of their names, capitals first, and not in the
    // order they were set. Incremental streams rely on this, because they address an item by its
    // number.
    const char* const expected[][2] = {{"B", "3"}, {"a", "1"}, {"b", "2"}};
    for (int i = 0; i < 3; ++i)
    {
        TestDataStream* pItem = pValues->FindChild(("item" + std::to_string(i)).c_str());
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(ReadText(*pItem, "name"), expected[i][0]);
        EXPECT_EQ(ReadText(*pItem, "value"), expected[i][1]);
    }
}

TEST(NamedAttributesStoredFormTest, RoundTripThroughXmlReplacesTheSet)
{
    CNamedAttributes written;
    written.SetValue("skin", "default.xml");
    written.SetValue("empty", "");
    // The angle bracket, ampersand and quotes have a meaning in XML and must come back unchanged.
    written.SetValue("text", "a < b & \"c\"");
    CXmlDataObject document;
    ASSERT_TRUE(document.WriteObject("attributes", CNamedAttributesSerializer(&written)));

    CNamedAttributes read;
    // Reading a complete form replaces the set, so this entry must disappear and the count must be
    // 3, not 4.
    read.SetValue("stale", "x");
    CNamedAttributesDeSerializer reader(&read);
    ASSERT_TRUE(document.ReadObject("attributes", reader));
    EXPECT_EQ(read.GetCount(), 3);
    EXPECT_STREQ(read.GetValue("skin"), "default.xml");
    // An empty value stays an empty string. Null is what GetValue returns for a name that is not
    // in the set.
    EXPECT_STREQ(read.GetValue("empty"), "");
    EXPECT_STREQ(read.GetValue("text"), "a < b & \"c\"");
    EXPECT_EQ(read.GetValue("stale"), nullptr);
}

TEST(NamedAttributesStoredFormTest, MissingContainerByStreamKind)
{
    CNamedAttributes attributes;
    attributes.SetValue("a", "1");
    TestDataStream incremental(true);
    // In an incremental stream a missing container means that nothing changed, so the read
    // succeeds and the set stays as it was.
    EXPECT_TRUE(CNamedAttributesDeSerializer(&attributes).DeSerialize(incremental));
    EXPECT_STREQ(attributes.GetValue("a"), "1");

    TestDataStream complete;
    // In a complete stream the same gap is a failure, and the set is emptied.
    EXPECT_FALSE(CNamedAttributesDeSerializer(&attributes).DeSerialize(complete));
    EXPECT_EQ(attributes.GetCount(), 0);

    // Without a set to work on, both directions report failure.
    EXPECT_FALSE(CNamedAttributesSerializer(nullptr).Serialize(complete));
    EXPECT_FALSE(CNamedAttributesDeSerializer(nullptr).DeSerialize(complete));
}

TEST(NamedAttributesStoredFormTest, IncrementalChangeKeepsTheOtherItems)
{
    CNamedAttributes attributes;
    attributes.SetValue("a", "1");
    attributes.SetValue("b", "2");
    attributes.SetValue("c", "3");
    // Only the second item (sorted: b) changes its value.
    TestDataStream stream(true);
    // The number counts in sorted order: a is item0, b is item1 and c is item2. The item has no
    // name and the container no count, so both are taken from the existing set.
    TestDataStream& item = stream.AddChild("namedValues").AddChild("item1");
    ASSERT_TRUE(item.WriteString("value", "20"));
    ASSERT_TRUE(CNamedAttributesDeSerializer(&attributes).DeSerialize(stream));
    EXPECT_EQ(attributes.GetCount(), 3);
    EXPECT_STREQ(attributes.GetValue("a"), "1");
    EXPECT_STREQ(attributes.GetValue("b"), "20");
    EXPECT_STREQ(attributes.GetValue("c"), "3");
}

TEST(NamedAttributesStoredFormTest, DamagedContainerKeepsWhatWasReadAndFails)
{
    TestDataStream stream;
    TestDataStream& values = stream.AddChild("namedValues");
    // Two items are announced and one is present. The read fails but keeps the first, so a false
    // result can leave a partly filled set.
    ASSERT_TRUE(values.WriteInt32("itemCount", 2));
    TestDataStream& first = values.AddChild("item0");
    ASSERT_TRUE(first.WriteString("name", "a") && first.WriteString("value", "1"));
    CNamedAttributes attributes;
    EXPECT_FALSE(CNamedAttributesDeSerializer(&attributes).DeSerialize(stream));
    EXPECT_EQ(attributes.GetCount(), 1);
    EXPECT_STREQ(attributes.GetValue("a"), "1");
}

} // namespace

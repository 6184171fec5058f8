/*
 * Checks how the XML data object stores values and nested objects as text in its three layouts,
 * and how it reads them back. Most tests write through the stream interface, turn the document
 * into text, load that text into a second object and compare what comes out. Others feed in
 * hand-written text to pin down conversions, refused names, depth bounds and the state after a
 * failed load. The last group repeats the round trip through files, which use a more readable form
 * than the one-line text.
 */
#include "Serialization/CommaDecimalLocale.h"
#include "Support/TemporaryFolder.h"
#include "Serialization/NestedChildren.h"

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/XmlDocumentText.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantry::Serialization;
using Vantry::Containers::CNamedAttributes;

namespace {

std::string ToText(const CXmlDataObject& object)
{
    char* text = nullptr;
    // The text comes back as an array that the caller frees. A failure here is recorded without
    // ending the helper, so null is turned into an empty string.
    EXPECT_TRUE(object.SaveToString(text));
    const std::string result = text != nullptr ? text : "";
    delete[] text;
    return result;
}

std::vector<std::string> AttributeNames(const tinyxml2::XMLElement* pElement)
{
    std::vector<std::string> names;
    // Attributes are listed in document order, which lets a test see where a rewritten value has
    // gone.
    for (const tinyxml2::XMLAttribute* pAttribute = pElement->FirstAttribute(); pAttribute != nullptr;
         pAttribute = pAttribute->Next())
        names.emplace_back(pAttribute->Name());
    return names;
}

// A value of every kind and a child object.
struct Sample : ISerializable
{
    bool flag = true;
    int32_t count = 5;
    // 1099511627776 does not fit 32 bits, so a narrower path on the way would show.
    int64_t big = int64_t(1) << 40;
    // This and gain are exact in binary, so both the expected text and the comparison with == are
    // exact.
    float ratio = 0.25f;
    double gain = -1.5;
    // The markup characters and quotes force escaping on the way out.
    std::string label = "x<y & \"z\"";
    // In base64 these bytes are "AQID+g==": the first three fill one group, and 250 alone needs
    // padding and brings in a "+".
    std::vector<unsigned char> bytes{1, 2, 3, 250};
    int32_t childValue = 7;

    // Works on an int32_t owned by someone else, so one type can both write and fill a value; that
    // value must outlive it.
    struct Child : ISerializable
    {
        int32_t* pValue;
        explicit Child(int32_t* value) : pValue(value) {}
        bool Serialize(IWriteDataStream& stream) const override { return stream.WriteInt32("v", *pValue); }
        bool DeSerialize(IReadDataStream& stream) override { return stream.ReadInt32("v", *pValue); }
    };

    bool Serialize(IWriteDataStream& stream) const override
    {
        // Child wants a non-const pointer for its reading side. Writing only looks through it, so
        // the const of this method is kept.
        const Child child(const_cast<int32_t*>(&childValue));
        // The order of these calls is the order in the document, which the expected texts of the
        // layout test depend on.
        return stream.WriteBool("flag", flag) && stream.WriteInt32("count", count) && stream.WriteInt64("big", big)
            && stream.WriteFloat32("ratio", ratio) && stream.WriteFloat64("gain", gain)
            && stream.WriteString("label", label.c_str()) && stream.WriteData("bytes", bytes.data(), bytes.size())
            && stream.WriteObject("child", child);
    }

    bool DeSerialize(IReadDataStream& stream) override
    {
        char* text = nullptr;
        unsigned char* data = nullptr;
        size_t size = 0;
        Child child(&childValue);
        // The chain stops at the first failed read. Both pointers start as null, so the copies and
        // deletes below work wherever it stopped.
        const bool read = stream.ReadBool("flag", flag) && stream.ReadInt32("count", count)
            && stream.ReadInt64("big", big) && stream.ReadFloat32("ratio", ratio) && stream.ReadFloat64("gain", gain)
            && stream.ReadString("label", text) && stream.ReadData("bytes", data, size)
            && stream.ReadObject("child", child);
        if (text != nullptr)
            label = text;
        if (data != nullptr)
            bytes.assign(data, data + size);
        delete[] text;
        delete[] data;
        return read;
    }

    bool operator==(const Sample& other) const
    {
        return flag == other.flag && count == other.count && big == other.big && ratio == other.ratio
            && gain == other.gain && label == other.label && bytes == other.bytes && childValue == other.childValue;
    }
};

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

TEST(XmlDataObjectTest, NewDocumentSavesAsOneLine)
{
    const CXmlDataObject object("Root");
    EXPECT_EQ(ToText(object), std::string(kDeclaration) + "<Root/>");
}

struct LayoutCase
{
    int32_t mode;
    const char* body;
};

class XmlLayoutTest : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(XmlLayoutTest, WritesTheLayoutAndReadsItBack)
{
    CXmlDataObject object("State", GetParam().mode);
    const Sample written;
    ASSERT_TRUE(written.Serialize(object));
    const std::string text = ToText(object);
    EXPECT_EQ(text, std::string(kDeclaration) + GetParam().body);

    // The name "Other" is a decoy: loading replaces the root element along with its name.
    CXmlDataObject loaded("Other", GetParam().mode);
    ASSERT_TRUE(loaded.LoadFromString(text.c_str()));
    Sample read;
    // These members are changed first, so that equality at the end shows they came from the
    // document and not from the defaults.
    read.flag = false;
    read.count = read.childValue = 0;
    read.label.clear();
    read.bytes.clear();
    ASSERT_TRUE(read.DeSerialize(loaded));
    EXPECT_TRUE(read == written);
}

// The same Sample in each layout: values as attributes, values as elements bearing their names,
// and elements named by kind with the value's name in an attribute. A nested object is a child
// element in all three. The double quote is escaped only where it stands inside an attribute.
INSTANTIATE_TEST_SUITE_P(
    Modes, XmlLayoutTest,
    testing::Values(
        LayoutCase{eXmlLayoutAttributes,
                   "<State flag=\"1\" count=\"5\" big=\"1099511627776\" ratio=\"0.25\" gain=\"-1.5\" "
                   "label=\"x&lt;y &amp; &quot;z&quot;\" bytes=\"AQID+g==\"><child v=\"7\"/></State>"},
        LayoutCase{eXmlLayoutElements,
                   "<State><flag>1</flag><count>5</count><big>1099511627776</big><ratio>0.25</ratio>"
                   "<gain>-1.5</gain><label>x&lt;y &amp; \"z\"</label><bytes>AQID+g==</bytes>"
                   "<child><v>7</v></child></State>"},
        LayoutCase{eXmlLayoutTypedElements,
                   "<State><BOOL name=\"flag\">1</BOOL><INTEGER name=\"count\">5</INTEGER>"
                   "<INTEGER64 name=\"big\">1099511627776</INTEGER64><FLOAT name=\"ratio\">0.25</FLOAT>"
                   "<DOUBLE name=\"gain\">-1.5</DOUBLE><STRING name=\"label\">x&lt;y &amp; \"z\"</STRING>"
                   "<DATA name=\"bytes\">AQID+g==</DATA><OBJECT name=\"child\"><INTEGER name=\"v\">7</INTEGER>"
                   "</OBJECT></State>"}));

// The stored text of numbers, with the digits of each kind and the C locale's point.
struct NumberCase
{
    const char* description;
    // Writes one value under the name "v", which is where ExpectNumberTexts looks for it.
    std::function<bool(IWriteDataStream&)> write;
    const char* text;
};

std::vector<NumberCase> NumberCases()
{
    // The texts carry enough digits to give back the same number, so 0.1 appears as the nearest
    // double, 0.10000000000000000555. Trailing zeros are dropped, as in 1.5, and 1e21 changes to
    // exponent form while -2.5e9 stays plain.
    return {
        {"Float64 0.1", [](IWriteDataStream& s) { return s.WriteFloat64("v", 0.1); }, "0.10000000000000000555"},
        {"Float32 0.1", [](IWriteDataStream& s) { return s.WriteFloat32("v", 0.1f); }, "0.10000000149"},
        {"Float64 1.5", [](IWriteDataStream& s) { return s.WriteFloat64("v", 1.5); }, "1.5"},
        {"Float64 1e-7", [](IWriteDataStream& s) { return s.WriteFloat64("v", 1e-7); }, "9.9999999999999995475e-08"},
        {"Float64 1e21", [](IWriteDataStream& s) { return s.WriteFloat64("v", 1e21); }, "1e+21"},
        {"Float32 -2.5e9", [](IWriteDataStream& s) { return s.WriteFloat32("v", -2.5e9f); }, "-2500000000"},
        {"Float64 -inf", [](IWriteDataStream& s) { return s.WriteFloat64("v", -HUGE_VAL); }, "-inf"},
        {"Bool true", [](IWriteDataStream& s) { return s.WriteBool("v", true); }, "1"},
        {"Bool false", [](IWriteDataStream& s) { return s.WriteBool("v", false); }, "0"},
        {"Int32 min", [](IWriteDataStream& s) { return s.WriteInt32("v", INT32_MIN); }, "-2147483648"},
        {"Int64 max", [](IWriteDataStream& s) { return s.WriteInt64("v", INT64_MAX); }, "9223372036854775807"},
        {"Int32 1234567", [](IWriteDataStream& s) { return s.WriteInt32("v", 1234567); }, "1234567"},
    };
}

// Shared by the two tests below, so that the same texts are expected whatever the global locale
// is.
void ExpectNumberTexts()
{
    for (const NumberCase& entry : NumberCases())
    {
        // The default layout stores values as attributes, hence the lookup by attribute below.
        CXmlDataObject object;
        ASSERT_TRUE(entry.write(object)) << entry.description;
        EXPECT_STREQ(object.GetElement()->Attribute("v"), entry.text) << entry.description;
    }
    // Parsing ignores the locale too: the comma is no decimal separator, the point is.
    CXmlDataObject object;
    ASSERT_TRUE(object.LoadFromString("<R a=\"2.5\" b=\"1,5\" c=\"1.234\"/>"));
    double a = 0, b = 0, c = 0;
    ASSERT_TRUE(object.ReadFloat64("a", a) && object.ReadFloat64("b", b) && object.ReadFloat64("c", c));
    EXPECT_EQ(a, 2.5);
    // Parsing stops at the comma and yields 1. Under the rules of a comma locale the result would
    // be 1.5.
    EXPECT_EQ(b, 1.0);
    EXPECT_EQ(c, 1.234);
}

TEST(XmlDataObjectTest, NumberTextsInTheCLocale)
{
    ExpectNumberTexts();
}

TEST(XmlDataObjectTest, NumberTextsUnderACommaDecimalGlobalLocale)
{
    VantryTest::CommaDecimalLocale locale;
    if (!locale.IsActive())
        GTEST_SKIP() << "no comma-decimal locale installed and none could be built with localedef";
    // Confirms that the global locale really writes a comma; otherwise the test could pass without
    // having tested anything.
    std::ostringstream check;
    check << 1.5;
    ASSERT_EQ(check.str(), "1,5") << locale.GetName();
    ExpectNumberTexts();
}

// Every read converts the stored text; whatever it holds, the read succeeds.
struct LenientCase
{
    const char* text;
    // True when the text's numeric value is not zero, even where the integers are: "0.5" gives
    // true but 0 for both integer kinds.
    bool asBool;
    int32_t asInt32;
    int64_t asInt64;
    double asFloat64;
};

TEST(XmlDataObjectTest, LenientNumberReads)
{
    // Integer reads stop at the first character that is no digit, so "1.5" and "1e3" both give 1
    // while the floating read gives 1.5 and 1000. Values out of range are clamped: 99999999999
    // becomes INT32_MAX yet fits int64_t. Text without a leading number gives 0.
    const LenientCase cases[] = {
        {"2", true, 2, 2, 2.0},
        {"yes", false, 0, 0, 0.0},
        {"garbage", false, 0, 0, 0.0},
        {"", false, 0, 0, 0.0},
        {"0", false, 0, 0, 0.0},
        {"1.5", true, 1, 1, 1.5},
        {"0.5", true, 0, 0, 0.5},
        {"  12abc", true, 12, 12, 12.0},
        {"-7", true, -7, -7, -7.0},
        {"99999999999", true, INT32_MAX, 99999999999, 99999999999.0},
        {"-99999999999", true, INT32_MIN, -99999999999, -99999999999.0},
        {"99999999999999999999", true, INT32_MAX, INT64_MAX, 1e20},
        {"1e3", true, 1, 1, 1000.0},
    };
    for (const LenientCase& entry : cases)
    {
        CXmlDataObject object;
        ASSERT_TRUE(object.WriteString("v", entry.text));
        // Each starting value differs from the expected one, so a read that reports success
        // without storing anything is caught.
        bool b = !entry.asBool;
        int32_t i = -12345;
        int64_t l = -12345;
        double d = -12345;
        float f = -12345;
        EXPECT_TRUE(object.ReadBool("v", b));
        EXPECT_TRUE(object.ReadInt32("v", i));
        EXPECT_TRUE(object.ReadInt64("v", l));
        EXPECT_TRUE(object.ReadFloat64("v", d));
        EXPECT_TRUE(object.ReadFloat32("v", f));
        EXPECT_EQ(b, entry.asBool) << '"' << entry.text << '"';
        EXPECT_EQ(i, entry.asInt32) << '"' << entry.text << '"';
        EXPECT_EQ(l, entry.asInt64) << '"' << entry.text << '"';
        EXPECT_DOUBLE_EQ(d, entry.asFloat64) << '"' << entry.text << '"';
        EXPECT_FLOAT_EQ(f, static_cast<float>(entry.asFloat64)) << '"' << entry.text << '"';
    }
}

TEST(XmlDataObjectTest, InfinityAndNaNReadBack)
{
    CXmlDataObject object;
    ASSERT_TRUE(object.WriteFloat64("up", HUGE_VAL));
    ASSERT_TRUE(object.WriteFloat32("down", -HUGE_VALF));
    ASSERT_TRUE(object.WriteFloat64("nan", std::numeric_limits<double>::quiet_NaN()));
    double up = 0, nan = 0;
    float down = 0;
    ASSERT_TRUE(object.ReadFloat64("up", up) && object.ReadFloat32("down", down) && object.ReadFloat64("nan", nan));
    EXPECT_EQ(up, HUGE_VAL);
    EXPECT_EQ(down, -HUGE_VALF);
    // NaN is not equal even to itself, so it cannot be checked with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(nan));
}

TEST(XmlDataObjectTest, ReadsConvertWithoutKindCheck)
{
    for (int32_t mode : {eXmlLayoutAttributes, eXmlLayoutElements, eXmlLayoutTypedElements})
    {
        CXmlDataObject object("Root", mode);
        // Written once as an integer and then read as double and as text. In the typed layout the
        // element is tagged as an integer, and the tag does not stop the other reads.
        ASSERT_TRUE(object.WriteInt32("a", 5));
        double value = 0;
        ASSERT_TRUE(object.ReadFloat64("a", value));
        EXPECT_EQ(value, 5.0);
        char* text = nullptr;
        ASSERT_TRUE(object.ReadString("a", text));
        EXPECT_STREQ(text, "5");
        delete[] text;
        // A missing name is the case where a read does fail, and then the variable keeps its
        // value.
        int32_t missing = 3;
        EXPECT_FALSE(object.ReadInt32("b", missing));
        EXPECT_EQ(missing, 3);
    }
}

TEST(XmlDataObjectTest, RewrittenValueMovesToTheEnd)
{
    CXmlDataObject object;
    ASSERT_TRUE(object.WriteInt32("a", 1));
    ASSERT_TRUE(object.WriteInt32("b", 2));
    // The old value is taken out and the new one appended, so the order changes from a, b to b, a,
    // and only the 3 is left under "a".
    ASSERT_TRUE(object.WriteInt32("a", 3));
    EXPECT_EQ(AttributeNames(object.GetElement()), (std::vector<std::string>{"b", "a"}));
    int32_t a = 0;
    ASSERT_TRUE(object.ReadInt32("a", a));
    EXPECT_EQ(a, 3);
}

TEST(XmlDataObjectTest, ValueAndObjectOfOneNameReplaceEachOther)
{
    struct Empty : ISerializable
    {
        bool Serialize(IWriteDataStream&) const override { return true; }
        bool DeSerialize(IReadDataStream&) override { return true; }
    } empty;

    // In the attribute layout a value is an attribute and an object a child element, so both could
    // exist under "x" at once. A name must stand for one entry, so each write removes the other
    // kind.
    CXmlDataObject object;
    ASSERT_TRUE(object.WriteObject("x", empty));
    EXPECT_TRUE(object.Exists("x"));
    ASSERT_TRUE(object.WriteInt32("x", 1));
    EXPECT_EQ(object.GetElement()->FirstChildElement("x"), nullptr);
    EXPECT_FALSE(object.ReadObject("x", empty));
    ASSERT_TRUE(object.WriteObject("x", empty));
    EXPECT_EQ(object.GetElement()->Attribute("x"), nullptr);
    ASSERT_TRUE(object.Remove("x"));
    EXPECT_FALSE(object.Exists("x"));
    // Removing a name that does not exist counts as success.
    EXPECT_TRUE(object.Remove("never"));
}

TEST(XmlDataObjectTest, LoadFromStringTakesTheFirstElementWhateverItsName)
{
    CXmlDataObject object("Preset");
    ASSERT_TRUE(object.LoadFromString("<?xml version=\"1.0\"?><Other a=\"4\"><c/></Other>"));
    EXPECT_STREQ(object.GetElement()->Name(), "Other");
    int32_t a = 0;
    ASSERT_TRUE(object.ReadInt32("a", a));
    EXPECT_EQ(a, 4);
    EXPECT_TRUE(object.Exists("c"));

    // The length bounds the text; a state handed over with its NUL loads too.
    const char text[] = "<A v=\"1\"/><B/>garbage";
    // Ten characters are exactly the A element. Without the bound the text would also include a
    // second root element, and such documents are refused.
    ASSERT_TRUE(object.LoadFromString(text, 10));
    EXPECT_STREQ(object.GetElement()->Name(), "A");
    const char withNul[] = "<S v=\"2\"/>";
    // sizeof counts the terminating NUL, so it is passed on as part of the text.
    ASSERT_TRUE(object.LoadFromString(withNul, sizeof(withNul)));
    EXPECT_STREQ(object.GetElement()->Name(), "S");
}

TEST(XmlDataObjectTest, UnparsableTextMakesEveryOperationFail)
{
    // The first two are malformed, while the empty text and the lone declaration have no element
    // that could become the root.
    for (const char* text : {"not xml at all <", "<a><b></a>", "", "<?xml version=\"1.0\"?>"})
    {
        CXmlDataObject object("Root");
        // Stored before the failed load, so the failing reads of "a" below show that the old
        // document is gone and not kept as a fallback.
        ASSERT_TRUE(object.WriteInt32("a", 1));
        EXPECT_FALSE(object.LoadFromString(text)) << text;
        EXPECT_EQ(object.GetElement(), nullptr);

        int32_t i = 9;
        bool b = true;
        double d = 9;
        char* s = nullptr;
        unsigned char* data = nullptr;
        size_t size = 9;
        Sample sample;
        EXPECT_FALSE(object.ReadInt32("a", i));
        EXPECT_FALSE(object.ReadBool("a", b));
        EXPECT_FALSE(object.ReadFloat64("a", d));
        EXPECT_FALSE(object.ReadString("a", s));
        EXPECT_FALSE(object.ReadData("a", data, size));
        EXPECT_FALSE(object.ReadDataInto("a", nullptr, size));
        EXPECT_FALSE(object.ReadObject("a", sample));
        EXPECT_FALSE(object.Exists("a"));
        // Failed reads leave their output variables as they were.
        EXPECT_EQ(i, 9);
        EXPECT_EQ(s, nullptr);
        EXPECT_FALSE(object.WriteInt32("a", 1));
        EXPECT_FALSE(object.WriteObject("a", sample));
        EXPECT_FALSE(object.Remove("a"));
        EXPECT_FALSE(object.Clear());
    }
    CXmlDataObject object;
    EXPECT_FALSE(object.LoadFromString(nullptr));
}

TEST(XmlDataObjectTest, ByteBlocks)
{
    CXmlDataObject object;
    const unsigned char bytes[] = {0, 255, 16, 32, 64};
    ASSERT_TRUE(object.WriteData("d", bytes, sizeof(bytes)));
    ASSERT_TRUE(object.WriteData("empty", nullptr, 0));
    // Three characters are not a whole base64 group, and the "!" in the next text is outside the
    // alphabet.
    ASSERT_TRUE(object.WriteString("three", "YWJ"));
    ASSERT_TRUE(object.WriteString("invalid", "YW!j"));
    EXPECT_STREQ(object.GetElement()->Attribute("empty"), "");

    int32_t size32 = 0;
    unsigned char* data = nullptr;
    // This call uses the overload with a 32-bit size; the ones below take size_t.
    ASSERT_TRUE(object.ReadData("d", data, size32));
    ASSERT_EQ(size32, 5);
    EXPECT_EQ(std::memcmp(data, bytes, sizeof(bytes)), 0);
    delete[] data;

    // Undecodable text is handled like an empty block: the read succeeds with a null pointer and
    // size 0.
    for (const char* name : {"empty", "three", "invalid"})
    {
        size_t size = 7;
        // Any non-null address will do here. It is never read or freed, and it only shows that the
        // call resets the pointer to null.
        data = reinterpret_cast<unsigned char*>(&size);
        ASSERT_TRUE(object.ReadData(name, data, size)) << name;
        EXPECT_EQ(data, nullptr) << name;
        EXPECT_EQ(size, 0u) << name;
    }
    size_t size = 0;
    EXPECT_FALSE(object.ReadData("missing", data, size));

    // ReadDataInto: the size alone, too small a buffer, then the copy.
    size = 0;
    ASSERT_TRUE(object.ReadDataInto("d", nullptr, size));
    EXPECT_EQ(size, 5u);
    unsigned char buffer[8] = {};
    // The size is the buffer's capacity on the way in and the stored length on the way out. With
    // room for 4 of 5 bytes the call fails but still reports 5, so a caller can allocate and try
    // again.
    size = 4;
    EXPECT_FALSE(object.ReadDataInto("d", buffer, size));
    EXPECT_EQ(size, 5u);
    size = sizeof(buffer);
    ASSERT_TRUE(object.ReadDataInto("d", buffer, size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(buffer, bytes, sizeof(bytes)), 0);
    EXPECT_FALSE(object.ReadDataInto("missing", nullptr, size));

    // An element without text reads as an empty block.
    CXmlDataObject elements("Root", eXmlLayoutElements);
    ASSERT_TRUE(elements.LoadFromString("<Root><d/></Root>"));
    size = 3;
    ASSERT_TRUE(elements.ReadDataInto("d", buffer, size));
    EXPECT_EQ(size, 0u);
}

TEST(XmlDataObjectTest, TextsRoundTrip)
{
    // These texts are at risk in XML: parsers turn a carriage return into a line feed, blank text
    // is easily dropped as formatting, and "&#x41;" must come back as those six characters and not
    // as "A".
    const char* const texts[] = {"", "plain", "a < b > c & d", "quotes \" and '", "&#x41; &amp; &lt",
                                 "tab\tline\nend", "  spaced  ", "UTF-8 \xC3\xA9\xE2\x82\xAC", "a\r\nb",
                                 "\r", "cr\rlf\n\r", " ", "\t", "\n", " \t\r\n ", "&#13; &#0;"};
    for (int32_t mode : {eXmlLayoutAttributes, eXmlLayoutElements, eXmlLayoutTypedElements})
    {
        CXmlDataObject object("Root", mode);
        for (size_t i = 0; i < std::size(texts); ++i)
            ASSERT_TRUE(object.WriteString(("t" + std::to_string(i)).c_str(), texts[i]));
        ASSERT_TRUE(object.WriteString("null", nullptr));
        CXmlDataObject loaded("Root", mode);
        ASSERT_TRUE(loaded.LoadFromString(ToText(object).c_str()));
        for (size_t i = 0; i < std::size(texts); ++i)
        {
            char* text = nullptr;
            ASSERT_TRUE(loaded.ReadString(("t" + std::to_string(i)).c_str(), text));
            EXPECT_STREQ(text, texts[i]) << "mode " << mode;
            delete[] text;
        }
        char* text = nullptr;
        // XML text has no mark for null, so a null string comes back as an empty one.
        ASSERT_TRUE(loaded.ReadString("null", text));
        EXPECT_STREQ(text, "");
        delete[] text;
    }
}

TEST(XmlDataObjectTest, NamesTheLayoutCannotHoldAreRefused)
{
    CXmlDataObject attributes;
    EXPECT_FALSE(attributes.WriteInt32("", 1));
    EXPECT_FALSE(attributes.WriteString(nullptr, "x"));
    // A refused write must not leave a half-made attribute behind.
    EXPECT_EQ(attributes.GetElement()->FirstAttribute(), nullptr);

    // Each name fails alone; the document keeps loading with every accepted value.
    const struct
    {
        const char* name;
        bool xmlName;
    } names[] = {{"valid", true},       {"my label", false}, {"1st", false},  {"a:b", true},
                 {"a<b", false},        {"-x", false},       {".x", false},   {"x-1.2_", true},
                 {"_", true},           {"a\"b", false},     {"a=b", false},  {"\xC3\xA9t\xC3\xA9", true},
                 {"tab\tname", false}};
    for (int32_t mode : {eXmlLayoutAttributes, eXmlLayoutElements, eXmlLayoutTypedElements})
    {
        CXmlDataObject object("Root", mode);
        ASSERT_TRUE(object.WriteInt32("version", 3));
        for (size_t i = 0; i < std::size(names); ++i)
        {
            // The typed layout keeps the name inside an attribute's value, where escaping can
            // represent it. The other two use it as an attribute or element name and must follow
            // XML's naming rules.
            const bool accepted = names[i].xmlName || mode == eXmlLayoutTypedElements;
            int32_t childValue = static_cast<int32_t>(i);
            const Sample::Child child(&childValue);
            EXPECT_EQ(object.WriteInt32(names[i].name, static_cast<int32_t>(i)), accepted) << names[i].name;
            // The added "o" keeps the object apart from the value just written; with the same name
            // it would replace that value. The suffix does not change whether a name is valid.
            EXPECT_EQ(object.WriteObject((std::string(names[i].name) + "o").c_str(), child),
                      names[i].xmlName || mode == eXmlLayoutTypedElements)
                << names[i].name;
        }
        CXmlDataObject loaded("Root", mode);
        // Writing an invalid name anyway would make the whole text unloadable and lose "version"
        // as well, so the reload is the real check here.
        ASSERT_TRUE(loaded.LoadFromString(ToText(object).c_str())) << "mode " << mode << ": " << ToText(object);
        int32_t version = 0;
        ASSERT_TRUE(loaded.ReadInt32("version", version));
        EXPECT_EQ(version, 3);
        for (size_t i = 0; i < std::size(names); ++i)
        {
            const bool accepted = names[i].xmlName || mode == eXmlLayoutTypedElements;
            int32_t value = -1;
            EXPECT_EQ(loaded.ReadInt32(names[i].name, value), accepted) << names[i].name;
            if (accepted)
            {
                EXPECT_EQ(value, static_cast<int32_t>(i)) << names[i].name;
            }
        }
    }

    // In the typed layout any text is a name.
    CXmlDataObject typed("Root", eXmlLayoutTypedElements);
    // Even the empty name is accepted, unlike in the attribute layout above.
    ASSERT_TRUE(typed.WriteInt32("", 1));
    ASSERT_TRUE(typed.WriteInt32("two words", 2));
    int32_t value = 0;
    ASSERT_TRUE(typed.ReadInt32("two words", value));
    EXPECT_EQ(value, 2);
}

TEST(XmlDataObjectTest, ClearKeepsAttributesOutsideTheAttributeLayout)
{
    const char text[] = "<Root a=\"1\"><b>2</b>text<c/></Root>";
    CXmlDataObject elements("Root", eXmlLayoutElements);
    ASSERT_TRUE(elements.LoadFromString(text));
    // In this layout the data are child nodes, so the loose text and both elements go, while the
    // attribute on the root is not data and stays.
    ASSERT_TRUE(elements.Clear());
    EXPECT_STREQ(elements.GetElement()->Attribute("a"), "1");
    EXPECT_EQ(elements.GetElement()->FirstChild(), nullptr);

    CXmlDataObject attributes("Root", eXmlLayoutAttributes);
    ASSERT_TRUE(attributes.LoadFromString(text));
    ASSERT_TRUE(attributes.Clear());
    // No declaration is expected, because the loaded text had none; a newly created document does
    // write one.
    EXPECT_EQ(ToText(attributes), "<Root/>");
}

TEST(XmlDataObjectTest, TypedLayoutFindsValuesByNameWhateverTheTag)
{
    CXmlDataObject object("Root", eXmlLayoutTypedElements);
    ASSERT_TRUE(object.LoadFromString(
        "<Root><STRING name=\"n\">12</STRING><DOUBLE name=\"n\">99</DOUBLE><OBJECT name=\"o\"><BOOL name=\"b\">1"
        "</BOOL></OBJECT></Root>"));
    int32_t n = 0;
    // Two elements share the name "n". The first in document order answers, and its text converts
    // to a number although it is tagged as a string.
    ASSERT_TRUE(object.ReadInt32("n", n));
    EXPECT_EQ(n, 12);
    struct Reader : IDeSerialize
    {
        bool b = false;
        bool DeSerialize(IReadDataStream& stream) override { return stream.ReadBool("b", b); }
    } reader;
    ASSERT_TRUE(object.ReadObject("o", reader));
    EXPECT_TRUE(reader.b);
    // This takes out the first match only, so the next read finds the second element and gives 99.
    ASSERT_TRUE(object.Remove("n"));
    ASSERT_TRUE(object.ReadInt32("n", n));
    EXPECT_EQ(n, 99);
}

TEST(XmlDataObjectTest, ChildViewsInheritLayoutContextAndIncrementalFlag)
{
    CNamedAttributes context;
    context.SetValue("ApplicativeContext", "Preset");
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* pRoot = document.NewElement("R");
    document.InsertEndChild(pRoot);
    // The view works on an element that belongs to the document, so the document has to outlive
    // it.
    CXmlBaseDataObject view(pRoot, eXmlLayoutElements, &context, true);

    struct Probe : ISerializable
    {
        // Mutable because Serialize is const and still has to note what it saw.
        mutable const Vantry::Containers::IConstNamedAttributes* pContext = nullptr;
        mutable bool incremental = false;
        bool Serialize(IWriteDataStream& stream) const override
        {
            pContext = stream.GetContext();
            return stream.WriteInt32("v", 1);
        }
        bool DeSerialize(IReadDataStream& stream) override
        {
            pContext = stream.GetContext();
            incremental = stream.IsIncremental();
            return true;
        }
    } probe;
    ASSERT_TRUE(view.WriteObject("child", probe));
    EXPECT_EQ(probe.pContext, &context);
    ASSERT_NE(pRoot->FirstChildElement("child"), nullptr);
    // The value stands in an element of its own and not in an attribute, which shows that the
    // child took over the view's layout.
    EXPECT_STREQ(pRoot->FirstChildElement("child")->FirstChildElement("v")->GetText(), "1");
    // Cleared, so that the check after ReadObject cannot succeed on the pointer left from writing.
    probe.pContext = nullptr;
    ASSERT_TRUE(view.ReadObject("child", probe));
    EXPECT_EQ(probe.pContext, &context);
    EXPECT_TRUE(probe.incremental);
}

TEST(XmlDataObjectTest, CopyConstructorCopiesTheWholeDocument)
{
    CNamedAttributes context;
    CXmlDataObject original("Preset", eXmlLayoutElements);
    original.SetContext(&context);
    ASSERT_TRUE(Sample().Serialize(original));

    CXmlDataObject copy(original);
    EXPECT_STREQ(copy.GetElement()->Name(), "Preset");
    EXPECT_EQ(copy.GetMode(), eXmlLayoutElements);
    // The context is shared by pointer, while the document's content is copied.
    EXPECT_EQ(copy.GetContext(), &context);
    EXPECT_FALSE(copy.IsIncremental());
    EXPECT_EQ(ToText(copy), ToText(original));

    // Changing the copy must leave the original at 5, so the two documents share no nodes.
    ASSERT_TRUE(copy.WriteInt32("count", 9));
    int32_t count = 0;
    ASSERT_TRUE(original.ReadInt32("count", count));
    EXPECT_EQ(count, 5);
}

// Elements with many children are searched through an index; the first child of a name in
// document order still answers, also after the document changed.
TEST(XmlDataObjectTest, ManyChildrenFollowTheDocumentOrderRules)
{
    for (int32_t mode : {eXmlLayoutElements, eXmlLayoutTypedElements})
    {
        std::string text = "<Root>";
        for (int i = 0; i < 40; ++i)
        {
            // Items 3 and 30 get the same name, so that lookups have to choose between two
            // matches.
            const std::string name = i == 3 || i == 30 ? "dup" : "v" + std::to_string(i);
            const std::string value = std::to_string(i);
            text += mode == eXmlLayoutElements ? "<" + name + ">" + value + "</" + name + ">"
                                               : "<INTEGER name=\"" + name + "\">" + value + "</INTEGER>";
        }
        text += "</Root>";
        CXmlDataObject object("Root", mode);
        ASSERT_TRUE(object.LoadFromString(text.c_str()));
        int32_t value = -1;
        ASSERT_TRUE(object.ReadInt32("v39", value));
        EXPECT_EQ(value, 39);
        ASSERT_TRUE(object.ReadInt32("dup", value));
        EXPECT_EQ(value, 3);
        // Removing the first "dup" must bring forward the second one, with value 30. An index
        // still pointing at the removed element would give a wrong answer or a dangling one.
        ASSERT_TRUE(object.Remove("dup"));
        ASSERT_TRUE(object.ReadInt32("dup", value));
        EXPECT_EQ(value, 30);
        ASSERT_TRUE(object.Remove("dup"));
        EXPECT_FALSE(object.Exists("dup"));
        // A rewritten value moves to the end, and "new" is then added behind it, which is why the
        // last element holds 101.
        ASSERT_TRUE(object.WriteInt32("v0", 100));
        ASSERT_TRUE(object.WriteInt32("new", 101));
        ASSERT_TRUE(object.ReadInt32("v0", value));
        EXPECT_EQ(value, 100);
        ASSERT_TRUE(object.ReadInt32("new", value));
        EXPECT_EQ(value, 101);
        ASSERT_TRUE(object.ReadInt32("v1", value));
        EXPECT_EQ(value, 1);
        EXPECT_EQ(object.GetElement()->LastChildElement()->GetText(), std::string("101"));
        // Lookups must forget the removed children too, and still find a value written after the
        // clear.
        ASSERT_TRUE(object.Clear());
        EXPECT_FALSE(object.Exists("v1"));
        ASSERT_TRUE(object.WriteInt32("v1", 7));
        ASSERT_TRUE(object.ReadInt32("v1", value));
        EXPECT_EQ(value, 7);
    }

    // Objects written one after the other and rewritten in the attribute layout.
    CXmlDataObject object;
    const Sample sample;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(object.WriteObject(("p" + std::to_string(i)).c_str(), Sample::Child(const_cast<int32_t*>(&sample.count))));
    int32_t replaced = 9;
    // The rewrite replaces the child and moves it to the end, so the count stays at 100. Then
    // "p50" gives 9, while "p99", no longer the last child, still gives 5.
    ASSERT_TRUE(object.WriteObject("p50", Sample::Child(&replaced)));
    EXPECT_STREQ(object.GetElement()->LastChildElement()->Name(), "p50");
    int count = 0;
    for (const tinyxml2::XMLElement* pChild = object.GetElement()->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement())
        ++count;
    EXPECT_EQ(count, 100);
    int32_t read = 0;
    Sample::Child reader(&read);
    ASSERT_TRUE(object.ReadObject("p50", reader));
    EXPECT_EQ(read, 9);
    ASSERT_TRUE(object.ReadObject("p99", reader));
    EXPECT_EQ(read, 5);
}

using Nested = VantryTest::NestedChildren;

TEST(XmlDataObjectTest, DeepDocumentsLoadAndCopy)
{
    // One depth is moderate and the other lies just inside the bound, so an error by one level in
    // writing, loading or copying would show.
    for (const int depth : {150, kMaxXmlElementDepth - 1})
    {
        CXmlDataObject object("Preset");
        ASSERT_TRUE(object.WriteInt32("version", 2));
        Nested nested;
        nested.depth = depth - 1;
        ASSERT_TRUE(object.WriteObject("c", nested)) << depth;
        const std::string text = ToText(object);

        CXmlDataObject loaded("Other");
        ASSERT_TRUE(loaded.LoadFromString(text.c_str())) << depth;
        EXPECT_EQ(ToText(loaded), text);
        int readDepth = 0;
        Nested reader;
        reader.pReadDepth = &readDepth;
        ASSERT_TRUE(loaded.ReadObject("c", reader));
        // Comparing the texts shows that the levels were stored, and this count shows that a
        // reader can also get through them.
        EXPECT_EQ(readDepth, depth - 1);

        // Copying goes through the tree as well, so it has to cope with the same depth as loading.
        CXmlDataObject copy(object);
        EXPECT_EQ(ToText(copy), text);
        int32_t version = 0;
        EXPECT_TRUE(copy.ReadInt32("version", version));
        EXPECT_EQ(version, 2);
    }
}

TEST(XmlDataObjectTest, ChildObjectsPastTheDepthBoundAreRefused)
{
    CXmlDataObject object("Preset");
    ASSERT_TRUE(object.WriteInt32("version", 2));
    Nested nested;
    nested.depth = kMaxXmlElementDepth;
    EXPECT_FALSE(object.WriteObject("c", nested));
    CXmlDataObject loaded;
    // The refused object must not spoil the rest: the document still saves to loadable text, and
    // the value written before it is there.
    ASSERT_TRUE(loaded.LoadFromString(ToText(object).c_str()));
    int32_t version = 0;
    EXPECT_TRUE(loaded.ReadInt32("version", version));
}

TEST(XmlDataObjectTest, DocumentsTooDeepOrWithContentAfterTheRootAreRefused)
{
    std::string deep;
    // As many closing tags as opening ones make this text well formed, so its depth is the sole
    // reason to refuse it.
    for (int i = 0; i < kMaxXmlElementDepth + 1; ++i)
        deep += "<a>";
    for (int i = 0; i < kMaxXmlElementDepth + 1; ++i)
        deep += "</a>";
    // 200000 opening tags in a row, none of them closed. A parser that recursed at each level
    // without a bound would run out of stack here.
    std::string veryDeep(200000 * 3, ' ');
    for (size_t i = 0; i < veryDeep.size(); i += 3)
        veryDeep.replace(i, 3, "<a>");
    // The rest have text, a second element or a CDATA section outside the root, where XML allows
    // no content.
    for (const std::string& text : {deep, veryDeep, std::string("<Root a=\"1\"/>x</y>"), std::string("<Root a=\"1\"/>x"),
                                    std::string("<Root/><B/>"), std::string("x<Root/>"), std::string("<Root/><![CDATA[x]]>")})
    {
        CXmlDataObject object("Root");
        // The message is cut to 40 characters because one of these texts has 600000.
        EXPECT_FALSE(object.LoadFromString(text.c_str())) << text.substr(0, 40);
        EXPECT_EQ(object.GetElement(), nullptr);
    }
    // Markup without content around the root is fine.
    CXmlDataObject object("Root");
    EXPECT_TRUE(object.LoadFromString("<?xml version=\"1.0\"?>\n<!-- c -->\n<Root a=\"1\"/>\n<!-- d -->\n"));
}

class XmlFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = m_TemporaryFolder.Path();
    }

    // As a member it lives as long as the test that writes its files there.
    TestSupport::CTemporaryFolder m_TemporaryFolder{"vantry-xml"};
    std::filesystem::path m_folder;
};

TEST_F(XmlFileTest, SavesReadablyAndLoadsBack)
{
    const std::string path = (m_folder / "state.xml").string();
    CXmlDataObject original("Preset");
    ASSERT_TRUE(Sample().Serialize(original));
    ASSERT_TRUE(original.SaveFile(path.c_str()));

    std::ifstream file(path);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // file begins with the declaration.
    EXPECT_EQ(content.rfind(kDeclaration, 0), 0u);
    // Files put a child object on its own line, indented by four spaces, whereas SaveToString
    // writes everything on one line.
    EXPECT_NE(content.find("\n    <child v=\"7\"/>\n"), std::string::npos) << content;

    CXmlDataObject loaded("Other");
    ASSERT_TRUE(loaded.LoadFile(path.c_str()));
    EXPECT_STREQ(loaded.GetElement()->Name(), "Preset");
    Sample read;
    read.count = 0;
    ASSERT_TRUE(read.DeSerialize(loaded));
    EXPECT_TRUE(read == Sample());

    EXPECT_FALSE(loaded.LoadFile((m_folder / "missing.xml").string().c_str()));
    // A file that cannot be loaded leaves the object without a document, just as unparsable text
    // does.
    EXPECT_EQ(loaded.GetElement(), nullptr);
    // Saving does not create missing folders; it fails.
    EXPECT_FALSE(original.SaveFile((m_folder / "no" / "folder.xml").string().c_str()));
}

TEST_F(XmlFileTest, TextsRoundTripThroughTheReadableLayout)
{
    // Files add line breaks and indentation for the reader, so texts made of blanks are the ones
    // that could be mistaken for that formatting or changed by it.
    const char* const texts[] = {"a\r\nb", "\r", " ", "\t", "\n", " \t\r\n ", "  spaced  "};
    const std::string path = (m_folder / "texts.xml").string();
    for (int32_t mode : {eXmlLayoutAttributes, eXmlLayoutElements, eXmlLayoutTypedElements})
    {
        CXmlDataObject object("Root", mode);
        for (size_t i = 0; i < std::size(texts); ++i)
            ASSERT_TRUE(object.WriteString(("t" + std::to_string(i)).c_str(), texts[i]));
        // A nested object makes the writer indent a second level in the same document as the blank
        // texts.
        ASSERT_TRUE(object.WriteObject("child", Sample()));
        ASSERT_TRUE(object.SaveFile(path.c_str()));
        CXmlDataObject loaded("Root", mode);
        ASSERT_TRUE(loaded.LoadFile(path.c_str()));
        for (size_t i = 0; i < std::size(texts); ++i)
        {
            char* text = nullptr;
            ASSERT_TRUE(loaded.ReadString(("t" + std::to_string(i)).c_str(), text));
            EXPECT_STREQ(text, texts[i]) << "mode " << mode << " text " << i;
            delete[] text;
        }
        // Saved again, the document is the same text.
        EXPECT_EQ(ToText(loaded), ToText(object)) << "mode " << mode;
    }
}

TEST_F(XmlFileTest, ElementLayoutSurvivesTheReadableLayout)
{
    const std::string path = (m_folder / "elements.xml").string();
    CXmlDataObject original("Root", eXmlLayoutElements);
    ASSERT_TRUE(Sample().Serialize(original));
    ASSERT_TRUE(original.SaveFile(path.c_str()));
    CXmlDataObject loaded("Root", eXmlLayoutElements);
    ASSERT_TRUE(loaded.LoadFile(path.c_str()));
    Sample read;
    // The label is emptied first, so the comparison shows that it came back through element text
    // with its markup characters intact.
    read.label.clear();
    ASSERT_TRUE(read.DeSerialize(loaded));
    EXPECT_TRUE(read == Sample());
}

} // namespace

/*
 * Checks how attribute texts become types, flags, numbers, colors and paths, and how names between
 * delimiters are replaced by values of another attribute set. Most tests run a table of texts
 * through a set holding the single attribute "v", where a null text stands for a missing
 * attribute, and compare the result with the expected value or the caller's fallback. The
 * replacement tests go from a single text to whole sets, including a set that is its own lookup.
 * The last test writes a set as XML and reads it back.
 */
#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Serialization/CNamedAttributesDeSerializer.h"
#include "Vantry/Serialization/CNamedAttributesSerializer.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace Vantry::AppEngine;
using Vantry::Containers::CNamedAttributes;
using Vantry::Core::CCharString;
using Vantry::Graphics::RGBColor;

namespace {

// One attribute "v" with the text, or none for a null text.
CNamedAttributes WithValue(const char* text)
{
    // A null text leaves the set empty, which keeps a missing attribute apart from one that is
    // present with an empty text.
    CNamedAttributes attributes;
    if (text != nullptr)
        attributes.SetValue("v", text);
    return attributes;
}

TEST(AttributeReadersTest, ParamTypesAndResponseCurves)
{
    // Every text goes through both readers, so a type name also serves as an unknown curve, and
    // the reverse. An unknown or missing type gives the fallback 7 passed below, an unknown or
    // missing curve gives 6. Case counts: "Boolean" and "Exp1" are unknown.
    const struct
    {
        const char* text;
        unsigned int type;
        int curve;
    } cases[] = {{"boolean", 0, 6}, {"integer", 1, 6}, {"enumeration", 1, 6}, {"real", 7, 6}, {nullptr, 7, 6},
                 {"Boolean", 7, 6}, {"log3", 7, 0}, {"square_root", 7, 4}, {"exp1", 7, 10}, {"Exp1", 7, 6},
                 {"exp3", 7, 12}, {"", 7, 6}};
    for (const auto& c : cases)
    {
        const CNamedAttributes attributes = WithValue(c.text);
        EXPECT_EQ(Vantry::AppEngine::GetParamTypeAttribute(attributes, "v", 7), c.type) << (c.text ? c.text : "null");
        EXPECT_EQ(Vantry::AppEngine::GetResponseCurveAttribute(attributes, "v"), c.curve) << (c.text ? c.text : "null");
    }
}

TEST(AttributeReadersTest, FlagsAndEquality)
{
    // The two checks are not opposites: "yes", "TRUE", " 1", an empty text and a missing attribute
    // are neither true nor false. Code that needs a default has to pick the check whose negative
    // answer suits it.
    const struct
    {
        const char* text;
        bool isTrue;
        bool isFalse;
    } cases[] = {{"true", true, false}, {"1", true, false}, {"false", false, true}, {"0", false, true},
                 {"yes", false, false}, {"TRUE", false, false}, {" 1", false, false}, {"", false, false},
                 {nullptr, false, false}};
    for (const auto& c : cases)
    {
        const CNamedAttributes attributes = WithValue(c.text);
        EXPECT_EQ(IsAttributeTrue(attributes, "v"), c.isTrue) << (c.text ? c.text : "<missing>");
        EXPECT_EQ(IsAttributeFalse(attributes, "v"), c.isFalse) << (c.text ? c.text : "<missing>");
    }

    const CNamedAttributes attributes = WithValue("left");
    EXPECT_TRUE(AttributeEquals(attributes, "v", "left"));
    EXPECT_FALSE(AttributeEquals(attributes, "v", "Left"));
    EXPECT_FALSE(AttributeEquals(attributes, "v", nullptr));
    // Null matches a missing attribute and nothing else; an empty text does not match a missing
    // one.
    EXPECT_TRUE(AttributeEquals(attributes, "missing", nullptr));
    EXPECT_FALSE(AttributeEquals(attributes, "missing", ""));
}

TEST(AttributeReadersTest, Integers)
{
    // The leading number counts and the rest is dropped: "1.9" gives 1, "  -12px" gives -12, and
    // "0x10" gives 0 because reading stops at the x. Text without a number, an empty text and a
    // missing attribute give the fallback 7. Values out of range stop at INT_MAX or INT_MIN, even
    // with 23 digits, which no 64-bit integer could hold.
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {{"1.9", 1},           {"true", 1},          {"false", 0},        {"on", 7},
                 {nullptr, 7},         {"", 7},              {"  -12px", -12},    {"0x10", 0},
                 {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"2147483647", INT_MAX},
                 {"-2147483648", INT_MIN}, {"99999999999999999999999", INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(GetIntAttribute(WithValue(c.text), "v", 7), c.expected) << (c.text ? c.text : "<missing>");
}

TEST(AttributeReadersTest, DoublesAndFloats)
{
    // The rules match those for integers, with fractions and exponents read as well. The fallback
    // -4.0 differs from every value that the readable texts give.
    const struct
    {
        const char* text;
        double expected;
    } cases[] = {{" 2.5", 2.5}, {"false", 0.0}, {"true", 1.0}, {"12px", 12.0}, {"-1e3", -1000.0},
                 {"on", -4.0},  {nullptr, -4.0}, {"", -4.0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetDoubleAttribute(WithValue(c.text), "v", -4.0), c.expected) << (c.text ? c.text : "<missing>");
        // The float reader has to give the double result narrowed to float.
        EXPECT_EQ(GetFloatAttribute(WithValue(c.text), "v", -4.0f), static_cast<float>(c.expected))
            << (c.text ? c.text : "<missing>");
    }

    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // This fits a double but not a float, so it becomes infinity and not the fallback.
    EXPECT_EQ(GetFloatAttribute(WithValue("1e300"), "v", 0.0f), kInfinity);
    EXPECT_EQ(GetFloatAttribute(WithValue("-1e39"), "v", 0.0f), -kInfinity);
    // The largest float in its short decimal form has to round to the maximum and not overflow to
    // infinity.
    EXPECT_EQ(GetFloatAttribute(WithValue("3.4028235e38"), "v", 0.0f), std::numeric_limits<float>::max());
    // Too small for a float, so it becomes 0; the fallback 1 is not used, as the text was a
    // readable number.
    EXPECT_EQ(GetFloatAttribute(WithValue("1e-50"), "v", 1.0f), 0.0f);
    // NaN does not compare equal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(GetFloatAttribute(WithValue("nan"), "v", 0.0f)));
    EXPECT_EQ(GetFloatAttribute(WithValue(nullptr), "v", 0.1f), 0.1f);
}

TEST(AttributeReadersTest, Colors)
{
    const RGBColor fallback{1, 2, 3};
    // Without the leading # the fallback is used. After it the text is read as one hexadecimal
    // number whose low 24 bits count: "#FFF" is 0x000FFF and gives 0, 15, 255, not white, and the
    // leading 1 of "#1FF8000" falls away. With no digits after the #, the number is 0, so the
    // result is black and not the fallback.
    const struct
    {
        const char* text;
        RGBColor expected;
    } cases[] = {{"#00FF00", {0, 255, 0}}, {"00FF00", fallback},  {"#FF8000", {255, 128, 0}}, {"#FFF", {0, 15, 255}},
                 {"#ff8000", {255, 128, 0}}, {"#", {0, 0, 0}},    {"#zz", {0, 0, 0}},         {"#1FF8000", {255, 128, 0}},
                 {nullptr, fallback},         {"", fallback}};
    for (const auto& c : cases)
    {
        const RGBColor color = GetColorAttribute(WithValue(c.text), "v", fallback);
        EXPECT_EQ(color, c.expected) << (c.text ? c.text : "<missing>");
    }
}

TEST(AttributeReadersTest, Paths)
{
    // A relative path is joined to the base and "." and ".." are resolved, also within the base;
    // backslashes become slashes. An absolute path ignores the base. An empty text with a base
    // gives the base itself, and without one null. A missing attribute gives null whatever the
    // base is.
    const struct
    {
        const char* text;
        const char* base;
        const char* expected;
    } cases[] = {{"img/../knob.png", "/skins/a", "/skins/a/knob.png"},
                 {"/abs/x.png", "/skins/a", "/abs/x.png"},
                 {"img\\knob.png", "/skins/a/", "/skins/a/img/knob.png"},
                 {"x.png", "/skins/./a/../b", "/skins/b/x.png"},
                 {"x.png", "", "x.png"},
                 {"x.png", nullptr, "x.png"},
                 {"", "", nullptr},
                 {"", "/skins", "/skins"},
                 {nullptr, "/skins/a", nullptr}};
    for (const auto& c : cases)
    {
        // The reader returns a new array that the caller has to free, hence the array form of the
        // pointer.
        const std::unique_ptr<char[]> path(GetPathAttribute(WithValue(c.text), "v", c.base));
        if (c.expected == nullptr)
            EXPECT_EQ(path, nullptr) << (c.text ? c.text : "<missing>");
        else
            EXPECT_STREQ(path.get(), c.expected) << c.text;
    }
}

TEST(AttributeReadersTest, DelimitedNames)
{
    CNamedAttributes lookup;
    lookup.SetValue("x", "1");
    lookup.SetValue("a", "A");
    lookup.SetValue("b", "B");
    // The value looks like a reference itself, to show that inserted text is not searched again:
    // "$ref$" gives "$x$" and not "1".
    lookup.SetValue("ref", "$x$");
    // The delimiter that closes one candidate may open the next. In "$a$b$" the middle one serves
    // both names and the result is "AB". In "$y$x$" the name y is unknown, so its opening
    // delimiter stays, and the second one opens x: "$y1". An empty name, as in "$$", and a
    // delimiter without a partner are left as they are.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {{"a$x$b", "a1b"},         {"$y$", "$y$"},       {"5$ and $x$", "5$ and 1"},
                 {"$x$$x$", "11"},         {"$a$$b$", "AB"},     {"$a$b$", "AB"},
                 {"$ref$", "$x$"},         {"$$", "$$"},         {"$", "$"},
                 {"", ""},                 {"no refs", "no refs"}, {"$x", "$x"},
                 {"x$x$", "x1"},           {"$y$x$", "$y1"},     {"$x$y$x$", "1y1"}};
    for (const auto& c : cases)
    {
        CCharString text(c.text);
        const bool replaced = ReplaceDelimitedNames(lookup, text, '$');
        EXPECT_STREQ(text.GetString(), c.expected) << c.text;
        // The return value has to be true exactly when the text changed.
        EXPECT_EQ(replaced, std::string(c.text) != c.expected) << c.text;
    }
    // The text between a lone '$' and the next one is a candidate like any other.
    lookup.SetValue(" and ", "&");
    CCharString text("5$ and $x$");
    // Now " and " is a known name, so "5$ and $" becomes "5&", and the delimiter that closed it
    // opens x, which gives "5&1".
    EXPECT_TRUE(ReplaceDelimitedNames(lookup, text, '$'));
    EXPECT_STREQ(text.GetString(), "5&1");
    CNamedAttributes empty;
    text = "$x$";
    EXPECT_FALSE(ReplaceDelimitedNames(empty, text, '$'));
    EXPECT_STREQ(text.GetString(), "$x$");
}

TEST(AttributeReadersTest, DelimitedNamesInAttributes)
{
    CNamedAttributes lookup;
    lookup.SetValue("w", "10");
    CNamedAttributes attributes;
    attributes.SetValue("width", "$w$");
    // An attribute name that looks like a reference; only values are replaced, so this name has to
    // survive.
    attributes.SetValue("$w$", "name");
    attributes.SetValue("height", "$h$");
    EXPECT_TRUE(ReplaceDelimitedNamesInAttributes(lookup, attributes, '$'));
    EXPECT_EQ(attributes.GetCount(), 3);
    EXPECT_STREQ(attributes.GetValue("width"), "10");
    EXPECT_STREQ(attributes.GetValue("$w$"), "name");
    EXPECT_STREQ(attributes.GetValue("height"), "$h$");
    // Nothing replaceable is left: "$h$" has no entry in the lookup, so the second call reports no
    // change.
    EXPECT_FALSE(ReplaceDelimitedNamesInAttributes(lookup, attributes, '$'));

    // From a source into another set: only replaced values are set, the source stays.
    CNamedAttributes source;
    source.SetValue("a", "$w$px");
    source.SetValue("b", "plain");
    CNamedAttributes target;
    target.SetValue("c", "kept");
    EXPECT_TRUE(SetReplacedDelimitedNames(lookup, source, target, '$'));
    // Two, because "b" holds no reference and is therefore not copied to the target.
    EXPECT_EQ(target.GetCount(), 2);
    EXPECT_STREQ(target.GetValue("a"), "10px");
    EXPECT_STREQ(target.GetValue("c"), "kept");
    EXPECT_STREQ(source.GetValue("a"), "$w$px");
    EXPECT_FALSE(SetReplacedDelimitedNames(CNamedAttributes(), source, target, '$'));

    // The set as its own lookup: every value is substituted from the values before the call.
    CNamedAttributes self;
    // Replacing one by one in the live set would go wrong: a would become "$a$", and b would then
    // look up the new a and also get "$a$". Taken from the values before the call, b gets "$b$".
    self.SetValue("a", "$b$");
    self.SetValue("b", "$a$");
    EXPECT_TRUE(ReplaceDelimitedNamesInAttributes(self, self, '$'));
    EXPECT_STREQ(self.GetValue("a"), "$a$");
    EXPECT_STREQ(self.GetValue("b"), "$b$");
}

TEST(AttributeReadersTest, AttributeSetStoredFormRoundTripAndOrder)
{
    CNamedAttributes first;
    CNamedAttributes second;
    const char* const pairs[][2] = {{"zeta", "26"}, {"alpha", "1"}, {"Beta", "$w$"}, {"empty", ""}, {"m", "a<b&c"}};
    for (const auto& pair : pairs)
        first.SetValue(pair[0], pair[1]);
    // The same pairs in reverse order, so that the two sets differ only in the order of insertion.
    for (int i = 4; i >= 0; --i)
        second.SetValue(pairs[i][0], pairs[i][1]);

    Vantry::Serialization::CXmlDataObject firstData;
    Vantry::Serialization::CXmlDataObject secondData;
    ASSERT_TRUE(firstData.WriteObject("attributes", Vantry::Serialization::CNamedAttributesSerializer(&first)));
    ASSERT_TRUE(secondData.WriteObject("attributes", Vantry::Serialization::CNamedAttributesSerializer(&second)));
    char* firstText = nullptr;
    char* secondText = nullptr;
    ASSERT_TRUE(firstData.SaveToString(firstText));
    ASSERT_TRUE(secondData.SaveToString(secondText));
    // SaveToString hands over allocated arrays, which these owners free at the end of the test.
    const std::unique_ptr<char[]> firstOwner(firstText);
    const std::unique_ptr<char[]> secondOwner(secondText);
    // Equal texts show that the stored form does not depend on the order in which the attributes
    // were set.
    EXPECT_STREQ(firstText, secondText);

    CNamedAttributes read;
    Vantry::Serialization::CNamedAttributesDeSerializer reader(&read);
    ASSERT_TRUE(firstData.ReadObject("attributes", reader));
    EXPECT_EQ(read.GetCount(), 5);
    // The pairs include an empty value and one with < and &, which have to survive the escaping
    // and the reading back.
    for (const auto& pair : pairs)
        EXPECT_STREQ(read.GetValue(pair[0]), pair[1]) << pair[0];
}

} // namespace

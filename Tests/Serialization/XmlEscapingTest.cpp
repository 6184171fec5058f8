/*
 * Tests the XML text escaper, the unescaper and the decoder that reads one reference at a time. A
 * table of pairs is run in both directions, and separate tests cover null input, malformed
 * references and a round trip over every non-zero byte. Escaped and unescaped results pass through
 * Take, which frees the returned array, so the checks compare std::string values.
 */
#include "Vantry/Serialization/XmlEscaping.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Vantry::Serialization;

namespace {

// Takes ownership of an array made with new[]. The returned string is built before owner is
// destroyed, so the copy is complete when the array is freed. The pointer must not be null.
std::string Take(char* text)
{
    std::unique_ptr<char[]> owner(text);
    return text;
}

struct EscapeCase
{
    const char* plain;
    const char* escaped;
};

class XmlEscapeTest : public testing::TestWithParam<EscapeCase>
{
};

TEST_P(XmlEscapeTest, EscapesAndUnescapes)
{
    const EscapeCase& c = GetParam();
    EXPECT_EQ(Take(EscapeXmlText(c.plain)), c.escaped);
    EXPECT_EQ(Take(UnescapeXmlText(c.escaped)), c.plain);
}

// Each pair must hold both ways, so the escaped side is the exact output: control characters
// become two uppercase hex digits, and bytes such as 0xff pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlEscapeTest,
    testing::Values(EscapeCase{"", ""}, EscapeCase{"plain", "plain"}, EscapeCase{"a<b", "a&lt;b"},
                    EscapeCase{"\"&'<>", "&quot;&amp;&apos;&lt;&gt;"}, EscapeCase{"a\tb", "a&#x09;b"},
                    EscapeCase{"\n", "&#x0A;"}, EscapeCase{"\x01\x1f ", "&#x01;&#x1F; "},
                    EscapeCase{"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"},
                    // Every "&" is escaped, an existing reference included.
                    EscapeCase{"&#x41;", "&amp;#x41;"}, EscapeCase{"a&#x", "a&amp;#x"}, EscapeCase{"&", "&amp;"},
                    EscapeCase{"&amp;", "&amp;amp;"}));

TEST(XmlEscapingTest, NullTextsGiveEmptyTexts)
{
    EXPECT_EQ(Take(EscapeXmlText(nullptr)), "");
    EXPECT_EQ(Take(UnescapeXmlText(nullptr)), "");
}

TEST(XmlEscapingTest, UnescapesReferences)
{
    EXPECT_EQ(Take(UnescapeXmlText("&#65;&#x42;&#x63;&#X;")), "ABc&#X;");
    EXPECT_EQ(Take(UnescapeXmlText("&lt;&gt;&amp;&quot;&apos;")), "<>&\"'");
    EXPECT_EQ(Take(UnescapeXmlText("&x")), "&x");
    EXPECT_EQ(Take(UnescapeXmlText("a & b &unknown;")), "a & b &unknown;");
}

// A malformed reference is copied as it stands and the rest of the text follows.
TEST(XmlEscapingTest, MalformedReferencesAreCopiedLiterally)
{
    for (const char* text : {"x&#x4G;y", "x&#x;y", "x&#x41", "x&#;y", "x&#12a;y", "x&#", "x&#x"})
    {
        EXPECT_EQ(Take(UnescapeXmlText(text)), text);
    }
}

TEST(XmlEscapingTest, AnyTextRoundTrips)
{
    std::string text;
    // Starts at 1 because a zero byte would end the C string early.
    for (int c = 1; c < 256; ++c)
        text.push_back(static_cast<char>(c));
    // These must return as literal text: "&#x41;" escapes to "&amp;#x41;" and unescapes to
    // "&#x41;", not to "A".
    text += "&#x41; &#65; &amp; &#x";
    EXPECT_EQ(Take(UnescapeXmlText(Take(EscapeXmlText(text.c_str())).c_str())), text);
}

TEST(XmlEscapingTest, DecodeXmlEntity)
{
    struct Case
    {
        const char* text;
        char character;
        int consumed;
    };
    // Numeric values keep their low eight bits: 0x141 gives 0x41, 'A', and 353 - 256 gives 97,
    // 'a'. Without its semicolon, "&ampx" yields a plain '&' and consumes one character.
    const Case cases[] = {
        {"&#x141;rest", 'A', 7}, {"&#x41;", 'A', 6}, {"&#97;", 'a', 5}, {"&#353;", 'a', 6},
        {"&amp;", '&', 5},       {"&lt;", '<', 4},   {"&gt;", '>', 4},  {"&quot;", '"', 6},
        {"&apos;", '\'', 6},     {"&ampx", '&', 1},  {"&", '&', 1},
    };
    for (const Case& c : cases)
    {
        char character = 0;
        // Starting at -1 shows that the call itself sets the count.
        int count = -1;
        const char* next = DecodeXmlEntity(c.text, character, count);
        ASSERT_NE(next, nullptr) << c.text;
        EXPECT_EQ(next - c.text, c.consumed) << c.text;
        EXPECT_EQ(character, c.character) << c.text;
        EXPECT_EQ(count, 1) << c.text;
    }

    // A malformed numeric reference gives null and a count of 0, unlike an unmatched name, which
    // decodes as '&'.
    for (const char* text : {"&#x;", "&#x41", "&#xg;", "&#;", "&#1x;", "&#"})
    {
        char character = 'z';
        int count = -1;
        EXPECT_EQ(DecodeXmlEntity(text, character, count), nullptr) << text;
        EXPECT_EQ(count, 0) << text;
    }
}

} // namespace

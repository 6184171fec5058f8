/*
 * Checks a set of name and text pairs, the copying of pairs selected by a name prefix, and the
 * filling of such a set from XML. Most tests change a set and then compare its full contents,
 * collected by walking the name and value iterators in step. The XML tests either run a Xerces
 * parser whose handler passes on the first element's attributes, or hand over UTF-16 texts
 * directly. The last test calls the UTF-16 to UTF-8 conversion on its own.
 */
#include "Vantry/AppEngine/CXMLNamedAttributes.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Containers/CopyNamedAttributesWithPrefix.h"

#include <gtest/gtest.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <map>
#include <memory>
#include <string>

using Vantry::AppEngine::CXMLNamedAttributes;
using Vantry::Containers::CNamedAttributes;
using Vantry::Containers::IConstNamedAttributes;
using Vantry::Containers::IConstValueIterator;

namespace {

using Pairs = std::map<std::string, std::string>;

// The set's pairs, walking both iterators side by side.
Pairs PairsOf(const IConstNamedAttributes& attributes)
{
    // The caller owns the iterators that the set creates, hence the unique_ptr.
    std::unique_ptr<IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    std::unique_ptr<IConstValueIterator<const char*>> values(attributes.CreateValuesIterator());
    Pairs pairs;
    names->Begin();
    values->Begin();
    for (; !names->IsEnd(); names->Next(), values->Next())
    {
        // The values must not run out before the names; the check after the loop covers the
        // opposite case.
        EXPECT_FALSE(values->IsEnd());
        // Looking the name up must give the same text as the value iterator, which proves that
        // both iterators stand on the same pair.
        EXPECT_STREQ(attributes.GetValue(names->GetValue()), values->GetValue());
        pairs[names->GetValue()] = values->GetValue();
    }
    EXPECT_TRUE(values->IsEnd());
    return pairs;
}

TEST(NamedAttributesTest, SetGetReplaceRemove)
{
    CNamedAttributes attributes;
    attributes.SetValue("a", "1");
    // A null text is stored as an empty one. The name then exists and reads as "", whereas an
    // unknown name reads as null.
    attributes.SetValue("b", nullptr);
    attributes.SetValue("A", "upper");
    attributes.SetValue("a", "2");
    // Names are case-sensitive and the second "a" replaces the first, leaving a, b and A.
    EXPECT_EQ(attributes.GetCount(), 3);
    EXPECT_STREQ(attributes.GetValue("a"), "2");
    EXPECT_STREQ(attributes.GetValue("A"), "upper");
    EXPECT_STREQ(attributes.GetValue("b"), "");
    EXPECT_EQ(attributes.GetValue("c"), nullptr);
    EXPECT_EQ(attributes.GetValue(nullptr), nullptr);

    // An empty or null name is ignored, so the count stays at 3.
    attributes.SetValue("", "x");
    attributes.SetValue(nullptr, "x");
    EXPECT_EQ(attributes.GetCount(), 3);
    EXPECT_EQ(attributes.GetValue(""), nullptr);

    attributes.Remove("a");
    // Removing an unknown or null name changes nothing.
    attributes.Remove("missing");
    attributes.Remove(nullptr);
    EXPECT_EQ(PairsOf(attributes), (Pairs{{"A", "upper"}, {"b", ""}}));

    attributes.Clear();
    EXPECT_EQ(attributes.GetCount(), 0);
    EXPECT_TRUE(PairsOf(attributes).empty());
}

TEST(NamedAttributesTest, IteratorsWalkNamesAndTextsTogether)
{
    CNamedAttributes attributes;
    Pairs expected;
    // The pairs run from n0 with v0 to n39 with v273. Each text differs from the others, so
    // iterators that fall out of step would produce a wrong pair.
    for (int i = 0; i < 40; ++i)
    {
        const std::string name = "n" + std::to_string(i);
        const std::string text = "v" + std::to_string(i * 7);
        attributes.SetValue(name.c_str(), text.c_str());
        expected[name] = text;
    }
    EXPECT_EQ(PairsOf(attributes), expected);
}

TEST(NamedAttributesTest, CopiesAreIndependent)
{
    CNamedAttributes source;
    source.SetValue("x", "1");
    source.SetValue("y", "2");

    CNamedAttributes copy(source);
    // The cast selects construction from the interface instead of the copy constructor.
    CNamedAttributes fromInterface(static_cast<const IConstNamedAttributes&>(source));
    CNamedAttributes assigned;
    // The old entry must disappear, since Assign and CopyFrom replace the contents and do not
    // merge.
    assigned.SetValue("old", "gone");
    assigned.Assign(source);
    CNamedAttributes copied;
    copied.SetValue("old", "gone");
    copied.CopyFrom(source);
    // Changing the source after all four copies were made would reveal any storage they still
    // shared.
    source.SetValue("x", "changed");

    for (const CNamedAttributes* pSet : {&copy, &fromInterface, &assigned, &copied})
        EXPECT_EQ(PairsOf(*pSet), (Pairs{{"x", "1"}, {"y", "2"}}));

    // Copying a set onto itself must keep both pairs; clearing the target first would lose them.
    copied.CopyFrom(copied);
    EXPECT_EQ(copied.GetCount(), 2);
}

// One prefix and the complete contents expected in the target afterwards, including pairs that
// were there before.
struct PrefixCase
{
    const char* prefix;
    Pairs expected;
};

class CopyWithPrefixTest : public testing::TestWithParam<PrefixCase>
{
};

TEST_P(CopyWithPrefixTest, CopiesMatchingAttributesWithoutThePrefix)
{
    CNamedAttributes source;
    source.SetValue("ab.x", "1");
    source.SetValue("ab.y", "2");
    source.SetValue("cd.x", "3");
    // This name equals the prefix "ab.", so nothing is left of it after stripping and it is not
    // copied in that case.
    source.SetValue("ab.", "4");
    CNamedAttributes target;
    // A stripped name can collide with an existing one: "ab.x" becomes "x" and replaces "old". The
    // pair "kept" must survive each case.
    target.SetValue("x", "old");
    target.SetValue("kept", "k");

    Vantry::Containers::CopyNamedAttributesWithPrefix(source, target, GetParam().prefix);
    EXPECT_EQ(PairsOf(target), GetParam().expected);
}

// With "cd." one pair matches, so x becomes 3. With "zz" the target stays as it was. An empty or
// null prefix matches each name and strips nothing, so the four source pairs join the two existing
// ones.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, CopyWithPrefixTest,
    testing::Values(PrefixCase{"ab.", {{"x", "1"}, {"y", "2"}, {"kept", "k"}}},
                    PrefixCase{"cd.", {{"x", "3"}, {"kept", "k"}}},
                    PrefixCase{"zz", {{"x", "old"}, {"kept", "k"}}},
                    PrefixCase{"", {{"ab.x", "1"}, {"ab.y", "2"}, {"cd.x", "3"}, {"ab.", "4"}, {"x", "old"}, {"kept", "k"}}},
                    PrefixCase{nullptr,
                               {{"ab.x", "1"}, {"ab.y", "2"}, {"cd.x", "3"}, {"ab.", "4"}, {"x", "old"}, {"kept", "k"}}}));

TEST(NamedAttributesTest, CopyWithPrefixIntoTheSourceItself)
{
    CNamedAttributes attributes;
    attributes.SetValue("p.a", "1");
    attributes.SetValue("b", "2");
    // Source and target are the same set, so it gains the name "a" during its own copy. The
    // original "p.a" must remain, giving three pairs.
    Vantry::Containers::CopyNamedAttributesWithPrefix(attributes, attributes, "p.");
    EXPECT_EQ(PairsOf(attributes), (Pairs{{"p.a", "1"}, {"a", "1"}, {"b", "2"}}));
}

// Feeds the attributes of the first element of a document to a CXMLNamedAttributes,
// the way the skin parser does.
class XMLNamedAttributesTest : public testing::Test
{
protected:
    // Xerces must be initialized before any other use of it and terminated after the last one.
    // Doing this per suite covers all tests of the fixture.
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }

    // Receives the parser's callbacks and keeps a reference to the target, which must outlive the
    // parse.
    class Handler : public xercesc::DefaultHandler
    {
    public:
        explicit Handler(CXMLNamedAttributes& target) : m_target(target) {}

        void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                          const xercesc::Attributes& attributes) override
        {
            // Later elements are skipped, so their attributes can't mix with those of the first.
            if (m_done)
                return;
            m_done = true;
            // The qualified name is used, so a namespace prefix would stay part of the attribute
            // name.
            for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
                m_target.SetXMLValue(attributes.getQName(i), attributes.getValue(i));
        }

    private:
        CXMLNamedAttributes& m_target;
        bool m_done = false;
    };

    static void Parse(const std::string& document, CXMLNamedAttributes& target)
    {
        std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
        Handler handler(target);
        reader->setContentHandler(&handler);
        // DefaultHandler throws on a fatal error, so a malformed document fails the test instead
        // of leaving an empty set.
        reader->setErrorHandler(&handler);
        // The input source reads the string's bytes in place, so the document must stay alive
        // until parse returns.
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.data()), document.size(),
                                          "attributes");
        reader->parse(source);
    }
};

TEST_F(XMLNamedAttributesTest, NonAsciiTextsArriveAsUtf8)
{
    CXMLNamedAttributes attributes;
    // The last letter of the umlaut name is written as \x65 because a hex escape takes every hex
    // digit that follows; a plain e would be read as part of \x9f. The parser resolves the escapes
    // in "esc" before the handler sees them, so the text arrives as a&b followed by two UTF-8
    // bytes.
    Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          "<E plain=\"value\" gr\xc3\xbc\xc3\x9f\x65=\"Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac\" "
          "clef=\"\xf0\x9d\x84\x9e\" cjk=\"\xe6\x97\xa5\xe6\x9c\xac\" empty=\"\" esc=\"a&amp;b&#xE9;\"/>",
          attributes);

    EXPECT_EQ(PairsOf(attributes), (Pairs{{"plain", "value"},
                                          {"gr\xc3\xbc\xc3\x9f\x65", "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac"},
                                          {"clef", "\xf0\x9d\x84\x9e"},
                                          {"cjk", "\xe6\x97\xa5\xe6\x9c\xac"},
                                          {"empty", ""},
                                          {"esc", "a&b\xc3\xa9"}}));
}

TEST_F(XMLNamedAttributesTest, Latin1DocumentIsTranscodedToUtf8)
{
    CXMLNamedAttributes attributes;
    // The single byte E9 is read by the declared encoding as character U+00E9 and comes out as the
    // two bytes C3 A9.
    Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><E name=\"caf\xe9\"/>", attributes);
    EXPECT_STREQ(attributes.GetValue("name"), "caf\xc3\xa9");
}

TEST_F(XMLNamedAttributesTest, SetXMLValueReplacesAndIgnoresNullName)
{
    CXMLNamedAttributes attributes;
    const XMLCh name[] = {u'k', 0};
    const XMLCh first[] = {u'1', 0};
    const XMLCh second[] = {0x00E9, 0};
    attributes.SetXMLValue(name, first);
    attributes.SetXMLValue(name, second);
    attributes.SetXMLValue(nullptr, first);
    // A null value is not ignored like a null name: it replaces the text with an empty one. The
    // value goes from "1" to U+00E9 to "", and the call with the null name adds nothing.
    attributes.SetXMLValue(name, nullptr);
    EXPECT_EQ(PairsOf(attributes), (Pairs{{"k", ""}}));
    attributes.SetXMLValue(name, second);
    EXPECT_STREQ(attributes.GetValue("k"), "\xc3\xa9");
}

TEST_F(XMLNamedAttributesTest, UnpairedSurrogateNeverCrashes)
{
    CXMLNamedAttributes attributes;
    const XMLCh name[] = {u'k', 0};
    // D800 is a high surrogate and needs a low one after it, but a plain b follows.
    const XMLCh broken[] = {u'a', 0xD800, u'b', 0};
    attributes.SetXMLValue(name, broken);
    // Both dropping the attribute and storing something for it are accepted; the point is that the
    // call returns.
    EXPECT_LE(attributes.GetCount(), 1);
}

} // namespace

namespace {

TEST(XMLTextToUtf8Test, EncodesEveryLengthAndRefusesUnpairedSurrogates)
{
    // The utf8 member is compared only when ok is true.
    struct SCase
    {
        std::u16string text;
        bool ok;
        std::string utf8;
    };
    // The third row takes the edges of the encoded lengths: U+07FF is the last two-byte character,
    // U+0800 the first with three bytes and U+FFFF the last. The fourth row needs surrogate pairs
    // and gives four bytes per character, up to the highest code point, U+10FFFF.
    const SCase cases[] = {
        {u"", true, ""},
        {u"a\u00e9\u20ac", true, "a\xc3\xa9\xe2\x82\xac"},
        {u"\u07ff\u0800\uffff", true, "\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
        {u"\U0001D11E\U0010FFFF", true, "\xf0\x9d\x84\x9e\xf4\x8f\xbf\xbf"},
        {std::u16string(u"a") + char16_t(0xD800), false, ""},            // high surrogate at the end
        {std::u16string(u"a") + char16_t(0xDC00) + u"b", false, ""},     // low surrogate alone
        {std::u16string(1, char16_t(0xD800)) + u"b", false, ""},         // high surrogate, no low one
    };
    for (const SCase& c : cases)
    {
        std::string out;
        // No length is passed, so the text ends at its terminating null.
        const bool ok = Vantry::AppEngine::XMLTextToUtf8(reinterpret_cast<const XMLCh*>(c.text.c_str()), out);
        EXPECT_EQ(ok, c.ok) << c.utf8;
        if (c.ok)
        {
            EXPECT_EQ(out, c.utf8);
        }
    }
    // The old content shows that a null text counts as a success and still clears the output.
    std::string out = "x";
    EXPECT_TRUE(Vantry::AppEngine::XMLTextToUtf8(nullptr, out));
    EXPECT_EQ(out, "");
}

} // namespace

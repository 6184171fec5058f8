// The script XML API: parsing into nodes, writing nodes back as text.

#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A class of its own gives these tests their own suite name, to which the instantiation below
// binds. The fixture brings the engine and Text, which runs a script body and hands back the
// string it returns.
class XmlScriptAPI : public ScriptEngineTest::CScriptEngineFixture
{
};

// The expected texts append the root element directly to this, so a line break written after the
// declaration would fail them.
const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The code with every % replaced by the text.
std::string XmlTestCode(std::string code, const std::string& text)
{
    // The search goes on behind the inserted text, so a % inside the text is not replaced again
    // and the loop ends. With the code "a%b%" and the text "%", the hits are at 1 and 3, and then
    // the search stops.
    for (size_t at = code.find('%'); at != std::string::npos; at = code.find('%', at + text.size()))
        code.replace(at, 1, text);
    return code;
}

} // namespace

// Bool() runs every test of the suite twice, with GetParam() false and true.
INSTANTIATE_TEST_SUITE_P(Conventions, XmlScriptAPI, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST_P(XmlScriptAPI, ParsedTreesHoldElementsCommentsAndTexts)
{
    // The expected text reads in order: name "root", type 0, three children; then type and name of
    // each child, where a comment (1) and a text (2) carry their content as the name. Attributes
    // are held as strings, so reading "5" into an int64 gives false. The comment before the root
    // does not become the tree.
    EXPECT_EQ(Text(R"(XmlNode@ r = XmlParse("<!--top--><root a=\"5\" b=\"x y\"><!--c-->text<e k=\"v\"/></root>");
        string s = r.name + ":" + r.type + ":" + r.childNodes.length() + ":";
        for (uint i = 0; i < r.childNodes.length(); ++i) s += r.childNodes[i].type + r.childNodes[i].name + ",";
        string a; string b; r.attributes.get("a", a); r.attributes.get("b", b);
        int64 n = 0; bool number = r.attributes.get("a", n);
        return s + a + "|" + b + "|" + number + "|" + r.childNodes[2].attributes.getSize();)"),
              "root:0:3:1c,2text,0e,5|x y|false|1");
    // White space is kept, entities are processed, CDATA is text.
    EXPECT_EQ(Text(R"(XmlNode@ r = XmlParse("<r> &lt;a&gt; <![CDATA[z]]></r>");
        return r.childNodes.length() + "[" + r.childNodes[0].name + "]" + r.childNodes[1].type;)"),
              "2[ <a> ]2");
}

TEST_P(XmlScriptAPI, BadDocumentsGiveNull)
{
    // None of these has a complete root element. The first keeps its backslashes through the raw
    // string because it is pasted into a string literal of the script, which needs the quotes
    // escaped.
    for (const char* text : {R"(<?xml version=\"1.0\"?>)", "", "<a><b></a>", "plain", "<!--only-->"})
        EXPECT_EQ(Text(XmlTestCode(R"(return XmlParse("%") is null ? "null" : "tree";)", text)), "null") << text;
    FileSystemTest::CTempFolder folder;
    const std::string bad = folder.MakeFile("bad.xml", "<a>");
    // A missing file, a folder in place of a file, and a file whose element is not closed.
    for (const std::string& path : {folder / "none.xml", folder.Root(), bad})
        EXPECT_EQ(Text(XmlTestCode(R"(return XmlParseFile("%") is null ? "null" : "tree";)", path)), "null") << path;
    // This text goes to disk and not into a script literal, so its escapes are plain C++ ones. The
    // result "a1" is the root's name followed by its one child.
    const std::string good = folder.MakeFile("good.xml", "<?xml version=\"1.0\"?>\n<a n=\"1\"><b/></a>\n");
    EXPECT_EQ(Text(XmlTestCode(R"(XmlNode@ r = XmlParseFile("%"); return r.name + r.childNodes.length();)", good)),
              "a1");
}

TEST_P(XmlScriptAPI, WritingGivesTheDeclarationAndACompactTree)
{
    // The line breaks and the indentation between the elements do not reach the output, while the
    // text inside e does. The old content of the string is replaced, not appended to.
    EXPECT_EQ(Text(R"(XmlNode@ r = XmlParse("<root a=\"1\">\n  <e>t</e><!--c--><f/>\n</root>");
        string got = "old"; bool written = XmlWrite(r, got); return written + got;)"),
              std::string("true") + kXmlDeclaration + "<root a=\"1\"><e>t</e><!--c--><f/></root>");
    EXPECT_EQ(Text(R"(XmlNode@ r = XmlParse("<r><a/><b/></r>"); string got; XmlWrite(r, got); return got;)"),
              std::string(kXmlDeclaration) + "<r><a/><b/></r>");
}

TEST_P(XmlScriptAPI, ScriptChangesAreWrittenExceptUnknownTypesAndNonTextAttributes)
{
    // Type 7 is unknown, so the first child is left out together with its b. The second child is
    // written under its new name d, the integer attribute n and the null child are skipped, and
    // the text node taken from another tree is written as x.
    EXPECT_EQ(Text(R"(XmlNode@ r = XmlParse("<r><a><b/></a><c/></r>");
        r.childNodes[0].type = XmlNodeType(7); r.childNodes[1].name = "d";
        r.attributes.set("n", 5); r.attributes.set("s", "text");
        r.childNodes.insertLast(null); XmlNode@ t = XmlParse("<t>x</t>");
        r.childNodes.insertLast(t.childNodes[0]);
        string got; XmlWrite(r, got); return got;)"),
              std::string(kXmlDeclaration) + "<r s=\"text\"><d/>x</r>");
    // A root of no known type stores nothing.
    EXPECT_EQ(Text(R"(XmlNode@ r = XmlParse("<r/>"); r.type = XmlNodeType(-3); string got = "old";
        bool written = XmlWrite(r, got); return written + got;)"),
              "false");
}

TEST_P(XmlScriptAPI, WriteFileWritesNothing)
{
    FileSystemTest::CTempFolder folder;
    // The folder exists, so a missing folder cannot be the reason for the false below.
    const std::string path = folder / "out.xml";
    EXPECT_EQ(Text(XmlTestCode(R"(XmlNode@ r = XmlParse("<r/>"); return XmlWriteFile(r, "%") ? "true" : "false";)", path)),
              "false");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_P(XmlScriptAPI, TreesTooDeepOrHoldingThemselvesAreNotWritten)
{
    // Set before the scripts run, as one of them builds a chain of 200000 nodes in a single call.
    engine.SetTimeBudget(0);
    // A node in its own children: nothing is stored; the cycle is broken again before the end.
    EXPECT_EQ(Text(R"(XmlNode@ r = XmlParse("<r/>"); r.childNodes.insertLast(r); string got = "old";
        bool written = XmlWrite(r, got); r.childNodes.removeLast(); return written + got;)"),
              "false");
    // As deep as the XML library reads is written; deeper is not.
    const auto chainOf = [&](int depth) {
        // The root is the first level and the loop starts at 1, so the chain has exactly the given
        // depth: 3 adds two nodes to the root.
        return Text(XmlTestCode(R"(XmlNode@ r = XmlParse("<n/>"); XmlNode@ last = r;
            for (int i = 1; i < %; ++i) { XmlNode@ n = XmlParse("<n/>"); last.childNodes.insertLast(n); @last = n; }
            string got; bool written = XmlWrite(r, got); return written + ":" + got.length();)",
                                std::to_string(depth)));
    };
    // The 99 outer nodes take seven characters each, "<n>" and "</n>", and the innermost "<n/>"
    // takes four, so 697 characters follow the declaration.
    EXPECT_EQ(chainOf(100), "true:" + std::to_string(std::string(kXmlDeclaration).size() + 99 * 7 + 4));
    // The length 0 shows that a refused tree leaves no partial text behind.
    EXPECT_EQ(chainOf(101), "false:0");
    // Releasing a very deep chain does not recurse as deep (once: the release is the same in both forms).
    if (!GetParam())
    {
        EXPECT_EQ(chainOf(200000), "false:0");
    }
}

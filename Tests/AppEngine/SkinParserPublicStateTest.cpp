/*
 * Checks that the state of a skin parser in the middle of a document can be carried to a second
 * parser, so that a nested skin sees the same paths, definitions, templates and variables.
 * WriteFrom parses a containing file whose NEST handler serializes the parts chosen by a mask into
 * a data object of the fixture. ReadNested loads that object into a fresh parser and parses the
 * same elements there, so WriteFrom has to run first. The tests compare the events of both
 * parsers, or the paths that were restored.
 */
#include "AppEngine/SkinParserTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/Serialization/CIncrementalMemDataObject.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <memory>
#include <string>

using namespace SkinParserTest;
using FileSystemTest::CTempFolder;
using Vantry::Containers::CNamedAttributes;
using Vantry::Serialization::CIncrementalMemDataObject;
using Vantry::Serialization::CMemDataObject;
using PublicState = CSkinParser::CPublicState;

namespace {

// A containing document read from a file; its NEST element writes the parser's public state
// with the mask into the data object, as the element of a nested skin does.
class SkinParserPublicState : public CSkinParserFixture
{
protected:
    // The elements the containing document and the nested one share.
    static constexpr char kUses[] = R"(<WIDE/><BOX w="3"/><E a="$x$" s="$_SYSTEM_TYPE_$" f="$_FILE_$"/>)";

    void WriteFrom(int mask)
    {
        // The state is written from inside the handler because the parser drops its root path,
        // definitions and variables when a parse ends; after ParseFile they would be gone.
        OnStart("NEST", [this, mask](const IConstNamedAttributes&) {
            const std::unique_ptr<PublicState> state(CSkinParser::CreatePublicState(&parser, mask));
            EXPECT_TRUE(state->Serialize(stored));
            return true;
        });
        Handle({"E", "W", "A"});
        file = folder.MakeFile("skins/main.xml", std::string(R"(<SKIN>
            <VARIABLE id="x" value="1"/>
            <DEFINE><WIDE base_type="A" w="9"/></DEFINE>
            <TEMPLATE id="BOX" w="10"><W width="$w$"/></TEMPLATE>
            <NEST/>)") + kUses + "</SKIN>");
        ASSERT_TRUE(parser.ParseFile(file.c_str()));
        containing = TakeEvents();
    }

    // The events of the shared elements read by a fresh parser after it read the state.
    Events ReadNested(int mask, bool expectedResult)
    {
        const std::unique_ptr<PublicState> state(CSkinParser::CreatePublicState(&nested, mask));
        EXPECT_EQ(state->DeSerialize(stored), expectedResult);
        Events seen;
        for (const char* tag : {"E", "W", "A"})
        {
            const std::string name(tag);
            nested.SetElementStartHandler(tag, new CStartFunction([&seen, name](const IConstNamedAttributes& a) {
                seen.push_back("+" + name + DescribeAttributes(a));
                return true;
            }));
        }
        EXPECT_TRUE(nested.ParseString((std::string("<SKIN>") + kUses + "</SKIN>").c_str()));
        return seen;
    }

    // The start events of the shared elements in the containing document.
    Events ContainingStarts() const
    {
        // ReadNested registers no end handlers, so the end events are left out here to make the
        // two lists comparable.
        Events starts;
        for (const std::string& event : containing)
            if (event[0] == '+')
                starts.push_back(event);
        return starts;
    }

    CTempFolder folder;
    std::string file;
    Events containing;
    CMemDataObject stored;
    Vantry::CoreUtilities::CMemMessageLog nestedLog;
    // Declared after nestedLog, so the parser is destroyed before the log it was given.
    CSkinParser nested{&nestedLog};
};

TEST_F(SkinParserPublicState, PathsAloneLetAFreshParserResolveLikeTheContainingDocument)
{
    WriteFrom(PublicState::kPaths);
    const std::string skins = folder / "skins/";
    EXPECT_EQ(stored.GetCount(), 2);
    char* text = nullptr;
    ASSERT_TRUE(stored.ReadString("rootFilePath", text));
    EXPECT_EQ(std::string(text), skins);
    delete[] text;

    const std::unique_ptr<PublicState> state(CSkinParser::CreatePublicState(&nested, PublicState::kPaths));
    ASSERT_TRUE(state->DeSerialize(stored));
    EXPECT_EQ(std::string(nested.GetRootPath()), skins);
    EXPECT_EQ(std::string(nested.GetCurrentFilePath()), file);
    CNamedAttributes attributes;
    attributes.SetValue("image", "img/knob.png");
    // The nested parser has parsed nothing yet, so the root it joins with "img/knob.png" can only
    // come from the stored state.
    const std::unique_ptr<char[]> path(nested.ReadFileAttribute(attributes, "image", nullptr, nullptr));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path.get()), skins + "img/knob.png");
}

TEST_F(SkinParserPublicState, EverythingWrittenAndReadGivesTheSameDefinitionsTemplatesAndVariables)
{
    WriteFrom(PublicState::kAll);
    const Events seen = ReadNested(PublicState::kAll, true);
    EXPECT_EQ(seen, ContainingStarts());
    // Spelling out the values keeps two equally wrong lists from passing. WIDE becomes A with the
    // defined w of 9, BOX called with w="3" overrides its default 10 and gives W width=3, and
    // $_FILE_$ names the containing file although the nested text is a string.
    EXPECT_EQ(seen, (Events{"+A base_type=A w=9", "+W width=3", "+E a=1 f=" + file + " s=Mac"}));
}

// $_FILE_$ travels with the variables, so without them it stays as written, like $x$;
// $_SYSTEM_TYPE_$ still resolves because the fresh parser has it already.
TEST_F(SkinParserPublicState, WithoutVariablesOnlyTheBuiltInOnesAreSeen)
{
    WriteFrom(PublicState::kPaths | PublicState::kDefines | PublicState::kTemplates);
    // The complete stream lacks "variables": false, and the other parts are still applied.
    EXPECT_EQ(ReadNested(PublicState::kAll, false),
              (Events{"+A base_type=A w=9", "+W width=3", "+E a=$x$ f=$_FILE_$ s=Mac"}));
}

TEST_F(SkinParserPublicState, MissingPartsFailOnlyOnACompleteStream)
{
    const std::unique_ptr<PublicState> writer(CSkinParser::CreatePublicState(&parser, PublicState::kPaths));
    // The path is set after the writer was created and still arrives in the reader, so a public
    // state reads its parser when it is serialized, not when it is made.
    parser.SetRootPath("/skins/");
    CIncrementalMemDataObject incremental(nullptr, true, nullptr);
    ASSERT_TRUE(incremental.Fill(*writer));
    ASSERT_TRUE(writer->Serialize(stored));

    nested.SetRootPath("/kept/");
    const std::unique_ptr<PublicState> reader(CSkinParser::CreatePublicState(&nested, PublicState::kAll));
    EXPECT_TRUE(reader->DeSerialize(incremental));
    EXPECT_STREQ(nested.GetRootPath(), "/skins/");
    nested.SetRootPath("/kept/");
    EXPECT_FALSE(reader->DeSerialize(stored));
    EXPECT_STREQ(nested.GetRootPath(), "/skins/");

    // A path that is not stored leaves the parser's path unchanged.
    CMemDataObject empty;
    nested.SetRootPath("/kept/");
    EXPECT_FALSE(reader->DeSerialize(empty));
    EXPECT_STREQ(nested.GetRootPath(), "/kept/");
}

} // namespace

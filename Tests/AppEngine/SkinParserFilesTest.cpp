/*
 * Writes small skins into a temporary folder and parses them from disk, checking which included
 * files are read, which are refused, and how path attributes turn into file names. Skin writes a
 * file below the skin folder; ParseSkin wraps a body in R, saves it as main.xml and parses that,
 * and the test then compares events and errors. Main files and includes are resolved against the
 * folder of the main skin, which is also the limit for includes unless further roots are allowed.
 * A parser remembers which files exist, so tests that add files between lookups use new parsers.
 */
#include "AppEngine/SkinParserTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include <filesystem>

using namespace SkinParserTest;
using FileSystemTest::CTempFolder;
using FileSystemTest::TakeText;
using Vantry::Containers::CNamedAttributes;

namespace {

// A skin folder "skin" in a temporary folder, with "outside" beside it.
class SkinParserFiles : public CSkinParserFixture
{
protected:
    // Returns the path of the written file, so that a call can be passed straight on to ParseFile.
    std::string Skin(const std::string& relative, const std::string& content) { return folder.MakeFile("skin/" + relative, content); }
    bool ParseSkin(const std::string& body, std::initializer_list<const char*> tags = {"E", "F", "I"})
    {
        Handle(tags);
        // main.xml is written again on each call, which lets a test run many bodies in a loop.
        return parser.ParseFile(Skin("main.xml", "<R>" + body + "</R>").c_str());
    }
    // Type 0 messages alone, without the type prefix; warnings do not show up here.
    Events Errors() const { return MessagesOfType(0); }

    CTempFolder folder;
};

TEST_F(SkinParserFiles, IncludeReadsInPlaceAgainstTheRootPath)
{
    // $_FILE_ lacks its closing dollar and therefore stays as text, while $_DIR_$ names the folder
    // of the included file.
    Skin("parts/a.xml", "<I f=\"$_FILE_\" d=\"$_DIR_$\"><VARIABLE id=\"v\" value=\"set\"/></I>");
    // A variable set in the included file remains set after the INCLUDE, and $_FILE_$ is main.xml
    // again.
    EXPECT_TRUE(ParseSkin("<INCLUDE file=\"parts/a.xml\"/><E v=\"$v$\" f=\"$_FILE_$\"/>"));
    const std::string root = folder / "skin";
    EXPECT_EQ(TakeEvents(), (Events{"+I d=" + root + "/parts/ f=$_FILE_", "-I", "+E f=" + root + "/main.xml v=set", "-E"}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SkinParserFiles, IncludedPathsAreRelativeToTheRootNotTheIncludingFile)
{
    // Two files are called b.xml. The one in the skin folder holds I, the one beside a.xml holds
    // E, so the event tells which was read.
    Skin("parts/a.xml", "<INCLUDE file=\"b.xml\"/>");
    Skin("b.xml", "<I/>");
    Skin("parts/b.xml", "<E/>");
    EXPECT_TRUE(ParseSkin("<INCLUDE file=\"parts/a.xml\"/>"));
    EXPECT_EQ(TakeEvents(), (Events{"+I", "-I"}));
}

TEST_F(SkinParserFiles, MissingFiles)
{
    const std::string missing = folder / "skin/none.xml";
    // Just the word true silences a missing file; 1 does not count. In each case the E after the
    // INCLUDE is still read.
    const struct
    {
        const char* attributes;
        bool ok;
        Events errors;
    } cases[] = {
        {"file=\"none.xml\" ignore_missing=\"true\"", true, {}},
        {"file=\"none.xml\" ignore_missing=\"1\"", false, {missing + ": file does not exist"}},
        {"file=\"none.xml\"", false, {missing + ": file does not exist"}},
    };
    for (const auto& c : cases)
    {
        log.Clear();
        EXPECT_EQ(ParseSkin(std::string("<INCLUDE ") + c.attributes + "/><E/>"), c.ok) << c.attributes;
        EXPECT_EQ(Errors(), c.errors) << c.attributes;
        EXPECT_EQ(TakeEvents(), (Events{"+E", "-E"})) << c.attributes;
    }
}

TEST_F(SkinParserFiles, IncludeOnceReadsAFileOnce)
{
    Skin("parts/once.xml", "<I/>");
    const std::string absolute = folder / "skin/parts/once.xml";
    EXPECT_TRUE(ParseSkin("<INCLUDE_ONCE file=\"parts/once.xml\"/><INCLUDE_ONCE file=\"" + absolute +
                          "\"/><INCLUDE_ONCE file=\"./parts/../parts/once.xml\"/><INCLUDE file=\"parts/once.xml\"/>"));
    EXPECT_EQ(TakeEvents(), (Events{"+I", "-I", "+I", "-I"}));
}

TEST_F(SkinParserFiles, IncludeContentAndIncludedRoot)
{
    parser.SetRootElementName("R");
    Skin("parts/root.xml", "<R><E/></R>");
    // The content attribute holds escaped XML that is parsed in place of a file. An included file
    // whose own root is R logs an error because the name is taken by the main root, but its child
    // E is still routed.
    EXPECT_FALSE(ParseSkin("<INCLUDE content=\"&lt;I a=&quot;1&quot;/&gt;\"/><INCLUDE file=\"parts/root.xml\"/>"));
    EXPECT_EQ(TakeEvents(), (Events{"+I a=1", "-I", "+E", "-E"}));
    EXPECT_EQ(Errors(), (Events{"Invalid file: 'R' is reserved for root element"}));
}

TEST_F(SkinParserFiles, FilesOutsideTheSkinFolderAreRefused)
{
    folder.MakeFile("outside.xml", "<E/>");
    folder.MakeFile("skin-other/x.xml", "<E/>");
    // The folder has to exist before the links are created in it.
    folder.MakeFolder("skin/sub");
    std::filesystem::create_symlink(folder / "outside.xml", folder / "skin/link.xml");
    std::filesystem::create_symlink(folder.Root(), folder / "skin/sub/up");
    // skin-other starts with the same letters as skin, so comparing paths as plain text would let
    // it through. The links lie inside the skin but lead out of it. In the messages .. is folded,
    // while links appear as written.
    const struct
    {
        std::string file;
        std::string shown;
    } cases[] = {
        {"../outside.xml", folder / "outside.xml"},
        {folder / "outside.xml", folder / "outside.xml"},
        {"link.xml", folder / "skin/link.xml"},
        {"sub/up/outside.xml", folder / "skin/sub/up/outside.xml"},
        {"sub/up/missing.xml", folder / "skin/sub/up/missing.xml"},
        {"../skin-other/x.xml", folder / "skin-other/x.xml"},
        {"/etc/hostname", "/etc/hostname"},
    };
    for (const auto& c : cases)
    {
        log.Clear();
        // ignore_missing does not silence the refusal, even for sub/up/missing.xml, which does not
        // exist. INCLUDE and INCLUDE_ONCE are both tried, hence two equal errors per file.
        EXPECT_FALSE(ParseSkin("<INCLUDE file=\"" + c.file + "\" ignore_missing=\"true\"/><INCLUDE_ONCE file=\"" + c.file +
                               "\"/><F/>"))
            << c.file;
        EXPECT_EQ(Errors(), (Events{c.shown + ": file is outside the skin folder", c.shown + ": file is outside the skin folder"}))
            << c.file;
        EXPECT_EQ(TakeEvents(), (Events{"+F", "-F"})) << c.file;
    }
}

TEST_F(SkinParserFiles, AllowedRootsAndStringParses)
{
    folder.MakeFile("factory/shared.xml", "<I/>");
    const std::string include = "<INCLUDE file=\"" + (folder / "factory/shared.xml") + "\"/>";
    parser.AddAllowedIncludeRoot((folder / "factory").c_str());
    EXPECT_TRUE(ParseSkin(include));
    EXPECT_EQ(TakeEvents(), (Events{"+I", "-I"}));

    // A string parse takes the root path set before it; without one nothing is included.
    EXPECT_FALSE(parser.ParseString(("<R><INCLUDE file=\"skin/x.xml\"/>" + include + "</R>").c_str()));
    EXPECT_EQ(Errors(), (Events{"skin/x.xml: file is outside the skin folder"}));
    Skin("x.xml", "<E/>");
    parser.SetRootPath((folder / "skin").c_str());
    EXPECT_TRUE(parser.ParseString("<R><INCLUDE file=\"x.xml\"/></R>"));
    parser.ClearAllowedIncludeRoots();
    log.Clear();
    // With the allowed roots cleared, the include that worked at the start is refused.
    EXPECT_FALSE(ParseSkin(include));
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(TakeEvents(), (Events{"+I", "-I", "+E", "-E"}));
}

TEST_F(SkinParserFiles, IncludeCyclesAndDepthAreBounded)
{
    Skin("self.xml", "<INCLUDE file=\"self.xml\"/>");
    Skin("a.xml", "<E><INCLUDE file=\"b.xml\"/></E>");
    Skin("b.xml", "<F><INCLUDE file=\"a.xml\"/></F>");
    const std::string self = folder / "skin/self.xml";
    const std::string a = folder / "skin/a.xml";
    // Files are caught by their path while still open, and main.xml counts as one of them. In the
    // last case c holds an INCLUDE whose content is $c$ again, so each level opens another without
    // any file to recognise, and the depth limit ends it.
    const struct
    {
        std::string body;
        Events errors;
        Events events;
    } cases[] = {
        {"<INCLUDE file=\"self.xml\"/>", {self + ": file is already being read (circular include)"}, {}},
        {"<INCLUDE file=\"a.xml\"/>", {a + ": file is already being read (circular include)"}, {"+E", "+F", "-F", "-E"}},
        {"<INCLUDE file=\"main.xml\"/>", {folder / "skin/main.xml: file is already being read (circular include)"}, {}},
        {"<VARIABLE id=\"c\" value=\"&lt;INCLUDE content=&quot;$c$&quot;/&gt;\"/><INCLUDE content=\"$c$\"/>",
         {"INCLUDE: too many nested includes"},
         {}},
    };
    for (const auto& c : cases)
    {
        log.Clear();
        EXPECT_FALSE(ParseSkin(c.body)) << c.body;
        EXPECT_EQ(Errors(), c.errors) << c.body;
        EXPECT_EQ(TakeEvents(), c.events) << c.body;
    }

    // A chain of 32 nested includes is read; the 33rd is refused.
    for (int i = 0; i < 40; ++i)
        Skin("n" + std::to_string(i) + ".xml", "<E><INCLUDE file=\"n" + std::to_string(i + 1) + ".xml\"/></E>");
    log.Clear();
    EXPECT_FALSE(ParseSkin("<INCLUDE file=\"n0.xml\"/>"));
    // n0 to n31 are read, with two E events each, and n32 is refused. Files exist up to n39, so
    // the limit ends the chain and not a missing file.
    EXPECT_EQ(Errors(), (Events{folder / "skin/n32.xml: too many nested includes"}));
    EXPECT_EQ(TakeEvents().size(), 2u * 32);
}

// Path attributes

TEST_F(SkinParserFiles, FallbackFileNames)
{
    parser.SetRootPath((folder / "skin/").c_str());
    CNamedAttributes attributes;
    attributes.SetValue("image", "knob.png");
    const std::string knob = folder / "skin/knob.png";
    const std::string hover = folder / "skin/knob_hover.png";
    // The lookup tries the image_hover attribute, then knob_hover.png made from image, then
    // knob.png itself.
    const auto read = [&] { return TakeText(parser.ReadFileAttributeWithFallback(attributes, {"image", "_hover"})); };
    {
        // A separate parser makes this lookup while neither file exists, so the fixture's parser
        // has no remembered answer when knob.png appears.
        CSkinParser fresh(&log);
        fresh.SetRootPath((folder / "skin/").c_str());
        EXPECT_EQ(TakeText(fresh.ReadFileAttributeWithFallback(attributes, {"image", "_hover"})), "(null)");
    }
    Skin("knob.png", "");
    EXPECT_EQ(read(), knob);
    Skin("knob_hover.png", "");
    // The fixture's parser has already looked for knob_hover.png, so a new one is needed to see
    // the file.
    CSkinParser second(&log);
    second.SetRootPath((folder / "skin/").c_str());
    EXPECT_EQ(TakeText(second.ReadFileAttributeWithFallback(attributes, {"image", "_hover"})), hover);
    // A path given by the exact attribute is returned without a check that the file exists.
    attributes.SetValue("image_hover", "missing.png");
    EXPECT_EQ(read(), folder / "skin/missing.png");
}

TEST_F(SkinParserFiles, SuffixFallbackOrder)
{
    parser.SetRootPath((folder / "skin").c_str());
    CNamedAttributes attributes;
    attributes.SetValue("image", "i.png");
    attributes.SetValue("image_hover", "h.png");
    attributes.SetValue("image_mask", "m.png");
    const auto read = [&] {
        // The files change between reads, and a parser that has looked before could answer from
        // memory.
        CSkinParser fresh(&log);
        fresh.SetRootPath((folder / "skin").c_str());
        return TakeText(fresh.ReadFileAttributeWithSuffixFallback(attributes, {"image", "_hover"}, {"_mask"}));
    };
    // From last to first in the search order, each file makes its candidate the answer.
    const char* files[] = {"i_mask.png", "m.png", "i_hover_mask.png", "h_mask.png"};
    EXPECT_EQ(read(), "(null)");
    // h_mask.png, built from image_hover, ranks first, then i_hover_mask.png, then m.png from
    // image_mask, and i_mask.png last. Adding them from the weakest up makes every new file take
    // over.
    for (const char* file : files)
    {
        Skin(file, "");
        EXPECT_EQ(read(), folder / ("skin/" + std::string(file)));
    }
    // The attribute with both suffixes beats them all, although exact.png does not exist.
    attributes.SetValue("image_hover_mask", "exact.png");
    EXPECT_EQ(read(), folder / "skin/exact.png");
}

TEST_F(SkinParserFiles, ReadFileAttributeAndRootResolution)
{
    parser.SetRootPath((folder / "skin").c_str());
    CNamedAttributes attributes;
    attributes.SetValue("font", "f/a.ttf");
    attributes.SetValue("font_bold", "/abs/b.ttf");
    // The third argument extends the attribute name, the fourth the file name. font_bold exists,
    // so its absolute path is returned unchanged and _x is unused. font_italic does not, so _i
    // goes before the extension of font: a.ttf becomes a_i.ttf. Without a file suffix there is no
    // result.
    EXPECT_EQ(TakeText(parser.ReadFileAttribute(attributes, "font", nullptr, nullptr)), folder / "skin/f/a.ttf");
    EXPECT_EQ(TakeText(parser.ReadFileAttribute(attributes, "font", "_bold", "_x")), "/abs/b.ttf");
    EXPECT_EQ(TakeText(parser.ReadFileAttribute(attributes, "font", "_italic", "_i")), folder / "skin/f/a_i.ttf");
    EXPECT_EQ(TakeText(parser.ReadFileAttribute(attributes, "font", "_italic", nullptr)), "(null)");

    // Inside an included file, relative paths still resolve against the root path.
    std::string seen;
    OnStart("IMG", [&](const IConstNamedAttributes& a) {
        seen = TakeText(parser.ReadFileAttribute(a, "src", nullptr, nullptr));
        return true;
    });
    Skin("parts/inc.xml", "<IMG src=\"a.png\"/>");
    EXPECT_TRUE(parser.ParseFile(Skin("main.xml", "<R><INCLUDE file=\"parts/inc.xml\"/></R>").c_str()));
    EXPECT_EQ(seen, folder / "skin/a.png");
}

TEST_F(SkinParserFiles, FileExistsIsCached)
{
    const std::string file = Skin("cached.txt", "x");
    // A folder, an empty path and null all count as no file.
    EXPECT_FALSE(parser.FileExists((folder / "skin").c_str()));
    EXPECT_FALSE(parser.FileExists(""));
    EXPECT_FALSE(parser.FileExists(nullptr));
    EXPECT_TRUE(parser.FileExists(file.c_str()));
    std::filesystem::remove(file);
    // The file is gone, but this parser repeats its earlier answer; the new one below looks at the
    // disk.
    EXPECT_TRUE(parser.FileExists(file.c_str()));
    CSkinParser fresh(&log);
    EXPECT_FALSE(fresh.FileExists(file.c_str()));
}

} // namespace

// A skin opened by a relative path (from the working folder) includes what it includes when
// opened by its absolute path.
TEST_F(SkinParserFiles, RelativeSkinPathsIncludeTheirOwnFiles)
{
    Skin("parts/a.xml", "<I/>");
    Skin("main.xml", "<R><INCLUDE file=\"parts/a.xml\"/><INCLUDE file=\"../outside.xml\"/></R>");
    folder.MakeFile("outside.xml", "<E/>");
    Handle({"E", "I"});
    // The working folder comes back however the test ends.
    struct CWorkingFolder
    {
        // Taken when the object is created, before the folder changes. Its destructor runs at the
        // end of the test body, before the fixture removes the temporary folder, so the process
        // does not stay in a deleted folder.
        const std::filesystem::path previous = std::filesystem::current_path();
        ~CWorkingFolder() { std::filesystem::current_path(previous); }
    } working;
    std::filesystem::current_path(folder.Root());
    for (const char* path : {"skin/main.xml", "./skin/main.xml", "skin/../skin/main.xml"})
    {
        log.Clear();
        // False is expected because of the second INCLUDE, which leaves the skin folder;
        // parts/a.xml is read whichever way the path is spelled. The error shows the absolute
        // path.
        EXPECT_FALSE(parser.ParseFile(path)) << path;
        EXPECT_EQ(TakeEvents(), (Events{"+I", "-I"})) << path;
        EXPECT_EQ(Errors(), (Events{folder / "outside.xml: file is outside the skin folder"})) << path;
    }
    // A bare file name has no folder part, so the working folder itself has to serve as the skin
    // folder.
    std::filesystem::current_path(folder / "skin");
    log.Clear();
    EXPECT_FALSE(parser.ParseFile("main.xml"));
    EXPECT_EQ(TakeEvents(), (Events{"+I", "-I"}));
    EXPECT_EQ(Errors(), (Events{folder / "outside.xml: file is outside the skin folder"}));
}

// What scripts of full and sandboxed engines reach: commands, the file add-ons and files to read.

#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "AngelScriptEngine/ScriptSandboxFolders.h"
#include "AppEngine/SkinParserTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using ScriptEngineTest::CASEngine;

namespace {

// Passes no profile, so the fixture's default kFull applies. The tests need a suite type of their
// own because the profile is fixed when the engine member is constructed.
class ScriptFullProfile : public ScriptEngineTest::CScriptEngineFixture
{
};

class ScriptSandbox : public ScriptEngineTest::CScriptEngineFixture
{
protected:
    // The profile has to go through the base constructor: SetUp already calls Init on the finished
    // engine, before a test body could choose one.
    ScriptSandbox() : CScriptEngineFixture(CASEngine::EProfile::kSandboxed) {}
};

// Not derived from CScriptEngineFixture, so its test uses TEST_F and runs once, without the
// calling convention parameter.
class ScriptSandboxSkinParser : public SkinParserTest::CSkinParserFixture
{
};

const char kSandboxRefusal[] = "system: running commands is not allowed for this skin.";
// This and the next text are endings: the tests put the path in front exactly as the script passed
// it, not its resolved form.
const char kOutside[] = ": reading files outside the skin's folders is not allowed.";
const char kNotRegular[] = ": not a regular file.";

// The script that loads an image and answers its size or "null".
std::string LoadImage(const std::string& path)
{
    // The path goes unescaped into a script string literal, so it must hold no quote or backslash.
    // Bitmap exists in scripts after LoadScriptAPIModule("Vn::Graphics"), which a test has to call
    // first. A 3 by 2 picture gives "3x2".
    return "Vn::Graphics::Bitmap@ b = Vn::Graphics::LoadImageFile(\"" + path +
           "\"); return b is null ? \"null\" : b.width + \"x\" + b.height;";
}

} // namespace

// Bool() runs every test of the suite twice, with names ending in Native and Generic.
INSTANTIATE_TEST_SUITE_P(Conventions, ScriptFullProfile, ::testing::Bool(), ScriptEngineTest::ConventionName);
INSTANTIATE_TEST_SUITE_P(Conventions, ScriptSandbox, ::testing::Bool(), ScriptEngineTest::ConventionName);

// Results are joined into one text so that one comparison covers status and output: "0abc" is
// status 0 and then the output. For the 300 digits, "3000000" is the length 300 followed by the
// four zeros left from position 296.
TEST_P(ScriptFullProfile, SystemRunsCommandLines)
{
    EXPECT_EQ(engine.GetProfile(), CASEngine::EProfile::kFull);
    EXPECT_EQ(Text("return formatInt(system(\"true\"));"), "0");
    EXPECT_NE(Text("return formatInt(system(\"false\"));"), "0");
    // The second parameter is an output reference: the caller's text receives the output.
    EXPECT_EQ(Text("string got = \"x\"; int status = system(\"printf abc\", got); return status + got;"), "0abc");
    // Read in pieces of at most 127 bytes, and whole.
    EXPECT_EQ(Text("string got; system(\"printf '%0300d' 0\", got); return formatInt(got.length()) + got.substr(296);"),
              "3000000");
    // The backslashes are consumed in stages: four in C++ become two in the script and one in the
    // shell's quoted text, which printf turns into a line break. The last line break of the output
    // is kept.
    EXPECT_EQ(Text("string got; system(\"printf 'a\\\\nbb\\\\n'\", got); return got;"), "a\nbb\n");
    // An empty text asks whether there is a command processor.
    EXPECT_NE(Text("return formatInt(system(\"\"));"), "0");
    EXPECT_TRUE(Messages(1).empty());
}

TEST_P(ScriptFullProfile, FileAddOnsAreThere)
{
    // Declaring the variables is enough, since code naming an unregistered type does not compile.
    EXPECT_TRUE(Run("file f; filesystem fs; string cwd = fs.getCurrentPath();"));
}

// The return value alone would not show that nothing ran, so the commands try to create a file
// whose absence is checked afterwards.
TEST_P(ScriptSandbox, SystemRunsNothingAndSaysSoOnce)
{
    FileSystemTest::CTempFolder folder;
    const std::string target = folder / "made";
    EXPECT_EQ(Text("return formatInt(system(\"touch " + target + "\"));"), "-1");
    // The expected "-1" has no "kept" behind it: a refused call still overwrites the output
    // parameter, leaving it empty.
    EXPECT_EQ(Text("string got = \"kept\"; int status = system(\"echo x; touch " + target +
                   "\", got); return status + got;"),
              "-1");
    // The query for a command processor is refused like a command, where the full profile answers
    // with a nonzero value.
    EXPECT_EQ(Text("return formatInt(system(\"\"));"), "-1");
    EXPECT_FALSE(std::filesystem::exists(target));
    // Three calls were refused, yet one message is expected.
    EXPECT_EQ(Messages(1), std::vector<std::string>{kSandboxRefusal});
    EXPECT_TRUE(Messages(0).empty());

    // Once per engine.
    ASSERT_TRUE(engine.Init(&log));
    // Cleared after Init, so the comparison below sees just what the new load's first refusal
    // writes.
    log.Clear();
    EXPECT_EQ(Text("return formatInt(system(\"true\"));"), "-1");
    EXPECT_EQ(Messages(1), std::vector<std::string>{kSandboxRefusal});
}

TEST_P(ScriptSandbox, FileAddOnsAreMissing)
{
    EXPECT_FALSE(Run("file f;"));
    EXPECT_FALSE(Run("filesystem fs; fs.deleteFile(\"x\");"));
    ASSERT_FALSE(Messages(0).empty());
    // The prefix shows that the code failed to compile; a failure while running would begin with
    // "Exception: ".
    EXPECT_EQ(Messages(0)[0].rfind("Error: ", 0), 0u);
    // The other add-on types must stay registered in this profile.
    EXPECT_TRUE(Run("string s = \"file\"; datetime d; dictionary m; ref@ r; any a;"));
}

TEST_P(ScriptSandbox, ReadsOnlyInsideItsFolders)
{
    FileSystemTest::CTempFolder folder;
    // The attribute differs between the two documents, so the value read tells which file was
    // opened.
    const std::string inside = folder.MakeFile("skin/data/doc.xml", "<r a=\"1\"/>");
    const std::string outside = folder.MakeFile("private/doc.xml", "<r a=\"2\"/>");
    folder.MakeFile("skin/lib.as", "int Inside() { return 3; }\n");
    folder.MakeFile("private/lib.as", "int Outside() { return 4; }\n");
    const std::string insideScript = folder.MakeFile("skin/main.as", "#include \"lib.as\"\n");
    const std::string outsideScript = folder.MakeFile("skin/sneaky.as", "#include \"../private/lib.as\"\n");
    std::filesystem::create_symlink(outside, folder / "skin/link.xml");
    // A folder that does not exist may be in the list and does not keep the other one from being
    // readable.
    engine.SetReadableFolders({folder / "skin", folder / "missing"});

    const std::string read = "XmlNode@ n = XmlParseFile(\"%\"); string v; return n is null ? \"null\" :"
                             " (n.attributes.get(\"a\", v) ? v : \"?\");";
    const auto readFile = [&](const std::string& path) {
        std::string code = read;
        code.replace(code.find('%'), 1, path);
        return Text(code);
    };
    EXPECT_EQ(readFile(inside), "1");
    EXPECT_EQ(readFile(folder / "skin/data/../data/doc.xml"), "1");
    EXPECT_TRUE(Messages(1).empty());
    // The same private document is reached directly, through ".." and through a link. A comparison
    // of path prefixes would let the last two pass, so the location has to be judged on the
    // resolved path.
    for (const std::string& path : {outside, folder / "skin/../private/doc.xml", folder / "skin/link.xml"})
    {
        log.Clear();
        EXPECT_EQ(readFile(path), "null") << path;
        EXPECT_EQ(Messages(1), std::vector<std::string>{path + ": reading files outside the skin's folders is not allowed."});
    }
    log.Clear();
    // A missing file inside the folders gives null like a refusal, but without a message.
    EXPECT_EQ(readFile(folder / "skin/none.xml"), "null");
    EXPECT_TRUE(Messages(1).empty());

    EXPECT_TRUE(engine.AddScriptFile(insideScript.c_str(), &log));
    EXPECT_TRUE(engine.Build(&log));
    EXPECT_EQ(Text("return formatInt(Inside());"), "3");
    // The private document was already refused above, and repeats of a path are counted instead of
    // logged until the next Init. Without this call its refusal below would add no message and the
    // count of two would fail.
    ASSERT_TRUE(engine.Init(&log));
    log.Clear();
    // The script itself lies in a readable folder; its include leads out, and that fails the whole
    // call.
    EXPECT_FALSE(engine.AddScriptFile(outsideScript.c_str(), &log));
    EXPECT_FALSE(engine.AddScriptFile(outside.c_str(), &log));
    EXPECT_EQ(Messages(1).size(), 2u);
}

TEST_P(ScriptFullProfile, ReadsAnyFileButNoFifo)
{
    ScriptEngineTest::CSandboxFolders folders;
    ASSERT_TRUE(engine.LoadScriptAPIModule("Vn::Graphics"));
    const std::string xml = "return XmlParseFile(\"%\") is null ? \"null\" : \"read\";";
    const auto parse = [&](const std::string& path) {
        std::string code = xml;
        return Text(code.replace(code.find('%'), 1, path));
    };
    EXPECT_EQ(parse(folders.outsideXML), "read");
    EXPECT_EQ(Text(LoadImage(folders.outsidePNG)), "3x2");
    EXPECT_EQ(Text(LoadImage(folders.link)), "3x2");
    EXPECT_TRUE(Messages(1).empty());
    // Opened without blocking, refused once opened.
    EXPECT_EQ(parse(folders.outsideFIFO), "null");
    EXPECT_EQ(Text(LoadImage(folders.outsideFIFO)), "null");
    EXPECT_EQ(Text(LoadImage(folders.outside)), "null");
    // The second refusal of the same path is counted, not logged again.
    EXPECT_EQ(Messages(1), (std::vector<std::string>{folders.outsideFIFO + kNotRegular, folders.outside + kNotRegular}));
    // XmlParseFile and LoadImageFile both asked for this FIFO and share one record of refusals:
    // the first was logged, the second makes the count 1.
    EXPECT_EQ(engine.GetReadRefusals().GetUnloggedCount("Reading a file that is not regular", folders.outsideFIFO), 1u);
}

TEST_P(ScriptSandbox, ImagesAreReadOnlyInsideItsFoldersFromRegularFiles)
{
    ScriptEngineTest::CSandboxFolders folders;
    engine.SetReadableFolders({folders.skin});
    ASSERT_TRUE(engine.LoadScriptAPIModule("Vn::Graphics"));
    EXPECT_EQ(Text(LoadImage(folders.insidePNG)), "3x2");
    EXPECT_EQ(Text(LoadImage(folders.skin + "/../skin/picture.png")), "3x2");
    EXPECT_EQ(Text(LoadImage(folders.skin + "/none.png")), "null");
    EXPECT_TRUE(Messages(1).empty());
    // The location is checked before the kind of file: the FIFO outside is reported as outside,
    // the one inside as not regular. A folder also counts as not regular, even the readable folder
    // itself.
    const struct
    {
        std::string path;
        const char* reason;
    } refused[] = {
        {folders.outsidePNG, kOutside},
        {folders.link, kOutside},
        {folders.skin + "/../outside/picture.png", kOutside},
        {folders.outsideFIFO, kOutside},
        {folders.insideFIFO, kNotRegular},
        {folders.skin, kNotRegular},
    };
    for (const auto& entry : refused)
    {
        // Repeats are tracked by the path as written. Three entries lead to the same outside
        // picture, but their spellings differ, so each still logs its own message.
        log.Clear();
        EXPECT_EQ(Text(LoadImage(entry.path)), "null") << entry.path;
        EXPECT_EQ(Messages(1), std::vector<std::string>{entry.path + entry.reason});
    }
    // The skin's other scripts keep working.
    EXPECT_EQ(Text(LoadImage(folders.insidePNG)), "3x2");
}

TEST_P(ScriptSandbox, ScriptSourcesAndDocumentsAreRegularFilesOnly)
{
    ScriptEngineTest::CSandboxFolders folders;
    engine.SetReadableFolders({folders.skin});
    const std::string includer = folders.folder.MakeFile("skin/main.as", "#include \"fifo\"\n");
    EXPECT_EQ(Text("return XmlParseFile(\"" + folders.insideFIFO + "\") is null ? \"null\" : \"read\";"), "null");
    EXPECT_FALSE(engine.AddScriptFile(folders.insideFIFO.c_str(), &log));
    EXPECT_FALSE(engine.AddScriptFile(includer.c_str(), &log));
    // The document, the script and the include name the same FIFO, so three refusals give one
    // message and a count of 2.
    EXPECT_EQ(Messages(1), std::vector<std::string>(1, folders.insideFIFO + kNotRegular));
    EXPECT_EQ(engine.GetReadRefusals().GetUnloggedCount("Reading a file that is not regular", folders.insideFIFO), 2u);
    // The next load writes the count and starts anew.
    log.Clear();
    // Here the log is cleared before Init, because Init itself writes the summary that is checked
    // next.
    ASSERT_TRUE(engine.Init(&log));
    EXPECT_EQ(Messages(1), std::vector<std::string>{"Reading a file that is not regular: \"" + folders.insideFIFO +
                                                    "\" refused 2 more times."});
    EXPECT_EQ(engine.GetReadRefusals().GetUnloggedCount("Reading a file that is not regular", folders.insideFIFO), 0u);
}

TEST_F(ScriptSandboxSkinParser, BuildTimeScriptsRunNoCommands)
{
    FileSystemTest::CTempFolder folder;
    const std::string target = folder / "made";
    // The script attribute is in single quotes because the script contains double quotes. Its
    // result becomes the variable a, which $a$ inserts into E, so the refused command shows up as
    // a=-1 while parsing still succeeds.
    const std::string path = folder.MakeFile(
        "skin/main.xml", "<SKIN><VARIABLE id=\"a\" script='return formatInt(system(\"touch " + target +
                             "\"));'/><E a=\"$a$\"/></SKIN>");
    parser.SetRootElementName("SKIN");
    Handle({"E"});
    EXPECT_TRUE(parser.ParseFile(path.c_str()));
    EXPECT_EQ(TakeEvents(), (SkinParserTest::Events{"+E a=-1", "-E"}));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(MessagesOfType(1), std::vector<std::string>{kSandboxRefusal});
}

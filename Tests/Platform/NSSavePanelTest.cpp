// Save and open panels: settings, what a run records, and which scripted paths they take.

#include "AppKitTestFixture.h"
#include "System/FileSystemTestSupport.h"

#include <string>
#include <vector>

using namespace AppKitTest;
using FileSystemTest::CTempFolder;

namespace {

id SavePanelText(const char* text)
{
    return Msg<id>(ClassObject("NSString"), "stringWithUTF8String:", text);
}

// An empty list gives an empty array, not nil. The panels record the two differently, nil being
// the one that means all types.
id Types(std::vector<const char*> types)
{
    id array = Msg<id>(ClassObject("NSMutableArray"), "arrayWithCapacity:", NSUInteger(3));
    for (const char* type : types)
        Msg(array, "addObject:", SavePanelText(type));
    return array;
}

// A panel without a chosen file reads as "(nil)", so refused and accepted runs can be compared as
// plain text in the same tables.
std::string FilenameOf(id panel)
{
    id name = Msg<id>(panel, "filename");
    return name ? Msg<const char*>(name, "UTF8String") : "(nil)";
}

// Panels made through Make belong to the fixture, which releases them in TearDown; a test must not
// release them itself. Scripts and records are cleared on both sides of a test because they are
// shared by the process.
class NSSavePanelTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        AppKitTestResetModal();
    }
    void TearDown() override
    {
        for (id panel : m_panels)
            Msg(panel, "release");
        AppKitTestResetModal();
        AppKitTestBase::TearDown();
    }
    id Make(const char* className)
    {
        id panel = Msg<id>(Msg<id>(ClassObject(className), "alloc"), "init");
        m_panels.push_back(panel);
        return panel;
    }
    static AppKitModalRecord Last()
    {
        std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
        // Without any record a default one is returned, so the checks on it can fail normally;
        // back() on an empty vector is undefined.
        return records.empty() ? AppKitModalRecord{} : records.back();
    }

    CTempFolder m_folder;
    std::vector<id> m_panels;
};

} // namespace

TEST_F(NSSavePanelTest, PanelsAreWindowsWithTheirDefaults)
{
    id save = Make("NSSavePanel");
    id open = Make("NSOpenPanel");
    EXPECT_TRUE(Msg<BOOL>(save, "isKindOfClass:", ClassObject("NSPanel")));
    // The open panel derives from the save panel, so what is set or read through the save panel's
    // methods, such as filename, works on both.
    EXPECT_TRUE(Msg<BOOL>(open, "isKindOfClass:", ClassObject("NSSavePanel")));
    EXPECT_FALSE(Msg<BOOL>(save, "treatsFilePackagesAsDirectories"));
    EXPECT_TRUE(Msg<BOOL>(open, "canChooseFiles"));
    EXPECT_FALSE(Msg<BOOL>(open, "canChooseDirectories"));
    EXPECT_EQ(Msg<id>(open, "filename"), nullptr);
}

TEST_F(NSSavePanelTest, EveryRunIsRecordedWithItsSettings)
{
    id open = Make("NSOpenPanel");
    Msg(open, "setTitle:", SavePanelText("Load Preset"));
    Msg(open, "setTreatsFilePackagesAsDirectories:", YES);
    Msg(open, "setCanChooseDirectories:", YES);
    Msg(open, "setCanChooseFiles:", NO);
    // No path is scripted, so the run answers with a cancel, yet it is still recorded with its
    // settings.
    EXPECT_EQ(Msg<NSInteger>(open, "runModalForDirectory:file:types:", SavePanelText("/a/b/"), SavePanelText("c.txt"),
                             Types({"wav", "aif"})),
              NSModalResponseCancel);
    AppKitModalRecord shown = Last();
    EXPECT_EQ(shown.kind, AppKitModalKind::Panel);
    EXPECT_EQ(shown.messageText, "Load Preset");
    EXPECT_EQ(shown.directory, "/a/b/");
    EXPECT_EQ(shown.file, "c.txt");
    EXPECT_FALSE(shown.allTypes);
    EXPECT_EQ(shown.allowedTypes, (std::vector<std::string>{"wav", "aif"}));
    EXPECT_TRUE(shown.openPanel);
    EXPECT_TRUE(shown.treatsPackagesAsDirectories);
    EXPECT_FALSE(shown.canChooseFiles);
    EXPECT_TRUE(shown.canChooseDirectories);
    EXPECT_FALSE(shown.scripted);

    id save = Make("NSSavePanel");
    // Nil as the type list means that all types are allowed, and the nil folder passed to the run
    // below is recorded as an empty string.
    Msg(save, "setAllowedFileTypes:", static_cast<id>(nullptr));
    EXPECT_EQ(Msg<NSInteger>(save, "runModalForDirectory:file:", static_cast<id>(nullptr),
                             static_cast<id>(nullptr)),
              NSModalResponseCancel);
    shown = Last();
    EXPECT_FALSE(shown.openPanel);
    EXPECT_TRUE(shown.allTypes);
    EXPECT_EQ(shown.directory, "");
}

TEST_F(NSSavePanelTest, AScriptedPathIsResolvedAgainstThePanelsFolder)
{
    const std::string folder = m_folder.MakeFolder("Presets");
    // A relative path starts from the panel's folder, an absolute one ignores it. In the second
    // case ".." leaves Presets, "Presets" enters it again, "." is dropped and "x/.." cancels out,
    // which leaves Drum.preset in the folder. In the third the doubled and the trailing slash go
    // and "b/.." cancels out, giving /tmp/a/c.preset.
    struct Case
    {
        // The last name is split into two literals because a hex escape takes in all hex digits
        // after it, and the "e" would otherwise become part of \x9F.
        const char* scripted;
        std::string expected;
    } cases[] = {
        {"MyPreset.preset", folder + "/MyPreset.preset"},
        {"../Presets/./x/../Drum.preset", folder + "/Drum.preset"},
        {"/tmp//a/b/../c.preset/", "/tmp/a/c.preset"},
        {"Gr\xC3\xBC\xC3\x9F" "e.preset", folder + "/Gr\xC3\xBC\xC3\x9F" "e.preset"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scripted);
        id save = Make("NSSavePanel");
        AppKitTestScriptPanelPath(c.scripted);
        // The folder is passed with a slash at its end, but the expected results have just one
        // slash between folder and name.
        EXPECT_EQ(Msg<NSInteger>(save, "runModalForDirectory:file:", SavePanelText((folder + "/").c_str()),
                                 static_cast<id>(nullptr)),
                  NSModalResponseOK);
        EXPECT_EQ(FilenameOf(save), c.expected);
        EXPECT_EQ(Last().path, c.expected);
        EXPECT_TRUE(Last().scripted);
    }
}

TEST_F(NSSavePanelTest, PathsThatDoNotFitAreRefused)
{
    const std::string wav = m_folder.MakeFile("a/x.WAV");
    const std::string text = m_folder.MakeFile("a/notes.txt");
    const std::string sub = m_folder.MakeFolder("a/sub");
    // This is a folder on disk whose name ends in an allowed extension. With the default settings
    // the open panel takes it as a file.
    const std::string package = m_folder.MakeFolder("a/Bundle.wav");
    struct Case
    {
        const char* panel;
        // These two reach only the open panel; the save panel cases leave them unused.
        bool files, folders;
        // The byte FF never occurs in valid UTF-8, so the last path is refused although its
        // extension is allowed.
        std::string path;
        bool accepted;
    } cases[] = {
        {"NSOpenPanel", true, false, wav, true},                    // type compared without case
        {"NSOpenPanel", true, false, text, false},                  // type not allowed
        {"NSOpenPanel", true, false, m_folder / "a/y.wav", false},  // does not exist
        {"NSOpenPanel", true, false, sub, false},                   // a folder, not choosable
        {"NSOpenPanel", true, false, package, true},                // a package is chosen as a file
        {"NSOpenPanel", false, true, sub, true},                    // folders only
        {"NSOpenPanel", false, true, wav, false},                   // a file
        {"NSSavePanel", true, false, m_folder / "a/new.wav", true}, // need not exist
        {"NSSavePanel", true, false, m_folder / "a/new.txt", false},
        {"NSSavePanel", true, false, sub, false}, // a folder
        {"NSSavePanel", true, false, m_folder / "a/bad\xFF.wav", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        id panel = Make(c.panel);
        // The cases that choose folders pass no types, so the .WAV file among them is refused for
        // being a file and not for its type.
        id types = c.folders ? nullptr : Types({"wav"});
        AppKitTestScriptPanelPath(c.path);
        NSInteger answer = 0;
        if (std::string(c.panel) == "NSOpenPanel")
        {
            Msg(panel, "setCanChooseFiles:", c.files ? YES : NO);
            Msg(panel, "setCanChooseDirectories:", c.folders ? YES : NO);
            answer = Msg<NSInteger>(panel, "runModalForDirectory:file:types:", static_cast<id>(nullptr),
                                    static_cast<id>(nullptr), types);
        }
        else
        {
            // The save panel's run method takes no types, so they have to be set before the run.
            Msg(panel, "setAllowedFileTypes:", types);
            answer = Msg<NSInteger>(panel, "runModalForDirectory:file:", static_cast<id>(nullptr),
                                    static_cast<id>(nullptr));
        }
        // To the caller a refused path looks like a cancel; only the refused flag in the record
        // tells them apart.
        EXPECT_EQ(answer, c.accepted ? NSModalResponseOK : NSModalResponseCancel);
        EXPECT_EQ(Last().refused, !c.accepted);
        EXPECT_EQ(FilenameOf(panel), c.accepted ? c.path : "(nil)");
    }
}

TEST_F(NSSavePanelTest, APackageBrowsedAsAFolderIsNotChosen)
{
    const std::string package = m_folder.MakeFolder("Bundle.wav");
    id open = Make("NSOpenPanel");
    // The same kind of folder is accepted as a file in the test above. With this setting it counts
    // as a plain folder, and choosing folders is off by default.
    Msg(open, "setTreatsFilePackagesAsDirectories:", YES);
    AppKitTestScriptPanelPath(package);
    EXPECT_EQ(Msg<NSInteger>(open, "runModalForDirectory:file:types:", static_cast<id>(nullptr),
                             static_cast<id>(nullptr), Types({"wav"})),
              NSModalResponseCancel);
    EXPECT_TRUE(Last().refused);
}

TEST_F(NSSavePanelTest, AnEmptyTypeListAllowsEveryType)
{
    id save = Make("NSSavePanel");
    Msg(save, "setAllowedFileTypes:", Types({}));
    AppKitTestScriptPanelPath(m_folder / "readme");
    EXPECT_EQ(Msg<NSInteger>(save, "runModalForDirectory:file:", static_cast<id>(nullptr), static_cast<id>(nullptr)),
              NSModalResponseOK);
    // The record keeps an empty list apart from nil: allTypes stays false and there are no allowed
    // types, yet a name without an extension is accepted.
    EXPECT_FALSE(Last().allTypes);
    EXPECT_TRUE(Last().allowedTypes.empty());
}

TEST_F(NSSavePanelTest, ACancelOrALaterRefusalLeavesNoFilename)
{
    id save = Make("NSSavePanel");
    // The first run succeeds so that there is a filename for the cancelled second run to clear.
    AppKitTestScriptPanelPath(m_folder / "one.preset");
    EXPECT_EQ(Msg<NSInteger>(save, "runModalForDirectory:file:", static_cast<id>(nullptr), static_cast<id>(nullptr)),
              NSModalResponseOK);
    AppKitTestScriptPanelCancel();
    EXPECT_EQ(Msg<NSInteger>(save, "runModalForDirectory:file:", static_cast<id>(nullptr), static_cast<id>(nullptr)),
              NSModalResponseCancel);
    EXPECT_EQ(Msg<id>(save, "filename"), nullptr);
    EXPECT_TRUE(Last().scripted);
    // A scripted cancel is not a refusal, though both give the same answer.
    EXPECT_FALSE(Last().refused);
    EXPECT_EQ(AppKitTestScriptPending(), 0u);
}

// A name without an extension gets the first allowed type's; one with another extension, or a
// folder, is still refused.
TEST_F(NSSavePanelTest, ASavePanelGivesANameWithoutAnExtensionTheAllowedOne)
{
    const std::string folder = m_folder.MakeFolder("presets");
    // This folder has to exist for the "Factory" case: the name is matched with the folder and
    // refused, not turned into Factory.preset.
    m_folder.MakeFolder("presets/Factory");
    // Extensions are compared without case, so .PRESET stays as typed. In the last case the dot in
    // "v1.2" belongs to a folder that ".." cancels out; the name left is "Mine", which has no
    // extension and gets one.
    struct Case
    {
        const char* typed;
        std::string filename;
    } cases[] = {
        {"Default Settings", folder + "/Default Settings.preset"},
        {"Default Settings.PRESET", folder + "/Default Settings.PRESET"},
        {"Default Settings.txt", "(nil)"},
        {"Factory", "(nil)"},
        {"v1.2/../Mine", folder + "/Mine.preset"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        id panel = Make("NSSavePanel");
        // Two types are given to show that the first one, preset, is the one added.
        Msg(panel, "setAllowedFileTypes:", Types({"preset", "xml"}));
        AppKitTestScriptPanelPath(c.typed);
        // The suggested name does not stand in for a refused one: after "Factory" the filename is
        // nil, not the suggestion.
        Msg<NSInteger>(panel, "runModalForDirectory:file:", SavePanelText(folder.c_str()),
                       SavePanelText("Default Settings"));
        EXPECT_EQ(FilenameOf(panel), c.filename);
    }
    id open = Make("NSOpenPanel");
    // No file of this name was made in the folder, with or without the extension, so the open
    // panel has nothing to take.
    AppKitTestScriptPanelPath(folder + "/Default Settings");
    Msg<NSInteger>(open, "runModalForDirectory:file:types:", static_cast<id>(nullptr), static_cast<id>(nullptr),
                   Types({"preset"}));
    EXPECT_EQ(FilenameOf(open), "(nil)") << "an open panel takes only what is there";
}

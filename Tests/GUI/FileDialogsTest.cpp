// File and folder dialogs through the scripted responder: what the panels are shown with and
// what the dialogs answer.

#include "Platform/AppKitTestFixture.h"
#include "System/FileSystemTestSupport.h"

#include <memory>
#include <string>
#include <vector>

#include "Vantry/GUI/Dialogs/CFileDialog.h"
#include "Vantry/GUI/Dialogs/CFolderSelectDialog.h"

using namespace Vantry::GUI::Dialogs;
using FileSystemTest::CTempFolder;

namespace {

// Scripts the answers of file and folder panels, runs dialogs against them and compares both the
// returned path and the recorded panel settings. A script has to be set before the Run it answers;
// RunFor performs the run and frees the returned text, then Last reads the newest record. Records
// and scripts outlive a single dialog, so SetUp and TearDown both clear them. Tests that need real
// paths create them under m_folder.
class FileDialogsTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        AppKitTestResetModal();
    }
    void TearDown() override
    {
        AppKitTestResetModal();
        AppKitTestBase::TearDown();
    }
    // Copies the newest record, so it has to be called after the run in question and before the
    // next one. With no records it answers a default record, because back() on an empty vector is
    // undefined.
    static AppKitModalRecord Last()
    {
        std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
        return records.empty() ? AppKitModalRecord{} : records.back();
    }
    // Runs the dialog; answers the path (or "(null)") and whether it succeeded.
    template <class Dialog>
    static std::string RunFor(Dialog& dialog, bool* pSucceeded = nullptr)
    {
        // Starts as null so that a Run which leaves the pointer alone comes out as "(null)".
        char* pPath = nullptr;
        const bool succeeded = dialog.Run(nullptr, &pPath);
        if (pSucceeded)
            *pSucceeded = succeeded;
        // Takes the array before the string is built, so delete[] runs even if that copy throws.
        // The returned string is complete before owned is destroyed.
        std::unique_ptr<char[]> owned(pPath);
        return pPath ? std::string(pPath) : "(null)";
    }

    CTempFolder m_folder;
};

} // namespace

TEST_F(FileDialogsTest, PatternsBecomeTheAllowedTypes)
{
    // A wildcard opens its own list, yet "*.wav;*" followed by a second call with "*.aif" is
    // expected to allow just aif. A null pattern gives an empty type list, while making no call
    // gives all types. The 0xFF literal is split before "d" because the hex escape would otherwise
    // swallow that letter.
    struct Case
    {
        std::vector<const char*> patterns; // one SetFileTypes call each
        bool allTypes;
        std::vector<std::string> types;
    } cases[] = {
        {{"*.wav;*.aif"}, false, {"wav", "aif"}},
        {{"*.wav;*"}, true, {}},
        {{"*.wav;"}, true, {}},
        {{"*.*"}, true, {}},
        {{"*.tar.gz"}, false, {"tar.gz"}},
        {{"*.wav;*.b\xFF" "d;*.aif"}, false, {"wav", "aif"}}, // not UTF-8: never matches
        {{"*.wav", "*.aif"}, false, {"wav", "aif"}},
        {{"*.wav;*", "*.aif"}, false, {"aif"}},
        {{""}, false, {}},
        {{nullptr}, false, {}},
        {{}, true, {}},
    };
    for (const Case& c : cases)
    {
        // Emptiness is asked first because front() on an empty vector is undefined.
        SCOPED_TRACE(c.patterns.empty() ? "none" : c.patterns.front() ? c.patterns.front() : "null");
        CFileOpenDialog dialog;
        for (const char* patterns : c.patterns)
            dialog.SetFileTypes("Audio files", patterns);
        // No answer is scripted, so no path comes back; the run is still needed to produce the
        // record read below.
        EXPECT_EQ(RunFor(dialog), "(null)");
        EXPECT_EQ(Last().allTypes, c.allTypes);
        EXPECT_EQ(Last().allowedTypes, c.types);
    }
}

TEST_F(FileDialogsTest, ThePanelOpensInTheFolderOfAFullInitialFile)
{
    // A file name with a slash overrides the folder: "/x" with "/a/b/c.txt" shows "/a/b/" and
    // "c.txt". A folder taken from the name keeps its last slash, whereas "/x/../y/" given as the
    // initial directory becomes "/y".
    struct Case
    {
        const char* folder;
        const char* file;
        const char* shownFolder;
        const char* shownFile;
    } cases[] = {
        {"/x", "/a/b/c.txt", "/a/b/", "c.txt"},
        {"/x/../y/", "c.txt", "/y", "c.txt"},
        {nullptr, "c.txt", "", "c.txt"},
        {nullptr, "a/./b/c.txt", "a/b/", "c.txt"},
        {"/a/b/../c/", nullptr, "/a/c", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file ? c.file : "null");
        CFileSaveDialog save;
        CFileOpenDialog open;
        // The casts give both pointers one type, which the braced list needs for its element type
        // to be deduced.
        for (CFileDialog* pDialog : {static_cast<CFileDialog*>(&save), static_cast<CFileDialog*>(&open)})
        {
            pDialog->SetInitialDirectory(c.folder);
            pDialog->SetInitialFileName(c.file);
            RunFor(*pDialog);
            EXPECT_EQ(Last().directory, c.shownFolder);
            EXPECT_EQ(Last().file, c.shownFile);
        }
    }
}

TEST_F(FileDialogsTest, PanelsShowTheTitleAndFlags)
{
    CFileSaveDialog save;
    save.SetTitle("Save Preset");
    save.SetUnusedOption(true);
    RunFor(save);
    EXPECT_EQ(Last().messageText, "Save Preset");
    EXPECT_FALSE(Last().openPanel);
    // Read before the flag is ever set, so this fixes the default as true.
    EXPECT_TRUE(Last().treatsPackagesAsDirectories);
    save.SetTreatPackagesAsDirectories(false);
    // 0xFF cannot occur in UTF-8. The expected title has U+FFFD (EF BF BD) in its place and keeps
    // the rest of the text.
    save.SetTitle("Bad \xFF title");
    RunFor(save);
    EXPECT_FALSE(Last().treatsPackagesAsDirectories);
    EXPECT_EQ(Last().messageText, "Bad \xEF\xBF\xBD title");
    // A null title has to replace the earlier one, not leave it showing.
    save.SetTitle(nullptr);
    RunFor(save);
    EXPECT_EQ(Last().messageText, "");

    CFolderSelectDialog folder;
    RunFor(folder);
    EXPECT_TRUE(Last().openPanel);
    EXPECT_TRUE(Last().canChooseDirectories);
    EXPECT_FALSE(Last().canChooseFiles);
    EXPECT_TRUE(Last().allTypes);
    EXPECT_EQ(Last().file, "");
}

TEST_F(FileDialogsTest, ACancelAnswersFalse)
{
    CFileOpenDialog open;
    // A non-null marker that is never dereferenced; finding null afterwards proves that the
    // cancelled dialog wrote to it.
    char* pPath = reinterpret_cast<char*>(&open);
    AppKitTestScriptPanelCancel();
    EXPECT_FALSE(open.Run(nullptr, &pPath));
    EXPECT_EQ(pPath, nullptr);
    EXPECT_FALSE(open.Run(nullptr, nullptr));

    CFolderSelectDialog folder;
    char untouched = 0;
    // Unlike the open dialog, the folder dialog is expected to leave the caller's pointer as it
    // was, so the marker must survive.
    pPath = &untouched;
    AppKitTestScriptPanelCancel();
    EXPECT_FALSE(folder.Run(nullptr, &pPath));
    EXPECT_EQ(pPath, &untouched);
    AppKitTestScriptPanelPath(m_folder.MakeFile("plain.txt")); // a file: refused
    EXPECT_FALSE(folder.Run(nullptr, &pPath));
    EXPECT_EQ(pPath, &untouched);
    // Tells this false from the one after a cancel: the panel itself turned the path down.
    EXPECT_TRUE(Last().refused);
}

TEST_F(FileDialogsTest, AChosenPathIsAnsweredAsANewText)
{
    const std::string wav = m_folder.MakeFile("Samples/kick.wav");
    CFileOpenDialog open;
    open.SetFileTypes("Audio", "*.wav;*.aif");
    AppKitTestScriptPanelPath(wav);
    bool succeeded = false;
    EXPECT_EQ(RunFor(open, &succeeded), wav);
    EXPECT_TRUE(succeeded);

    CFolderSelectDialog folder;
    folder.SetInitialDirectory((m_folder.Root() + "/Samples/../").c_str());
    // A relative answer, expected to be resolved against the initial directory, whose
    // "/Samples/../" collapses to the root.
    AppKitTestScriptPanelPath("Samples");
    EXPECT_EQ(RunFor(folder, &succeeded), m_folder / "Samples");
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(Last().directory, m_folder.Root());
}

TEST_F(FileDialogsTest, TheDefaultExtensionIsAddedToANameWithoutADot)
{
    // The folder name contains a dot on purpose: a search over the whole path would find it and
    // leave "MyPreset" without its extension.
    const std::string presets = m_folder.MakeFolder("j.doe/Presets");
    // Just the last path component counts, and a leading dot is enough, so ".preset" stays as
    // typed. Bare names land in the initial directory.
    struct Case
    {
        std::string typed;
        std::string answered;
    } cases[] = {
        {"MyPreset", presets + "/MyPreset.preset"},
        {"My.Preset", presets + "/My.Preset"},
        {"/home/j.doe/Presets/MyPreset", "/home/j.doe/Presets/MyPreset.preset"},
        {"/home/j.doe/Presets/.preset", "/home/j.doe/Presets/.preset"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CFileSaveDialog save;
        save.SetInitialDirectory(presets.c_str());
        save.SetDefaultExtension("preset");
        AppKitTestScriptPanelPath(c.typed);
        EXPECT_EQ(RunFor(save), c.answered);
    }
    // With no default extension set, a name without a dot is answered unchanged.
    CFileSaveDialog plain;
    AppKitTestScriptPanelPath(presets + "/MyPreset");
    EXPECT_EQ(RunFor(plain), presets + "/MyPreset");
}

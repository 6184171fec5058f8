// The editor's main, skin and presets menus as the responder sees them, and the pages and
// files the editor opens.

#include "PresetsManagerTestSupport.h"
#include "Platform/AppKitTestFixture.h"
#include "Support/TemporaryFolder.h"

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/IPreset.h"
#include "Vantry/Audio/Plugin/IPresetsManager.h"
#include "Vantry/Audio/Plugin/SkinFileMenu.h"
#include "Vantry/Containers/Folder.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TValue.h"
#include "Vantry/Serialization/ISerializable.h"

#include <algorithm>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vantry::Audio::Plugin::CAudioPluginSkinGUI;
using Vantry::Audio::Plugin::IPreset;

// Creates the missing parent folders first, so tests can name nested paths directly. An existing
// file is replaced.
void EMTWrite(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// A preset that does nothing but log its name when applied, which lets a test see which preset a
// menu choice loaded and how many times.
class CEMTPreset : public IPreset
{
public:
    CEMTPreset(std::string name, std::vector<std::string>* pApplied) : m_Name(std::move(name)), m_pApplied(pApplied) {}
    const char* GetName() const override { return m_Name.c_str(); }
    bool Apply() override
    {
        m_pApplied->push_back(m_Name);
        return true;
    }
    // The file name is ignored: loading logs the same entry as applying.
    bool Load(const char*) override { return Apply(); }

private:
    std::string m_Name;
    // Not owned. It points at the `applied` list of the CEMTPresets that added this preset, so
    // that object has to outlive any use of the preset.
    std::vector<std::string>* m_pApplied;
};

// Owns its presets through pointers, so references handed out by GetAt stay valid when more are
// added. The index is not checked and has to be from 0 to GetCount() - 1.
class CEMTPresetList : public Vantry::Containers::IVector<IPreset>
{
public:
    int GetCount() const override { return static_cast<int>(presets.size()); }
    const IPreset& GetAt(int index) const override { return *presets[index]; }
    IPreset& GetAt(int index) override { return *presets[index]; }
    std::vector<std::unique_ptr<CEMTPreset>> presets;
};

using CEMTFolder = Vantry::Containers::Folder<int, int>;

// Appends `count` consecutive numbers starting at `first`, after whatever the folder already
// holds. Folder items are indices into a preset list: first 0 and count 130 append 0 to 129, while
// first 1 and count 1 append just the 1.
void EMTAddItems(CEMTFolder& folder, int first, int count)
{
    auto& items = folder.GetItemVector();
    const int start = items.GetCount();
    items.SetSize(start + count, false);
    for (int i = 0; i < count; ++i)
        items[start + i] = first + i;
}

// Supplies factory and user presets with their folder trees and a current index that tests set
// directly; everything else comes from the stub base.
class CEMTPresets : public AudioPluginTestSupport::CPresetsManagerStub
{
public:
    Vantry::Containers::IVector<IPreset>& GetFactoryPresets() override { return factory; }
    const Vantry::Containers::IFolder<int>& GetFactoryPresetsFolder() const override { return factoryFolder; }
    Vantry::Containers::IVector<IPreset>& GetUserPresets() override { return user; }
    const Vantry::Containers::IFolder<int>& GetUserPresetsFolder() const override { return userFolder; }
    int GetCurrentPresetIndex() const override { return current; }

    // Factory and user presets receive the same log, so `applied` shows the order of loads across
    // both lists.
    void Add(CEMTPresetList& list, const std::string& name)
    {
        list.presets.push_back(std::make_unique<CEMTPreset>(name, &applied));
    }

    CEMTPresetList factory;
    CEMTPresetList user;
    CEMTFolder factoryFolder;
    CEMTFolder userFolder;
    int current = -1;
    std::vector<std::string> applied;
};

// Accepts reading and writing without keeping anything, for tests that need serializable internals
// to be present but not their content.
class CEMTState : public Vantry::Serialization::ISerializable
{
public:
    bool Serialize(Vantry::Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(Vantry::Serialization::IReadDataStream&) override { return true; }
};

// Prepares the record and the editor but does not connect them. Each test first fills in the
// presets, channel or settings it needs and then calls Connect itself.
class EditorMenusTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        AppKitTestResetModal();
        root = m_TemporaryFolder.Path();
        pPaths = std::make_unique<Vantry::Audio::Plugin::CAudioPluginDllFilePaths>(
            nullptr, (root + "/P.component/Contents/MacOS/P").c_str(),
            Vantry::Audio::Plugin::SUserFolders{(root + "/Preferences").c_str(), (root + "/Documents").c_str()});
        record.pFilePaths = pPaths.get();
        record.pProductInfo = &product;
        pGUI = std::make_unique<CAudioPluginSkinGUI>();
        pGUI->GetSkinWidget().SetShowReport(false);
    }
    void TearDown() override
    {
        // The editor is released before the files and the members its record points to.
        pGUI.reset();
        AppKitTestResetModal();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        AppKitTestBase::TearDown();
    }
    // The items of the last menu presented, as "title" lines: a separator is "-", a check mark
    // "*" after the title, a disabled item "!" after it, each level deeper two more spaces.
    static std::vector<std::string> LastMenu()
    {
        const auto records = AppKitTestModalRecords();
        std::vector<std::string> lines;
        // Without a recorded modal there is no last entry to read, so the result is empty and a
        // comparison with an expected menu fails cleanly.
        if (records.empty())
            return lines;
        // A checked and disabled item "Use Global Skin" at depth 1 becomes "  Use Global Skin*!",
        // with the check mark before the disabled mark.
        for (const AppKitMenuItemRecord& item : records.back().menuItems)
        {
            std::string line(static_cast<size_t>(item.depth) * 2, ' ');
            line += item.separator ? "-" : item.title;
            if (item.state != 0)
                line += "*";
            // Separators are left out here so that their enabled flag cannot change the plain "-".
            if (!item.enabled && !item.separator)
                line += "!";
            lines.push_back(line);
        }
        return lines;
    }

    TestSupport::CTemporaryFolder m_TemporaryFolder{"editormenus"};
    std::string root;
    Vantry::Audio::DSP::CFilterProductInfo product{"Maker", "Morlin Multi", "1.2", "2026 Maker"};
    std::unique_ptr<Vantry::Audio::Plugin::CAudioPluginDllFilePaths> pPaths;
    Vantry::Audio::Plugin::CGUIConnections record;
    CEMTPresets presets;
    Vantry::Core::TValue<int, Vantry::Core::CEventProvider> channel;
    CEMTState state;
    std::unique_ptr<CAudioPluginSkinGUI> pGUI;
};

constexpr const char* kEMTSkin = R"X(<SKIN width="20" height="20"></SKIN>)X";

} // namespace

// A folder with exactly one skin becomes an item named after the folder (Solo), while one with
// several becomes a subfolder (Pair). Deep holds its skin two levels down and Empty has none, so
// neither appears. "dark.XML" is skipped because the extension is matched with its case.
TEST(EditorSkinFolderScan, FoldersOneLevelDeepAndExactExtensions)
{
    const TestSupport::CTemporaryFolder temporaryFolder("skinscan");
    const std::string folder = temporaryFolder.Path();
    for (const char* pFile : {"my_skin.xml", "dark.XML", "notes.txt", "Solo/one.xml", "Pair/a.xml", "Pair/b.xml",
                              "Deep/inner/deeper.xml", "Empty/readme.txt"})
        EMTWrite(folder + "/" + pFile, kEMTSkin);
    // With descent the count is 4: one skin in Solo, two in Pair and my_skin.xml. Without it just
    // my_skin.xml remains. Items made from folders come before those made from files, and the
    // shown name gets a capital first letter.
    struct
    {
        bool descend;
        int found;
        std::vector<std::string> items;
        std::vector<std::string> subFolders;
    } const cases[] = {
        {true, 4, {"Solo", "My_skin"}, {"Pair"}},
        {false, 1, {"My_skin"}, {}},
    };
    for (const auto& expected : cases)
    {
        Vantry::Audio::Plugin::SkinFolder scanned;
        EXPECT_EQ(Vantry::Audio::Plugin::ScanSkinFolder(folder.c_str(), scanned, expected.descend), expected.found);
        std::vector<std::string> items;
        for (int i = 0; i < scanned.GetItems().GetCount(); ++i)
            items.push_back(scanned.GetItems().GetAt(i).displayName.GetString());
        EXPECT_EQ(items, expected.items);
        std::vector<std::string> subFolders;
        for (int i = 0; i < scanned.GetSubFolders().GetCount(); ++i)
            subFolders.push_back(scanned.GetSubFolders().GetAt(i).GetName());
        EXPECT_EQ(subFolders, expected.subFolders);
        if (expected.descend)
        {
            // The item carries the folder's name, but its path leads to the skin file inside.
            EXPECT_STREQ(scanned.GetItems().GetAt(0).path.GetString(), (folder + "/Solo/one.xml").c_str());
        }
    }
    // A folder that does not exist counts as zero skins rather than as an error.
    Vantry::Audio::Plugin::SkinFolder missing;
    EXPECT_EQ(Vantry::Audio::Plugin::ScanSkinFolder((folder + "/none").c_str(), missing, true), 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(EditorMenusTest, MainMenuListsTheSkinsAndFollowsTheSkinChoice)
{
    // Factory skins make the first group of the submenu and user skins the group after the
    // separator, so "B" can appear in both without a clash.
    EMTWrite(std::string(pPaths->GetFactorySkinsPath()) + "/b.xml", kEMTSkin);
    EMTWrite(std::string(pPaths->GetFactorySkinsPath()) + "/default.xml", kEMTSkin);
    for (const char* pFile : {"my_skin.xml", "dark.XML", "Solo/one.xml", "Pair/a.xml", "Pair/b.xml"})
        EMTWrite(std::string(pPaths->GetUserSkinsPath()) + "/" + pFile, kEMTSkin);
    // The manual has to exist for this menu's "User Manual" entry; the next test writes none and
    // expects no such entry.
    EMTWrite(pPaths->GetManualFilePath(), "manual");
    pGUI->Connect(&record);

    // The responder's answer is scripted before the menu opens. A dismissal closes it without a
    // choice, leaving the record of its items to compare.
    AppKitTestScriptMenuDismissal();
    pGUI->BuildSkinMenu();
    // No skin has been chosen yet, so "Use Global Skin" is checked and disabled, and there is
    // nothing to save as the global one. "dark.XML" is absent here as well.
    const std::vector<std::string> expected = {
        "Preset Skin", "  B", "  Default", "  -", "  Pair", "    A", "    B", "  Solo", "  My_skin", "  -",
        "  Use Global Skin*!", "  Load...", "  -", "  Save As Global Skin!", "-", "-", "Preset Settings...",
        "Global Settings...", "-", "User Manual", "About"};
    EXPECT_EQ(LastMenu(), expected);

    // "Preset Skin" > "Solo".
    AppKitTestScriptMenuChoice({0, 4});
    pGUI->BuildSkinMenu();
    EXPECT_FALSE(pGUI->UsesDefaultSkin());
    EXPECT_EQ(std::string(pGUI->GetSkinFile()), std::string(pPaths->GetUserSkinsPath()) + "/Solo/one.xml");
    AppKitTestScriptMenuDismissal();
    pGUI->BuildSkinMenu();
    const auto lines = LastMenu();
    // Searching for the bare titles proves two changes at once: with a skin of its own, the editor
    // shows "Use Global Skin" unchecked and enabled, and "Save As Global Skin" enabled.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Use Global Skin"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Save As Global Skin"), lines.end());
}

TEST_F(EditorMenusTest, MainMenuWithPresetsHistoryLegalFileAndTheMakersUpdates)
{
    // The maker's name matters to the menu: the list expected here has "Check for Updates", which
    // the fixture's own product does not get.
    Vantry::Audio::DSP::CFilterProductInfo maker{"Quillon Audio", "Morlin Multi", "1.2", "2026"};
    Vantry::Serialization::CIncrementalHistoryManager* pNoHistory = nullptr;
    record.pProductInfo = &maker;
    record.pPresetsManager = &presets;
    record.pHistoryManager = pNoHistory;
    record.options.guiOption1 = false;
    // The legal file is written but no manual, so the last group holds "Legal Information" in
    // place of "User Manual".
    EMTWrite(pPaths->GetLegalPath(), "legal");
    pGUI->Connect(&record);
    AppKitTestScriptMenuDismissal();
    pGUI->BuildSkinMenu();
    const std::vector<std::string> expected = {"Presets", "  (None)!", "  -", "-", "-", "Preset Settings...",
                                               "Global Settings...", "-", "Check for Updates", "-",
                                               "Legal Information", "About"};
    EXPECT_EQ(LastMenu(), expected);
}

TEST_F(EditorMenusTest, PresetsMenuNumbersBanksAndProgramsWhileProgramChangeIsActive)
{
    // 130 presets are two more than the 128 programs of one MIDI bank. F0 to F127 are numbered
    // 000/000 to 000/127, and the two left over are listed without a number.
    for (int i = 0; i < 130; ++i)
        presets.Add(presets.factory, "F" + std::to_string(i));
    EMTAddItems(presets.factoryFolder, 0, 130);
    presets.Add(presets.user, "U0");
    presets.Add(presets.user, "U1");
    presets.userFolder.GetSubFolderVector().SetSize(1, false);
    presets.userFolder.GetSubFolderVector()[0].SetName("Mine");
    // User folder items index the user list, not the combined one: "Mine" gets item 0, which is
    // U0, and the root gets item 1, which is U1.
    EMTAddItems(presets.userFolder.GetSubFolderVector()[0], 0, 1);
    EMTAddItems(presets.userFolder, 1, 1);
    // The current index counts factory presets first and user presets after them, so 131 is 130
    // factory presets plus user index 1, which puts the check mark on U1.
    presets.current = 131;
    // The channel value 0 stands for all channels, -1 for disabled and 1 to 16 for a single
    // channel. Any active setting, here 0, is meant to bring out the bank and program numbers.
    channel.SetValue(0);
    record.pPresetsManager = &presets;
    record.pProgramChangeChannel = &channel;
    pGUI->Connect(&record);

    AppKitTestScriptMenuDismissal();
    pGUI->ShowPresetsMenu();
    auto lines = LastMenu();
    ASSERT_GT(lines.size(), 140u);
    EXPECT_EQ(lines[0], "000/000 - F0");
    EXPECT_EQ(lines[127], "000/127 - F127");
    EXPECT_EQ(lines[128], "F128");
    // The factory presets use bank 000, the subfolder gets the next bank, and the user presets
    // outside a subfolder get the one after it.
    EXPECT_EQ(lines[130], "001 - Mine");
    EXPECT_EQ(lines[131], "  001/000 - U0");
    EXPECT_EQ(lines[132], "002/000 - U1*");
    EXPECT_EQ(lines[133], "-");
    EXPECT_EQ(lines[134], "MIDI Program Change");
    EXPECT_EQ(lines[135], "  Disabled");
    EXPECT_EQ(lines[136], "  All Channels*");
    EXPECT_EQ(lines[152], "  Channel 16");

    // "Mine" > "U0" loads it as one preset load; "Channel 3" is stored.
    AppKitTestScriptMenuChoice({130, 0});
    pGUI->ShowPresetsMenu();
    EXPECT_EQ(presets.applied, std::vector<std::string>{"U0"});
    AppKitTestScriptMenuChoice({133, 4});
    pGUI->ShowPresetsMenu();
    EXPECT_EQ(channel.GetValue(), 3);

    // Disabling program change takes the numbers off the names again; the order and positions of
    // the entries stay the same.
    channel.SetValue(-1);
    AppKitTestScriptMenuDismissal();
    pGUI->ShowPresetsMenu();
    lines = LastMenu();
    EXPECT_EQ(lines[0], "F0");
    EXPECT_EQ(lines[130], "Mine");
    EXPECT_EQ(lines[131], "  U0");
    EXPECT_EQ(lines[135], "  Disabled*");
}

TEST_F(EditorMenusTest, PresetsMenuWithoutPresetsAndTheChannelOfTheAppSaved)
{
    channel.SetValue(-1);
    Vantry::Audio::Plugin::CAudioPluginDefaultSettings settings(*pPaths);
    record.pPresetsManager = &presets;
    record.pProgramChangeChannel = &channel;
    record.pDefaultSettings = &settings;
    record.SetFormatName("App");
    record.pSerializableInternals = &state;
    pGUI->Connect(&record);
    // Entry 2 follows "(None)" and the separator. Inside it, position 5 is Channel 4, since
    // Disabled and All Channels come first.
    AppKitTestScriptMenuChoice({2, 5});
    pGUI->ShowPresetsMenu();
    // The items are recorded as the menu opened, so the check mark is still on "Disabled" although
    // the choice has since changed the channel to 4.
    const std::vector<std::string> expected = {
        "(None)!", "-", "MIDI Program Change", "  Disabled*", "  All Channels", "  Channel 1", "  Channel 2",
        "  Channel 3", "  Channel 4", "  Channel 5", "  Channel 6", "  Channel 7", "  Channel 8", "  Channel 9",
        "  Channel 10", "  Channel 11", "  Channel 12", "  Channel 13", "  Channel 14", "  Channel 15",
        "  Channel 16", "-", "Load...", "Revert!", "Save!", "Save As...", "-", "Copy", "Paste", "-",
        "Save As User Default", "Clear User Default"};
    // "Paste" follows whatever the clipboard holds.
    auto lines = LastMenu();
    std::replace(lines.begin(), lines.end(), std::string("Paste!"), std::string("Paste"));
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(channel.GetValue(), 4);
    EXPECT_EQ(settings.GetProgramChangeChannel(), 4);
    // A second settings object loads from the same paths, which shows that the channel reached the
    // disk and not just the object in memory.
    Vantry::Audio::Plugin::CAudioPluginDefaultSettings reread(*pPaths);
    reread.Load();
    EXPECT_EQ(reread.GetProgramChangeChannel(), 4);
    // `settings` is a local and the fixture's editor lives on until TearDown, so the editor is
    // disconnected while the record's pointer to it is still valid.
    pGUI->Connect(nullptr);
}

TEST_F(EditorMenusTest, APageTheSystemCannotOpenIsShownWithItsAddress)
{
    // The environment variable makes the editor call this script in place of the system's opener,
    // and its exit status 1 plays the part of a page that cannot be opened.
    const std::string tool = root + "/failing-open-tool";
    EMTWrite(tool, "#!/bin/sh\nexit 1\n");
    // A newly written file is not executable; without this permission the script itself could not
    // run.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    ::setenv("VANTRY_OPEN_TOOL", tool.c_str(), 1);
    pGUI->Connect(&record);
    AppKitTestResetModal();
    pGUI->OpenProductWebPage();
    const auto alerts = AppKitTestModalRecords();
    // The first alert has already been copied, so clearing the records makes the next count cover
    // the second try alone: 1, not 2.
    AppKitTestResetModal();
    pGUI->OpenProductWebPage();
    const size_t second = AppKitTestModalRecords().size();
    ::unsetenv("VANTRY_OPEN_TOOL");
    // The checks wait until the variable is unset. A failing ASSERT returns from the test at once
    // and would otherwise leave the failing tool in place for later tests.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, AppKitModalKind::Alert);
    EXPECT_EQ(alerts[0].messageText, "Not opened");
    EXPECT_EQ(alerts[0].informativeText, "\"https://www.maker.example/?plugin\"\n\nThe system could not open it.");
    EXPECT_EQ(second, 1u) << "every try says so";
    pGUI->Connect(nullptr);
}

TEST_F(EditorMenusTest, PagesAndFilesGoToTheOpenTool)
{
    const std::string log = root + "/opened.txt";
    const std::string tool = root + "/open-tool";
    // The script appends each argument as its own line, so three separate runs build up one log in
    // the order of the calls. An opener called with extra arguments would show up as extra lines.
    EMTWrite(tool, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    ::setenv("VANTRY_OPEN_TOOL", tool.c_str(), 1);
    pGUI->Connect(&record);
    pGUI->OpenSkinsWebPage();
    pGUI->OpenProductWebPage();
    pGUI->OpenManual();
    ::unsetenv("VANTRY_OPEN_TOOL");
    // The log is read straight after the calls, so the test relies on each of them returning after
    // the tool has finished.
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // No manual was written in this test, yet its path is still expected: OpenManual passes the
    // path on without requiring the file.
    const std::vector<std::string> expected = {"https://www.maker.example/Skins/?plugin",
                                               "https://www.maker.example/?plugin", pPaths->GetManualFilePath()};
    EXPECT_EQ(lines, expected);
}

// A plug-in slot's commands with the VST 2 test bundles (and the third-party limiter when it is
// installed): loading through the file panel and the shell's list, relocating, the clipboard.

#include "AudioPluginHost/PluginSlotTestSupport.h"
#include "AudioVSTHost/VSTAdapterTestSupport.h"

#include "AppKit/X11/X11Presenter.h"
#include "Support/XvfbTestSupport.h"
#include "System/FileSystemTestSupport.h"
#include "Vantry/Audio/Plugin/CHostedEditorParent.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/Audio/PluginHost/CParamsMappingTable.h"
#include "Vantry/Audio/VSTHost/CVSTPluginPropertyValue.h"
#include "Vantry/Core/IConstBuffer.h"
#include "Vantry/Serialization/CObjectClipboard.h"
#include "Vantry/Serialization/TStdContainerSerializer.h"
#include "Vantry/System/CClipboard.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace VSTSlotCommandsTest {

using PluginSlotTest::CPluginSlotFixture;
using PluginSlotTest::SlotAction;
namespace PH = Vantry::Audio::PluginHost;
namespace SlotObjects = Vantry::DataModel::Objects;
using SlotVSTValue = Vantry::Audio::VSTHost::CVSTPluginPropertyValue;
using SlotTable = Vantry::Audio::PluginHost::CParamsMappingTable;
using SlotEntry = SlotTable::PluginParamIndex;

constexpr const char* kSlotNameFormat = "_QuillonAudio_-[PluginName]-{A4DF3AE3-ED5B-4804-9290-FDBC9350A708}";
const std::string kSlotLimiter = "/usr/lib/vst/lsp-plugins/limiter-stereo.so";

class VSTSlotCommands : public CPluginSlotFixture
{
protected:
    void SetUp() override
    {
        CPluginSlotFixture::SetUp();
        attrs.SetValue("vst_path_string_id", "slot.vstpath");
        attrs.SetValue("param_mapping_property_id", "slot.map");
        attrs.SetValue("mapping_parameters_ids", "slot.c1;slot.c2;slot.c3;slot.c4");
        AddProperty("dsp.input_property3", second);
        AddString("slot.custom2", secondCustom);
        vstPath.SetValue((rootA + ";" + rootB).c_str());
    }
    void TearDown() override
    {
        pSecond.reset();
        CPluginSlotFixture::TearDown();
    }

    // A second slot, index 3, with a custom name of its own.
    SlotAction& SecondSlot()
    {
        Vantry::Containers::CNamedAttributes secondAttrs;
        const std::pair<const char*, const char*> values[] = {
            {"plugin_property_id", "dsp.input_property3"},
            {"plugin_custom_name_string_id", "slot.custom2"},
            {"param_mapping_property_id", "slot.map"},
            {"mapping_parameters_ids", "slot.c1;slot.c2;slot.c3;slot.c4"}};
        for (const auto& [key, value] : values)
            secondAttrs.SetValue(key, value);
        PH::CLoadAudioPluginActionFactory factory(&hostCapture, &changeCommand);
        pSecond.reset(factory.Create(secondAttrs));
        auto& slot = dynamic_cast<SlotAction&>(*pSecond);
        EXPECT_TRUE(slot.Link(model));
        return slot;
    }
    const SlotVSTValue* HeldVST(const SlotObjects::CCaptureCustomProperty& which) const
    {
        return Vantry::Runtime::QueryConstInterfaceAs<SlotVSTValue>(&which.GetValue());
    }
    // Loads the bundle through "Load VST..."; the panel's answer is the path.
    void LoadThroughPanel(SlotAction& slot, const std::string& path)
    {
        AppKitTestScriptPanelPath(path);
        slot.LoadVSTPlugin();
    }
    void SetTable(std::vector<SlotEntry> entries)
    {
        SlotTable table;
        table.GetEntries() = std::move(entries);
        mapping.SetValue(table);
    }
    std::vector<SlotEntry> Entries() const
    {
        const auto* pTable = Vantry::Runtime::QueryConstInterfaceAs<SlotTable>(&mapping.GetValue());
        return pTable ? pTable->GetEntries() : std::vector<SlotEntry>{};
    }
    static void PressEscape() { NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", nullptr, 53, 0); }

    FileSystemTest::CTempFolder temp;
    std::string rootA = temp.MakeFolder("A");
    std::string rootB = temp.MakeFolder("B");
    SlotObjects::CCaptureCustomProperty second;
    SlotObjects::CCaptureString secondCustom;
    std::unique_ptr<Vantry::AppEngine::ICustomAction> pSecond;
};

TEST_F(VSTSlotCommands, LoadingAPlainBundleAndAnEntryOfAShell)
{
    SlotAction& slot = MakeAndLink();
    LoadThroughPanel(slot, VSTAdapterTest::kPlainBundle);
    auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u) << "one plug-in: no list";
    EXPECT_EQ(records[0].messageText, "Open VST Plug-In (64-bit)");
    EXPECT_EQ(records[0].directory, rootA);
    EXPECT_EQ(records[0].allowedTypes, (std::vector<std::string>{"vst", "so"}));
    EXPECT_FALSE(records[0].treatsPackagesAsDirectories);
    ASSERT_NE(HeldVST(property), nullptr);
    EXPECT_NE(HeldItem(), nullptr);
    EXPECT_EQ(show.GetValue(), 1.0) << "the editor is shown";

    // A shell shows the list of its plug-ins; cancelling it changes nothing.
    const std::string plain = HeldVST(property)->GetPath().GetString();
    AppKitTestResetModal();
    AppKitTestScriptAction(AppKitModalKind::Window, [] { PressEscape(); });
    LoadThroughPanel(slot, VSTAdapterTest::kShellBundle);
    records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].kind, AppKitModalKind::Window);
    EXPECT_EQ(HeldVST(property)->GetPath().GetString(), plain);

    // Return takes the selected entry, the shell's first plug-in.
    AppKitTestResetModal();
    AppKitTestScriptAction(AppKitModalKind::Window,
                           [] { NSEventTestInjectKey(NSEventTypeKeyDown, "\r", nullptr, 36, 0); });
    LoadThroughPanel(slot, VSTAdapterTest::kShellBundle);
    ASSERT_NE(HeldVST(property), nullptr);
    EXPECT_EQ(HeldVST(property)->GetPath().GetString(), VSTAdapterTest::kShellBundle);
    EXPECT_EQ(HeldVST(property)->GetUniqueID(), 1001);
    EXPECT_EQ(AppKitTestModalRecords()[1].messageText, "VST Plug-In Shell - Select");
    AppKitTestScriptPanelCancel();
    slot.LoadVSTPlugin();
    EXPECT_EQ(HeldVST(property)->GetUniqueID(), 1001);

    // An empty folder list: the panel's own folder.
    vstPath.SetValue("");
    AppKitTestResetModal();
    AppKitTestScriptPanelCancel();
    slot.LoadVSTPlugin();
    ASSERT_EQ(AppKitTestModalRecords().size(), 1u);
    EXPECT_NE(AppKitTestModalRecords()[0].directory, rootA);
}

TEST_F(VSTSlotCommands, LoadingClearsThisSlotsNameAndAssignmentsButTheSamePluginChangesNothing)
{
    SlotAction& slot = MakeAndLink();
    LoadThroughPanel(slot, VSTAdapterTest::kPlainSharedObject);
    ASSERT_NE(HeldItem(), nullptr);
    custom.SetValue("Lead");
    SetTable({{2, 1}, {5, 0}});
    PH::IAudioPluginItem* pHeld = HeldItem();
    LoadThroughPanel(slot, VSTAdapterTest::kPlainSharedObject);
    EXPECT_EQ(HeldItem(), pHeld) << "the same plug-in again";
    EXPECT_STREQ(custom.GetValue(), "Lead");
    EXPECT_EQ(Entries(), (std::vector<SlotEntry>{{2, 1}, {5, 0}}));

    LoadThroughPanel(slot, VSTAdapterTest::kPlainBundle);
    EXPECT_NE(HeldItem(), pHeld);
    EXPECT_STREQ(custom.GetValue(), "");
    EXPECT_EQ(Entries(), (std::vector<SlotEntry>{{-1, -1}, {5, 0}}));
}

// A slot showing "Plug-In Missing!" whose plug-in was put back at the same place: "Load VST..." of
// that file loads it into the slot.
TEST_F(VSTSlotCommands, AReinstalledPluginLoadsIntoTheSlotThatMissedIt)
{
    SlotAction& slot = MakeAndLink();
    const std::string path = rootA + "/reinstalled.so";
    // As a saved session holds it: with the plug-in's own id.
    SlotVSTValue missing;
    EXPECT_FALSE(missing.LoadPlugin(path.c_str(), 0x56547332));
    property.SetValue(missing);
    ASSERT_EQ(HeldItem(), nullptr);
    EXPECT_STREQ(name.GetValue(), "Plug-In Missing!");
    EXPECT_EQ(error.GetValue(), 1.0);
    std::filesystem::copy_file(VSTAdapterTest::kPlainSharedObject, path);
    AppKitTestResetModal();
    LoadThroughPanel(slot, path);
    EXPECT_EQ(AppKitTestModalRecords().size(), 1u) << "the panel alone: no error";
    ASSERT_NE(HeldItem(), nullptr);
    EXPECT_EQ(HeldVST(property)->GetPath().GetString(), path);
    EXPECT_EQ(error.GetValue(), 0.0);
    EXPECT_EQ(loaded.GetValue(), 1.0);
    EXPECT_STRNE(name.GetValue(), "Plug-In Missing!");
}

// Files that are no plug-in, and a library whose entry answers no plug-in's record: refused
// with an alert naming the file, the slot's plug-in kept.
TEST_F(VSTSlotCommands, AFileThatIsNoPluginIsReported)
{
    SlotAction& slot = MakeAndLink();
    LoadThroughPanel(slot, VSTAdapterTest::kPlainBundle);
    ASSERT_NE(HeldVST(property), nullptr);
    std::vector<VSTAdapterTest::SHostileFile> files = VSTAdapterTest::HostileVSTFiles();
    std::ifstream wrongMagic(VSTAdapterTest::kWrongMagicSharedObject, std::ios::binary);
    files.push_back({"a library whose entry answers no plug-in",
                     std::string(std::istreambuf_iterator<char>(wrongMagic), std::istreambuf_iterator<char>())});
    int k = 0;
    for (const VSTAdapterTest::SHostileFile& file : files)
    {
        SCOPED_TRACE(file.what);
        const std::string stem = "fake" + std::to_string(k++);
        AppKitTestResetModal();
        LoadThroughPanel(slot, temp.MakeFile("A/" + stem + ".so", file.content));
        const auto records = AppKitTestModalRecords();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].messageText, "Error Loading the Plug-In");
        EXPECT_EQ(records[1].style, NSAlertStyleCritical);
        EXPECT_EQ(records[1].informativeText,
                  "Could not load \"" + stem + "\"\n\nPlease check that this is a compatible 64-bit VST plug-in.");
        ASSERT_NE(HeldVST(property), nullptr);
        EXPECT_EQ(HeldVST(property)->GetPath().GetString(), VSTAdapterTest::kPlainBundle) << "the slot as it was";
    }
}

TEST_F(VSTSlotCommands, RelocatingAsksAgainUntilAFileHoldsTheSamePlugin)
{
    SlotAction& slot = MakeAndLink();
    LoadThroughPanel(slot, VSTAdapterTest::kPlainBundle);
    custom.SetValue("Lead");
    slot.MapParameter(2);
    const std::vector<SlotEntry> assigned = Entries();
    const std::string pluginName = HeldVST(property)->GetPluginName().GetString();
    AppKitTestResetModal();
    AppKitTestScriptPanelPath(VSTAdapterTest::kShellBundle);
    AppKitTestScriptPanelCancel();
    slot.RelocateVSTPlugin();
    auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].messageText, "Locate " + pluginName + " (64-bit)");
    EXPECT_EQ(records[1].messageText, "Error Relocating the Plug-In");
    EXPECT_EQ(records[1].informativeText,
              "Could not reload \"" + pluginName
                  + " (64-bit)\" from this file.\n\nPlease select a compatible plug-in.");
    EXPECT_EQ(records[2].kind, AppKitModalKind::Panel);
    EXPECT_EQ(HeldVST(property)->GetPath().GetString(), VSTAdapterTest::kPlainBundle);

    AppKitTestScriptPanelPath(VSTAdapterTest::kPlainSharedObject);
    slot.RelocateVSTPlugin();
    EXPECT_EQ(HeldVST(property)->GetPath().GetString(), VSTAdapterTest::kPlainSharedObject);
    EXPECT_NE(HeldItem(), nullptr);
    EXPECT_STREQ(custom.GetValue(), "Lead");
    EXPECT_EQ(Entries(), assigned);
}

TEST_F(VSTSlotCommands, CopyAndPasteCarryTheNameAndTheAssignedParameters)
{
    SlotAction& first = MakeAndLink();
    LoadThroughPanel(first, VSTAdapterTest::kPlainBundle);
    SlotAction& other = SecondSlot();
    secondCustom.SetValue("Old");
    first.CopyPlugin();
    Vantry::System::IClipboard& clipboard = Vantry::System::GetGeneralClipboard();
    std::unique_ptr<Vantry::Core::IConstBuffer> pName(clipboard.GetData(kSlotNameFormat));
    ASSERT_NE(pName, nullptr);
    EXPECT_EQ(pName->GetSize(), 1) << "an empty name is its terminating zero";
    Vantry::Serialization::CObjectClipboard objectClipboard(clipboard);
    EXPECT_FALSE(objectClipboard.CanPaste(nullptr, "PluginParamsMap")) << "no assignment, no map entry";
    other.PastePlugin();
    ASSERT_NE(HeldVST(second), nullptr);
    EXPECT_NE(HeldVST(second)->GetPlugin(), nullptr);
    EXPECT_NE(HeldVST(second)->GetPlugin(), HeldItem()) << "a plug-in of its own";
    EXPECT_STREQ(secondCustom.GetValue(), "");

    // Parameters 1 and 2 of slot 2 on controls 2 and 3 go to the free controls 0 and 1 of slot 3.
    SetTable({{-1, -1}, {-1, -1}, {2, 1}, {2, 2}});
    custom.SetValue("Lead");
    first.CopyPlugin();
    other.PastePluginWithMap();
    EXPECT_EQ(Entries(), (std::vector<SlotEntry>{{3, 1}, {3, 2}, {2, 1}, {2, 2}}));
    EXPECT_STREQ(secondCustom.GetValue(), "Lead");

    // Pasting removes the slot's assignments first; too few free controls are reported.
    SetTable({{3, 0}, {2, 1}, {2, 2}, {7, 1}});
    AppKitTestResetModal();
    other.PastePluginWithMap();
    EXPECT_EQ(Entries(), (std::vector<SlotEntry>{{3, 1}, {2, 1}, {2, 2}, {7, 1}}));
    const auto records = AppKitTestModalRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().messageText, "Incomplete Parameter Mapping");
    EXPECT_EQ(records.back().informativeText, "Could not map all parameters: all controls are already assigned.");

    // Indices another program wrote that the plug-in has no parameter for stay unassigned.
    SetTable({});
    std::list<int32_t> written{99, -4, 2};
    Vantry::Serialization::TStdContainerSerializer<std::list<int32_t>> list(&written, "item");
    objectClipboard.CopyData(list, nullptr, "PluginParamsMap");
    other.PastePluginWithMap();
    EXPECT_EQ(Entries(), (std::vector<SlotEntry>{{3, 2}}));

    // A name another program wrote without its terminating zero is read from its bytes.
    clipboard.SetData("Bass", 4, kSlotNameFormat);
    other.PastePlugin();
    EXPECT_STREQ(secondCustom.GetValue(), "Bass");

    // Cut: the slot is empty and the clipboard holds the plug-in.
    first.CutPlugin();
    EXPECT_EQ(HeldVST(property), nullptr);
    EXPECT_STREQ(name.GetValue(), "No Plug-in");
    EXPECT_TRUE(objectClipboard.CanPasteObject(PH::kTypeIAudioPluginPropertyValue.pId, nullptr));
}

TEST_F(VSTSlotCommands, PresetFilesProposeTheFormatsExtensionAndFollowTheLastPath)
{
    SlotAction& slot = MakeAndLink();
    LoadThroughPanel(slot, VSTAdapterTest::kPlainBundle);
    PH::IAudioPluginItem* pItem = HeldItem();
    ASSERT_NE(pItem, nullptr);
    const std::string folder = pItem->GetValue()->GetPresetFileLoader().GetDefaultFolder();
    AppKitTestResetModal();
    const std::string saved = temp / "mine.fxp";
    AppKitTestScriptPanelPath(saved);
    slot.SavePresetToFile();
    EXPECT_STREQ(slot.GetLastPresetPath().GetString(), saved.c_str());
    auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].messageText, "Save Preset File");
    EXPECT_EQ(records[0].directory, folder);

    // With a last path that exists it is preselected; a new plug-in forgets it.
    const bool exists = std::filesystem::exists(saved);
    AppKitTestResetModal();
    AppKitTestScriptPanelCancel();
    slot.LoadPresetFromFile();
    records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].messageText, "Open Preset File");
    EXPECT_TRUE(records[0].treatsPackagesAsDirectories);
    if (exists)
    {
        EXPECT_EQ(records[0].file, "mine.fxp");
    }
    LoadThroughPanel(slot, VSTAdapterTest::kPlainSharedObject);
    EXPECT_STREQ(slot.GetLastPresetPath().GetString(), "");
    AppKitTestResetModal();
    AppKitTestScriptPanelCancel();
    slot.LoadPresetFromFile();
    ASSERT_EQ(AppKitTestModalRecords().size(), 1u);
    EXPECT_EQ(AppKitTestModalRecords()[0].directory, folder);
}

// A preset file that cannot be loaded or saved is told in an alert naming the file and the
// reason, and logged; the plug-in is left as it was and the path is remembered all the same (the
// panel offers no missing file: the skin action's test has one).
TEST_F(VSTSlotCommands, EachFailedPresetLoadOrSaveIsToldWithTheFileAndTheReason)
{
    SlotAction& slot = MakeAndLink();
    LoadThroughPanel(slot, VSTAdapterTest::kPlainBundle);
    ASSERT_NE(HeldItem(), nullptr);
    const std::string good = temp / "good.fxp";
    ASSERT_TRUE(HeldItem()->GetValue()->GetPresetFileSaver().Save(good.c_str()));
    std::ifstream goodFile(good, std::ios::binary);
    const std::string preset((std::istreambuf_iterator<char>(goodFile)), std::istreambuf_iterator<char>());
    ASSERT_GT(preset.size(), 60u);
    std::string otherPlugin = preset;
    otherPlugin.replace(16, 4, "Othr");
    // 100 bytes that claim 50 values.
    std::string hundred = preset;
    hundred.replace(24, 4, std::string("\0\0\0\x32", 4));
    hundred.resize(100, '\0');
    temp.MakeFile("file", "a file, not a folder");
    const struct
    {
        bool save;
        std::string path;
        const char* reason;
    } cases[] = {
        {false, temp.MakeFile("garbage.fxp", "8 bytes!"), "It is not a preset file this plug-in can read"},
        {false, temp.MakeFile("cut.fxp", preset.substr(0, 60)), "It is not a preset file this plug-in can read"},
        {false, temp.MakeFile("hundred.fxp", hundred), "It is not a preset file this plug-in can read"},
        {false, temp.MakeFile("other.fxp", otherPlugin), "is for the plug-in 'Othr'"},
        {true, temp / "no/such/folder/saved.fxp", "cannot be used: No such file or directory."},
        {true, temp / "file/saved.fxp", "is not a folder."},
    };
    auto& param = HeldItem()->GetValue()->GetProcessor().GetParams().GetAt(0);
    const double held = param.GetValue();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        AppKitTestResetModal();
        AppKitTestScriptPanelPath(c.path);
        const size_t logged = log.messages.size();
        if (c.save)
            slot.SavePresetToFile();
        else
            slot.LoadPresetFromFile();
        const auto records = AppKitTestModalRecords();
        ASSERT_EQ(records.size(), 2u) << "the panel, then the alert";
        EXPECT_EQ(records[1].messageText, c.save ? "Error Saving the Preset" : "Error Loading the Preset");
        EXPECT_EQ(records[1].style, NSAlertStyleCritical);
        const std::string& text = records[1].informativeText;
        EXPECT_NE(text.find("\"" + c.path + "\""), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        ASSERT_EQ(log.messages.size(), logged + 1);
        EXPECT_EQ(log.messages.back(), text);
        EXPECT_STREQ(slot.GetLastPresetPath().GetString(), c.path.c_str());
        EXPECT_EQ(param.GetValue(), held);
        if (c.save)
            EXPECT_FALSE(std::filesystem::exists(c.path));
    }
}

class VSTThirdPartySlotCommands : public VSTSlotCommands
{
protected:
    void SetUp() override
    {
        if (access(kSlotLimiter.c_str(), R_OK) != 0)
            GTEST_SKIP() << "lsp-plugins-vst is not installed: third-party VST 2 tests skipped";
        VSTSlotCommands::SetUp();
    }
};

TEST_F(VSTThirdPartySlotCommands, TheLimiterIsLoadedCopiedAndPastedWithItsState)
{
    const std::string link = rootA + "/limiter-stereo.so";
    std::filesystem::create_symlink(kSlotLimiter, link);
    // No widget: the limiter's own editor needs a display.
    Vantry::Runtime::CDynamicObject noWidget;
    model.Add("vantryUI.widget", noWidget);
    SlotAction& first = MakeAndLink();
    LoadThroughPanel(first, link);
    ASSERT_NE(HeldItem(), nullptr);
    auto& params = HeldItem()->GetValue()->GetProcessor().GetParams();
    ASSERT_GT(params.GetCount(), 1);
    const double changed = params.GetAt(1).GetValue() < 0.5 ? 0.75 : 0.25;
    params.GetAt(1).BeginCapture();
    params.GetAt(1).SetValue(changed);
    params.GetAt(1).EndCapture();
    const double stored = params.GetAt(1).GetValue();
    first.CopyPlugin();
    SlotAction& other = SecondSlot();
    other.PastePlugin();
    ASSERT_NE(HeldVST(second), nullptr);
    PH::IAudioPluginItem* pPasted = HeldVST(second)->GetPlugin();
    ASSERT_NE(pPasted, nullptr);
    EXPECT_DOUBLE_EQ(pPasted->GetValue()->GetProcessor().GetParams().GetAt(1).GetValue(), stored);
    pSecond.reset();
    action.reset();
}

// Mesa's software driver, which GLX loads from the folder beside it for an editor drawing with
// OpenGL and unloads with its display, stays loaded to the end: what it keeps for the process
// is then told by its name (and suppressed as the sanitizer defaults say).
void KeepMesaDriverLoaded()
{
    void* pGLX = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    link_map* pMap = nullptr;
    if (pGLX == nullptr || dlinfo(pGLX, RTLD_DI_LINKMAP, &pMap) != 0 || pMap == nullptr)
        return;
    const auto driver = std::filesystem::path(pMap->l_name).parent_path() / "dri" / "swrast_dri.so";
    dlopen(driver.c_str(), RTLD_NOW | RTLD_NODELETE);
}

// The limiter's own editor, opened by the slot after "Load VST..." as a user's load opens it.
class VSTThirdPartyEditors : public VSTThirdPartySlotCommands
{
protected:
    void SetUp() override
    {
        Vantry::Audio::Plugin::CHostedEditorParent::SetViewsAsParentsForTesting(false);
        VSTThirdPartySlotCommands::SetUp();
    }
    void TearDown() override
    {
        VSTThirdPartySlotCommands::TearDown();
        Vantry::Audio::Plugin::CHostedEditorParent::SetViewsAsParentsForTesting(true);
    }

    SlotAction& LoadLimiter() { return LoadFile(kSlotLimiter); }
    // Loads the plug-in through "Load VST..." from a link in the first VST folder.
    SlotAction& LoadFile(const std::string& path)
    {
        const std::string link = rootA + "/" + std::filesystem::path(path).filename().string();
        std::filesystem::create_symlink(path, link);
        SlotAction& slot = MakeAndLink();
        LoadThroughPanel(slot, link);
        return slot;
    }
    bool LogSays(const std::string& words) const
    {
        for (const std::string& text : log.messages)
            if (text.find(words) != std::string::npos)
                return true;
        return false;
    }
};

// The editors of plug-ins of each maker.
struct SEditorPlugin
{
    const char* package;
    const char* path;
};

std::string EditorPluginName(const ::testing::TestParamInfo<SEditorPlugin>& info)
{
    std::string name = info.param.package;
    std::erase(name, '-');
    return name + "_" + std::to_string(info.index);
}

// Headless, with no X display at all: the editor is not opened, and the plug-in is asked
// nothing about it (DPF's editors cannot even tell their size without a display). Both ways a
// slot opens an editor: "Load VST...", and a session reopening the slot with its editor shown.
class VSTThirdPartyHeadlessEditors : public VSTThirdPartyEditors, public ::testing::WithParamInterface<SEditorPlugin>
{
protected:
    void SetUp() override
    {
        if (access(GetParam().path, R_OK) != 0)
            GTEST_SKIP() << GetParam().package << " is not installed: its headless editor's test skipped";
        if (const char* display = getenv("DISPLAY"))
            m_Display = display;
        unsetenv("DISPLAY");
        unsetenv("VANTRY_PRESENTER");
        NSWindowTestResetPresenter();
        VSTThirdPartyEditors::SetUp();
    }
    void TearDown() override
    {
        VSTThirdPartyEditors::TearDown();
        if (!m_Display.empty())
            setenv("DISPLAY", m_Display.c_str(), 1);
    }
    void ExpectNoEditor(SlotAction& slot)
    {
        ASSERT_NE(HeldItem(), nullptr);
        ASSERT_NE(HeldItem()->GetValue()->GetEditor(), nullptr);
        EXPECT_EQ(HeldItem()->GetValue()->GetEditor()->GetSize(), Vantry::Core::C2DSize(0, 0));
        EXPECT_TRUE(LogSays("The editor of \"")) << (log.messages.empty() ? "" : log.messages.back());
        ASSERT_NE(slot.GetEditorWindow(), nullptr);
        EXPECT_EQ(slot.GetEditorWindow()->GetOwnNativeWindow(), nullptr) << "no window around no editor";
    }

private:
    std::string m_Display;
};

TEST_P(VSTThirdPartyHeadlessEditors, LoadingThroughThePanelOpensNoEditor)
{
    ExpectNoEditor(LoadFile(GetParam().path));
    action.reset();
}

TEST_P(VSTThirdPartyHeadlessEditors, ASessionReopeningTheSlotWithItsEditorShownOpensNoEditor)
{
    SlotVSTValue saved;
    ASSERT_TRUE(saved.LoadPlugin(GetParam().path, 0));
    property.SetValue(saved);
    show.SetValue(1.0);
    ExpectNoEditor(MakeAndLink());
    action.reset();
}

INSTANTIATE_TEST_SUITE_P(VSTThirdParty, VSTThirdPartyHeadlessEditors,
                         ::testing::Values(SEditorPlugin{"lsp-plugins-vst", "/usr/lib/vst/lsp-plugins/limiter-stereo.so"},
                                           SEditorPlugin{"dpf-plugins-vst", "/usr/lib/vst/3BandEQ-vst.so"},
                                           SEditorPlugin{"dpf-plugins-vst", "/usr/lib/vst/PingPongPan-vst.so"},
                                           SEditorPlugin{"iem-plugin-suite-vst", "/usr/lib/vst/iem.at/libDualDelay.so"}),
                         EditorPluginName);

// Under an X server, as a host runs (Xlib's own error handler, which ends the process on any
// X error): the editor opens inside a child window of the editor window, at the plug-in's size,
// is idled, and closes with the window.

class VSTThirdPartyEditorsOnX : public VSTThirdPartyEditors, public ::testing::WithParamInterface<SEditorPlugin>
{
protected:
    void SetUp() override
    {
        if (access(GetParam().path, R_OK) != 0)
            GTEST_SKIP() << GetParam().package << " is not installed: its editor's test skipped";
        if (!Server().IsRunning())
            GTEST_SKIP() << "Xvfb could not be started";
        m_pPresenter = std::make_unique<XvfbTest::CPresenterOnServer>(Server());
        m_TestHandler = XSetErrorHandler(nullptr);
        VSTThirdPartyEditors::SetUp();
    }
    void TearDown() override
    {
        VSTThirdPartyEditors::TearDown();
        m_pPresenter.reset();
        XSetErrorHandler(m_TestHandler);
    }

    // The X windows inside the window.
    std::vector<Window> Children(Window parent) const
    {
        Window root = 0;
        Window up = 0;
        Window* pChildren = nullptr;
        unsigned count = 0;
        std::vector<Window> children;
        if (parent && XQueryTree(Server().Connection(), parent, &root, &up, &pChildren, &count))
            children.assign(pChildren, pChildren + count);
        if (pChildren)
            XFree(pChildren);
        return children;
    }

    // One server for the program, alive until it ends: a plug-in may keep its own connection
    // to it past its test (IEM's framework does), and a server going away under that
    // connection would end the process.
    static XvfbTest::CXvfb& Server()
    {
        static auto* s_pServer = new XvfbTest::CXvfb(1280, 1024);
        return *s_pServer;
    }

private:
    std::unique_ptr<XvfbTest::CPresenterOnServer> m_pPresenter;
    XErrorHandler m_TestHandler = nullptr;
};

TEST_P(VSTThirdPartyEditorsOnX, TheEditorOpensInAChildWindowAtItsSizeAndCloses)
{
    const char* path = GetParam().path;
    // The plug-ins keep fonts drawn with cairo until the process ends.
    FontTest::s_keepCairoStaticData = true;
    // Kept loaded to the end, so that what the plug-in keeps is told by its library's name.
    dlopen(path, RTLD_NOW | RTLD_NODELETE);
    KeepMesaDriverLoaded();
    SlotAction& slot = LoadFile(path);
    ASSERT_NE(HeldItem(), nullptr);
    Vantry::Audio::Plugin::IPluginEditor* pEditor = HeldItem()->GetValue()->GetEditor();
    ASSERT_NE(pEditor, nullptr);
    ASSERT_NE(slot.GetEditorWindow(), nullptr);
    NSWindow* native = slot.GetEditorWindow()->GetOwnNativeWindow();
    ASSERT_NE(native, nullptr) << (log.messages.empty() ? "" : log.messages.back());
    for (int k = 0; k < 10; ++k)
        Advance(100);
    const Vantry::Core::C2DSize size = pEditor->GetSize();
    EXPECT_GT(size.GetWidth(), 0);
    EXPECT_GT(size.GetHeight(), 0);
    const Window top = Window(NSWindowTestXWindow(native));
    ASSERT_NE(top, 0u);
    const std::vector<Window> ours = Children(top);
    ASSERT_EQ(ours.size(), 1u);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(Server().Connection(), ours[0], &attributes));
    EXPECT_EQ(attributes.width, size.GetWidth());
    EXPECT_EQ(attributes.height, size.GetHeight());
    EXPECT_FALSE(Children(ours[0]).empty()) << "the plug-in's own window is inside";
    EXPECT_FALSE(LogSays("did not open"));

    // Hiding the editor closes it and its windows.
    show.BeginCapture();
    show.SetValue(0.0);
    show.EndCapture();
    for (int k = 0; k < 3; ++k)
        Advance(100);
    EXPECT_EQ(pEditor->GetSize(), Vantry::Core::C2DSize(0, 0));
    EXPECT_EQ(slot.GetEditorWindow()->GetOwnNativeWindow(), nullptr);
    // IEM's editor asks its own connection for a property of no atom (BadAtom), which is its
    // own and harmless: no error names a window.
    EXPECT_EQ(PlatformImpl::X11::WindowErrorCount(), 0u) << "no X error about a window on any connection";
    EXPECT_EQ(XGetWindowAttributes(Server().Connection(), ours[0], &attributes), 0) << "our child window is gone";
    action.reset();
}

INSTANTIATE_TEST_SUITE_P(VSTThirdParty, VSTThirdPartyEditorsOnX,
                         ::testing::Values(SEditorPlugin{"lsp-plugins-vst", "/usr/lib/vst/lsp-plugins/limiter-stereo.so"},
                                           SEditorPlugin{"dpf-plugins-vst", "/usr/lib/vst/MVerb-vst.so"},
                                           SEditorPlugin{"iem-plugin-suite-vst", "/usr/lib/vst/iem.at/libDualDelay.so"}),
                         EditorPluginName);

} // namespace VSTSlotCommandsTest

// The plug-in's editor object: opening in a host view, the skin choice with its fallbacks and
// error boxes, host-scale reloads, change tracking and the product hook.

#include "AnalyserSineTestSupport.h"
#include "PresetsManagerTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "../AudioPluginHost/PluginHostTestSupport.h"

#include "Platform/AppKitTestFixture.h"
#include "Support/AppKitTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CHostedPluginEditor.h"
#include "Vantry/Audio/PluginHost/CLoadAudioPluginAction.h"
#include "Vantry/Audio/Plugin/CMIDIController.h"
#include "Vantry/Audio/Plugin/IPresetsManager.h"
#include "Vantry/Audio/Plugin/ProductHooks.h"
#include "Vantry/Core/INotify.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Serialization/ApplicativeContext.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/System/CClipboard.h"
#include "Vantry/System/ClipboardText.h"
#include "Vantry/System/PathUtilities.h"

#include <AppKit/AppKitTestHooks.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace AudioPluginSkinGUITest {

using Vantry::Audio::Plugin::CAudioPluginSkinGUI;

// The least that loads: an empty root element.
constexpr const char* kAPSGGoodSkin = "<SKIN></SKIN>";
// Ends inside a tag, so the text cannot be parsed and loading it fails.
constexpr const char* kAPSGBrokenSkin = "<SKIN><NOT_AN_ELEMENT";
// Holds one persistent parameter, which gives the tests an object to look up again and a value to
// change.
constexpr const char* kAPSGGainSkin =
    R"X(<SKIN><MODEL><PARAM id="gain" min="0" max="1" default="0" persistent="true"/></MODEL></SKIN>)X";
// Both error texts are compared as whole strings with what the boxes show, so a change of wording
// in the editor has to be made here too.
constexpr const char* kAPSGLoadError =
    "Could not load skin. Please choose a valid skin file or cancel to load default.";
constexpr const char* kAPSGFactoryError = "Could not load factory default skin. Please reinstall the software.";

// Creates missing parent folders and replaces an existing file. The stream is a temporary that
// closes at the end of its statement, so the file is complete when the function returns and can be
// loaded at once.
void APSGWrite(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A persistent change of the skin's model as the root widget relays it.
void APSGNotifyChanged(CAudioPluginSkinGUI& gui)
{
    // The event is handed out as something to listen to. The cast reaches its sending side, and it
    // throws if the object has none.
    dynamic_cast<Vantry::Core::INotify&>(gui.GetSkinWidget().GetChangedEvent()).Notify();
}

// Counts the notifications of an event while it lives.
class CAPSGCounter
{
public:
    // The command is a member with an initialiser, so it is ready before this body registers it.
    // The event then refers to the command inside this object, which is why the counter cannot be
    // copied.
    explicit CAPSGCounter(Vantry::Core::IEventProvider& event) : m_pEvent(&event) { event.AddListener(&m_Command); }
    // Uses the event once more, so a counter has to go before the object that owns its event.
    ~CAPSGCounter() { m_pEvent->RemoveAllListeners(&m_Command); }
    CAPSGCounter(const CAPSGCounter&) = delete;
    CAPSGCounter& operator=(const CAPSGCounter&) = delete;
    int count = 0;

private:
    void Count() { ++count; }
    Vantry::Core::IEventProvider* m_pEvent;
    Vantry::Core::TCommand<CAPSGCounter> m_Command{this, &CAPSGCounter::Count};
};

// An editor connected to data paths and default settings in a temporary bundle and home, with a
// window whose content view is the host's parent view.
class AudioPluginSkinGUI : public AppKitTestBase
{
protected:
    // The order follows the dependencies: the settings need the paths, the factory skin's location
    // comes from the paths, and the record points to both. The factory skin is on disk before an
    // editor can look for it. A test that wants another content writes over that file before it
    // opens the editor.
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        // Forgets boxes recorded by earlier tests, so the lists of errors and panels below hold
        // only what this test showed.
        AppKitTestResetModal();
        root = m_TemporaryFolder.Path();
        const std::string executable = root + "/P.component/Contents/MacOS/P";
        pPaths = std::make_unique<Vantry::Audio::Plugin::CAudioPluginDllFilePaths>(
            nullptr, executable.c_str(),
            Vantry::Audio::Plugin::SUserFolders{(root + "/Preferences").c_str(), (root + "/Documents").c_str()});
        pSettings = std::make_unique<Vantry::Audio::Plugin::CAudioPluginDefaultSettings>(*pPaths);
        factoryDefault = pPaths->GetDefaultSkinFilePath();
        APSGWrite(factoryDefault, kAPSGGoodSkin);
        record.pFilePaths = pPaths.get();
        record.pDefaultSettings = pSettings.get();
        pGUI = std::make_unique<CAudioPluginSkinGUI>();
        // The load report shows boxes of its own when a skin fails, and these would mix with the
        // ones the tests count.
        pGUI->GetSkinWidget().SetShowReport(false);
        window = AppKitTest::NewWindow(CGRectMake(0, 0, 300, 200));
    }
    void TearDown() override
    {
        // The editor goes first, since its view sits in the window and its record points to the
        // paths and settings.
        pGUI.reset();
        if (window)
            AppKitTest::Msg(window, "close");
        window = nil;
        AppKitTestResetModal();
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(root, ignored);
        AppKitTestBase::TearDown();
    }

    NSView* Parent() { return static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView")); }
    std::string Skin(const char* pName, const char* pText)
    {
        const std::string path = std::string(pPaths->GetFactorySkinsPath()) + "/" + pName;
        APSGWrite(path, pText);
        return path;
    }
    // Connect has to come first, because Open chooses the skin from the paths and settings in the
    // record.
    void ConnectAndOpen(bool expectOpen = true)
    {
        pGUI->Connect(&record);
        EXPECT_EQ(pGUI->Open(Parent()), expectOpen);
    }
    // The error boxes shown, by their text.
    std::vector<std::string> ErrorTexts() const
    {
        std::vector<std::string> texts;
        // Only alerts titled "Error" count. Others, such as "Save Preset Error", are left out and
        // have to be looked up in the records themselves.
        for (const AppKitModalRecord& modal : AppKitTestModalRecords())
            if (modal.kind == AppKitModalKind::Alert && modal.messageText == "Error")
                texts.push_back(modal.informativeText);
        return texts;
    }
    // File dialogs in the order shown. A cancelled one is listed as well, so the list tells which
    // question was asked and not how it was answered.
    std::vector<std::string> PanelTitles() const
    {
        std::vector<std::string> titles;
        for (const AppKitModalRecord& modal : AppKitTestModalRecords())
            if (modal.kind == AppKitModalKind::Panel)
                titles.push_back(modal.messageText);
        return titles;
    }

    // Declared before the paths, the settings and the editor, so it is destroyed after them.
    TestSupport::CTemporaryFolder m_TemporaryFolder{"skingui"};
    std::string root;
    std::string factoryDefault;
    std::unique_ptr<Vantry::Audio::Plugin::CAudioPluginDllFilePaths> pPaths;
    std::unique_ptr<Vantry::Audio::Plugin::CAudioPluginDefaultSettings> pSettings;
    Vantry::Audio::Plugin::CGUIConnections record;
    std::unique_ptr<CAudioPluginSkinGUI> pGUI;
    id window = nil;
};

// The editor is connected and has a valid factory skin, so the null parent is the only reason left
// for Open to fail. It must fail before a skin is loaded, which the empty path at the end shows.
TEST_F(AudioPluginSkinGUI, OpenWithANullParentCreatesNothing)
{
    pGUI->Connect(&record);
    EXPECT_EQ(pGUI->GetNativeView(), nullptr);
    EXPECT_FALSE(pGUI->Open(nullptr));
    EXPECT_EQ(pGUI->GetNativeView(), nullptr);
    EXPECT_STREQ(pGUI->GetSkinWidget().GetLoadedPath(), "");
}

TEST_F(AudioPluginSkinGUI, FirstOpenLoadsTheFactoryDefaultIntoTheParent)
{
    ConnectAndOpen();
    ASSERT_NE(pGUI->GetNativeView(), nullptr);
    // The editor's view has to be a direct child of the view the host passed in.
    EXPECT_EQ(AppKitTest::Msg<id>(reinterpret_cast<id>(pGUI->GetNativeView()), "superview"),
              reinterpret_cast<id>(Parent()));
    // No skin was stored in the settings and the preset has none, which leaves the factory default
    // as the choice.
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedPath(), factoryDefault);
    EXPECT_TRUE(pGUI->UsesDefaultSkin());
    EXPECT_TRUE(ErrorTexts().empty());
}

// The address of a parameter in the skin's model serves as the mark: a reload would build the
// model's objects again, so the same object after Close and Open means the loaded skin was kept.
TEST_F(AudioPluginSkinGUI, ReopeningWithTheSameSkinAndScaleDoesNotReload)
{
    APSGWrite(factoryDefault, kAPSGGainSkin);
    ConnectAndOpen();
    Vantry::AppEngine::CSkinModel& model = pGUI->GetSkinWidget().GetSkinData().GetSkinModel();
    auto* pGain = Vantry::AppEngine::FindParamById(model.GetObjects(), "gain", false);
    ASSERT_NE(pGain, nullptr);
    // Close removes the view and leaves the skin loaded, which is what lets the next Open do
    // without a load.
    pGUI->Close();
    EXPECT_EQ(pGUI->GetNativeView(), nullptr);
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedPath(), factoryDefault);
    ASSERT_TRUE(pGUI->Open(Parent()));
    EXPECT_NE(pGUI->GetNativeView(), nullptr);
    EXPECT_EQ(Vantry::AppEngine::FindParamById(model.GetObjects(), "gain", false), pGain);
    EXPECT_TRUE(pGUI->GetSkinWidget().IsSkinLoaded(factoryDefault.c_str(), 1.0));
}

struct SAPSGChoiceCase
{
    const char* pName;
    bool presetSkin;           // the preset has a skin of its own
    const char* pPresetText;   // null: its file is missing
    const char* pGlobalText;   // null: no global skin file
    bool factoryGood;
    bool cancelDialog;         // otherwise no dialog is expected
    const char* pExpected;     // "preset", "global", "factory", or "" for none
    bool expectUseDefault;
    std::vector<std::string> errors;
    std::vector<std::string> panels;
};

// The choice goes from the preset's own skin to the global skin to the factory default. A file
// that is missing is passed over in silence. A preset skin that exists but fails brings an error
// box and a dialog, and cancelling that goes on down the list. In the last row the broken global
// skin adds no box of its own, so two errors and one dialog remain for three failures.
TEST_F(AudioPluginSkinGUI, SkinChoiceFallsBackAsTheTableSays)
{
    const std::vector<SAPSGChoiceCase> cases = {
        {"deleted preset skin", true, nullptr, kAPSGGoodSkin, true, false, "global", true, {}, {}},
        {"missing global skin", false, nullptr, nullptr, true, false, "factory", true, {}, {}},
        {"failing preset skin, cancelled", true, kAPSGBrokenSkin, kAPSGGoodSkin, true, true, "global", true,
         {kAPSGLoadError}, {"Choose skin for current preset"}},
        {"everything fails", true, kAPSGBrokenSkin, kAPSGBrokenSkin, false, true, "", true,
         {kAPSGLoadError, kAPSGFactoryError}, {"Choose skin for current preset"}},
    };
    for (const SAPSGChoiceCase& c : cases)
    {
        SCOPED_TRACE(c.pName);
        AppKitTestResetModal();
        // A new editor for each row, since the skin choice made in one row would carry over to the
        // next.
        pGUI = std::make_unique<CAudioPluginSkinGUI>();
        pGUI->GetSkinWidget().SetShowReport(false);
        // Written again each time, because a row may have left a broken file behind.
        APSGWrite(factoryDefault, c.factoryGood ? kAPSGGoodSkin : kAPSGBrokenSkin);
        const std::string global = std::string(pPaths->GetUserSkinsPath()) + "/global.xml";
        std::filesystem::remove(global);
        if (c.pGlobalText != nullptr)
            APSGWrite(global, c.pGlobalText);
        // Stored even when the file was not written. A stored path that leads to no file is just
        // what the row with the missing global skin needs.
        pSettings->SetSkinFile(global.c_str());
        const std::string preset = root + "/preset.xml";
        std::filesystem::remove(preset);
        if (c.pPresetText != nullptr)
            APSGWrite(preset, c.pPresetText);
        // The answer has to be prepared before Open, since the dialog runs inside that call.
        if (c.cancelDialog)
            AppKitTestScriptPanelCancel();
        pGUI->Connect(&record);
        if (c.presetSkin)
            pGUI->SetPresetSkinFile(preset.c_str());
        const bool opened = pGUI->Open(Parent());
        const std::string expected = std::string(c.pExpected) == "preset" ? preset
                                     : std::string(c.pExpected) == "global" ? global
                                     : std::string(c.pExpected) == "factory" ? factoryDefault
                                                                             : std::string();
        EXPECT_EQ(opened, !expected.empty());
        // A failed Open must leave no view behind, so the result and the view always have to
        // agree.
        EXPECT_EQ(opened, pGUI->GetNativeView() != nullptr);
        EXPECT_EQ(std::string(pGUI->GetSkinWidget().GetLoadedPath()), expected);
        // True in all four rows: once the preset's own skin was missing or given up, the editor
        // counts as using the default again.
        EXPECT_EQ(pGUI->UsesDefaultSkin(), c.expectUseDefault);
        EXPECT_EQ(ErrorTexts(), c.errors);
        EXPECT_EQ(PanelTitles(), c.panels);
        pGUI.reset();
    }
}

// When the global skin is the one that fails, the dialog asks for a new global skin under another
// title. The file picked there is loaded and also stored, so the next editor starts with it.
TEST_F(AudioPluginSkinGUI, AChosenSkinBecomesTheGlobalSkin)
{
    const std::string broken = Skin("broken.xml", kAPSGBrokenSkin);
    const std::string chosen = Skin("chosen.xml", kAPSGGoodSkin);
    pSettings->SetSkinFile(broken.c_str());
    // Answers the dialog that opens inside Open when the stored skin fails to load.
    AppKitTestScriptPanelPath(chosen);
    ConnectAndOpen();
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedPath(), chosen);
    EXPECT_EQ(PanelTitles(), std::vector<std::string>{"Choose global skin"});
    // The settings return a new character array that the caller has to free, hence the owning
    // pointer.
    std::unique_ptr<char[]> pStored(pSettings->GetSkinFile());
    EXPECT_EQ(std::string(pStored.get()), chosen);
    // The choice must also have reached the settings file on disk and not just the object in
    // memory.
    EXPECT_TRUE(std::filesystem::exists(pPaths->GetGlobalSettingsFilePath()));
}

// A scale change does not reload at once but leaves the work to the run loop. By the time the loop
// runs the scale is 1.25, so the values 1.5 and 2.0 in between leave no trace.
TEST_F(AudioPluginSkinGUI, HostScaleChangesGiveOneReloadAtTheLastScale)
{
    ConnectAndOpen();
    pGUI->SetScaleFactor(1.5);
    pGUI->SetScaleFactor(2.0);
    pGUI->SetScaleFactor(1.25);
    // Still the old zoom, since the loop has not run since the calls.
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedZoom(), 1.0);
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedZoom(), 1.25);
    EXPECT_TRUE(pGUI->GetSkinWidget().IsSkinLoaded(factoryDefault.c_str(), 1.25));
}

// Both calls leave work for the run loop that refers to the editor. The editor is destroyed before
// the loop gets to run, so that work has to be dropped or find out that its target is gone.
TEST_F(AudioPluginSkinGUI, PostsMadeBeforeDestructionRunNothing)
{
    ConnectAndOpen();
    pGUI->SetScaleFactor(2.0);
    pGUI->BeginStateLoad();
    pGUI.reset();
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    // No editor is left to ask, so getting here without a crash is the result.
    SUCCEED();
}

TEST_F(AudioPluginSkinGUI, ModifiedFlagFollowsGesturesButNotTheEditorsPresetLoads)
{
    APSGWrite(factoryDefault, kAPSGGainSkin);
    ConnectAndOpen();
    CAPSGCounter modified(pGUI->GetModifiedChangedEvent());
    // Ends at 5: one change outside a gesture, one inside the preset load, one from the load
    // itself and two inside the gesture.
    CAPSGCounter changed(pGUI->GetModelChangedEvent());
    Vantry::AppEngine::CGUISkinData& data = pGUI->GetSkinWidget().GetSkinData();

    // Without an open gesture this counts as a change of the model but not as an edit by the user,
    // so the flag stays false.
    APSGNotifyChanged(*pGUI);
    EXPECT_FALSE(pGUI->IsPresetModified());
    EXPECT_EQ(changed.count, 1);

    // Changes made inside the callback belong to the load. They must not mark the preset that is
    // just being loaded as modified.
    pGUI->RunPresetLoad(
        [&]
        {
            APSGNotifyChanged(*pGUI);
            return true;
        });
    EXPECT_FALSE(pGUI->IsPresetModified());

    // Between these two calls a change counts as the user's and sets the flag.
    data.BeginCapture();
    APSGNotifyChanged(*pGUI);
    APSGNotifyChanged(*pGUI);
    data.EndCapture();
    EXPECT_TRUE(pGUI->IsPresetModified());
    // Two changes came in the gesture, but the event follows the flag, which went from false to
    // true once.
    EXPECT_EQ(modified.count, 1);
    // The preset load's own change notification counts too.
    EXPECT_EQ(changed.count, 5);
}

TEST_F(AudioPluginSkinGUI, ConnectingCopiesTheRecordAndNullEmptiesIt)
{
    // The record keeps at most 255 characters of a format name, so 45 of these 300 are lost.
    record.SetFormatName(std::string(300, 'F').c_str());
    pGUI->Connect(&record);
    EXPECT_EQ(std::string(pGUI->GetConnections().GetFormatName()), std::string(255, 'F'));
    EXPECT_EQ(pGUI->GetConnections().GetDefaultSettings(), pSettings.get());
    // The skin is already decided after Connect, before a view exists.
    EXPECT_EQ(pGUI->GetSkinFile(), factoryDefault);
    ASSERT_TRUE(pGUI->Open(Parent()));
    // Connecting null while the editor is open also closes the view and unloads the skin, so no
    // Close is needed before it.
    pGUI->Connect(nullptr);
    EXPECT_EQ(pGUI->GetNativeView(), nullptr);
    EXPECT_STREQ(pGUI->GetSkinWidget().GetLoadedPath(), "");
    EXPECT_STREQ(pGUI->GetConnections().GetFormatName(), "");
    EXPECT_EQ(pGUI->GetConnections().GetDefaultSettings(), nullptr);
}

// The files hold the same text, so nothing but their folder can make the answers differ.
TEST_F(AudioPluginSkinGUI, FactoryDataAndUserSkinsAreTheTrustedSkinFolders)
{
    const std::string factorySkin = Skin("trusted.xml", kAPSGGoodSkin);
    const std::string userSkin = std::string(pPaths->GetUserSkinsPath()) + "/mine.xml";
    APSGWrite(userSkin, kAPSGGoodSkin);
    const std::string elsewhere = root + "/elsewhere.xml";
    APSGWrite(elsewhere, kAPSGGoodSkin);
    const Vantry::AppEngine::CGUISkinData& data = pGUI->GetSkinWidget().GetSkinData();
    // Before Connect the editor knows no data paths, so even a file in the factory folder is
    // refused.
    EXPECT_FALSE(data.IsTrustedFile(factorySkin.c_str()));
    pGUI->Connect(&record);
    EXPECT_TRUE(data.IsTrustedFile(factorySkin.c_str()));
    EXPECT_TRUE(data.IsTrustedFile(userSkin.c_str()));
    EXPECT_FALSE(data.IsTrustedFile(elsewhere.c_str()));
    pGUI->Connect(&record);
    // Connecting a second time has to replace the list. Adding to it would give 4 entries.
    EXPECT_EQ(data.GetTrustedRoots().size(), 2u);
}

// Untrusted skins save unasked into the user data folder, but not into the user's presets or
// skins it holds, nor into the factory data.
TEST_F(AudioPluginSkinGUI, UntrustedSkinsSaveInTheUserDataFolderOutsideItsPresetsAndSkins)
{
    // The folders must exist before the comparison, as std::filesystem::canonical throws for a
    // path that does not.
    for (const char* pFolder : {pPaths->GetUserDataPath(), pPaths->GetUserPresetsPath(), pPaths->GetUserSkinsPath()})
        std::filesystem::create_directories(pFolder);
    auto canonical = [](const char* pFolder) { return std::filesystem::canonical(pFolder).string(); };
    // The root lists are filled by Connect from the paths in the record. They hold canonical
    // paths, so the expected values are brought to the same form.
    pGUI->Connect(&record);
    const Vantry::AppEngine::CGUISkinData& data = pGUI->GetSkinWidget().GetSkinData();
    EXPECT_EQ(data.GetWritableRoots(), std::vector<std::string>{canonical(pPaths->GetUserDataPath())});
    EXPECT_EQ(data.GetUnwritableRoots(),
              (std::vector<std::string>{canonical(pPaths->GetUserPresetsPath()), canonical(pPaths->GetUserSkinsPath()),
                                        canonical(pPaths->GetFactoryDataPath())}));
    const std::string presets = canonical(pPaths->GetUserPresetsPath());
    // Searching backwards from position 0 is a test for a prefix. The added slash keeps a sibling
    // folder whose name merely begins the same from passing. Because the presets lie inside the
    // writable folder, the list of unwritable folders has to win over it.
    EXPECT_EQ(presets.rfind(canonical(pPaths->GetUserDataPath()) + "/", 0), 0u)
        << "the user data folder holds the presets";
}

TEST_F(AudioPluginSkinGUI, TheProductHookMakesOneEditorPerCall)
{
    // The hook passes ownership to its caller. Both editors are alive when their addresses are
    // compared, so different addresses do mean two objects.
    std::unique_ptr<Vantry::Audio::Plugin::IPluginGUI> pFirst(Vantry::Audio::Plugin::CreateProductGUI());
    std::unique_ptr<Vantry::Audio::Plugin::IPluginGUI> pSecond(Vantry::Audio::Plugin::CreateProductGUI());
    ASSERT_NE(dynamic_cast<CAudioPluginSkinGUI*>(pFirst.get()), nullptr);
    ASSERT_NE(dynamic_cast<CAudioPluginSkinGUI*>(pSecond.get()), nullptr);
    EXPECT_NE(pFirst.get(), pSecond.get());
}

// Execute only posts the action and marks it as running. Until the run loop has carried it out, it
// also keeps the current gesture open, so changes it makes still belong to that gesture. The
// running event fires twice, once at Execute and once when the action is done.
TEST_F(AudioPluginSkinGUI, AnAsynchronousActionRunsLaterAndHoldsTheGestureOpenUntilThen)
{
    ConnectAndOpen();
    Vantry::AppEngine::CGUISkinData& data = pGUI->GetSkinWidget().GetSkinData();
    Vantry::DataModel::Objects::IAction& action = pGUI->GetOpenMenuAction();
    CAPSGCounter running(action.GetRunningChangedEvent());
    CAPSGCounter ended(data.GetEndCaptureEvent());
    data.BeginCapture();
    action.Execute();
    EXPECT_TRUE(action.IsRunning());
    EXPECT_EQ(running.count, 1);
    // Ends the user's part of the gesture only. The pending action still holds it open, so the end
    // event is not sent yet.
    data.EndCapture();
    EXPECT_TRUE(data.IsCapturing());
    EXPECT_EQ(ended.count, 0);
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_FALSE(action.IsRunning());
    EXPECT_EQ(running.count, 2);
    EXPECT_FALSE(data.IsCapturing());
    EXPECT_EQ(ended.count, 1);
}

TEST_F(AudioPluginSkinGUI, ConnectingSetsTheSaveStatesAndThePeriodicCommandUntilDisconnected)
{
    // Timers made from here on follow the test's clock, which moves only through Advance, so the
    // number of ticks does not depend on the speed of the machine.
    DarwinDrivenClockScope clock;
    int ticks = 0;
    struct CTick : Vantry::Core::ICommand
    {
        int* pCount;
        explicit CTick(int* p) : pCount(p) {}
        void Execute() override { ++*pCount; }
    } tick(&ticks);
    record.pGUIIdleCommand = &tick;
    // The same editor is connected twice with a different option, so the second round also shows
    // that states from the first are replaced.
    for (const bool save : {false, true})
    {
        SCOPED_TRACE(save);
        record.options.saveState = save;
        pGUI->Connect(&record);
        EXPECT_EQ(pGUI->GetSavePresetAsAction().IsEnabled(), save);
        EXPECT_EQ(pGUI->GetSaveUserDefaultAction().IsEnabled(), save);
        // No current preset file: neither "Save" nor "Revert".
        EXPECT_FALSE(pGUI->GetSavePresetAction().IsEnabled());
        EXPECT_FALSE(pGUI->GetRevertPresetAction().IsEnabled());
        EXPECT_FALSE(pGUI->GetManualAction().IsEnabled());
    }
    // Without a history or MIDI controller there are no undo actions and no proxy.
    EXPECT_EQ(pGUI->GetUndoAction(), nullptr);
    EXPECT_EQ(pGUI->GetCCMessageProxy(), nullptr);
    APSGWrite(pPaths->GetManualFilePath(), "manual");
    // The manual's file was written just before. Its action looks for the file during Connect, so
    // it takes another Connect to become enabled.
    pGUI->Connect(&record);
    EXPECT_TRUE(pGUI->GetManualAction().IsEnabled());
    // The command ticks five times in 500 ms, as a later test counts, so 150 ms leave room for one
    // tick and not for two.
    TestSupport::Advance(150);
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(ticks, 1);
    pGUI->Connect(nullptr);
    // Long enough for three ticks if the timer had outlived the connection.
    TestSupport::Advance(300);
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(ticks, 1);
}

// A presets manager whose current preset is a name; counts the editor's reads of it.
class CAPSGNamedPreset : public AudioPluginTestSupport::CPresetsManagerStub
{
public:
    // Returns a new array that the caller frees, with one more character than the name for the
    // closing zero. The counter is mutable because this method is const.
    char* GetCurrentPresetName() const override
    {
        ++reads;
        char* pCopy = new char[name.size() + 1];
        std::memcpy(pCopy, name.c_str(), name.size() + 1);
        return pCopy;
    }

    std::string name = "First";
    mutable int reads = 0;
};

// The controller proxy and the preset watcher tick only while a view exists; what they armed
// meanwhile reaches the view at its first tick. The periodic command ticks throughout.
TEST_F(AudioPluginSkinGUI, TheControllerAndPresetTimersRunOnlyWhileAViewExists)
{
    DarwinDrivenClockScope clock;
    // Made on the test's clock, as its timers are.
    pGUI = std::make_unique<CAudioPluginSkinGUI>();
    pGUI->GetSkinWidget().SetShowReport(false);
    Vantry::Audio::Plugin::CMIDIController midi(0, 0);
    CAPSGNamedPreset presets;
    struct CTick : Vantry::Core::ICommand
    {
        int count = 0;
        void Execute() override { ++count; }
    } tick;
    record.pMIDIController = &midi;
    record.pPresetsManager = &presets;
    record.pGUIIdleCommand = &tick;
    pGUI->Connect(&record);
    ASSERT_NE(pGUI->GetCCMessageProxy(), nullptr);
    // Held by pointer so that it can be removed early: it listens to an event of the proxy, and
    // the proxy goes when the editor is disconnected.
    auto pReceived = std::make_unique<CAPSGCounter>(pGUI->GetCCMessageProxy()->GetReceivedEvent());
    CAPSGCounter& received = *pReceived;
    auto& message = midi.GetLastReceivedCCMessage();
    // Leaves something for both timers to find: a new controller message, and a new preset name
    // together with the event that announces it.
    const auto arm = [&](int value, const char* pName)
    {
        message.Set(Vantry::Audio::Plugin::SMIDICCMessage{1, 7, value}, false);
        presets.name = pName;
        dynamic_cast<Vantry::Core::INotify&>(presets.changed).Notify();
    };
    // The loop runs at every 10 ms of the clock, as a live loop would.
    const auto wait = [](int ms)
    {
        // Small steps let timers that fall due one after another each get a run of the loop. One
        // jump of 500 ms could merge several ticks and spoil the count of the periodic command.
        for (int elapsed = 0; elapsed < ms; elapsed += 10)
        {
            TestSupport::Advance(10);
            CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        }
    };

    // Without a view what is armed stays armed: neither timer runs.
    const auto armWithoutView = [&](int value, const char* pName)
    {
        // Counts are compared with their values just before, so the same check works before the
        // first view and again after a view was closed.
        const int received0 = received.count;
        const int reads0 = presets.reads;
        arm(value, pName);
        wait(500);
        EXPECT_EQ(received.count, received0) << pName;
        EXPECT_EQ(presets.reads, reads0) << pName;
        EXPECT_STRNE(pGUI->GetPresetName(), pName);
    };
    // Half a second without a view. The five ticks counted next come from the periodic command,
    // which runs once in 100 ms.
    armWithoutView(10, "Second");
    EXPECT_EQ(tick.count, 5) << "the periodic command runs without a view";

    // The view opens: the first tick delivers what was armed.
    ASSERT_TRUE(pGUI->Open(Parent()));
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    // Armed once while there was no view and delivered once on opening: the message was kept, not
    // lost or repeated.
    EXPECT_EQ(received.count, 1);
    EXPECT_STREQ(pGUI->GetPresetName(), "Second");
    arm(20, "Third");
    wait(50);
    EXPECT_EQ(received.count, 2);
    EXPECT_STREQ(pGUI->GetPresetName(), "Third");

    // Closed again: nothing more, until the next view.
    pGUI->Close();
    // Lets work left from the open view finish, so that it cannot disturb the counts taken next.
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    armWithoutView(30, "Fourth");
    ASSERT_TRUE(pGUI->Open(Parent()));
    wait(50);
    // One message for the first opening, one for the value 20 while the view was open and one for
    // the value 30 that waited for this view.
    EXPECT_EQ(received.count, 3);
    EXPECT_STREQ(pGUI->GetPresetName(), "Fourth");
    // Has to unregister from the proxy's event before the next line destroys the proxy.
    pReceived.reset();
    pGUI->Connect(nullptr);
}

// Disconnecting removes a view, and AppKit views belong to the main thread. The worker's call must
// therefore have the main loop do that part, and the count of calls made off the main thread must
// not grow.
TEST_F(AudioPluginSkinGUI, DisconnectingFromAWorkerWhileTheMainLoopRunsMakesNoGUICallThere)
{
    ConnectAndOpen();
    ASSERT_NE(pGUI->GetNativeView(), nullptr);
    const unsigned long before = AppKitTestOffMainThreadCalls();
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            // Waits until the main thread sleeps in its loop, so that it is able to serve the call
            // that follows.
            while (!CFRunLoopIsWaiting(CFRunLoopGetMain()))
                std::this_thread::yield();
            pGUI->Connect(nullptr);
            // Set before the loop is stopped or woken, so whichever of the two ends the current
            // run, the main thread finds the flag set when it looks.
            done = true;
            CFRunLoopStop(CFRunLoopGetMain());
            // The stop is lost when the main thread is between two runs: a post ends the next.
            struct CNothing : Vantry::Core::ICommand
            {
                void Execute() override {}
            };
            pGUI->GetSkinWidget().GetThreadInvoker().InvokeAsync(new CNothing, true);
        });
    // The last argument makes each run return after one handled source, so the flag is looked at
    // again. The timeout of a million seconds is no way out in practice: what ends the wait is the
    // worker's stop or its post.
    while (!done)
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0e6, true);
    worker.join();
    EXPECT_EQ(pGUI->GetNativeView(), nullptr);
    EXPECT_STREQ(pGUI->GetSkinWidget().GetLoadedPath(), "");
    EXPECT_EQ(AppKitTestOffMainThreadCalls(), before);
}

TEST_F(AudioPluginSkinGUI, DisposingOnAWorkerWhileTheMainThreadWaitsForItDoesNotDeadlock)
{
    // The main thread cannot serve the worker: the detach runs on the worker.
    m_expectOffMainCalls = true;
    ConnectAndOpen();
    // The join blocks the main thread, so its loop cannot run in the meantime. A destructor that
    // waited for that loop would leave both threads waiting for each other.
    std::thread([&] { pGUI.reset(); }).join();
    EXPECT_EQ(pGUI, nullptr);
}

// The skin writes a preset path into one of two strings. The relative one is looked up in the
// factory and user preset folders, the absolute one is taken as it is. The editor keeps the result
// with forward slashes.
TEST_F(AudioPluginSkinGUI, PresetPathsWrittenBySkinsAreResolvedAndNormalised)
{
    using Vantry::AppEngine::FindStringById;
    Vantry::Audio::Plugin::CMIDIController midi(0, 0);
    record.pMIDIController = &midi;
    const std::string factory = std::string(pPaths->GetFactoryPresetsPath()) + "/both.preset";
    APSGWrite(factory, "f");
    APSGWrite(std::string(pPaths->GetUserPresetsPath()) + "/both.preset", "u");
    // The skin names both strings because the editor makes only the objects that a skin refers to;
    // the lookups below would otherwise find nothing.
    const std::string skin = Skin("paths.xml", R"X(<SKIN><TEXT string_id="current_preset.path" width="9" height="9"/>
<TEXT string_id="current_preset.absolute_path" width="9" height="9"/></SKIN>)X");
    pGUI->Connect(&record);
    pGUI->SetPresetSkinFile(skin.c_str());
    ASSERT_TRUE(pGUI->Open(Parent()));
    // Starts from a cleared flag, as the steps below tell a path that was accepted from one that
    // was not by whether the flag is set.
    pGUI->ClearPresetModified();
    auto& objects = pGUI->GetSkinWidget().GetSkinData().GetSkinModel().GetObjects();
    auto* pRelative = FindStringById(objects, "current_preset.path", false);
    auto* pAbsolute = FindStringById(objects, "current_preset.absolute_path", false);
    ASSERT_NE(pRelative, nullptr);
    ASSERT_NE(pAbsolute, nullptr);
    // Sees one change after both names were written: the missing file leaves the absolute path
    // empty as it was, and only the file that exists changes it.
    CAPSGCounter pathChanged(pAbsolute->GetValueChangedEvent());

    // A name naming no file in either folder resolves to nothing, without error.
    pRelative->SetValue("missing.preset");
    EXPECT_STREQ(pGUI->GetPresetAbsolutePath(), "");
    EXPECT_FALSE(pGUI->IsPresetModified());
    EXPECT_FALSE(pGUI->GetRevertPresetAction().IsEnabled());

    // A name in both folders is the factory folder's file.
    pRelative->SetValue("both.preset");
    Vantry::Core::CCharString expected(factory.c_str());
    // The expected path goes through the same normalisation as the editor's, so the comparison
    // does not depend on how the temporary folder is spelled.
    Vantry::System::NormalizePath(expected);
    EXPECT_STREQ(pGUI->GetPresetAbsolutePath(), expected.GetString());
    EXPECT_TRUE(pGUI->IsPresetModified());
    EXPECT_TRUE(pGUI->GetRevertPresetAction().IsEnabled());
    EXPECT_EQ(pathChanged.count, 1);

    // Backslashes are legal characters in names here, but the editor treats them as separators and
    // turns them into slashes.
    const std::string backslashed = root + "\\sub\\x.preset";
    pAbsolute->SetValue(backslashed.c_str());
    Vantry::Core::CCharString normalised(backslashed.c_str());
    Vantry::System::NormalizePath(normalised);
    EXPECT_STREQ(pGUI->GetPresetAbsolutePath(), normalised.GetString());
    EXPECT_EQ(std::string(pGUI->GetPresetAbsolutePath()).find('\\'), std::string::npos);
    // The controller is a local and goes before the fixture's editor, so the editor has to let go
    // of it here.
    pGUI->Connect(nullptr);
}


// An undo point marks the preset as modified only if a change was counted since the last preset
// load. The first undo point follows a load directly and must leave the flag alone.
TEST_F(AudioPluginSkinGUI, AnUndoPointAfterChangesSinceThePresetLoadSetsTheModifiedFlag)
{
    ConnectAndOpen();
    pGUI->RunPresetLoad([] { return true; });
    EXPECT_FALSE(pGUI->IsPresetModified());
    auto& undoPoint = dynamic_cast<Vantry::Core::INotify&>(pGUI->GetSkinWidget().GetUndoPointEvent());
    // No change since the load.
    undoPoint.Notify();
    EXPECT_FALSE(pGUI->IsPresetModified());
    // Loads again, so that the change counted on the next line is the only one since a load.
    pGUI->RunPresetLoad([] { return true; });
    pGUI->GetSkinWidget().GetChangeCountCommand().Execute();
    CAPSGCounter modified(pGUI->GetModifiedChangedEvent());
    undoPoint.Notify();
    EXPECT_TRUE(pGUI->IsPresetModified());
    // The undo point moved the flag from false to true, and that gives one event.
    EXPECT_EQ(modified.count, 1);
}


TEST_F(AudioPluginSkinGUI, TheHostedPluginPresetActionTypeIsKnownWhileConnected)
{
    const std::string skin =
        Skin("hosted.xml", R"X(<SKIN><MODEL><ACTION id="lp" type="PluginHost::LoadPluginPreset"/></MODEL></SKIN>)X");
    pGUI->Connect(&record);
    // The same file is parsed twice by the same editor. Being connected is the only difference, so
    // it alone decides whether the action's type is known; a type that is not known gives null.
    EXPECT_NE(pGUI->GetSkinWidget().PreParseSkin(skin.c_str()), nullptr);
    pGUI->Connect(nullptr);
    EXPECT_EQ(pGUI->GetSkinWidget().PreParseSkin(skin.c_str()), nullptr);
}


// The stored "skinFile" of an editor whose preset has the skin of the path.
std::string APSGStoredSkinPath(CAudioPluginSkinGUI& gui, const std::string& path)
{
    // Giving the preset a skin also turns off the default skin, so the state has a path to write.
    gui.SetPresetSkinFile(path.c_str());
    Vantry::Serialization::CMemDataObject state;
    gui.Serialize(state);
    char* pText = nullptr;
    if (!state.ReadString("skinFile", pText))
        return "<none>";
    // Takes over the array that ReadString made. The returned string is built from it before this
    // pointer frees it.
    std::unique_ptr<char[]> pOwned(pText);
    return pText;
}

// A skin inside the factory or user skins folder is stored with a placeholder in place of the
// folder, so the state stays valid when the folder is elsewhere on the next read. A skin from
// another place keeps its full path, with backslashes turned into slashes.
TEST_F(AudioPluginSkinGUI, SkinPathsAreStoredAgainstTheirFoldersAndReadBackUnderTheCurrentOnes)
{
    pGUI->Connect(&record);
    const std::string factory = pPaths->GetFactorySkinsPath();
    const std::string user = pPaths->GetUserSkinsPath();
    struct SCase
    {
        std::string path;
        std::string stored;
    };
    // Only the start of a path is compared with the folders. For example, light.xml in the user
    // folder's subfolder "mine" becomes the user placeholder followed by /mine/light.xml.
    const std::vector<SCase> cases = {
        {factory + "/dark.xml", "%FACTORY_SKINS_PATH%/dark.xml"},
        {user + "/mine/light.xml", "%USER_SKINS_PATH%/mine/light.xml"},
        {root + "/elsewhere/a.xml", root + "/elsewhere/a.xml"},
        {root + "\\elsewhere\\b.xml", root + "/elsewhere/b.xml"},
        // The factory folder's text further in names another file: left as it is.
        {"/backup" + factory + "/dark.xml", "/backup" + factory + "/dark.xml"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(APSGStoredSkinPath(*pGUI, c.path), c.stored) << c.path;

    // Without data paths, relative to the data folder and made absolute again.
    Vantry::Audio::Plugin::CGUIConnections bare;
    CAudioPluginSkinGUI noPaths;
    // This record has no paths at all, which makes the editor fall back to the plug-in's data
    // folder.
    noPaths.Connect(&bare);
    std::unique_ptr<char[]> pData(Vantry::Audio::Plugin::GetPluginDataPath());
    Vantry::Core::CCharString inData((std::string(pData.get()) + "/Skins/x.xml").c_str());
    // The editor hands back normalised paths, so the expected one has to be in the same form.
    Vantry::System::NormalizePath(inData);
    EXPECT_EQ(APSGStoredSkinPath(noPaths, inData.GetString()), "Skins/x.xml");
    Vantry::Serialization::CMemDataObject state;
    noPaths.Serialize(state);
    // Removes the choice first, so the path found afterwards can only have come from the state.
    noPaths.SetPresetSkinFile(nullptr);
    noPaths.DeSerialize(state);
    EXPECT_STREQ(noPaths.GetSkinFile(), inData.GetString());

    // A moved installation: the factory placeholder reads back under the new factory folder.
    Vantry::Serialization::CMemDataObject moved;
    pGUI->SetPresetSkinFile((factory + "/dark.xml").c_str());
    pGUI->Serialize(moved);
    // Another place for the bundle, with the user folders unchanged. The factory folder follows
    // the bundle, so only the factory placeholder can show the move.
    const std::string executable = root + "/Moved/P.component/Contents/MacOS/P";
    Vantry::Audio::Plugin::CAudioPluginDllFilePaths movedPaths(
        nullptr, executable.c_str(),
        Vantry::Audio::Plugin::SUserFolders{(root + "/Preferences").c_str(), (root + "/Documents").c_str()});
    Vantry::Audio::Plugin::CGUIConnections movedRecord;
    movedRecord.pFilePaths = &movedPaths;
    CAudioPluginSkinGUI reader;
    // The placeholder is replaced with the reader's own folder while the state is read, so the
    // reader must be connected beforehand.
    reader.Connect(&movedRecord);
    reader.DeSerialize(moved);
    Vantry::Core::CCharString expected((std::string(movedPaths.GetFactorySkinsPath()) + "/dark.xml").c_str());
    Vantry::System::NormalizePath(expected);
    EXPECT_STREQ(reader.GetSkinFile(), expected.GetString());
    EXPECT_FALSE(reader.UsesDefaultSkin());
    // A placeholder further in is taken literally.
    Vantry::Serialization::CMemDataObject literal;
    // Written by hand, because the editor itself would not store a placeholder in this position.
    literal.WriteInt32("version", 1);
    literal.WriteBool("useDefault", false);
    literal.WriteString("skinFile", "/x/%FACTORY_SKINS_PATH%/dark.xml");
    reader.DeSerialize(literal);
    EXPECT_STREQ(reader.GetSkinFile(), "/x/%FACTORY_SKINS_PATH%/dark.xml");
}

TEST_F(AudioPluginSkinGUI, ReadingTheStateFollowsItsContextVersionAndDefaults)
{
    const std::string global = Skin("global.xml", kAPSGGoodSkin);
    pSettings->SetSkinFile(global.c_str());
    pGUI->Connect(&record);
    // Starts with a skin of the preset's own and a zoom of 150 percent, so that each value read
    // below differs from what is already set.
    pGUI->SetPresetSkinFile(Skin("own.xml", kAPSGGoodSkin).c_str());
    pGUI->SetZoomPercent(150.0);

    // "useDefault" true without "skinFile" restores the global skin.
    Vantry::Serialization::CMemDataObject global1;
    global1.WriteInt32("version", 1);
    global1.WriteBool("useDefault", true);
    pGUI->DeSerialize(global1);
    EXPECT_TRUE(pGUI->UsesDefaultSkin());
    EXPECT_EQ(std::string(pGUI->GetSkinFile()), global);

    // A preset's state leaves the zoom, a host state restores it.
    Vantry::Containers::CNamedAttributes preset;
    preset.SetValue(Vantry::Serialization::kApplicativeContextKey, "Preset");
    // The context travels with the data object as an attribute and not in the stored data. The
    // host state further down has none.
    Vantry::Serialization::CMemDataObject presetState(&preset);
    presetState.WriteFloat64("skinZoom", 0.8);
    pGUI->DeSerialize(presetState);
    // The zoom belongs to the user's session and not to a preset, so the stored 0.8 is passed over
    // and 150 percent remains as 1.5.
    EXPECT_EQ(pGUI->GetSkinZoom(), 1.5);
    Vantry::Serialization::CMemDataObject hostState;
    hostState.WriteFloat64("skinZoom", 0.8);
    pGUI->DeSerialize(hostState);
    EXPECT_EQ(pGUI->GetSkinZoom(), 0.8);

    // Version 0 from a whole stream leaves the modified flag; version 1 reads it.
    pGUI->ClearPresetModified();
    // No version is written here, and a missing version reads as 0.
    Vantry::Serialization::CMemDataObject version0;
    version0.WriteBool("changedSincePresetLoaded", true);
    pGUI->DeSerialize(version0);
    EXPECT_FALSE(pGUI->IsPresetModified());
    // Adds the version to the same object, so it is the only difference between the two reads.
    version0.WriteInt32("version", 1);
    CAPSGCounter modified(pGUI->GetModifiedChangedEvent());
    pGUI->DeSerialize(version0);
    EXPECT_TRUE(pGUI->IsPresetModified());
    // The listener was added after the first read, so this event belongs to the second one.
    EXPECT_EQ(modified.count, 1);
}

// A host may restore the state from a thread of its own. The call has to store what it read and
// return, while the skin change and the notification wait for the GUI thread's loop.
TEST_F(AudioPluginSkinGUI, AStateReadOnAnotherThreadWhileOpenFollowsOnTheGUIThread)
{
    const std::string own = Skin("own.xml", kAPSGGoodSkin);
    ConnectAndOpen();
    Vantry::Serialization::CMemDataObject state;
    state.WriteInt32("version", 1);
    state.WriteBool("useDefault", false);
    state.WriteString("skinFile", own.c_str());
    state.WriteBool("changedSincePresetLoaded", true);
    bool notifiedOnMain = false;
    bool notifiedElsewhere = false;
    struct CWhere : Vantry::Core::ICommand
    {
        // Taken where the object is made, so it has to be made on the main thread for the
        // comparison to mean anything.
        std::thread::id main = std::this_thread::get_id();
        bool* pMain = nullptr;
        bool* pElsewhere = nullptr;
        void Execute() override { (std::this_thread::get_id() == main ? *pMain : *pElsewhere) = true; }
    } where;
    where.pMain = &notifiedOnMain;
    where.pElsewhere = &notifiedElsewhere;
    pGUI->GetModifiedChangedEvent().AddListener(&where);
    // The main thread is blocked in the join and its loop cannot run. A DeSerialize that waited
    // for the GUI thread would never return from here.
    std::thread([&] { EXPECT_TRUE(pGUI->DeSerialize(state)); }).join();
    // Returned at once: the skin is still the old one.
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedPath(), factoryDefault);
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedPath(), own);
    EXPECT_TRUE(notifiedOnMain);
    EXPECT_FALSE(notifiedElsewhere);
    // The listener is a local, while the editor lives until the fixture's teardown, so it has to
    // be removed by hand.
    pGUI->GetModifiedChangedEvent().RemoveAllListeners(&where);
}

// The name keeps presets of different plug-ins apart on the clipboard. It is built from the
// package id if there are paths, otherwise from the maker and the product's short id, and stays at
// the bare prefix if there is neither.
TEST_F(AudioPluginSkinGUI, ThePresetClipboardContextNamesThePlugin)
{
    Vantry::Audio::DSP::CFilterProductInfo product("Maker", "Product", nullptr, nullptr, nullptr, 13, "Prod");
    Vantry::Audio::Plugin::CGUIConnections withProduct;
    withProduct.pProductInfo = &product;
    Vantry::Audio::Plugin::CGUIConnections none;
    const std::pair<const Vantry::Audio::Plugin::CGUIConnections*, std::string> cases[] = {
        {&record, std::string("Preset_") + pPaths->GetPackageId()},
        {&withProduct, "Preset_Maker_Prod_"},
        {&none, "Preset_"},
    };
    // One editor goes through the three records in turn, so the name also has to follow each new
    // connection.
    for (const auto& [pRecord, expected] : cases)
    {
        pGUI->Connect(pRecord);
        EXPECT_EQ(pGUI->GetPresetClipboardContext(), expected);
    }
}


// One thread writes the state in a loop, as a host might while it saves, and the main thread
// changes a parameter of the skin meanwhile. Each state written has to contain the skin's part,
// whatever moment it caught.
TEST_F(AudioPluginSkinGUI, AHostThreadWritesTheStateWhileTheGUIThreadChangesTheSkin)
{
    APSGWrite(factoryDefault, kAPSGGainSkin);
    ConnectAndOpen();
    Vantry::AppEngine::CGUISkinData& data = pGUI->GetSkinWidget().GetSkinData();
    auto* pGain = Vantry::AppEngine::FindParamById(data.GetSkinModel().GetObjects(), "gain", false);
    ASSERT_NE(pGain, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::atomic<int> withSkin{0};
    std::thread host(
        [&]
        {
            while (!stop)
            {
                // A new object each time. With one kept over the rounds, a skin part from an
                // earlier round would hide one that is missing now.
                Vantry::Serialization::CMemDataObject state;
                pGUI->Serialize(state);
                ++written;
                if (state.Exists("skin"))
                    ++withSkin;
            }
        });
    // Runs at least 50 changes and goes on until the host has written 5 states, so the two threads
    // do overlap even when one of them starts late.
    for (int i = 0; i < 50 || written < 5; ++i)
    {
        data.BeginCapture();
        // Steps through 0, 0.1 and so on up to 0.9 and starts again, so each round after the first
        // sets a value different from the one before.
        pGain->SetValue((i % 10) * 0.1);
        data.EndCapture();
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    }
    stop = true;
    host.join();
    // Compared after the join, as a round in progress could have raised only the first of the two
    // counters.
    EXPECT_EQ(withSkin.load(), written.load());
}


TEST_F(AudioPluginSkinGUI, TheHostedEditorFollowsItsPlugin)
{
    std::atomic<int> destroyed{0};
    PluginHostTest::CCountingPlugin plugin(destroyed);
    PluginHostTest::CCountingPlugin other(destroyed);
    Vantry::Audio::Plugin::CHostedPluginEditor hosted(&plugin);
    // A reference to the editor's own record, so the checks after each SetPlugin see the new
    // content without fetching it again.
    const Vantry::Audio::Plugin::CGUIConnections& connections = hosted.GetGUI().GetConnections();
    EXPECT_STREQ(connections.GetProductInfo()->GetName(), "Counting");
    EXPECT_EQ(connections.GetInputParams(), &plugin.GetProcessor().GetParams());
    EXPECT_EQ(connections.GetProcessInfo(), &plugin.GetProcessor().GetProcessInfo());
    // Setting the plug-in it already has must leave the record as it is.
    hosted.SetPlugin(&plugin);
    EXPECT_EQ(connections.GetInputParams(), &plugin.GetProcessor().GetParams());
    hosted.SetPlugin(&other);
    EXPECT_EQ(connections.GetInputParams(), &other.GetProcessor().GetParams());
    // Null empties the record but keeps the editor, which can be given a plug-in again, as happens
    // below.
    hosted.SetPlugin(nullptr);
    EXPECT_EQ(connections.GetProductInfo(), nullptr);
    EXPECT_EQ(hosted.GetPlugin(), nullptr);

    // A new preset skin marks the preset modified without loading it.
    const std::string own = Skin("own.xml", kAPSGGoodSkin);
    hosted.SetPlugin(&plugin);
    // No view is open, so the path is only remembered and the loaded path stays empty.
    hosted.SetPresetSkinFile(own.c_str());
    EXPECT_TRUE(hosted.GetGUI().IsPresetModified());
    EXPECT_FALSE(hosted.GetGUI().UsesDefaultSkin());
    EXPECT_STREQ(hosted.GetGUI().GetSkinWidget().GetLoadedPath(), "");
}

TEST_F(AudioPluginSkinGUI, SlotsGetTheHostedEditorAsTheirGenericEditor)
{
    std::atomic<int> destroyed{0};
    PluginHostTest::CCountingPlugin plugin(destroyed);
    // Without a skin path there is nothing to show, so no editor is made and the slot gets null.
    EXPECT_EQ(Vantry::Audio::Plugin::MakeHostedGenericEditor(plugin, ""), nullptr);
    const std::string own = Skin("generic.xml", kAPSGGoodSkin);
    // The caller owns the result. The editor obtained from it further down is part of it and must
    // not be deleted on its own.
    std::unique_ptr<Vantry::Audio::PluginHost::IHostedGenericEditor> generic(
        Vantry::Audio::Plugin::MakeHostedGenericEditor(plugin, own.c_str()));
    ASSERT_NE(generic, nullptr);
    auto* pEditor = dynamic_cast<Vantry::Audio::Plugin::CPluginEditor*>(generic->GetEditor());
    ASSERT_NE(pEditor, nullptr);
    auto& gui = dynamic_cast<Vantry::Audio::Plugin::CAudioPluginSkinGUI&>(pEditor->GetGUI());
    EXPECT_STREQ(gui.GetConnections().GetProductInfo()->GetName(), "Counting");
    EXPECT_FALSE(gui.UsesDefaultSkin());
    // Deletes the editor while the plug-in still exists; a count other than 0 would mean that the
    // editor took the plug-in with it.
    generic.reset();
    EXPECT_EQ(destroyed.load(), 0) << "the plug-in is not the editor's";
}


// Takes one open editor through the skin commands in a row. The modified flag is cleared before
// each command that is judged by it, so it tells about that command alone. Each step starts from
// the skin the one before has left.
TEST_F(AudioPluginSkinGUI, SkinChoiceCommandsMarkReloadAndStoreAsTheySay)
{
    const std::string global = Skin("global.xml", kAPSGGoodSkin);
    const std::string own = Skin("own.xml", kAPSGGoodSkin);
    pSettings->SetSkinFile(global.c_str());
    ConnectAndOpen();
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedPath(), global);

    // The preset's own skin: loaded and marked modified.
    pGUI->ClearPresetModified();
    pGUI->SelectPresetSkin(own.c_str());
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedPath(), own);
    EXPECT_FALSE(pGUI->UsesDefaultSkin());
    EXPECT_TRUE(pGUI->IsPresetModified());

    // Back to the global skin.
    pGUI->ClearPresetModified();
    pGUI->UseGlobalSkin();
    EXPECT_TRUE(pGUI->UsesDefaultSkin());
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedPath(), global);
    EXPECT_TRUE(pGUI->IsPresetModified());

    // The global skin as the preset's own: only the flag changes.
    pGUI->SelectPresetSkin(global.c_str());
    pGUI->ClearPresetModified();
    // The file is the same before and after, so there is nothing to reload and the preset is not
    // marked. The step above, where the files differed, did mark it.
    pGUI->UseGlobalSkin();
    EXPECT_TRUE(pGUI->UsesDefaultSkin());
    EXPECT_FALSE(pGUI->IsPresetModified());

    // Saved as the global skin without a reload.
    pGUI->SelectPresetSkin(own.c_str());
    pGUI->ClearPresetModified();
    // The skin that is shown becomes the global one, and the preset gives up its own. That changes
    // what the preset would store, so it counts as modified although the picture stays the same.
    pGUI->SaveAsGlobalSkin();
    EXPECT_TRUE(pGUI->UsesDefaultSkin());
    EXPECT_TRUE(pGUI->IsPresetModified());
    std::unique_ptr<char[]> pStored(pSettings->GetSkinFile());
    EXPECT_EQ(std::string(pStored.get()), own);

    // Loading a skin from a file, cancelled: the choice stays.
    AppKitTestResetModal();
    // The dialog runs inside LoadSkinFromFile, so its answer is prepared first. The reset before
    // it drops earlier panels from the record.
    AppKitTestScriptPanelCancel();
    pGUI->ClearPresetModified();
    pGUI->LoadSkinFromFile();
    EXPECT_EQ(PanelTitles(), std::vector<std::string>{"Choose skin for current preset"});
    EXPECT_TRUE(pGUI->UsesDefaultSkin());
    EXPECT_FALSE(pGUI->IsPresetModified());
}


// The names a skin refers to, with the real internals over the analyser.
class AudioPluginSkinGUINames : public AppKitTestBase
{
protected:
    // Makes no editor. The tests create their own, since an editor has to be finished before the
    // internals it is connected to.
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        folder = m_TemporaryFolder.Path();
        window = AppKitTest::NewWindow(CGRectMake(0, 0, 400, 300));
    }
    void TearDown() override
    {
        AppKitTest::Msg(window, "close");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        AppKitTestBase::TearDown();
    }
    // Opens the editor over the record with a skin of the body.
    void Open(CAudioPluginSkinGUI& gui, const Vantry::Audio::Plugin::IPluginGUIConnections& connections,
              const std::string& body)
    {
        const std::string skin = folder + "/names.xml";
        APSGWrite(skin, "<SKIN>" + body + "</SKIN>");
        gui.GetSkinWidget().SetShowReport(false);
        gui.Connect(&connections);
        // Given as the preset's own skin, which comes first in the choice of Open, so settings in
        // the record cannot bring in another one.
        gui.SetPresetSkinFile(skin.c_str());
        // A failed assertion leaves only this helper and not the test that called it, though the
        // test is still marked as failed.
        ASSERT_TRUE(gui.Open(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))));
    }
    static Vantry::AppEngine::IAppObjectsDictionary& Objects(CAudioPluginSkinGUI& gui)
    {
        return gui.GetSkinWidget().GetSkinData().GetSkinModel().GetObjects();
    }

    TestSupport::CTemporaryFolder m_TemporaryFolder{"skinguinames"};
    std::string folder;
    id window = nil;
};

// Each element refers to one name: an action, a parameter or a string. The lists in the tests
// below repeat these names, so both have to change together.
constexpr const char* kAPSGNamesBody =
    R"X(<INVISIBLE_ACTION_BUTTON action_id="OpenMenu" width="5" height="5"/>
<INVISIBLE_ACTION_BUTTON action_id="Undo" width="5" height="5"/>
<PARAM_TEXT param_id="Undo.enabled" width="40" height="20"/>
<INVISIBLE_ACTION_BUTTON action_id="SavePreset" width="5" height="5"/>
<INVISIBLE_ACTION_BUTTON action_id="SaveCurrentPreset" width="5" height="5"/>
<PARAM_TEXT param_id="SaveCurrentPreset.enabled" width="40" height="20"/>
<INVISIBLE_ACTION_BUTTON action_id="LoadPreset" width="5" height="5"/>
<TEXT string_id="current_preset.name" width="60" height="20"/>
<PARAM_TEXT param_id="gui.zoom" width="60" height="20"/>)X";

// The editor makes an object for a name only when the skin refers to it. "OpenMenu" is used and
// found, but "OpenMenu.enabled" is not mentioned and so must be absent, although the action it
// belongs to is there.
TEST_F(AudioPluginSkinGUINames, ASkinGetsExactlyTheNamesItRefersTo)
{
    using namespace Vantry::AppEngine;
    PluginInternalsTest::SAnalyserSine s;
    {
        CAudioPluginSkinGUI gui;
        Open(gui, s.Internals().GetConnections(), kAPSGNamesBody);
        for (const char* pName : {"OpenMenu", "Undo", "SavePreset", "SaveCurrentPreset", "LoadPreset"})
            EXPECT_NE(FindActionById(Objects(gui), pName, false), nullptr) << pName;
        for (const char* pName : {"Redo", "DisplayAbout", "NextPreset", "current_preset.path", "OpenMenu.enabled"})
            EXPECT_EQ(FindObjectById(Objects(gui), pName, false), nullptr) << pName;
        // "SavePreset" is the Save As dialog, "SaveCurrentPreset" the plain save.
        EXPECT_STREQ(FindActionById(Objects(gui), "SavePreset", false)->GetInfo().GetName(), "Save As...");
        EXPECT_STREQ(FindActionById(Objects(gui), "SaveCurrentPreset", false)->GetInfo().GetName(), "Save");

        auto* pName = FindTypedObject<Vantry::DataModel::Objects::IConstCaptureString>(Objects(gui),
                                                                                       "current_preset.name", false);
        ASSERT_NE(pName, nullptr);
        EXPECT_STREQ(pName->GetInfo().GetName(), "Preset Name");
        EXPECT_STREQ(pName->GetInfo().GetDefaultText(), "No Name");
        auto* pZoom = FindParamById(Objects(gui), "gui.zoom", false);
        ASSERT_NE(pZoom, nullptr);
        EXPECT_EQ(pZoom->GetInfo().GetMin(), 70.0);

        auto* pUndoEnabled = FindConstParamById(Objects(gui), "Undo.enabled", false);
        ASSERT_NE(pUndoEnabled, nullptr);
        // The parameter mirrors the enabled state of the action as 1.0 or 0.0.
        EXPECT_EQ(pUndoEnabled->GetValue(), gui.GetUndoAction()->IsEnabled() ? 1.0 : 0.0);
        auto* pSaveEnabled = FindConstParamById(Objects(gui), "SaveCurrentPreset.enabled", false);
        ASSERT_NE(pSaveEnabled, nullptr);
        CAPSGCounter saveEnabledChanged(pSaveEnabled->GetValueChangedEvent());
        // The starting state does not matter: the action is switched to the opposite, and the
        // parameter has to follow with a single notification.
        const bool wasEnabled = gui.GetSavePresetAction().IsEnabled();
        gui.GetSavePresetAction().SetEnabled(!wasEnabled);
        EXPECT_EQ(pSaveEnabled->GetValue(), wasEnabled ? 0.0 : 1.0);
        EXPECT_EQ(saveEnabledChanged.count, 1);
        gui.Connect(nullptr);
    }
    // Comes after the block, so the editor is gone before the internals delete the DSP that the
    // record refers to.
    s.Internals().Disconnect();
}

TEST_F(AudioPluginSkinGUINames, WithoutHistoryPresetsOrMIDIControllerTheirNamesAreAbsent)
{
    using namespace Vantry::AppEngine;
    Vantry::Audio::Plugin::CGUIConnections empty;
    CAudioPluginSkinGUI gui;
    // An empty record is enough for this action, since the menu needs none of the objects that a
    // record can bring.
    Open(gui, empty, R"X(<INVISIBLE_ACTION_BUTTON action_id="OpenMenu" width="5" height="5"/>)X");
    EXPECT_NE(FindActionById(Objects(gui), "OpenMenu", false), nullptr);
    // A skin naming them fails to link them: the editor made none.
    const std::string skin = folder + "/absent.xml";
    APSGWrite(skin, std::string("<SKIN>") + kAPSGNamesBody + "</SKIN>");
    // The editor is already open, so the new skin is loaded by the run loop on the next line and
    // not by this call.
    gui.SetPresetSkinFile(skin.c_str());
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    for (const char* pName : {"Undo", "Undo.enabled", "SavePreset", "LoadPreset", "current_preset.name", "gui.zoom"})
        EXPECT_EQ(FindObjectById(Objects(gui), pName, false), nullptr) << pName;
    gui.Connect(nullptr);
}

TEST_F(AudioPluginSkinGUINames, ConnectingMakesUndoRedoAndTheControllerProxyUntilDisconnected)
{
    PluginInternalsTest::SAnalyserSine s;
    {
        CAudioPluginSkinGUI gui;
        // No skin is loaded in this test, so the actions and the proxy can only come from Connect.
        gui.Connect(&s.Internals().GetConnections());
        ASSERT_NE(gui.GetUndoAction(), nullptr);
        EXPECT_STREQ(gui.GetUndoAction()->GetInfo().GetName(), "Undo");
        ASSERT_NE(gui.GetRedoAction(), nullptr);
        EXPECT_STREQ(gui.GetRedoAction()->GetInfo().GetName(), "Redo");
        EXPECT_NE(gui.GetCCMessageProxy(), nullptr);
        gui.Connect(nullptr);
        EXPECT_EQ(gui.GetUndoAction(), nullptr);
        EXPECT_EQ(gui.GetRedoAction(), nullptr);
        EXPECT_EQ(gui.GetCCMessageProxy(), nullptr);
    }
    s.Internals().Disconnect();
}

// Leaves four pieces of work behind: a reload, an undo point, an opened menu and an undo. The
// editor is destroyed before the loop gets to any of them.
TEST_F(AudioPluginSkinGUINames, WorkPendingWhenTheEditorGoesRunsNothing)
{
    PluginInternalsTest::SAnalyserSine s;
    {
        auto pGUI = std::make_unique<CAudioPluginSkinGUI>();
        Open(*pGUI, s.Internals().GetConnections(), kAPSGNamesBody);
        pGUI->SetScaleFactor(2.0);
        pGUI->RequestUndoPoint();
        pGUI->GetOpenMenuAction().Execute();
        pGUI->GetUndoAction()->Execute();
        pGUI.reset();
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        // The history belongs to the internals and outlives the editor. An undo point that ran
        // after all would have left a step here.
        EXPECT_FALSE(s.Internals().GetConnections().GetHistoryManager()->CanUndo());
    }
    s.Internals().Disconnect();
}

TEST_F(AudioPluginSkinGUINames, PresetDialogsStartInTheUserPresetsFolder)
{
    PluginInternalsTest::SAnalyserSine s;
    {
        CAudioPluginSkinGUI gui;
        Open(gui, s.Internals().GetConnections(), "");
        const std::string user = s.Internals().GetConnections().GetFilePaths()->GetUserPresetsPath();
        // Clears earlier records, so that the two dialogs below are at index 0 and 1.
        AppKitTestResetModal();
        AppKitTestScriptPanelCancel();
        gui.LoadPresetFromDialog();
        // One scripted answer serves one dialog, so the second needs its own.
        AppKitTestScriptPanelCancel();
        gui.SavePresetAs();
        const std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].messageText, "Load Preset");
        EXPECT_EQ(records[0].file, "Preset File");
        // A slash is added to both sides and the paths are normalised, so a folder given with a
        // closing slash equals the same folder without it.
        EXPECT_EQ(std::filesystem::path(records[0].directory + "/").lexically_normal(),
                  std::filesystem::path(user + "/").lexically_normal());
        EXPECT_EQ(records[1].messageText, "Save Preset As");
        // The suggested file name has to begin with the preset's name; what follows it is left
        // open.
        EXPECT_EQ(records[1].file.rfind(gui.GetPresetName(), 0), 0u) << records[1].file;
        gui.Connect(nullptr);
    }
    s.Internals().Disconnect();
}

TEST_F(AudioPluginSkinGUINames, AFailedSaveReportsAndLeavesThePresetModified)
{
    PluginInternalsTest::SAnalyserSine s;
    {
        CAudioPluginSkinGUI gui;
        Open(gui, s.Internals().GetConnections(), "");
        // An ordinary file that the preset path uses as if it were a folder. Saving below it fails
        // whatever rights the user has.
        APSGWrite(folder + "/file.txt", "x");
        s.Internals().GetConnections().GetPresetsManager()->SetCurrentPresetFilePath((folder + "/file.txt/p.preset").c_str());
        // Makes the editor take over the path that was set on the manager behind its back; the
        // save action depends on it.
        gui.UpdateCurrentPresetInfo();
        ASSERT_TRUE(gui.GetSavePresetAction().IsEnabled());
        gui.MarkPresetModified();
        AppKitTestResetModal();
        gui.SaveCurrentPreset();
        const std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].messageText, "Save Preset Error");
        EXPECT_EQ(records[0].informativeText, "Could not save preset file.");
        // The edits are still not on disk, so a failed save must not clear the flag.
        EXPECT_TRUE(gui.IsPresetModified());
        gui.Connect(nullptr);
    }
    s.Internals().Disconnect();
}

// The preset goes through the general clipboard, so the two editors need no link. Two complete
// internals are used, because the value has to arrive in the second DSP's own inputs.
TEST_F(AudioPluginSkinGUINames, CopyThenPasteGivesASecondInstanceTheFirstsState)
{
    PluginInternalsTest::SAnalyserSine first;
    PluginInternalsTest::SAnalyserSine second;
    {
        CAudioPluginSkinGUI from;
        CAudioPluginSkinGUI to;
        from.Connect(&first.Internals().GetConnections());
        Open(to, second.Internals().GetConnections(), "");
        auto& source = first.instance.inputs.GetVector()[0];
        const auto& info = source.GetInfo();
        // A quarter of the way from the minimum to the maximum, which is within the range whatever
        // limits the parameter has.
        source.SetValue(info.GetMin() + (info.GetMax() - info.GetMin()) * 0.25);
        // Plain text replaces what an earlier test may have left, so the refusal on the next line
        // does not depend on the order of the tests.
        Vantry::System::WriteTextToClipboard(Vantry::System::GetGeneralClipboard(), "text");
        EXPECT_FALSE(to.CanPastePreset());
        from.CopyPreset();
        EXPECT_TRUE(to.CanPastePreset());
        AppKitTestResetModal();
        to.PastePreset();
        EXPECT_TRUE(AppKitTestModalRecords().empty());
        EXPECT_EQ(second.instance.inputs.GetAt(0).GetValue(), source.GetValue());
        from.Connect(nullptr);
        to.Connect(nullptr);
    }
    first.Internals().Disconnect();
    second.Internals().Disconnect();
}

// The action gets a bare file name and a list of folders separated by a semicolon. Only the second
// folder holds the file, so the search has to pass the first one without giving up.
TEST_F(AudioPluginSkinGUINames, LoadPresetFileTakesTheFirstRootFolderHoldingTheFile)
{
    DarwinDrivenClockScope clock;
    PluginInternalsTest::SAnalyserSine s;
    {
        Vantry::Audio::Plugin::IPresetsManager* pPresets = s.Internals().GetConnections().GetPresetsManager();
        const std::string first = folder + "/first";
        const std::string second = folder + "/second";
        std::filesystem::create_directories(first);
        std::filesystem::create_directories(second);
        ASSERT_TRUE(pPresets->SavePresetFile((second + "/p.preset").c_str(), "Preset"));
        // Saving may have made the file the current preset. With the path emptied, the one found
        // at the end must come from the action.
        pPresets->SetCurrentPresetFilePath("");
        CAudioPluginSkinGUI gui;
        Open(gui, s.Internals().GetConnections(),
             "<MODEL><ACTION id=\"lp\" type=\"LoadPresetFile\" file_path=\"p.preset\" root_path=\"" + first + ";" +
                 second + "\"/></MODEL><INVISIBLE_ACTION_BUTTON action_id=\"lp\" width=\"5\" height=\"5\"/>");
        auto* pAction = Vantry::AppEngine::FindActionById(Objects(gui), "lp", false);
        ASSERT_NE(pAction, nullptr);
        gui.ClearPresetModified();
        pAction->Execute();
        // The model's posts drain at the next tick of its serializer.
        TestSupport::Advance(200);
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        std::unique_ptr<char[]> pCurrent(pPresets->GetCurrentPresetFilePath());
        Vantry::Core::CCharString expected((second + "/p.preset").c_str());
        Vantry::System::NormalizePath(expected);
        EXPECT_STREQ(pCurrent.get(), expected.GetString());
        // Loading a preset through the skin's action counts as a load and not as an edit.
        EXPECT_FALSE(gui.IsPresetModified());
        gui.Connect(nullptr);
    }
    s.Internals().Disconnect();
}

// The id exists but belongs to a number, while the action needs a string. Linking must report the
// wrong type and not take the parameter for a string.
TEST_F(AudioPluginSkinGUINames, LoadPresetFileNamingAParamFailsToLink)
{
    PluginInternalsTest::SAnalyserSine s;
    {
        CAudioPluginSkinGUI gui;
        const std::string skin = folder + "/link.xml";
        APSGWrite(skin, R"X(<SKIN><MODEL><PARAM id="num"/><ACTION id="lp" type="LoadPresetFile" file_path_string_id="num"/></MODEL>
<INVISIBLE_ACTION_BUTTON action_id="lp" width="5" height="5"/></SKIN>)X");
        // The load's report shows the link error.
        AppKitTestResetModal();
        // Prepares an answer in case the failed load asks for another skin. The helper of the
        // fixture is not used here, because it turns the report off and expects Open to succeed.
        AppKitTestScriptPanelCancel();
        gui.Connect(&s.Internals().GetConnections());
        gui.SetPresetSkinFile(skin.c_str());
        // The result is left aside, as the test is about the text of the report.
        gui.Open(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView")));
        bool logged = false;
        // Looks through all recorded boxes, since the message may stand in any of them among other
        // lines.
        for (const AppKitModalRecord& modal : AppKitTestModalRecords())
            logged = logged || modal.informativeText.find("num: Unknown object identifier (wrong object type).") !=
                                   std::string::npos;
        EXPECT_TRUE(logged);
        gui.Connect(nullptr);
    }
    s.Internals().Disconnect();
}

// The action that loads the preset lives in the skin that the preset then replaces. The editor
// therefore must not destroy the old skin while the action is still running, and puts the exchange
// off until later.
TEST_F(AudioPluginSkinGUINames, APresetWithItsOwnSkinLoadedThroughTheSkinsActionReplacesThatSkinSafely)
{
    DarwinDrivenClockScope clock;
    // Not held by a smart pointer: the internals receive the editor through the setup and delete
    // it when they are destroyed.
    auto* pEditor = new CAudioPluginSkinGUI();
    pEditor->GetSkinWidget().SetShowReport(false);
    {
        PluginInternalsTest::SInstance instance({}, {}, "AU", false,
                                                [&](Vantry::Audio::Plugin::CAudioPluginSetup& setup) { setup.gui = pEditor; });
        instance.Connect();
        instance.pInternals->Initialize(PluginInternalsTest::HostSetup(512), 48000.0);
        Vantry::Audio::Plugin::IPresetsManager* pPresets = instance.pInternals->GetConnections().GetPresetsManager();
        const std::string preset = folder + "/own.preset";
        const std::string own = folder + "/own.xml";
        const std::string global = folder + "/global.xml";
        APSGWrite(own, kAPSGGoodSkin);
        APSGWrite(global, "<SKIN><MODEL><ACTION id=\"lp\" type=\"LoadPresetFile\" file_path=\"" + preset +
                              "\"/></MODEL><INVISIBLE_ACTION_BUTTON action_id=\"lp\" width=\"5\" height=\"5\"/></SKIN>");
        // Selected before the preset is saved, so the file records this skin as the preset's own.
        pEditor->SetPresetSkinFile(own.c_str());
        ASSERT_TRUE(pEditor->Open(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))));
        ASSERT_TRUE(pPresets->SavePresetFile(preset.c_str(), "Preset"));
        // The preset carries the skin of its own; the editor shows one with the action.
        pEditor->SelectPresetSkin(global.c_str());
        ASSERT_EQ(pEditor->GetSkinWidget().GetLoadedPath(), global);
        auto* pAction = Vantry::AppEngine::FindActionById(Objects(*pEditor), "lp", false);
        ASSERT_NE(pAction, nullptr);
        // Only starts the load. The advance of the clock and the run of the loop below let the
        // posted work finish, and after that pAction must not be used, as its skin is gone.
        pAction->Execute();
        TestSupport::Advance(200);
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        EXPECT_EQ(pEditor->GetSkinWidget().GetLoadedPath(), own);
        // The editor is still connected at this point and is deleted with the instance at the end
        // of the block.
        instance.pInternals->Disconnect();
    }
}

TEST_F(AudioPluginSkinGUINames, RevertIsEnabledWhileTheSavedPresetIsModifiedAndNotAfterARevert)
{
    PluginInternalsTest::SAnalyserSine s;
    {
        Vantry::Audio::Plugin::IPresetsManager* pPresets = s.Internals().GetConnections().GetPresetsManager();
        const std::string preset = folder + "/r.preset";
        ASSERT_TRUE(pPresets->SavePresetFile(preset.c_str(), "Preset"));
        CAudioPluginSkinGUI gui;
        Open(gui, s.Internals().GetConnections(), "");
        // Makes the saved file the current preset, without which there would be nothing to revert
        // to.
        ASSERT_TRUE(pPresets->LoadPresetFile(preset.c_str(), "Preset"));
        gui.ClearPresetModified();
        gui.UpdateCurrentPresetInfo();
        // Revert needs both a saved preset and a change. Save needs only the file, so it is
        // enabled even without a change.
        EXPECT_FALSE(gui.GetRevertPresetAction().IsEnabled());
        EXPECT_TRUE(gui.GetSavePresetAction().IsEnabled());
        gui.MarkPresetModified();
        // The enabled states are worked out again in this call, so it follows each change of the
        // flag before they are read.
        gui.UpdateCurrentPresetInfo();
        EXPECT_TRUE(gui.GetRevertPresetAction().IsEnabled());
        AppKitTestResetModal();
        gui.RevertPreset();
        // A revert that works shows neither an error nor a question.
        EXPECT_TRUE(AppKitTestModalRecords().empty());
        EXPECT_FALSE(gui.IsPresetModified());
        gui.UpdateCurrentPresetInfo();
        EXPECT_FALSE(gui.GetRevertPresetAction().IsEnabled());
        gui.Connect(nullptr);
    }
    s.Internals().Disconnect();
}

// A factory preset is not overwritten: "Save" waits for "Save As"; a user preset can be saved.
TEST_F(AudioPluginSkinGUINames, SaveIsDisabledOnAFactoryPresetAndEnabledOnAUserPreset)
{
    PluginInternalsTest::SAnalyserSine s;
    {
        CAudioPluginSkinGUI gui;
        Open(gui, s.Internals().GetConnections(), "");
        const auto* pPaths = s.Internals().GetConnections().GetFilePaths();
        Vantry::Audio::Plugin::IPresetsManager* pPresets = s.Internals().GetConnections().GetPresetsManager();
        const struct
        {
            std::string folder;
            bool saveEnabled;
        } cases[] = {{pPaths->GetFactoryPresetsPath(), false}, {pPaths->GetUserPresetsPath(), true}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.folder);
            // No file is written under this path, so the folder alone decides whether Save is
            // enabled.
            pPresets->SetCurrentPresetFilePath((c.folder + "/Bright.preset").c_str());
            gui.UpdateCurrentPresetInfo();
            EXPECT_EQ(gui.GetSavePresetAction().IsEnabled(), c.saveEnabled);
            // A new file can be written in both cases, so Save As does not depend on where the
            // current preset lies.
            EXPECT_TRUE(gui.GetSavePresetAsAction().IsEnabled());
        }
        gui.Connect(nullptr);
    }
    s.Internals().Disconnect();
}

} // namespace AudioPluginSkinGUITest

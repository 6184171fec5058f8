// The plug-in's editor object: opening in a host view, the skin choice with its fallbacks and
// error boxes, host-scale reloads, change tracking and the product hook.

#include "Platform/AppKitTestFixture.h"
#include "Support/AppKitTestSupport.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/ProductHooks.h"
#include "Vantry/Core/INotify.h"
#include "Vantry/Core/TCommand.h"

#include <AppKit/AppKitTestHooks.h>
#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace AudioPluginSkinGUITest {

using Vantry::Audio::Plugin::CAudioPluginSkinGUI;

constexpr const char* kAPSGGoodSkin = "<SKIN></SKIN>";
constexpr const char* kAPSGBrokenSkin = "<SKIN><NOT_AN_ELEMENT";
constexpr const char* kAPSGGainSkin =
    R"X(<SKIN><MODEL><PARAM id="gain" min="0" max="1" default="0" persistent="true"/></MODEL></SKIN>)X";
constexpr const char* kAPSGLoadError =
    "Could not load skin. Please choose a valid skin file or cancel to load default.";
constexpr const char* kAPSGFactoryError = "Could not load factory default skin. Please reinstall the software.";

void APSGWrite(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A persistent change of the skin's model as the root widget relays it.
void APSGNotifyChanged(CAudioPluginSkinGUI& gui)
{
    dynamic_cast<Vantry::Core::INotify&>(gui.GetSkinWidget().GetChangedEvent()).Notify();
}

// Counts the notifications of an event while it lives.
class CAPSGCounter
{
public:
    explicit CAPSGCounter(Vantry::Core::IEventProvider& event) : m_pEvent(&event) { event.AddListener(&m_Command); }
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
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        AppKitTestResetModal();
        char pattern[] = "/tmp/skinguiXXXXXX";
        root = ::mkdtemp(pattern);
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
        pGUI->GetSkinWidget().SetShowReport(false);
        window = AppKitTest::NewWindow(CGRectMake(0, 0, 300, 200));
    }
    void TearDown() override
    {
        pGUI.reset();
        if (window)
            AppKitTest::Msg(window, "close");
        window = nil;
        AppKitTestResetModal();
        std::error_code ignored;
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
    void ConnectAndOpen(bool expectOpen = true)
    {
        pGUI->Connect(&record);
        EXPECT_EQ(pGUI->Open(Parent()), expectOpen);
    }
    // The error boxes shown, by their text.
    std::vector<std::string> ErrorTexts() const
    {
        std::vector<std::string> texts;
        for (const AppKitModalRecord& modal : AppKitTestModalRecords())
            if (modal.kind == AppKitModalKind::Alert && modal.messageText == "Error")
                texts.push_back(modal.informativeText);
        return texts;
    }
    std::vector<std::string> PanelTitles() const
    {
        std::vector<std::string> titles;
        for (const AppKitModalRecord& modal : AppKitTestModalRecords())
            if (modal.kind == AppKitModalKind::Panel)
                titles.push_back(modal.messageText);
        return titles;
    }

    std::string root;
    std::string factoryDefault;
    std::unique_ptr<Vantry::Audio::Plugin::CAudioPluginDllFilePaths> pPaths;
    std::unique_ptr<Vantry::Audio::Plugin::CAudioPluginDefaultSettings> pSettings;
    Vantry::Audio::Plugin::CGUIConnections record;
    std::unique_ptr<CAudioPluginSkinGUI> pGUI;
    id window = nil;
};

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
    EXPECT_EQ(AppKitTest::Msg<id>(reinterpret_cast<id>(pGUI->GetNativeView()), "superview"),
              reinterpret_cast<id>(Parent()));
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedPath(), factoryDefault);
    EXPECT_TRUE(pGUI->UsesDefaultSkin());
    EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(AudioPluginSkinGUI, ReopeningWithTheSameSkinAndScaleDoesNotReload)
{
    APSGWrite(factoryDefault, kAPSGGainSkin);
    ConnectAndOpen();
    Vantry::AppEngine::CSkinModel& model = pGUI->GetSkinWidget().GetSkinData().GetSkinModel();
    auto* pGain = Vantry::AppEngine::FindParamById(model.GetObjects(), "gain", false);
    ASSERT_NE(pGain, nullptr);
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
        pGUI = std::make_unique<CAudioPluginSkinGUI>();
        pGUI->GetSkinWidget().SetShowReport(false);
        APSGWrite(factoryDefault, c.factoryGood ? kAPSGGoodSkin : kAPSGBrokenSkin);
        const std::string global = std::string(pPaths->GetUserSkinsPath()) + "/global.xml";
        std::filesystem::remove(global);
        if (c.pGlobalText != nullptr)
            APSGWrite(global, c.pGlobalText);
        pSettings->SetSkinFile(global.c_str());
        const std::string preset = root + "/preset.xml";
        std::filesystem::remove(preset);
        if (c.pPresetText != nullptr)
            APSGWrite(preset, c.pPresetText);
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
        EXPECT_EQ(opened, pGUI->GetNativeView() != nullptr);
        EXPECT_EQ(std::string(pGUI->GetSkinWidget().GetLoadedPath()), expected);
        EXPECT_EQ(pGUI->UsesDefaultSkin(), c.expectUseDefault);
        EXPECT_EQ(ErrorTexts(), c.errors);
        EXPECT_EQ(PanelTitles(), c.panels);
        pGUI.reset();
    }
}

TEST_F(AudioPluginSkinGUI, AChosenSkinBecomesTheGlobalSkin)
{
    const std::string broken = Skin("broken.xml", kAPSGBrokenSkin);
    const std::string chosen = Skin("chosen.xml", kAPSGGoodSkin);
    pSettings->SetSkinFile(broken.c_str());
    AppKitTestScriptPanelPath(chosen);
    ConnectAndOpen();
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedPath(), chosen);
    EXPECT_EQ(PanelTitles(), std::vector<std::string>{"Choose global skin"});
    std::unique_ptr<char[]> pStored(pSettings->GetSkinFile());
    EXPECT_EQ(std::string(pStored.get()), chosen);
    EXPECT_TRUE(std::filesystem::exists(pPaths->GetGlobalSettingsFilePath()));
}

TEST_F(AudioPluginSkinGUI, HostScaleChangesGiveOneReloadAtTheLastScale)
{
    ConnectAndOpen();
    pGUI->SetScaleFactor(1.5);
    pGUI->SetScaleFactor(2.0);
    pGUI->SetScaleFactor(1.25);
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedZoom(), 1.0);
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(pGUI->GetSkinWidget().GetLoadedZoom(), 1.25);
    EXPECT_TRUE(pGUI->GetSkinWidget().IsSkinLoaded(factoryDefault.c_str(), 1.25));
}

TEST_F(AudioPluginSkinGUI, PostsMadeBeforeDestructionRunNothing)
{
    ConnectAndOpen();
    pGUI->SetScaleFactor(2.0);
    pGUI->BeginStateLoad();
    pGUI.reset();
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    SUCCEED();
}

TEST_F(AudioPluginSkinGUI, ModifiedFlagFollowsGesturesButNotTheEditorsPresetLoads)
{
    APSGWrite(factoryDefault, kAPSGGainSkin);
    ConnectAndOpen();
    CAPSGCounter modified(pGUI->GetModifiedChangedEvent());
    CAPSGCounter changed(pGUI->GetModelChangedEvent());
    Vantry::AppEngine::CGUISkinData& data = pGUI->GetSkinWidget().GetSkinData();

    APSGNotifyChanged(*pGUI);
    EXPECT_FALSE(pGUI->IsPresetModified());
    EXPECT_EQ(changed.count, 1);

    pGUI->RunPresetLoad(
        [&]
        {
            APSGNotifyChanged(*pGUI);
            return true;
        });
    EXPECT_FALSE(pGUI->IsPresetModified());

    data.BeginCapture();
    APSGNotifyChanged(*pGUI);
    APSGNotifyChanged(*pGUI);
    data.EndCapture();
    EXPECT_TRUE(pGUI->IsPresetModified());
    EXPECT_EQ(modified.count, 1);
    // The preset load's own change notification counts too.
    EXPECT_EQ(changed.count, 5);
}

TEST_F(AudioPluginSkinGUI, ConnectingCopiesTheRecordAndNullEmptiesIt)
{
    record.SetFormatName(std::string(300, 'F').c_str());
    pGUI->Connect(&record);
    EXPECT_EQ(std::string(pGUI->GetConnections().GetFormatName()), std::string(255, 'F'));
    EXPECT_EQ(pGUI->GetConnections().GetDefaultSettings(), pSettings.get());
    EXPECT_EQ(pGUI->GetSkinFile(), factoryDefault);
    ASSERT_TRUE(pGUI->Open(Parent()));
    pGUI->Connect(nullptr);
    EXPECT_EQ(pGUI->GetNativeView(), nullptr);
    EXPECT_STREQ(pGUI->GetSkinWidget().GetLoadedPath(), "");
    EXPECT_STREQ(pGUI->GetConnections().GetFormatName(), "");
    EXPECT_EQ(pGUI->GetConnections().GetDefaultSettings(), nullptr);
}

TEST_F(AudioPluginSkinGUI, FactoryDataAndUserSkinsAreTheTrustedSkinFolders)
{
    const std::string factorySkin = Skin("trusted.xml", kAPSGGoodSkin);
    const std::string userSkin = std::string(pPaths->GetUserSkinsPath()) + "/mine.xml";
    APSGWrite(userSkin, kAPSGGoodSkin);
    const std::string elsewhere = root + "/elsewhere.xml";
    APSGWrite(elsewhere, kAPSGGoodSkin);
    const Vantry::AppEngine::CGUISkinData& data = pGUI->GetSkinWidget().GetSkinData();
    EXPECT_FALSE(data.IsTrustedFile(factorySkin.c_str()));
    pGUI->Connect(&record);
    EXPECT_TRUE(data.IsTrustedFile(factorySkin.c_str()));
    EXPECT_TRUE(data.IsTrustedFile(userSkin.c_str()));
    EXPECT_FALSE(data.IsTrustedFile(elsewhere.c_str()));
    pGUI->Connect(&record);
    EXPECT_EQ(data.GetTrustedRoots().size(), 2u);
}

TEST_F(AudioPluginSkinGUI, TheProductHookMakesOneEditorPerCall)
{
    std::unique_ptr<Vantry::Audio::Plugin::IPluginGUI> pFirst(Vantry::Audio::Plugin::CreateProductGUI());
    std::unique_ptr<Vantry::Audio::Plugin::IPluginGUI> pSecond(Vantry::Audio::Plugin::CreateProductGUI());
    ASSERT_NE(dynamic_cast<CAudioPluginSkinGUI*>(pFirst.get()), nullptr);
    ASSERT_NE(dynamic_cast<CAudioPluginSkinGUI*>(pSecond.get()), nullptr);
    EXPECT_NE(pFirst.get(), pSecond.get());
}

} // namespace AudioPluginSkinGUITest

// The product's data files: its three model files load without errors as the plug-in loads them,
// instances of the analyser meet in the shared model's track slots, and the factory skin's
// buttons and labels reach the parameters and their MIDI menus.

#include <gtest/gtest.h>

#include "Platform/AUTestUnits.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginModel.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/PluginModelLoading.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageActionButton.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamButton.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Runtime/IDynamicObject.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "VantryExt/AUPlugin/AUPlugEntry.h"
#include "VantryExt/AUPlugin/CAUPlug.h"

#include "Support/AppKitTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Support/EventTestSupport.h"
#include "Support/LightWidgetTree.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <AppKit/AppKitTestHooks.h>
#include <CoreFoundation/CFRunLoopTestHooks.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace Objects = Vantry::DataModel::Objects;
using Vantry::AppEngine::ISkinModel;
using Vantry::Audio::Plugin::CAudioPluginModel;
using Vantry::Audio::Plugin::CGUIConnections;
using VantryExt::AUPlugin::CAUPlug;

const std::string kFactoryData = std::string(VANTRY_TESTS_DIR) + "/../Bundle/Resources/Morlin Multi data/";
constexpr int kSlots = 8;

// The product's factory data in the source tree; preferences in a folder of the test's own.
class CProductDataPaths : public Vantry::Audio::Plugin::CAudioPluginFilePathsBase
{
public:
    explicit CProductDataPaths(const fs::path& preferences)
    {
        m_Paths[eModelFile] = (kFactoryData + "Model/model.model").c_str();
        m_Paths[eSharedModelFile] = (kFactoryData + "Model/shared.model").c_str();
        m_Paths[eGlobalModelFile] = (kFactoryData + "Model/global.model").c_str();
        m_Paths[eFactoryData] = kFactoryData.c_str();
        m_Paths[eUserPreferences] = (preferences.string() + "/").c_str();
        m_Paths[eUserData] = (preferences.string() + "/").c_str();
    }
};

AudioComponent DataTestComponent()
{
    const AudioComponentDescription desc = AUTest::Description(kAudioUnitType_MusicEffect, AUTest::Code("MrMd"));
    if (AudioComponent found = AudioComponentFindNext(nullptr, &desc))
        return found;
    return AudioComponentRegister(&desc, CFSTR("Test analyser data"), 0x20302, AudioUnitPlugFactoryEntry);
}

std::string LogTexts(const Vantry::CoreUtilities::CMemMessageLog& log)
{
    std::string texts;
    for (const auto& entry : log.GetEntries())
        texts += std::to_string(entry.type) + ": " + entry.text.GetString() + "\n";
    return texts;
}

// One analyser instance whose plug-in model reads the product's model files.
struct STrack
{
    explicit STrack(const CGUIConnections& base, const Vantry::Audio::Plugin::IAudioPluginDataPath& paths)
    {
        record.CopyFrom(&base);
        record.pFilePaths = &paths;
        model.Connect(&record);
    }
    ~STrack() { model.Connect(nullptr); }

    CGUIConnections record;
    CAudioPluginModel model{nullptr};
};

class MorlinMultiData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(root / "prefs");
        paths = std::make_unique<CProductDataPaths>(root / "prefs");
        ASSERT_EQ(unit.status, noErr);
        base = &AUTest::Object<CAUPlug>(unit)->GetInternals().GetConnections();
    }

    std::unique_ptr<STrack> Open() { return std::make_unique<STrack>(*base, *paths); }

    static void RunOn(CAudioPluginModel&, const std::function<void()>& function)
    {
        TestSupport::CFunctionCommand command(function);
        Vantry::Audio::Plugin::CModelThreadHolder::Peek()->Invoke(&command, false);
    }
    static double Param(CAudioPluginModel& model, ISkinModel* pModel, const char* pId)
    {
        double value = -100.0;
        if (pModel == nullptr)
            return value;
        RunOn(model, [&] {
            if (auto* pParam = Vantry::Runtime::QueryInterfaceAs<Objects::IConstCaptureParam>(
                    pModel->GetObjects().FindObject(pId)))
                value = pParam->GetValue();
        });
        return value;
    }
    static std::string String(CAudioPluginModel& model, ISkinModel* pModel, const char* pId)
    {
        std::string text = "(none)";
        if (pModel == nullptr)
            return text;
        RunOn(model, [&] {
            if (auto* pString = Vantry::Runtime::QueryInterfaceAs<Objects::IConstCaptureString>(
                    pModel->GetObjects().FindObject(pId)))
                text = pString->GetValue() != nullptr ? pString->GetValue() : "";
        });
        return text;
    }
    static void SetString(CAudioPluginModel& model, ISkinModel* pModel, const char* pId, const char* pText)
    {
        RunOn(model, [&] {
            auto* pString = Vantry::Runtime::QueryInterfaceAs<Objects::ICaptureString>(pModel->GetObjects().FindObject(pId));
            ASSERT_NE(pString, nullptr);
            pString->SetValue(pText);
        });
    }
    static int Slot(STrack& track) { return static_cast<int>(Param(track.model, track.model.GetInstanceModel(), "my_slot")); }
    // The used flags of the shared model's slots.
    static std::vector<int> Used(STrack& track)
    {
        std::vector<int> used;
        for (int k = 0; k < kSlots; ++k)
            used.push_back(static_cast<int>(
                Param(track.model, track.model.GetSharedModel(), ("slot" + std::to_string(k) + ".used").c_str())));
        return used;
    }

    const TestSupport::CTemporaryFolder folder{"morlindata"};
    const fs::path root{folder.Path()};
    std::unique_ptr<CProductDataPaths> paths;
    AUTest::CUnit unit{DataTestComponent()};
    const CGUIConnections* base = nullptr;
};

} // namespace

// Each model file is parsed as the plug-in parses it, into a model with a message log that
// must stay free of errors (the plug-in drops a model with an error and shows nothing).
TEST_F(MorlinMultiData, TheModelFilesLoadWithoutErrors)
{
    CGUIConnections record;
    record.CopyFrom(base);
    record.pFilePaths = paths.get();
    CAudioPluginModel holder(nullptr);
    holder.Connect(&record);
    Vantry::System::CMessageLoopThread* pThread = Vantry::Audio::Plugin::CModelThreadHolder::Peek();
    ASSERT_NE(pThread, nullptr);
    RunOn(holder, [&] {
        const auto make = [&] {
            return std::make_unique<Vantry::AppEngine::CSkinModel>(&pThread->GetTimerSerializer(), pThread, nullptr,
                                                                   nullptr);
        };
        Vantry::CoreUtilities::CMemMessageLog sharedLog;
        Vantry::CoreUtilities::CMemMessageLog globalLog;
        Vantry::CoreUtilities::CMemMessageLog instanceLog;
        auto shared = make();
        auto global = make();
        auto instance = make();
        shared->SetMessageLog(&sharedLog);
        global->SetMessageLog(&globalLog);
        instance->SetMessageLog(&instanceLog);
        EXPECT_TRUE(Vantry::Audio::Plugin::LoadModelWithoutExports((kFactoryData + "Model/shared.model").c_str(),
                                                                   *shared, sharedLog, nullptr));
        EXPECT_EQ(sharedLog.GetCountOfType(Vantry::Core::IMessageLog::kError), 0) << LogTexts(sharedLog);
        EXPECT_TRUE(Vantry::Audio::Plugin::LoadModelWithoutExports((kFactoryData + "Model/global.model").c_str(),
                                                                   *global, globalLog, nullptr));
        EXPECT_EQ(globalLog.GetCountOfType(Vantry::Core::IMessageLog::kError), 0) << LogTexts(globalLog);
        EXPECT_TRUE(Vantry::Audio::Plugin::LoadPluginModel((kFactoryData + "Model/model.model").c_str(), *instance,
                                                           record, instanceLog, nullptr, nullptr, shared.get(),
                                                           global.get(), nullptr));
        EXPECT_EQ(instanceLog.GetCountOfType(Vantry::Core::IMessageLog::kError), 0) << LogTexts(instanceLog);
        instance.reset();
    });
    EXPECT_NE(holder.GetInstanceModel(), nullptr);
    EXPECT_NE(holder.GetSharedModel(), nullptr);
    EXPECT_NE(holder.GetGlobalModel(), nullptr);
    holder.Connect(nullptr);
}

// Tracks take the free slots in turn, name themselves after them and publish their average
// spectrum; a closed track gives its slot back, and a track beyond the slots holds none.
TEST_F(MorlinMultiData, TracksHoldOneSlotEachWhileTheyRun)
{
    std::vector<std::unique_ptr<STrack>> tracks;
    for (int k = 0; k < 3; ++k)
    {
        tracks.push_back(Open());
        ASSERT_NE(tracks.back()->model.GetInstanceModel(), nullptr);
        ASSERT_NE(tracks.back()->model.GetSharedModel(), nullptr);
        EXPECT_EQ(Slot(*tracks.back()), k);
        EXPECT_EQ(String(tracks.back()->model, tracks.back()->model.GetInstanceModel(), "track_name"),
                  "Track " + std::to_string(k + 1));
    }
    EXPECT_EQ(tracks[0]->model.GetSharedModel(), tracks[2]->model.GetSharedModel());
    EXPECT_EQ(Used(*tracks[0]), (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(String(tracks[0]->model, tracks[0]->model.GetSharedModel(), "slot2.name"), "Track 3");

    // The second track closes while the others run: its slot is free for the next track.
    tracks.erase(tracks.begin() + 1);
    EXPECT_EQ(Used(*tracks[0]), (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0}));
    tracks.push_back(Open());
    EXPECT_EQ(Slot(*tracks.back()), 1);

    // Beyond the slots a track runs without one.
    while (tracks.size() < kSlots)
        tracks.push_back(Open());
    EXPECT_EQ(Used(*tracks[0]), std::vector<int>(kSlots, 1));
    tracks.push_back(Open());
    EXPECT_EQ(Slot(*tracks.back()), -1);
    tracks.erase(tracks.begin() + 3);
    EXPECT_EQ(Slot(*tracks.back()), -1);
}

// A state read keeps the track's slot and its name, also when the state or preset holds no
// instance model; the project's state brings the name back.
TEST_F(MorlinMultiData, StateReadsKeepTheSlotAndTheName)
{
    auto first = Open();
    auto second = Open();
    ASSERT_EQ(Slot(*second), 1);
    SetString(second->model, second->model.GetInstanceModel(), "track_name", "Drums");
    Vantry::Serialization::CXmlDataObject project("Root");
    ASSERT_TRUE(second->model.Serialize(project));
    first.reset();

    SetString(second->model, second->model.GetInstanceModel(), "track_name", "Bass");
    Vantry::Containers::CNamedAttributes preset;
    preset.SetValue("ApplicativeContext", "Preset");
    Vantry::Serialization::CXmlDataObject empty("model");
    empty.SetContext(&preset);
    second->model.SetEnabled(false);
    EXPECT_TRUE(second->model.DeSerialize(empty));
    second->model.SetEnabled(true);
    EXPECT_EQ(Slot(*second), 1);
    EXPECT_EQ(String(second->model, second->model.GetInstanceModel(), "track_name"), "Bass");
    EXPECT_EQ(String(second->model, second->model.GetSharedModel(), "slot1.name"), "Bass");

    second->model.SetEnabled(false);
    EXPECT_TRUE(second->model.DeSerialize(project));
    second->model.SetEnabled(true);
    EXPECT_EQ(Slot(*second), 1);
    EXPECT_EQ(String(second->model, second->model.GetSharedModel(), "slot1.name"), "Drums");
    EXPECT_EQ(Used(*second), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0}));
}

// A track name past 1,024 bytes, set by a script or the editor or read from a state, is cut at
// the last whole character within the bound before it is published, with one line in the
// instance model's log.
TEST_F(MorlinMultiData, ALongTrackNameIsCutAtACharacterBoundaryWhereverItComesFrom)
{
    auto track = Open();
    ASSERT_EQ(Slot(*track), 0);
    // 20 MB of a three-byte character: 341 whole characters fit.
    std::string huge;
    for (std::size_t i = 0; i < 7000000; ++i)
        huge += "\xE2\x82\xAC";
    const std::string cut = huge.substr(0, 1023);
    SetString(track->model, track->model.GetInstanceModel(), "track_name", huge.c_str());
    EXPECT_EQ(String(track->model, track->model.GetInstanceModel(), "track_name"), cut);
    EXPECT_EQ(String(track->model, track->model.GetSharedModel(), "slot0.name"), cut);
    std::vector<std::string> log = track->model.GetInstanceModelLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("track_name"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("21000000 bytes"), std::string::npos) << log[0];
    // The same text again changes nothing and logs nothing.
    SetString(track->model, track->model.GetInstanceModel(), "track_name", huge.c_str());
    EXPECT_EQ(track->model.GetInstanceModelLog().size(), 1u);

    // A state naming the track at length.
    SetString(track->model, track->model.GetInstanceModel(), "track_name", "Drums");
    Vantry::Serialization::CXmlDataObject project("Root");
    ASSERT_TRUE(track->model.Serialize(project));
    char* pText = nullptr;
    ASSERT_TRUE(project.SaveToString(pText));
    std::string text(pText);
    delete[] pText;
    const std::size_t at = text.find("Drums");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 5, std::string(5000, 'x'));
    Vantry::Serialization::CXmlDataObject crafted("Root");
    ASSERT_TRUE(crafted.LoadFromString(text.c_str()));
    track->model.SetEnabled(false);
    EXPECT_TRUE(track->model.DeSerialize(crafted));
    track->model.SetEnabled(true);
    EXPECT_EQ(String(track->model, track->model.GetInstanceModel(), "track_name"), std::string(1024, 'x'));
    EXPECT_EQ(String(track->model, track->model.GetSharedModel(), "slot0.name"), std::string(1024, 'x'));
    log = track->model.GetInstanceModelLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find("5000 bytes"), std::string::npos) << log[1];
}

// The display choices of the global model are saved at each change into the user's preferences
// folder and read again when the next instance makes the model anew; an unreadable file leaves
// the defaults.
TEST_F(MorlinMultiData, GlobalChoicesOutliveTheInstances)
{
    const fs::path state = root / "prefs" / "prefs.xml";
    {
        auto track = Open();
        ISkinModel* pGlobal = track->model.GetGlobalModel();
        ASSERT_NE(pGlobal, nullptr);
        EXPECT_EQ(Param(track->model, pGlobal, "show_others"), 1.0);
        EXPECT_FALSE(fs::exists(state));
        RunOn(track->model, [&] {
            auto* pParam = Vantry::Runtime::QueryInterfaceAs<Objects::ICaptureParam>(
                pGlobal->GetObjects().FindObject("show_others"));
            ASSERT_NE(pParam, nullptr);
            pParam->SetValue(0.0);
        });
        EXPECT_TRUE(fs::is_regular_file(state));
    }
    {
        auto track = Open();
        EXPECT_EQ(Param(track->model, track->model.GetGlobalModel(), "show_others"), 0.0);
        EXPECT_EQ(Param(track->model, track->model.GetGlobalModel(), "show_instant"), 1.0);
    }
    std::ofstream(state, std::ios::trunc) << "<Global><prefs";
    auto track = Open();
    ISkinModel* pGlobal = track->model.GetGlobalModel();
    ASSERT_NE(pGlobal, nullptr);
    EXPECT_EQ(Param(track->model, pGlobal, "show_others"), 1.0);
    // The next change writes the file whole again.
    RunOn(track->model, [&] {
        auto* pParam = Vantry::Runtime::QueryInterfaceAs<Objects::ICaptureParam>(pGlobal->GetObjects().FindObject("show_max"));
        ASSERT_NE(pParam, nullptr);
        pParam->SetValue(0.0);
    });
    Vantry::Serialization::CXmlDataObject written("Global");
    EXPECT_TRUE(written.LoadFile(state.c_str()));
}

// The factory skin over a track: a click on a reset button steps its parameter once and leaves
// the button unpushed (it shows no state), and a right click on the label of each of the
// fourteen parameters opens that control's MIDI learn and automation menu (a left click too).
TEST_F(MorlinMultiData, TheResetButtonsStepOnceAndEveryLabelOpensItsControlMenu)
{
    namespace Widgets = Vantry::DataModel::GUIWidgets;
    auto track = Open();
    CGUIConnections record;
    record.CopyFrom(&track->record);
    record.pPluginModel = &track->model;
    AppKitTestResetModal();
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, 1000, 600));
    {
        Vantry::Audio::Plugin::CAudioPluginSkinGUI gui;
        gui.GetSkinWidget().SetShowReport(false);
        gui.Connect(&record);
        gui.SetPresetSkinFile((kFactoryData + "Skins/default.xml").c_str());
        ASSERT_TRUE(gui.Open(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))));
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        id host = reinterpret_cast<id>(gui.GetSkinWidget().GetNativeHandle());
        const double height = AppKitTest::MsgRect(host, "frame").size.height;
        // The middle of a widget, in the host view's coordinates (which run up).
        const auto middle = [height](Vantry::GUI::CLightWidget& widget) {
            const Vantry::Core::C2DPoint at = widget.GetAbsolutePosition();
            const Vantry::Core::C2DSize size = widget.GetSize();
            return CGPointMake(static_cast<double>(at.GetX()) + size.GetWidth() / 2.0,
                               height - (static_cast<double>(at.GetY()) + size.GetHeight() / 2.0));
        };

        std::vector<Widgets::CGUIInvisibleParamButton*> buttons;
        TestSupport::CollectLightWidgets(gui.GetSkinWidget().GetHeld(), buttons);
        ASSERT_EQ(buttons.size(), 2u);
        const char* const names[] = {"Reset Peak", "Reset Average"};
        for (size_t b = 0; b < buttons.size(); ++b)
        {
            Vantry::DataModel::Objects::ICaptureParam* pParam = buttons[b]->GetControl().GetParam();
            ASSERT_NE(pParam, nullptr);
            EXPECT_STREQ(pParam->GetInfo().GetName(), names[b]);
            EventTest::Mouse(host, NSEventTypeMouseMoved, middle(*buttons[b]));
            for (const double expected : {1.0, 0.0, 1.0})
            {
                EventTest::Click(host, middle(*buttons[b]));
                CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
                EXPECT_EQ(pParam->GetValue(), expected) << names[b];
                EXPECT_FALSE(buttons[b]->GetPushableState().IsPushed()) << names[b];
            }
        }

        std::vector<Widgets::CGUIInvisibleActionButton*> labels;
        TestSupport::CollectLightWidgets(gui.GetSkinWidget().GetHeld(), labels);
        ASSERT_EQ(labels.size(), 14u);
        for (size_t k = 0; k < labels.size(); ++k)
        {
            SCOPED_TRACE(k);
            EXPECT_NE(labels[k]->GetActionControl().GetAction(), nullptr);
            EXPECT_EQ(labels[k]->GetRightActionControl().GetAction(), labels[k]->GetActionControl().GetAction());
            const size_t before = AppKitTestModalRecords().size();
            AppKitTestScriptMenuDismissal();
            EventTest::Mouse(host, NSEventTypeMouseMoved, middle(*labels[k]));
            EventTest::Click(host, middle(*labels[k]), 1, 0,
                             k % 2 == 0 ? NSEventTypeRightMouseDown : NSEventTypeLeftMouseDown);
            CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
            const auto records = AppKitTestModalRecords();
            ASSERT_EQ(records.size(), before + 1);
            ASSERT_FALSE(records.back().menuItems.empty());
            EXPECT_EQ(records.back().menuItems[0].title, "MIDI Learn");
        }
        gui.Connect(nullptr);
    }
    AppKitTest::Msg(window, "close");
    AppKitTestResetModal();
}

// The bundle's About skin shows the product's name, version and legal notice, at both scales.
TEST(MorlinMultiAboutBox, MatchesItsReferences)
{
    const int seen =
        SceneChecks::CheckScenes("product-about-box", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
            EXPECT_TRUE(PictureCompare::MatchesReference(window, "PluginsFilters", scene.name, {8, 20}));
        });
    EXPECT_EQ(seen, 2);
}

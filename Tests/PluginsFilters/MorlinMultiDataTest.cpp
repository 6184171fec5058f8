// The product's data files: its three model files load without errors as the plug-in loads them,
// and instances of the analyser meet in the shared model's track slots.

#include <gtest/gtest.h>

#include "Platform/AUTestUnits.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginModel.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/PluginModelLoading.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Runtime/IDynamicObject.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "VantryExt/AUPlugin/AUPlugEntry.h"
#include "VantryExt/AUPlugin/CAUPlug.h"

#include "Support/CommandTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The bundle's About skin shows the product's name, version and legal notice, at both scales.
TEST(MorlinMultiAboutBox, MatchesItsReferences)
{
    const int seen =
        SceneChecks::CheckScenes("product-about-box", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
            EXPECT_TRUE(PictureCompare::MatchesReference(window, "PluginsFilters", scene.name, {8, 20}));
        });
    EXPECT_EQ(seen, 2);
}

/*
 * These tests cover the shared, global and instance models that a CAudioPluginModel loads from
 * files: how long they live, how their state is saved and restored, and how their objects reach
 * other models, editors and custom property values. The fixture writes model files to a temporary
 * folder, and Open connects a new model through a record that points at those paths, so files must
 * be written before Open. CountingHook logs loads by path and thread, which tells a reused model
 * from one parsed again. Params are touched through RunOnModelThread, which needs a live model
 * thread, kept by an open model or a CModelThreadHolder.
 */
#include "AnalyserSineTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "HostConnectionsTestSupport.h"
#include "PluginInternalsTestSupport.h"
#include "Serialization/TestDataStream.h"
#include "Support/CommandTestSupport.h"
#include "Support/FileSizeLimit.h"
#include "Support/HeldThreadInvoker.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginCustomPropertyInit.h"
#include "Vantry/Audio/Plugin/CAudioPluginModel.h"
#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/EditorModelProxies.h"
#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/Runtime/NamedObjectsFactoryTypeInfo.h"
#include "Vantry/Audio/Plugin/PluginModelLoading.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Containers/TakeIteratorTexts.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Runtime/IDynamicObject.h"
#include "Vantry/Serialization/CEmptyDataObject.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <map>
#include <vector>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

using namespace Vantry::Audio::Plugin;
using TestSupport::CFunctionCommand;
using Vantry::AppEngine::ISkinModel;
namespace fs = std::filesystem;
namespace Objects = Vantry::DataModel::Objects;

namespace {

// Data paths below a temporary folder: factory files in "factory/", user data in "user/",
// preferences in "prefs/".
class CTestDataPaths : public CAudioPluginFilePathsBase
{
public:
    // The folder entries end in a slash because file names are appended directly, as in
    // "$PLUGIN_DATA_PATH$part.xml".
    explicit CTestDataPaths(const fs::path& root)
    {
        const std::string factory = (root / "factory").string() + "/";
        m_Paths[eModelFile] = (factory + "model.model").c_str();
        m_Paths[eSharedModelFile] = (factory + "shared.model").c_str();
        m_Paths[eGlobalModelFile] = (factory + "global.model").c_str();
        m_Paths[eFactoryData] = factory.c_str();
        m_Paths[eUserData] = ((root / "user").string() + "/").c_str();
        m_Paths[eUserPreferences] = ((root / "prefs").string() + "/").c_str();
    }
};

// The model factory hook's calls by model file path, with the threads they ran on.
struct SHookLog
{
    // The hook writes on the model thread while tests read from their own, so the calls and
    // threads are guarded by this lock.
    std::mutex lock;
    std::map<std::string, int> calls;
    std::set<std::thread::id> threads;

    static SHookLog& Get()
    {
        static SHookLog s_Log;
        return s_Log;
    }
    // Looking up a path that was never loaded inserts it with 0, so the caller gets a plain zero.
    int Calls(const std::string& path)
    {
        const std::lock_guard guard(lock);
        return calls[path];
    }
};

// The hook is a plain function without a context argument, so it can only reach its log through
// the static SHookLog::Get.
void CountingHook(Vantry::AppEngine::ICustomAppModel*, const char* pPath)
{
    SHookLog& log = SHookLog::Get();
    const std::lock_guard guard(log.lock);
    ++log.calls[pPath];
    log.threads.insert(std::this_thread::get_id());
}

// Callers capture locals by reference and read them as soon as this returns, and the command
// itself lives on this stack, so the invoke has to finish the function before returning. Without a
// model thread the assertion fails and leaves only this helper: the function is not run, and the
// calling test continues.
void RunOnModelThread(const std::function<void()>& function)
{
    CFunctionCommand command(function);
    ASSERT_NE(nullptr, CModelThreadHolder::Peek());
    CModelThreadHolder::Peek()->Invoke(&command, false);
}

// A file that is missing or can't be opened gives an empty string, so callers that compare
// contents should first check for text.
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class PluginModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = m_TemporaryFolder.Path();
        // The "prefs" folder is not created here, so saving the global state has to create it.
        fs::create_directories(root / "factory");
        fs::create_directories(root / "user");
        pPaths = std::make_unique<CTestDataPaths>(root);
        // The record holds a plain pointer to the paths, so they must stay alive while a model is
        // connected through it.
        record.pFilePaths = pPaths.get();
        {
            // The log is shared by the whole process, so counts from an earlier test would
            // otherwise add to this one's.
            const std::lock_guard guard(SHookLog::Get().lock);
            SHookLog::Get().calls.clear();
            SHookLog::Get().threads.clear();
        }
    }
    // The owner's permissions are restored first, since a folder without them could not be
    // emptied. The error code overloads keep a missing "prefs" folder from throwing.
    void TearDown() override
    {
        std::error_code error;
        fs::permissions(root / "prefs", fs::perms::owner_all, fs::perm_options::replace, error);
        fs::remove_all(root, error);
    }

    // The stream is a temporary, closed at the end of the statement, so the whole text is on disk
    // before a following Open. Writing the same name again replaces the file.
    void WriteFactory(const char* pName, const std::string& text)
    {
        std::ofstream(root / "factory" / pName) << text;
    }
    std::string FactoryPath(const char* pName) const { return (root / "factory" / pName).string(); }

    std::unique_ptr<CAudioPluginModel> Open()
    {
        auto pModel = std::make_unique<CAudioPluginModel>(&CountingHook);
        pModel->Connect(&record);
        return pModel;
    }

    // The value of the param of that id in the model, read on the model thread.
    static double ParamValue(ISkinModel* pModel, const char* pId)
    {
        // A param that is not found leaves -1, which fails a comparison with the non-negative
        // values the tests expect.
        double value = -1.0;
        RunOnModelThread([&] {
            auto* pParam = Vantry::Runtime::QueryInterfaceAs<Objects::ICaptureParam>(
                pModel->GetObjects().FindObject(pId));
            if (pParam != nullptr)
                value = pParam->GetValue();
        });
        return value;
    }
    static void SetParam(ISkinModel* pModel, const char* pId, double value)
    {
        RunOnModelThread([&] {
            auto* pParam = Vantry::Runtime::QueryInterfaceAs<Objects::ICaptureParam>(
                pModel->GetObjects().FindObject(pId));
            // This assertion leaves only the lambda, so a missing param marks the test as failed
            // but does not stop it.
            ASSERT_NE(nullptr, pParam);
            pParam->SetValue(value);
        });
    }

    TestSupport::CTemporaryFolder m_TemporaryFolder{"pluginmodel"};
    fs::path root;
    std::unique_ptr<CTestDataPaths> pPaths;
    CGUIConnections record;
};

// The model's name and the id together make the name under which others see the exposed param:
// "S.x".
constexpr const char* kSharedModel = R"(<MODEL id="S"><PARAM id="x" max="10" exposed="1"/></MODEL>)";

} // namespace

TEST_F(PluginModelTest, SharedModelIsParsedOnceAndLivesWhileAnInstanceHoldsIt)
{
    WriteFactory("shared.model", kSharedModel);
    const std::string path = FactoryPath("shared.model");
    auto first = Open();
    auto second = Open();
    ASSERT_NE(nullptr, first->GetSharedModel());
    // Both instances get the same object, and the hook count of 1 shows that the second did not
    // parse the file again.
    EXPECT_EQ(first->GetSharedModel(), second->GetSharedModel());
    EXPECT_EQ(1, SHookLog::Get().Calls(path));
    EXPECT_STREQ("S", first->GetSharedModel()->GetName());

    first.reset();
    // Closing the first instance must not take the model from the second, which still holds it.
    ASSERT_NE(nullptr, second->GetSharedModel());
    EXPECT_DOUBLE_EQ(0.0, ParamValue(second->GetSharedModel(), "x"));
    second.reset();
    // Closing the last instance ends the model thread and empties the registry, so the third
    // instance below has to parse the file again, which brings the count to 2.
    EXPECT_EQ(nullptr, CModelThreadHolder::Peek());
    EXPECT_EQ(0, CAudioPluginModel::GetSharedModelsCount());

    auto third = Open();
    EXPECT_NE(nullptr, third->GetSharedModel());
    EXPECT_EQ(2, SHookLog::Get().Calls(path));
}

TEST_F(PluginModelTest, ConnectingAgainKeepsSharedAndGlobalModelsAndRebuildsTheInstanceModel)
{
    WriteFactory("shared.model", kSharedModel);
    WriteFactory("global.model", R"(<MODEL><PARAM id="g" persistent="1"/></MODEL>)");
    WriteFactory("model.model", R"(<MODEL><PARAM id="p"/></MODEL>)");
    auto model = Open();
    ISkinModel* pShared = model->GetSharedModel();
    ISkinModel* pGlobal = model->GetGlobalModel();
    ASSERT_NE(nullptr, pShared);
    ASSERT_NE(nullptr, pGlobal);
    ASSERT_NE(nullptr, model->GetInstanceModel());
    model->Connect(&record);
    EXPECT_EQ(pShared, model->GetSharedModel());
    EXPECT_EQ(pGlobal, model->GetGlobalModel());
    EXPECT_NE(nullptr, model->GetInstanceModel());
    // The count of loads proves the rebuild. Comparing instance model pointers would not, because
    // a new object may be given the old one's address.
    EXPECT_EQ(2, SHookLog::Get().Calls(FactoryPath("model.model")));
    EXPECT_EQ(1, SHookLog::Get().Calls(FactoryPath("shared.model")));
    EXPECT_EQ(1, SHookLog::Get().Calls(FactoryPath("global.model")));

    // Connecting to no record drops all three models, including the shared and global ones that
    // survived the second Connect.
    model->Connect(nullptr);
    EXPECT_EQ(nullptr, model->GetInstanceModel());
    EXPECT_EQ(nullptr, model->GetSharedModel());
    EXPECT_EQ(nullptr, model->GetGlobalModel());
}

TEST_F(PluginModelTest, InstanceModelWithAnErrorIsDropped)
{
    // The first text repeats an id and the second never closes its elements. Either error discards
    // the whole instance model.
    for (const char* pText : {R"(<MODEL><PARAM id="a"/><PARAM id="a"/></MODEL>)", R"(<MODEL><PARAM id="a">)"})
    {
        SCOPED_TRACE(pText);
        WriteFactory("model.model", pText);
        auto model = Open();
        EXPECT_EQ(nullptr, model->GetInstanceModel());
        EXPECT_TRUE(model->IsEnabled());
        // Without an instance model there is nothing to disable, so the call has no effect and the
        // state still reads as enabled.
        model->SetEnabled(false);
        EXPECT_TRUE(model->IsEnabled());
        Vantry::Serialization::CXmlDataObject document("Root");
        EXPECT_TRUE(model->Serialize(document));
        char* pText2 = nullptr;
        ASSERT_TRUE(document.SaveToString(pText2));
        // Serialize still succeeds, but writes no entry under the default key "model".
        EXPECT_EQ(nullptr, std::strstr(pText2, "model"));
        // SaveToString hands over an array that the caller must free with delete[].
        delete[] pText2;
    }
}

TEST_F(PluginModelTest, GlobalModelWithWarningsIsKeptAndOneWithAnErrorIsTriedAgain)
{
    WriteFactory("global.model", R"(<MODEL><UNKNOWN_ELEMENT/><PARAM id="g"/></MODEL>)");
    // The model returned by Open is a temporary that goes at the end of this statement and takes
    // the global model with it, so the next Open reads the new file.
    EXPECT_NE(nullptr, Open()->GetGlobalModel());

    WriteFactory("global.model", R"(<MODEL><PARAM id="g" persistent="1"/><PARAM id="g" persistent="1"/></MODEL>)");
    auto first = Open();
    EXPECT_EQ(nullptr, first->GetGlobalModel());
    auto second = Open();
    EXPECT_EQ(nullptr, second->GetGlobalModel());
    // One load of the first file and two of the broken one: a model that failed is not registered,
    // so the second instance tries it again although the first is still open.
    EXPECT_EQ(3, SHookLog::Get().Calls(FactoryPath("global.model")));
    // Both instances are still open here, so the count is read on the model thread.
    RunOnModelThread([] { EXPECT_EQ(0, CAudioPluginModel::GetSharedModelsCount()); });
}

TEST_F(PluginModelTest, GlobalStateFileFollowsTheModelName)
{
    struct SCase
    {
        const char* pName;
        const char* pFile;
        const char* pChild;
    };
    // A usable name gives both the file and the element inside it. Without a name, or with one
    // that contains a path, the model file's own name is used instead.
    for (const SCase& c : {SCase{"G", "G.xml", "G"}, SCase{nullptr, "global.model.xml", "global.model"},
                           SCase{"../x", "global.model.xml", "global.model"}})
    {
        SCOPED_TRACE(c.pFile);
        // Without this, a state file left by the previous case could satisfy the checks of this
        // one.
        fs::remove_all(root / "prefs");
        const std::string id = c.pName != nullptr ? std::string(" id=\"") + c.pName + "\"" : "";
        WriteFactory("global.model", "<MODEL" + id + R"(><PARAM id="g" max="10" persistent="1"/></MODEL>)");
        {
            auto model = Open();
            ASSERT_NE(nullptr, model->GetGlobalModel());
            SetParam(model->GetGlobalModel(), "g", 7.0);
        }
        // This is where "../x" would have landed if it had been joined to the "prefs" folder.
        EXPECT_FALSE(fs::exists(root / "x.xml"));
        Vantry::Serialization::CXmlDataObject document("Global");
        ASSERT_TRUE(document.LoadFile((root / "prefs" / c.pFile).string().c_str()));
        const std::string text = ReadText(root / "prefs" / c.pFile);
        EXPECT_NE(std::string::npos, text.find("<Global")) << text;
        EXPECT_NE(std::string::npos, text.find(std::string("<") + c.pChild)) << text;

        // A new process: the registry is empty, the state is read back.
        auto model = Open();
        ASSERT_NE(nullptr, model->GetGlobalModel());
        EXPECT_DOUBLE_EQ(7.0, ParamValue(model->GetGlobalModel(), "g"));
    }
}

TEST_F(PluginModelTest, FailedGlobalSaveKeepsThePreviousFileWhole)
{
    WriteFactory("global.model", R"(<MODEL id="G"><PARAM id="g" max="10" persistent="1"/></MODEL>)");
    auto model = Open();
    ASSERT_NE(nullptr, model->GetGlobalModel());
    SetParam(model->GetGlobalModel(), "g", 3.0);
    const fs::path state = root / "prefs" / "G.xml";
    // The file is read while the model is still open, so the change above must already have been
    // saved. The check for text matters because a missing file also reads as empty.
    const std::string before = ReadText(state);
    ASSERT_FALSE(before.empty());

    // The disk is full: the save fails half-way through the temporary file.
    {
        // The limit applies only within this block, so the later change to 5 can be written in
        // full.
        const TestSupport::CFileSizeLimit full(32);
        SetParam(model->GetGlobalModel(), "g", 4.0);
    }
    // The old contents survive only if a save writes to another file first and replaces "G.xml"
    // once the new one is complete.
    EXPECT_EQ(before, ReadText(state));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / "prefs"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::count(names.begin(), names.end(), "G.xml"), 1);
    // Searching backwards from position 0 can match only at the start, so this catches names that
    // begin with "G.xml." but not "G.xml" itself.
    for (const std::string& name : names)
        EXPECT_EQ(name.rfind("G.xml.", 0), std::string::npos) << "temporary file left: " << name;

    // The next change tries again.
    SetParam(model->GetGlobalModel(), "g", 5.0);
    EXPECT_NE(before, ReadText(state));
}

TEST_F(PluginModelTest, InstanceModelStateIsWrittenUnderItsName)
{
    for (const char* pName : {"m", ""})
    {
        SCOPED_TRACE(pName);
        // The state's key is the model's id, or "model" when it has none.
        const std::string key = *pName != '\0' ? pName : "model";
        const std::string id = *pName != '\0' ? std::string(" id=\"") + pName + "\"" : "";
        WriteFactory("model.model", "<MODEL" + id + R"(><PARAM id="p" max="10" persistent="1"/></MODEL>)");
        // A global model is loaded as well, to show that its state is left out of what the
        // instance writes: no "<G" may appear below.
        WriteFactory("global.model", R"(<MODEL id="G"><PARAM id="g" persistent="1"/></MODEL>)");
        auto model = Open();
        ASSERT_NE(nullptr, model->GetInstanceModel());
        SetParam(model->GetInstanceModel(), "p", 6.0);

        Vantry::Serialization::CXmlDataObject document("Root");
        EXPECT_TRUE(model->Serialize(document));
        char* pText = nullptr;
        ASSERT_TRUE(document.SaveToString(pText));
        const std::string text = pText;
        delete[] pText;
        EXPECT_NE(std::string::npos, text.find("<" + key)) << text;
        EXPECT_EQ(std::string::npos, text.find("<G")) << text;

        // Moving the param away from the saved 6 makes the following read prove that it restores
        // the value.
        SetParam(model->GetInstanceModel(), "p", 2.0);
        EXPECT_TRUE(model->DeSerialize(document));
        EXPECT_DOUBLE_EQ(6.0, ParamValue(model->GetInstanceModel(), "p"));

        // An incremental stream without the model's key means "no change", so 6 stays. The
        // complete document further down lacks the key too, but there it means "default", so the
        // param returns to 0.
        VantryTest::TestDataStream incremental(true);
        EXPECT_TRUE(model->DeSerialize(incremental));
        EXPECT_DOUBLE_EQ(6.0, ParamValue(model->GetInstanceModel(), "p"));

        Vantry::Serialization::CXmlDataObject complete("Root");
        EXPECT_TRUE(model->DeSerialize(complete));
        EXPECT_DOUBLE_EQ(0.0, ParamValue(model->GetInstanceModel(), "p"));
    }
}

// A complete state without the instance model's key (a preset without "model", or with an
// empty one) resets only the persistent objects that the read's context loads.
TEST_F(PluginModelTest, StateWithoutTheInstanceModelKeepsObjectsItsContextMustNotLoad)
{
    // Only "name" carries a persistence context, and it excludes Preset. The param has none, so a
    // preset read resets it.
    WriteFactory("model.model", R"(<MODEL><PARAM id="p" max="10" persistent="1"/>
        <STRING id="name" default="" persistent="1" persistence_context="-Preset;Init"/></MODEL>)");
    auto model = Open();
    ISkinModel* pInstance = model->GetInstanceModel();
    ASSERT_NE(nullptr, pInstance);
    const auto setName = [&](const char* pText) {
        RunOnModelThread([&] {
            auto* pString = Vantry::Runtime::QueryInterfaceAs<Objects::ICaptureString>(
                pInstance->GetObjects().FindObject("name"));
            ASSERT_NE(nullptr, pString);
            pString->SetValue(pText);
        });
    };
    // The text is copied on the model thread, so no pointer to the object's string is used outside
    // it. A null value comes back as an empty string.
    const auto name = [&] {
        std::string text;
        RunOnModelThread([&] {
            auto* pString = Vantry::Runtime::QueryInterfaceAs<Objects::ICaptureString>(
                pInstance->GetObjects().FindObject("name"));
            if (pString != nullptr && pString->GetValue() != nullptr)
                text = pString->GetValue();
        });
        return text;
    };

    Vantry::Containers::CNamedAttributes preset;
    preset.SetValue("ApplicativeContext", "Preset");
    // Both streams carry the Preset context by pointer: this one has no data at all, the other has
    // a model element with nothing in it. The two must be treated alike.
    Vantry::Serialization::CEmptyDataObject missing(false, &preset);
    Vantry::Serialization::CXmlDataObject empty("model");
    ASSERT_TRUE(empty.LoadFromString("<model/>"));
    empty.SetContext(&preset);
    const std::vector<std::pair<const char*, Vantry::Serialization::IReadDataStream*>> cases = {
        {"no model", &missing}, {"empty model", &empty}};
    for (const auto& [pCase, pStream] : cases)
    {
        SCOPED_TRACE(pCase);
        // Both objects leave their defaults before each case, so a reset of the param and an
        // untouched string can be told apart from doing nothing.
        SetParam(pInstance, "p", 6.0);
        setName("Drums");
        EXPECT_TRUE(model->DeSerialize(*pStream));
        EXPECT_DOUBLE_EQ(0.0, ParamValue(pInstance, "p"));
        EXPECT_EQ("Drums", name());
    }

    // Without a context every persistent object returns to its default.
    Vantry::Serialization::CXmlDataObject plain("Root");
    EXPECT_TRUE(model->DeSerialize(plain));
    EXPECT_EQ("", name());
}

TEST_F(PluginModelTest, ModelOperationsRunOnTheModelThread)
{
    WriteFactory("shared.model", kSharedModel);
    WriteFactory("global.model", R"(<MODEL id="G"/>)");
    WriteFactory("model.model", R"(<MODEL><PARAM id="p" persistent="1"/></MODEL>)");
    auto model = Open();
    std::thread::id modelThread;
    RunOnModelThread([&] { modelThread = std::this_thread::get_id(); });
    // The set has exactly one member, so the loads of all three files ran on the model thread and
    // none on the test's own.
    EXPECT_EQ(std::set<std::thread::id>{modelThread}, SHookLog::Get().threads);

    // Calls from the model thread itself run at once.
    RunOnModelThread([&] {
        // If these calls queued their work and waited for it, the model thread would be waiting
        // for itself and would never return.
        model->SetEnabled(true);
        EXPECT_TRUE(model->IsEnabled());
        VantryTest::TestDataStream stream;
        EXPECT_TRUE(model->Serialize(stream));
    });
    // The same call from another thread must have taken effect by the time IsEnabled is asked.
    // Here an instance model exists, so disabling works.
    model->SetEnabled(false);
    EXPECT_FALSE(model->IsEnabled());
    model.reset();
    EXPECT_EQ(nullptr, CModelThreadHolder::Peek());
}

TEST_F(PluginModelTest, SharedModelsExposedObjectsAreLinkedIntoTheInstanceModel)
{
    WriteFactory("shared.model", kSharedModel);
    // The link names the shared param by model name and id, which works because "x" is exposed.
    WriteFactory("model.model", R"(<MODEL><PARAM id="p" max="10"/><PARAM_LINK from="S.x" to="p"/></MODEL>)");
    auto model = Open();
    ASSERT_NE(nullptr, model->GetInstanceModel());
    SetParam(model->GetSharedModel(), "x", 4.0);
    // The write to the shared model must have reached the linked param by the next command on the
    // model thread.
    EXPECT_DOUBLE_EQ(4.0, ParamValue(model->GetInstanceModel(), "p"));
}

TEST_F(PluginModelTest, DocumentMayIncludeFactoryFilesFromTheUserFolder)
{
    WriteFactory("part.xml", R"(<PARAM id="included"/>)");
    pPaths = std::make_unique<CTestDataPaths>(root);
    // The define expands to the factory folder with its slash, so the include finds "part.xml"
    // there although the document itself lies in the user folder.
    std::ofstream(root / "user" / "model.model") << R"(<MODEL><INCLUDE file="$PLUGIN_DATA_PATH$part.xml"/></MODEL>)";
    // Only the instance model's path changes; the data path used by the include still names the
    // factory folder.
    struct CUserModelPaths : CTestDataPaths
    {
        explicit CUserModelPaths(const fs::path& r) : CTestDataPaths(r)
        {
            m_Paths[eModelFile] = ((r / "user").string() + "/model.model").c_str();
        }
    } paths(root);
    record.pFilePaths = &paths;
    // The model is declared after the local paths, so it is destroyed before them.
    auto model = Open();
    ASSERT_NE(nullptr, model->GetInstanceModel());
    RunOnModelThread([&] { EXPECT_NE(nullptr, model->GetInstanceModel()->GetObjects().FindObject("included")); });
}

TEST(PluginModelLoadingTest, DefinesFollowTheRecord)
{
    // Nothing is read from disk here: the folder need not exist, as only its path strings enter
    // the defines.
    const CTestDataPaths paths(fs::path("/data"));
    const Vantry::Audio::DSP::CProcessInfo process(2, 3);
    const Vantry::Audio::DSP::CFilterProductInfo product;
    PluginInternalsTest::CParams params;
    params.GetVector().SetSize(4, true);
    CGUIConnections record;
    record.pFilePaths = &paths;
    record.pProcessInfo = &process;
    record.pProductInfo = &product;
    record.pInputParams = &params;

    Vantry::Containers::CNamedAttributes defines;
    DefinePluginSkinConstants(record, defines);
    // The whole map is compared, so an additional or missing define fails as well as a wrong
    // value. Counts for collections that the record lacks are "0", not absent.
    const std::map<std::string, std::string> expected{
        {"PLUGIN_AUDIO_INPUTS_COUNT", "2"},
        {"PLUGIN_AUDIO_OUTPUTS_COUNT", "3"},
        {"PLUGIN_NAME", ""},
        {"PLUGIN_VERSION", ""},
        {"PLUGIN_COPYRIGHT", ""},
        {"PLUGIN_MANUFACTURER", ""},
        {"PLUGIN_USER_DOCUMENTS_PATH", "/data/user/"},
        {"PLUGIN_DATA_PATH", "/data/factory/"},
        {"PLUGIN_INPUT_PARAMS_COUNT", "4"},
        {"PLUGIN_INPUT_STRINGS_COUNT", "0"},
        {"PLUGIN_INPUT_CURVES_COUNT", "0"},
        {"PLUGIN_INPUT_SURFACES_COUNT", "0"},
        {"PLUGIN_INPUT_CUSTOM_PROPERTIES_COUNT", "0"},
        {"PLUGIN_OUTPUT_PARAMS_COUNT", "0"},
        {"PLUGIN_PRIVATE_OUTPUT_PARAMS_COUNT", "0"},
        {"PLUGIN_OUTPUT_STRINGS_COUNT", "0"},
        {"PLUGIN_OUTPUT_CURVES_COUNT", "0"},
        {"PLUGIN_OUTPUT_SURFACES_COUNT", "0"},
        {"PLUGIN_OUTPUT_CUSTOM_PROPERTIES_COUNT", "0"},
    };
    std::map<std::string, std::string> actual;
    for (const std::string& name : Vantry::Containers::TakeIteratorTexts(defines.CreateNamesIterator()))
        actual[name] = defines.GetValue(name.c_str());
    EXPECT_EQ(expected, actual);

    // With an empty record the product's name is not defined at all, unlike the empty text above,
    // while the counts are still defined as "0".
    Vantry::Containers::CNamedAttributes bare;
    DefinePluginSkinConstants(CGUIConnections(), bare);
    EXPECT_EQ(nullptr, bare.GetValue("PLUGIN_NAME"));
    EXPECT_STREQ("0", bare.GetValue("PLUGIN_INPUT_PARAMS_COUNT"));
}

TEST(PluginModelLoadingTest, PreParseFailureExportsNothingAndUnnamedDspIdsMakeNoProxies)
{
    const TestSupport::CTemporaryFolder temporaryFolder("pluginload");
    const fs::path folder = temporaryFolder.Path();
    PluginInternalsTest::CParams params;
    params.GetVector().SetSize(2, true);
    CGUIConnections record;
    record.pInputParams = &params;
    struct SCase
    {
        const char* pText;
        bool result;
    };
    // The first formula breaks off after an opening bracket, so the load fails although it names
    // dsp.input0. The second document loads but names no DSP object. The record offers two input
    // params, yet neither case may leave a proxy for them.
    for (const SCase& c : {SCase{R"(<MODEL><FORMULA_PARAM id="f" formula="dsp.input0*("/></MODEL>)", false},
                           SCase{R"(<MODEL><PARAM id="p"/></MODEL>)", true}})
    {
        SCOPED_TRACE(c.pText);
        const std::string path = (folder / "m.model").string();
        std::ofstream(path) << c.pText;
        Vantry::AppEngine::CSkinModel model(nullptr, nullptr, nullptr, nullptr);
        Vantry::CoreUtilities::CMemMessageLog log;
        EXPECT_EQ(c.result, LoadPluginModel(path.c_str(), model, record, log, nullptr, nullptr, nullptr, nullptr,
                                            nullptr));
        EXPECT_EQ(nullptr, model.GetObjects().FindObject("dsp.input0"));
        EXPECT_EQ(nullptr, model.GetObjects().FindObject("dsp.input1"));
    }
    fs::remove_all(folder);
}

TEST_F(PluginModelTest, EditorProxiesReachTheSharedModelsExposedObjects)
{
    WriteFactory("shared.model", R"(<MODEL id="S"><PARAM id="x" max="10" exposed="1"/><PARAM id="hidden"/>
        <SURFACE id="s" exposed="1"/><CURVE id="c" exposed="1"/><STRING id="t" exposed="1"/></MODEL>)");
    auto model = Open();
    ASSERT_NE(nullptr, model->GetSharedModel());
    TestSupport::CHeldThreadInvoker gui;
    struct SCase
    {
        // Empty: every id. A referenced id enters its prefixes too, so "S.x" references S.
        std::vector<std::string> referenced;
        bool factory;
        std::vector<std::string> proxies;
    };
    // An id outside the shared model, like "T.x", yields neither the factory "S" nor a proxy, yet
    // creating the proxies still counts as success.
    for (const SCase& c : {SCase{{}, true, {"S.x", "S.s", "S.c", "S.t"}}, SCase{{"S.x"}, true, {"S.x"}},
                           SCase{{"T.x"}, false, {}}})
    {
        Vantry::AppEngine::CSkinModel editor(nullptr, &gui, nullptr, nullptr);
        Vantry::AppEngine::CSkinModelExposure referenced;
        for (const std::string& id : c.referenced)
            referenced.AddId(id.c_str());
        // A null exposure stands for "every id", so an empty list in a case must not be passed on
        // as an empty exposure.
        EXPECT_TRUE(CreateEditorModelProxies(editor, *model->GetSharedModel(),
                                             c.referenced.empty() ? nullptr : &referenced));
        auto* pFactory = editor.GetObjects().FindObject("S");
        using Vantry::Runtime::INamedObjectsFactory;
        EXPECT_EQ(c.factory, Vantry::Runtime::QueryInterfaceAs<INamedObjectsFactory>(pFactory) != nullptr);
        for (const char* pId : {"S.x", "S.s", "S.c", "S.t"})
        {
            const bool expected = std::find(c.proxies.begin(), c.proxies.end(), pId) != c.proxies.end();
            EXPECT_EQ(expected, editor.GetObjects().FindObject(pId) != nullptr) << pId;
        }
        // The param "hidden" is not marked as exposed, so it gets no proxy, not even when every id
        // is asked for.
        EXPECT_EQ(nullptr, editor.GetObjects().FindObject("S.hidden"));
    }

    // Kinds: a surface is a surface proxy, a writable param a writable one.
    Vantry::AppEngine::CSkinModel editor(nullptr, &gui, nullptr, nullptr);
    ASSERT_TRUE(CreateEditorModelProxies(editor, *model->GetSharedModel(), nullptr));
    auto find = [&](const char* pId) { return editor.GetObjects().FindObject(pId); };
    EXPECT_NE(nullptr, Vantry::Runtime::QueryInterfaceAs<Objects::ICaptureSurface>(find("S.s")));
    EXPECT_NE(nullptr, Vantry::Runtime::QueryInterfaceAs<Objects::ICaptureCurve>(find("S.c")));
    auto* pX = Vantry::Runtime::QueryInterfaceAs<Objects::ICaptureParam>(find("S.x"));
    ASSERT_NE(nullptr, pX);
    // A write through the editor's proxy must arrive in the shared model itself, which the read on
    // the model thread confirms.
    pX->SetValue(8.0);
    EXPECT_DOUBLE_EQ(8.0, ParamValue(model->GetSharedModel(), "x"));

    // A second registration of the same ids is refused.
    EXPECT_FALSE(CreateEditorModelProxies(editor, *model->GetSharedModel(), nullptr));
    // The proxies are released here while the GUI invoker and the shared model they refer to still
    // exist.
    editor.Clear();
}

TEST_F(PluginModelTest, EditorProxiesOfAnUnnamedModelUseThePlainIds)
{
    WriteFactory("shared.model", R"(<MODEL><PARAM id="x" exposed="1"/></MODEL>)");
    auto model = Open();
    ASSERT_NE(nullptr, model->GetSharedModel());
    TestSupport::CHeldThreadInvoker gui;
    Vantry::AppEngine::CSkinModel editor(nullptr, &gui, nullptr, nullptr);
    EXPECT_TRUE(CreateEditorModelProxies(editor, *model->GetSharedModel(), nullptr));
    EXPECT_NE(nullptr, editor.GetObjects().FindObject("x"));
    int count = 0;
    // Names containing a dot are skipped, so the count shows that "x" is the only plain name
    // registered and no second one stands for the unnamed model.
    for (const std::string& id : Vantry::Containers::TakeIteratorTexts(editor.GetObjects().CreateNameIterator()))
        count += id.find('.') == std::string::npos ? 1 : 0;
    EXPECT_EQ(1, count);
}

namespace {

// The test's data paths in the folder the test names, for the static settings of an instance.
class CAnalyserModelPaths : public CTestDataPaths
{
public:
    // The constructor has the signature that the plug-in's configuration calls, but ignores the
    // package info and takes the static folder instead.
    explicit CAnalyserModelPaths(const Vantry::Audio::DSP::IPackageInfo*) : CTestDataPaths(Folder()) {}
    // Returned by reference so that the test can assign it, which it must do before the first
    // CAnalyserInstance is built.
    static fs::path& Folder()
    {
        static fs::path s_Folder;
        return s_Folder;
    }
};

using CAnalyserInstance = PluginInternalsTest::TInstance<TAudioPluginConfig<CAnalyserModelPaths>>;

} // namespace

TEST_F(PluginModelTest, ClosingInstancesWhileTheModelThreadReadsTheirOutputCurveIsClean)
{
    // Requiring the id makes the instance model hold the output curve, although no other element
    // of the document refers to it.
    WriteFactory("model.model", R"(<MODEL><REQUIRED_OBJECTS object_ids="dsp.output_curve0"/></MODEL>)");
    CAnalyserModelPaths::Folder() = root;
    DarwinDrivenClockScope clock;
    // The holder keeps the model thread alive between rounds. Without it, closing an instance
    // could end the thread that the timer and the reference below depend on.
    CModelThreadHolder holder;
    Vantry::System::CMessageLoopThread& thread = holder.Acquire();

    // Touched only on the model thread.
    CAudioPluginModel* pCurrent = nullptr;
    int reads = 0;
    // Runs from the timer and from queued commands, so it may come before an instance is published
    // or after its model is gone; both are checked before the curve is looked up.
    auto read = [&] {
        if (pCurrent == nullptr || pCurrent->GetInstanceModel() == nullptr)
            return;
        const auto* pCurve = Vantry::Runtime::QueryConstInterfaceAs<Objects::IConstCaptureCurve>(
            pCurrent->GetInstanceModel()->GetObjects().FindObject("dsp.output_curve0"));
        if (pCurve != nullptr)
        {
            // The volatile variable keeps the compiler from dropping a value that nobody uses.
            volatile double level = pCurve->GetValue().GetValue(1000.0);
            (void)level;
            ++reads;
        }
    };
    CFunctionCommand timer(read);
    RunOnModelThread([&] { thread.AddTimer(10, &timer); });
    auto onModelThread = [](const std::function<void()>& add) { RunOnModelThread(add); };

    for (int i = 0; i < 100; ++i)
    {
        // Declared before the instance, so the pool outlives the analyser that works with it.
        Vantry::System::CWorkerThreadsPool pool{0, 0.5f};
        auto* pAnalyser = new PluginsFilters::CMorlinMulti(&pool);
        // The default DSP object is deleted because the setup holds only one. The local pointer
        // stays in use further down to run the analyser's pending work.
        CAnalyserInstance instance({}, {}, "AU", true, [&](CAudioPluginSetup& setup) {
            delete setup.dsp;
            setup.dsp = pAnalyser;
        });
        instance.pFilter = nullptr;
        instance.Connect();
        instance.pInternals->Initialize(PluginInternalsTest::HostSetup(512), 48000.0);
        ASSERT_NE(nullptr, instance.pInternals->GetPluginModel().GetInstanceModel());
        // The pointer is set on the model thread, like every other access to it, so it needs no
        // lock.
        RunOnModelThread([&] { pCurrent = &instance.pInternals->GetPluginModel(); });

        TestSupport::CTestBlock block(2, 512);
        for (int b = 0; b < 4; ++b)
        {
            // The offset of b * 512 samples continues the sine where the previous block ended.
            block.FillSine(0, 1000.0, 48000.0, 1.0, b * 512);
            block.FillSine(1, 1000.0, 48000.0, 1.0, b * 512);
            PluginInternalsTest::RunBlock(*instance.pInternals, 512, &block.Get());
            // The pending analysis runs here, on the test's thread, before time moves on and the
            // model thread reads the curve.
            pAnalyser->GetCore().RunIfPending();
            TestSupport::Advance(10);
            TestSupport::RunProbeTwice(thread, onModelThread);
        }
        // Reads queued on the model thread, and one due on its timer, meet the closing.
        TestSupport::Advance(10);
        // These commands are allocated on the heap because they may run after this loop has moved
        // on, whereas the timer's command lives until it is removed below.
        for (int r = 0; r < 4; ++r)
            thread.InvokeAsync(new CFunctionCommand(read), true);
        // The current pointer still refers to this plug-in model while it closes, so the waiting
        // reads can overlap the disconnect.
        instance.pInternals->Disconnect();
        // This must happen before the instance is destroyed at the end of the round, or a later
        // timer read would follow a dangling pointer.
        RunOnModelThread([&] { pCurrent = nullptr; });
    }
    // The timer's command is a local object, so it has to be taken off the thread before the test
    // returns.
    RunOnModelThread([&] { thread.RemoveTimer(&timer, false); });
    // Over 100 rounds this asks for more than one read per round on average, which shows that the
    // curve was really found and not just skipped by the null checks.
    EXPECT_GT(reads, 100);
}

namespace {

// A custom property value that records the host objects it is offered.
class CRecordingValue : public virtual Objects::IDynamicPropertyValue,
                        public HostConnectionsTestSupport::CHostConnectionsRecorder
{
public:
    // Only the non-const query leads to the recorder, which is how the initialiser offers its host
    // objects; the const one has nothing to give.
    void* QueryInterface(const char* pId) override { return QueryHostConnection(pId); }
    const void* QueryConstInterface(const char*) const override { return nullptr; }
    Objects::IDynamicPropertyValue* Clone() const override { return new CRecordingValue(); }
    // A value equals only itself, so even a fresh clone compares as different.
    bool Equals(const Objects::IDynamicPropertyValue& other) const override { return &other == this; }
    const char* GetTypeId() const override { return "{0A43B1F6-5C2E-4D7A-9B81-6E3F2C9D4A57}"; }
    bool Serialize(Vantry::Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(Vantry::Serialization::IReadDataStream&) override { return true; }
};

// The internals' side of the initialiser: the host objects are those of the plug-in model's
// global model.
class CGlobalModelHost : public ICustomPropertyHost
{
public:
    explicit CGlobalModelHost(CAudioPluginModel& model) : m_Model(model) {}
    // Asked anew at each call, so it follows the plug-in model if that is connected again.
    ISkinModel* GetHostObjectsModel() override { return m_Model.GetGlobalModel(); }
    SAudioInitRecord GetAudioInitRecord() const override { return {}; }

private:
    CAudioPluginModel& m_Model;
};

} // namespace

TEST_F(PluginModelTest, NewCustomPropertyValuesReachTheGlobalModelOnTheModelThread)
{
    WriteFactory("global.model", R"(<MODEL id="G"><PARAM id="g" max="10" persistent="1"/></MODEL>)");
    auto model = Open();
    ASSERT_NE(nullptr, model->GetGlobalModel());
    SetParam(model->GetGlobalModel(), "g", 3.0);

    CGlobalModelHost host(*model);
    CAudioPluginCustomPropertyInit init(host);
    CRecordingValue value;
    // Stays at -1 if the callback never runs, which the comparison with 3 would reveal.
    double read = -1.0;
    // The factory belongs to the global model, so the param is requested by its plain id "g",
    // without the model's name in front.
    value.onConnect = [&](const Vantry::Runtime::INamedObjectsFactory& objects) {
        const char* pId = Vantry::Runtime::TTypeInfo<Objects::ICaptureParam>::Id();
        TestSupport::CHeldThreadInvoker consumer;
        auto* pProxy = static_cast<Objects::ICaptureParam*>(objects.Create("g", pId, &consumer));
        ASSERT_NE(nullptr, pProxy);
        read = pProxy->GetValue();
        pProxy->SetValue(5.0);
        // The proxy is released under the type id it was created with, and before its consumer
        // goes out of scope.
        EXPECT_TRUE(objects.Release(pProxy, pId));
    };
    init.Execute(&value);
    // The callback must have run, exactly once, by the time Execute returns, because its results
    // are read straight away.
    EXPECT_EQ(1, value.connects);
    EXPECT_DOUBLE_EQ(3.0, read);
    EXPECT_DOUBLE_EQ(5.0, ParamValue(model->GetGlobalModel(), "g"));
}

/*
 * Keeps up to three skin models for a plug-in instance, a global, a shared and an own one, and
 * does their loading, state access and deletion on the model thread through calls that wait for
 * the result. Connect creates them in that order, because the instance model is loaded with
 * pointers to the other two, and ReleaseModels goes the opposite way. Global and shared models
 * come from a registry that is keyed by file path and counts its users, so instances with the same
 * path share one model. Changes in the models reach this object through its command members, which
 * pass them on as events of its own.
 */
#include "Vantry/Audio/Plugin/CAudioPluginModel.h"

#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginCustomPropertyInit.h"
#include "Vantry/Audio/Plugin/CGlobalModelAutoLoadSaveUtility.h"
#include "Vantry/Audio/Plugin/PluginModelLoading.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/Serialization/CEmptyDataObject.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/System/FileSystemUtilities.h"

#include <unordered_map>

namespace Vantry::Audio::Plugin {

namespace {

// Runs a function by a synchronous call on the loop; the command lives on the caller's
// stack.
template <class F>
void RunOn(System::CMessageLoop& loop, F function)
{
    struct SCommand : Core::ICommand
    {
        explicit SCommand(F& f) : m_Function(f) {}
        void Execute() override { m_Function(); }
        F& m_Function;
    } command(function);
    // The command refers to the function and both are locals here, so the call has to wait. A
    // queued call would run on objects that are already gone.
    loop.Invoke(&command, false);
}

// One loaded model and the number of acquisitions not yet released. The registry owns the model;
// the plug-in instances only borrow the pointer.
struct SharedModelEntry
{
    AppEngine::CSkinModel* pModel = nullptr;
    int count = 0;
};

// The shared and global models of the process by model file path; touched only on the model
// thread. A path is present exactly while its count is at least 1.
class SharedModelsRegistry
{
public:
    SharedModelsRegistry()
    {
        // With this load factor and reserve, up to 16 paths go in without rehashing.
        m_Entries.max_load_factor(1.0f);
        m_Entries.reserve(16);
    }
    // Deletes the models that still have users when the process ends; the others were deleted with
    // their last release.
    ~SharedModelsRegistry()
    {
        for (auto& entry : m_Entries)
            delete entry.second.pModel;
    }
    SharedModelsRegistry(const SharedModelsRegistry&) = delete;
    SharedModelsRegistry& operator=(const SharedModelsRegistry&) = delete;

    // The result points into the map. It stays valid while other paths are inserted, but not after
    // its own path is erased.
    SharedModelEntry* Find(const Core::CCharString& path)
    {
        const auto found = m_Entries.find(path);
        return found != m_Entries.end() ? &found->second : nullptr;
    }
    // Leaves an entry that already exists for the path unchanged, so callers look with Find first.
    void Insert(const Core::CCharString& path, const SharedModelEntry& entry) { m_Entries.emplace(path, entry); }
    void Erase(const Core::CCharString& path) { m_Entries.erase(path); }
    int GetCount() const { return static_cast<int>(m_Entries.size()); }

    static SharedModelsRegistry& Get()
    {
        static SharedModelsRegistry s_Registry;
        return s_Registry;
    }

private:
    std::unordered_map<Core::CCharString, SharedModelEntry, CoreUtilities::CCharStringHash,
                       CoreUtilities::CCharStringEquals>
        m_Entries;
};

// Only messages of the error type make a load fail; other messages do not matter.
bool HasErrors(const CoreUtilities::CMemMessageLog& log)
{
    return log.GetCountOfType(Core::IMessageLog::kError) > 0;
}

} // namespace

CAudioPluginModel::CAudioPluginModel(ModelFactoryHook hook)
    : m_PersistentStateChangedCommand(this, &CAudioPluginModel::OnPersistentStateChanged),
      m_MetadataChangedCommand(this, &CAudioPluginModel::OnMetadataChanged),
      m_EnabledChangedCommand(this, &CAudioPluginModel::OnEnabledChanged), m_ModelFactoryHook(hook)
{
}

// The models go first, because their release runs on the model thread, which must still be there.
CAudioPluginModel::~CAudioPluginModel()
{
    ReleaseModels();
    m_ModelThread.Release();
}

int CAudioPluginModel::GetSharedModelsCount()
{
    return SharedModelsRegistry::Get().GetCount();
}

System::CMessageLoopThread& CAudioPluginModel::AcquireModelThread() const
{
    return m_ModelThread.Acquire();
}

// The command object lives on this stack frame, which is enough because the call returns only
// after the method has run on the model thread.
void CAudioPluginModel::RunOnModelThread(void (CAudioPluginModel::*command)())
{
    Core::TCommand<CAudioPluginModel> call(this, command);
    AcquireModelThread().Invoke(&call, false);
}

// Without an instance model the answer is true. The pointer is tested on the model thread, where
// it is also set and cleared.
bool CAudioPluginModel::IsEnabled() const
{
    bool enabled = true;
    RunOn(AcquireModelThread(), [&] {
        if (m_pInstanceModel != nullptr)
            enabled = m_pInstanceModel->IsEnabled();
    });
    return enabled;
}

// Without an instance model nothing happens, and the value is not kept for a model built later.
void CAudioPluginModel::SetEnabled(bool enabled)
{
    RunOn(AcquireModelThread(), [&] {
        if (m_pInstanceModel != nullptr)
            m_pInstanceModel->Enable(enabled);
    });
}

namespace {

// The name under which the model's state is stored: its own name, or "model" if that is null or
// empty. Writing and reading both use it, so state stored under a former name is not found after a
// renaming.
const char* StateKeyOf(const AppEngine::CSkinModel& model)
{
    const char* pName = model.GetName();
    return pName != nullptr && *pName != '\0' ? pName : "model";
}

} // namespace

bool CAudioPluginModel::Serialize(Serialization::IWriteDataStream& stream) const
{
    // Spares the thread call when there is no model. The test is repeated on the model thread,
    // because the model can be released before the function runs there.
    if (m_pInstanceModel == nullptr)
        return true;
    RunOn(AcquireModelThread(), [&] {
        if (m_pInstanceModel != nullptr)
            stream.WriteObject(StateKeyOf(*m_pInstanceModel), *m_pInstanceModel);
    });
    return true;
}

bool CAudioPluginModel::DeSerialize(Serialization::IReadDataStream& stream)
{
    if (m_pInstanceModel == nullptr)
        return true;
    RunOn(AcquireModelThread(), [&] {
        if (m_pInstanceModel == nullptr)
            return;
        // If the read fails on a complete stream, the model reads from an empty object and so
        // resets itself. An incremental stream leaves it as it is.
        if (!stream.ReadObject(StateKeyOf(*m_pInstanceModel), *m_pInstanceModel) && !stream.IsIncremental())
        {
            Serialization::CEmptyDataObject empty(false, stream.GetContext());
            m_pInstanceModel->DeSerialize(empty);
        }
    });
    return true;
}

// Gives an empty path if the connections have no file paths. CreateFromFile then creates nothing.
void CAudioPluginModel::GetInstanceModelPath(Core::CCharString& path) const
{
    const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths();
    path = pPaths != nullptr ? pPaths->GetModelFilePath() : "";
}

void CAudioPluginModel::GetSharedModelPath(Core::CCharString& path) const
{
    const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths();
    path = pPaths != nullptr ? pPaths->GetSharedModelFilePath() : "";
}

void CAudioPluginModel::GetGlobalModelPath(Core::CCharString& path) const
{
    const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths();
    path = pPaths != nullptr ? pPaths->GetGlobalModelFilePath() : "";
}

// The connections are copied first, since the model paths come from them. A further call with
// connections keeps the global and shared models that exist and builds the instance model anew;
// null releases all three.
void CAudioPluginModel::Connect(const IPluginGUIConnections* pConnections)
{
    m_Connections.CopyFrom(pConnections);
    if (pConnections != nullptr)
    {
        CreateGlobalModel();
        CreateSharedModel();
        CreateInstanceModel();
    }
    else
        ReleaseModels();
}

// An empty path or a missing file is not an error: the plug-in simply runs without that model.
void CAudioPluginModel::CreateFromFile(const Core::CCharString& path, void (CAudioPluginModel::*command)())
{
    if (!path.IsEmpty() && System::PathExists(path.GetString()))
        RunOnModelThread(command);
}

void CAudioPluginModel::CreateGlobalModel()
{
    // An existing model is kept, so each instance counts only once in the registry entry.
    if (m_pGlobalModel != nullptr)
        return;
    Core::CCharString path;
    GetGlobalModelPath(path);
    CreateFromFile(path, &CAudioPluginModel::AcquireGlobalModel);
}

void CAudioPluginModel::CreateSharedModel()
{
    if (m_pSharedModel != nullptr)
        return;
    Core::CCharString path;
    GetSharedModelPath(path);
    CreateFromFile(path, &CAudioPluginModel::AcquireSharedModel);
}

void CAudioPluginModel::CreateInstanceModel()
{
    // The old model goes before the path is looked at. If the new path has no file, the instance
    // is left without a model.
    if (m_pInstanceModel != nullptr)
        RunOnModelThread(&CAudioPluginModel::ReleaseInstanceModel);
    Core::CCharString path;
    GetInstanceModelPath(path);
    CreateFromFile(path, &CAudioPluginModel::BuildInstanceModel);
}

// The instance model must go first, as it was loaded with pointers to the shared and global ones.
void CAudioPluginModel::ReleaseModels()
{
    if (m_pInstanceModel != nullptr)
        RunOnModelThread(&CAudioPluginModel::ReleaseInstanceModel);
    if (m_pSharedModel != nullptr)
        RunOnModelThread(&CAudioPluginModel::ReleaseSharedModel);
    if (m_pGlobalModel != nullptr)
        RunOnModelThread(&CAudioPluginModel::ReleaseGlobalModel);
}

// Only the instance model gets the custom property factory of the connections. Registered models
// can serve several instances, so they are not tied to the factory of one.
AppEngine::CSkinModel* CAudioPluginModel::MakeModel(bool withContext) const
{
    System::CMessageLoopThread& thread = AcquireModelThread();
    return new AppEngine::CSkinModel(&thread.GetTimerSerializer(), &thread,
                                     withContext ? m_Connections.GetCustomPropInitFactory() : nullptr, nullptr);
}

// Runs on the model thread. The member is set before the load and cleared again if the load logs
// an error, so a failed model does not stay behind.
void CAudioPluginModel::BuildInstanceModel()
{
    AcquireModelThread().SetThreadName("model thread");
    auto* pModel = MakeModel(true);
    m_pInstanceModel = pModel;
    GetInstanceModelPath(m_InstanceModelPath);
    // Collects the messages of the load only. The model keeps its address, so before this local
    // goes the model must be deleted or given another log.
    CoreUtilities::CMemMessageLog log;
    pModel->SetMessageLog(&log);
    LoadPluginModel(m_InstanceModelPath.GetString(), *pModel, m_Connections, log, &m_PersistentStateChangedCommand,
                    &m_MetadataChangedCommand, m_pSharedModel, m_pGlobalModel, m_ModelFactoryHook);
    AcquireModelThread().GetTimerSerializer().ResetElapsed();
    if (HasErrors(log))
    {
        delete pModel;
        m_pInstanceModel = nullptr;
        return;
    }
    // Attached only to a model that loaded without errors. ReleaseInstanceModel has to take off
    // each command added here.
    pModel->GetMetadataChangedEvent().AddListener(&m_MetadataChangedCommand);
    pModel->GetPersistentStateChangedEvent().AddListener(&m_PersistentStateChangedCommand);
    pModel->GetEnabledChangedEvent().AddListener(&m_EnabledChangedCommand);
    // Emptied before it is attached, so its texts belong to the current model only.
    m_InstanceRunLog.Clear();
    pModel->SetMessageLog(&m_InstanceRunLog);
}

// Needs no call on the model thread, because the log copies its texts under its own mutex.
std::vector<std::string> CAudioPluginModel::GetInstanceModelLog() const
{
    return m_InstanceRunLog.GetTexts();
}

void CAudioPluginModel::CRunLog::Log(int type, const char* pText, unsigned level)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log.Log(type, pText, level);
}

void CAudioPluginModel::CRunLog::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log.Clear();
}

void CAudioPluginModel::CRunLog::RemoveType(int type)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log.RemoveType(type);
}

int CAudioPluginModel::CRunLog::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Log.GetCount();
}

int CAudioPluginModel::CRunLog::GetCountOfType(int type) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Log.GetCountOfType(type);
}

// Copies the texts while the mutex is held, so the caller keeps nothing that points into the log.
std::vector<std::string> CAudioPluginModel::CRunLog::GetTexts() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> texts;
    for (const auto& entry : m_Log.GetEntries())
        texts.emplace_back(entry.text.GetString());
    return texts;
}

// Runs on the model thread. The commands are taken off before the deletion, so that nothing the
// destructor triggers comes back to this object.
void CAudioPluginModel::ReleaseInstanceModel()
{
    if (m_pInstanceModel != nullptr)
    {
        m_pInstanceModel->GetPersistentStateChangedEvent().RemoveAllListeners(&m_PersistentStateChangedCommand);
        m_pInstanceModel->GetEnabledChangedEvent().RemoveAllListeners(&m_EnabledChangedCommand);
        m_pInstanceModel->GetMetadataChangedEvent().RemoveAllListeners(&m_MetadataChangedCommand);
        delete m_pInstanceModel;
    }
    m_pInstanceModel = nullptr;
    m_InstanceModelPath = "";
}

// Returns the model for the path and counts one more user. For two instances with the same path
// the first call loads it with a count of 1, and the second gets the same pointer and makes it 2.
// The global flag matters only for the call that creates the model.
AppEngine::CSkinModel* CAudioPluginModel::AcquireRegisteredModel(const Core::CCharString& path, bool global)
{
    SharedModelsRegistry& registry = SharedModelsRegistry::Get();
    if (SharedModelEntry* pEntry = registry.Find(path))
    {
        ++pEntry->count;
        return pEntry->pModel;
    }
    SharedModelEntry entry{MakeModel(false), 1};
    CoreUtilities::CMemMessageLog log;
    entry.pModel->SetMessageLog(&log);
    LoadModelWithoutExports(path.GetString(), *entry.pModel, log, m_ModelFactoryHook, m_Connections.GetFilePaths());
    AcquireModelThread().GetTimerSerializer().ResetElapsed();
    // A failed model is not registered, so the next call for this path tries to load it again.
    if (HasErrors(log))
    {
        delete entry.pModel;
        return nullptr;
    }
    if (global)
    {
        const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths();
        const Core::CCharString folder(pPaths != nullptr ? pPaths->GetUserPreferencesPath() : "");
        if (pPaths != nullptr && !folder.IsEmpty())
            System::CreateFolderRecursive(folder.GetString());
        if (!folder.IsEmpty())
        {
            // The utility refers to the model, so the model is made its owner and both end
            // together. Without a preferences folder there is no automatic loading and saving.
            auto* pUtility = new CGlobalModelAutoLoadSaveUtility(*entry.pModel, path.GetString(), folder.GetString());
            entry.pModel->TakeOwnership(new Core::TDestroyAdapter<CGlobalModelAutoLoadSaveUtility>(pUtility));
        }
    }
    registry.Insert(path, entry);
    // The log is a local of this method, so a model that lives on must let go of it.
    entry.pModel->SetMessageLog(nullptr);
    return entry.pModel;
}

void CAudioPluginModel::ReleaseRegisteredModel(AppEngine::CSkinModel*& pModel, Core::CCharString& path)
{
    if (pModel != nullptr)
    {
        // The model may live on for other instances, so this object's commands have to come off
        // even when it is not the last user.
        pModel->GetPersistentStateChangedEvent().RemoveAllListeners(&m_PersistentStateChangedCommand);
        pModel->GetMetadataChangedEvent().RemoveAllListeners(&m_MetadataChangedCommand);
    }
    pModel = nullptr;
    SharedModelsRegistry& registry = SharedModelsRegistry::Get();
    if (SharedModelEntry* pEntry = registry.Find(path))
    {
        // Copied because Erase destroys the entry that pEntry points to. With a count of 1 the
        // copy holds 0, the path is erased and the model deleted; with 2 the entry stays with a
        // count of 1.
        const SharedModelEntry entry{pEntry->pModel, pEntry->count - 1};
        if (pEntry->count == 1)
            registry.Erase(path);
        else
            pEntry->count = entry.count;
        if (entry.count == 0)
            delete entry.pModel;
    }
    path = "";
}

void CAudioPluginModel::AcquireSharedModel()
{
    // The path is kept in a member for the release: by then Connect may have replaced the
    // connections, and the registry finds the entry only by the path it was stored under.
    GetSharedModelPath(m_SharedModelPath);
    m_pSharedModel = AcquireRegisteredModel(m_SharedModelPath, false);
    if (m_pSharedModel != nullptr)
    {
        m_pSharedModel->GetPersistentStateChangedEvent().AddListener(&m_PersistentStateChangedCommand);
        m_pSharedModel->GetMetadataChangedEvent().AddListener(&m_MetadataChangedCommand);
    }
}

void CAudioPluginModel::ReleaseSharedModel()
{
    ReleaseRegisteredModel(m_pSharedModel, m_SharedModelPath);
}

void CAudioPluginModel::AcquireGlobalModel()
{
    GetGlobalModelPath(m_GlobalModelPath);
    // Unlike the shared model, the global one gets no listeners here.
    m_pGlobalModel = AcquireRegisteredModel(m_GlobalModelPath, true);
}

void CAudioPluginModel::ReleaseGlobalModel()
{
    ReleaseRegisteredModel(m_pGlobalModel, m_GlobalModelPath);
}

// Instance and shared model both lead here, so listeners of this event are not told which of them
// changed.
void CAudioPluginModel::OnPersistentStateChanged()
{
    m_PersistentStateChangedEvent.Notify();
}

void CAudioPluginModel::OnMetadataChanged()
{
    m_MetadataChangedEvent.Notify();
}

// Only the instance model is connected to this command.
void CAudioPluginModel::OnEnabledChanged()
{
    m_EnabledChangedEvent.Notify();
}

} // namespace Vantry::Audio::Plugin

#pragma once

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/Audio/Plugin/CAudioPluginSetup.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/IAudioPluginModel.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CMTEventProvider.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "Vantry/System/TSingletonInstance.h"

#include <mutex>
#include <string>
#include <vector>

namespace Vantry::Audio::Plugin {

// The process-wide model thread, made by its first holder and joined after its last.
using CModelThreadHolder = System::TSingletonInstance<System::CMessageLoopThread, System::CCriticalSection>;

// The plug-in model of one instance. Its models are built on the model thread; every
// operation that touches a model runs there by a synchronous call.
class CAudioPluginModel : public virtual IAudioPluginModel, public virtual Serialization::ISerializable
{
public:
    explicit CAudioPluginModel(ModelFactoryHook hook);
    CAudioPluginModel(const CAudioPluginModel&) = delete;
    CAudioPluginModel& operator=(const CAudioPluginModel&) = delete;

    bool IsEnabled() const override;
    Core::IEventProvider& GetEnableChangedEvent() const override { return m_EnabledChangedEvent; }
    ~CAudioPluginModel() override;
    void SetEnabled(bool enabled) override;
    const AppEngine::ISkinModel* GetInstanceModel() const override { return m_pInstanceModel; }
    AppEngine::ISkinModel* GetInstanceModel() override { return m_pInstanceModel; }
    const AppEngine::ISkinModel* GetSharedModel() const override { return m_pSharedModel; }
    AppEngine::ISkinModel* GetSharedModel() override { return m_pSharedModel; }
    const AppEngine::ISkinModel* GetGlobalModel() const override { return m_pGlobalModel; }
    AppEngine::ISkinModel* GetGlobalModel() override { return m_pGlobalModel; }
    Core::IEventProvider& GetPersistentStateChangedEvent() const override { return m_PersistentStateChangedEvent; }
    Core::IEventProvider& GetMetadataChangedEvent() const override { return m_MetadataChangedEvent; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(Serialization::IReadDataStream& stream) override;
    void GetInstanceModelPath(Core::CCharString& path) const override;
    void GetSharedModelPath(Core::CCharString& path) const override;
    void GetGlobalModelPath(Core::CCharString& path) const override;

    // Copies the record (null empties the copy); with a record builds the global, shared and
    // instance models, with null releases the instance, shared and global models.
    void Connect(const IPluginGUIConnections* pConnections);

    const CGUIConnections& GetConnections() const { return m_Connections; }
    bool HoldsModelThread() const { return m_ModelThread.IsAcquired(); }

    // The number of models in the process-wide registry of shared and global models; read on
    // the model thread.
    static int GetSharedModelsCount();

    // The texts the instance model logged while it ran (after its load), in order.
    std::vector<std::string> GetInstanceModelLog() const;

private:
    // The instance model's log while it runs: its values may be set on any thread.
    class CRunLog : public virtual Core::IMessageLog
    {
    public:
        void Log(int type, const char* pText, unsigned level) override;
        void Clear() override;
        void RemoveType(int type) override;
        int GetCount() const override;
        int GetCountOfType(int type) const override;
        std::vector<std::string> GetTexts() const;

    private:
        mutable std::mutex m_Mutex;
        CoreUtilities::CMemMessageLog m_Log;
    };

    // The model-thread commands.
    void BuildInstanceModel();
    void ReleaseInstanceModel();
    void AcquireSharedModel();
    void ReleaseSharedModel();
    void AcquireGlobalModel();
    void ReleaseGlobalModel();

    void CreateGlobalModel();
    void CreateSharedModel();
    void CreateInstanceModel();
    void ReleaseModels();
    System::CMessageLoopThread& AcquireModelThread() const;
    // Runs the command on the model thread when the path names an existing file.
    void CreateFromFile(const Core::CCharString& path, void (CAudioPluginModel::*command)());
    // Runs the member on the model thread by a synchronous call.
    void RunOnModelThread(void (CAudioPluginModel::*command)());
    // Makes a model from the registry entry of the path, or loads and enters a new one;
    // null when its load logged an error.
    AppEngine::CSkinModel* AcquireRegisteredModel(const Core::CCharString& path, bool global);
    void ReleaseRegisteredModel(AppEngine::CSkinModel*& pModel, Core::CCharString& path);
    AppEngine::CSkinModel* MakeModel(bool withContext) const;

    void OnPersistentStateChanged();
    void OnMetadataChanged();
    void OnEnabledChanged();

    CRunLog m_InstanceRunLog;
    AppEngine::CSkinModel* m_pInstanceModel = nullptr;
    AppEngine::CSkinModel* m_pSharedModel = nullptr;
    AppEngine::CSkinModel* m_pGlobalModel = nullptr;
    CGUIConnections m_Connections;
    mutable CModelThreadHolder m_ModelThread;
    Core::CCharString m_InstanceModelPath;
    Core::CCharString m_SharedModelPath;
    Core::CCharString m_GlobalModelPath;
    mutable System::CMTEventProvider m_PersistentStateChangedEvent;
    Core::TCommand<CAudioPluginModel> m_PersistentStateChangedCommand;
    mutable System::CMTEventProvider m_MetadataChangedEvent;
    Core::TCommand<CAudioPluginModel> m_MetadataChangedCommand;
    mutable System::CMTEventProvider m_EnabledChangedEvent;
    Core::TCommand<CAudioPluginModel> m_EnabledChangedCommand;
    ModelFactoryHook m_ModelFactoryHook;
};

} // namespace Vantry::Audio::Plugin

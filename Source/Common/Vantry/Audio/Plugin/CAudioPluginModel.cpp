#include "Vantry/Audio/Plugin/CAudioPluginModel.h"

#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"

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
    loop.Invoke(&command, false);
}

} // namespace

CAudioPluginModel::CAudioPluginModel(ModelFactoryHook hook)
    : m_PersistentStateChangedCommand(this, &CAudioPluginModel::OnPersistentStateChanged),
      m_MetadataChangedCommand(this, &CAudioPluginModel::OnMetadataChanged),
      m_EnabledChangedCommand(this, &CAudioPluginModel::OnEnabledChanged), m_ModelFactoryHook(hook)
{
}

CAudioPluginModel::~CAudioPluginModel()
{
    ReleaseModels();
    m_ModelThread.Release();
}

System::CMessageLoopThread& CAudioPluginModel::AcquireModelThread() const
{
    return m_ModelThread.Acquire();
}

bool CAudioPluginModel::IsEnabled() const
{
    // Without an instance model the plug-in model counts as enabled; the instance model's own
    // state comes with the model builds.
    bool enabled = false;
    RunOn(AcquireModelThread(), [&] { enabled = true; });
    return enabled;
}

void CAudioPluginModel::SetEnabled(bool enabled)
{
    // Nothing to enable without an instance model.
    (void)enabled;
    RunOn(AcquireModelThread(), [] {});
}

bool CAudioPluginModel::Serialize(Serialization::IWriteDataStream& stream) const
{
    (void)stream;
    return m_pInstanceModel == nullptr;
}

bool CAudioPluginModel::DeSerialize(Serialization::IReadDataStream& stream)
{
    (void)stream;
    return m_pInstanceModel == nullptr;
}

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

// Models are built by the model loading, which comes with the skin models; until then
// there is nothing to build or release.
void CAudioPluginModel::CreateGlobalModel()
{
}

void CAudioPluginModel::CreateSharedModel()
{
}

void CAudioPluginModel::CreateInstanceModel()
{
}

void CAudioPluginModel::ReleaseModels()
{
}

void CAudioPluginModel::OnPersistentStateChanged()
{
    m_PersistentStateChangedEvent.Notify();
}

void CAudioPluginModel::OnMetadataChanged()
{
    m_MetadataChangedEvent.Notify();
}

void CAudioPluginModel::OnEnabledChanged()
{
    m_EnabledChangedEvent.Notify();
}

} // namespace Vantry::Audio::Plugin

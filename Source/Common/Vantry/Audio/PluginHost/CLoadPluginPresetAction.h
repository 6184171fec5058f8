#pragma once

#include "Vantry/AppEngine/ICustomAction.h"
#include "Vantry/AppEngine/ICustomActionFactory.h"
#include "Vantry/Audio/PluginHost/IAudioPluginPropertyValue.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

#include <atomic>
#include <memory>

namespace Vantry::Audio::Plugin {
class IPresetsManager;
} // namespace Vantry::Audio::Plugin

namespace Vantry::System {
class IThreadInvoker;
} // namespace Vantry::System

namespace Vantry::Audio::PluginHost {

// Loads the preset file whose path a skin string holds into the plug-in a property holds and,
// with "sync_path", keeps the string in step with the plug-in's current preset. Both go
// through the preset manager a hosted plug-in may offer; without one nothing happens.
class CLoadPluginPresetAction : public virtual AppEngine::ICustomAction
{
public:
    CLoadPluginPresetAction(const char* pPluginPropertyId, const char* pPresetPathStringId, bool syncPath);
    CLoadPluginPresetAction(const CLoadPluginPresetAction&) = delete;
    CLoadPluginPresetAction& operator=(const CLoadPluginPresetAction&) = delete;
    ~CLoadPluginPresetAction() override;

    void Execute() override;
    Core::IMessageLog* SetMessageLog(Core::IMessageLog* pLog) override;
    bool Link(AppEngine::IAppModelConnect& model) override;
    void Unlink() override;

    // Shared with the synchronisations queued on the model's thread; disarmed by Unlink and
    // the destructor, so a queued one that runs later does nothing.
    struct SForwarder
    {
        std::atomic<CLoadPluginPresetAction*> pAction{nullptr};
        std::atomic<System::IThreadInvoker*> pInvoker{nullptr};
    };

private:
    void OnPluginChanged();
    void OnPresetChanged();
    void SynchronisePath();
    // Stops following the plug-in and releases the reference held on it.
    void ReleaseFollowed();
    Plugin::IPresetsManager* GetFollowedPresets() const;

    Core::IMessageLog* m_pLog = nullptr;
    Core::CCharString m_PluginPropertyId;
    Core::CCharString m_PresetPathStringId;
    const bool m_SyncPath;
    IAudioPluginItem* m_pFollowed = nullptr;
    const DataModel::Objects::IConstCaptureCustomProperty* m_pPluginProperty = nullptr;
    DataModel::Objects::ICaptureString* m_pPresetPath = nullptr;
    Core::TCommand<CLoadPluginPresetAction> m_PluginChangedCommand;
    Core::TCommand<CLoadPluginPresetAction> m_PresetChangedCommand;
    Core::TCommand<CLoadPluginPresetAction> m_SynchroniseCommand;
    std::shared_ptr<SForwarder> m_pForwarder;
};

// Makes the actions of type "PluginHost::LoadPluginPreset" from the attributes
// "plugin_property_id", "preset_path_string_id" and "sync_path".
class CLoadPluginPresetActionFactory : public AppEngine::ICustomActionFactory
{
public:
    void SetMessageLog(Core::IMessageLog* pLog) override { m_pLog = pLog; }
    AppEngine::ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;

private:
    Core::IMessageLog* m_pLog = nullptr;
};

} // namespace Vantry::Audio::PluginHost

#pragma once

#include "Vantry/Core/IEnable.h"
#include "Vantry/Core/IEventProvider.h"

namespace Vantry::AppEngine {
class ISkinModel;
} // namespace Vantry::AppEngine

namespace Vantry::Core {
class CCharString;
} // namespace Vantry::Core

namespace Vantry::Serialization {
class IReadDataStream;
class IWriteDataStream;
} // namespace Vantry::Serialization

namespace Vantry::Audio::Plugin {

// The skin models of one plug-in instance: its own instance model and the process-wide
// shared and global models, all living on the model thread.
class IAudioPluginModel : public virtual Core::IEnable
{
public:
    // True when there is no instance model.
    bool IsEnabled() const override = 0;
    Core::IEventProvider& GetEnableChangedEvent() const override = 0;
    ~IAudioPluginModel() override = default;
    void SetEnabled(bool enabled) override = 0;
    virtual const AppEngine::ISkinModel* GetInstanceModel() const = 0;
    virtual AppEngine::ISkinModel* GetInstanceModel() = 0;
    virtual const AppEngine::ISkinModel* GetSharedModel() const = 0;
    virtual AppEngine::ISkinModel* GetSharedModel() = 0;
    virtual const AppEngine::ISkinModel* GetGlobalModel() const = 0;
    virtual AppEngine::ISkinModel* GetGlobalModel() = 0;
    virtual Core::IEventProvider& GetPersistentStateChangedEvent() const = 0;
    virtual Core::IEventProvider& GetMetadataChangedEvent() const = 0;
    // The instance model's state.
    virtual bool Serialize(Serialization::IWriteDataStream& stream) const = 0;
    virtual bool DeSerialize(Serialization::IReadDataStream& stream) = 0;
    // "" without data paths.
    virtual void GetInstanceModelPath(Core::CCharString& path) const = 0;
    virtual void GetSharedModelPath(Core::CCharString& path) const = 0;
    virtual void GetGlobalModelPath(Core::CCharString& path) const = 0;
};

} // namespace Vantry::Audio::Plugin

#pragma once

#include "Vantry/Audio/Plugin/HostConnections.h"
#include "Vantry/Audio/Plugin/IAudioPlugin.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IRefCountItem.h"
#include "Vantry/Core/MTRefCountItem.h"
#include "Vantry/Core/OwnedPtr.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Audio::DSP {
class CProcessorIOMap;
} // namespace Vantry::Audio::DSP

namespace Vantry::Audio::PluginHost {

inline constexpr Runtime::STypeIdentity kTypeIAudioPluginPropertyValue{"IAudioPluginPropertyValue",
                                                                       "{1CB9A905-C305-400d-8779-1D74B17255AB}"};
// The id under which a plug-in property value answers its I/O map.
inline constexpr const char* kProcessorIOMapId = "{9CBE95AB-0FFA-4D53-BDC3-E36467C9CCC0}";

// The shared holder of a loaded plug-in: whoever keeps the plug-in beyond one call takes a
// reference of its own; the last release, on any thread, deletes the plug-in.
using IAudioPluginItem = Core::IRefCountItem<Plugin::IAudioPlugin*>;
using CAudioPluginItem = Core::MTRefCountItem<Plugin::IAudioPlugin*, Core::OwnedPtr<Plugin::IAudioPlugin>>;

// The persisted reference to a hosted plug-in, stored as the value of a custom property: how
// to find the plug-in again, its channel routing, its state and, once loaded, the live
// instance. The host hands it its audio settings (IAudioInit), its preferences
// (IPreferencesConnect) and, under the metadata connection id, its metadata (ConnectMetadata).
class IAudioPluginPropertyValue : public virtual DataModel::Objects::IDynamicPropertyValue,
                                  public virtual Plugin::IAudioInit,
                                  public virtual Plugin::IPreferencesConnect
{
public:
    ~IAudioPluginPropertyValue() override = default;
    // The loaded plug-in's product name; else the stored name; else a name made from the path.
    virtual Core::CCharString GetPluginName() const = 0;
    // The shared holder of the loaded plug-in; null while none is loaded.
    virtual IAudioPluginItem* GetPlugin() const = 0;
    // The channel routing of the hosted processor.
    virtual const DSP::CProcessorIOMap& GetIOMap() const = 0;
    // Takes a map that differs and sets the processor up again; an equal map changes nothing.
    virtual void SetIOMap(const DSP::CProcessorIOMap& map) = 0;
    // Takes the optional "AudioInitConfig" object the metadata factory makes (null: none).
    virtual void ConnectMetadata(const Runtime::INamedObjectsFactory* pMetadata) = 0;
    // Releases it.
    virtual void DisconnectMetadata() = 0;
};

} // namespace Vantry::Audio::PluginHost

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Audio::PluginHost::kTypeIAudioPluginPropertyValue,
                             Vantry::Audio::PluginHost::IAudioPluginPropertyValue);

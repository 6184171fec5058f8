#pragma once

#include "Vantry/Audio/AUHost/CAUPluginAdapter.h"
#include "Vantry/Audio/PluginHost/CAudioPluginPropertyValue.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValueLoader.h"
#include "Vantry/Runtime/TTypeInfo.h"

#include <memory>

namespace Vantry::Audio::AUHost {

inline constexpr Runtime::STypeIdentity kTypeCAUPluginPropertyValue{"CAUPluginPropertyValue",
                                                                    "{79935EFF-4C1D-46F0-8D57-A07A821A3345}"};
inline constexpr Runtime::STypeIdentity kTypeCAUPluginPropertyLoader{"CAUPluginPropertyLoader",
                                                                     "{6D417F36-D3DA-4B72-A851-31C975FA50C9}"};

// The persisted reference to a hosted Audio Unit: its component description and name, never a
// path; the loaded adapter (shared by copies); its state while no instance holds it.
//
// Stream: "ioMap", "type" ("au"), "pluginName", "pluginID.type", "pluginID.subType",
// "pluginID.manufacturer", "savedState", then the state object under
// "plugin<type>_<manufacturer>_<subtype>" (unsigned decimals); "plugin" is read as well.
class CAUPluginPropertyValue
    : public PluginHost::TAudioPluginPropertyValue<CAUPluginPropertyValue, CAUPluginAdapter, CAUStateData,
          kTypeCAUPluginPropertyValue>
{
public:
    CAUPluginPropertyValue();
    CAUPluginPropertyValue(const CAUPluginPropertyValue& other);
    ~CAUPluginPropertyValue() override;

    bool Equals(const DataModel::Objects::IDynamicPropertyValue& other) const override;
    Core::CCharString GetPluginName() const override;
    // Audio Units have no preferences.
    void Connect(const Runtime::INamedObjectsFactory*) override {}
    void Disconnect() override {}
    // True when the map, the type, the name, the ids and the state (when there is one) were written.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    // True when an instance of the component is now loaded. A unit that cannot be created
    // leaves the value unloaded with the identity and a saved state.
    bool LoadPlugin(const AUComponentID& id, const char* pName);
    // Takes the adapter (owned; null releases the loaded instance, its state kept when the
    // identity is unchanged).
    void SetPlugin(CAUPluginAdapter* pAdapter, const AUComponentID& id);

    const AUComponentID& GetPluginID() const { return m_ID; }
    CAUPluginAdapter* GetAdapter() const;
    // "plugin" and the unsigned decimals of type, manufacturer and subtype, joined by "_".
    static Core::CCharString MakeStateKey(const AUComponentID& id);

private:
    AUComponentID m_ID;
};

// Makes an Audio Unit property value from a component bundle: the bundle's first component.
class CAUPluginPropertyLoader : public virtual DataModel::Objects::IDynamicPropertyValueLoader
{
public:
    // A new value sharing the loaded instance, or null when nothing loads; the receiver runs
    // on the new value before it is returned.
    DataModel::Objects::IDynamicPropertyValue* Load(const char* pPath,
        Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>* pReceiver) override;
    ~CAUPluginPropertyLoader() override = default;
};

} // namespace Vantry::Audio::AUHost

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Audio::AUHost::kTypeCAUPluginPropertyValue,
                             Vantry::Audio::AUHost::CAUPluginPropertyValue);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Audio::AUHost::kTypeCAUPluginPropertyLoader,
                             Vantry::Audio::AUHost::CAUPluginPropertyLoader);

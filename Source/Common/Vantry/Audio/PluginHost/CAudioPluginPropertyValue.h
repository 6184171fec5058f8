#pragma once

#include "Vantry/Audio/DSP/CProcessorIOMap.h"
#include "Vantry/Audio/Plugin/HostConnections.h"
#include "Vantry/Audio/PluginHost/IAudioPluginPropertyValue.h"
#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <cstring>
#include <memory>

namespace Vantry::Audio::PluginHost {

inline constexpr Runtime::STypeIdentity kTypeCAudioPluginPropertyValue{"CAudioPluginPropertyValue",
                                                                       "{5E522DDD-C426-466f-ACBD-6CBAA35C2FE6}"};

// The shared holder of the audio-init configuration.
using IAudioInitConfigItem = Core::IRefCountItem<Plugin::IAudioInitConfig&>;

// The end of a format's loader: the receiver (when given) runs on the new value, which is
// returned.
DataModel::Objects::IDynamicPropertyValue* PassLoadedValue(DataModel::Objects::IDynamicPropertyValue* pValue,
    Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>* pReceiver);

// What the plug-in property values of every format share: the host's audio settings, the
// shared plug-in holder, the I/O map, the optional audio-init configuration and the rule that
// turns them into the hosted processor's Setup. The format classes (on
// TAudioPluginPropertyValue, below) add their class id and identification, the preference
// connection, loading, Clone and serialization; each answers its own class id before passing a
// query on to this class. The base holds no lock. The stream keys every format shares ("ioMap",
// "type", "savedState", the state object, "pluginName") are read and written by the helpers.
class CAudioPluginPropertyValue : public virtual IAudioPluginPropertyValue
{
public:
    CAudioPluginPropertyValue& operator=(const CAudioPluginPropertyValue&) = delete;
    ~CAudioPluginPropertyValue() override;

    // The class id of this family, IAudioPluginPropertyValue, IAudioInit, IPreferencesConnect,
    // the metadata connection, the loaded IAudioPlugin (null while none) and the I/O map.
    void* QueryInterface(const char* pInterfaceId) override;
    const void* QueryConstInterface(const char* pInterfaceId) const override;
    // The common part: the other is of this family, holds the same plug-in holder (or, like
    // this one, none) and has an equal I/O map. A clone equals its original; a value with a
    // freshly loaded instance of the same plug-in does not.
    bool Equals(const DataModel::Objects::IDynamicPropertyValue& other) const override;
    IAudioPluginItem* GetPlugin() const override;
    const DSP::CProcessorIOMap& GetIOMap() const override;
    void SetIOMap(const DSP::CProcessorIOMap& map) override;
    // Releases a previous configuration and takes the factory's "AudioInitConfig" object; no
    // set-up.
    void ConnectMetadata(const Runtime::INamedObjectsFactory* pMetadata) override;
    void DisconnectMetadata() override;
    // Sets the processor up again when the settings, or what the configuration makes of them,
    // changed. A count below -1 counts as -1 (no limit).
    void SetAudioInit(const Plugin::SAudioInitRecord& info) override;

protected:
    CAudioPluginPropertyValue();
    // Shares the other's plug-in and configuration holders; copies both settings and the map.
    CAudioPluginPropertyValue(const CAudioPluginPropertyValue& other);

    // Takes a newly loaded plug-in (owned; null leaves the value unloaded) in a new holder,
    // releasing the one held so far, and sets it up as a first set-up when the host's sample
    // rate is known.
    void AttachPlugin(Plugin::IAudioPlugin* pPlugin);
    // Calls the processor's Setup with the settings in force, the routing's channel limits
    // and the matching I/O configuration. Nothing without a plug-in, or while the sample rate
    // is not finite and positive.
    void SetUpProcessor(bool firstSetup);

    // The last settings received, and those the last set-up took from the configuration.
    const Plugin::SAudioInitRecord& GetHostInitInfo() const { return m_HostInitInfo; }
    const Plugin::SAudioInitRecord& GetEffectiveInitInfo() const { return m_EffectiveInitInfo; }

    // Reads "ioMap" (a complete stream without one gives the empty map) and takes it when it
    // differs from the map held; true when it changed.
    bool ReadIOMap(Serialization::IReadDataStream& stream);
    // Whether an I/O map that changed while no other plug-in was loaded asks for the loaded
    // plug-in to be loaded anew: one is loaded and the host's sample rate is positive.
    bool ReloadsForIOMap(bool ioMapChanged) const;
    // The state one object writes, read by another (through memory).
    static void CopyState(const Serialization::ISerialize& from, Serialization::IDeSerialize& to);
    // "savedState": whether there is a state, the loaded plug-in's (when not null) else the saved
    // one; then that state under the key. True when there is none or it was written.
    static bool WriteState(Serialization::IWriteDataStream& stream, const char* pKey,
        const Serialization::ISerialize* pLoaded, const Serialization::ISerialize* pSaved);
    // The state object under the key, else under "plugin", read into the loaded plug-in (when
    // not null) else the saved state. True when there is neither or one of the two was read.
    static bool ReadState(Serialization::IReadDataStream& stream, const char* pKey,
        Serialization::IDeSerialize* pLoaded, Serialization::IDeSerialize* pSaved);
    // Reads "type" and drops it; true when found.
    static bool SkipType(Serialization::IReadDataStream& stream);
    // Reads "pluginName" into the name (a complete stream without one: the empty name); true
    // when found.
    static bool ReadPluginName(Serialization::IReadDataStream& stream, Core::CCharString& name);

private:
    // The metadata connection: IMetadataConnect shares its operation names with
    // IPreferencesConnect, so it is answered by this member, which forwards to the value.
    class CMetadataConnection final : public Plugin::IMetadataConnect
    {
    public:
        explicit CMetadataConnection(CAudioPluginPropertyValue& owner) : m_Owner(owner) {}
        void Connect(const Runtime::INamedObjectsFactory* pMetadata) override { m_Owner.ConnectMetadata(pMetadata); }
        void Disconnect() override { m_Owner.DisconnectMetadata(); }

    private:
        CAudioPluginPropertyValue& m_Owner;
    };

    // What the configuration makes of the host settings, or those settings without one.
    Plugin::SAudioInitRecord ConfiguredInitInfo(const Plugin::SAudioInitRecord& hostInfo) const;
    void ReleaseInitConfig();

    Plugin::SAudioInitRecord m_EffectiveInitInfo;
    Plugin::SAudioInitRecord m_HostInitInfo;
    IAudioPluginItem* m_pPlugin = nullptr;
    DSP::CProcessorIOMap m_IOMap;
    IAudioInitConfigItem* m_pInitConfig = nullptr;
    CMetadataConnection m_MetadataConnection{*this};
};

// What the three formats' values add alike to CAudioPluginPropertyValue: their class id
// (answered before a query is passed on), Clone, the stored name and the state kept while no
// plug-in holds it. TSelf is the format's class, with GetAdapter() (the loaded TAdapter, null
// while none); TStateData the format's CHostedStateData.
template <class TSelf, class TAdapter, class TStateData, const Runtime::STypeIdentity& kSelfType>
class TAudioPluginPropertyValue : public CAudioPluginPropertyValue
{
public:
    void* QueryInterface(const char* pInterfaceId) override
    {
        if (IsSelfId(pInterfaceId))
            return static_cast<TSelf*>(this);
        return CAudioPluginPropertyValue::QueryInterface(pInterfaceId);
    }
    const void* QueryConstInterface(const char* pInterfaceId) const override
    {
        if (IsSelfId(pInterfaceId))
            return static_cast<const TSelf*>(this);
        return CAudioPluginPropertyValue::QueryConstInterface(pInterfaceId);
    }
    DataModel::Objects::IDynamicPropertyValue* Clone() const override
    {
        return new TSelf(static_cast<const TSelf&>(*this));
    }
    const char* GetTypeId() const override { return kSelfType.pId; }

    const TStateData* GetSavedState() const { return m_pSavedState.get(); }

protected:
    TAudioPluginPropertyValue() = default;
    // Shares what CAudioPluginPropertyValue shares; copies the name and the saved state.
    TAudioPluginPropertyValue(const TAudioPluginPropertyValue& other)
        : CAudioPluginPropertyValue(other),
          m_PluginName(other.m_PluginName),
          m_pSavedState(other.m_pSavedState ? std::make_unique<TStateData>(*other.m_pSavedState) : nullptr)
    {
    }

    // The other value of this format when the common part equals, else null.
    const TSelf* EqualOfFormat(const DataModel::Objects::IDynamicPropertyValue& other) const
    {
        if (!CAudioPluginPropertyValue::Equals(other))
            return nullptr;
        return static_cast<const TSelf*>(other.QueryConstInterface(kSelfType.pId));
    }
    // Before the plug-in is let go without a new one: the saved state, made when missing, takes
    // the loaded plug-in's state when the identity stays.
    void KeepLoadedState(bool sameIdentity)
    {
        if (!m_pSavedState)
            m_pSavedState = std::make_unique<TStateData>();
        TAdapter* pLoaded = Self().GetAdapter();
        if (pLoaded != nullptr && sameIdentity)
            CopyState(*pLoaded, *m_pSavedState);
    }
    // Once a new adapter is attached: it takes the saved state, which is dropped.
    void HandOverSavedState(TAdapter& adapter)
    {
        if (!m_pSavedState)
            return;
        CopyState(*m_pSavedState, adapter);
        m_pSavedState.reset();
    }
    // WriteState and ReadState with the loaded adapter and the saved state.
    bool WriteStateUnder(Serialization::IWriteDataStream& stream, const char* pKey) const
    {
        return WriteState(stream, pKey, Self().GetAdapter(), m_pSavedState.get());
    }
    bool ReadStateUnder(Serialization::IReadDataStream& stream, const char* pKey)
    {
        return ReadState(stream, pKey, Self().GetAdapter(), m_pSavedState.get());
    }
    // "savedState" and, when it is true, the state under the key (ReadStateUnder). False without
    // "savedState"; else whether the identity was read and the state, when there is one, too.
    bool ReadSavedStateUnder(Serialization::IReadDataStream& stream, const char* pKey, bool identityRead)
    {
        bool savedState = false;
        if (!stream.ReadBool("savedState", savedState))
            return false;
        if (!savedState)
            return identityRead;
        return ReadStateUnder(stream, pKey) && identityRead;
    }

    Core::CCharString m_PluginName;
    std::unique_ptr<TStateData> m_pSavedState;

private:
    static bool IsSelfId(const char* pInterfaceId)
    {
        return pInterfaceId != nullptr && std::strcmp(pInterfaceId, kSelfType.pId) == 0;
    }
    const TSelf& Self() const { return static_cast<const TSelf&>(*this); }
};

} // namespace Vantry::Audio::PluginHost

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Audio::PluginHost::kTypeCAudioPluginPropertyValue,
                             Vantry::Audio::PluginHost::CAudioPluginPropertyValue);

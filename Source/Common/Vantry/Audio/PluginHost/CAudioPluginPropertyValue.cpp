/*
 * Turns the host's audio settings into a Setup call on a hosted plug-in's processor. SetAudioInit,
 * SetIOMap and AttachPlugin store what changed and then run SetUpProcessor, which passes the
 * settings through the optional configuration, lets the I/O map override the channel counts and
 * caps them at what the processor offers. Settings may arrive before a plug-in: they are kept, and
 * AttachPlugin applies them. The plug-in and configuration holders are reference counted and
 * shared with copies. The remaining helpers read and write the state, name and map for the format
 * classes.
 */
#include "Vantry/Audio/PluginHost/CAudioPluginPropertyValue.h"

#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/Runtime/INamedObjectsFactory.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <cmath>
#include <cstring>

namespace Vantry::Audio::PluginHost {

namespace {

using Plugin::SAudioInitRecord;

using CAudioInitConfigItem = Core::MTRefCountItem<Plugin::IAudioInitConfig&, Core::OwnedPtr<Plugin::IAudioInitConfig>>;

// The mode word every set-up passes.
constexpr int kSetupMode = 2;

// A count below -1 means what -1 means: no limit.
int NormalizedCount(int count)
{
    return count < -1 ? -1 : count;
}

SAudioInitRecord Normalized(SAudioInitRecord info)
{
    // With -1 as the one negative value left, SameInitInfo sees no change between, say, -5 and -1,
    // and no needless set-up follows.
    info.connectedInputsCount = NormalizedCount(info.connectedInputsCount);
    info.connectedOutputsCount = NormalizedCount(info.connectedOutputsCount);
    info.inputBussesCount = NormalizedCount(info.inputBussesCount);
    info.outputBussesCount = NormalizedCount(info.outputBussesCount);
    return info;
}

SAudioInitRecord UnknownInitInfo()
{
    // The sample rate, block size and bus counts keep the record's own defaults.
    SAudioInitRecord info;
    info.connectedInputsCount = -1;
    info.connectedOutputsCount = -1;
    return info;
}

bool SameInitInfo(const SAudioInitRecord& a, const SAudioInitRecord& b)
{
    // The comparison is exact. A NaN rate differs even from itself, so such settings are never
    // taken as unchanged; SetUpProcessor then stops at its rate check.
    return a.sampleRate == b.sampleRate && a.maxBlockSize == b.maxBlockSize &&
           a.connectedInputsCount == b.connectedInputsCount && a.connectedOutputsCount == b.connectedOutputsCount &&
           a.inputBussesCount == b.inputBussesCount && a.outputBussesCount == b.outputBussesCount;
}

bool IsKnownRate(double sampleRate)
{
    return std::isfinite(sampleRate) && sampleRate > 0.0;
}

bool IsId(const char* pInterfaceId, const char* pId)
{
    return std::strcmp(pInterfaceId, pId) == 0;
}

} // namespace

DataModel::Objects::IDynamicPropertyValue* PassLoadedValue(DataModel::Objects::IDynamicPropertyValue* pValue,
    Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>* pReceiver)
{
    // The receiver runs before the caller gets the value, and it also runs when the value is null.
    if (pReceiver != nullptr)
        pReceiver->Execute(pValue);
    return pValue;
}

CAudioPluginPropertyValue::CAudioPluginPropertyValue()
    : m_EffectiveInitInfo(UnknownInitInfo()), m_HostInitInfo(UnknownInitInfo())
{
}

// m_MetadataConnection is left out of the list on purpose: its default initializer binds it to the
// new object, whereas a copied one would forward to the original.
CAudioPluginPropertyValue::CAudioPluginPropertyValue(const CAudioPluginPropertyValue& other)
    : m_EffectiveInitInfo(other.m_EffectiveInitInfo),
      m_HostInitInfo(other.m_HostInitInfo),
      m_pPlugin(other.m_pPlugin),
      m_IOMap(other.m_IOMap),
      m_pInitConfig(other.m_pInitConfig)
{
    // Each value releases its holders in the destructor, so a copy needs a reference of its own to
    // both.
    if (m_pPlugin != nullptr)
        m_pPlugin->AddRef();
    if (m_pInitConfig != nullptr)
        m_pInitConfig->AddRef();
}

CAudioPluginPropertyValue::~CAudioPluginPropertyValue()
{
    ReleaseInitConfig();
    if (m_pPlugin != nullptr)
        m_pPlugin->Release();
}

void* CAudioPluginPropertyValue::QueryInterface(const char* pInterfaceId)
{
    // The qualified call skips virtual dispatch, so a format class that passes a query on to here
    // is not entered again.
    return const_cast<void*>(CAudioPluginPropertyValue::QueryConstInterface(pInterfaceId));
}

const void* CAudioPluginPropertyValue::QueryConstInterface(const char* pInterfaceId) const
{
    if (pInterfaceId == nullptr)
        return nullptr;
    // Equals casts the void pointer straight back to this class, so this exact address must be
    // returned. The interface branches below cast first because a base subobject can lie at
    // another address.
    if (IsId(pInterfaceId, kTypeCAudioPluginPropertyValue.pId))
        return this;
    if (IsId(pInterfaceId, kTypeIAudioPluginPropertyValue.pId))
        return static_cast<const IAudioPluginPropertyValue*>(this);
    if (IsId(pInterfaceId, Plugin::kAudioInitId))
        return static_cast<const Plugin::IAudioInit*>(this);
    if (IsId(pInterfaceId, Plugin::kPreferencesConnectId))
        return static_cast<const Plugin::IPreferencesConnect*>(this);
    if (IsId(pInterfaceId, Plugin::kMetadataConnectId))
        return static_cast<const Plugin::IMetadataConnect*>(&m_MetadataConnection);
    if (IsId(pInterfaceId, Plugin::kTypeIAudioPlugin.pId))
        return m_pPlugin != nullptr ? m_pPlugin->GetValue() : nullptr;
    if (IsId(pInterfaceId, kProcessorIOMapId))
        return &m_IOMap;
    return nullptr;
}

bool CAudioPluginPropertyValue::Equals(const DataModel::Objects::IDynamicPropertyValue& other) const
{
    // Another family answers null here and counts as unequal. The audio settings and the
    // configuration take no part in the comparison.
    const auto* pOther =
        static_cast<const CAudioPluginPropertyValue*>(other.QueryConstInterface(kTypeCAudioPluginPropertyValue.pId));
    return pOther != nullptr && pOther->m_pPlugin == m_pPlugin && pOther->m_IOMap.Equals(m_IOMap);
}

IAudioPluginItem* CAudioPluginPropertyValue::GetPlugin() const
{
    return m_pPlugin;
}

const DSP::CProcessorIOMap& CAudioPluginPropertyValue::GetIOMap() const
{
    return m_IOMap;
}

void CAudioPluginPropertyValue::SetIOMap(const DSP::CProcessorIOMap& map)
{
    // Skipping an equal map spares the processor a set-up that would change nothing.
    if (!map.Differs(m_IOMap))
        return;
    m_IOMap = map;
    SetUpProcessor(false);
}

void CAudioPluginPropertyValue::ConnectMetadata(const Runtime::INamedObjectsFactory* pMetadata)
{
    // Releasing before the null check makes connecting null the same as disconnecting.
    ReleaseInitConfig();
    if (pMetadata == nullptr)
        return;
    auto* pConfig = static_cast<Plugin::IAudioInitConfig*>(
        pMetadata->Create(Plugin::kAudioInitConfigName, Plugin::kAudioInitConfigId, nullptr));
    // The holder owns the configuration, and this value keeps the holder's first reference, which
    // ReleaseInitConfig gives back.
    if (pConfig != nullptr)
        m_pInitConfig = new CAudioInitConfigItem(pConfig);
}

void CAudioPluginPropertyValue::DisconnectMetadata()
{
    ReleaseInitConfig();
}

void CAudioPluginPropertyValue::SetAudioInit(const Plugin::SAudioInitRecord& info)
{
    const SAudioInitRecord hostInfo = Normalized(info);
    const SAudioInitRecord effective = ConfiguredInitInfo(hostInfo);
    // Equal host settings alone are not enough to stop here. A configuration connected since the
    // last call may turn the same settings into different effective ones, and ConnectMetadata
    // itself does no set-up.
    if (SameInitInfo(hostInfo, m_HostInitInfo) && SameInitInfo(effective, m_EffectiveInitInfo))
        return;
    // Both records must be stored first: SetUpProcessor reads the host settings from the member,
    // and without a plug-in they wait there for AttachPlugin.
    m_HostInitInfo = hostInfo;
    m_EffectiveInitInfo = effective;
    SetUpProcessor(false);
}

void CAudioPluginPropertyValue::AttachPlugin(Plugin::IAudioPlugin* pPlugin)
{
    IAudioPluginItem* pOld = m_pPlugin;
    m_pPlugin = pPlugin != nullptr ? new CAudioPluginItem(pPlugin) : nullptr;
    // The old holder goes last, once the member already points to its successor, so the member
    // never refers to a released holder.
    if (pOld != nullptr)
        pOld->Release();
    if (m_pPlugin != nullptr && IsKnownRate(m_HostInitInfo.sampleRate))
        SetUpProcessor(true);
}

void CAudioPluginPropertyValue::SetUpProcessor(bool firstSetup)
{
    if (m_pPlugin == nullptr)
        return;
    Plugin::IAudioProcessor& processor = m_pPlugin->GetValue()->GetProcessor();
    const DSP::IProcessInfo& processInfo = processor.GetProcessInfo();
    SAudioInitRecord info = m_HostInitInfo;
    if (m_pInitConfig != nullptr)
    {
        // The result is kept so that the next SetAudioInit can tell whether the configuration's
        // answer has changed.
        m_EffectiveInitInfo = Normalized(m_pInitConfig->GetValue().GetInitInfo(processInfo, m_HostInitInfo));
        info = m_EffectiveInitInfo;
    }
    // The check comes after the configuration because that may replace the host's rate.
    if (!IsKnownRate(info.sampleRate))
        return;

    int inputs = info.connectedInputsCount;
    int outputs = info.connectedOutputsCount;
    // The map takes precedence over the host's counts, but a negative count in it leaves the
    // host's in force.
    if (m_IOMap.IsSet())
    {
        if (m_IOMap.GetInputsCount() >= 0)
            inputs = m_IOMap.GetInputsCount();
        if (m_IOMap.GetOutputsCount() >= 0)
            outputs = m_IOMap.GetOutputsCount();
    }
    const int ownInputs = processInfo.GetInputInfos().GetCount();
    const int ownOutputs = processInfo.GetOutputInfos().GetCount();
    // The processor's own count is the ceiling: with 2 from the host, 6 from the map and 4 of its
    // own, 4 result. A count of -1 is never above it and stays -1, no limit.
    if (ownInputs < inputs)
        inputs = ownInputs;
    if (ownOutputs < outputs)
        outputs = ownOutputs;

    DSP::ProcessingSetup setup;
    setup.applyDefaults = firstSetup;
    setup.maxBlockSize = info.maxBlockSize;
    setup.variationsCount = kSetupMode;
    // The channel counts are the capped ones, while the bus counts come unaltered from the
    // settings in force.
    setup.ioConfigurationIndex =
        DSP::FindIOConfigurationIndex(processInfo, inputs, outputs, info.inputBussesCount, info.outputBussesCount);
    setup.inputChannels = inputs;
    setup.outputChannels = outputs;
    processor.Setup(setup, info.sampleRate);
}

SAudioInitRecord CAudioPluginPropertyValue::ConfiguredInitInfo(const SAudioInitRecord& hostInfo) const
{
    // The configuration needs the processor's info, so without a plug-in the host settings stand.
    // SetAudioInit compares this result before anything is stored.
    if (m_pInitConfig == nullptr || m_pPlugin == nullptr)
        return hostInfo;
    const DSP::IProcessInfo& processInfo = m_pPlugin->GetValue()->GetProcessor().GetProcessInfo();
    return Normalized(m_pInitConfig->GetValue().GetInitInfo(processInfo, hostInfo));
}

bool CAudioPluginPropertyValue::ReadIOMap(Serialization::IReadDataStream& stream)
{
    // Starting from the map held means that an incremental stream without the key changes nothing.
    DSP::CProcessorIOMap ioMap(m_IOMap);
    if (!stream.ReadObject("ioMap", ioMap) && !stream.IsIncremental())
        ioMap = DSP::CProcessorIOMap();
    if (!ioMap.Differs(m_IOMap))
        return false;
    // This also sets the processor up with the new map, so the caller need not.
    SetIOMap(ioMap);
    return true;
}

bool CAudioPluginPropertyValue::ReloadsForIOMap(bool ioMapChanged) const
{
    return ioMapChanged && m_pPlugin != nullptr && m_HostInitInfo.sampleRate > 0.0;
}

void CAudioPluginPropertyValue::CopyState(const Serialization::ISerialize& from, Serialization::IDeSerialize& to)
{
    // Passing through the serialized form lets a plug-in and a saved state exchange content in
    // either direction without knowing each other's type.
    Serialization::CMemDataObject state;
    from.Serialize(state);
    to.DeSerialize(state);
}

bool CAudioPluginPropertyValue::WriteState(Serialization::IWriteDataStream& stream, const char* pKey,
    const Serialization::ISerialize* pLoaded, const Serialization::ISerialize* pSaved)
{
    const Serialization::ISerialize* pState = pLoaded != nullptr ? pLoaded : pSaved;
    // The flag is written even when there is no state, because ReadSavedStateUnder fails without
    // it.
    stream.WriteBool("savedState", pState != nullptr);
    return pState == nullptr || stream.WriteObject(pKey, *pState);
}

bool CAudioPluginPropertyValue::ReadState(Serialization::IReadDataStream& stream, const char* pKey,
    Serialization::IDeSerialize* pLoaded, Serialization::IDeSerialize* pSaved)
{
    Serialization::IDeSerialize* pTarget = pLoaded != nullptr ? pLoaded : pSaved;
    // With nothing to read into, the stream is left alone and the call still succeeds.
    if (pTarget == nullptr || stream.ReadObject(pKey, *pTarget))
        return true;
    return stream.ReadObject("plugin", *pTarget);
}

bool CAudioPluginPropertyValue::SkipType(Serialization::IReadDataStream& stream)
{
    char* pType = nullptr;
    const bool found = stream.ReadString("type", pType);
    // The string read belongs to the caller. Deleting null is harmless, so the case of a missing
    // key needs no branch.
    delete[] pType;
    return found;
}

bool CAudioPluginPropertyValue::ReadPluginName(Serialization::IReadDataStream& stream, Core::CCharString& name)
{
    char* pName = nullptr;
    const bool found = stream.ReadString("pluginName", pName);
    // A key that is found with a null string gives the empty name. A missing key clears the name
    // in a complete stream and leaves it as it was in an incremental one.
    if (found)
        name = pName != nullptr ? pName : "";
    else if (!stream.IsIncremental())
        name = Core::CCharString();
    delete[] pName;
    return found;
}

void CAudioPluginPropertyValue::ReleaseInitConfig()
{
    if (m_pInitConfig != nullptr)
    {
        m_pInitConfig->Release();
        // Clearing the pointer keeps a later disconnect or the destructor from releasing the same
        // reference twice.
        m_pInitConfig = nullptr;
    }
}

} // namespace Vantry::Audio::PluginHost

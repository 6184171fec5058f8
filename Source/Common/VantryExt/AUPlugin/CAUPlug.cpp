#include "VantryExt/AUPlugin/CAUPlug.h"

#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/Plugin/IPluginGUI.h"
#include "Vantry/Audio/Plugin/IPreset.h"
#include "Vantry/Audio/Plugin/IPresetsManager.h"
#include "Vantry/Containers/TVectorAdapter.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "VantryExt/AUPlugin/AUOutputCurveProperty.h"
#include "VantryExt/AUPlugin/AUPluginTestHooks.h"
#include "VantryExt/AUPlugin/AUProductHooks.h"
#include "VantryExt/AUPlugin/CAUMIDITarget.h"
#include "VantryExt/AUPlugin/CAUTransportInfo.h"
#include "VantryExt/AUPlugin/CocoaViewFactory.h"

#include <tinyxml2.h>

#include <mach-o/dyld.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace VantryExt::AUPlugin {

using Vantry::Audio::DSP::IBusInfo;
using Vantry::Audio::DSP::IIOConfiguration;
using Vantry::Audio::DSP::IProcessInfo;
using Vantry::Audio::Plugin::CAudioPluginSetup;
using Vantry::Audio::Plugin::IPluginGUI;

namespace {

constexpr int kMIDIInputCapacity = 2048;
constexpr float kSilenceThreshold = 1e-10f;
constexpr AudioUnitPropertyID kPropertyAnnounced = 1000;
constexpr Float64 kUnknownTailSeconds = 86401.0;
const char* const kPluginStateKey = "QLA_PluginState";
const char* const kStateRootName = "Preset";

using CStreamsView = Vantry::Containers::TVectorAdapter<Vantry::Audio::DSP::CAudioStream,
    Vantry::Audio::DSP::IAudioStream, Vantry::Core::Array<Vantry::Audio::DSP::CAudioStream>>;
using CMIDIEventsView = Vantry::Containers::TConstVectorAdapter<Vantry::Audio::MIDI::CMIDIEvent,
    Vantry::Audio::MIDI::IConstMIDIEvent,
    Vantry::Core::TDynamicVector<Vantry::Audio::MIDI::CMIDIEvent, Vantry::Core::CStepGrowthStrategy,
        Vantry::Core::TEqualOperatorCopier>>;
constexpr UInt32 kBaseParameterFlags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_CanRamp |
    kAudioUnitParameterFlag_IsHighResolution | kAudioUnitParameterFlag_ValuesHaveStrings;

std::atomic<const char*> s_pHostPathOverride{nullptr};

// The setup record filled from the product hooks. Without a DSP nothing is built: the GUI
// object the hook made is deleted and -10877 thrown.
CAudioPluginSetup MakeSetup()
{
    const SProductHooks& hooks = GetProductHooks();
    CAudioPluginSetup setup;
    std::unique_ptr<Vantry::Audio::DSP::IFilter> pDSP(hooks.createFilter != nullptr ? hooks.createFilter() : nullptr);
    std::unique_ptr<IPluginGUI> pGUI(hooks.createGUI != nullptr ? hooks.createGUI() : nullptr);
    if (hooks.getFilterInfo != nullptr)
        setup.productInfo = hooks.getFilterInfo();
    if (hooks.getPackageInfo != nullptr)
        setup.packageInfo = hooks.getPackageInfo();
    if (hooks.getRefreshValue != nullptr)
        setup.defaultOutputRefreshRate = hooks.getRefreshValue();
    if (hooks.initOptions != nullptr)
        hooks.initOptions(setup.options);
    setup.modelFactoryHook = hooks.modelHook;
    if (pDSP == nullptr)
        throw static_cast<int>(kAudioUnitErr_InvalidElement);
    setup.dsp = pDSP.release();
    setup.gui = pGUI.release();
    return setup;
}

// The configuration the DSP was last prepared with (its own one before).
const IIOConfiguration& CurrentConfiguration(const Vantry::Audio::DSP::IFilter& dsp)
{
    return dsp.GetIOConfiguration();
}

std::string HostExecutablePath()
{
    if (const char* pOverride = s_pHostPathOverride.load(std::memory_order_acquire))
        return pOverride;
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> path(size + 1, 0);
    if (_NSGetExecutablePath(path.data(), &size) != 0)
        return std::string();
    return path.data();
}

} // namespace

void SetHostExecutablePathForTesting(const char* pPath)
{
    s_pHostPathOverride.store(pPath, std::memory_order_release);
}

void ResolveChannelCounts(int& inputs, int& outputs)
{
    if (inputs == 0 && outputs == 0)
        inputs = outputs = 2;
    else if (inputs == 0)
        inputs = outputs;
    else if (outputs == 0)
        outputs = inputs;
}

void GetIOChannelCounts(const IIOConfiguration& configuration, int& inputs, int& outputs)
{
    inputs = configuration.GetInputInfos().GetCount();
    outputs = configuration.GetOutputInfos().GetCount();
    ResolveChannelCounts(inputs, outputs);
}

UInt32 PackVersion(const char* pVersion)
{
    const std::string text = pVersion != nullptr ? pVersion : "";
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    auto number = [](const std::string& part) { return static_cast<UInt32>(std::atoi(part.c_str())); };
    if (parts.size() >= 3)
        return (number(parts[0]) << 16) | (number(parts[1]) << 8) | number(parts[2]);
    UInt32 version = number(parts[0]) << 16;
    if (parts.size() == 2)
    {
        int shift = 8;
        bool leading = true;
        for (char c : parts[1])
        {
            if (c < '0' || c > '9' || shift < 0)
                break;
            if (leading && c == '0')
            {
                if (shift > 0)
                    shift -= 8;
                continue;
            }
            leading = false;
            version |= static_cast<UInt32>(c - '0') << shift;
            shift -= 8;
        }
    }
    return version;
}

bool HostNeedsSingleLayoutTag()
{
    const std::string path = HostExecutablePath();
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.rfind("live", 0) == 0 || name.rfind("Live", 0) == 0;
}

CAUPlug::CAUPlug(AudioComponentInstance instance)
    : AUMIDIEffectBase(instance, false), m_Internals(MakeSetup(), "AU")
{
    m_ComponentType = GetComponentDescription().componentType;
    CreateElements();
    SetupBuses();

    Vantry::Audio::DSP::IFilter& dsp = *m_Internals.GetDSP();
    const int inputCount = m_Internals.GetInputParamInfos().GetCount();
    const int outputCount = m_Internals.GetOutputParamInfos().GetCount();
    Globals0()->UseIndexedParameters(static_cast<UInt32>(inputCount + outputCount));
    m_InitialValues.SetSize(inputCount + outputCount, true);

    Vantry::Audio::Plugin::CMIDIController& controller = m_Internals.GetMIDIController();
    CAUParamAdapter::Setup(m_InputParams.GetVector(), instance, kAudioUnitScope_Global, 0,
        m_Internals.GetInputParamInfos(), controller.GetInputCCSettings(), 0);
    CAUParamAdapter::Setup(m_OutputParams.GetVector(), instance, kAudioUnitScope_Global, 0,
        m_Internals.GetOutputParamInfos(), controller.GetOutputCCSettings(), static_cast<AudioUnitParameterID>(inputCount));
    for (int j = 0; j < inputCount + outputCount; ++j)
    {
        const CAUParamAdapter& adapter = *FindAdapter(static_cast<AudioUnitParameterID>(j));
        Globals0()->SetParameter(static_cast<AudioUnitParameterID>(j), adapter.ToNormalized(adapter.GetInfo().GetDefault()));
    }

    m_Internals.Connect(&m_InputParams, &m_OutputParams, nullptr, &m_OutputsUpdatedCommand);
    try
    {
        // The initial state: the default preset, else every param at its default.
        if (Vantry::Audio::Plugin::IPresetsManager* pPresets = m_Internals.GetConnections().GetPresetsManager())
            pPresets->LoadDefaultPreset();
        for (int j = 0; j < inputCount + outputCount; ++j)
        {
            const CAUParamAdapter& adapter = *FindAdapter(static_cast<AudioUnitParameterID>(j));
            Globals0()->SetParameter(static_cast<AudioUnitParameterID>(j), adapter.ToNormalized(adapter.GetValue()));
            m_InitialValues[j] = adapter.GetValue();
        }

        m_InputStreams.SetCount(dsp.GetProcessInfo().GetInputInfos().GetCount());
        m_OutputStreams.SetCount(dsp.GetProcessInfo().GetOutputInfos().GetCount());
        m_OutgoingCCEvent.SetSize(3);
        m_IncomingEvent.SetSize(3);
        // Events arriving on the audio thread never allocate.
        m_MIDIInputEvents.SetSize(kMIDIInputCapacity, true);
        m_MIDIInputEvents.SetSize(0, false);

        BuildChannelInfos();
        if (HostNeedsSingleLayoutTag())
        {
            m_InputLayoutTags.SetCount(1);
            m_InputLayoutTags[0] = 0;
            m_OutputLayoutTags.SetCount(1);
            m_OutputLayoutTags[0] = 0;
        }
        m_InputParams.GetAt(0).GetValueChangedEvent().AddListener(&m_BypassCommand);
        BuildFactoryPresets();
    }
    catch (...)
    {
        // The models and the editor hold the adapters, which go before the internals.
        m_Internals.Disconnect();
        throw;
    }
}

CAUPlug::~CAUPlug()
{
    Vantry::Core::ICommand* pCommand = &m_BypassCommand;
    m_InputParams.GetAt(0).GetValueChangedEvent().RemoveListener(pCommand, false);
    m_Internals.Disconnect();
    for (int i = 0; i < m_FactoryPresets.GetCount(); ++i)
        if (m_FactoryPresets[i].presetName != nullptr)
            CFRelease(m_FactoryPresets[i].presetName);
}

OSStatus CAUPlug::Version()
{
    static const UInt32 s_Version = PackVersion(m_Internals.GetConnections().GetProductInfo()->GetVersion());
    return static_cast<OSStatus>(s_Version);
}

CAUParamAdapter* CAUPlug::FindAdapter(AudioUnitParameterID id) const
{
    auto& inputs = const_cast<CAUParamsAdapter&>(m_InputParams).GetVector();
    auto& outputs = const_cast<CConstAUParamsAdapter&>(m_OutputParams).GetVector();
    const UInt32 inputCount = static_cast<UInt32>(inputs.GetCount());
    if (id < inputCount)
        return &inputs[static_cast<int>(id)];
    if (id - inputCount < static_cast<UInt32>(outputs.GetCount()))
        return &outputs[static_cast<int>(id - inputCount)];
    return nullptr;
}

// Parameters.

OSStatus CAUPlug::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
    AudioUnitParameterValue value, UInt32 bufferOffsetInFrames)
{
    if (!std::isfinite(value))
        return paramErr;
    const OSStatus status = AUMIDIEffectBase::SetParameter(id, scope, element, value, bufferOffsetInFrames);
    if (scope == kAudioUnitScope_Global)
        if (CAUParamAdapter* pAdapter = FindAdapter(id))
            pAdapter->SetHostValue(value);
    return status;
}

OSStatus CAUPlug::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info)
{
    info = AudioUnitParameterInfo{};
    info.flags = kBaseParameterFlags;
    if (m_OutputParams.GetCount() > 0)
        info.flags |= kAudioUnitParameterFlag_IsElementMeta;
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidParameter;
    const CAUParamAdapter* pAdapter = FindAdapter(id);
    if (pAdapter == nullptr)
        return kAudioUnitErr_InvalidParameter;
    info.flags |= kAudioUnitParameterFlag_IsWritable;
    const bool isOutput = id >= static_cast<UInt32>(m_InputParams.GetCount());
    const Vantry::DataModel::Objects::IConstParamInfo& description = pAdapter->GetInfo();
    const std::string name = std::string(isOutput ? "OUT:" : "") + description.GetName();
    info.cfNameString = CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8);
    info.flags |= kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;
    std::strncpy(info.name, name.c_str(), sizeof(info.name) - 1);
    info.name[sizeof(info.name) - 1] = 0;
    if (description.GetType() == 0)
        info.unit = kAudioUnitParameterUnit_Boolean;
    else
    {
        info.unit = kAudioUnitParameterUnit_CustomUnit;
        info.unitName = CFSTR("");
    }
    info.minValue = 0.0f;
    info.maxValue = 1.0f;
    info.defaultValue = pAdapter->ToNormalized(m_InitialValues[static_cast<int>(id)]);
    return noErr;
}

CFStringRef CAUPlug::CopyParameterValueText(AudioUnitParameterID id, const float* pValue) const
{
    const CAUParamAdapter* pAdapter = FindAdapter(id);
    return pAdapter != nullptr ? pAdapter->CopyValueText(pValue) : nullptr;
}

OSStatus CAUPlug::ParameterValueFromText(AudioUnitParameterID id, CFStringRef text, float& value) const
{
    const CAUParamAdapter* pAdapter = FindAdapter(id);
    if (pAdapter == nullptr)
        return kAudioUnitErr_InvalidElement;
    if (!pAdapter->ValueFromText(text, value))
        return kAudioUnitErr_InvalidPropertyValue;
    return noErr;
}

// Bypass and outputs.

void CAUPlug::OnOutputsUpdated()
{
    Vantry::Audio::DSP::IFilter* pDSP = m_Internals.GetDSP();
    if (pDSP == nullptr)
        return;
    m_Tail.store(pDSP->GetTailSamples(), std::memory_order_relaxed);
    const int32_t latency = pDSP->GetLatencySamples(GetOutput(0)->GetStreamFormat().mSampleRate);
    if (latency != m_Latency.exchange(latency, std::memory_order_relaxed))
        PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    const Vantry::Containers::IValueVector<double>& values = pDSP->GetOutputParamValues();
    const int count = std::min(values.GetCount(), m_OutputParams.GetCount());
    for (int i = 0; i < count; ++i)
        m_OutputParams.GetVector()[i].SetPluginValue(values.GetAt(i));
}

void CAUPlug::OnBypassParamChanged()
{
    const bool bypass = m_InputParams.GetAt(0).GetValue() > 0.5;
    if (bypass == IsBypassEffect())
        return;
    AUEffectBase::SetBypassEffect(bypass);
    PropertyChanged(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0);
}

void CAUPlug::SetBypassEffect(bool bypass)
{
    AUEffectBase::SetBypassEffect(bypass);
    m_InputParams.GetAt(0).SetValue(bypass ? 1.0 : 0.0);
}

// Buses, channel configurations and initialisation.

void CAUPlug::SetElementChannels(AudioUnitScope scope, UInt32 element, int channels)
{
    AUIOElement* pElement = GetScope(scope).GetIOElement(element);
    if (pElement == nullptr)
        throw static_cast<int>(kAudioUnitErr_InvalidElement);
    AudioStreamBasicDescription format = pElement->GetStreamFormat();
    ChangeNumberChannels(format, static_cast<UInt32>(channels), pElement->IsInterleaved());
    pElement->SetStreamFormat(format);
}

UInt32 CAUPlug::ElementChannels(AudioUnitScope scope, UInt32 element)
{
    AUIOElement* pElement = GetScope(scope).GetIOElement(element);
    if (pElement == nullptr)
        throw static_cast<int>(kAudioUnitErr_InvalidElement);
    return pElement->NumberChannels();
}

void CAUPlug::SetupBuses()
{
    Vantry::Audio::DSP::IFilter& dsp = *m_Internals.GetDSP();
    const IProcessInfo& info = dsp.GetProcessInfo();
    SetBusCount(kAudioUnitScope_Input, static_cast<UInt32>(std::max(1, GetMaxInputBusesCount(info))));
    SetBusCount(kAudioUnitScope_Output, static_cast<UInt32>(std::max(1, GetMaxOutputBusesCount(info))));

    const IIOConfiguration& current = CurrentConfiguration(dsp);
    const auto& inputBuses = current.GetInputBuses();
    const auto& outputBuses = current.GetOutputBuses();
    int inputs = 0;
    int outputs = 0;
    GetIOChannelCounts(current, inputs, outputs);
    if (inputBuses.GetCount() > 0)
        inputs = inputBuses.GetAt(0).GetChannelsCount();
    if (outputBuses.GetCount() > 0)
        outputs = outputBuses.GetAt(0).GetChannelsCount();
    ResolveChannelCounts(inputs, outputs);
    SetElementChannels(kAudioUnitScope_Input, 0, inputs);
    SetElementChannels(kAudioUnitScope_Output, 0, outputs);
    for (int i = 1; i < inputBuses.GetCount(); ++i)
        SetElementChannels(kAudioUnitScope_Input, static_cast<UInt32>(i), inputBuses.GetAt(i).GetChannelsCount());
    for (int i = 1; i < outputBuses.GetCount(); ++i)
        SetElementChannels(kAudioUnitScope_Output, static_cast<UInt32>(i), outputBuses.GetAt(i).GetChannelsCount());

    SetProcessesInPlace(Inputs().GetNumberOfElements() == 1 && Outputs().GetNumberOfElements() == 1 &&
        info.GetInputInfos().GetCount() == info.GetOutputInfos().GetCount());
}

void CAUPlug::BuildChannelInfos()
{
    const IProcessInfo& info = m_Internals.GetDSP()->GetProcessInfo();
    const int count = Vantry::Audio::DSP::GetIOConfigurationsCount(info);
    const SProductHooks& hooks = GetProductHooks();
    const bool mono = hooks.addMonoChannelConfiguration != nullptr && hooks.addMonoChannelConfiguration();
    if (count < 2 && !mono && m_ComponentType == kAudioUnitType_MusicDevice)
        return;
    m_ChannelInfos.SetCount(count + (mono ? 1 : 0));
    for (int k = 0; k < count; ++k)
    {
        const IIOConfiguration& configuration = Vantry::Audio::DSP::GetIOConfiguration(info, k);
        int inputs = 0;
        int outputs = 0;
        GetIOChannelCounts(configuration, inputs, outputs);
        if (configuration.GetInputBuses().GetCount() > 0)
            inputs = configuration.GetInputBuses().GetAt(0).GetChannelsCount();
        if (configuration.GetOutputBuses().GetCount() > 0)
            outputs = configuration.GetOutputBuses().GetAt(0).GetChannelsCount();
        m_ChannelInfos[k] = AUChannelInfo{static_cast<SInt16>(inputs), static_cast<SInt16>(outputs)};
    }
    if (mono)
        m_ChannelInfos[count] = AUChannelInfo{1, 1};
}

UInt32 CAUPlug::SupportedNumChannels(const AUChannelInfo** outInfo)
{
    const int count = m_ChannelInfos.GetCount();
    if (outInfo != nullptr && count != 0)
        *outInfo = &m_ChannelInfos[0];
    return static_cast<UInt32>(count);
}

OSStatus CAUPlug::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
    const AudioStreamBasicDescription& previous, const AudioStreamBasicDescription& format)
{
    if (scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output)
    {
        const bool input = scope == kAudioUnitScope_Input;
        const int channels = static_cast<int>(format.mChannelsPerFrame);
        bool accepted = false;
        if (m_ChannelInfos.GetCount() > 0)
        {
            for (int i = 0; i < m_ChannelInfos.GetCount() && !accepted; ++i)
                accepted = (input ? m_ChannelInfos[i].inChannels : m_ChannelInfos[i].outChannels) == channels;
        }
        else
        {
            const IIOConfiguration& current = CurrentConfiguration(*m_Internals.GetDSP());
            const int buses = input ? GetInputBusesCount(current) : GetOutputBusesCount(current);
            const int busIndex = static_cast<int>(element);
            accepted = element < static_cast<UInt32>(buses) &&
                (input ? GetInputBusChannelsCount(current, busIndex) : GetOutputBusChannelsCount(current, busIndex)) ==
                    channels;
        }
        if (!accepted)
            return kAudioUnitErr_FormatNotSupported;
        if (format.mChannelsPerFrame != previous.mChannelsPerFrame)
            if (AUIOElement* pElement = GetScope(scope).GetIOElement(element))
                pElement->RemoveAudioChannelLayout();
    }
    return AUMIDIEffectBase::ChangeStreamFormat(scope, element, previous, format);
}

AUElement* CAUPlug::CreateElement(AudioUnitScope scope, AudioUnitElement element)
{
    if (HostNeedsSingleLayoutTag())
    {
        if (scope == kAudioUnitScope_Output)
            return new CAUPlugOutputElement(this, &m_OutputLayoutTags);
        if (scope == kAudioUnitScope_Input)
            return new CAUPlugInputElement(this, &m_InputLayoutTags);
    }
    return AUMIDIEffectBase::CreateElement(scope, element);
}

int CAUPlug::FindBestIOConfiguration()
{
    const IProcessInfo& info = m_Internals.GetDSP()->GetProcessInfo();
    const int count = Vantry::Audio::DSP::GetIOConfigurationsCount(info);
    if (count < 1)
        return -1;
    const int inputElements = static_cast<int>(Inputs().GetNumberOfElements());
    const int outputElements = static_cast<int>(Outputs().GetNumberOfElements());
    int bestScore = 0;
    int bestIndex = -1;
    bool bestExact = false;
    for (int k = count - 1; k >= 0; --k)
    {
        const IIOConfiguration& configuration = Vantry::Audio::DSP::GetIOConfiguration(info, k);
        const auto& inputBuses = configuration.GetInputBuses();
        const auto& outputBuses = configuration.GetOutputBuses();
        int in0 = inputBuses.GetCount() > 0 ? inputBuses.GetAt(0).GetChannelsCount() : 0;
        int out0 = outputBuses.GetCount() > 0 ? outputBuses.GetAt(0).GetChannelsCount() : 0;
        ResolveChannelCounts(in0, out0);
        const bool inMatch = static_cast<UInt32>(in0) == ElementChannels(kAudioUnitScope_Input, 0);
        const bool outMatch = static_cast<UInt32>(out0) == ElementChannels(kAudioUnitScope_Output, 0);
        int score = ((inMatch ? 1 : 0) + (outMatch ? 1 : 0)) * 1000000 +
            (GetInputBusesCount(configuration) == inputElements ? 10000 : 0) +
            (GetOutputBusesCount(configuration) == outputElements ? 10000 : 0);
        bool exact = inMatch && outMatch;
        for (int i = 1; i < std::min(inputBuses.GetCount(), inputElements); ++i)
        {
            if (static_cast<UInt32>(inputBuses.GetAt(i).GetChannelsCount()) ==
                ElementChannels(kAudioUnitScope_Input, static_cast<UInt32>(i)))
                score += 10;
            else
                exact = false;
        }
        for (int i = 1; i < std::min(outputBuses.GetCount(), outputElements); ++i)
        {
            if (static_cast<UInt32>(outputBuses.GetAt(i).GetChannelsCount()) ==
                ElementChannels(kAudioUnitScope_Output, static_cast<UInt32>(i)))
                score += 10;
            else
                exact = false;
        }
        if (score >= bestScore && score != 0)
        {
            bestScore = score;
            bestIndex = k;
            bestExact = exact;
        }
    }
    if (bestScore == 0 || (m_ChannelInfos.GetCount() == 0 && !bestExact))
        return -1;
    return bestIndex;
}

void CAUPlug::GetIOConfigurationChannels(int index, int& inputs, int& outputs)
{
    inputs = 0;
    outputs = 0;
    if (index < 0)
        return;
    const IIOConfiguration& configuration =
        Vantry::Audio::DSP::GetIOConfiguration(m_Internals.GetDSP()->GetProcessInfo(), index);
    const int inputBuses = std::min(GetInputBusesCount(configuration), static_cast<int>(Inputs().GetNumberOfElements()));
    for (int i = 0; i < inputBuses; ++i)
        inputs += GetInputBusChannelsCount(configuration, i);
    inputs = std::min(inputs, configuration.GetInputInfos().GetCount());
    const int outputBuses =
        std::min(GetOutputBusesCount(configuration), static_cast<int>(Outputs().GetNumberOfElements()));
    for (int i = 0; i < outputBuses; ++i)
        outputs += GetOutputBusChannelsCount(configuration, i);
    outputs = std::min(outputs, configuration.GetOutputInfos().GetCount());
}

void CAUPlug::NameBuses(AudioUnitScope scope, const Vantry::Containers::IConstVector<IBusInfo>& buses)
{
    AUScope& elements = GetScope(scope);
    for (UInt32 i = 0; i < elements.GetNumberOfElements(); ++i)
    {
        AUElement* pElement = elements.GetElement(i);
        if (pElement == nullptr)
            throw static_cast<int>(kAudioUnitErr_InvalidElement);
        const char* pName = nullptr;
        if (static_cast<int>(i) < buses.GetCount())
            pName = buses.GetAt(static_cast<int>(i)).GetName();
        else
            pName = i == 0 ? "Main" : "Not Used";
        CFStringRef name = CFStringCreateWithCString(nullptr, pName != nullptr ? pName : "", kCFStringEncodingUTF8);
        pElement->SetName(name);
        CFRelease(name);
    }
}

OSStatus CAUPlug::Initialize()
{
    AUMIDIEffectBase::Initialize();
    OSStatus result = noErr;
    if (m_ChannelInfos.GetCount() > 0)
    {
        const UInt32 inputs = Inputs().GetNumberOfElements() > 0 ? ElementChannels(kAudioUnitScope_Input, 0) : 0;
        const UInt32 outputs = Outputs().GetNumberOfElements() > 0 ? ElementChannels(kAudioUnitScope_Output, 0) : 0;
        result = kAudioUnitErr_FormatNotSupported;
        for (int i = 0; i < m_ChannelInfos.GetCount(); ++i)
            if (m_ChannelInfos[i].inChannels == static_cast<SInt16>(inputs) &&
                m_ChannelInfos[i].outChannels == static_cast<SInt16>(outputs))
                result = noErr;
    }
    const int index = FindBestIOConfiguration();
    if (index == -1)
        result = kAudioUnitErr_FormatNotSupported;
    if (result != noErr)
        return result;

    int inputs = 0;
    int outputs = 0;
    GetIOConfigurationChannels(index, inputs, outputs);
    const double sampleRate = GetOutput(0)->GetStreamFormat().mSampleRate;
    Vantry::Audio::Plugin::CProcessingSetup setup;
    setup.applyDefaults = false;
    setup.maxBlockSize = static_cast<int>(GetMaxFramesPerSlice());
    setup.variationsCount = 1;
    setup.ioConfigurationIndex = index;
    setup.inputChannels = inputs;
    setup.outputChannels = outputs;
    m_Internals.Initialize(setup, sampleRate);

    Vantry::Audio::DSP::IFilter& dsp = *m_Internals.GetDSP();
    const IIOConfiguration& current = CurrentConfiguration(dsp);
    m_InputStreams.SetCount(current.GetInputInfos().GetCount());
    m_OutputStreams.SetCount(current.GetOutputInfos().GetCount());
    m_Latency.store(dsp.GetLatencySamples(sampleRate), std::memory_order_relaxed);
    NameBuses(kAudioUnitScope_Input, current.GetInputBuses());
    NameBuses(kAudioUnitScope_Output, current.GetOutputBuses());
    return noErr;
}

void CAUPlug::Cleanup()
{
    AUMIDIEffectBase::Cleanup();
}

OSStatus CAUPlug::Reset(AudioUnitScope scope, AudioUnitElement element)
{
    // The host may reset while its render thread renders: the reset waits for the block.
    m_Internals.ResetDSP();
    return AUMIDIEffectBase::Reset(scope, element);
}

// Render.

void CAUPlug::AssignSilent(Vantry::Audio::DSP::CAudioStream& stream, UInt32 frames, bool input)
{
    stream.Set(input ? &m_SilentSample[0] : &m_SilentSample[1], static_cast<int>(frames), 0, 0);
    stream.SetSilent(input);
}

int CAUPlug::AssignStreams(Vantry::Core::Array<Vantry::Audio::DSP::CAudioStream>& streams, int first, int limit,
    const AudioBufferList& list, UInt32 frames, bool input, bool silent)
{
    int assigned = 0;
    for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
    {
        const AudioBuffer& buffer = list.mBuffers[b];
        const int channels = static_cast<int>(buffer.mNumberChannels);
        for (int c = 0; c < channels && assigned < limit && first + assigned < streams.GetCount(); ++c)
        {
            Vantry::Audio::DSP::CAudioStream& stream = streams[first + assigned];
            if (buffer.mData == nullptr)
                AssignSilent(stream, frames, input);
            else
            {
                stream.Set(static_cast<float*>(buffer.mData), static_cast<int>(frames), c, channels);
                stream.SetSilent(input && silent);
            }
            ++assigned;
        }
    }
    return assigned;
}

OSStatus CAUPlug::RenderBus(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 bus,
    UInt32 frames)
{
    if (NeedsToRender(timeStamp))
    {
        m_RenderTimeStamp = timeStamp;
        RenderBlock(timeStamp, bus, frames);
    }
    return TidyBus(flags, bus, frames);
}

void CAUPlug::RenderBlock(const AudioTimeStamp& timeStamp, UInt32 bus, UInt32 frames)
{
    const int nIn = m_InputStreams.GetCount();
    int nOut = m_OutputStreams.GetCount();
    if (m_ComponentType == kAudioUnitType_MIDIProcessor)
    {
        for (int k = 0; k < nIn; ++k)
            AssignSilent(m_InputStreams[k], frames, true);
        for (int j = 0; j < nOut; ++j)
            AssignSilent(m_OutputStreams[j], frames, false);
        ProcessBlock(frames);
        return;
    }

    const IIOConfiguration& current = CurrentConfiguration(*m_Internals.GetDSP());
    const int inputElements = static_cast<int>(Inputs().GetNumberOfElements());
    const int outputElements = static_cast<int>(Outputs().GetNumberOfElements());
    int k = 0;
    bool inputPulled = false;
    const int inputBuses = std::min(inputElements, GetInputBusesCount(current));
    for (int b = 0; b < inputBuses; ++b)
    {
        const int n = GetInputBusChannelsCount(current, b);
        int filled = 0;
        AUInputElement* pInput = GetInput(static_cast<UInt32>(b));
        if (pInput != nullptr && pInput->HasInput())
        {
            AudioUnitRenderActionFlags pullFlags = 0;
            if (pInput->PullInput(pullFlags, timeStamp, static_cast<UInt32>(b), frames) == noErr)
            {
                inputPulled = inputPulled || b == 0;
                const bool silent = (pullFlags & kAudioUnitRenderAction_OutputIsSilence) != 0;
                filled = AssignStreams(m_InputStreams, k, std::min(n, nIn - k), pInput->GetBufferList(), frames,
                    true, silent);
                k += filled;
            }
        }
        for (; filled < n && k < nIn; ++filled, ++k)
            AssignSilent(m_InputStreams[k], frames, true);
    }
    for (; k < nIn; ++k)
        AssignSilent(m_InputStreams[k], frames, true);

    if (inputElements == 1 && outputElements == 1 && ProcessesInPlace() && bus == 0 && nOut == nIn &&
        GetOutput(0)->WillAllocateBuffer())
    {
        AUInputElement* pInput = GetInput(0);
        if (!inputPulled && pInput->HasInput())
        {
            AudioUnitRenderActionFlags pullFlags = 0;
            inputPulled = pInput->PullInput(pullFlags, timeStamp, 0, frames) == noErr;
        }
        if (inputPulled)
            GetOutput(0)->SetBufferList(pInput->GetBufferList());
    }

    int j = 0;
    const int outputBuses = std::min(outputElements, GetOutputBusesCount(current));
    for (int b = 0; b < outputBuses; ++b)
    {
        const int m = GetOutputBusChannelsCount(current, b);
        AUOutputElement* pOutput = GetOutput(static_cast<UInt32>(b));
        if (pOutput == nullptr)
            throw static_cast<int>(kAudioUnitErr_InvalidElement);
        if (static_cast<UInt32>(b) != bus)
            pOutput->PrepareBuffer(frames);
        else if (!pOutput->BufferListValid())
            throw -1;
        int filled = AssignStreams(m_OutputStreams, j, std::min(m, nOut - j), pOutput->GetBufferList(), frames,
            false, false);
        j += filled;
        for (; filled < m && j < nOut; ++filled, ++j)
            AssignSilent(m_OutputStreams[j], frames, false);
    }
    for (; j < nOut; ++j)
        AssignSilent(m_OutputStreams[j], frames, false);

    ProcessBlock(frames);

    // Without audio outputs the input passes through unchanged.
    if (current.GetOutputInfos().GetCount() == 0 && inputElements > 0 && outputElements > 0 &&
        GetInput(0)->HasInput() && inputPulled)
    {
        AUOutputElement* pOutput = GetOutput(0);
        if (bus != 0)
            pOutput->PrepareBuffer(frames);
        const AudioBufferList& in = GetInput(0)->GetBufferList();
        AudioBufferList& out = pOutput->GetBufferList();
        for (UInt32 i = 0; i < out.mNumberBuffers && in.mNumberBuffers > 0; ++i)
        {
            const AudioBuffer& source = in.mBuffers[std::min(i, in.mNumberBuffers - 1)];
            AudioBuffer& target = out.mBuffers[i];
            if (source.mNumberChannels != target.mNumberChannels || source.mData == nullptr ||
                target.mData == nullptr || source.mData == target.mData)
                continue;
            const std::size_t bytes = std::min<std::size_t>(
                {static_cast<std::size_t>(frames) * source.mNumberChannels * sizeof(float), source.mDataByteSize,
                    target.mDataByteSize});
            std::memmove(target.mData, source.mData, bytes);
        }
    }
}

OSStatus CAUPlug::TidyBus(AudioUnitRenderActionFlags& flags, UInt32 bus, UInt32 frames)
{
    AUOutputElement* pOutput = GetOutput(bus);
    if (pOutput == nullptr)
        throw static_cast<int>(kAudioUnitErr_InvalidElement);
    const IIOConfiguration& current = CurrentConfiguration(*m_Internals.GetDSP());
    const int buses = GetOutputBusesCount(current);
    AudioBufferList& list = pOutput->GetBufferList();
    if (static_cast<int>(bus) < buses)
    {
        flags &= ~static_cast<AudioUnitRenderActionFlags>(kAudioUnitRenderAction_OutputIsSilence);
        const int fed = GetOutputBusChannelsCount(current, static_cast<int>(bus));
        int position = 0;
        for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
        {
            const AudioBuffer& buffer = list.mBuffers[b];
            const int channels = static_cast<int>(buffer.mNumberChannels);
            for (int c = 0; c < channels; ++c, ++position)
                if (position >= fed && buffer.mData != nullptr)
                {
                    Vantry::Audio::DSP::CAudioStream channel(
                        static_cast<float*>(buffer.mData), static_cast<int>(frames), c, channels);
                    Vantry::Audio::DSP::ClearAudioStream(channel, static_cast<int>(frames));
                }
        }
        return noErr;
    }
    if (buses == 0)
        return noErr;
    for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
        if (list.mBuffers[b].mData != nullptr)
            std::memset(list.mBuffers[b].mData, 0, list.mBuffers[b].mDataByteSize);
    flags |= kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

namespace {

bool AreStreamsSilent(const Vantry::Core::Array<Vantry::Audio::DSP::CAudioStream>& streams, int frames)
{
    for (int i = 0; i < streams.GetCount(); ++i)
    {
        const Vantry::Audio::DSP::CAudioStream& stream = streams[i];
        const float* pData = stream.GetRawData();
        if (pData == nullptr)
            continue;
        const int stride = stream.GetStride();
        const int count = stride == 0 ? 1 : frames;
        for (int s = 0; s < count; ++s)
            // A NaN is no silence: the DSP gets it (and deals with it).
            if (!(std::fabs(pData[static_cast<std::ptrdiff_t>(s) * stride]) <= kSilenceThreshold))
                return false;
    }
    return true;
}

} // namespace

void CAUPlug::ProcessBlock(UInt32 frames)
{
    namespace DSP = Vantry::Audio::DSP;
    const int n = static_cast<int>(frames);
    m_Internals.CountDownGestures(n);
    m_Internals.BeginBlock();
    AudioUnitParameterValue bypassValue = 0.0f;
    Globals0()->GetParameter(0, bypassValue);
    DSP::CFilterBypassManager& manager = m_Internals.GetBypassManager();
    manager.SetBypass(bypassValue > 0.5f || IsBypassEffect());

    CStreamsView inputs(m_InputStreams);
    CStreamsView outputs(m_OutputStreams);
    const bool silent = AreStreamsSilent(m_InputStreams, n);
    DSP::CFilterPropertiesVariations* pVariations = m_Internals.CollectBlockChanges(n, nullptr);

    const AUMIDIOutputCallbackStruct callback = GetMIDIOutputCallback();
    CAUTransportInfo transport(*this, m_RenderTimeStamp);
    CAUMIDITarget target(callback, m_RenderTimeStamp);
    CMIDIEventsView events(m_MIDIInputEvents);
    DSP::ProcessBlock block;
    block.pInputs = &inputs;
    block.pOutputs = &outputs;
    block.sampleCount = n;
    block.pVariations = pVariations;
    block.pMIDIInput = &events;
    block.pMIDIOutput = &target;
    block.pTransportInfo = &transport;

    m_Internals.LockDSP();
    if (m_InputStreams.GetCount() > 0 && silent)
        manager.ProcessSilentInput(block);
    else
        manager.Process(block);
    m_Internals.UnlockDSP();

    m_Internals.EndBlock(n);
    if (pVariations != nullptr)
        pVariations->ApplyChanges(true);
    m_MIDIInputEvents.SetSize(0, false);

    DSP::IOutputDataSync& clock = m_Internals.GetOutputClock();
    if (clock.IsDue())
    {
        clock.Reset();
        UpdateOutputs(true);
    }
    else if (IsOfflineRender())
    {
        // Rendering a file: what the block added is published with it.
        m_Internals.SetHandOverPending(!m_Internals.HandOverOutputs(false));
    }
    if (m_Internals.IsHandOverPending())
        m_Internals.SetHandOverPending(!m_Internals.HandOverOutputs(false));

    m_Tail.store(m_Internals.GetDSP()->GetTailSamples(), std::memory_order_relaxed);
    m_Internals.ReleaseBlock();
    const int32_t latency = manager.GetLatency();
    if (latency != m_Latency.exchange(latency, std::memory_order_relaxed))
        PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
}

void CAUPlug::UpdateOutputs(bool sendMIDI)
{
    Vantry::Audio::DSP::IFilter& dsp = *m_Internals.GetDSP();
    m_Internals.LockDSP();
    dsp.ComputeOutputs();
    m_Internals.UnlockDSP();
    const Vantry::Containers::IValueVector<double>& values = dsp.GetOutputParamValues();
    auto& settings = m_Internals.GetMIDIController().GetOutputCCSettings();
    const AUMIDIOutputCallbackStruct callback = sendMIDI ? GetMIDIOutputCallback() : AUMIDIOutputCallbackStruct{};
    const int count = std::min({settings.GetCount(), m_OutputParams.GetCount(), values.GetCount()});
    for (int i = 0; i < count; ++i)
    {
        const double value = values.GetAt(i);
        CAUParamAdapter& adapter = m_OutputParams.GetVector()[i];
        if (sendMIDI && settings.GetAt(i).IsAutomationEnabled())
        {
            adapter.BeginCapture();
            adapter.SetValue(value);
            adapter.EndCapture();
        }
        else
            adapter.SetPluginValue(value);
        if (callback.midiOutputCallback != nullptr && m_Internals.MakeOutputCCMessage(i, m_OutgoingCCEvent))
            SendMIDIToHost(callback, m_RenderTimeStamp, m_OutgoingCCEvent.GetBytes(), m_OutgoingCCEvent.GetSize());
    }
    m_Internals.SetHandOverPending(!m_Internals.HandOverOutputs(false));
}

// MIDI.

void CAUPlug::SetMIDIOutputCallback(const AUMIDIOutputCallbackStruct& callback)
{
    std::lock_guard<std::mutex> writer(m_MIDIOutputWriter);
    const uint32_t sequence = m_MIDIOutputSequence.load(std::memory_order_relaxed);
    m_MIDIOutputSequence.store(sequence + 1, std::memory_order_relaxed);
    // Release stores: a reader that sees either new field also sees the odd sequence.
    m_MIDIOutputProc.store(callback.midiOutputCallback, std::memory_order_release);
    m_MIDIOutputUserData.store(callback.userData, std::memory_order_release);
    m_MIDIOutputSequence.store(sequence + 2, std::memory_order_release);
}

AUMIDIOutputCallbackStruct CAUPlug::GetMIDIOutputCallback() const
{
    // A retry happens only while the host's thread is between the two stores.
    for (;;)
    {
        const uint32_t before = m_MIDIOutputSequence.load(std::memory_order_acquire);
        // Acquire loads keep the second read of the sequence after them.
        AUMIDIOutputCallbackStruct callback{m_MIDIOutputProc.load(std::memory_order_acquire),
            m_MIDIOutputUserData.load(std::memory_order_acquire)};
        if ((before & 1) == 0 && m_MIDIOutputSequence.load(std::memory_order_relaxed) == before)
            return callback;
    }
}

OSStatus CAUPlug::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 startFrame)
{
    OnMIDIEvent(status, channel, data1, data2, startFrame);
    return noErr;
}

OSStatus CAUPlug::OnMIDIEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 startFrame)
{
    AUMIDIBase::HandleMidiEvent(status, channel, data1, data2, startFrame);
    unsigned char* pBytes = m_IncomingEvent.GetBytes();
    pBytes[0] = static_cast<unsigned char>((status & 0xF0) | (channel & 0x0F));
    pBytes[1] = data1;
    pBytes[2] = data2;
    m_IncomingEvent.SetSize(3);
    m_IncomingEvent.SetTime(static_cast<double>(startFrame));
    const int count = m_MIDIInputEvents.GetCount();
    if (count < kMIDIInputCapacity)
    {
        m_MIDIInputEvents.SetSize(count + 1, false);
        m_MIDIInputEvents[count] = m_IncomingEvent;
    }
    Vantry::Audio::Plugin::SMIDICCMessage message{0, 0, 0};
    if (m_Internals.ReceiveMIDIEvent(m_IncomingEvent, message))
        m_Internals.GetMIDIController().GetLastReceivedCCMessage().Set(message, false);
    return noErr;
}

// Properties.

OSStatus CAUPlug::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
    UInt32& dataSize, Boolean& writable)
{
    if (scope == kAudioUnitScope_Global)
    {
        const UInt32 parameters = static_cast<UInt32>(m_InputParams.GetCount() + m_OutputParams.GetCount());
        switch (id)
        {
        case kAudioUnitProperty_MIDIOutputCallbackInfo:
        case kGUIObjectProperty:
            dataSize = sizeof(void*);
            writable = false;
            return noErr;
        case kAudioUnitProperty_MIDIOutputCallback:
            dataSize = sizeof(AUMIDIOutputCallbackStruct);
            writable = true;
            return noErr;
        case kPropertyAnnounced:
            dataSize = 4;
            writable = false;
            return noErr;
        case kAudioUnitProperty_CocoaUI:
            dataSize = sizeof(AudioUnitCocoaViewInfo);
            writable = false;
            return noErr;
        case kAudioUnitProperty_ParameterStringFromValue:
        case kAudioUnitProperty_ParameterValueFromString:
            if (element >= parameters)
                return kAudioUnitErr_InvalidElement;
            dataSize = id == kAudioUnitProperty_ParameterStringFromValue ? sizeof(AudioUnitParameterStringFromValue)
                                                                         : sizeof(AudioUnitParameterValueFromString);
            writable = false;
            return noErr;
        case kAudioUnitProperty_OutputCurve:
            if (element >= static_cast<UInt32>(m_Internals.GetOutputCurves().GetCount()))
                return kAudioUnitErr_InvalidElement;
            dataSize = sizeof(AudioUnitOutputCurve);
            writable = false;
            return noErr;
        case kAudioUnitProperty_InputAnalysis:
            if (GetInputAnalysis() == nullptr)
                break;
            if (element != 0)
                return kAudioUnitErr_InvalidElement;
            dataSize = sizeof(AudioUnitInputAnalysis);
            writable = false;
            return noErr;
        default:
            break;
        }
    }
    return AUMIDIEffectBase::GetPropertyInfo(id, scope, element, dataSize, writable);
}

OSStatus CAUPlug::GetOutputCurve(AudioUnitElement element, void* data)
{
    auto& curves = m_Internals.GetOutputCurves();
    if (element >= static_cast<UInt32>(curves.GetCount()))
        return kAudioUnitErr_InvalidElement;
    auto& request = *static_cast<AudioUnitOutputCurve*>(data);
    if (request.inNumberPoints > 0 && (request.inX == nullptr || request.outValues == nullptr))
        return paramErr;
    const auto& factory = curves.GetAt(static_cast<int>(element));
    if (request.inNumberPoints > 0)
    {
        // The factory hands out a copy read under the hand-over lock.
        std::unique_ptr<const Vantry::Math::IFunction> pCurve(&factory.GetValue());
        for (UInt32 i = 0; i < request.inNumberPoints; ++i)
            request.outValues[i] = pCurve->GetValue(request.inX[i]);
    }
    const auto& info = factory.GetInfo();
    const char* pName = info.GetName();
    request.outName = CFStringCreateWithCString(nullptr, pName != nullptr ? pName : "", kCFStringEncodingUTF8);
    request.outXMinimum = info.GetXInfo().GetMin();
    request.outXMaximum = info.GetXInfo().GetMax();
    return noErr;
}

OSStatus CAUPlug::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data)
{
    if (scope == kAudioUnitScope_Global)
    {
        const UInt32 parameters = static_cast<UInt32>(m_InputParams.GetCount() + m_OutputParams.GetCount());
        switch (id)
        {
        case kAudioUnitProperty_CocoaUI:
            return GetCocoaUIProperty(data);
        case kAudioUnitProperty_ParameterStringFromValue:
        {
            auto& request = *static_cast<AudioUnitParameterStringFromValue*>(data);
            if (request.inParamID >= parameters)
                return kAudioUnitErr_InvalidElement;
            request.outString = CopyParameterValueText(request.inParamID, request.inValue);
            return noErr;
        }
        case kAudioUnitProperty_ParameterValueFromString:
        {
            auto& request = *static_cast<AudioUnitParameterValueFromString*>(data);
            if (request.inParamID >= parameters)
                return kAudioUnitErr_InvalidElement;
            float value = 0.0f;
            const OSStatus status = ParameterValueFromText(request.inParamID, request.inString, value);
            if (status == noErr)
                request.outValue = value;
            return status;
        }
        case kAudioUnitProperty_MIDIOutputCallbackInfo:
        {
            CFMutableArrayRef names = CFArrayCreateMutable(nullptr, 1, nullptr);
            CFArrayAppendValue(names, CFSTR("MIDI Out"));
            *static_cast<CFArrayRef*>(data) = names;
            return noErr;
        }
        case kGUIObjectProperty:
            *static_cast<void**>(data) = m_Internals.GetGUI();
            return noErr;
        case kAudioUnitProperty_OutputCurve:
            return GetOutputCurve(element, data);
        case kAudioUnitProperty_InputAnalysis:
        {
            Vantry::Audio::DSP::IInputAnalysis* pAnalysis = GetInputAnalysis();
            if (pAnalysis == nullptr)
                break;
            if (element != 0)
                return kAudioUnitErr_InvalidElement;
            const Vantry::Audio::DSP::SInputAnalysisReport report = pAnalysis->GetInputAnalysisReport();
            auto& out = *static_cast<AudioUnitInputAnalysis*>(data);
            out = AudioUnitInputAnalysis{};
            out.outDroppedBlocks = static_cast<UInt64>(report.droppedBlocks);
            out.outDroppedFrames = static_cast<UInt64>(report.droppedSamples);
            out.outNonFiniteSamples = static_cast<UInt64>(report.nonFiniteSamples);
            out.outCompletedFrames = static_cast<UInt64>(report.completedFrames);
            out.outFrameLength = static_cast<UInt32>(report.frameLength);
            out.outFramesInFlight = static_cast<UInt32>(report.framesInFlight);
            out.outBinCount = static_cast<UInt32>(report.binCount);
            out.outBinSpacing = report.binSpacing;
            out.outQueueFrames = static_cast<UInt32>(report.queueLength);
            out.outMaximumFrames = static_cast<UInt32>(report.maxBlockLength);
            return noErr;
        }
        default:
            break;
        }
    }
    return AUMIDIEffectBase::GetProperty(id, scope, element, data);
}

OSStatus CAUPlug::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
    const void* data, UInt32 dataSize)
{
    if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_MIDIOutputCallback)
    {
        if (dataSize != sizeof(AUMIDIOutputCallbackStruct))
            return kAudioUnitErr_InvalidPropertyValue;
        SetMIDIOutputCallback(*static_cast<const AUMIDIOutputCallbackStruct*>(data));
        return noErr;
    }
    return AUMIDIEffectBase::SetProperty(id, scope, element, data, dataSize);
}

Vantry::Audio::DSP::IInputAnalysis* CAUPlug::GetInputAnalysis()
{
    return dynamic_cast<Vantry::Audio::DSP::IInputAnalysis*>(m_Internals.GetDSP());
}

void CAUPlug::SetOfflineRender(bool offline)
{
    AUMIDIEffectBase::SetOfflineRender(offline);
    Vantry::Audio::DSP::IInputAnalysis* pAnalysis = GetInputAnalysis();
    if (pAnalysis == nullptr)
        return;
    pAnalysis->SetOfflineRendering(offline);
    // The analysis of what a live render queued is now complete: published at once, as the
    // initialisation does, so the host can read it without rendering more.
    if (offline && IsInitialized())
        m_Internals.HandOverOutputs(true);
}

Float64 CAUPlug::GetLatency()
{
    const Float64 rate = GetOutput(0)->GetStreamFormat().mSampleRate;
    return rate > 0.0 ? GetLatencySamples() / rate : 0.0;
}

Float64 CAUPlug::GetTailTime()
{
    const Float64 rate = GetOutput(0)->GetStreamFormat().mSampleRate;
    const int32_t tail = GetTailSamples();
    return rate > 0.0 && tail >= 0 ? tail / rate : kUnknownTailSeconds;
}

// State.

OSStatus CAUPlug::SaveState(CFPropertyListRef* state)
{
    const OSStatus status = AUMIDIEffectBase::SaveState(state);
    if (status != noErr)
        return status;
    Vantry::Serialization::CXmlDataObject document(kStateRootName, Vantry::Serialization::eXmlLayoutAttributes);
    char* pText = nullptr;
    OSStatus failure = noErr;
    try
    {
        if (!m_Internals.WriteState(document))
            failure = kAudioUnitErr_InvalidPropertyValue;
        else if (!document.SaveToString(pText) || pText == nullptr)
            failure = kAudioUnitErr_InvalidPropertyValue;
    }
    catch (const std::bad_alloc&)
    {
        failure = memFullErr;
    }
    if (failure != noErr)
    {
        delete[] pText;
        CFRelease(*state);
        *state = nullptr;
        return failure;
    }
    const std::unique_ptr<char[]> text(pText);
    CFDataRef data = CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(text.get()), static_cast<CFIndex>(std::strlen(text.get()) + 1));
    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(*state)),
        __CFStringMakeConstantString(kPluginStateKey), data);
    CFRelease(data);
    return noErr;
}

OSStatus CAUPlug::RestoreState(CFPropertyListRef state)
{
    if (state == nullptr || CFGetTypeID(state) != CFDictionaryGetTypeID())
        return paramErr;
    const void* pValue = CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), __CFStringMakeConstantString(kPluginStateKey));

    // The plug-in part is parsed first; nothing changes until it and the kit's part passed.
    std::unique_ptr<Vantry::Serialization::CXmlDataObject> pDocument;
    if (pValue != nullptr)
    {
        if (CFGetTypeID(pValue) != CFDataGetTypeID())
            return kAudioUnitErr_InvalidPropertyValue;
        CFDataRef data = static_cast<CFDataRef>(pValue);
        CFIndex length = CFDataGetLength(data);
        const char* pText = reinterpret_cast<const char*>(CFDataGetBytePtr(data));
        while (length > 0 && pText[length - 1] == 0)
            --length;
        pDocument = std::make_unique<Vantry::Serialization::CXmlDataObject>(
            kStateRootName, Vantry::Serialization::eXmlLayoutAttributes);
        if (length == 0 || !pDocument->LoadFromString(pText, static_cast<int64_t>(length)) ||
            pDocument->GetElement() == nullptr || std::strcmp(pDocument->GetElement()->Name(), kStateRootName) != 0)
            return kAudioUnitErr_InvalidPropertyValue;
    }

    // The kit checks its whole part before it changes a parameter; its earlier values come
    // back when the plug-in part is refused.
    CFPropertyListRef previous = nullptr;
    if (pDocument != nullptr && AUMIDIEffectBase::SaveState(&previous) != noErr)
        return kAudioUnitErr_InvalidPropertyValue;
    const OSStatus status = AUMIDIEffectBase::RestoreState(state);
    if (status != noErr || pDocument == nullptr)
    {
        if (previous != nullptr)
            CFRelease(previous);
        return status;
    }
    const bool read = m_Internals.ReadState(*pDocument);
    if (!read)
        AUMIDIEffectBase::RestoreState(previous);
    CFRelease(previous);
    if (!read)
        return kAudioUnitErr_InvalidPropertyValue;
    m_Internals.GetHistoryManager().PushState();
    return noErr;
}

// Factory presets.

void CAUPlug::BuildFactoryPresets()
{
    Vantry::Audio::Plugin::IPresetsManager* pPresets = m_Internals.GetConnections().GetPresetsManager();
    if (pPresets == nullptr)
        return;
    Vantry::Containers::IVector<Vantry::Audio::Plugin::IPreset>& bank = pPresets->GetFactoryPresets();
    const int count = bank.GetCount();
    m_FactoryPresets.SetSize(count, true);
    for (int i = 0; i < count; ++i)
    {
        const char* pName = bank.GetAt(i).GetName();
        m_FactoryPresets[i] = AUPreset{static_cast<SInt32>(i),
            CFStringCreateWithCString(nullptr, pName != nullptr ? pName : "", kCFStringEncodingUTF8)};
    }
}

OSStatus CAUPlug::GetPresets(CFArrayRef* presets) const
{
    if (presets == nullptr)
        return noErr;
    const int count = m_FactoryPresets.GetCount();
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, count, nullptr);
    for (int i = 0; i < count; ++i)
        CFArrayAppendValue(array, &m_FactoryPresets[i]);
    *presets = array;
    return noErr;
}

OSStatus CAUPlug::NewFactoryPresetSet(const AUPreset& preset)
{
    if (preset.presetNumber < 0 || preset.presetNumber >= m_FactoryPresets.GetCount())
        return kAudioUnitErr_InvalidProperty;
    Vantry::Audio::Plugin::IPresetsManager* pPresets = m_Internals.GetConnections().GetPresetsManager();
    if (pPresets == nullptr)
        return kAudioUnitErr_InvalidProperty;
    Vantry::Audio::Plugin::IPreset& chosen = pPresets->GetFactoryPresets().GetAt(preset.presetNumber);
    chosen.Apply();
    m_Internals.GetHistoryManager().PushState();
    SetAFactoryPresetAsCurrent(m_FactoryPresets[preset.presetNumber]);
    return noErr;
}

} // namespace VantryExt::AUPlugin

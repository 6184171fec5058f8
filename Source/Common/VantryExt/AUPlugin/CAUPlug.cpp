// The Audio Unit effect: construction, parameters, bypass, buses and channel configurations,
// initialisation. Its render is in CAUPlugRender.cpp, its properties in CAUPlugProperties.cpp,
// its state and factory presets in CAUPlugState.cpp.

#include "VantryExt/AUPlugin/CAUPlug.h"

#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/Plugin/IPluginGUI.h"
#include "Vantry/Audio/Plugin/IPresetsManager.h"
#include "VantryExt/AUPlugin/AUPluginTestHooks.h"
#include "VantryExt/AUPlugin/AUProductHooks.h"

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

// The writable flag is not among these: GetParameterInfo adds it once it has found an adapter for
// the ID.
constexpr UInt32 kBaseParameterFlags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_CanRamp |
    kAudioUnitParameterFlag_IsHighResolution | kAudioUnitParameterFlag_ValuesHaveStrings;

// Only the pointer is kept, so the string has to stay alive while it is set; null brings back the
// real path.
std::atomic<const char*> s_pHostPathOverride{nullptr};

// The setup record filled from the product hooks. Without a DSP nothing is built: the GUI
// object the hook made is deleted and -10877 thrown.
CAudioPluginSetup MakeSetup()
{
    const SProductHooks& hooks = GetProductHooks();
    CAudioPluginSetup setup;
    // Held by unique_ptr until the end, so that a hook that throws on the way leaves neither
    // object behind. Each hook is optional.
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
    // Ownership passes to the record only here, after the last step that can throw.
    setup.dsp = pDSP.release();
    setup.gui = pGUI.release();
    return setup;
}

// The path of the running process's executable, or an empty string when the system call fails.
std::string HostExecutablePath()
{
    if (const char* pOverride = s_pHostPathOverride.load(std::memory_order_acquire))
        return pOverride;
    uint32_t size = 0;
    // With a buffer size of 0 this call fails on purpose and only writes the size needed.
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

// Fills in a missing side: 0/0 becomes 2/2, 0/6 becomes 6/6 and 1/0 becomes 1/1. Counts that are
// both non-zero stay as they are. Element formats and configuration matching both go through here,
// so a side without buses gets the same count in each.
void ResolveChannelCounts(int& inputs, int& outputs)
{
    if (inputs == 0 && outputs == 0)
        inputs = outputs = 2;
    else if (inputs == 0)
        inputs = outputs;
    else if (outputs == 0)
        outputs = inputs;
}

// Counts the channels of the whole configuration. Callers that need the main bus alone replace the
// result with the channel count of bus 0.
void GetIOChannelCounts(const IIOConfiguration& configuration, int& inputs, int& outputs)
{
    inputs = configuration.GetInputInfos().GetCount();
    outputs = configuration.GetOutputInfos().GetCount();
    ResolveChannelCounts(inputs, outputs);
}

// Packs a version text as major << 16 | minor << 8 | patch: "1.2.3" gives 0x010203. Parts after
// the third are ignored, and a null or empty text gives 0, because the loop below pushes at least
// one part.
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
    // atoi stops at the first character that is no digit, so "3b4" counts as 3 and a part without
    // leading digits as 0.
    auto number = [](const std::string& part) { return static_cast<UInt32>(std::atoi(part.c_str())); };
    if (parts.size() >= 3)
        return (number(parts[0]) << 16) | (number(parts[1]) << 8) | number(parts[2]);
    UInt32 version = number(parts[0]) << 16;
    if (parts.size() == 2)
    {
        // With two parts, the digits of the second are taken one by one as minor and patch: "1.25"
        // gives 0x010205 and "1.5" gives 0x010500. The shift goes 8, 0, -8, so a third significant
        // digit ends the loop: "1.234" gives 0x010203.
        int shift = 8;
        bool leading = true;
        for (char c : parts[1])
        {
            if (c < '0' || c > '9' || shift < 0)
                break;
            // A leading zero uses up the minor place without setting a bit, so "1.05" gives
            // 0x010005. Further zeros stay at the patch place, which keeps the 5 of "1.005". A
            // zero after another digit is an ordinary one: "1.10" gives 0x010100.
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

// Tests whether the executable's file name begins with "live" or "Live". An unknown path is empty
// and gives false. CreateElement and the constructor both ask, and their answers have to agree:
// one hands out the tag vectors, the other fills them.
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
    // The elements have to exist before SetupBuses sets their formats. Called from this
    // constructor, the creation reaches this class's CreateElement.
    CreateElements();
    SetupBuses();

    Vantry::Audio::DSP::IFilter& dsp = *m_Internals.GetDSP();
    const int inputCount = m_Internals.GetInputParamInfos().GetCount();
    const int outputCount = m_Internals.GetOutputParamInfos().GetCount();
    // Inputs and outputs share one run of IDs, the outputs following the inputs. With 10 inputs
    // and 2 outputs, IDs 0 to 9 are inputs and 10 and 11 outputs; FindAdapter relies on the same
    // order.
    Globals0()->UseIndexedParameters(static_cast<UInt32>(inputCount + outputCount));
    m_InitialValues.SetSize(inputCount + outputCount, true);

    Vantry::Audio::Plugin::CMIDIController& controller = m_Internals.GetMIDIController();
    CAUParamAdapter::Setup(m_InputParams.GetVector(), instance, kAudioUnitScope_Global, 0,
        m_Internals.GetInputParamInfos(), controller.GetInputCCSettings(), 0);
    CAUParamAdapter::Setup(m_OutputParams.GetVector(), instance, kAudioUnitScope_Global, 0,
        m_Internals.GetOutputParamInfos(), controller.GetOutputCCSettings(), static_cast<AudioUnitParameterID>(inputCount));
    // The framework keeps its own copy of each value, so it gets the defaults that Setup has given
    // the adapters.
    for (int j = 0; j < inputCount + outputCount; ++j)
    {
        const CAUParamAdapter& adapter = *FindAdapter(static_cast<AudioUnitParameterID>(j));
        Globals0()->SetParameter(static_cast<AudioUnitParameterID>(j), adapter.ToNormalized(adapter.GetInfo().GetDefault()));
    }

    // From here on the internals refer to the adapters, so whatever throws below has to pass
    // through the handler that disconnects them.
    m_Internals.Connect(&m_InputParams, &m_OutputParams, nullptr, &m_OutputsUpdatedCommand);
    try
    {
        // The initial state: the default preset, else every param at its default.
        if (Vantry::Audio::Plugin::IPresetsManager* pPresets = m_Internals.GetConnections().GetPresetsManager())
            pPresets->LoadDefaultPreset();
        // Read again after the preset has loaded, since it may have moved values away from their
        // defaults. The plain values are kept as well: GetParameterInfo reports them to the host
        // as the parameters' default values.
        for (int j = 0; j < inputCount + outputCount; ++j)
        {
            const CAUParamAdapter& adapter = *FindAdapter(static_cast<AudioUnitParameterID>(j));
            Globals0()->SetParameter(static_cast<AudioUnitParameterID>(j), adapter.ToNormalized(adapter.GetValue()));
            m_InitialValues[j] = adapter.GetValue();
        }

        // Sized for the DSP's process info for now; Initialize sizes them again for the
        // configuration it picks.
        m_InputStreams.SetCount(dsp.GetProcessInfo().GetInputInfos().GetCount());
        m_OutputStreams.SetCount(dsp.GetProcessInfo().GetOutputInfos().GetCount());
        m_OutgoingCCEvent.SetSize(3);
        m_IncomingEvent.SetSize(3);
        // Events arriving on the audio thread never allocate.
        m_MIDIInputEvents.SetSize(kMIDIInputCapacity, true);
        m_MIDIInputEvents.SetSize(0, false);

        BuildChannelInfos();
        // The input and output elements were created above with pointers to these vectors, so an
        // entry added here reaches them too.
        if (HostNeedsSingleLayoutTag())
        {
            m_InputLayoutTags.SetCount(1);
            m_InputLayoutTags[0] = 0;
            m_OutputLayoutTags.SetCount(1);
            m_OutputLayoutTags[0] = 0;
        }
        // Added after the initial values are in, so loading them does not run the command. Input
        // param 0 is the bypass param, here and in the bypass methods below, so there has to be at
        // least one input param.
        m_InputParams.GetAt(0).GetValueChangedEvent().AddListener(&m_BypassCommand);
        BuildFactoryPresets();
    }
    catch (...)
    {
        // The models and the editor hold the adapters, which go before the internals.
        m_Internals.Disconnect();
        // The destructor does not run for a constructor that throws, which is why the disconnect
        // is repeated in this handler.
        throw;
    }
}

CAUPlug::~CAUPlug()
{
    // The listener goes first, so that no value change during the disconnect can call into an
    // object being destroyed. The preset names are Core Foundation strings held by bare reference
    // and have to be released by hand.
    Vantry::Core::ICommand* pCommand = &m_BypassCommand;
    m_InputParams.GetAt(0).GetValueChangedEvent().RemoveListener(pCommand, false);
    m_Internals.Disconnect();
    for (int i = 0; i < m_FactoryPresets.GetCount(); ++i)
        if (m_FactoryPresets[i].presetName != nullptr)
            CFRelease(m_FactoryPresets[i].presetName);
}

OSStatus CAUPlug::Version()
{
    // Computed on the first call and shared by all instances in the process.
    static const UInt32 s_Version = PackVersion(m_Internals.GetConnections().GetProductInfo()->GetVersion());
    return static_cast<OSStatus>(s_Version);
}

// Finds the adapter of a parameter ID, or null for an ID past the last output. It is const but
// returns a modifiable adapter, which SetParameter needs.
CAUParamAdapter* CAUPlug::FindAdapter(AudioUnitParameterID id) const
{
    auto& inputs = const_cast<CAUParamsAdapter&>(m_InputParams).GetVector();
    auto& outputs = const_cast<CConstAUParamsAdapter&>(m_OutputParams).GetVector();
    const UInt32 inputCount = static_cast<UInt32>(inputs.GetCount());
    if (id < inputCount)
        return &inputs[static_cast<int>(id)];
    // The ID is at least inputCount here, so the unsigned subtraction cannot wrap. With 10 inputs
    // and 2 outputs, ID 11 gives output 1, while ID 12 gives 2 and fails the test.
    if (id - inputCount < static_cast<UInt32>(outputs.GetCount()))
        return &outputs[static_cast<int>(id - inputCount)];
    return nullptr;
}

// Parameters.

OSStatus CAUPlug::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
    AudioUnitParameterValue value, UInt32 bufferOffsetInFrames)
{
    // Refused before the framework stores it, so that its copy and the adapter's do not drift
    // apart over a NaN or an infinity.
    if (!std::isfinite(value))
        return paramErr;
    const OSStatus status = AUMIDIEffectBase::SetParameter(id, scope, element, value, bufferOffsetInFrames);
    // Values the plug-in sets itself arrive here as well, through AudioUnitSetParameter; the
    // adapter recognises them as its own and does not notify again.
    if (scope == kAudioUnitScope_Global)
        if (CAUParamAdapter* pAdapter = FindAdapter(id))
            pAdapter->SetHostValue(value);
    return status;
}

OSStatus CAUPlug::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info)
{
    info = AudioUnitParameterInfo{};
    info.flags = kBaseParameterFlags;
    // Tells the host that setting one parameter may change others, which holds as soon as there
    // are output params.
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
    // The release flag hands the new string over to the host, so it is not released here.
    info.flags |= kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;
    std::strncpy(info.name, name.c_str(), sizeof(info.name) - 1);
    // strncpy writes no terminator when the name fills the field, so a long name is cut and closed
    // here. The Core Foundation string keeps it whole.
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
    // The value after construction, which may come from the default preset rather than from the
    // param's description.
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
    // An unknown ID and a text that does not parse give different errors; in both cases the value
    // is left untouched.
    if (pAdapter == nullptr)
        return kAudioUnitErr_InvalidElement;
    if (!pAdapter->ValueFromText(text, value))
        return kAudioUnitErr_InvalidPropertyValue;
    return noErr;
}

// Bypass.

void CAUPlug::OnBypassParamChanged()
{
    const bool bypass = m_InputParams.GetAt(0).GetValue() > 0.5;
    // Ends the loop between property and param. When the host sets the property, SetBypassEffect
    // moves the param, whose change leads back here with both sides already equal.
    if (bypass == IsBypassEffect())
        return;
    // The base's version is called directly, because this class's override would set the param
    // again. The notification then tells the host about a bypass that came from the param.
    AUEffectBase::SetBypassEffect(bypass);
    PropertyChanged(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0);
}

void CAUPlug::SetBypassEffect(bool bypass)
{
    // The framework's flag goes first: set after the param, it would still hold the old state when
    // the change event arrives, and OnBypassParamChanged would take the change for a new one.
    AUEffectBase::SetBypassEffect(bypass);
    m_InputParams.GetAt(0).SetValue(bypass ? 1.0 : 0.0);
}

// Buses, channel configurations and initialisation.

// The configuration the DSP was last prepared with (its own one before).
const IIOConfiguration& CAUPlug::CurrentConfiguration() const
{
    return m_Internals.GetDSP()->GetIOConfiguration();
}

// Changes only the channel count of an element's format and keeps its sample rate. The format goes
// straight to the element, past the checks in ChangeStreamFormat. A missing element throws, as in
// ElementChannels.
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
    // Counts are the largest over the DSP's configurations, and at least one on each side even for
    // a DSP without buses there, since element 0 is used below.
    SetBusCount(kAudioUnitScope_Input, static_cast<UInt32>(std::max(1, GetMaxInputBusesCount(info))));
    SetBusCount(kAudioUnitScope_Output, static_cast<UInt32>(std::max(1, GetMaxOutputBusesCount(info))));

    const IIOConfiguration& current = CurrentConfiguration();
    const auto& inputBuses = current.GetInputBuses();
    const auto& outputBuses = current.GetOutputBuses();
    int inputs = 0;
    int outputs = 0;
    GetIOChannelCounts(current, inputs, outputs);
    // The main bus takes precedence over the total. For a stereo bus with a mono side bus the
    // total is 3, but element 0 gets 2 channels and element 1 gets 1 in the loop below.
    if (inputBuses.GetCount() > 0)
        inputs = inputBuses.GetAt(0).GetChannelsCount();
    if (outputBuses.GetCount() > 0)
        outputs = outputBuses.GetAt(0).GetChannelsCount();
    // Resolved once more, because a first bus with 0 channels may have brought a zero back.
    ResolveChannelCounts(inputs, outputs);
    SetElementChannels(kAudioUnitScope_Input, 0, inputs);
    SetElementChannels(kAudioUnitScope_Output, 0, outputs);
    for (int i = 1; i < inputBuses.GetCount(); ++i)
        SetElementChannels(kAudioUnitScope_Input, static_cast<UInt32>(i), inputBuses.GetAt(i).GetChannelsCount());
    for (int i = 1; i < outputBuses.GetCount(); ++i)
        SetElementChannels(kAudioUnitScope_Output, static_cast<UInt32>(i), outputBuses.GetAt(i).GetChannelsCount());

    // Processing in place uses one buffer for input and output, so it needs a single bus on each
    // side and equal channel counts.
    SetProcessesInPlace(Inputs().GetNumberOfElements() == 1 && Outputs().GetNumberOfElements() == 1 &&
        info.GetInputInfos().GetCount() == info.GetOutputInfos().GetCount());
}

// Lists the main bus channel pairs the host may choose from. An instrument with fewer than two
// configurations and no mono extra gets no list; ChangeStreamFormat and FindBestIOConfiguration
// then insist on exact matches.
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
    // This pair needs no configuration of its own. With only a stereo one, FindBestIOConfiguration
    // still scores 20000 for the matching bus counts and picks it, as the list is not empty.
    if (mono)
        m_ChannelInfos[count] = AUChannelInfo{1, 1};
}

// Without a list the pointer is left as it was and 0 returned. Otherwise it points into the member
// vector, which stays the owner.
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
            // Only the side being changed is checked, since the host sets input and output one
            // after the other. With pairs 1/1 and 2/2, an input of 2 passes while the output is
            // still 1; Initialize checks the pair.
            for (int i = 0; i < m_ChannelInfos.GetCount() && !accepted; ++i)
                accepted = (input ? m_ChannelInfos[i].inChannels : m_ChannelInfos[i].outChannels) == channels;
        }
        else
        {
            const IIOConfiguration& current = CurrentConfiguration();
            const int buses = input ? GetInputBusesCount(current) : GetOutputBusesCount(current);
            const int busIndex = static_cast<int>(element);
            // Without a list, the bus has to exist in the current configuration and have exactly
            // this many channels. The first test also guards the index used by the second.
            accepted = element < static_cast<UInt32>(buses) &&
                (input ? GetInputBusChannelsCount(current, busIndex) : GetOutputBusChannelsCount(current, busIndex)) ==
                    channels;
        }
        if (!accepted)
            return kAudioUnitErr_FormatNotSupported;
        // A layout describes a fixed number of channels, so the old one no longer fits once the
        // count changes.
        if (format.mChannelsPerFrame != previous.mChannelsPerFrame)
            if (AUIOElement* pElement = GetScope(scope).GetIOElement(element))
                pElement->RemoveAudioChannelLayout();
    }
    return AUMIDIEffectBase::ChangeStreamFormat(scope, element, previous, format);
}

// The new element belongs to the scope that asked for it. The input and output elements refer to
// this object's tag vectors rather than to copies; other scopes get the framework's elements.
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

// Scores each DSP configuration against the host's elements and returns the index of the best, or
// -1. A match of main bus channels counts 1000000 per side, an equal bus count 10000 and each
// matching further bus 10. One matching side with both bus counts makes 1020000 and so loses to
// two matching sides with 2000000.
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
        // Filled in as in SetupBuses: a DSP with no input and a stereo output has 2 channels on
        // input element 0, and has to be compared with 2 as well.
        ResolveChannelCounts(in0, out0);
        const bool inMatch = static_cast<UInt32>(in0) == ElementChannels(kAudioUnitScope_Input, 0);
        const bool outMatch = static_cast<UInt32>(out0) == ElementChannels(kAudioUnitScope_Output, 0);
        int score = ((inMatch ? 1 : 0) + (outMatch ? 1 : 0)) * 1000000 +
            (GetInputBusesCount(configuration) == inputElements ? 10000 : 0) +
            (GetOutputBusesCount(configuration) == outputElements ? 10000 : 0);
        bool exact = inMatch && outMatch;
        // Only buses that both the configuration and the host have are compared; a surplus on one
        // side costs the bus count points but does not make the match inexact.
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
        // The loop runs downwards and takes equal scores, so of several equally good
        // configurations the one with the lowest index wins. A score of 0 is no candidate.
        if (score >= bestScore && score != 0)
        {
            bestScore = score;
            bestIndex = k;
            bestExact = exact;
        }
    }
    // With a channel list the nearest configuration is good enough, as Initialize has checked the
    // pair against the list. Without one, nothing else has checked the channels, so the match has
    // to be exact.
    if (bestScore == 0 || (m_ChannelInfos.GetCount() == 0 && !bestExact))
        return -1;
    return bestIndex;
}

// Adds up the channels of those buses that have an element in the host, capped at the
// configuration's own channel count. For a stereo and a mono input bus with a single input element
// this gives 2, not 3. A negative index gives 0/0.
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
        // Elements past the configuration's buses still get a name. With no buses and two
        // elements, they become "Main" and "Not Used".
        if (static_cast<int>(i) < buses.GetCount())
            pName = buses.GetAt(static_cast<int>(i)).GetName();
        else
            pName = i == 0 ? "Main" : "Not Used";
        CFStringRef name = CFStringCreateWithCString(nullptr, pName != nullptr ? pName : "", kCFStringEncodingUTF8);
        pElement->SetName(name);
        // The element holds its own reference to the name, so the one from the creation is given
        // back.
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
        // Input and output have to match within the same entry. With pairs 1/1 and 2/2, an input
        // of 2 with an output of 1 is refused, although ChangeStreamFormat accepted each side.
        for (int i = 0; i < m_ChannelInfos.GetCount(); ++i)
            if (m_ChannelInfos[i].inChannels == static_cast<SInt16>(inputs) &&
                m_ChannelInfos[i].outChannels == static_cast<SInt16>(outputs))
                result = noErr;
    }
    const int index = FindBestIOConfiguration();
    if (index == -1)
        result = kAudioUnitErr_FormatNotSupported;
    // Both tests have to pass, the pair in the list and a usable configuration. A refusal leaves
    // the internals as they were.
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
    // Has to come before the lines below: CurrentConfiguration returns the chosen configuration
    // only once the DSP is prepared with it, and the stream counts, bus names and latency are all
    // read from the prepared DSP.
    m_Internals.Initialize(setup, sampleRate);

    Vantry::Audio::DSP::IFilter& dsp = *m_Internals.GetDSP();
    const IIOConfiguration& current = CurrentConfiguration();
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

// The whole DSP is reset whatever scope and element the host names; those two matter only to the
// base class.
OSStatus CAUPlug::Reset(AudioUnitScope scope, AudioUnitElement element)
{
    // The host may reset while its render thread renders: the reset waits for the block.
    m_Internals.ResetDSP();
    return AUMIDIEffectBase::Reset(scope, element);
}

} // namespace VantryExt::AUPlugin

/*
 * Builds the param wrappers that publish audio set-up values, pause switches, enable switches and
 * MIDI controller settings. A builder picks a getter, and a setter where the value is writable, as
 * member pointers, hands them to a new wrapper together with the event that reports changes, then
 * fills in the wrapper's description. Where no event is passed, the wrapper itself notifies after
 * a write. The wrapped objects are passed as plain pointers, and the caller owns the returned
 * wrapper. Names come from separate functions whose tables are indexed by the same enums the
 * builders take.
 */
#include "Vantry/DataModel/PublishedParamWrappers.h"

#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"
#include "Vantry/DataModel/Objects/ParamType.h"

#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

namespace Vantry::DataModel {

using Audio::Plugin::IConstMIDICCMessage;
using Audio::Plugin::IMIDICCSetting;
using Objects::CParamInfo;
using Objects::IConstParamInfo;

namespace {

// The finite maximum rather than infinity, so the upper end of an open range is still an ordinary
// number.
constexpr double kLargestDouble = std::numeric_limits<double>::max();

// Filled by position in braces throughout, so the member order is part of the contract: swapping
// two of the doubles would still compile and silently change ranges. Integer and boolean params
// keep their limits as doubles too.
struct SRange
{
    unsigned int type;
    double min;
    double max;
    double defaultValue;
};

constexpr SRange kBooleanOff{Objects::eParamTypeBoolean, 0.0, 1.0, 0.0};

// The description a published param starts from: a real param with empty texts, given its
// name, range, default and type.
void Describe(CParamInfo& info, const char* pName, const SRange& range)
{
    // Only these five properties are set; a builder that wants a unit or a text conversion adds it
    // after this call.
    info.SetName(pName);
    info.SetMin(range.min);
    info.SetMax(range.max);
    info.SetDefault(range.defaultValue);
    info.SetType(range.type);
}

void SetNumberText(CParamInfo& info)
{
    // The format prints no decimals, which suits the whole-numbered channel and controller params
    // it is used for.
    info.SetValueToText(new Objects::CParamValueToText("%.0f", false, "{value}"), true);
}

// The callers pass one text per value, lowest value first, separated by semicolons: "Off;On" gives
// 0 the text "Off" and 1 the text "On".
void SetEnumText(CParamInfo& info, const char* pTexts)
{
    info.SetValueToText(new Objects::CEnumToText(pTexts, 0), true);
}

// Returns a temporary. Callers take GetString() from it inside the call that uses the name, where
// it lives until that full expression ends; keeping the pointer in a local would leave it
// dangling.
Core::CCharString NameAfter(const IConstParamInfo& param, const char* pSuffix)
{
    Core::CCharString name(param.GetName());
    name.Append(pSuffix);
    return name;
}

// A copy of the controlled param's description under another name.
void DescribeAsCopy(CParamInfo& info, const IConstParamInfo& param, const char* pName)
{
    // The name follows the copy so that the copy cannot overwrite it. With a null name the
    // description keeps what CopyFrom gave it.
    info.CopyFrom(param);
    if (pName)
        info.SetName(pName);
}

struct SAudioSetupEntry
{
    const char* pPublishedName;
    const char* pName;
    const char* pUnit;
};

// Indexed by EAudioSetupValue, so the rows must stay in the order of the enumerators. The unit is
// read only by the builder for double values, which covers the first two rows.
const SAudioSetupEntry kAudioSetup[] = {
    {"dsp.sample_rate", "Sample Rate", "Hz"},
    {"dsp.max_block_size", "Max Block Size", "samples"},
    {"dsp.connected_inputs_count", "Connected Audio Inputs", nullptr},
    {"dsp.connected_outputs_count", "Connected Audio Outputs", nullptr},
    {"dsp.input_busses_count", "Audio Input Busses", nullptr},
    {"dsp.output_busses_count", "Audio Output Busses", nullptr},
};

const SAudioSetupEntry& AudioSetupEntry(EAudioSetupValue which)
{
    // There is no range check: the argument has to be a declared enumerator.
    return kAudioSetup[static_cast<int>(which)];
}

// Shared by the builders over Core::IEnable. The wrapper reaches the switch through a raw pointer
// held in CEnableAccess, so the switch must outlive it. Null texts leave the param without a text
// conversion.
CEnableParamWrapper* CreateSwitch(Core::IEnable* pEnable, Core::IEventProvider* pEvent, const char* pName,
    const char* pTexts, double defaultValue)
{
    auto* pWrapper = new CEnableParamWrapper(pEnable, pEvent);
    CParamInfo& info = pWrapper->GetDescription();
    // The default is part of the description only; creating the param does not write it to the
    // switch.
    Describe(info, pName, {Objects::eParamTypeBoolean, 0.0, 1.0, defaultValue});
    if (pTexts)
        SetEnumText(info, pTexts);
    return pWrapper;
}

// The wrapper over the setting's min or max.
CMIDICCSettingDoubleWrapper* NewBoundWrapper(bool min, IMIDICCSetting* pSetting, Core::IEventProvider* pEvent)
{
    // One flag selects both getter and setter, and the two must stay a pair, or the param would
    // read one bound and write the other.
    return new CMIDICCSettingDoubleWrapper(pSetting, min ? &IMIDICCSetting::GetMin : &IMIDICCSetting::GetMax,
        min ? &IMIDICCSetting::SetMin : &IMIDICCSetting::SetMax, pEvent);
}

} // namespace

// Only the first "%d" is replaced, and the rest is never treated as a format: "a%db%d" with 3
// finds the mark at 1, joins "a", "3" and the text from position 3, and gives "a3b%d". A format
// without the mark comes back unchanged, a null one as an empty string.
Core::CCharString MakeIndexedName(const char* pFormat, int index)
{
    const std::string_view format(pFormat ? pFormat : "");
    const size_t at = format.find("%d");
    if (at == std::string_view::npos)
        return Core::CCharString(std::string(format).c_str());
    const std::string name
        = std::string(format.substr(0, at)) + std::to_string(index) + std::string(format.substr(at + 2));
    return Core::CCharString(name.c_str());
}

const char* GetAudioSetupParamName(EAudioSetupValue which)
{
    return AudioSetupEntry(which).pPublishedName;
}

CConstDoubleValueParamWrapper* CreateAudioSetupParam(EAudioSetupValue which, Core::TIConstValue<double>* pValue)
{
    // The value is dereferenced here for its event, so it must not be null. The wrapper gets no
    // setter, which makes the param read-only.
    auto* pWrapper = new CConstDoubleValueParamWrapper(
        pValue, &Core::TIConstValue<double>::GetValue, &pValue->GetValueChangedEvent());
    CParamInfo& info = pWrapper->GetDescription();
    Describe(info, AudioSetupEntry(which).pName, {Objects::eParamTypeReal, 0.0, kLargestDouble, 0.0});
    info.SetUnit(AudioSetupEntry(which).pUnit);
    return pWrapper;
}

CConstIntValueParamWrapper* CreateAudioSetupParam(
    EAudioSetupValue which, Core::TIConstValue<int>* pValue, int maximum)
{
    auto* pWrapper
        = new CConstIntValueParamWrapper(pValue, &Core::TIConstValue<int>::GetValue, &pValue->GetValueChangedEvent());
    // The cast is required: braces reject a non-constant int for a double member as narrowing. A
    // double holds every 32-bit int exactly, so INT_MAX survives it.
    Describe(pWrapper->GetDescription(), AudioSetupEntry(which).pName,
        {Objects::eParamTypeInteger, 0.0, static_cast<double>(maximum), 0.0});
    return pWrapper;
}

void DescribePausedParam(CParamInfo& info, const char* pPublishedName)
{
    // Also called by the CreateProxyPausedParam template in the header, so it needs external
    // linkage and cannot move into the unnamed namespace.
    Describe(info, pPublishedName, kBooleanOff);
}

CParamPausedWrapper* CreatePausedParam(Objects::CCaptureParamTimerProxy* pProxy, const char* pPublishedName)
{
    return CreateProxyPausedParam(pProxy, pPublishedName);
}

CConstParamPausedWrapper* CreatePausedParam(
    Objects::CConstCaptureParamTimerProxy* pProxy, const char* pPublishedName)
{
    return CreateProxyPausedParam(pProxy, pPublishedName);
}

const char* GetLastMessageParamName(ELastMessageValue which)
{
    return which == ELastMessageValue::Channel ? "midi.last_message.channel" : "midi.last_message.cc";
}

CMIDICCMessageParamWrapper* CreateLastMessageParam(
    ELastMessageValue which, IConstMIDICCMessage* pMessage, int minimumChannel)
{
    const bool channel = which == ELastMessageValue::Channel;
    auto* pWrapper = new CMIDICCMessageParamWrapper(pMessage,
        channel ? &IConstMIDICCMessage::GetChannel : &IConstMIDICCMessage::GetNumber, &pMessage->GetChangedEvent());
    // The lowest value doubles as the default. With minimumChannel 1 the channel runs from 1 to 16
    // and starts at 1; the controller number ignores minimumChannel and runs from 0 to 127.
    const double minimum = channel ? minimumChannel : 0.0;
    Describe(pWrapper->GetDescription(), channel ? "Channel" : "CC",
        {Objects::eParamTypeInteger, minimum, channel ? 16.0 : 127.0, minimum});
    return pWrapper;
}

Core::CCharString MakeMIDICCSettingParamName(bool output, int index, EMIDICCSettingParam which)
{
    // In the order of EMIDICCSettingParam, whose value is the index.
    static const char* const kSuffixes[] = {"channel", "cc", "min", "max", "enabled"};
    char name[256];
    // The longest result, an output with the lowest 32-bit index and "channel", has 30 characters,
    // so the buffer never truncates. Output 3 with Number gives "midi.output3.cc".
    std::snprintf(name, sizeof(name), "midi.%s%d.%s", output ? "output" : "input", index,
        kSuffixes[static_cast<int>(which)]);
    return Core::CCharString(name);
}

Objects::ICaptureParam* CreateMIDICCSettingParam(
    EMIDICCSettingParam which, IMIDICCSetting* pSetting, const IConstParamInfo& controlledParam)
{
    // The setting has one changed event for all its properties, so the params built over the same
    // setting all listen to the same source.
    Core::IEventProvider* pEvent = &pSetting->GetChangedEvent();
    switch (which)
    {
    case EMIDICCSettingParam::Channel:
    case EMIDICCSettingParam::Number:
    {
        const bool channel = which == EMIDICCSettingParam::Channel;
        auto* pWrapper = new CMIDICCSettingIntWrapper(pSetting,
            channel ? &IMIDICCSetting::GetChannel : &IMIDICCSetting::GetNumber,
            channel ? &IMIDICCSetting::SetChannel : &IMIDICCSetting::SetNumber, pEvent);
        CParamInfo& info = pWrapper->GetDescription();
        // For a controlled param called "Gain" this gives "Gain Channel", 0 to 16, or "Gain CC", 0
        // to 127 with default 65.
        Describe(info, NameAfter(controlledParam, channel ? " Channel" : " CC").GetString(),
            channel ? SRange{Objects::eParamTypeInteger, 0.0, 16.0, 0.0}
                    : SRange{Objects::eParamTypeInteger, 0.0, 127.0, 65.0});
        SetNumberText(info);
        return pWrapper;
    }
    case EMIDICCSettingParam::Min:
    case EMIDICCSettingParam::Max:
    {
        const bool min = which == EMIDICCSettingParam::Min;
        auto* pWrapper = NewBoundWrapper(min, pSetting, pEvent);
        // The bounds are values of the controlled param, so they take over its range and texts.
        // Both also keep its default, unlike the bounds in CreateControlSetupParam.
        DescribeAsCopy(pWrapper->GetDescription(), controlledParam,
            NameAfter(controlledParam, min ? " min" : " max").GetString());
        return pWrapper;
    }
    case EMIDICCSettingParam::Enabled:
    // Shares the Enabled branch so that every path returns a param.
    default:
    {
        auto* pWrapper = new CMIDICCSettingBoolWrapper(
            pSetting, &IMIDICCSetting::IsMIDIEnabled, &IMIDICCSetting::SetMIDIEnabled, pEvent);
        CParamInfo& info = pWrapper->GetDescription();
        Describe(info, NameAfter(controlledParam, " Enabled").GetString(), kBooleanOff);
        SetEnumText(info, "Off;On");
        return pWrapper;
    }
    }
}

CEnableParamWrapper* CreateEnabledParam(Core::IEnable* pObject, const char* pPublishedName)
{
    // The state is read once, at creation; switching the object later does not move the param's
    // default.
    return CreateSwitch(pObject, &pObject->GetEnableChangedEvent(), pPublishedName, "disabled;enabled",
        pObject->IsEnabled() ? 1.0 : 0.0);
}

CEnableParamWrapper* CreateAliveParam(Core::IEnable* pModelSwitch)
{
    return CreateSwitch(pModelSwitch, &pModelSwitch->GetEnableChangedEvent(), "alive", "asleep;alive", 1.0);
}

const char* GetControlSetupParamName(EControlSetupParam which)
{
    // In the order of EControlSetupParam, whose value is the index.
    static const char* const kNames[]
        = {"automationEnabled", "midiEnabled", "channel", "number", "curve", "min", "max"};
    return kNames[static_cast<int>(which)];
}

Objects::ICaptureParam* CreateControlSetupParam(EControlSetupParam which, IMIDICCSetting* pSetting,
    bool outputSetting, const IConstParamInfo& controlledParam, bool ownEvent)
{
    // A null event makes each wrapper notify after its own writes instead of listening to the
    // setting.
    Core::IEventProvider* pEvent = ownEvent ? nullptr : &pSetting->GetChangedEvent();
    switch (which)
    {
    case EControlSetupParam::AutomationEnabled:
    case EControlSetupParam::MIDIEnabled:
    {
        const bool automation = which == EControlSetupParam::AutomationEnabled;
        auto* pWrapper = new CMIDICCSettingBoolWrapper(pSetting,
            automation ? &IMIDICCSetting::IsAutomationEnabled : &IMIDICCSetting::IsMIDIEnabled,
            automation ? &IMIDICCSetting::SetAutomationEnabled : &IMIDICCSetting::SetMIDIEnabled, pEvent);
        Describe(pWrapper->GetDescription(), "", kBooleanOff);
        return pWrapper;
    }
    case EControlSetupParam::Channel:
    case EControlSetupParam::Number:
    case EControlSetupParam::Curve:
    {
        // Starts out as the controller number; the branches below replace range, getter and setter
        // together for the other two, as the three must describe the same property.
        SRange range{Objects::eParamTypeInteger, 0.0, 127.0, 65.0};
        auto getter = &IMIDICCSetting::GetNumber;
        auto setter = &IMIDICCSetting::SetNumber;
        if (which == EControlSetupParam::Channel)
        {
            const double first = outputSetting ? 1.0 : 0.0;
            range = {Objects::eParamTypeInteger, first, 16.0, first};
            getter = &IMIDICCSetting::GetChannel;
            setter = &IMIDICCSetting::SetChannel;
        }
        else if (which == EControlSetupParam::Curve)
        {
            // The curve is handled as an index with 13 values, 0 to 12, and the default 6 is the
            // middle one.
            range = {Objects::eParamTypeInteger, 0.0, 12.0, 6.0};
            getter = &IMIDICCSetting::GetCurve;
            setter = &IMIDICCSetting::SetCurve;
        }
        auto* pWrapper = new CMIDICCSettingIntWrapper(pSetting, getter, setter, pEvent);
        Describe(pWrapper->GetDescription(), "", range);
        return pWrapper;
    }
    case EControlSetupParam::Min:
    case EControlSetupParam::Max:
    // Anything that is not Min is built as the maximum, since the flag below tests for Min alone.
    default:
    {
        const bool min = which == EControlSetupParam::Min;
        auto* pWrapper = NewBoundWrapper(min, pSetting, pEvent);
        CParamInfo& info = pWrapper->GetDescription();
        DescribeAsCopy(info, controlledParam, nullptr);
        // Has to follow the copy, which brings the controlled param's own default. For a param
        // from -60 to 12 the defaults become -60 and 12, so together they span the full range.
        info.SetDefault(min ? controlledParam.GetMin() : controlledParam.GetMax());
        return pWrapper;
    }
    }
}

CEnableParamWrapper* CreateLearnParam(Core::IEnable* pLearner)
{
    return CreateSwitch(pLearner, &pLearner->GetEnableChangedEvent(), "", nullptr, 0.0);
}

CEnableParamWrapper* CreateSwitchParam(Core::IEnable* pSwitch)
{
    // Passes no event even though the switch has one, which is what sets this apart from
    // CreateLearnParam.
    return CreateSwitch(pSwitch, nullptr, "", nullptr, 0.0);
}

CBoolValueParamWrapper* CreateBoolValueParam(CBoolValue* pValue)
{
    auto* pWrapper = new CBoolValueParamWrapper(pValue, &CBoolValue::GetValue, &CBoolValue::SetValue);
    Describe(pWrapper->GetDescription(), "", kBooleanOff);
    return pWrapper;
}

CDoubleValueParamWrapper* CreateDoubleValueParam(CDoubleValue* pValue, double min, double max, double defaultValue)
{
    auto* pWrapper = new CDoubleValueParamWrapper(pValue, &CDoubleValue::GetValue, &CDoubleValue::SetValue);
    Describe(pWrapper->GetDescription(), "", {Objects::eParamTypeReal, min, max, defaultValue});
    return pWrapper;
}

CDoubleValueParamWrapper* CreateGeneralPaneValueParam(CDoubleValue* pValue)
{
    return CreateDoubleValueParam(pValue, 1.0, 500.0, 20.0);
}

CCaptureParamWrapper* CreateCaptureParamParam(Objects::CCaptureParam* pParam)
{
    // The param is passed twice: first as the object whose value is read and written, last as the
    // capture that gestures go to. It is dereferenced for its event, so it must not be null.
    auto* pWrapper = new CCaptureParamWrapper(pParam, &Objects::CCaptureParam::GetValue,
        &Objects::CCaptureParam::SetValue, &pParam->GetValueChangedEvent(), pParam);
    pWrapper->GetDescription().CopyFrom(pParam->GetInfo());
    return pWrapper;
}

} // namespace Vantry::DataModel

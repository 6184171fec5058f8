#pragma once

#include "Vantry/Audio/Plugin/IConstMIDICCMessage.h"
#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IEnable.h"
#include "Vantry/Core/THolder.h"
#include "Vantry/Core/TIConstValue.h"
#include "Vantry/Core/TValue.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureParamTimerProxy.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

#include <climits>

// Plug-in values, pause switches, enable switches and MIDI controller settings published as
// model params: the wrapper kinds and one builder per published object. Each builder makes
// the wrapper with its description and value-changed event; the caller names, filters,
// registers and owns what it returns.
namespace Vantry::DataModel {

template <class Target, class V>
using TConstParamValueWrapper = TConstCaptureValueWrapper<Target, Objects::IConstParamInfo, Objects::CParamInfo, V>;
template <class Target, class V, class Arg>
using TParamValueWrapper = TCaptureValueWrapper<Target, Objects::IConstParamInfo, Objects::CParamInfo, V, Arg>;

using CBoolValue = Core::TValue<bool, Core::CEventProvider, Core::DefaultEqualFunctor>;
using CDoubleValue = Core::TValue<double, Core::CEventProvider, Core::DefaultEqualFunctor>;

using CBoolValueParamWrapper = TParamValueWrapper<CBoolValue, bool, bool>;
using CDoubleValueParamWrapper = TParamValueWrapper<CDoubleValue, double, double>;
using CConstDoubleValueParamWrapper = TConstParamValueWrapper<Core::TIConstValue<double>, double>;
using CConstIntValueParamWrapper = TConstParamValueWrapper<Core::TIConstValue<int>, int>;
using CCaptureParamWrapper = TParamValueWrapper<Objects::CCaptureParam, double, double>;
using CParamPausedWrapper = TParamValueWrapper<Objects::CCaptureParamTimerProxy, bool, bool>;
using CConstParamPausedWrapper = TParamValueWrapper<Objects::CConstCaptureParamTimerProxy, bool, bool>;
using CMIDICCMessageParamWrapper = TConstParamValueWrapper<Audio::Plugin::IConstMIDICCMessage, int>;
using CMIDICCSettingBoolWrapper = TParamValueWrapper<Audio::Plugin::IMIDICCSetting, bool, bool>;
// Channel, controller number and response curve (the curve reads as its index).
using CMIDICCSettingIntWrapper = TParamValueWrapper<Audio::Plugin::IMIDICCSetting, int, int>;
using CMIDICCSettingDoubleWrapper = TParamValueWrapper<Audio::Plugin::IMIDICCSetting, double, double>;

// An IEnable reached through plain member functions: its IsEnabled lives in a virtual base,
// which a member pointer of IEnable cannot name.
class CEnableAccess
{
public:
    explicit CEnableAccess(Core::IEnable* pEnable) : m_pEnable(pEnable) {}
    bool IsEnabled() const { return m_pEnable->IsEnabled(); }
    void SetEnabled(bool enabled) { m_pEnable->SetEnabled(enabled); }

private:
    Core::IEnable* m_pEnable;
};

// IsEnabled / SetEnabled of an enable switch as a param.
class CEnableParamWrapper : private Core::THolder<CEnableAccess>,
                            public TParamValueWrapper<CEnableAccess, bool, bool>
{
public:
    // Without an event the wrapper notifies after every write.
    CEnableParamWrapper(Core::IEnable* pEnable, Core::IEventProvider* pValueChangedEvent)
        : THolder<CEnableAccess>(pEnable)
        , TParamValueWrapper<CEnableAccess, bool, bool>(&GetHeld(), &CEnableAccess::IsEnabled,
              &CEnableAccess::SetEnabled, pValueChangedEvent)
    {
    }
};

// The format with its first "%d" replaced by the index in decimal, e.g. ("midi.output%d.cc", 12) → "midi.output12.cc".
Core::CCharString MakeIndexedName(const char* pFormat, int index);

// The plug-in's audio set-up values.
enum class EAudioSetupValue
{
    SampleRate,
    MaxBlockSize,
    ConnectedInputsCount,
    ConnectedOutputsCount,
    InputBussesCount,
    OutputBussesCount,
};
// "dsp.sample_rate" … "dsp.output_busses_count".
const char* GetAudioSetupParamName(EAudioSetupValue which);
// SampleRate and MaxBlockSize: real, 0 to the largest finite double.
CConstDoubleValueParamWrapper* CreateAudioSetupParam(EAudioSetupValue which, Core::TIConstValue<double>* pValue);
// The four counts: integer, 0 to the maximum (the processor's count; INT_MAX without a
// processing description).
CConstIntValueParamWrapper* CreateAudioSetupParam(
    EAudioSetupValue which, Core::TIConstValue<int>* pValue, int maximum = INT_MAX);

// "<published name>.paused" of an exported param's timer proxy: boolean, notifies after every
// write (the proxy's switch has no event).
CParamPausedWrapper* CreatePausedParam(Objects::CCaptureParamTimerProxy* pProxy, const char* pPublishedName);
CConstParamPausedWrapper* CreatePausedParam(
    Objects::CConstCaptureParamTimerProxy* pProxy, const char* pPublishedName);
// Describes a pause switch: named with the published name, 0 to 1, default 0, boolean.
void DescribePausedParam(Objects::CParamInfo& info, const char* pPublishedName);
// The same switch over any timer proxy with IsPaused and SetPaused (curves, strings,
// surfaces and custom properties).
template <class Proxy>
TParamValueWrapper<Proxy, bool, bool>* CreateProxyPausedParam(Proxy* pProxy, const char* pPublishedName)
{
    auto* pWrapper = new TParamValueWrapper<Proxy, bool, bool>(pProxy, &Proxy::IsPaused, &Proxy::SetPaused);
    DescribePausedParam(pWrapper->GetDescription(), pPublishedName);
    return pWrapper;
}

// The last received controller message.
enum class ELastMessageValue
{
    Channel,
    Number,
};
// "midi.last_message.channel" and "midi.last_message.cc".
const char* GetLastMessageParamName(ELastMessageValue which);
// Channel: "Channel", minimumChannel to 16, default minimumChannel (1 for the plug-in model
// and the output table, 0 for the input table); Number: "CC", 0 to 127, default 0. Integer;
// the message's changed event.
CMIDICCMessageParamWrapper* CreateLastMessageParam(
    ELastMessageValue which, Audio::Plugin::IConstMIDICCMessage* pMessage, int minimumChannel = 1);

// The five exported params of one MIDI controller setting.
enum class EMIDICCSettingParam
{
    Channel,
    Number,
    Min,
    Max,
    Enabled,
};
// "midi.input<index>.channel" … "midi.output<index>.enabled".
Core::CCharString MakeMIDICCSettingParamName(bool output, int index, EMIDICCSettingParam which);
// Named after the controlled param ("<name> Channel", " CC", " min", " max", " Enabled");
// min and max copy the controlled param's description. The setting's changed event.
Objects::ICaptureParam* CreateMIDICCSettingParam(EMIDICCSettingParam which, Audio::Plugin::IMIDICCSetting* pSetting,
    const Objects::IConstParamInfo& controlledParam);

// "<id>.enabled" of a model object: "disabled;enabled", default the object's current state,
// the object's enable-changed event. The caller applies the element's object-info
// attributes on top.
CEnableParamWrapper* CreateEnabledParam(Core::IEnable* pObject, const char* pPublishedName);
// "alive": the skin model's own switch, "asleep;alive", default 1.
CEnableParamWrapper* CreateAliveParam(Core::IEnable* pModelSwitch);

// The params of the control setup dialog and the rows of the MIDI controller table.
enum class EControlSetupParam
{
    AutomationEnabled,
    MIDIEnabled,
    Channel,
    Number,
    Curve,
    Min,
    Max,
};
// "automationEnabled", "midiEnabled", "channel", "number", "curve", "min", "max".
const char* GetControlSetupParamName(EControlSetupParam which);
// The channel runs 1 to 16 (default 1) for an output setting, 0 to 16 (default 0) for an
// input one; min and max copy the controlled param's description with the default at its
// minimum, respectively maximum. The dialog's wrappers publish the setting's changed event;
// the table's (ownEvent) notify after every write.
Objects::ICaptureParam* CreateControlSetupParam(EControlSetupParam which, Audio::Plugin::IMIDICCSetting* pSetting,
    bool outputSetting, const Objects::IConstParamInfo& controlledParam, bool ownEvent = false);
// The dialog's "learn" switch: 0 to 1, default 0, the learner's enable-changed event.
CEnableParamWrapper* CreateLearnParam(Core::IEnable* pLearner);
// An enable switch that notifies after every write (the table's param-link switches): 0 to 1,
// default 0, boolean.
CEnableParamWrapper* CreateSwitchParam(Core::IEnable* pSwitch);

// A boolean value of a pane: 0 to 1, boolean; notifies after every write.
CBoolValueParamWrapper* CreateBoolValueParam(CBoolValue* pValue);
// A real value of a pane: min to max with the default; notifies after every write.
CDoubleValueParamWrapper* CreateDoubleValueParam(CDoubleValue* pValue, double min, double max, double defaultValue);
// The General pane's real value: 1 to 500, default 20.
CDoubleValueParamWrapper* CreateGeneralPaneValueParam(CDoubleValue* pValue);
// A param of a pane published with its own description, event and capture ("All Parameters").
CCaptureParamWrapper* CreateCaptureParamParam(Objects::CCaptureParam* pParam);

} // namespace Vantry::DataModel

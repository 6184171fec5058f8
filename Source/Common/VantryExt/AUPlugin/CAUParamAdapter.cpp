/*
 * Keeps one parameter's plain value in step between the plug-in's models and the Audio Unit host.
 * Values from inside enter through SetPluginValue, which stores them and passes the normalised
 * form to the host; values from the host enter through SetHostValue, which only stores and
 * notifies. Both meet in the atomic m_Value, and an equality test in each stops an update from
 * going round in circles. Assign has to run before any conversion, since both directions use its
 * param description and controller setting.
 */
#include "VantryExt/AUPlugin/CAUParamAdapter.h"

#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/Audio/Plugin/ParamValueMapping.h"
#include "Vantry/DataModel/Objects/IParamValueToText.h"

#include <AudioToolbox/AudioUnitUtilities.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace VantryExt::AUPlugin {

using Vantry::Audio::Plugin::ParamValueFromNormalized;
using Vantry::Audio::Plugin::ParamValueToNormalized;

namespace {

// The owners of a gesture.
constexpr unsigned kOtherCapture = 1u << 0;
constexpr unsigned kStateReadCapture = 1u << 1;

} // namespace

// Sets the fields without an event or a call to the host. The controller setting is kept as a bare
// pointer, so it has to outlive the conversions.
void CAUParamAdapter::Assign(AudioComponentInstance instance, AudioUnitScope scope, AudioUnitElement element,
    const Vantry::DataModel::Objects::IConstParamInfo& info, Vantry::Audio::Plugin::IMIDICCSetting* pSetting,
    AudioUnitParameterID id)
{
    m_Info.CopyFrom(info);
    m_Value.store(m_Info.GetDefault(), std::memory_order_relaxed);
    m_pSetting = pSetting;
    m_Instance = instance;
    m_Scope = scope;
    m_Element = element;
    m_ParameterID = id;
}

float CAUParamAdapter::ToNormalized(double plain) const
{
    return static_cast<float>(ParamValueToNormalized(m_Info, *m_pSetting, plain));
}

double CAUParamAdapter::FromNormalized(float normalized) const
{
    return ParamValueFromNormalized(m_Info, *m_pSetting, static_cast<double>(normalized));
}

void CAUParamAdapter::SetPluginValue(double value)
{
    if (value == m_Value.load(std::memory_order_relaxed))
        return;
    // Stored before the call below, because that call comes back through the plug-in's
    // SetParameter into SetHostValue. There the normalised values are equal and the echo ends;
    // stored afterwards, the value would return rounded to float and notify the listeners twice.
    m_Value.store(value, std::memory_order_relaxed);
    AudioUnitSetParameter(m_Instance, m_ParameterID, kAudioUnitScope_Global, 0, ToNormalized(value), 0);
    m_ValueChangedEvent.Notify();
}

void CAUParamAdapter::SetValue(double value)
{
    SetPluginValue(value);
    if (IsCapturing())
        Announce(kAudioUnitEvent_ParameterValueChange);
}

void CAUParamAdapter::SetHostValue(float normalized)
{
    // std::clamp would let a NaN through, since comparisons with it are false.
    if (!std::isfinite(normalized))
        return;
    normalized = std::clamp(normalized, 0.0f, 1.0f);
    // Compared as normalised floats: a double may not survive the trip through float, so comparing
    // plain values could take the host's echo for a change.
    if (normalized == ToNormalized(m_Value.load(std::memory_order_relaxed)))
        return;
    m_Value.store(FromNormalized(normalized), std::memory_order_relaxed);
    m_ValueChangedEvent.Notify();
}

void CAUParamAdapter::BeginCapture()
{
    BeginCaptureOf(kOtherCapture);
}

void CAUParamAdapter::EndCapture()
{
    EndCaptureOf(kOtherCapture);
}

void CAUParamAdapter::BeginStateReadCapture()
{
    BeginCaptureOf(kStateReadCapture);
}

void CAUParamAdapter::EndStateReadCapture()
{
    EndCaptureOf(kStateReadCapture);
}

void CAUParamAdapter::BeginCaptureOf(unsigned owner)
{
    // Only the first owner's begin opens the gesture.
    if (m_CaptureOwners.fetch_or(owner, std::memory_order_acq_rel) != 0)
        return;
    Announce(kAudioUnitEvent_BeginParameterChangeGesture);
    m_BeginCaptureEvent.Notify();
}

// With both bits set (3), the end of kOtherCapture finds 3 rather than 1 and leaves 2; the end of
// kStateReadCapture then finds exactly 2 and closes the gesture. Testing and clearing are one
// atomic step, so two threads ending at once cannot both close it.
void CAUParamAdapter::EndCaptureOf(unsigned owner)
{
    // Only the last owner's end closes it; an owner without a begin ends nothing.
    if (m_CaptureOwners.fetch_and(~owner, std::memory_order_acq_rel) != owner)
        return;
    Announce(kAudioUnitEvent_EndParameterChangeGesture);
    m_EndCaptureEvent.Notify();
}

void CAUParamAdapter::Announce(AudioUnitEventType type) const
{
    AudioUnitEvent event{};
    event.mEventType = type;
    event.mArgument.mParameter.mAudioUnit = m_Instance;
    event.mArgument.mParameter.mParameterID = m_ParameterID;
    event.mArgument.mParameter.mScope = kAudioUnitScope_Global;
    event.mArgument.mParameter.mElement = 0;
    AUEventListenerNotify(nullptr, nullptr, &event);
}

CFStringRef CAUParamAdapter::CopyValueText(const float* pNormalized) const
{
    const Vantry::DataModel::Objects::IParamValueToText* pValueToText = m_Info.GetValueToText();
    if (pValueToText == nullptr)
        return nullptr;
    const double value = pNormalized != nullptr ? FromNormalized(*pNormalized) : GetValue();
    std::string text = pValueToText->ValueToText(value).GetString();
    const char* pUnit = m_Info.GetUnit();
    if (pUnit != nullptr && *pUnit != 0)
        text.append(" ").append(pUnit);
    return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
}

bool CAUParamAdapter::ValueFromText(CFStringRef text, float& normalized) const
{
    const Vantry::DataModel::Objects::IParamValueToText* pValueToText = m_Info.GetValueToText();
    if (text == nullptr || pValueToText == nullptr)
        return false;
    // One byte more for the terminating zero, which the maximum size leaves out.
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
    std::vector<char> buffer(static_cast<size_t>(size));
    if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8))
        return false;
    double value = 0.0;
    if (!pValueToText->TextToValue(buffer.data(), value))
        return false;
    normalized = ToNormalized(value);
    return true;
}

} // namespace VantryExt::AUPlugin

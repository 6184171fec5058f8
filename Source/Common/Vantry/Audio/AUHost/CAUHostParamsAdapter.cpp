/*
 * Binds model parameters to the global-scope parameters of an Audio Unit through its C property,
 * parameter and event listener calls. CAUHostParamsAdapter reads the unit's id list and binds one
 * CAUHostParamAdapter per id; binding creates a listener and then has the nested info adapter read
 * the name, unit, range and value strings. Values are not cached: reads and writes go to the unit.
 * A write or gesture made here is announced to the listeners and comes back through
 * OnAudioUnitEvent, which raises the model's events, so changes from the unit's own view and from
 * the model take the same path.
 */
#include "Vantry/Audio/AUHost/CAUHostParamsAdapter.h"

#include "Vantry/DataModel/Objects/CLinearPositionMapper.h"
#include "Vantry/DataModel/Objects/CLogPositionMapper.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/DataModel/Objects/ParamValueText.h"
#include "Vantry/System/ClipboardText.h"

#include <Carbon/CarbonEvents.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Vantry::Audio::AUHost {

using DataModel::Objects::eParamTypeBoolean;
using DataModel::Objects::eParamTypeInteger;

namespace {

// The fixed name field of a parameter info, which need not end with a NUL.
constexpr size_t kFixedNameLength = sizeof(AudioUnitParameterInfo::name);
// Events come at most every 50 ms, value changes coalesced.
constexpr Float32 kNotificationInterval = 0.05f;
constexpr Float32 kValueChangeGranularity = 0.05f;

// Copies the text and leaves the reference with the caller; a null string gives an empty text.
Core::CCharString TextOf(CFStringRef string)
{
    Core::CCharString text;
    if (string != nullptr)
        System::CFStringToCharString(string, text);
    return text;
}

// Objects received from a unit are untyped, so their type is checked before they are used as
// strings. The null test must come first, as CFGetTypeID needs a real object.
bool IsString(CFTypeRef object)
{
    return object != nullptr && CFGetTypeID(object) == CFStringGetTypeID();
}

// Used both to subscribe and to announce, so the two name the parameter by the same unit, id,
// scope and element.
AudioUnitEvent ParameterEvent(AudioUnitEventType type, AudioUnit unit, AudioUnitParameterID id)
{
    AudioUnitEvent event{};
    event.mEventType = type;
    event.mArgument.mParameter = {unit, id, kAudioUnitScope_Global, 0};
    return event;
}

// The unit text of the unit kinds with a fixed text (Generic to Ratio; Boolean, Indexed and
// CustomUnit are handled apart); null for a kind without one.
const char* FixedUnitText(AudioUnitParameterUnit unit)
{
    switch (unit)
    {
    case kAudioUnitParameterUnit_Generic:
    case kAudioUnitParameterUnit_Rate: return "";
    case kAudioUnitParameterUnit_Percent:
    case kAudioUnitParameterUnit_EqualPowerCrossfade: return "%";
    case kAudioUnitParameterUnit_Seconds: return "s";
    case kAudioUnitParameterUnit_SampleFrames: return "Samps";
    case kAudioUnitParameterUnit_Phase:
    case kAudioUnitParameterUnit_Degrees: return "Degr.";
    case kAudioUnitParameterUnit_Hertz: return "Hz";
    case kAudioUnitParameterUnit_Cents:
    case kAudioUnitParameterUnit_AbsoluteCents: return "Cents";
    case kAudioUnitParameterUnit_RelativeSemiTones: return "S-T";
    case kAudioUnitParameterUnit_MIDINoteNumber:
    case kAudioUnitParameterUnit_MIDIController: return "MIDI";
    case kAudioUnitParameterUnit_Decibels: return "dB";
    case kAudioUnitParameterUnit_LinearGain:
    case kAudioUnitParameterUnit_MixerFaderCurve1: return "Gain";
    case kAudioUnitParameterUnit_Pan: return "L/R";
    case kAudioUnitParameterUnit_Meters: return "Mtrs";
    case kAudioUnitParameterUnit_Octaves: return "8ve";
    case kAudioUnitParameterUnit_BPM: return "BPM";
    case kAudioUnitParameterUnit_Beats: return "Beats";
    case kAudioUnitParameterUnit_Milliseconds: return "ms";
    case kAudioUnitParameterUnit_Ratio: return "Ratio";
    default: return nullptr;
    }
}

} // namespace

// CAUParamInfoAdapter

CAUHostParamAdapter::CAUParamInfoAdapter::CAUParamInfoAdapter(const CAUParamInfoAdapter& other)
    : m_Owner(other.m_Owner), m_Name(other.m_Name), m_Unit(other.m_Unit), m_Comment(other.m_Comment),
      m_Min(other.m_Min), m_Max(other.m_Max), m_Default(other.m_Default),
      m_pPositionMapper(other.m_pPositionMapper ? other.m_pPositionMapper->Clone() : nullptr), m_Type(other.m_Type),
      m_ValueStrings(other.m_ValueStrings)
{
    // The copy shares the array, so it takes a reference of its own; each destructor then releases
    // one.
    if (m_ValueStrings != nullptr)
        CFRetain(m_ValueStrings);
}

CAUHostParamAdapter::CAUParamInfoAdapter::~CAUParamInfoAdapter()
{
    if (m_ValueStrings != nullptr)
        CFRelease(m_ValueStrings);
}

void CAUHostParamAdapter::CAUParamInfoAdapter::ReadParameterInfo()
{
    AudioUnit unit = m_Owner.m_Unit;
    if (unit == nullptr)
        return;
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof(info);
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, m_Owner.m_ParameterID,
                             &info, &size) != noErr)
        return;

    // One flag covers both strings of the info: the name is released here, a custom unit name in
    // SetUnitFromInfo.
    const bool release = (info.flags & kAudioUnitParameterFlag_CFNameRelease) != 0;
    if ((info.flags & kAudioUnitParameterFlag_HasCFNameString) != 0 && info.cfNameString != nullptr)
        m_Name = TextOf(info.cfNameString);
    else
    {
        // One byte longer than the field and zeroed, so a name that fills the whole field still
        // ends with a NUL.
        char name[kFixedNameLength + 1] = {};
        std::memcpy(name, info.name, strnlen(info.name, kFixedNameLength));
        m_Name = name;
    }
    // The unit handed over a reference of its own with the name.
    if (release && info.cfNameString != nullptr)
        CFRelease(info.cfNameString);

    // Must run before the position mapper is built, since it may change m_Type, which the mapper
    // receives.
    SetUnitFromInfo(info);
    m_Min = info.minValue;
    m_Max = info.maxValue;
    m_Default = info.defaultValue;

    // A logarithmic scale needs 0 < min < max; any other range is shown linearly.
    const int type = static_cast<int>(m_Type);
    // With the flag set, 20 to 20000 gets the logarithmic mapper, while 0 to 1 fails the test on
    // the minimum and gets the linear one.
    if ((info.flags & kAudioUnitParameterFlag_DisplayLogarithmic) != 0 && m_Min > 0.0 && m_Max > m_Min)
        m_pPositionMapper = std::make_unique<DataModel::Objects::CLogPositionMapper>(type, m_Min, m_Max);
    else
        m_pPositionMapper = std::make_unique<DataModel::Objects::CLinearPositionMapper>(type, m_Min, m_Max);
}

void CAUHostParamAdapter::CAUParamInfoAdapter::SetUnitFromInfo(const AudioUnitParameterInfo& info)
{
    // Indexed and MIDI kinds become integers and Boolean becomes a boolean; the other kinds leave
    // m_Type as it was. The MIDI kinds are caught here, ahead of FixedUnitText, because they need
    // the integer type as well as the text.
    switch (info.unit)
    {
    case kAudioUnitParameterUnit_Indexed:
        m_Unit = "";
        m_Type = eParamTypeInteger;
        ReadValueStrings();
        return;
    case kAudioUnitParameterUnit_Boolean: m_Type = eParamTypeBoolean; return;
    case kAudioUnitParameterUnit_MIDINoteNumber:
    case kAudioUnitParameterUnit_MIDIController:
        m_Unit = "MIDI";
        m_Type = eParamTypeInteger;
        return;
    case kAudioUnitParameterUnit_CustomUnit:
        m_Unit = TextOf(info.unitName);
        // Released only after TextOf has copied the characters.
        if ((info.flags & kAudioUnitParameterFlag_CFNameRelease) != 0 && info.unitName != nullptr)
            CFRelease(info.unitName);
        return;
    default:
    {
        const char* text = FixedUnitText(info.unit);
        // A kind without a fixed text shows no unit, just like Generic.
        m_Unit = text != nullptr ? text : "";
        return;
    }
    }
}

void CAUHostParamAdapter::CAUParamInfoAdapter::ReadValueStrings()
{
    CFArrayRef strings = nullptr;
    UInt32 size = sizeof(strings);
    if (AudioUnitGetProperty(m_Owner.m_Unit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global,
                             m_Owner.m_ParameterID, &strings, &size) != noErr ||
        strings == nullptr)
        return;
    // The array is already owned at this point, so rejecting an object of another type must still
    // release it.
    if (CFGetTypeID(strings) != CFArrayGetTypeID())
    {
        CFRelease(strings);
        return;
    }
    if (m_ValueStrings != nullptr)
        CFRelease(m_ValueStrings);
    // Keeps the reference that the property call handed over, so no further retain is needed; the
    // destructor releases it.
    m_ValueStrings = strings;
}

// Tries three sources in turn: the value strings, the unit's own conversion, then plain formatting
// by type. A source that yields no string falls through to the next, so a text is returned even
// when unbound.
Core::CCharString CAUHostParamAdapter::CAUParamInfoAdapter::ValueToText(double value) const
{
    AudioUnit unit = m_Owner.m_Unit;
    if (unit != nullptr && m_ValueStrings != nullptr)
    {
        // Truncated toward zero; values outside the strings (NaN included) have no string.
        const double offset = value - m_Min;
        const CFIndex count = CFArrayGetCount(m_ValueStrings);
        // The lower bound is -1 because the cast turns -0.5 into index 0. With a minimum of 1 and
        // three strings, value 2.9 has offset 1.9 and picks index 1, while value 4 has offset 3
        // and picks none. NaN fails both comparisons, so it never reaches the cast.
        if (offset > -1.0 && offset < static_cast<double>(count))
        {
            CFTypeRef string = CFArrayGetValueAtIndex(m_ValueStrings, static_cast<CFIndex>(offset));
            // The array's elements may be of any type; one that is not a string leaves the text to
            // the unit.
            if (IsString(string))
                return TextOf(static_cast<CFStringRef>(string));
        }
    }
    if (unit != nullptr)
    {
        AudioUnitParameterValue unitValue = static_cast<AudioUnitParameterValue>(value);
        // The request holds a pointer to unitValue, which must therefore stay alive until the call
        // returns.
        AudioUnitParameterStringFromValue request{m_Owner.m_ParameterID, &unitValue, nullptr};
        UInt32 size = sizeof(request);
        if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global,
                                 m_Owner.m_ParameterID, &request, &size) == noErr &&
            request.outString != nullptr)
        {
            // The text is the caller's to release.
            Core::CCharString text = TextOf(request.outString);
            // Checked before the release, after which the object may be gone.
            const bool isString = IsString(request.outString);
            CFRelease(request.outString);
            if (isString)
                return text;
        }
    }
    return DataModel::Objects::FormatValueByType(static_cast<int>(m_Type), value);
}

bool CAUHostParamAdapter::CAUParamInfoAdapter::TextToValue(const char* pText, double& value) const
{
    AudioUnit unit = m_Owner.m_Unit;
    if (pText == nullptr || unit == nullptr)
        return false;
    // No string is created when the bytes are not valid UTF-8; the text then goes straight to the
    // parser below.
    if (CFStringRef string = CFStringCreateWithCString(nullptr, pText, kCFStringEncodingUTF8))
    {
        AudioUnitParameterValueFromString request{m_Owner.m_ParameterID, string, 0.0f};
        UInt32 size = sizeof(request);
        const OSStatus status = AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterValueFromString,
                                                     kAudioUnitScope_Global, m_Owner.m_ParameterID, &request, &size);
        // The string was created here and is released whether or not the unit could read it.
        CFRelease(string);
        if (status == noErr)
        {
            value = request.outValue;
            return true;
        }
    }
    // Reached when the unit cannot convert the text, so typed numbers still work with units that
    // do not support the property.
    return DataModel::Objects::ParseValueText(pText, value, static_cast<int>(m_Type));
}

// The caller owns the clone. It keeps a reference to the same owner and asks that owner's unit for
// conversions, so it must not outlive the parameter adapter.
DataModel::Objects::IParamValueToText* CAUHostParamAdapter::CAUParamInfoAdapter::Clone() const
{
    return new CAUParamInfoAdapter(*this);
}

// CAUHostParamAdapter

CAUHostParamAdapter::~CAUHostParamAdapter()
{
    DisposeListener();
}

void CAUHostParamAdapter::DisposeListener()
{
    if (m_Listener == nullptr)
        return;
    // The listener holds this adapter's raw address, so it has to go before the adapter is
    // destroyed or bound again.
    AUListenerDispose(m_Listener);
    m_Listener = nullptr;
}

void CAUHostParamAdapter::SetAudioUnit(AudioUnit unit, AudioUnitParameterID id)
{
    // Done before the members change, so the old listener does not report on the new binding.
    DisposeListener();
    m_Unit = unit;
    m_ParameterID = id;
    if (unit == nullptr)
        return;
    // Ties the callback to the main run loop, so the events are raised on the main thread
    // whichever thread announced them. The call returns an untyped reference, hence the casts.
    auto runLoop = static_cast<CFRunLoopRef>(const_cast<void*>(GetCFRunLoopFromEventLoop(GetMainEventLoop())));
    AUEventListenerRef listener = nullptr;
    // If no listener can be created, m_Listener stays null: values can still be read and set, but
    // no events arrive.
    if (AUEventListenerCreate(&CAUHostParamAdapter::OnAudioUnitEvent, this, runLoop, kCFRunLoopDefaultMode,
                              kNotificationInterval, kValueChangeGranularity, &listener) == noErr &&
        listener != nullptr)
    {
        m_Listener = listener;
        // Each event type is subscribed separately; one left out here would never reach
        // OnAudioUnitEvent.
        for (AudioUnitEventType type : {kAudioUnitEvent_ParameterValueChange,
                                        kAudioUnitEvent_BeginParameterChangeGesture,
                                        kAudioUnitEvent_EndParameterChangeGesture})
        {
            const AudioUnitEvent event = ParameterEvent(type, unit, id);
            AUEventListenerAddEventType(m_Listener, nullptr, &event);
        }
    }
    // Comes after m_Unit and m_ParameterID are set, because the info adapter reads both through
    // its owner.
    m_Info.ReadParameterInfo();
}

void CAUHostParamAdapter::OnAudioUnitEvent(void* pRefCon, void*, const AudioUnitEvent* pEvent, UInt64,
                                           AudioUnitParameterValue)
{
    auto* pParam = static_cast<CAUHostParamAdapter*>(pRefCon);
    if (pParam == nullptr || pEvent == nullptr)
        return;
    switch (pEvent->mEventType)
    {
    case kAudioUnitEvent_ParameterValueChange: pParam->m_ValueChangedEvent.Notify(); break;
    case kAudioUnitEvent_BeginParameterChangeGesture:
        // Needed for gestures that start in the unit's own view and never pass through
        // BeginCapture. Stored before the event, so handlers that ask IsCapturing get the new
        // state.
        pParam->m_Capturing.store(true);
        pParam->m_BeginCaptureEvent.Notify();
        break;
    case kAudioUnitEvent_EndParameterChangeGesture:
        pParam->m_Capturing.store(false);
        pParam->m_EndCaptureEvent.Notify();
        break;
    default: break;
    }
}

double CAUHostParamAdapter::GetValue() const
{
    if (m_Unit == nullptr)
        return 0.0;
    AudioUnitParameterValue value = 0.0f;
    if (AudioUnitGetParameter(m_Unit, m_ParameterID, kAudioUnitScope_Global, 0, &value) != noErr)
        return 0.0;
    return value;
}

void CAUHostParamAdapter::SetValue(double value)
{
    if (m_Unit == nullptr)
        return;
    const double current = GetValue();
    // NaN compares unequal to everything, itself included, so it needs its own test. Skipping an
    // equal value also stops a handler that writes back the value it was just told about from
    // starting an endless round of events.
    if (std::isnan(value) || std::isnan(current) || current == value)
        return;
    AudioUnitSetParameter(m_Unit, m_ParameterID, kAudioUnitScope_Global, 0, static_cast<AudioUnitParameterValue>(value),
                          0);
    // AudioUnitSetParameter does not inform listeners by itself. Without this call neither the
    // unit's view nor this adapter's own value event would learn of the change.
    Announce(kAudioUnitEvent_ParameterValueChange);
}

void CAUHostParamAdapter::BeginCapture()
{
    // The exchange returns the previous state, so only the caller that turns false into true
    // announces. Gestures are not counted: after two calls to BeginCapture, a single EndCapture
    // ends the gesture.
    if (!m_Capturing.exchange(true))
        Announce(kAudioUnitEvent_BeginParameterChangeGesture);
}

void CAUHostParamAdapter::EndCapture()
{
    // Without an open gesture the exchange returns false and nothing is announced, so a stray call
    // is harmless.
    if (m_Capturing.exchange(false))
        Announce(kAudioUnitEvent_EndParameterChangeGesture);
}

void CAUHostParamAdapter::Announce(AudioUnitEventType type) const
{
    const AudioUnitEvent event = ParameterEvent(type, m_Unit, m_ParameterID);
    // No sending listener is named, so none is left out and this adapter's own listener gets the
    // event too; the model's events depend on that.
    AUEventListenerNotify(nullptr, nullptr, &event);
}

// CAUHostParamsAdapter

CAUHostParamsAdapter::CAUHostParamsAdapter(AudioUnit unit)
{
    if (unit == nullptr)
        return;
    UInt32 size = 0;
    Boolean writable = false;
    if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                 &writable) != noErr)
        return;
    // The announced size is in bytes: 40 bytes of 4-byte ids make room for 10 entries.
    std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
    if (ids.empty())
        return;
    // Passes the capacity of the buffer in and receives the number of bytes written.
    UInt32 read = static_cast<UInt32>(ids.size() * sizeof(AudioUnitParameterID));
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(), &read) !=
        noErr)
        return;
    // A unit that wrote fewer ids than it announced gives only those.
    ids.resize(std::min<size_t>(ids.size(), read / sizeof(AudioUnitParameterID)));
    // All elements are created before the first is bound, because binding hands an element's
    // address to its listener and the element has to stay where it is from then on.
    GetVector().SetSize(static_cast<int>(ids.size()), true);
    for (size_t i = 0; i < ids.size(); ++i)
        GetVector()[static_cast<int>(i)].SetAudioUnit(unit, ids[i]);
}

} // namespace Vantry::Audio::AUHost

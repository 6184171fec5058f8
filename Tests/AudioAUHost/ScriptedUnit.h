/*
 * Runs an Audio Unit from a script and records what its host does. The constructor copies the
 * script, and the overrides then answer property, parameter, preset and format requests from that
 * copy. A render enters at RenderBus, which has RenderOnce query the host, send MIDI and pull
 * input once per time stamp, then applies scripted parameter changes and writes the bus. MIDI data
 * passes between threads under two locks, while the other render records are plain members to be
 * read after the render. The functions at the end register the unit and reach the object behind an
 * instance.
 */
#pragma once

// A test Audio Unit whose behaviour the tests set: its buses and channel combinations, its
// parameters of every unit kind with their names, flags, value strings and text
// conversions, factory presets, bypass, latency and tail, refused stream formats, MIDI
// output through the host's callback during a render or from a thread of its own, a record
// of the MIDI and sysex calls it receives, use of the host callbacks while rendering, input
// pulled through the render callback (also with buffers that have no memory), and a Cocoa
// view description naming view-factory classes.
//
// A test sets the script (ScriptedUnitNextScript) before it opens an instance: the instance
// copies it when it is made. Registered in the process with RegisterScriptedUnit, or loaded
// from a bundle whose "AudioComponents" name the factory "VantryScriptedUnitFactory".

#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AUBase.h>
#include <AudioUnit/AUPlugInDispatch.h>
#include <CoreMIDI/CoreMIDI.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioUnit/AudioComponentInternal.h"

namespace AUHostUnit {

// Packs four characters into a code, first character in the highest byte: "scrp" gives 0x73637270.
// The array of five is the four characters and the terminating zero, so a literal of another
// length does not compile.
constexpr OSType Code(const char (&text)[5])
{
    // The cast through unsigned char keeps a character above 127 from being sign-extended into the
    // higher bytes.
    return (static_cast<OSType>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<OSType>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<OSType>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<OSType>(static_cast<unsigned char>(text[3]));
}

constexpr OSType kScriptedSubtype = Code("scrp");
constexpr OSType kScriptedManufacturer = Code("Vtst");

// Selects how GetParameterInfo hands out a name, and who has to release it.
enum class ENameKind
{
    kFixed,         // the fixed name field only (cut at its 52 bytes)
    kCFName,        // cfNameString, kept by the unit
    kCFNameRelease, // cfNameString with kAudioUnitParameterFlag_CFNameRelease: the host releases it
};

// One parameter as GetParameterInfo and the parameter properties report it. The unit looks it up
// by id, so ids should be unique: with a duplicate the first entry answers.
struct SScriptedParameter
{
    AudioUnitParameterID id = 0;
    std::string name;
    AudioUnitParameterUnit unit = kAudioUnitParameterUnit_Generic;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.0f;
    ENameKind nameKind = ENameKind::kFixed;
    std::string fixedName;                 // the fixed field when the name is a CF name
    AudioUnitParameterOptions extraFlags = 0; // e.g. kAudioUnitParameterFlag_DisplayLogarithmic
    std::vector<std::string> valueStrings; // kAudioUnitProperty_ParameterValueStrings
    // The default of -1 matches no index, so that all entries are strings. With 1, the second
    // entry becomes a CFNumber of value 1, which lets a test see how the host treats an entry of
    // the wrong type.
    int numberAtValueIndex = -1;           // this value string is a number, not a string
    std::string unitName;                  // the custom unit's name
    bool textConversions = false;          // answers ParameterStringFromValue / ValueFromString
};

struct SScriptedPreset
{
    SInt32 number;
    std::string name;
};

// Selects what RenderOnce does with each connected input. Only kPull leaves channels for the
// output to copy; in the other modes the output is filled with zeros.
enum class EInputMode
{
    kPull,         // pulls input through the kit (the element's own buffers)
    kNullBuffers,  // calls the render callback with buffers that have no memory
    kNone,         // does not pull its input
    kLongBuffers,  // calls the render callback with buffers of its own, asking for
                   // pullExtraFrames frames more than it renders
};

// Everything an instance reads about its behaviour. The defaults describe a unit with one input
// and one output, bypass and saved state, but no parameters, presets, MIDI output or view.
struct SUnitScript
{
    UInt32 inputs = 1;
    UInt32 outputs = 1;
    std::vector<AUChannelInfo> channelInfo; // empty: the property is not offered
    std::vector<SScriptedParameter> parameters;
    std::vector<SScriptedPreset> presets; // empty: no factory presets
    bool hasBypass = true;
    Float64 latency = 0.0;
    Float64 tail = 0.0;
    bool hasClassInfo = true;
    std::vector<UInt32> refusedChannelCounts; // stream formats of these channel counts are refused
    std::vector<std::vector<UInt8>> midiOutPackets; // sent through the MIDI output callback in each render
    bool useHostCallbacks = false;
    EInputMode inputMode = EInputMode::kPull;
    UInt32 pullExtraFrames = 0; // kLongBuffers: frames asked beyond the rendered ones
    std::string cocoaBundlePath; // empty: no Cocoa view
    std::vector<std::string> cocoaClasses;
    // Only the announced size grows; GetProperty writes nothing into the added bytes. With 8-byte
    // pointers, two classes and 4 extra bytes the answer is 8 + 16 + 4 = 28, which is no whole
    // number of pointers.
    UInt32 cocoaExtraBytes = 0; // added to the Cocoa view description's size
    bool parameterListReadFails = false; // its size is answered, the list is not
    std::vector<AudioUnitParameterID> failingInfos; // their parameter infos fail
    // Set by the unit in each render and announced to the event listeners.
    std::vector<std::pair<AudioUnitParameterID, AudioUnitParameterValue>> renderParameterChanges;
};

// One parameter per unit kind of the kit (0 to 26) and one of an unknown kind (99), ids
// 0 to 27, with a few flags and names the hosting reads.
inline std::vector<SScriptedParameter> EveryUnitKind()
{
    std::vector<SScriptedParameter> parameters;
    // The loop runs to 27 inclusive, and the last round stands for the unknown kind: id 27 gets
    // unit 99 and the name "Unit 99".
    for (UInt32 kind = 0; kind <= 27; ++kind)
    {
        SScriptedParameter p;
        p.id = kind;
        p.unit = kind == 27 ? 99 : kind;
        p.name = "Unit " + std::to_string(p.unit);
        // The indexed parameter starts at 1 rather than 0, so a host must subtract the minimum to
        // find a value's string: value 1 is "Low" and value 3 is "High".
        p.minValue = kind == kAudioUnitParameterUnit_Indexed ? 1.0f : 0.0f;
        p.maxValue = kind == kAudioUnitParameterUnit_Indexed ? 3.0f : 10.0f;
        p.defaultValue = p.minValue;
        if (kind == kAudioUnitParameterUnit_Indexed)
            p.valueStrings = {"Low", "Mid", "High"};
        if (kind == kAudioUnitParameterUnit_CustomUnit)
            p.unitName = "furlongs";
        parameters.push_back(p);
    }
    return parameters;
}

// The script the next instance takes (per module: a bundle's copy has its own).
inline SUnitScript& ScriptedUnitNextScript()
{
    // Taking the script does not clear it, so it also applies to later instances until a test
    // assigns another. A change made here does not reach an instance that already exists.
    static SUnitScript script;
    return script;
}

// The unit itself. Its script stays constant after construction, which lets the overrides read it
// without a lock.
class CScriptedUnit : public AUBase
{
public:
    struct SMIDIEvent
    {
        UInt32 status, data1, data2, offset;
    };
    // What the three host callbacks answered in one render. A status still at -1 means that the
    // host gave no such callback, as opposed to noErr (0) from one that was called.
    struct SHostCallbackRecord
    {
        OSStatus beatStatus = -1, musicalStatus = -1, transportStatus = -1;
        Float64 beat = 0, tempo = 0, measureDownBeat = 0, sampleInTimeLine = 0, cycleStart = 0, cycleEnd = 0;
        UInt32 deltaToNextBeat = 0, denominator = 0;
        Float32 numerator = 0;
        Boolean playing = false, changed = false, cycling = false;
    };

    // The base class is built before mScript, so the bus counts have to come from the shared
    // script and not from the member. Both read the same script, which must not change while the
    // constructor runs.
    explicit CScriptedUnit(AudioComponentInstance ci)
        : AUBase(ci, ScriptedUnitNextScript().inputs, ScriptedUnitNextScript().outputs),
          mScript(ScriptedUnitNextScript())
    {
        // The global element must exist before the defaults can be stored in it.
        CreateElements();
        // Storing a default also makes the parameter known to the global element. This goes to the
        // element directly, so setParameterCalls stays at 0.
        for (const SScriptedParameter& p : mScript.parameters)
            Globals0()->SetParameter(p.id, p.defaultValue);
        for (const SScriptedParameter& p : mScript.parameters)
        {
            mNames.push_back(CFStringCreateWithCString(nullptr, p.name.c_str(), kCFStringEncodingUTF8));
            // A string is made even for an empty unit name, so that mNames and mUnitNames keep the
            // same indexes as the script's parameters.
            mUnitNames.push_back(CFStringCreateWithCString(nullptr, p.unitName.c_str(), kCFStringEncodingUTF8));
        }
        for (const SScriptedPreset& preset : mScript.presets)
            mPresets.push_back(
                {preset.number, CFStringCreateWithCString(nullptr, preset.name.c_str(), kCFStringEncodingUTF8)});
    }

    // Releases the unit's own reference to each string. Strings handed out without the release
    // flag were only lent, so a host must not use them beyond this point.
    ~CScriptedUnit() override
    {
        // Destroying a std::thread that is still joinable ends the program, so the join comes
        // before the members go.
        if (mMIDIThread.joinable())
            mMIDIThread.join();
        for (CFStringRef s : mNames)
            CFRelease(s);
        for (CFStringRef s : mUnitNames)
            CFRelease(s);
        for (const AUPreset& preset : mPresets)
            CFRelease(preset.presetName);
        if (lastStringFromValue)
            CFRelease(lastStringFromValue);
    }

    const SUnitScript& Script() const { return mScript; }

    // ---- Parameters --------------------------------------------------------------------

    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override
    {
        const size_t index = IndexOf(id);
        // An unknown id, a scope other than global and an id listed in failingInfos get the same
        // error. The constructor stores a default for a listed id all the same, so a host can meet
        // a parameter that exists but cannot be described.
        if (scope != kAudioUnitScope_Global || index == kNone ||
            std::find(mScript.failingInfos.begin(), mScript.failingInfos.end(), id) != mScript.failingInfos.end())
            return kAudioUnitErr_InvalidParameter;
        const SScriptedParameter& p = mScript.parameters[index];
        info = AudioUnitParameterInfo{};
        // In the CF name modes the fixed field carries fixedName instead, so a test can tell which
        // of the two names the host took.
        const std::string& fixed = p.nameKind == ENameKind::kFixed ? p.name : p.fixedName;
        // The whole field is filled, without a terminating zero when the name is longer.
        std::strncpy(info.name, fixed.c_str(), sizeof(info.name));
        info.unit = p.unit;
        info.minValue = p.minValue;
        info.maxValue = p.maxValue;
        info.defaultValue = p.defaultValue;
        info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable | p.extraFlags;
        if (!p.valueStrings.empty() || p.textConversions)
            info.flags |= kAudioUnitParameterFlag_ValuesHaveStrings;
        // The flag covers the custom unit's name as well as the parameter's name, so both are
        // retained below. Each call adds new references, and the host has to release once per
        // call.
        const bool release = p.nameKind == ENameKind::kCFNameRelease;
        if (p.nameKind != ENameKind::kFixed)
        {
            info.flags |= kAudioUnitParameterFlag_HasCFNameString;
            info.cfNameString = mNames[index];
        }
        if (p.unit == kAudioUnitParameterUnit_CustomUnit)
            info.unitName = mUnitNames[index];
        // With the release flag the host owns a reference to each string.
        if (release)
        {
            info.flags |= kAudioUnitParameterFlag_CFNameRelease;
            if (info.cfNameString)
                CFRetain(info.cfNameString);
            if (info.unitName)
                CFRetain(info.unitName);
        }
        return noErr;
    }

    OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* ids, UInt32& numParameters) override
    {
        // A null ids asks for the count only. That request still succeeds, so the failure appears
        // in the second step, after the host has made room for the list.
        if (ids && mScript.parameterListReadFails)
            return kAudioUnitErr_InvalidProperty;
        return AUBase::GetParameterList(scope, ids, numParameters);
    }

    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 offset) override
    {
        // Counts calls that arrive through this method. Values stored straight in the global
        // element, as by the constructor and ChangeOwnParameters, are not counted. The counter is
        // atomic because the calls may come from several threads.
        ++setParameterCalls;
        return AUBase::SetParameter(id, scope, element, value, offset);
    }

    // ---- Properties --------------------------------------------------------------------

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32& dataSize,
                             Boolean& writable) override
    {
        // Properties are read-only unless their case says otherwise. A case that breaks out of the
        // switch ends at the invalid property error below, as if the unit did not know the
        // property.
        writable = false;
        switch (id)
        {
        case kAudioUnitProperty_BypassEffect:
            if (!mScript.hasBypass || scope != kAudioUnitScope_Global)
                break;
            dataSize = sizeof(UInt32);
            writable = true;
            return noErr;
        case kAudioUnitProperty_ParameterValueStrings:
        {
            // For this property the element number carries the parameter's id.
            const size_t index = IndexOf(element);
            if (scope != kAudioUnitScope_Global || index == kNone || mScript.parameters[index].valueStrings.empty())
                break;
            dataSize = sizeof(CFArrayRef);
            return noErr;
        }
        case kAudioUnitProperty_ParameterStringFromValue:
            // The size is that of the request structure, which the host fills in part and the unit
            // completes. Whether the parameter converts text at all is decided later, in
            // GetProperty.
            dataSize = sizeof(AudioUnitParameterStringFromValue);
            return scope == kAudioUnitScope_Global ? OSStatus{noErr} : OSStatus{kAudioUnitErr_InvalidScope};
        case kAudioUnitProperty_ParameterValueFromString:
            dataSize = sizeof(AudioUnitParameterValueFromString);
            return scope == kAudioUnitScope_Global ? OSStatus{noErr} : OSStatus{kAudioUnitErr_InvalidScope};
        case kAudioUnitProperty_MIDIOutputCallbackInfo:
            dataSize = sizeof(CFArrayRef);
            return noErr;
        case kAudioUnitProperty_MIDIOutputCallback:
            dataSize = sizeof(AUMIDIOutputCallbackStruct);
            writable = true;
            return noErr;
        case kAudioUnitProperty_CocoaUI:
            if (mScript.cocoaBundlePath.empty() || scope != kAudioUnitScope_Global)
                break;
            // The structure declares room for one class name, so the size is worked out from the
            // real count: with 8-byte pointers and three classes, 8 + 24 = 32 bytes.
            dataSize = static_cast<UInt32>(sizeof(CFURLRef) + sizeof(CFStringRef) * mScript.cocoaClasses.size()) +
                       mScript.cocoaExtraBytes;
            return noErr;
        default: break;
        }
        return kAudioUnitErr_InvalidProperty;
    }

    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override
    {
        UInt32 size = 0;
        Boolean writable = false;
        // This check refuses whatever GetPropertyInfo does not offer, so the cases below need not
        // test again for scope, missing bypass or a missing parameter.
        if (OSStatus status = GetPropertyInfo(id, scope, element, size, writable))
            return status;
        switch (id)
        {
        case kAudioUnitProperty_BypassEffect: *static_cast<UInt32*>(data) = mBypassed ? 1 : 0; return noErr;
        case kAudioUnitProperty_ParameterValueStrings:
        {
            std::vector<CFTypeRef> strings;
            // The index needs no test here: GetPropertyInfo has already refused an unknown id and
            // a parameter without value strings.
            const SScriptedParameter& p = mScript.parameters[IndexOf(element)];
            for (const std::string& text : p.valueStrings)
            {
                // The count of strings made so far is the index of the next entry. The script's
                // text at the chosen index is skipped and the index itself becomes the number.
                if (static_cast<int>(strings.size()) == p.numberAtValueIndex)
                {
                    const int number = static_cast<int>(strings.size());
                    strings.push_back(CFNumberCreate(nullptr, kCFNumberIntType, &number));
                    continue;
                }
                strings.push_back(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
            }
            *static_cast<CFArrayRef*>(data) =
                CFArrayCreate(nullptr, strings.data(), static_cast<CFIndex>(strings.size()), &kCFTypeArrayCallBacks);
            // The array retains its entries, so the unit's own references go here. The array then
            // holds the only ones, and the caller has to release the array.
            for (CFTypeRef s : strings)
                CFRelease(s);
            return noErr;
        }
        case kAudioUnitProperty_ParameterStringFromValue:
        {
            auto& request = *static_cast<AudioUnitParameterStringFromValue*>(data);
            const size_t index = IndexOf(request.inParamID);
            if (index == kNone || !mScript.parameters[index].textConversions)
                return kAudioUnitErr_InvalidPropertyValue;
            // A null inValue asks for the text of the parameter's current value. The result has
            // two decimals: 0.5 becomes "0.50 units".
            AudioUnitParameterValue value = 0;
            if (request.inValue)
                value = *request.inValue;
            else
                Globals0()->GetParameter(request.inParamID, value);
            char text[64];
            std::snprintf(text, sizeof(text), "%.2f units", static_cast<double>(value));
            request.outString = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
            // Kept to tell whether the host released the text it was given.
            if (lastStringFromValue)
                CFRelease(lastStringFromValue);
            // The host owns the reference from the creation, and the unit adds one of its own.
            // Once the host has released the text, one reference remains until the next request or
            // the destructor.
            lastStringFromValue = request.outString;
            CFRetain(lastStringFromValue);
            return noErr;
        }
        case kAudioUnitProperty_ParameterValueFromString:
        {
            auto& request = *static_cast<AudioUnitParameterValueFromString*>(data);
            const size_t index = IndexOf(request.inParamID);
            // The direct pointer is null when the string has no UTF-8 storage to point at, and
            // such a text is refused like a missing one.
            const char* text = request.inString ? CFStringGetCStringPtr(request.inString, kCFStringEncodingUTF8) : nullptr;
            if (index == kNone || !mScript.parameters[index].textConversions || !text)
                return kAudioUnitErr_InvalidPropertyValue;
            char* end = nullptr;
            const double value = std::strtod(text, &end);
            // Accepts a number followed by exactly " units", the form the opposite conversion
            // writes. "0.50 units" gives 0.5, while "0.50" is refused for its missing unit and
            // "units" because no number was read.
            if (end == text || std::strcmp(end, " units") != 0)
                return kAudioUnitErr_InvalidPropertyValue;
            request.outValue = static_cast<AudioUnitParameterValue>(value);
            return noErr;
        }
        case kAudioUnitProperty_MIDIOutputCallbackInfo:
        {
            // One name means one MIDI output, which is the output number 0 that SendMIDI passes to
            // the callback. The caller releases the array.
            const void* names[] = {CFSTR("MIDI Out")};
            *static_cast<CFArrayRef*>(data) = CFArrayCreate(nullptr, names, 1, &kCFTypeArrayCallBacks);
            return noErr;
        }
        case kAudioUnitProperty_MIDIOutputCallback:
        {
            // Rendering may copy the callback on another thread while the host reads or sets it.
            // The lock keeps function and user data together as one pair.
            std::lock_guard<std::mutex> guard(mMIDIOutLock);
            *static_cast<AUMIDIOutputCallbackStruct*>(data) = mMIDIOut;
            return noErr;
        }
        case kAudioUnitProperty_CocoaUI:
        {
            auto* info = static_cast<AudioUnitCocoaViewInfo*>(data);
            const std::string& path = mScript.cocoaBundlePath;
            // The URL and the class names are new references that pass to the caller; the unit
            // keeps none. The caller's memory must have the size GetPropertyInfo gave, as the loop
            // writes past the one declared class entry.
            info->mCocoaAUViewBundleLocation = CFURLCreateFromFileSystemRepresentation(
                nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true);
            for (size_t i = 0; i < mScript.cocoaClasses.size(); ++i)
                info->mCocoaAUViewClass[i] =
                    CFStringCreateWithCString(nullptr, mScript.cocoaClasses[i].c_str(), kCFStringEncodingUTF8);
            return noErr;
        }
        default: return kAudioUnitErr_InvalidProperty;
        }
    }

    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         UInt32 dataSize) override
    {
        if (id == kAudioUnitProperty_BypassEffect && mScript.hasBypass && scope == kAudioUnitScope_Global)
        {
            if (dataSize < sizeof(UInt32))
                return kAudioUnitErr_InvalidPropertyValue;
            const bool bypass = *static_cast<const UInt32*>(data) != 0;
            // Listeners hear of real changes only. Going from 0 to 1 notifies them, while a second
            // 1, or another value that is not zero, does nothing.
            if (bypass != mBypassed)
            {
                mBypassed = bypass;
                PropertyChanged(id, scope, element);
            }
            return noErr;
        }
        if (id == kAudioUnitProperty_MIDIOutputCallback)
        {
            if (dataSize < sizeof(AUMIDIOutputCallbackStruct))
                return kAudioUnitErr_InvalidPropertyValue;
            // The structure is replaced as a whole under the lock, so a render uses either the old
            // pair or the new one.
            std::lock_guard<std::mutex> guard(mMIDIOutLock);
            mMIDIOut = *static_cast<const AUMIDIOutputCallbackStruct*>(data);
            return noErr;
        }
        return kAudioUnitErr_InvalidProperty;
    }

    // ---- State, presets, formats -------------------------------------------------------

    OSStatus SaveState(CFPropertyListRef* outData) override
    {
        // Without class info the host gets an error in place of a state, which tests how it copes
        // with a unit that cannot be saved.
        return mScript.hasClassInfo ? AUBase::SaveState(outData) : OSStatus{kAudioUnitErr_InvalidProperty};
    }

    // A null outData only asks whether there are presets. With none the property is refused,
    // rather than answered with an empty array.
    OSStatus GetPresets(CFArrayRef* outData) const override
    {
        if (mPresets.empty())
            return kAudioUnitErr_InvalidProperty;
        if (outData)
        {
            // The array is made without callbacks, so it holds bare pointers into mPresets and
            // retains nothing. They stay valid because mPresets does not change after the
            // constructor, but no longer than the unit lives.
            std::vector<const void*> records;
            for (const AUPreset& preset : mPresets)
                records.push_back(&preset);
            *outData = CFArrayCreate(nullptr, records.data(), static_cast<CFIndex>(records.size()), nullptr);
        }
        return noErr;
    }

    OSStatus NewFactoryPresetSet(const AUPreset& newFactoryPreset) override
    {
        // The preset is matched by number, and the unit's own record becomes current, so the name
        // comes from the script and not from the caller. No parameter changes; presetsApplied is
        // the evidence that the call arrived.
        for (const AUPreset& preset : mPresets)
            if (preset.presetNumber == newFactoryPreset.presetNumber)
            {
                SetAFactoryPresetAsCurrent(preset);
                ++presetsApplied;
                return noErr;
            }
        return kAudioUnitErr_InvalidPropertyValue;
    }

    bool ValidFormat(AudioUnitScope scope, AudioUnitElement element, const AudioStreamBasicDescription& format) override
    {
        // A refused count holds for all scopes and elements. Other formats still have to pass the
        // base class.
        for (UInt32 refused : mScript.refusedChannelCounts)
            if (format.mChannelsPerFrame == refused)
                return false;
        return AUBase::ValidFormat(scope, element, format);
    }

    // Answers the number of channel combinations and, if asked, a pointer into the script, which
    // the caller must not free. Zero means that the property is not offered.
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override
    {
        if (outInfo)
            *outInfo = mScript.channelInfo.data();
        return static_cast<UInt32>(mScript.channelInfo.size());
    }

    // Latency and tail are in seconds and stay the same for the life of the instance.
    Float64 GetLatency() override { return mScript.latency; }
    Float64 GetTailTime() override { return mScript.tail; }
    bool SupportsTail() override { return true; }

    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override
    {
        // The call is noted before the base class handles it, so it is on record whatever the base
        // answers.
        resets.emplace_back(scope, element);
        return AUBase::Reset(scope, element);
    }
    // ---- MIDI ----------------------------------------------------------------------------

    OSStatus MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset) override
    {
        // Events are recorded and have no effect on the sound. The lock is there because they may
        // arrive on another thread than the one that renders.
        std::lock_guard<std::mutex> guard(mRecordLock);
        midiEvents.push_back({status, data1, data2, offset});
        return noErr;
    }

    OSStatus SysEx(const UInt8* data, UInt32 length) override
    {
        std::lock_guard<std::mutex> guard(mRecordLock);
        // The bytes are copied, so the host may reuse its buffer as soon as the call returns.
        sysex.emplace_back(data, data + length);
        return noErr;
    }

    // Sends the scripted packets through the MIDI output callback from a thread of the
    // unit's own, without a sample time; answers the callback's result.
    OSStatus SendMIDIFromOwnThread()
    {
        if (mMIDIThread.joinable())
            mMIDIThread.join();
        // The thread writes to this local variable by reference, which is valid because the join
        // below comes before the return. The join also means that the caller waits until the
        // host's callback is done.
        OSStatus result = noErr;
        mMIDIThread = std::thread([this, &result] {
            AudioTimeStamp time{};
            time.mHostTime = 1;
            // The flags declare the host time alone as valid, so a host must not use the sample
            // time, which is merely zero.
            time.mFlags = kAudioTimeStampHostTimeValid;
            result = SendMIDI(time);
        });
        mMIDIThread.join();
        return result;
    }

    // ---- Rendering -------------------------------------------------------------------------

    OSStatus RenderBus(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 bus,
                       UInt32 frames) override
    {
        // True for the first bus asked for at a time stamp. Further buses of the same render reuse
        // the pulled input: with two outputs one render adds 2 to busRenders but one entry to
        // inputFirstSamples.
        if (NeedsToRender(timeStamp))
        {
            RenderOnce(flags, timeStamp, frames);
            // This runs before the gain is read, so a scripted change of parameter 0 already
            // applies to the samples of this render.
            ChangeOwnParameters();
        }
        AUOutputElement* output = GetOutput(bus);
        AudioBufferList& list = output->GetBufferList();
        AudioUnitParameterValue gain = 1.0f;
        // The parameter with id 0 acts as the gain. Without such a parameter, or in bypass, the
        // input passes unchanged. With the EveryUnitKind script parameter 0 defaults to 0, so the
        // output is silent until it is set.
        if (Globals0()->GetParameter(0, gain) != noErr || mBypassed)
            gain = 1.0f;
        for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
        {
            auto* out = static_cast<float*>(list.mBuffers[b].mData);
            // The index counts from 0 for each bus, so every output bus copies from the first
            // pulled channels. An output channel without a matching input is cleared instead of
            // keeping old samples.
            const float* in = InputChannel(b);
            for (UInt32 i = 0; out && i < frames; ++i)
                out[i] = in ? in[i] * gain : 0.0f;
        }
        ++busRenders;
        return noErr;
    }

    // Records, readable by the tests once the render returned.
    std::vector<SMIDIEvent> midiEvents;
    std::vector<std::vector<UInt8>> sysex;
    // Gets one record per render, and only when the script sets useHostCallbacks.
    std::vector<SHostCallbackRecord> hostCallbackRecords;
    // Has an entry for each call of the host's MIDI callback; a render without packets or without
    // a callback adds none.
    std::vector<OSStatus> midiOutResults;
    std::vector<std::vector<float>> inputFirstSamples; // per render: the first sample of each pulled channel
    std::vector<bool> nullBuffersFilled;                // per render in that mode: the callback set every pointer
    std::vector<std::vector<float>> longPulls;          // kLongBuffers: the last pull, one vector per buffer
    std::vector<std::pair<AudioUnitScope, AudioUnitElement>> resets;
    int busRenders = 0;
    std::atomic<int> setParameterCalls{0};
    CFStringRef lastStringFromValue = nullptr; // the last text given for a value, retained once by the unit
    int presetsApplied = 0;

private:
    // The largest size_t value, which cannot be a real index.
    static constexpr size_t kNone = static_cast<size_t>(-1);

    size_t IndexOf(AudioUnitParameterID id) const
    {
        // The result also serves as an index into mNames and mUnitNames, which follow the script's
        // order.
        for (size_t i = 0; i < mScript.parameters.size(); ++i)
            if (mScript.parameters[i].id == id)
                return i;
        return kNone;
    }

    // Channel c of the pulled inputs, in bus order; NULL beyond them.
    const float* InputChannel(UInt32 c) const
    {
        return c < mPulled.size() ? mPulled[c] : nullptr;
    }

    // The changes a unit makes to its own parameters, announced as a unit does.
    void ChangeOwnParameters()
    {
        for (const auto& [id, value] : mScript.renderParameterChanges)
        {
            // The value is stored before the event goes out, so a listener that reads the
            // parameter at once gets the new value. The notification runs on the rendering thread.
            Globals0()->SetParameter(id, value);
            AudioUnitEvent event{};
            event.mEventType = kAudioUnitEvent_ParameterValueChange;
            event.mArgument.mParameter = {GetComponentInstance(), id, kAudioUnitScope_Global, 0};
            AUEventListenerNotify(nullptr, nullptr, &event);
        }
    }

    OSStatus SendMIDI(const AudioTimeStamp& time)
    {
        if (mScript.midiOutPackets.empty())
            return noErr;
        AUMIDIOutputCallbackStruct out;
        {
            // The callback is copied under the lock and called without it. A host that sets or
            // reads the callback property from inside its callback therefore does not deadlock.
            std::lock_guard<std::mutex> guard(mMIDIOutLock);
            out = mMIDIOut;
        }
        if (!out.midiOutputCallback)
            return noErr;
        // A plain byte array may start at any address, so the alignment is asked for. The list
        // lives on the stack, and the callback has to copy what it wants to keep.
        alignas(MIDIPacketList) Byte memory[4096];
        auto* list = reinterpret_cast<MIDIPacketList*>(memory);
        MIDIPacket* packet = MIDIPacketListInit(list);
        MIDITimeStamp stamp = 0;
        // The time stamps count up from 0, so three packets carry 0, 1 and 2 and a test can check
        // their order.
        for (const std::vector<UInt8>& bytes : mScript.midiOutPackets)
            packet = MIDIPacketListAdd(list, sizeof(memory), packet, stamp++, bytes.size(), bytes.data());
        const OSStatus result = out.midiOutputCallback(out.userData, &time, 0, list);
        std::lock_guard<std::mutex> guard(mRecordLock);
        midiOutResults.push_back(result);
        return result;
    }

    void RenderOnce(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 frames)
    {
        if (mScript.useHostCallbacks)
        {
            const HostCallbackInfo& host = GetHostCallbackInfo();
            SHostCallbackRecord record;
            // Each callback is optional for the host. One that is missing leaves its status at -1
            // and its values at zero.
            if (host.beatAndTempoProc)
                record.beatStatus = host.beatAndTempoProc(host.hostUserData, &record.beat, &record.tempo);
            if (host.musicalTimeLocationProc)
                record.musicalStatus =
                    host.musicalTimeLocationProc(host.hostUserData, &record.deltaToNextBeat, &record.numerator,
                                                 &record.denominator, &record.measureDownBeat);
            if (host.transportStateProc)
                record.transportStatus =
                    host.transportStateProc(host.hostUserData, &record.playing, &record.changed,
                                            &record.sampleInTimeLine, &record.cycling, &record.cycleStart,
                                            &record.cycleEnd);
            hostCallbackRecords.push_back(record);
        }
        // MIDI goes out before any input is pulled, so a host receives the packets before its
        // render callback runs.
        SendMIDI(timeStamp);
        // The pointers refer to the input elements' buffers of the previous render and must not
        // outlive it. Without the clear, the old channels would also stay in front of the new
        // ones.
        mPulled.clear();
        std::vector<float> firsts;
        for (UInt32 e = 0; e < Inputs().GetNumberOfElements(); ++e)
        {
            AUInputElement* input = GetInput(e);
            if (!input || !input->HasInput() || mScript.inputMode == EInputMode::kNone)
                continue;
            if (mScript.inputMode == EInputMode::kNullBuffers)
            {
                PullIntoNullBuffers(*input, flags, timeStamp, e, frames);
                continue;
            }
            if (mScript.inputMode == EInputMode::kLongBuffers)
            {
                PullIntoLongBuffers(*input, flags, timeStamp, e, frames + mScript.pullExtraFrames);
                continue;
            }
            // An input whose pull fails adds no channels, so those of a later input move up. If
            // the first of two stereo inputs fails, the second one supplies channels 0 and 1.
            if (input->PullInput(flags, timeStamp, e, frames) != noErr)
                continue;
            const AudioBufferList& list = input->GetBufferList();
            for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
            {
                mPulled.push_back(static_cast<const float*>(list.mBuffers[b].mData));
                // A render of zero frames has no first sample to read, so 0 is recorded.
                firsts.push_back(frames ? mPulled.back()[0] : 0.0f);
            }
        }
        // An entry is added in every mode, empty if nothing was pulled, so the entry's index is
        // the number of the render.
        inputFirstSamples.push_back(firsts);
    }

    // Hands the callback a list whose buffers have no memory: a source is expected to
    // point them at buffers of its own.
    void PullIntoNullBuffers(AUInputElement& input, AudioUnitRenderActionFlags& flags,
                             const AudioTimeStamp& timeStamp, UInt32 element, UInt32 frames)
    {
        // An input fed by something other than a render callback has none to call, so it is
        // skipped and leaves no record.
        AURenderCallback proc = input.GetInputCallback();
        if (!proc)
            return;
        const UInt32 buffers = input.NumberBuffers();
        // AudioBufferList declares a single buffer, so the memory is sized by hand: with 64-bit
        // pointers two buffers take 8 + 2 * 16 = 40 bytes. The minimum of one covers the declared
        // structure when there are no buffers.
        std::vector<unsigned char> memory(offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * std::max(buffers, 1u));
        auto* list = reinterpret_cast<AudioBufferList*>(memory.data());
        list->mNumberBuffers = buffers;
        // One channel per buffer, with the byte size the source has to provide: 512 frames of
        // float are 2048 bytes.
        for (UInt32 b = 0; b < buffers; ++b)
            list->mBuffers[b] = {1, frames * static_cast<UInt32>(sizeof(float)), nullptr};
        const OSStatus status = proc(input.GetInputCallbackRefCon(), &flags, &timeStamp, element, frames, list);
        // True only if the callback succeeded and every buffer now has memory. The samples are not
        // copied anywhere, so this mode renders silence.
        bool filled = status == noErr;
        for (UInt32 b = 0; b < buffers; ++b)
            filled = filled && list->mBuffers[b].mData != nullptr;
        nullBuffersFilled.push_back(filled);
    }

    // Hands the callback buffers of its own, filled with a marker, and keeps what it got.
    void PullIntoLongBuffers(AUInputElement& input, AudioUnitRenderActionFlags& flags,
                             const AudioTimeStamp& timeStamp, UInt32 element, UInt32 frames)
    {
        AURenderCallback proc = input.GetInputCallback();
        if (!proc)
            return;
        const UInt32 buffers = input.NumberBuffers();
        // The marker shows how far the source wrote. With 512 frames rendered and 64 extra, each
        // vector has 576 samples, and those still at -1 were left alone. The assignment drops the
        // previous pull, so with several inputs the last one remains.
        longPulls.assign(buffers, std::vector<float>(frames, -1.0f));
        std::vector<unsigned char> memory(offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * std::max(buffers, 1u));
        auto* list = reinterpret_cast<AudioBufferList*>(memory.data());
        list->mNumberBuffers = buffers;
        // The buffers point straight into longPulls, which must therefore keep its size until the
        // callback returns.
        for (UInt32 b = 0; b < buffers; ++b)
            list->mBuffers[b] = {1, frames * static_cast<UInt32>(sizeof(float)), longPulls[b].data()};
        proc(input.GetInputCallbackRefCon(), &flags, &timeStamp, element, frames, list);
    }
    SUnitScript mScript;
    std::vector<CFStringRef> mNames;
    std::vector<CFStringRef> mUnitNames;
    std::vector<AUPreset> mPresets;
    bool mBypassed = false;
    // Guards mMIDIOut alone, and is separate from mRecordLock so that recording a result does not
    // hold up access to the callback.
    std::mutex mMIDIOutLock;
    // Zeroed at the start, so SendMIDI sends nothing until the host has set a callback.
    AUMIDIOutputCallbackStruct mMIDIOut{};
    // Guards midiEvents, sysex and midiOutResults, which may grow on other threads than the one
    // that renders.
    std::mutex mRecordLock;
    std::thread mMIDIThread;
    std::vector<const float*> mPulled;
};

// Only the type varies, so the same unit can be registered as an effect and as other types side by
// side, each found by its own description.
inline AudioComponentDescription ScriptedDescription(OSType type = kAudioUnitType_Effect)
{
    return {type, kScriptedSubtype, kScriptedManufacturer, 0, 0};
}

// Registers the unit in this process once per component type.
inline AudioComponent RegisterScriptedUnit(OSType type = kAudioUnitType_Effect)
{
    const AudioComponentDescription desc = ScriptedDescription(type);
    // A component with these codes that is already known is returned as it is, so repeated calls
    // do not register it twice.
    if (AudioComponent found = AudioComponentFindNext(nullptr, &desc))
        return found;
    return AudioComponentRegister(&desc, CFSTR("Vantry Tests: Scripted Unit"), 0x00010000,
                                  AUComponentFactory<CScriptedUnit>::Factory);
}

// The kit object behind an instance.
inline CScriptedUnit* ScriptedObject(AudioUnit unit)
{
    // The kit places its C++ object in the instance storage, so the path leads from the component
    // instance to its plug-in record and from there to the object. Nothing checks the type: the
    // unit must be an open instance of CScriptedUnit, and the pointer ends with it.
    auto* instance = reinterpret_cast<AudioComponentPlugInInstance*>(unit->plugIn.load());
    return static_cast<CScriptedUnit*>(reinterpret_cast<ComponentBase*>(instance->mInstanceStorage));
}

} // namespace AUHostUnit

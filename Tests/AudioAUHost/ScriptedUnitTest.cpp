// The scripted test unit: each behaviour a test can set, reached through the instance calls
// as a host makes them.

#include <gtest/gtest.h>

#include "AudioAUHost/ScriptedUnit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace AUHostUnit;

namespace {

// Drives a scripted audio unit through the public AudioUnit calls and compares what comes back
// with the script that shaped it. Each entry in a table pairs a function that edits a script with
// one that checks the opened instance. The test loop starts from a one-parameter script, applies
// the edit, opens the unit and hands over both the AudioUnit and the C++ object behind it. Render
// checks go through one helper that sets formats and input callback before initializing, then
// renders each output bus. The callbacks record into small structs passed as their user pointer,
// so these must outlive the rendering.
constexpr UInt32 kScriptedFrames = 64;

// An opened instance of the scripted unit made with a script.
class CScriptedInstance
{
public:
    // The script reaches the new unit through shared state rather than an argument, so it must be
    // stored before the instance is created. If creation fails, the error stays in status for the
    // test to assert on.
    explicit CScriptedInstance(const SUnitScript& script, OSType type = kAudioUnitType_Effect)
    {
        ScriptedUnitNextScript() = script;
        status = AudioComponentInstanceNew(RegisterScriptedUnit(type), &unit);
        // Puts a default script back so that a unit created later without its own script does not
        // inherit this one.
        ScriptedUnitNextScript() = SUnitScript();
    }
    ~CScriptedInstance()
    {
        // Still null when creation failed, and then there is nothing to dispose.
        if (unit)
            AudioComponentInstanceDispose(unit);
    }
    // A copy would hold the same AudioUnit and dispose it a second time.
    CScriptedInstance(const CScriptedInstance&) = delete;
    CScriptedInstance& operator=(const CScriptedInstance&) = delete;

    // Gives the checks a way past the component API to the counters and records the unit keeps,
    // such as presetsApplied or midiEvents.
    CScriptedUnit* object() const { return ScriptedObject(unit); }

    AudioUnit unit = nullptr;
    OSStatus status = noErr;
};

// Builds 48 kHz packed float PCM with one buffer per channel. Only mChannelsPerFrame depends on
// the argument.
AudioStreamBasicDescription ScriptedFormat(UInt32 channels)
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = 48000.0;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    // In a non-interleaved format the byte sizes describe a single channel, so they stay at 4 (one
    // 32-bit float) whether there are 2 channels or 10.
    format.mBytesPerPacket = 4;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = 4;
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    return format;
}

// Non-interleaved buffers of one channel each.
class CScriptedBuffers
{
public:
    // AudioBufferList declares room for one AudioBuffer, so the list is built in raw bytes sized
    // for the real channel count. Two channels take the header up to mBuffers plus two AudioBuffer
    // entries. With zero channels, max still reserves one entry, so the memory is never smaller
    // than the declared struct.
    CScriptedBuffers(UInt32 channels, float value)
        : mSamples(channels * kScriptedFrames, value),
          mMemory(offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * std::max(channels, 1u))
    {
        list()->mNumberBuffers = channels;
        // All channels share one vector, channel c starting at sample c * 64, and each buffer is
        // 64 * 4 = 256 bytes. The stored pointers hold because the vector is never resized after
        // construction.
        for (UInt32 c = 0; c < channels; ++c)
            list()->mBuffers[c] = {1, kScriptedFrames * 4, mSamples.data() + c * kScriptedFrames};
    }
    AudioBufferList* list() { return reinterpret_cast<AudioBufferList*>(mMemory.data()); }
    // Neither index is checked. Channel 1, frame 0 is sample 64 of the shared vector.
    float at(UInt32 channel, UInt32 frame) const { return mSamples[channel * kScriptedFrames + frame]; }

private:
    std::vector<float> mSamples;
    std::vector<unsigned char> mMemory;
};

// State behind ScriptedInputProc. ScriptedRender gives the same object to each input bus, so calls
// counts the pulls of all buses together.
struct SScriptedInput
{
    // Base level of the signal. In buffers that arrive with memory, buffer b is filled with value
    // + b, so channels can be told apart.
    float value = 0.5f;
    // Keeps handed-out memory alive after the callback returns, because the unit reads it only
    // then. Entries are added on each such pull and freed with the struct.
    std::vector<std::unique_ptr<CScriptedBuffers>> own; // handed out in the null-buffer mode
    // When false, null buffers are left null, which lets a test see how the unit records an input
    // that supplied nothing.
    bool fillNullBuffers = true;
    int calls = 0;
};

// Serves both ways a unit can ask for input: it writes into memory the unit provides, or points a
// null buffer at memory of its own. It returns noErr even when it leaves a buffer null, so the
// unit has to look at mData to find out.
OSStatus ScriptedInputProc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                           AudioBufferList* ioData)
{
    auto* input = static_cast<SScriptedInput*>(refCon);
    ++input->calls;
    for (UInt32 b = 0; b < ioData->mNumberBuffers; ++b)
    {
        if (!ioData->mBuffers[b].mData)
        {
            if (!input->fillNullBuffers)
                continue;
            // Each null buffer gets its own one-channel block holding plain value, without the
            // per-channel step used below. The block is always 64 frames long, so a pull in this
            // mode must not ask for more.
            input->own.push_back(std::make_unique<CScriptedBuffers>(1, input->value));
            // The block sits behind a unique_ptr, so this pointer stays good when the vector grows
            // and moves its elements.
            ioData->mBuffers[b].mData = input->own.back()->list()->mBuffers[0].mData;
            continue;
        }
        auto* data = static_cast<float*>(ioData->mBuffers[b].mData);
        // With the default value, the first buffer is filled with 0.5 and the second with 1.5.
        for (UInt32 i = 0; i < frames; ++i)
            data[i] = input->value + static_cast<float>(b);
    }
    return noErr;
}

// User pointer shared by the three host callbacks below. One counter serves them all, so a render
// that uses each of them once leaves it at 3.
struct SScriptedHost
{
    int calls = 0;
};

// Accepts null for either result, so a unit may ask for the beat or the tempo alone.
OSStatus ScriptedBeatAndTempo(void* user, Float64* beat, Float64* tempo)
{
    ++static_cast<SScriptedHost*>(user)->calls;
    if (beat)
        *beat = 4.5;
    if (tempo)
        *tempo = 120.0;
    return noErr;
}

// Writes all four results without a null check, so the caller must pass every pointer. The values
// fit the beat and tempo above: from beat 4.5 at 120 BPM the next beat is 0.25 s away, which is
// 12000 samples at 48 kHz, and the 3/4 bar holding beat 4.5 starts at beat 3.
OSStatus ScriptedMusicalTime(void* user, UInt32* delta, Float32* numerator, UInt32* denominator, Float64* downBeat)
{
    ++static_cast<SScriptedHost*>(user)->calls;
    *delta = 12000;
    *numerator = 3.0f;
    *denominator = 4;
    *downBeat = 3.0;
    return noErr;
}

// Also needs every pointer to be valid. A cycle end of 8 is reported although cycling is false, so
// the range can be checked independently of the flag.
OSStatus ScriptedTransport(void* user, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                           Float64* start, Float64* end)
{
    ++static_cast<SScriptedHost*>(user)->calls;
    *playing = true;
    *changed = true;
    *sample = 96000.0;
    *cycling = false;
    *start = 0.0;
    *end = 8.0;
    return noErr;
}

// The two vectors grow together: entry i of sampleTimeValid belongs to packet i.
struct SScriptedMIDIOut
{
    std::vector<std::vector<UInt8>> packets;
    std::vector<bool> sampleTimeValid;
};

// Copies each packet's bytes, so the record does not depend on the list once the callback has
// returned.
OSStatus ScriptedMIDIOutProc(void* user, const AudioTimeStamp* time, UInt32, const MIDIPacketList* list)
{
    auto* out = static_cast<SScriptedMIDIOut*>(user);
    const MIDIPacket* packet = &list->packet[0];
    // Packets have varying lengths and lie back to back, so the next one must be found with
    // MIDIPacketNext. Indexing list->packet would assume a fixed size.
    for (UInt32 i = 0; i < list->numPackets; ++i, packet = MIDIPacketNext(packet))
    {
        out->packets.emplace_back(packet->data, packet->data + packet->length);
        // The time stamp belongs to the whole list, so packets delivered together get the same
        // flag. It tells events placed in a render from those sent outside one.
        out->sampleTimeValid.push_back((time->mFlags & kAudioTimeStampSampleTimeValid) != 0);
    }
    return noErr;
}

// Sets formats and the input callback, initializes and renders one block on every output bus.
OSStatus ScriptedRender(AudioUnit unit, UInt32 channels, SScriptedInput& input, std::vector<float>* firstOutput = nullptr,
                        Float64 sampleTime = 0)
{
    // The helper asks the unit for its bus counts, so it works with whatever numbers the script
    // set, including zero inputs.
    UInt32 inputs = 0, outputs = 0, size = sizeof(UInt32);
    AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &inputs, &size);
    // The size argument is both input and output, so it is set again before each query.
    size = sizeof(UInt32);
    AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, &outputs, &size);
    const AudioStreamBasicDescription format = ScriptedFormat(channels);
    // Formats and callbacks go in before initialization, when a unit settles its stream setup. The
    // results are not checked here; the first status passed on is that of AudioUnitInitialize.
    for (UInt32 e = 0; e < inputs; ++e)
    {
        AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, e, &format, sizeof(format));
        // The unit is handed the address of the caller's input, which must stay alive for as long
        // as the unit may render.
        AURenderCallbackStruct callback{ScriptedInputProc, &input};
        AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, e, &callback,
                             sizeof(callback));
    }
    for (UInt32 e = 0; e < outputs; ++e)
        AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, e, &format, sizeof(format));
    if (OSStatus status = AudioUnitInitialize(unit))
        return status;
    AudioTimeStamp time{};
    // All output buses are rendered with the same time, as one cycle. A caller that renders again
    // passes a later time, such as 64 for the block after the first.
    time.mSampleTime = sampleTime;
    time.mFlags = kAudioTimeStampSampleTimeValid;
    for (UInt32 bus = 0; bus < outputs; ++bus)
    {
        // Output starts at -1, a value the scripted input does not produce, so a channel the unit
        // failed to write stands out from silence and from signal.
        CScriptedBuffers out(channels, -1.0f);
        // The flags are read and written by the render call, so each bus starts with cleared ones.
        AudioUnitRenderActionFlags flags = 0;
        if (OSStatus status = AudioUnitRender(unit, &flags, &time, bus, kScriptedFrames, out.list()))
            return status;
        // Appends frame 0 of each channel, bus by bus. For two channels, entries 0 and 1 come from
        // the first bus and 2 and 3 from the second. The vector is not cleared first.
        if (firstOutput)
            for (UInt32 c = 0; c < channels; ++c)
                firstOutput->push_back(out.at(c, 0));
    }
    return noErr;
}

// Borrows the string without releasing it, so ownership stays with the caller. The text "(null)"
// stands for a null reference and also for a string whose UTF-8 bytes cannot be reached directly.
std::string ScriptedText(CFStringRef string)
{
    const char* bytes = string ? CFStringGetCStringPtr(string, kCFStringEncodingUTF8) : nullptr;
    return bytes ? bytes : "(null)";
}

// For this property the element argument carries the parameter ID, not a bus. The struct starts
// zeroed, so fields the unit leaves alone read as zero or null. A caller that needs to tell
// failure from an empty answer passes status.
AudioUnitParameterInfo ScriptedInfo(AudioUnit unit, AudioUnitParameterID id, OSStatus* status = nullptr)
{
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof(info);
    const OSStatus result =
        AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, &size);
    if (status)
        *status = result;
    return info;
}

// Leaves minValue, flags and text conversion at the struct's defaults; a case that needs others
// sets the fields itself.
SScriptedParameter ScriptedParameter(AudioUnitParameterID id, const std::string& name, AudioUnitParameterUnit unit,
                                     float maxValue, float defaultValue, ENameKind nameKind = ENameKind::kFixed,
                                     const std::string& fixedName = {})
{
    SScriptedParameter p;
    p.id = id;
    p.name = name;
    p.unit = unit;
    p.maxValue = maxValue;
    p.defaultValue = defaultValue;
    p.nameKind = nameKind;
    p.fixedName = fixedName;
    return p;
}

// One row of the table. The script function edits a script that already holds the Gain parameter,
// and check runs on the opened unit. The type comes last so that rows testing a plain effect can
// leave it out.
struct SScriptedCase
{
    const char* name;
    std::function<void(SUnitScript&)> script;
    std::function<void(AudioUnit, CScriptedUnit&)> check;
    OSType type = kAudioUnitType_Effect;
};

std::vector<SScriptedCase> ScriptedCases()
{
    // The check functions return void, as the ASSERT macros require. A failed ASSERT inside one
    // ends that case only, and the loop goes on to the next.
    return {
        {"a parameter of every unit kind",
         [](SUnitScript& s) { s.parameters = EveryUnitKind(); },
         [](AudioUnit unit, CScriptedUnit&) {
             UInt32 size = 0;
             Boolean writable = false;
             ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                                &size, &writable),
                       noErr);
             // 28 parameters with a 4-byte ID each make 112 bytes. The same size variable then
             // tells the next call how much room ids has.
             ASSERT_EQ(size, 28u * 4);
             std::vector<AudioUnitParameterID> ids(28);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                            ids.data(), &size),
                       noErr);
             for (AudioUnitParameterID id : ids)
             {
                 const AudioUnitParameterInfo info = ScriptedInfo(unit, id);
                 // IDs 0 to 26 equal their unit constant. ID 27 carries unit 99 instead, a value
                 // outside that run, to show that an unfamiliar unit comes through unchanged.
                 EXPECT_EQ(info.unit, id == 27 ? 99u : id);
                 EXPECT_EQ(std::string(info.name), "Unit " + std::to_string(info.unit));
             }
             // Because ID and unit match here, the unit constant can serve as the parameter ID.
             // The indexed case below relies on the same thing.
             const AudioUnitParameterInfo custom = ScriptedInfo(unit, kAudioUnitParameterUnit_CustomUnit);
             EXPECT_EQ(ScriptedText(custom.unitName), "furlongs");
             // With the release flag clear, the strings in the info still belong to the unit, so
             // nothing is released here.
             EXPECT_EQ(custom.flags & kAudioUnitParameterFlag_CFNameRelease, 0u);
         }},
        {"indexed parameter with value strings",
         [](SUnitScript& s) { s.parameters = EveryUnitKind(); },
         [](AudioUnit unit, CScriptedUnit&) {
             const AudioUnitParameterInfo info = ScriptedInfo(unit, kAudioUnitParameterUnit_Indexed);
             EXPECT_EQ(info.minValue, 1.0f);
             EXPECT_NE(info.flags & kAudioUnitParameterFlag_ValuesHaveStrings, 0u);
             CFArrayRef strings = nullptr;
             UInt32 size = sizeof(strings);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global,
                                            kAudioUnitParameterUnit_Indexed, &strings, &size),
                       noErr);
             ASSERT_EQ(CFArrayGetCount(strings), 3);
             // The string belongs to the array, so it has to be read before the array is released.
             EXPECT_EQ(ScriptedText(static_cast<CFStringRef>(CFArrayGetValueAtIndex(strings, 2))), "High");
             CFRelease(strings);
             // Parameter 0 has no value strings, and the unit must answer with an error rather
             // than an empty array.
             EXPECT_NE(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, 0,
                                            &strings, &size),
                       noErr);
         }},
        {"names as cfNameString, with and without the release flag, and a 60-character fixed name",
         [](SUnitScript& s) {
             // The first entry is the Gain parameter the test put in, and it is replaced as a
             // whole. The third starts from the struct's defaults, so only its ID and name need
             // setting.
             s.parameters.resize(3);
             s.parameters[0] =
                 ScriptedParameter(0, "Kept Name", kAudioUnitParameterUnit_Generic, 1, 0, ENameKind::kCFName, "fixed");
             s.parameters[1] = ScriptedParameter(1, "Released Name", kAudioUnitParameterUnit_Generic, 1, 0,
                                                 ENameKind::kCFNameRelease, "other");
             s.parameters[2].id = 2;
             s.parameters[2].name = std::string(60, 'n');
         },
         [](AudioUnit unit, CScriptedUnit&) {
             const AudioUnitParameterInfo kept = ScriptedInfo(unit, 0);
             EXPECT_NE(kept.flags & kAudioUnitParameterFlag_HasCFNameString, 0u);
             // No release flag means the name is only lent. Releasing it here would take away a
             // reference the unit still owns.
             EXPECT_EQ(kept.flags & kAudioUnitParameterFlag_CFNameRelease, 0u);
             EXPECT_EQ(ScriptedText(kept.cfNameString), "Kept Name");
             EXPECT_EQ(std::string(kept.name), "fixed");
             const AudioUnitParameterInfo released = ScriptedInfo(unit, 1);
             EXPECT_NE(released.flags & kAudioUnitParameterFlag_CFNameRelease, 0u);
             EXPECT_EQ(ScriptedText(released.cfNameString), "Released Name");
             // The release flag passes the reference to the caller, so this name must be released
             // once it has been compared.
             CFRelease(released.cfNameString);
             const AudioUnitParameterInfo fixed = ScriptedInfo(unit, 2);
             EXPECT_EQ(fixed.flags & kAudioUnitParameterFlag_HasCFNameString, 0u);
             // The name field holds 52 characters, so a 60-character name fills it and leaves no
             // terminating zero. The explicit length keeps the string constructor from reading
             // past the field.
             EXPECT_EQ(std::string(fixed.name, sizeof(fixed.name)), std::string(52, 'n'));
         }},
        {"logarithmic display flag",
         [](SUnitScript& s) {
             // Keeps the existing Gain entry with its ID 0 and overwrites just the fields that
             // matter here.
             s.parameters.resize(1);
             s.parameters[0].name = "Frequency";
             s.parameters[0].unit = kAudioUnitParameterUnit_Hertz;
             s.parameters[0].minValue = 20;
             s.parameters[0].maxValue = 20000;
             s.parameters[0].extraFlags = kAudioUnitParameterFlag_DisplayLogarithmic;
         },
         [](AudioUnit unit, CScriptedUnit&) {
             const AudioUnitParameterInfo info = ScriptedInfo(unit, 0);
             EXPECT_NE(info.flags & kAudioUnitParameterFlag_DisplayLogarithmic, 0u);
             EXPECT_EQ(info.maxValue, 20000.0f);
         }},
        {"text conversions",
         [](SUnitScript& s) {
             // The first entry keeps ID 0 from Gain. The added one needs its ID set so that the
             // two can be addressed separately.
             s.parameters.resize(2);
             s.parameters[0].name = "Converted";
             s.parameters[0].textConversions = true;
             s.parameters[1].id = 1;
             s.parameters[1].name = "Plain";
         },
         [](AudioUnit unit, CScriptedUnit&) {
             // The request struct holds a pointer to this value, so it must live through the
             // calls. Both the converting and the plain request use it.
             const AudioUnitParameterValue value = 0.5f;
             AudioUnitParameterStringFromValue toText{0, &value, nullptr};
             UInt32 size = sizeof(toText);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global,
                                            0, &toText, &size),
                       noErr);
             EXPECT_EQ(ScriptedText(toText.outString), "0.50 units");
             // The caller owns the returned text. The CFSTR constants used as input below are not
             // released.
             CFRelease(toText.outString);
             AudioUnitParameterValueFromString fromText{0, CFSTR("0.75 units"), 0};
             // This request is a different struct from the one before, so the size is set anew.
             size = sizeof(fromText);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global,
                                            0, &fromText, &size),
                       noErr);
             EXPECT_EQ(fromText.outValue, 0.75f);
             // Text without a number must be refused, not turned into some default value.
             fromText.inString = CFSTR("loud");
             EXPECT_NE(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global,
                                            0, &fromText, &size),
                       noErr);
             AudioUnitParameterStringFromValue plain{1, &value, nullptr};
             EXPECT_NE(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global,
                                            0, &plain, &size),
                       noErr);
         }},
        {"factory presets numbered out of list order",
         [](SUnitScript& s) { s.presets = {{5, "Five"}, {2, "Two"}, {0, "Zero"}}; },
         [](AudioUnit unit, CScriptedUnit& object) {
             CFArrayRef presets = nullptr;
             UInt32 size = sizeof(presets);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0,
                                            &presets, &size),
                       noErr);
             ASSERT_EQ(CFArrayGetCount(presets), 3);
             // The array holds pointers to AUPreset structs, not CF objects. They are read before
             // the array is released, since it is what keeps them reachable.
             const auto* second = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, 1));
             EXPECT_EQ(second->presetNumber, 2);
             EXPECT_EQ(ScriptedText(second->presetName), "Two");
             CFRelease(presets);
             // A preset is chosen by number alone, so the name may be null. Number 5 is first in a
             // list of three, so a unit that took it as a position would fail here.
             AUPreset choice{5, nullptr};
             ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &choice,
                                            sizeof(choice)),
                       noErr);
             EXPECT_EQ(object.presetsApplied, 1);
             AUPreset present{};
             size = sizeof(present);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                                            &present, &size),
                       noErr);
             EXPECT_EQ(present.presetNumber, 5);
             EXPECT_EQ(ScriptedText(present.presetName), "Five");
             // The name in the returned preset belongs to the caller, unlike names read from the
             // factory list.
             CFRelease(present.presetName);
             // No listed preset has number 3, so the request must be refused.
             AUPreset unknown{3, nullptr};
             EXPECT_NE(AudioUnitSetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                                            &unknown, sizeof(unknown)),
                       noErr);
         }},
        {"no factory presets and no class info",
         [](SUnitScript& s) { s.hasClassInfo = false; },
         [](AudioUnit unit, CScriptedUnit&) {
             UInt32 size = 0;
             Boolean writable = false;
             EXPECT_NE(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0,
                                                &size, &writable),
                       noErr);
             CFPropertyListRef state = nullptr;
             size = sizeof(state);
             EXPECT_NE(AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                            &size),
                       noErr);
         }},
        {"class info",
         [](SUnitScript& s) { s.parameters = EveryUnitKind(); },
         [](AudioUnit unit, CScriptedUnit&) {
             CFPropertyListRef state = nullptr;
             UInt32 size = sizeof(state);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                            &size),
                       noErr);
             ASSERT_NE(state, nullptr);
             // The state was taken while parameter 3 was still 0. Moving it to 7 gives the restore
             // below something visible to undo.
             AudioUnitSetParameter(unit, 3, kAudioUnitScope_Global, 0, 7.0f, 0);
             EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                            sizeof(state)),
                       noErr);
             // Starting at -1 keeps a failed read from looking like the restored 0.
             AudioUnitParameterValue value = -1;
             AudioUnitGetParameter(unit, 3, kAudioUnitScope_Global, 0, &value);
             EXPECT_EQ(value, 0.0f);
             CFRelease(state);
         }},
        {"the bypass property",
         [](SUnitScript&) {},
         [](AudioUnit unit, CScriptedUnit&) {
             UInt32 size = 0;
             Boolean writable = false;
             ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &size,
                                                &writable),
                       noErr);
             EXPECT_EQ(size, 4u);
             EXPECT_TRUE(writable);
             const UInt32 on = 1;
             ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on,
                                            sizeof(on)),
                       noErr);
             // Starts at 0, so a 1 can only have come from the unit.
             UInt32 value = 0;
             size = sizeof(value);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &value,
                                            &size),
                       noErr);
             EXPECT_EQ(value, 1u);
         }},
        {"without the bypass property",
         [](SUnitScript& s) { s.hasBypass = false; },
         [](AudioUnit unit, CScriptedUnit&) {
             UInt32 size = 0;
             Boolean writable = false;
             EXPECT_NE(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &size,
                                                &writable),
                       noErr);
         }},
        {"latency and tail",
         [](SUnitScript& s) {
             s.latency = 0.01;
             s.tail = 2.5;
         },
         [](AudioUnit unit, CScriptedUnit&) {
             Float64 seconds = 0;
             UInt32 size = sizeof(seconds);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds,
                                            &size),
                       noErr);
             // Both times are in seconds: 0.01 would be 480 frames at 48 kHz. Exact comparison
             // works because the same double is passed through without arithmetic.
             EXPECT_EQ(seconds, 0.01);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &seconds,
                                            &size),
                       noErr);
             EXPECT_EQ(seconds, 2.5);
         }},
        {"element counts and channel information",
         [](SUnitScript& s) {
             s.inputs = 2;
             s.outputs = 3;
             // In a channel pair, -1 on both sides means any count as long as input and output
             // match. The other two pairs name fixed counts.
             s.channelInfo = {{-1, -1}, {1, 2}, {10, 10}};
         },
         [](AudioUnit unit, CScriptedUnit&) {
             UInt32 count = 0;
             UInt32 size = sizeof(count);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &count,
                                            &size),
                       noErr);
             EXPECT_EQ(count, 2u);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, &count,
                                            &size),
                       noErr);
             EXPECT_EQ(count, 3u);
             // Offers room for 128 pairs. The call lowers size to what it wrote, here 3 pairs of 4
             // bytes each, and that is how the number of pairs is learned.
             AUChannelInfo info[128]{};
             size = sizeof(info);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0,
                                            info, &size),
                       noErr);
             ASSERT_EQ(size, 3 * sizeof(AUChannelInfo));
             EXPECT_EQ(info[0].inChannels, -1);
             EXPECT_EQ(info[1].outChannels, 2);
             EXPECT_EQ(info[2].inChannels, 10);
         }},
        {"no channel information",
         [](SUnitScript& s) { s.inputs = 0; },
         [](AudioUnit unit, CScriptedUnit&) {
             AUChannelInfo info[128]{};
             UInt32 size = sizeof(info);
             EXPECT_NE(AudioUnitGetProperty(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0,
                                            info, &size),
                       noErr);
             // Starts at 7 so that the expected 0 must be written by the unit.
             UInt32 count = 7;
             size = sizeof(count);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &count,
                                            &size),
                       noErr);
             EXPECT_EQ(count, 0u);
         }},
        {"a refused stream format",
         [](SUnitScript& s) { s.refusedChannelCounts = {3}; },
         [](AudioUnit unit, CScriptedUnit&) {
             const AudioStreamBasicDescription three = ScriptedFormat(3);
             EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &three,
                                            sizeof(three)),
                       kAudioUnitErr_FormatNotSupported);
             // The same format with two channels is accepted, so the refusal above depends on the
             // channel count and nothing else.
             const AudioStreamBasicDescription two = ScriptedFormat(2);
             EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &two,
                                            sizeof(two)),
                       noErr);
         }},
        {"MIDI output during a render and from its own thread",
         [](SUnitScript& s) { s.midiOutPackets = {{0x90, 60, 100, 0x80, 60, 0}, {0xB0, 7, 64}, {0xF8}}; },
         [](AudioUnit unit, CScriptedUnit& object) {
             SScriptedMIDIOut out;
             AUMIDIOutputCallbackStruct callback{ScriptedMIDIOutProc, &out};
             // The callback is installed before the render, which sends the packets as it runs.
             ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0,
                                            &callback, sizeof(callback)),
                       noErr);
             CFArrayRef names = nullptr;
             UInt32 size = sizeof(names);
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_MIDIOutputCallbackInfo, kAudioUnitScope_Global, 0,
                                            &names, &size),
                       noErr);
             // One name in the array means the unit offers one MIDI output. The array belongs to
             // the caller.
             EXPECT_EQ(CFArrayGetCount(names), 1);
             CFRelease(names);
             SScriptedInput input;
             ASSERT_EQ(ScriptedRender(unit, 2, input), noErr);
             ASSERT_EQ(out.packets.size(), 3u);
             EXPECT_EQ(out.packets[0], (std::vector<UInt8>{0x90, 60, 100, 0x80, 60, 0}));
             EXPECT_EQ(out.packets[2], std::vector<UInt8>{0xF8});
             EXPECT_TRUE(out.sampleTimeValid[0]);
             EXPECT_EQ(object.SendMIDIFromOwnThread(), noErr);
             // The second send adds the same three packets, so index 4 is the control change again
             // (3 + 1). The count is read right after the call, so delivery must be complete when
             // it returns.
             ASSERT_EQ(out.packets.size(), 6u);
             EXPECT_EQ(out.packets[4], (std::vector<UInt8>{0xB0, 7, 64}));
             // Sent outside a render, the packets have no sample position, and the time stamp must
             // say so.
             EXPECT_FALSE(out.sampleTimeValid[4]);
         }},
        {"a record of MIDI events and sysex",
         [](SUnitScript&) {},
         [](AudioUnit unit, CScriptedUnit& object) {
             EXPECT_EQ(MusicDeviceMIDIEvent(unit, 0x90, 64, 127, 12), noErr);
             // The record keeps the message whole, including the starting 0xF0 and the closing
             // 0xF7. This row asks for a music effect, the effect type that takes MIDI.
             const UInt8 message[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
             EXPECT_EQ(MusicDeviceSysEx(unit, message, sizeof(message)), noErr);
             ASSERT_EQ(object.midiEvents.size(), 1u);
             EXPECT_EQ(object.midiEvents[0].status, 0x90u);
             EXPECT_EQ(object.midiEvents[0].data2, 127u);
             EXPECT_EQ(object.midiEvents[0].offset, 12u);
             ASSERT_EQ(object.sysex.size(), 1u);
             EXPECT_EQ(object.sysex[0], std::vector<UInt8>(message, message + sizeof(message)));
         },
         kAudioUnitType_MusicEffect},
        {"host callbacks used during a render",
         [](SUnitScript& s) { s.useHostCallbacks = true; },
         [](AudioUnit unit, CScriptedUnit& object) {
             SScriptedHost host;
             HostCallbackInfo info{&host, ScriptedBeatAndTempo, ScriptedMusicalTime, ScriptedTransport, nullptr};
             ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &info,
                                            sizeof(info)),
                       noErr);
             // Installing the callbacks must not call them; they are used only once a render runs.
             EXPECT_EQ(host.calls, 0);
             SScriptedInput input;
             ASSERT_EQ(ScriptedRender(unit, 2, input), noErr);
             // One render of one output bus calls each of the three callbacks once.
             EXPECT_EQ(host.calls, 3);
             ASSERT_EQ(object.hostCallbackRecords.size(), 1u);
             const CScriptedUnit::SHostCallbackRecord& r = object.hostCallbackRecords[0];
             EXPECT_EQ(r.beat, 4.5);
             EXPECT_EQ(r.tempo, 120.0);
             EXPECT_EQ(r.numerator, 3.0f);
             EXPECT_EQ(r.denominator, 4u);
             EXPECT_TRUE(r.playing);
             EXPECT_EQ(r.cycleEnd, 8.0);
         }},
        {"input pulled through the render callback",
         [](SUnitScript&) {},
         [](AudioUnit unit, CScriptedUnit& object) {
             SScriptedInput input;
             std::vector<float> output;
             // A gain of 1 makes the output equal to the input, so both can be compared with the
             // same numbers.
             AudioUnitSetParameter(unit, 0, kAudioUnitScope_Global, 0, 1.0f, 0);
             ASSERT_EQ(ScriptedRender(unit, 2, input, &output), noErr);
             // One pull fills both channels, so the callback runs once for the block and not once
             // per channel.
             EXPECT_EQ(input.calls, 1);
             ASSERT_EQ(object.inputFirstSamples.size(), 1u);
             EXPECT_EQ(object.inputFirstSamples[0], (std::vector<float>{0.5f, 1.5f}));
             EXPECT_EQ(output, (std::vector<float>{0.5f, 1.5f}));
         }},
        {"buffers without memory handed to the render callback",
         [](SUnitScript& s) { s.inputMode = EInputMode::kNullBuffers; },
         [](AudioUnit unit, CScriptedUnit& object) {
             SScriptedInput input;
             ASSERT_EQ(ScriptedRender(unit, 2, input, nullptr, 0), noErr);
             // The second pass leaves the buffers null. Rendering must still succeed, and the unit
             // notes the missing memory as false in its record.
             input.fillNullBuffers = false;
             ASSERT_EQ(ScriptedRender(unit, 2, input, nullptr, 64), noErr);
             EXPECT_EQ(object.nullBuffersFilled, (std::vector<bool>{true, false}));
         }},
        {"a Cocoa view naming two factory classes",
         [](SUnitScript& s) {
             // The space in the path makes the URL carry a percent escape, which the check has to
             // undo before comparing.
             s.cocoaBundlePath = "/Library/Audio/Plug-Ins/Components/Some View.bundle";
             s.cocoaClasses = {"FirstFactory", "SecondFactory"};
         },
         [](AudioUnit unit, CScriptedUnit&) {
             UInt32 size = 0;
             Boolean writable = false;
             ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size,
                                                &writable),
                       noErr);
             // Three references of 8 bytes: the bundle location and two class names. The struct
             // declares a single class name, so the memory is taken as bytes of the reported size.
             ASSERT_EQ(size, 24u);
             std::vector<unsigned char> memory(size);
             auto* info = reinterpret_cast<AudioUnitCocoaViewInfo*>(memory.data());
             ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, info, &size),
                       noErr);
             CFStringRef path = CFURLCopyPath(info->mCocoaAUViewBundleLocation);
             CFStringRef plain = CFURLCreateStringByReplacingPercentEscapes(nullptr, path, CFSTR(""));
             // The closing slash, absent from the script, marks the URL as a directory.
             EXPECT_EQ(ScriptedText(plain), "/Library/Audio/Plug-Ins/Components/Some View.bundle/");
             CFStringRef* classes = info->mCocoaAUViewClass;
             EXPECT_EQ(ScriptedText(classes[0]), "FirstFactory");
             EXPECT_EQ(ScriptedText(classes[1]), "SecondFactory");
             CFRelease(plain);
             CFRelease(path);
             // The property passes ownership of the class names and the bundle URL to the caller,
             // so each is released after the last comparison.
             CFRelease(classes[0]);
             CFRelease(classes[1]);
             CFRelease(info->mCocoaAUViewBundleLocation);
         }},
        {"no Cocoa view",
         [](SUnitScript&) {},
         [](AudioUnit unit, CScriptedUnit&) {
             UInt32 size = 0;
             Boolean writable = false;
             EXPECT_NE(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size,
                                                &writable),
                       noErr);
         }},
    };
}

// Runs each row on a unit of its own, so nothing one case changes is seen by the next.
TEST(ScriptedUnitTest, EachScriptedBehaviourThroughTheInstanceCalls)
{
    for (const SScriptedCase& c : ScriptedCases())
    {
        SCOPED_TRACE(c.name);
        SUnitScript script;
        // Default parameter for cases that do not set their own: ID 0, maximum 2, default 1. It is
        // set before the case's script runs, which may replace it.
        script.parameters = {ScriptedParameter(0, "Gain", kAudioUnitParameterUnit_LinearGain, 2, 1)};
        c.script(script);
        CScriptedInstance instance(script, c.type);
        // These assertions stand in the test body, so a unit that cannot be opened ends the whole
        // test, unlike a failure inside a check. They also guard the dereference below.
        ASSERT_EQ(instance.status, noErr);
        ASSERT_NE(instance.unit, nullptr);
        c.check(instance.unit, *instance.object());
    }
}

} // namespace

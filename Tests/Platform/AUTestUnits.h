/*
 * Supplies the tests with audio units whose behaviour can be observed, and with helpers that open,
 * feed and inspect them. Register turns a unit class into a component, CUnit opens an instance of
 * it, and Object reaches the C++ object behind that instance, where tests read counters or install
 * hooks. Everything else goes through the public AudioUnit calls, wrapped here for state, formats
 * and input callbacks. A hook has to be in place before the call it should observe, and a pointer
 * from Object is good only while its CUnit lives.
 */
#pragma once

// Small audio units for the kit's tests: a gain effect with two parameters, a two-bus unit
// and a MIDI effect, registered once as components of this process.

#include <gtest/gtest.h>

#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AUMIDIEffectBase.h>
#include <AudioUnit/AUPlugInDispatch.h>
#include <CoreFoundation/CFRunLoopTestHooks.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "AudioUnit/AudioComponentInternal.h"
#include "Darwin/DarwinTestHooks.h"

namespace AUTest {

// Packs four characters into an OSType, the first in the highest byte: "tgan" becomes 0x7467616E.
// The parameter is an array of five, so a literal of any other length does not compile. The casts
// through unsigned char keep a character above 127 from spreading its sign bit over the other
// bytes.
constexpr OSType Code(const char (&text)[5])
{
    return (static_cast<OSType>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<OSType>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<OSType>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<OSType>(static_cast<unsigned char>(text[3]));
}

constexpr OSType kManufacturer = Code("Vtst");
// The parameter ids double as indexes into the global element's indexed parameters, so they must
// stay contiguous from 0 and agree with the count the constructor passes.
constexpr AudioUnitParameterID kGain = 0;
constexpr AudioUnitParameterID kMix = 1;

// A gain: output = input * parameter 0; parameter 1 is only stored.
class CTestGain : public AUEffectBase
{
public:
    explicit CTestGain(AudioComponentInstance ci) : AUEffectBase(ci)
    {
        // The elements have to exist before Globals0() is used. The defaults are then written
        // straight into the element, past the SetParameter override, so a new unit starts with a
        // call count of zero.
        CreateElements();
        Globals0()->UseIndexedParameters(2);
        Globals0()->SetParameter(kGain, 1.0f);
        Globals0()->SetParameter(kMix, 0.5f);
    }

    // Records the call and the thread it came from, runs the hook, then lets the base class store
    // the value. A hook that reads the parameter therefore still sees the old value.
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 offset) override
    {
        ++setParameterCalls;
        setParameterThread = std::this_thread::get_id();
        if (onSetParameter)
            onSetParameter(id, value);
        return AUEffectBase::SetParameter(id, scope, element, value, offset);
    }

    // Describes the two global parameters and refuses other scopes and any id above 1. The
    // defaults given here repeat the values set in the constructor, so change both together.
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override
    {
        if (scope != kAudioUnitScope_Global || id > kMix)
            return kAudioUnitErr_InvalidParameter;
        std::strcpy(info.name, id == kGain ? "Gain" : "Mix");
        info.unit = kAudioUnitParameterUnit_LinearGain;
        info.minValue = 0.0f;
        info.maxValue = 2.0f;
        info.defaultValue = id == kGain ? 1.0f : 0.5f;
        info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
        return noErr;
    }

    // Multiplies each sample by the gain and notes which buffers it was given. The gain is read
    // once, after the onProcess hook, so a value set from the hook already applies to the whole of
    // this block.
    OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& input,
                                AudioBufferList& output, UInt32 frames) override
    {
        ++processCalls;
        // Kept so that a test can compare the two addresses, for instance to see whether input and
        // output share memory. A list without buffers gives null.
        lastInputData = input.mNumberBuffers ? input.mBuffers[0].mData : nullptr;
        lastOutputData = output.mNumberBuffers ? output.mBuffers[0].mData : nullptr;
        if (onProcess)
            onProcess();
        AudioUnitParameterValue gain = 1.0f;
        Globals0()->GetParameter(kGain, gain);
        // Stops at the shorter list, so surplus buffers on either side are left alone.
        for (UInt32 b = 0; b < input.mNumberBuffers && b < output.mNumberBuffers; ++b)
        {
            const auto* in = static_cast<const float*>(input.mBuffers[b].mData);
            auto* out = static_cast<float*>(output.mBuffers[b].mData);
            // Counts samples, not frames: 512 frames in an interleaved stereo buffer make 1024
            // samples, while a buffer holding one channel has 512.
            const UInt32 n = frames * input.mBuffers[b].mNumberChannels;
            for (UInt32 i = 0; i < n; ++i)
                out[i] = in[i] * gain;
        }
        (void)flags;
        return noErr;
    }

    std::atomic<int> setParameterCalls{0};
    std::thread::id setParameterThread;
    // A plain function pointer, so only a function or a lambda without captures fits; onProcess
    // below takes lambdas with captures.
    void (*onSetParameter)(AudioUnitParameterID id, AudioUnitParameterValue value) = nullptr;
    std::function<void()> onProcess;
    int processCalls = 0;
    void* lastInputData = nullptr;
    void* lastOutputData = nullptr;
};

// One input, two outputs; counts the blocks it renders.
class CTestTwoBus : public AUBase
{
public:
    explicit CTestTwoBus(AudioComponentInstance ci) : AUBase(ci, 1, 2) {}

    // Only counts the call and leaves the output buffers untouched.
    OSStatus Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32) override
    {
        ++renders;
        return noErr;
    }

    int renders = 0;
};

// A MIDI effect that records the messages its MIDI dispatch hands on.
class CTestMIDIEffect : public AUMIDIEffectBase
{
public:
    struct SMessage
    {
        UInt8 status, channel, data1, data2;
        UInt32 offset;
    };

    explicit CTestMIDIEffect(AudioComponentInstance ci) : AUMIDIEffectBase(ci) {}

    // Records the message before passing it on, so it is kept whatever the base class makes of it.
    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 offset) override
    {
        messages.push_back({status, channel, data1, data2, offset});
        return AUMIDIEffectBase::HandleMidiEvent(status, channel, data1, data2, offset);
    }

    // Records the controller and its value and ends there; the base class is not called.
    OSStatus HandleControlChange(UInt8, UInt8 controller, UInt8 value, UInt32) override
    {
        controls.push_back({controller, value});
        return noErr;
    }

    std::vector<SMessage> messages;
    std::vector<std::pair<UInt8, UInt8>> controls;
};

inline AudioComponentDescription Description(OSType type, OSType subtype)
{
    return {type, subtype, kManufacturer, 0, 0};
}

// Registers T once per description and opens an instance.
template <class T>
AudioComponent Register(OSType type, OSType subtype, UInt32 version = 0x00010203)
{
    const AudioComponentDescription desc = Description(type, subtype);
    // Looks for an existing component first, because the units stay registered for the life of the
    // process. The description alone decides: a second call with the same type and subtype gets
    // the earlier component, even when T or the version differs.
    if (AudioComponent found = AudioComponentFindNext(nullptr, &desc))
        return found;
    return AudioComponentRegister(&desc, CFSTR("Vantry Test Unit"), version, AUComponentFactory<T>::Factory);
}

inline AudioComponent GainComponent()
{
    return Register<CTestGain>(kAudioUnitType_Effect, Code("tgan"));
}

inline AudioComponent TwoBusComponent()
{
    return Register<CTestTwoBus>(kAudioUnitType_Effect, Code("t2bs"));
}

inline AudioComponent MIDIEffectComponent()
{
    return Register<CTestMIDIEffect>(kAudioUnitType_MusicEffect, Code("tmid"));
}

// The kit object behind an instance opened through the plug-in interface.
template <class T>
T* Object(AudioUnit unit)
{
    // Walks from the instance to its plug-in struct and on to the storage where the object lives.
    // The storage is read as ComponentBase first, so that the static_cast can adjust the pointer
    // for T. That cast is unchecked, so T must be the class the component was registered with.
    auto* plugIn = unit->plugIn.load();
    auto* instance = reinterpret_cast<AudioComponentPlugInInstance*>(plugIn);
    return static_cast<T*>(reinterpret_cast<ComponentBase*>(instance->mInstanceStorage));
}

// An opened instance, disposed at the end of the scope.
class CUnit
{
public:
    explicit CUnit(AudioComponent component)
    {
        // A failed open is not reported here but kept in status, for the test to check.
        status = AudioComponentInstanceNew(component, &unit);
    }
    ~CUnit()
    {
        if (unit)
            AudioComponentInstanceDispose(unit);
    }
    // A copy would dispose the same instance a second time.
    CUnit(const CUnit&) = delete;
    CUnit& operator=(const CUnit&) = delete;

    // Lets a CUnit be passed straight to the C functions that take an AudioUnit.
    operator AudioUnit() const { return unit; }

    AudioUnit unit = nullptr;
    OSStatus status = noErr;
};

// Starts from the kit's canonical format at the given rate, then has the kit set the channel count
// and the interleaving, so the dependent fields are not computed by hand.
inline AudioStreamBasicDescription FloatFormat(UInt32 channels, bool interleaved, Float64 rate = 48000.0)
{
    AudioStreamBasicDescription format = AUBase::CanonicalFormat(rate, channels);
    AUBase::ChangeNumberChannels(format, channels, interleaved);
    return format;
}

inline AudioTimeStamp TimeStamp(Float64 sampleTime)
{
    AudioTimeStamp ts{};
    ts.mSampleTime = sampleTime;
    // Marks the sample time as the only valid field; the others stay zero.
    ts.mFlags = kAudioTimeStampSampleTimeValid;
    return ts;
}

// A buffer list with its own samples: one buffer per channel, or one interleaved buffer.
class CBuffers
{
public:
    // Allocates the samples in one block and points the buffers into it. Two channels of 512
    // frames give 1024 floats: either two buffers of 2048 bytes starting at samples 0 and 512, or
    // one interleaved buffer of 4096 bytes.
    CBuffers(UInt32 channels, UInt32 frames, bool interleaved)
        : mSamples(static_cast<std::size_t>(channels) * frames), mMemory(AudioBufferListSize(interleaved ? 1 : channels))
    {
        list()->mNumberBuffers = interleaved ? 1 : channels;
        for (UInt32 b = 0; b < list()->mNumberBuffers; ++b)
        {
            const UInt32 perBuffer = interleaved ? channels : 1;
            list()->mBuffers[b] = {perBuffer, frames * perBuffer * static_cast<UInt32>(sizeof(float)),
                                   mSamples.data() + static_cast<std::size_t>(b) * frames};
        }
    }

    AudioBufferList* list() { return reinterpret_cast<AudioBufferList*>(mMemory.data()); }
    float* samples() { return mSamples.data(); }
    void Fill(float value) { std::fill(mSamples.begin(), mSamples.end(), value); }

private:
    // The buffer list holds pointers into this vector, so it must not be resized after
    // construction.
    std::vector<float> mSamples;
    // Raw bytes, because an AudioBufferList ends in an array whose length is known only at run
    // time.
    std::vector<unsigned char> mMemory;
};

// A render callback that fills every input buffer with a value.
inline OSStatus FillInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                          AudioBufferList* ioData)
{
    // refCon points to the value itself, so that float must outlive every render that uses the
    // callback.
    const float value = *static_cast<const float*>(refCon);
    for (UInt32 b = 0; b < ioData->mNumberBuffers; ++b)
    {
        auto* data = static_cast<float*>(ioData->mBuffers[b].mData);
        for (UInt32 i = 0; i < frames * ioData->mBuffers[b].mNumberChannels; ++i)
            data[i] = value;
    }
    return noErr;
}

// The ClassInfo state of an instance (the caller releases it).
inline CFPropertyListRef SaveClassInfo(AudioUnit unit)
{
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof(state);
    EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size),
              noErr);
    return state;
}

inline OSStatus RestoreClassInfo(AudioUnit unit, CFPropertyListRef state)
{
    // The property's value is the reference, not the object: the address of the local goes in,
    // with the size of a pointer.
    return AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, sizeof(state));
}

inline OSStatus SetFormat(AudioUnit unit, AudioUnitScope scope, const AudioStreamBasicDescription& format)
{
    return AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, scope, 0, &format, sizeof(format));
}

inline OSStatus SetInputCallback(AudioUnit unit, AURenderCallback proc, void* refCon)
{
    AURenderCallbackStruct callback{proc, refCon};
    return AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
                                sizeof(callback));
}

// The driven clock for a test: timers of listeners made inside it fire only when it moves.
class CDrivenMainLoop
{
public:
    // The clock counts nanoseconds, as the conversion in Run shows, so it starts at 1000 seconds.
    CDrivenMainLoop() : mClock(1000000000000ULL) {}

    // Moves the clock and runs the main run loop until nothing is due.
    void Run(double seconds = 0.05)
    {
        // The clock moves before the loop runs, so a timer that falls due within the step fires in
        // this call. The default step of 0.05 seconds is 50,000,000 nanoseconds.
        DarwinAdvanceClock(static_cast<uint64_t>(seconds * 1e9));
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    }

private:
    DarwinDrivenClockScope mClock;
};

} // namespace AUTest

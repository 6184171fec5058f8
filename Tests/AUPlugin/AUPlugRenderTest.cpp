// The Audio Unit object rendering over the test filter: streams over the host's buffers,
// tidying of the requested bus, transport, MIDI in and out, its own properties, the saved
// state and the factory presets.

#include <gtest/gtest.h>

#include "AUPlugin/AUPluginTestSupport.h"
#include "Support/AllocationCounterState.h"

#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "VantryExt/AUPlugin/AUOutputCurveProperty.h"
#include "VantryExt/AUPlugin/CAUMIDITarget.h"
#include "VantryExt/AUPlugin/CAUTransportInfo.h"

#include <AudioUnit/MusicDevice.h>
#include <CoreMIDI/MIDIServices.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace AUPluginTest;
using Vantry::Audio::DSP::CIOConfiguration;

namespace {

// The usual order is Open, then Prepare, then Render: Open creates the unit from Product(),
// Prepare sets formats and initialises, and Render pulls one block at a given sample time. Tests
// that need something between creation and initialisation, such as setting an output curve, do it
// between the first two.
class AUPlugRenderTest : public ::testing::Test
{
protected:
    // Param ids start with the bypass at 0, followed by the plain params and then the output
    // params. With 2 params and 1 output the ids run from 0 to 3, and the output is id 3.
    void Open(int params = 2, int outputs = 0, int outputCurves = 0)
    {
        Product().shape.params = params;
        Product().shape.outputParams = outputs;
        Product().shape.outputCurves = outputCurves;
        m_pUnit = std::make_unique<AUTest::CUnit>(PlugComponent());
        ASSERT_EQ(m_pUnit->status, noErr);
    }

    // Formats both sides, feeds the input from the callback and initialises.
    void Prepare(bool interleaved = false, float* pInput = nullptr)
    {
        // Formats go in before AudioUnitInitialize, because the configuration is chosen from them
        // at that point.
        const AudioStreamBasicDescription format = AUTest::FloatFormat(2, interleaved);
        ASSERT_EQ(AUTest::SetFormat(Unit(), kAudioUnitScope_Input, format), noErr);
        ASSERT_EQ(AUTest::SetFormat(Unit(), kAudioUnitScope_Output, format), noErr);
        // Without a pointer no callback is installed and the input bus stays unfed; several tests
        // rely on that.
        if (pInput != nullptr)
        {
            // The callback gets the address of the caller's float, so that variable has to live
            // for as long as blocks are rendered.
            ASSERT_EQ(AUTest::SetInputCallback(Unit(), AUTest::FillInput, pInput), noErr);
        }
        ASSERT_EQ(AudioUnitInitialize(Unit()), noErr);
    }

    // The sample time tells blocks apart, so a caller has to advance it to get new processing.
    // Without pFlags the flags start at 0 and what comes back in them is dropped.
    OSStatus Render(Float64 sampleTime, AUTest::CBuffers& buffers, UInt32 bus = 0, UInt32 frames = kFrames,
        AudioUnitRenderActionFlags* pFlags = nullptr)
    {
        AudioUnitRenderActionFlags flags = 0;
        const AudioTimeStamp stamp = AUTest::TimeStamp(sampleTime);
        return AudioUnitRender(
            Unit(), pFlags != nullptr ? pFlags : &flags, &stamp, bus, frames, buffers.list());
    }

    AudioUnit Unit() const { return *m_pUnit; }
    CAUPlug& Object() const { return *Plug(*m_pUnit); }

    static constexpr UInt32 kFrames = 64;

    // Members are destroyed in reverse order: the unit closes first, while the hooks and the main
    // loop still exist.
    AUTest::CDrivenMainLoop m_Loop;
    CTestHooks m_Hooks;
    std::unique_ptr<AUTest::CUnit> m_pUnit;
};

} // namespace

TEST_F(AUPlugRenderTest, ASecondBusWithTheSameTimeStampDoesNotProcessAgain)
{
    Open();
    float input = 0.5f;
    Prepare(false, &input);
    AUTest::CBuffers out(2, kFrames, false);
    // Compared as a difference, so that Process calls made before the first block do not count.
    const int before = Product().log.processes;
    ASSERT_EQ(Render(0, out), noErr);
    // The same time stamp means the same block: the unit hands out what it has already rendered.
    // Times 0, 0 and 64 give 1, 1 and then 2 calls of Process.
    ASSERT_EQ(Render(0, out), noErr);
    EXPECT_EQ(Product().log.processes - before, 1);
    ASSERT_EQ(Render(kFrames, out), noErr);
    EXPECT_EQ(Product().log.processes - before, 2);
}

TEST_F(AUPlugRenderTest, StreamsPointIntoTheHostsBuffers)
{
    struct SCase
    {
        bool interleaved;
        bool fed;
        int stride;
    };
    // Interleaved channels share one buffer, so the stride is 2 and channel k starts at offset k.
    // Separate buffers give stride 1 and offset 0. An unfed input has stride 0, which keeps the
    // reader on one silent sample for the whole block, while its output still has stride 1.
    for (const SCase& c : {SCase{true, true, 2}, SCase{false, true, 1}, SCase{false, false, 0}})
    {
        SCOPED_TRACE(std::to_string(c.interleaved) + std::to_string(c.fed));
        Open();
        float input = 0.25f;
        Prepare(c.interleaved, c.fed ? &input : nullptr);
        AUTest::CBuffers out(2, kFrames, c.interleaved);
        ASSERT_EQ(Render(0, out), noErr);
        ASSERT_EQ(Object().GetInputStreamsCount(), 2);
        for (int k = 0; k < 2; ++k)
        {
            const auto& stream = Object().GetInputStream(k);
            EXPECT_EQ(stream.GetStride(), c.stride);
            EXPECT_EQ(stream.GetLength(), static_cast<int>(kFrames));
            EXPECT_EQ(stream.GetOffset(), c.interleaved ? k : 0);
            EXPECT_EQ(stream.IsSilent(), !c.fed);
            EXPECT_EQ(Object().GetOutputStream(k).GetStride(), c.interleaved ? 2 : 1);
        }
        // Closes this unit before the next case opens another with a different format.
        m_pUnit.reset();
    }
}

TEST_F(AUPlugRenderTest, TheHostsBypassWithBypassParamOffRendersBypassed)
{
    Open();
    float input = 0.5f;
    Prepare(false, &input);
    UInt32 bypass = 1;
    ASSERT_EQ(AudioUnitSetProperty(Unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &bypass,
                  sizeof(bypass)),
        noErr);
    // The host's call also sets the param; the kit's flag alone must bypass.
    ASSERT_EQ(AudioUnitSetParameter(Unit(), 0, kAudioUnitScope_Global, 0, 0.0f, 0), noErr);
    AUTest::CBuffers out(2, kFrames, false);
    // 200 blocks of 64 frames are 12800 frames, about 0.27 s at 48 kHz, which is longer than the
    // fade. Earlier samples may still be a mix of processed and dry signal.
    for (int block = 0; block < 200; ++block)
        ASSERT_EQ(Render(block * kFrames, out), noErr);
    // Once the fade is over the dry input comes out.
    EXPECT_FLOAT_EQ(out.samples()[kFrames - 1], 0.5f);
}

TEST_F(AUPlugRenderTest, ALatencyChangeIsAnnouncedOnceAndReadInSeconds)
{
    Open();
    float input = 0.5f;
    Prepare(false, &input);
    int changes = 0;
    // A lambda without captures converts to the C listener type, so the counter travels through
    // refCon.
    ASSERT_EQ(AudioUnitAddPropertyListener(Unit(), kAudioUnitProperty_Latency,
                  [](void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement)
                  { ++*static_cast<int*>(refCon); },
                  &changes),
        noErr);
    AUTest::CBuffers out(2, kFrames, false);
    ASSERT_EQ(Render(0, out), noErr);
    // Listener calls arrive through the main loop and not inside the render. Without this Run the
    // count would be 0 whatever had happened.
    m_Loop.Run();
    EXPECT_EQ(changes, 0);
    // 480 samples at 48 kHz are 0.01 s, the value read at the end. Three blocks follow with the
    // same latency, and still only one announcement may come.
    Product().pLastFilter->SetLatencySamples(480);
    for (int block = 1; block < 4; ++block)
        ASSERT_EQ(Render(block * kFrames, out), noErr);
    m_Loop.Run();
    EXPECT_EQ(changes, 1);
    Float64 seconds = -1.0;
    UInt32 size = sizeof(seconds);
    ASSERT_EQ(AudioUnitGetProperty(Unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size),
        noErr);
    EXPECT_DOUBLE_EQ(seconds, 0.01);
}

TEST_F(AUPlugRenderTest, MIDIEventsArriveForTheNextBlockUpToItsRoom)
{
    Open();
    Prepare();
    // The last argument, 17, is the offset in frames within the next block and comes back as the
    // event's time. The status byte keeps its channel bits, so 0x92 is stored as it was sent.
    ASSERT_EQ(MusicDeviceMIDIEvent(Unit(), 0x92, 60, 100, 17), noErr);
    // A reference to the live list and not a copy, so the later counts see events being added and
    // the render emptying it.
    const auto& events = Object().GetMIDIInputEvents();
    ASSERT_EQ(events.GetCount(), 1);
    EXPECT_EQ(events[0].GetBytes()[0], 0x92);
    EXPECT_EQ(events[0].GetBytes()[1], 60);
    EXPECT_EQ(events[0].GetBytes()[2], 100);
    EXPECT_EQ(events[0].GetTime(), 17.0);
    // With the first event this makes 2100 sent. The list keeps 2048 and drops the other 52
    // without growing.
    for (int i = 1; i < 2100; ++i)
        MusicDeviceMIDIEvent(Unit(), 0x90, 60, 100, 0);
    EXPECT_EQ(events.GetCount(), 2048);
    AUTest::CBuffers out(2, kFrames, false);
    ASSERT_EQ(Render(0, out), noErr);
    EXPECT_EQ(events.GetCount(), 0);
}

namespace {

// Stands in for the host: its address is the user data of the callbacks, which cast it back to
// read the numerator and count the calls.
struct SHostTransport
{
    int beatCalls = 0;
    Float32 numerator = 6.6f;

    static OSStatus BeatAndTempo(void* pData, Float64* pBeat, Float64* pTempo)
    {
        ++static_cast<SHostTransport*>(pData)->beatCalls;
        *pBeat = 3.5;
        *pTempo = 120.0;
        return noErr;
    }
    // The first output pointer is left unwritten, so nothing read in the test may depend on it.
    static OSStatus MusicalTime(void* pData, UInt32*, Float32* pNumerator, UInt32* pDenominator, Float64* pDownBeat)
    {
        *pNumerator = static_cast<SHostTransport*>(pData)->numerator;
        *pDenominator = 8;
        *pDownBeat = 2.0;
        return noErr;
    }
};

} // namespace

TEST_F(AUPlugRenderTest, TransportAsksEachHostCallbackOncePerBlock)
{
    Open();
    Prepare();
    AudioTimeStamp stamp = AUTest::TimeStamp(0);
    {
        // Before the host has set callbacks every value reads as 0 or false, with no call through
        // a null pointer.
        VantryExt::AUPlugin::CAUTransportInfo none(Object(), stamp);
        EXPECT_EQ(none.GetTempo(), 0.0);
        EXPECT_EQ(none.GetTimeSignatureNumerator(), 0);
        EXPECT_FALSE(none.IsPlaying());
        EXPECT_EQ(none.GetSamplePosition(), 0);
        EXPECT_EQ(none.GetSMPTEFrameRate(), 0);
    }
    SHostTransport host;
    // The last two callbacks are null, so IsCycling below has nobody to ask and has to answer
    // false.
    HostCallbackInfo callbacks{&host, &SHostTransport::BeatAndTempo, &SHostTransport::MusicalTime, nullptr, nullptr};
    ASSERT_EQ(AudioUnitSetProperty(Unit(), kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &callbacks,
                  sizeof(callbacks)),
        noErr);
    // The host gives the numerator as a float and it is rounded to the nearest whole number,
    // halves away from zero: 6.6 gives 7, -2.5 gives -3, and 4.0 stays 4. Plain truncation would
    // give 6 and -2.
    for (const auto& [numerator, expected] : {std::pair{6.6f, 7}, std::pair{-2.5f, -3}, std::pair{4.0f, 4}})
    {
        host.numerator = numerator;
        host.beatCalls = 0;
        // One such object serves one block. It keeps the host's answer, so two tempo reads and one
        // beat read make a single call; a new object asks again.
        VantryExt::AUPlugin::CAUTransportInfo transport(Object(), stamp);
        EXPECT_EQ(transport.GetTempo(), 120.0);
        EXPECT_EQ(transport.GetTempo(), 120.0);
        EXPECT_EQ(transport.GetBeatPosition(), 3.5);
        EXPECT_EQ(host.beatCalls, 1);
        EXPECT_EQ(transport.GetTimeSignatureNumerator(), expected);
        EXPECT_EQ(transport.GetTimeSignatureDenominator(), 8);
        EXPECT_EQ(transport.GetBarStartPosition(), 2.0);
        EXPECT_FALSE(transport.IsCycling());
    }
    // The type is set but the time stamp does not yet mark its SMPTE part as valid, so the rate
    // has to read 0 until the flag is added below.
    stamp.mSMPTETime.mType = kSMPTETimeType30;
    // 20 of 80 subframes make the fraction 0.25.
    stamp.mSMPTETime.mSubframes = 20;
    stamp.mSMPTETime.mSubframeDivisor = 80;
    EXPECT_EQ(VantryExt::AUPlugin::CAUTransportInfo(Object(), stamp).GetSMPTEFrameRate(), 0);
    stamp.mFlags |= kAudioTimeStampSMPTETimeValid;
    // The 30 frame type reads as 5, so the result is a code and not a number of frames per second.
    EXPECT_EQ(VantryExt::AUPlugin::CAUTransportInfo(Object(), stamp).GetSMPTEFrameRate(), 5);
    EXPECT_EQ(VantryExt::AUPlugin::CAUTransportInfo(Object(), stamp).GetSMPTEFrameFraction(), 0.25);
}

namespace {

// Records what the MIDI output callback receives. The three vectors grow together, so index i in
// each of them belongs to the same call.
struct SSentMIDI
{
    std::vector<Float64> times;
    std::vector<UInt32> flags;
    std::vector<std::vector<Byte>> messages;
    void* pUserData = nullptr;

    static OSStatus Receive(void* pData, const AudioTimeStamp* pStamp, UInt32, const MIDIPacketList* pList)
    {
        auto& sent = *static_cast<SSentMIDI*>(pData);
        sent.pUserData = pData;
        sent.times.push_back(pStamp->mSampleTime);
        sent.flags.push_back(pStamp->mFlags);
        // Only the first packet of a list is recorded; a sender that put several into one list
        // would not be seen in full here.
        const MIDIPacket& packet = pList->packet[0];
        sent.messages.emplace_back(packet.data, packet.data + packet.length);
        return noErr;
    }
};

} // namespace

TEST_F(AUPlugRenderTest, EventsSentByTheDSPReachTheHostAtTheirSampleTime)
{
    SSentMIDI sent;
    AudioTimeStamp stamp = AUTest::TimeStamp(4096);
    Vantry::Audio::MIDI::CMIDIEvent event;
    // The size is set first, as the bytes written next need their room.
    event.SetSize(3);
    event.GetBytes()[0] = 0xB0;
    event.GetBytes()[1] = 7;
    event.GetBytes()[2] = 99;
    event.SetTime(10);
    // Without a callback nothing can be delivered, and SendEvent reports that with false.
    EXPECT_FALSE(VantryExt::AUPlugin::CAUMIDITarget({nullptr, nullptr}, stamp).SendEvent(event));
    VantryExt::AUPlugin::CAUMIDITarget target({&SSentMIDI::Receive, &sent}, stamp);
    ASSERT_TRUE(target.SendEvent(event));
    ASSERT_EQ(sent.times.size(), 1u);
    // The block starts at 4096 and the event lies 10 frames into it, which makes 4106.
    EXPECT_EQ(sent.times[0], 4106.0);
    // Compared for equality, so no other field of the time stamp may be marked as valid.
    EXPECT_EQ(sent.flags[0], static_cast<UInt32>(kAudioTimeStampSampleTimeValid));
    EXPECT_EQ(sent.messages[0], (std::vector<Byte>{0xB0, 7, 99}));
    EXPECT_EQ(sent.pUserData, &sent);
}

TEST_F(AUPlugRenderTest, PropertiesAnsweredByThePlugIn)
{
    // Two params and one output param give the ids 0 to 3, and there is one output curve, element
    // 0. That makes element 4 the first invalid param and element 1 the first invalid curve.
    Open(2, 1, 1);
    struct SCase
    {
        AudioUnitPropertyID id;
        AudioUnitElement element;
        OSStatus status;
        UInt32 size;
        Boolean writable;
    };
    // For ids 33 and 38 the element is the param, and for 64001 it is the curve. The sizes assume
    // 64-bit pointers: the two text requests take 24 bytes with padding, an array reference 8, and
    // the callback with its user data 16. Only the callback, id 48, can be written.
    for (const SCase& c : {SCase{33, 2, noErr, 24, false}, SCase{33, 4, kAudioUnitErr_InvalidElement, 0, false},
             SCase{38, 0, noErr, 24, false}, SCase{38, 4, kAudioUnitErr_InvalidElement, 0, false},
             SCase{47, 0, noErr, 8, false}, SCase{48, 0, noErr, 16, true}, SCase{64000, 0, noErr, 8, false},
             SCase{1000, 0, noErr, 4, false}, SCase{64001, 0, noErr, sizeof(AudioUnitOutputCurve), false},
             SCase{64001, 1, kAudioUnitErr_InvalidElement, 0, false}})
    {
        UInt32 size = 0;
        Boolean writable = false;
        EXPECT_EQ(AudioUnitGetPropertyInfo(Unit(), c.id, kAudioUnitScope_Global, c.element, &size, &writable),
            c.status)
            << c.id << " " << c.element;
        // Size and writable flag mean something only when the call succeeded.
        if (c.status == noErr)
        {
            EXPECT_EQ(size, c.size) << c.id;
            EXPECT_EQ(writable, c.writable) << c.id;
        }
    }

    CFArrayRef names = nullptr;
    UInt32 size = sizeof(names);
    ASSERT_EQ(AudioUnitGetProperty(Unit(), 47, kAudioUnitScope_Global, 0, &names, &size), noErr);
    ASSERT_EQ(CFArrayGetCount(names), 1);
    EXPECT_EQ(CFStringCompare(static_cast<CFStringRef>(CFArrayGetValueAtIndex(names, 0)), CFSTR("MIDI Out"), 0),
        kCFCompareEqualTo);
    // The array is handed over with a reference that the caller has to release.
    CFRelease(names);

    AUMIDIOutputCallbackStruct callback{&SSentMIDI::Receive, this};
    // 8 bytes hold only the function pointer. A short write must be refused whole, since taking it
    // would leave a callback without its user data; the next line checks that nothing was stored.
    EXPECT_EQ(AudioUnitSetProperty(Unit(), 48, kAudioUnitScope_Global, 0, &callback, 8),
        kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(Object().GetMIDIOutputCallback().midiOutputCallback, nullptr);
    ASSERT_EQ(AudioUnitSetProperty(Unit(), 48, kAudioUnitScope_Global, 0, &callback, sizeof(callback)), noErr);
    EXPECT_EQ(Object().GetMIDIOutputCallback().midiOutputCallback, &SSentMIDI::Receive);
    EXPECT_EQ(Object().GetMIDIOutputCallback().userData, this);

    // Text that holds no number is an error and does not quietly become 0.
    AudioUnitParameterValueFromString fromText{0, CFSTR("not a number"), 0.0f};
    size = sizeof(fromText);
    EXPECT_EQ(AudioUnitGetProperty(Unit(), 38, kAudioUnitScope_Global, 0, &fromText, &size),
        kAudioUnitErr_InvalidPropertyValue);
    const float half = 0.5f;
    AudioUnitParameterStringFromValue toText{1, &half, nullptr};
    size = sizeof(toText);
    ASSERT_EQ(AudioUnitGetProperty(Unit(), 33, kAudioUnitScope_Global, 0, &toText, &size), noErr);
    ASSERT_NE(toText.outString, nullptr);
    // The text made from 0.5 goes back in as input. It may round the value, hence the tolerance of
    // 1e-3, and it can be released only after this second use.
    fromText = {1, toText.outString, 0.0f};
    size = sizeof(fromText);
    EXPECT_EQ(AudioUnitGetProperty(Unit(), 38, kAudioUnitScope_Global, 0, &fromText, &size), noErr);
    EXPECT_NEAR(fromText.outValue, 0.5f, 1e-3f);
    CFRelease(toText.outString);
}

TEST_F(AUPlugRenderTest, LatencyAndTailInSeconds)
{
    Open();
    Prepare();
    Float64 seconds = -1.0;
    UInt32 size = sizeof(seconds);
    ASSERT_EQ(AudioUnitGetProperty(Unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size),
        noErr);
    EXPECT_EQ(seconds, Object().GetLatencySamples() / 48000.0);
    ASSERT_EQ(AudioUnitGetProperty(Unit(), kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &seconds, &size),
        noErr);
    // A negative tail count is reported as 86401 s, one second more than a day; other counts are
    // divided by the sample rate.
    EXPECT_EQ(seconds, Object().GetTailSamples() < 0 ? 86401.0 : Object().GetTailSamples() / 48000.0);
}

TEST_F(AUPlugRenderTest, OutputCurvesReadAtTheHostsPoints)
{
    Open(2, 0, 2);
    // Only curve 1 gets the value, so reading 4.5 at all three points also shows that the element
    // selects the curve.
    Product().pLastFilter->GetOutputCurve(1).SetValue(4.5);
    Prepare();
    const Float64 x[3] = {0.0, 0.5, 1.0};
    Float64 values[3] = {};
    // The test owns both arrays: the plug-in reads 3 points from x and writes 3 results into
    // values. Only the name comes from the plug-in, with a reference to release.
    AudioUnitOutputCurve request{3, x, values, nullptr, 0.0, 0.0};
    UInt32 size = sizeof(request);
    ASSERT_EQ(AudioUnitGetProperty(Unit(), kAudioUnitProperty_OutputCurve, kAudioUnitScope_Global, 1, &request,
                  &size),
        noErr);
    ASSERT_NE(request.outName, nullptr);
    EXPECT_EQ(CFStringCompare(request.outName, CFSTR("outCurve1"), 0), kCFCompareEqualTo);
    CFRelease(request.outName);
    for (Float64 value : values)
        EXPECT_EQ(value, 4.5);
    // A count of 3 with null arrays has to be refused before anything is read or written through
    // them.
    AudioUnitOutputCurve nullArrays{3, nullptr, nullptr, nullptr, 0.0, 0.0};
    EXPECT_EQ(AudioUnitGetProperty(Unit(), kAudioUnitProperty_OutputCurve, kAudioUnitScope_Global, 0, &nullArrays,
                  &size),
        paramErr);
    // The curves are elements 0 and 1, so 2 is the first one beyond the end.
    EXPECT_EQ(AudioUnitGetProperty(Unit(), kAudioUnitProperty_OutputCurve, kAudioUnitScope_Global, 2, &request,
                  &size),
        kAudioUnitErr_InvalidElement);
}

namespace {

using AUTest::RestoreClassInfo;
using AUTest::SaveClassInfo;

// A copy of the saved state with the plug-in part replaced (null: removed).
CFMutableDictionaryRef WithPluginState(CFPropertyListRef saved, CFTypeRef value)
{
    auto dictionary = static_cast<CFDictionaryRef>(saved);
    // The capacity of 0 sets no limit. The callbacks retain keys and values, so the copy stays
    // usable whether or not the saved state is released first.
    CFMutableDictionaryRef copy =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const CFIndex count = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys(static_cast<std::size_t>(count));
    std::vector<const void*> values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i)
        CFDictionarySetValue(copy, keys[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)]);
    // Setting replaces the value under the key if there is one. Removing is the null case because
    // a CFDictionary made with these callbacks cannot hold null.
    if (value != nullptr)
        CFDictionarySetValue(copy, CFSTR("QLA_PluginState"), value);
    else
        CFDictionaryRemoveValue(copy, CFSTR("QLA_PluginState"));
    // The caller owns the copy and has to release it.
    return copy;
}

// The length comes from the string's size, so no closing NUL is added and an empty text gives data
// of length 0. The caller releases the result.
CFDataRef Data(const std::string& text)
{
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
}

} // namespace

TEST_F(AUPlugRenderTest, TheSavedStateEndsWithTheDocumentsNUL)
{
    Open();
    CFPropertyListRef state = SaveClassInfo(Unit());
    ASSERT_NE(state, nullptr);
    // This value is borrowed from the dictionary and lives only until the state is released.
    const void* pValue = CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), CFSTR("QLA_PluginState"));
    ASSERT_NE(pValue, nullptr);
    // The type is checked first, since the cast below would accept any object.
    ASSERT_EQ(CFGetTypeID(pValue), CFDataGetTypeID());
    CFDataRef data = static_cast<CFDataRef>(pValue);
    // Built from pointer and length, so that a NUL at the end stays part of the string and can be
    // checked. A string built from the pointer alone would stop in front of it.
    const std::string text(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
        static_cast<std::size_t>(CFDataGetLength(data)));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\0');
    EXPECT_NE(text.find("<Preset"), std::string::npos) << text;
    CFRelease(state);
}

TEST_F(AUPlugRenderTest, AStateWithoutThePlugInPartRestoresTheKitsPart)
{
    Open();
    ASSERT_EQ(AudioUnitSetParameter(Unit(), 1, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
    CFPropertyListRef saved = SaveClassInfo(Unit());
    // Moves the param away from the saved 0.25, so that reading 0.25 later can only come from the
    // restore.
    ASSERT_EQ(AudioUnitSetParameter(Unit(), 1, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
    // Without the plug-in's own entry the restore still succeeds and takes the param from the
    // values that the kit saves itself.
    CFMutableDictionaryRef kitOnly = WithPluginState(saved, nullptr);
    EXPECT_EQ(RestoreClassInfo(Unit(), kitOnly), noErr);
    Float32 value = 0.0f;
    AudioUnitGetParameter(Unit(), 1, kAudioUnitScope_Global, 0, &value);
    EXPECT_EQ(value, 0.25f);
    CFRelease(kitOnly);
    CFRelease(saved);
}

// Mend: a bad plug-in part is refused with an error before anything changes.
TEST_F(AUPlugRenderTest, ABadStateIsRefusedAndChangesNothing)
{
    Open();
    ASSERT_EQ(AudioUnitSetParameter(Unit(), 1, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
    CFPropertyListRef saved = SaveClassInfo(Unit());
    // The saved state holds 0.25 and the unit now 0.75. A restore that applied the kit's part
    // before noticing the bad plug-in part would show up as 0.25.
    ASSERT_EQ(AudioUnitSetParameter(Unit(), 1, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
    const SInt32 seven = 7;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven);
    CFDataRef notXML = Data("not xml at all");
    CFDataRef otherRoot = Data("<?xml version=\"1.0\"?><GlobalSettings/>");
    CFDataRef empty = Data("");
    // Two values of the wrong type, then data that is not XML, XML with another root element, and
    // data of length 0.
    std::vector<CFTypeRef> values = {CFSTR("state"), number, notXML, otherRoot, empty};
    std::vector<CFTypeRef> states;
    for (CFTypeRef value : values)
        states.push_back(WithPluginState(saved, value));
    // Here the state itself has the wrong type, so the check has to come before any lookup in it.
    states.push_back(CFSTR("not a dictionary"));
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        EXPECT_NE(RestoreClassInfo(Unit(), states[i]), noErr) << i;
        Float32 value = 0.0f;
        AudioUnitGetParameter(Unit(), 1, kAudioUnitScope_Global, 0, &value);
        // Checked after each state and not once at the end, so the message names the first one
        // that changed the param.
        EXPECT_EQ(value, 0.75f) << i;
    }
    // Stops one short: the last entry is a constant string that the test does not own, while the
    // ones before it were created by WithPluginState.
    for (std::size_t i = 0; i + 1 < states.size(); ++i)
        CFRelease(states[i]);
    CFRelease(number);
    CFRelease(notXML);
    CFRelease(otherRoot);
    CFRelease(empty);
    CFRelease(saved);
}

TEST_F(AUPlugRenderTest, ASavedStateRestoresIntoASecondInstance)
{
    Open();
    ASSERT_EQ(AudioUnitSetParameter(Unit(), 1, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
    CFPropertyListRef first = SaveClassInfo(Unit());
    // Opened after the save, so it starts from its own defaults and not from 0.25.
    AUTest::CUnit second(PlugComponent());
    ASSERT_EQ(second.status, noErr);
    ASSERT_EQ(RestoreClassInfo(second, first), noErr);
    CFPropertyListRef again = SaveClassInfo(second);
    // CFEqual compares the dictionaries by content, so the kit's entries and the plug-in's data
    // must both come back unchanged.
    EXPECT_TRUE(CFEqual(first, again));
    CFRelease(again);
    CFRelease(first);
}

// Mend: the arrays handed out stay valid across later requests.
TEST_F(AUPlugRenderTest, FactoryPresetArraysStayValid)
{
    Open();
    CFArrayRef first = nullptr;
    UInt32 size = sizeof(first);
    ASSERT_EQ(AudioUnitGetProperty(Unit(), kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &first,
                  &size),
        noErr);
    CFArrayRef second = nullptr;
    ASSERT_EQ(AudioUnitGetProperty(Unit(), kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &second,
                  &size),
        noErr);
    ASSERT_EQ(CFArrayGetCount(first), CFArrayGetCount(second));
    // Each request gives a new array, but the entries in both are the same pointers. They belong
    // to the plug-in and not to the array, so releasing one array leaves the other's entries
    // usable.
    EXPECT_NE(first, second);
    for (CFIndex i = 0; i < CFArrayGetCount(first); ++i)
        EXPECT_EQ(CFArrayGetValueAtIndex(first, i), CFArrayGetValueAtIndex(second, i));
    CFRelease(first);
    CFRelease(second);
    AUPreset beyond{0, nullptr};
    EXPECT_EQ(AudioUnitSetProperty(Unit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &beyond,
                  sizeof(beyond)),
        kAudioUnitErr_InvalidProperty);
}

TEST_F(AUPlugRenderTest, DueOutputsReachTheOutputParameters)
{
    Open(2, 1);
    float input = 0.5f;
    Prepare(false, &input);
    // Sets the filter's output value directly; it reaches the unit's param only when the output
    // clock is next due. 20 blocks of 64 are 1280 frames, enough for the first 960.
    Product().pLastFilter->GetOutputValues().SetAt(0, 0.75);
    AUTest::CBuffers out(2, kFrames, false);
    // The output clock runs at 50 Hz: due after 960 frames.
    for (int block = 0; block < 20; ++block)
        ASSERT_EQ(Render(block * kFrames, out), noErr);
    Float32 value = 0.0f;
    // Id 3 is the output param, after the bypass and the two plain params.
    ASSERT_EQ(AudioUnitGetParameter(Unit(), 3, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_FLOAT_EQ(value, 0.75f);
}

namespace {

// This function and the next are told apart by their addresses alone; the test renders nothing and
// so does not call them.
OSStatus FirstCallback(void*, const AudioTimeStamp*, UInt32, const MIDIPacketList*)
{
    return noErr;
}

OSStatus SecondCallback(void*, const AudioTimeStamp*, UInt32, const MIDIPacketList*)
{
    return noErr;
}

} // namespace

// Mend: the render reads the callback and its user data as one pair while the host replaces it.
TEST_F(AUPlugRenderTest, TheMIDIOutputCallbackIsReadAsOnePair)
{
    Open();
    int first = 0;
    int second = 0;
    // Each function belongs to one user data pointer, so a mixture of the two can be recognised.
    const AUMIDIOutputCallbackStruct pairs[2] = {{&FirstCallback, &first}, {&SecondCallback, &second}};
    std::atomic<bool> done{false};
    // Replaces the pair 20000 times in turn while the test thread keeps reading.
    std::thread host([&] {
        for (int i = 0; i < 20000; ++i)
            AudioUnitSetProperty(Unit(), kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0,
                &pairs[i % 2], sizeof(AUMIDIOutputCallbackStruct));
        done = true;
    });
    int torn = 0;
    while (!done)
    {
        const AUMIDIOutputCallbackStruct read = Object().GetMIDIOutputCallback();
        // Null is what is read before the first write and does not count. After that both
        // comparisons must agree: FirstCallback with &first gives true and true, SecondCallback
        // with &second false and false, and FirstCallback with &second is a torn read.
        if (read.midiOutputCallback != nullptr &&
            (read.midiOutputCallback == &FirstCallback) != (read.userData == &first))
            ++torn;
    }
    host.join();
    EXPECT_EQ(torn, 0);
}

// Output bus 1 exists for the host only.
TEST_F(AUPlugRenderTest, AnUnfedBusComesBackZeroedWithTheSilenceFlag)
{
    struct SCase
    {
        UInt32 bus;
        bool silenceFlag;
    };
    // Alternative 1 has output buses of 1 and 2 channels, which is why the unit has two output
    // elements. The stereo formats set below choose alternative 0, whose filter feeds only the
    // first of them.
    Product().edit = [](TestSupport::CTestPluginFilter& filter) {
        auto& alternatives = filter.GetOwnProcessInfo().GetConfigurations().GetVector();
        alternatives.SetSize(2, true);
        alternatives[0] = CIOConfiguration(2, 2);
        alternatives[1] = CIOConfiguration(2, 3);
        auto& buses = alternatives[1].GetOutputBusList().GetVector();
        buses.SetSize(2, true);
        buses[0].SetChannelsCount(1);
        buses[1].SetChannelsCount(2);
    };
    Open();
    ASSERT_EQ(Object().Outputs().GetNumberOfElements(), 2u);
    const AudioStreamBasicDescription stereo = AUTest::FloatFormat(2, false);
    ASSERT_EQ(AUTest::SetFormat(Unit(), kAudioUnitScope_Input, stereo), noErr);
    ASSERT_EQ(AUTest::SetFormat(Unit(), kAudioUnitScope_Output, stereo), noErr);
    float input = 0.5f;
    ASSERT_EQ(AUTest::SetInputCallback(Unit(), AUTest::FillInput, &input), noErr);
    ASSERT_EQ(Object().FindBestIOConfiguration(), 0);
    ASSERT_EQ(AudioUnitInitialize(Unit()), noErr);
    for (const SCase& c : {SCase{0, false}, SCase{1, true}})
    {
        SCOPED_TRACE(c.bus);
        AUTest::CBuffers out(2, kFrames, false);
        // Filled with 1 first, so the zeros found later must have been written by the render.
        out.Fill(1.0f);
        // The flag starts as the opposite of what is expected. Bus 0 has to clear it and bus 1 has
        // to set it, so a render that leaves the flags alone fails both cases.
        AudioUnitRenderActionFlags flags = c.silenceFlag ? 0 : kAudioUnitRenderAction_OutputIsSilence;
        // Each bus gets its own sample time, 0 and 64, so the second case is a new block and not a
        // repeat of the first.
        ASSERT_EQ(Render(c.bus * kFrames, out, c.bus, kFrames, &flags), noErr);
        EXPECT_EQ((flags & kAudioUnitRenderAction_OutputIsSilence) != 0, c.silenceFlag);
        if (c.silenceFlag)
        {
            // The two channels lie one after the other in the samples, 128 values in all.
            for (UInt32 s = 0; s < 2 * kFrames; ++s)
                ASSERT_EQ(out.samples()[s], 0.0f) << s;
        }
    }
}

TEST_F(AUPlugRenderTest, InputWithinTheThresholdTakesTheSilentPath)
{
    struct SCase
    {
        float input;
        int inputs;
        bool silent;
    };
    // The limit lies between 1e-10, still silent, and 2e-10, and it applies to the magnitude, so
    // both signs are tried. With no inputs there is nothing to find silent, and the block has to
    // be processed even though no signal comes in.
    for (const SCase& c : {SCase{0.0f, 2, true}, SCase{1e-10f, 2, true}, SCase{-1e-10f, 2, true},
             SCase{2e-10f, 2, false}, SCase{-2e-10f, 2, false}, SCase{0.0f, 0, false}})
    {
        SCOPED_TRACE(std::to_string(c.input) + " " + std::to_string(c.inputs));
        Product().shape.inputs = c.inputs;
        Open();
        float input = c.input;
        // Prepare formats both sides, so the case without inputs sets the output format alone and
        // initialises here.
        if (c.inputs > 0)
            Prepare(false, &input);
        else
        {
            ASSERT_EQ(AUTest::SetFormat(Unit(), kAudioUnitScope_Output, AUTest::FloatFormat(2, false)), noErr);
            ASSERT_EQ(AudioUnitInitialize(Unit()), noErr);
        }
        AUTest::CBuffers out(2, kFrames, false);
        // Before any input the filter skips silent blocks, so Process shows the path taken.
        const int before = Product().log.processes;
        ASSERT_EQ(Render(0, out), noErr);
        EXPECT_EQ(Product().log.processes - before, c.silent ? 0 : 1);
        m_pUnit.reset();
    }
}

TEST_F(AUPlugRenderTest, DueOutputsAreAutomatedAndSentAsControllers)
{
    Open(2, 1);
    float input = 0.5f;
    Prepare(false, &input);
    // Entry 0 belongs to the first output param, which is id 3 for the host. With the range from 0
    // to 1 set below, the value scales straight to the controller's 0 to 127.
    auto& setting = Object().GetInternals().GetMIDIController().GetOutputCCSettings().GetAt(0);
    setting.SetAutomationEnabled(true);
    setting.SetMIDIEnabled(true);
    setting.SetNumber(7);
    setting.SetMin(0.0);
    setting.SetMax(1.0);
    CParameterEvents events(Unit(), 3);
    SSentMIDI sent;
    AUTest::CBuffers out(2, kFrames, false);
    Float64 sampleTime = 0;
    // Renders until the 50 Hz output clock is due once (960 frames); the time of that block.
    auto renderUntilDue = [&] {
        // Stops at the first block that adds events. The limit of 32 blocks is 2048 frames, more
        // than two periods of 960, so a missing event ends in a failed check and not in an endless
        // loop.
        const std::size_t seen = events.events.size();
        for (int block = 0; block < 32 && events.events.size() == seen; ++block)
        {
            EXPECT_EQ(Render(sampleTime, out), noErr);
            sampleTime += kFrames;
            // The automation events reach the listener through the main loop, so it has to run
            // after every block for the loop above to notice them.
            m_Loop.Run();
        }
        // The time has already moved on to the next block, so one block is taken off to get the
        // one that was due.
        return sampleTime - kFrames;
    };
    // The host needs the begin and end around the value to record it as one gesture. The value
    // change is index 1, which the check below reads.
    const std::vector<AudioUnitEventType> gesture{kAudioUnitEvent_BeginParameterChangeGesture,
        kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_EndParameterChangeGesture};

    // No callback: automated, nothing sent.
    Product().pLastFilter->GetOutputValues().SetAt(0, 0.25);
    renderUntilDue();
    EXPECT_EQ(events.Types(), gesture);
    EXPECT_FLOAT_EQ(events.events[1].value, 0.25f);
    EXPECT_TRUE(sent.times.empty());

    AUMIDIOutputCallbackStruct callback{&SSentMIDI::Receive, &sent};
    ASSERT_EQ(AudioUnitSetProperty(Unit(), kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0,
                  &callback, sizeof(callback)),
        noErr);
    Product().pLastFilter->GetOutputValues().SetAt(0, 0.75);
    // Drops the first gesture, so that the types compared next belong to the second value alone.
    events.events.clear();
    const Float64 dueTime = renderUntilDue();
    EXPECT_EQ(events.Types(), gesture);
    ASSERT_EQ(sent.messages.size(), 1u);
    // 0xB0 is a controller message on the first channel, 7 is the number set above, and 0.75 * 127
    // = 95.25 becomes 95.
    EXPECT_EQ(sent.messages[0], (std::vector<Byte>{0xB0, 7, 95}));
    // The event carries the start of the block in which the clock was due, with no offset added.
    EXPECT_EQ(sent.times[0], dueTime);
    EXPECT_EQ(sent.flags[0], static_cast<UInt32>(kAudioTimeStampSampleTimeValid));

    // An unchanged message is not sent again.
    for (int block = 0; block < 20; ++block, sampleTime += kFrames)
        ASSERT_EQ(Render(sampleTime, out), noErr);
    // The 20 blocks are 1280 frames and pass the next due time at 960, yet the value is still 95
    // and the count stays at 1.
    EXPECT_EQ(sent.messages.size(), 1u);
}


// Eight analysers (the product's own hooks) and eight test filters rendered on a thread of
// their own, with MIDI in and out, automated output params and params set from another
// thread: once warmed up, the render thread allocates nothing.
TEST(AUPlugRealTimeTest, SixteenInstancesRenderWithoutAllocating)
{
    constexpr UInt32 kBlock = 512;
    AUTest::CDrivenMainLoop loop;
    std::vector<std::unique_ptr<AUTest::CUnit>> units;
    for (int i = 0; i < 8; ++i)
    {
        units.push_back(std::make_unique<AUTest::CUnit>(PlugComponent()));
        // No test hooks are installed yet, so this opens the real product; its 12 output curves
        // confirm that.
        ASSERT_EQ(Plug(*units.back())->GetInternals().GetDSP()->GetOutputCurveValues().GetCount(), 12);
    }
    // From here on new units are built over the test filter. The order matters: with the hooks
    // made earlier, the first eight would be test filters too.
    CTestHooks hooks;
    Product().shape.params = 2;
    Product().shape.outputParams = 2;
    std::vector<TestSupport::CTestPluginFilter*> filters;
    for (int i = 0; i < 8; ++i)
    {
        units.push_back(std::make_unique<AUTest::CUnit>(PlugComponent()));
        // pLastFilter changes with each unit opened, so it is noted right after the creation.
        filters.push_back(Product().pLastFilter);
    }
    float input = 0.25f;
    std::atomic<int> sent{0};
    // Runs on the render thread, so it only counts. Storing the messages would allocate and spoil
    // the result.
    const auto countSent = [](void* pData, const AudioTimeStamp*, UInt32, const MIDIPacketList*) -> OSStatus
    {
        ++*static_cast<std::atomic<int>*>(pData);
        return noErr;
    };
    const AudioStreamBasicDescription format = AUTest::FloatFormat(2, false);
    for (auto& pUnit : units)
    {
        ASSERT_EQ(pUnit->status, noErr);
        ASSERT_EQ(AUTest::SetFormat(*pUnit, kAudioUnitScope_Input, format), noErr);
        ASSERT_EQ(AUTest::SetFormat(*pUnit, kAudioUnitScope_Output, format), noErr);
        ASSERT_EQ(AUTest::SetInputCallback(*pUnit, AUTest::FillInput, &input), noErr);
        ASSERT_EQ(AudioUnitInitialize(*pUnit), noErr);
        const AUMIDIOutputCallbackStruct callback{countSent, &sent};
        ASSERT_EQ(AudioUnitSetProperty(*pUnit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0,
                      &callback, sizeof(callback)),
            noErr);
        // The analysers go through this loop as well; whatever number of output params a unit has,
        // all of them are automated and sent as MIDI.
        auto& outputs = Plug(*pUnit)->GetInternals().GetMIDIController().GetOutputCCSettings();
        for (int k = 0; k < outputs.GetCount(); ++k)
        {
            outputs.GetAt(k).SetAutomationEnabled(true);
            outputs.GetAt(k).SetMIDIEnabled(true);
        }
    }
    // All buffers are made before the threads start, one for each unit, so the render loop has
    // nothing to create.
    std::vector<std::unique_ptr<AUTest::CBuffers>> buffers;
    for (std::size_t i = 0; i < units.size(); ++i)
        buffers.push_back(std::make_unique<AUTest::CBuffers>(2, kBlock, false));

    std::atomic<bool> stop{false};
    std::thread editor([&] {
        // Steps param 1 through 0.0 to 0.9 on every unit until told to stop. Allocations on this
        // thread are not counted, since the counting flag belongs to the audio thread alone.
        for (int n = 0; !stop; ++n)
        {
            for (auto& pUnit : units)
                AudioUnitSetParameter(*pUnit, 1, kAudioUnitScope_Global, 0, static_cast<Float32>(n % 10) / 10.0f, 0);
            std::this_thread::yield();
        }
    });
    std::atomic<bool> failed{false};
    TestSupport::g_nAllocations = 0;
    std::thread audio([&] {
        for (int block = 0; block < 400; ++block)
        {
            // The first blocks size what the instances keep; counting starts after them.
            TestSupport::t_bCountingThisThread = block >= 100;
            for (std::size_t i = 0; i < units.size(); ++i)
            {
                // Sent inside the counted part, so taking in MIDI is measured too. The remainder
                // keeps the data byte within 0 to 127.
                MusicDeviceMIDIEvent(*units[i], 0xB0, 1, static_cast<UInt32>(block % 128), 0);
                // Units 0 to 7 are the analysers, so unit i has the filter i - 8. The value steps
                // through 0/7 to 6/7, as an unchanged one would send no further MIDI.
                if (i >= 8)
                    filters[i - 8]->GetOutputValues().SetAt(0, (block % 7) / 7.0);
                AudioUnitRenderActionFlags flags = 0;
                const AudioTimeStamp stamp = AUTest::TimeStamp(static_cast<Float64>(block) * kBlock);
                // A failure is only noted in a flag and checked after the join; a test assertion
                // here could allocate on the measured thread.
                if (AudioUnitRender(*units[i], &flags, &stamp, 0, kBlock, buffers[i]->list()) != noErr)
                    failed = true;
            }
            TestSupport::t_bCountingThisThread = false;
        }
    });
    // The audio thread ends first and the editor is stopped afterwards, so params keep changing
    // during the whole measurement. The counter is read once nothing on the render side can change
    // it.
    audio.join();
    const long allocations = TestSupport::g_nAllocations.load();
    stop = true;
    editor.join();
    // Delivers what the renders queued for the main loop while the units still exist.
    loop.Run();
    EXPECT_FALSE(failed);
    EXPECT_EQ(allocations, 0);
    // Shows that the MIDI output path really ran; without it a count of 0 allocations would say
    // little about that path.
    EXPECT_GT(sent.load(), 0);
}

// The host resets the analyser and restores its state from the main thread while the render
// thread renders it: once warmed up, the render thread allocates nothing.
TEST(AUPlugRealTimeTest, ResetsAndStateRestoresOnTheHostsThreadCostTheRenderThreadNoAllocation)
{
    constexpr UInt32 kBlock = 512;
    AUTest::CDrivenMainLoop loop;
    AUTest::CUnit unit(PlugComponent());
    ASSERT_EQ(unit.status, noErr);
    const AudioStreamBasicDescription format = AUTest::FloatFormat(2, false);
    ASSERT_EQ(AUTest::SetFormat(unit, kAudioUnitScope_Input, format), noErr);
    ASSERT_EQ(AUTest::SetFormat(unit, kAudioUnitScope_Output, format), noErr);
    float input = 0.25f;
    ASSERT_EQ(AUTest::SetInputCallback(unit, AUTest::FillInput, &input), noErr);
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    // Saved before the audio thread starts, so each restore below uses the same state.
    CFPropertyListRef state = AUTest::SaveClassInfo(unit);
    ASSERT_NE(state, nullptr);

    AUTest::CBuffers buffers(2, kBlock, false);
    std::atomic<bool> warm{false};
    std::atomic<bool> failed{false};
    TestSupport::g_nAllocations = 0;
    std::thread audio([&] {
        for (int block = 0; block < 600; ++block)
        {
            // The first blocks size what the instance keeps; counting starts after them.
            TestSupport::t_bCountingThisThread = block >= 100;
            AudioUnitRenderActionFlags flags = 0;
            const AudioTimeStamp stamp = AUTest::TimeStamp(static_cast<Float64>(block) * kBlock);
            if (AudioUnitRender(unit, &flags, &stamp, 0, kBlock, buffers.list()) != noErr)
                failed = true;
            TestSupport::t_bCountingThisThread = false;
            // Set once the first counted block is done. It is set even when renders fail, so the
            // wait below always ends.
            warm = block >= 100;
        }
    });
    // Holds the resets back until counting is on. During the warm-up their effect on the render
    // thread would go unnoticed.
    while (!warm)
        std::this_thread::yield();
    // The reset and the restore run here while the other thread keeps rendering. They may
    // allocate, as this thread is not counted; what they must not do is make the render thread
    // allocate in the blocks that follow.
    for (int round = 0; round < 60; ++round)
    {
        EXPECT_EQ(AudioUnitReset(unit, kAudioUnitScope_Global, 0), noErr);
        EXPECT_EQ(AUTest::RestoreClassInfo(unit, state), noErr);
    }
    audio.join();
    const long allocations = TestSupport::g_nAllocations.load();
    // Released only after the last restore has used it.
    CFRelease(state);
    loop.Run();
    EXPECT_FALSE(failed);
    EXPECT_EQ(allocations, 0);
}

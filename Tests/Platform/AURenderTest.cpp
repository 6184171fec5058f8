// The render dispatch: input pulls, buffer handling, buses, limits and notifications.

#include <gtest/gtest.h>

#include "Platform/AUTestUnits.h"

using namespace AUTest;

namespace {

// Frames per render in these tests; with two channels a buffer set holds 2 * 64 = 128 samples.
constexpr UInt32 kRenderFrames = 64;

struct SRenderNotices
{
    std::vector<AudioUnitRenderActionFlags> flags;
};

// Stores a copy of the flags, because the pointer is only good during the call and the value
// differs between the two notices of one render.
OSStatus RecordNotice(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32, UInt32,
                      AudioBufferList*)
{
    static_cast<SRenderNotices*>(refCon)->flags.push_back(*flags);
    return noErr;
}

// A gain unit fed by a callback that fills its input with a value.
class CFedGain
{
public:
    // Formats are set before AudioUnitInitialize, and input and output get the same layout. The
    // result is kept in status, since a constructor cannot return it. The callback holds the
    // address of value, so the object must not move while it renders.
    explicit CFedGain(float input, bool interleaved = false, float gain = 0.5f) : unit(GainComponent()), value(input)
    {
        if (interleaved)
        {
            SetFormat(unit, kAudioUnitScope_Input, FloatFormat(2, true, 44100.0));
            SetFormat(unit, kAudioUnitScope_Output, FloatFormat(2, true, 44100.0));
        }
        SetInputCallback(unit, FillInput, &value);
        AudioUnitSetParameter(unit, kGain, kAudioUnitScope_Global, 0, gain, 0);
        status = AudioUnitInitialize(unit);
    }

    CTestGain* object() { return Object<CTestGain>(unit); }

    CUnit unit;
    float value;
    OSStatus status;
};

} // namespace

// An input of 1.0 with the default gain of 0.5 gives 0.5 in all 128 samples. Checking each one
// covers both channels in either layout.
TEST(AURenderTest, RendersInputFromACallbackNonInterleavedAndInterleaved)
{
    for (bool interleaved : {false, true})
    {
        CFedGain gain(1.0f, interleaved);
        ASSERT_EQ(gain.status, noErr);
        CBuffers out(2, kRenderFrames, interleaved);
        AudioUnitRenderActionFlags flags = 0;
        const AudioTimeStamp ts = TimeStamp(0);
        ASSERT_EQ(AudioUnitRender(gain.unit, &flags, &ts, 0, kRenderFrames, out.list()), noErr) << interleaved;
        for (UInt32 i = 0; i < 2 * kRenderFrames; ++i)
            ASSERT_EQ(out.samples()[i], 0.5f) << i;
    }
}

// The source turns 1.0 into 2.0 and the sink turns that into 2.0 * 0.25 = 0.5. With two different
// gains the result is right only if both units processed the signal. The source is already
// initialised by its constructor when it is connected.
TEST(AURenderTest, RendersInputThroughAConnectionToAnotherInstance)
{
    CFedGain source(1.0f, false, 2.0f);
    CUnit sink(GainComponent());
    AudioUnitConnection connection{source.unit, 0, 0};
    ASSERT_EQ(AudioUnitSetProperty(sink, kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, &connection,
                                   sizeof(connection)),
              noErr);
    AudioUnitSetParameter(sink, kGain, kAudioUnitScope_Global, 0, 0.25f, 0);
    ASSERT_EQ(AudioUnitInitialize(sink), noErr);
    CBuffers out(2, kRenderFrames, false);
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp ts = TimeStamp(128);
    ASSERT_EQ(AudioUnitRender(sink, &flags, &ts, 0, kRenderFrames, out.list()), noErr);
    EXPECT_EQ(out.samples()[0], 0.5f);
    EXPECT_EQ(out.samples()[2 * kRenderFrames - 1], 0.5f);
}

// The sample time is what identifies a render. Bus 1 at time 512 reuses what bus 0 caused, so the
// count stays at 1; at 576 the unit renders again, although only bus 1 is asked. Bus 2 does not
// exist.
TEST(AURenderTest, TwoBusesWithOneTimeStampRenderOnce)
{
    CUnit unit(TwoBusComponent());
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    CBuffers out(2, kRenderFrames, false);
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp ts = TimeStamp(512);
    ASSERT_EQ(AudioUnitRender(unit, &flags, &ts, 0, kRenderFrames, out.list()), noErr);
    ASSERT_EQ(AudioUnitRender(unit, &flags, &ts, 1, kRenderFrames, out.list()), noErr);
    EXPECT_EQ(Object<CTestTwoBus>(unit)->renders, 1);
    ts.mSampleTime += kRenderFrames;
    ASSERT_EQ(AudioUnitRender(unit, &flags, &ts, 1, kRenderFrames, out.list()), noErr);
    EXPECT_EQ(Object<CTestTwoBus>(unit)->renders, 2);
    EXPECT_EQ(AudioUnitRender(unit, &flags, &ts, 2, kRenderFrames, out.list()), kAudioUnitErr_InvalidElement);
}

TEST(AURenderTest, RefusesWhatDoesNotFit)
{
    CFedGain gain(1.0f);
    CBuffers out(2, 2048, false);
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp ts = TimeStamp(0);
    // One frame more than the default limit, which has an error code of its own.
    EXPECT_EQ(AudioUnitRender(gain.unit, &flags, &ts, 0, AUBase::kDefaultMaxFramesPerSlice + 1, out.list()),
              kAudioUnitErr_TooManyFramesToProcess);

    // One buffer is offered where the unit's format needs two.
    CBuffers mono(1, kRenderFrames, false);
    EXPECT_EQ(AudioUnitRender(gain.unit, &flags, &ts, 0, kRenderFrames, mono.list()), paramErr);
    // Two interleaved channels are offered to a unit that was left non-interleaved, so the layout
    // is wrong even though the channel count is right.
    CBuffers interleaved(2, kRenderFrames, true);
    EXPECT_EQ(AudioUnitRender(gain.unit, &flags, &ts, 0, kRenderFrames, interleaved.list()), paramErr);
    // Both buffers are there but hold 32 frames while 64 are asked for; rendering would write past
    // their ends.
    CBuffers shortBuffers(2, kRenderFrames / 2, false);
    EXPECT_EQ(AudioUnitRender(gain.unit, &flags, &ts, 0, kRenderFrames, shortBuffers.list()), paramErr);
    EXPECT_EQ(AudioUnitRender(gain.unit, &flags, nullptr, 0, kRenderFrames, out.list()), paramErr);
    CBuffers halfEmpty(2, kRenderFrames, false);
    // Buffers that are all null ask the unit to supply memory, as OutputBuffersPreparedByTheKit
    // shows. A mix of null and real pointers is refused.
    halfEmpty.list()->mBuffers[1].mData = nullptr;
    EXPECT_EQ(AudioUnitRender(gain.unit, &flags, &ts, 0, kRenderFrames, halfEmpty.list()), paramErr);
    // The refusals came before any processing, not after a partial render.
    EXPECT_EQ(gain.object()->processCalls, 0);

    CUnit uninitialised(GainComponent());
    EXPECT_EQ(AudioUnitRender(uninitialised, &flags, &ts, 0, kRenderFrames, out.list()), kAudioUnitErr_Uninitialized);
}

TEST(AURenderTest, OutputBuffersPreparedByTheKit)
{
    CFedGain gain(4.0f);
    CBuffers out(2, kRenderFrames, false);
    // With every pointer null the unit has to put in buffers of its own, and the caller reads the
    // result through the changed list: 4.0 * 0.5 = 2.0.
    for (UInt32 b = 0; b < 2; ++b)
        out.list()->mBuffers[b].mData = nullptr;
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp ts = TimeStamp(0);
    ASSERT_EQ(AudioUnitRender(gain.unit, &flags, &ts, 0, kRenderFrames, out.list()), noErr);
    for (UInt32 b = 0; b < 2; ++b)
    {
        ASSERT_NE(out.list()->mBuffers[b].mData, nullptr);
        EXPECT_EQ(static_cast<float*>(out.list()->mBuffers[b].mData)[kRenderFrames - 1], 2.0f);
    }
}

// Runs once with the property on and once off. Equal input and output pointers inside the unit
// show that it worked in place. The gain is left at its default, and the input of 1.0 comes out
// unchanged.
TEST(AURenderTest, InPlaceProcessingUsesTheInputBuffers)
{
    for (UInt32 inPlace : {1u, 0u})
    {
        CUnit unit(GainComponent());
        float value = 1.0f;
        SetInputCallback(unit, FillInput, &value);
        ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, &inPlace,
                                       sizeof(inPlace)),
                  noErr);
        ASSERT_EQ(AudioUnitInitialize(unit), noErr);
        CBuffers out(2, kRenderFrames, false);
        AudioUnitRenderActionFlags flags = 0;
        const AudioTimeStamp ts = TimeStamp(0);
        ASSERT_EQ(AudioUnitRender(unit, &flags, &ts, 0, kRenderFrames, out.list()), noErr);
        CTestGain* au = Object<CTestGain>(unit);
        EXPECT_EQ(au->lastInputData == au->lastOutputData, inPlace == 1) << inPlace;
        // The host's buffers get the result either way.
        EXPECT_EQ(out.samples()[0], 1.0f);
    }
}

// With the gain of 0.5 a processed signal would be 1.5, so 3.0 shows that the input was passed
// through. The count of process calls confirms that the processing was skipped.
TEST(AURenderTest, BypassCopiesTheInput)
{
    CFedGain gain(3.0f);
    UInt32 bypass = 1;
    ASSERT_EQ(AudioUnitSetProperty(gain.unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &bypass,
                                   sizeof(bypass)),
              noErr);
    CBuffers out(2, kRenderFrames, false);
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp ts = TimeStamp(0);
    ASSERT_EQ(AudioUnitRender(gain.unit, &flags, &ts, 0, kRenderFrames, out.list()), noErr);
    EXPECT_EQ(out.samples()[5], 3.0f);
    EXPECT_EQ(gain.object()->processCalls, 0);
}

// One render gives two notices, marked as before and after in that order. Removal needs the same
// function and refCon as the registration; the next block then adds none, and the size stays at 2.
TEST(AURenderTest, RenderNotificationsComeBeforeAndAfter)
{
    CFedGain gain(1.0f);
    SRenderNotices notices;
    ASSERT_EQ(AudioUnitAddRenderNotify(gain.unit, RecordNotice, &notices), noErr);
    CBuffers out(2, kRenderFrames, false);
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp ts = TimeStamp(0);
    ASSERT_EQ(AudioUnitRender(gain.unit, &flags, &ts, 0, kRenderFrames, out.list()), noErr);
    ASSERT_EQ(notices.flags.size(), 2u);
    EXPECT_TRUE(notices.flags[0] & kAudioUnitRenderAction_PreRender);
    EXPECT_TRUE(notices.flags[1] & kAudioUnitRenderAction_PostRender);
    ASSERT_EQ(AudioUnitRemoveRenderNotify(gain.unit, RecordNotice, &notices), noErr);
    ts.mSampleTime += kRenderFrames;
    ASSERT_EQ(AudioUnitRender(gain.unit, &flags, &ts, 0, kRenderFrames, out.list()), noErr);
    EXPECT_EQ(notices.flags.size(), 2u);
}

namespace {

// Spoils only the second buffer and still reports success, so the unit can notice the fault only
// by checking the list after the callback returns.
OSStatus DropInputBuffer(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                         AudioBufferList* ioData)
{
    ioData->mBuffers[1].mData = nullptr;
    return noErr;
}

} // namespace

// The failure has to reach the caller of the render, and the unit must not process with a null
// channel.
TEST(AURenderTest, AnInputThatDoesNotFitTheFormatFailsTheRender)
{
    CUnit unit(GainComponent());
    SetInputCallback(unit, DropInputBuffer, nullptr);
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    CBuffers out(2, kRenderFrames, false);
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp ts = TimeStamp(0);
    EXPECT_EQ(AudioUnitRender(unit, &flags, &ts, 0, kRenderFrames, out.list()), paramErr);
    EXPECT_EQ(Object<CTestGain>(unit)->processCalls, 0);
}

// Without a callback or a connection the unit still initialises; the lack of input shows only when
// a render needs it.
TEST(AURenderTest, MissingInputFailsTheRender)
{
    CUnit unit(GainComponent());
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    CBuffers out(2, kRenderFrames, false);
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp ts = TimeStamp(0);
    EXPECT_EQ(AudioUnitRender(unit, &flags, &ts, 0, kRenderFrames, out.list()), kAudioUnitErr_NoConnection);
    // Starts at 0, which is noErr, so the error compared below can only have come from the
    // property. The failed render left it there for a host to read later.
    OSStatus lastError = 0;
    UInt32 size = sizeof(lastError);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0, &lastError,
                                   &size),
              noErr);
    EXPECT_EQ(lastError, kAudioUnitErr_NoConnection);
}

// The VST audio processor with the test plug-in: description, set-up, rendering on the block
// frame, bypass both ways, MIDI both ways, time information and the mended edges (no rendering
// before the first set-up, channel counts raised by the plug-in).

#include "AudioPluginHost/HostedBlockTestSupport.h"
#include "VSTHostTestSupport.h"

#include <DarwinTestHooks.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using HostedBlockTest::CBlockEvents;
using HostedBlockTest::CHostStreams;
using HostedBlockTest::CRecordingTarget;
using HostedBlockTest::MakeBlock;
using Vantry::Audio::VSTHost::CVSTAudioProcessor;
using VSTHostTest::CVSTTestEffect;
using VSTHostTest::CVSTTestTransport;
using VSTHostTest::VSTTestConfig;
using VSTHostTest::VSTTestSetup;
namespace DSP = Vantry::Audio::DSP;

// Returns the frame count of each render call the plug-in has recorded, in call order. The tests
// read from it how the processor cut a host block: a block of 2500 frames at a block size of 1024
// gives 1024, 1024, 452.
std::vector<int> VSTProcessFrames(AEffect* pEffect)
{
    std::vector<int> frames;
    for (int i = 0; i < TestVST2ProcessCount(pEffect); ++i)
        frames.push_back(TestVST2ProcessFrames(pEffect, i));
    return frames;
}

// Sizes the vector from the plug-in's own count and then has the plug-in fill one record per
// index. Besides the bytes and the offset, a record holds the index of the events call that
// brought it, which lets a test tell the slices of a block apart.
std::vector<TestVST2MidiEvent> VSTReceivedMIDI(AEffect* pEffect)
{
    std::vector<TestVST2MidiEvent> events(static_cast<size_t>(TestVST2ReceivedMIDICount(pEffect)));
    for (size_t i = 0; i < events.size(); ++i)
        TestVST2ReceivedMIDI(pEffect, static_cast<int32_t>(i), &events[i]);
    return events;
}

// The channel counts differ, 2 in and 3 out, so that a mix-up of the two directions would show.
// The labels count from zero: the channel at index 1 is "In 1".
TEST(VSTAudioProcessor, DescribesThePluginsChannelsWithItsPinLabels)
{
    TestVST2Config config = VSTTestConfig();
    config.numInputs = 2;
    config.numOutputs = 3;
    config.pinLabels = 1;
    CVSTTestEffect effect(config);
    const DSP::IProcessInfo& info = effect.Processor().GetProcessInfo();
    EXPECT_STREQ(info.GetName(), "Main");
    ASSERT_EQ(info.GetInputInfos().GetCount(), 2);
    ASSERT_EQ(info.GetOutputInfos().GetCount(), 3);
    EXPECT_STREQ(info.GetInputInfos().GetAt(1).GetName(), "In 1");
    EXPECT_STREQ(info.GetOutputInfos().GetAt(2).GetName(), "Out 2");
    EXPECT_EQ(effect.Processor().GetCurrentIOConfiguration().GetOutputInfos().GetCount(), 3);
    // The record is not cleared after construction, so this covers what the processor asks while
    // it is being made: these two questions, in this order and once each.
    EXPECT_EQ(effect.Calls("effCanDo"), (std::vector<std::string>{"effCanDo bypass", "effCanDo receiveVstTimeInfo"}));

    // Without labels the channels keep their own names.
    CVSTTestEffect plain;
    EXPECT_STREQ(plain.Processor().GetProcessInfo().GetInputInfos().GetAt(0).GetName(), "In");
}

// In VST 2 a tail answer of 0 means that the plug-in gives no information and 1 means that it has
// no tail. The processor turns these into -1 and 0, while a real length such as 4410 passes
// through unchanged.
TEST(VSTAudioProcessor, TailSizesAreMapped)
{
    const struct
    {
        intptr_t answer;
        int tail;
    } cases[] = {{0, -1}, {1, 0}, {4410, 4410}};
    for (const auto& c : cases)
    {
        TestVST2Config config = VSTTestConfig();
        config.tailSize = c.answer;
        CVSTTestEffect effect(config);
        EXPECT_EQ(effect.Processor().GetTailSamples(), c.tail) << c.answer;
    }
}

// The delay changes after the processor was made and with no new set-up in between. A processor
// that kept the value read at construction would still answer 0 at the second call.
TEST(VSTAudioProcessor, LatencyIsReadAtEveryCall)
{
    CVSTTestEffect effect;
    EXPECT_EQ(effect.Processor().GetLatencySamples(), 0);
    TestVST2SetInitialDelay(effect.Effect(), 240);
    EXPECT_EQ(effect.Processor().GetLatencySamples(), 240);
}

// A record line holds the opcode, then index, value and float argument; for the speaker
// arrangement it holds type/channels of the inputs and then of the outputs. The order matters:
// rate, block size and arrangement are set while the plug-in is suspended, and the resume comes
// last.
TEST(VSTAudioProcessor, SetupSuspendsConfiguresAndResumes)
{
    CVSTTestEffect effect;
    effect.ClearCalls();
    effect.Processor().Setup(VSTTestSetup(512), 48000.0);
    // The first set-up sends no suspend in front, because the plug-in has not been resumed yet.
    EXPECT_EQ(effect.Calls(), (std::vector<std::string>{"effSetSampleRate 0 0 48000", "effSetBlockSize 0 512 0",
                                  "effSetSpeakerArrangement 1/2 1/2", "effMainsChanged 0 1 0"}));
    effect.ClearCalls();
    effect.Processor().Setup(VSTTestSetup(256), 44100.0);
    // Now the plug-in is running, so the second set-up has to open with a suspend (value 0) before
    // it changes anything and close with a resume (value 1).
    EXPECT_EQ(effect.Calls().front(), "effMainsChanged 0 0 0");
    EXPECT_EQ(effect.Calls().back(), "effMainsChanged 0 1 0");
    EXPECT_EQ(effect.Processor().GetSampleRate(), 44100.0);
    EXPECT_EQ(effect.Processor().GetHostBlockSize(), 256);
}

// The processor remembers whether the plug-in is resumed. Of the five calls only the first Start
// and the Stop after it change that state, so two lines are recorded; the Stop before any Start
// sends nothing.
TEST(VSTAudioProcessor, StartAndStopSendMainsChangedOnlyOnAChange)
{
    CVSTTestEffect effect;
    effect.ClearCalls();
    effect.Processor().Stop();
    effect.Processor().Start();
    effect.Processor().Start();
    effect.Processor().Stop();
    effect.Processor().Stop();
    EXPECT_EQ(effect.Calls(), (std::vector<std::string>{"effMainsChanged 0 1 0", "effMainsChanged 0 0 0"}));
}

// Each line shows arrangement type/channel count. The VST 2 types are -1 for empty, 0 for mono, 1
// for stereo and -2 for user defined, which serves the counts without a type of their own here,
// such as 3 and 10.
TEST(VSTAudioProcessor, SpeakerArrangementsFollowTheChannelCounts)
{
    const struct
    {
        int channels;
        const char* line;
    } cases[] = {{0, "effSetSpeakerArrangement -1/0 -1/0"},
        {1, "effSetSpeakerArrangement 0/1 0/1"},
        {2, "effSetSpeakerArrangement 1/2 1/2"},
        {3, "effSetSpeakerArrangement -2/3 -2/3"},
        {-1, "effSetSpeakerArrangement -2/10 -2/10"}};
    // Ten channels exceed the eight speakers that VstSpeakerArrangement declares, so the case that
    // asks for all channels needs a larger allocation than the plain struct.
    TestVST2Config config = VSTTestConfig();
    config.numInputs = 10;
    config.numOutputs = 10;
    for (const auto& c : cases)
    {
        CVSTTestEffect effect(config);
        effect.Processor().Setup(VSTTestSetup(128, c.channels, c.channels), 48000.0);
        // The plug-in checks every speaker in the room of max(8, channels).
        EXPECT_EQ(effect.Calls("effSetSpeakerArrangement"), std::vector<std::string>{c.line}) << c.channels;
        // A count of -1 asks for all the channels the plug-in has, here 10. Any other count is
        // taken as it is, including 0, which leaves the configuration without channels.
        const int expected = c.channels < 0 ? 10 : c.channels;
        EXPECT_EQ(effect.Processor().GetCurrentIOConfiguration().GetInputInfos().GetCount(), expected);
        EXPECT_EQ(effect.Processor().GetCurrentIOConfiguration().GetOutputInfos().GetCount(), expected);
    }
}

// Going down to one channel and back up to three shows what happens to the names: channel 0 keeps
// "In 0", but channel 1 comes back with an empty name although the plug-in has a label for it.
// Names dropped by a smaller arrangement are not fetched again.
TEST(VSTAudioProcessor, AnAcceptedArrangementKeepsTheNamesAndAddsUnnamedChannels)
{
    TestVST2Config config = VSTTestConfig();
    config.numInputs = 3;
    config.pinLabels = 1;
    CVSTTestEffect effect(config);
    effect.Processor().Setup(VSTTestSetup(128, 1, 1), 48000.0);
    // This reference is used again after the second set-up, so the processor has to update its
    // current configuration in place; replacing the object would leave the reference dangling.
    const DSP::IIOConfiguration& current = effect.Processor().GetCurrentIOConfiguration();
    ASSERT_EQ(current.GetInputInfos().GetCount(), 1);
    EXPECT_STREQ(current.GetInputInfos().GetAt(0).GetName(), "In 0");
    effect.Processor().Setup(VSTTestSetup(128, 3, 2), 48000.0);
    ASSERT_EQ(current.GetInputInfos().GetCount(), 3);
    EXPECT_STREQ(current.GetInputInfos().GetAt(0).GetName(), "In 0");
    EXPECT_STREQ(current.GetInputInfos().GetAt(1).GetName(), "");
    EXPECT_STREQ(current.GetOutputInfos().GetAt(1).GetName(), "");
}

// An answer of 0 is the plug-in's refusal. The processor proposes 1/1 once, tries no second
// arrangement and goes on with the plug-in's full 3 inputs and 4 outputs, so the counts after a
// set-up can differ from those asked for.
TEST(VSTAudioProcessor, ARejectedArrangementKeepsAllChannels)
{
    TestVST2Config config = VSTTestConfig();
    config.numInputs = 3;
    config.numOutputs = 4;
    config.arrangementAnswer = 0;
    CVSTTestEffect effect(config);
    effect.Processor().Setup(VSTTestSetup(128, 1, 1), 48000.0);
    EXPECT_EQ(effect.Calls("effSetSpeakerArrangement"), std::vector<std::string>{"effSetSpeakerArrangement 0/1 0/1"});
    EXPECT_EQ(effect.Processor().GetCurrentIOConfiguration().GetInputInfos().GetCount(), 3);
    EXPECT_EQ(effect.Processor().GetCurrentIOConfiguration().GetOutputInfos().GetCount(), 4);
}

// A maximum of 0 in the set-up means that the host gives none. The plug-in is then promised 1024
// frames, and a longer block has to be cut to keep that promise: 2500 = 1024 + 1024 + 452.
TEST(VSTAudioProcessor, WithoutAMaximumTheBlockSizeIs1024AndLongBlocksGoInSlices)
{
    CVSTTestEffect effect;
    EXPECT_EQ(effect.Processor().GetHostBlockSize(), 1024);
    effect.Processor().Setup(VSTTestSetup(0), 48000.0);
    EXPECT_EQ(effect.Calls("effSetBlockSize"), std::vector<std::string>{"effSetBlockSize 0 1024 0"});
    EXPECT_EQ(effect.Processor().GetHostBlockSize(), 1024);
    CHostStreams in(2, 2500);
    CHostStreams out(2, 2500);
    in.FillRamp(1.0f);
    effect.Processor().Process(MakeBlock(&in, &out, 2500));
    EXPECT_EQ(VSTProcessFrames(effect.Effect()), (std::vector<int>{1024, 1024, 452}));
    // Frames 1023 and 1024 lie on either side of the first cut and 2499 is the last of the short
    // slice, so a slice that read or wrote at the wrong offset would show here.
    for (int k : {0, 1023, 1024, 2499})
        EXPECT_EQ(out.At(1, k), in.At(1, k)) << k;
}

// The questions go through the host callback, as a plug-in would ask them. It has usable answers
// before any set-up, 44100 and 1024, and afterwards follows the latest one.
TEST(VSTAudioProcessor, TheHostCallbackAnswersRateAndBlockSizeOfTheSetup)
{
    CVSTTestEffect effect;
    AEffect* pEffect = effect.Effect();
    EXPECT_EQ(TestVST2CallHost(pEffect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 44100);
    EXPECT_EQ(TestVST2CallHost(pEffect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 1024);
    effect.Processor().Setup(VSTTestSetup(333), 96000.0);
    EXPECT_EQ(TestVST2CallHost(pEffect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 96000);
    EXPECT_EQ(TestVST2CallHost(pEffect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 333);
}

// Mended: a block before the first set-up would render a plug-in that was never resumed, in
// one call of whatever length.
TEST(VSTAudioProcessor, BeforeTheFirstSetupABlockIsSilentAndThePluginIsLeftAlone)
{
    CVSTTestEffect effect;
    CHostStreams in(2, 3000);
    // The third argument spaces the samples of a channel two floats apart, so every second float
    // in memory belongs to no sample.
    CHostStreams out(2, 3000, 2);
    in.FillRamp(1.0f);
    // The outputs start with other values, so the zeros below prove that the processor wrote
    // silence and did not merely return.
    out.FillRamp(5.0f);
    effect.Processor().Process(MakeBlock(&in, &out, 3000));
    EXPECT_EQ(TestVST2ProcessCount(effect.Effect()), 0);
    for (int k : {0, 1500, 2999})
        EXPECT_EQ(out.At(0, k), 0.0f) << k;
    // The float between the first two samples still holds the gap marker: silencing honours the
    // stride and does not clear the memory as one run.
    EXPECT_EQ(out.Memory(0)[1], HostedBlockTest::kGap);
    EXPECT_EQ(effect.Processor().GetSilencedBlockCount(), 1);

    // The same block is rendered once a set-up has been made. It goes in a single call because the
    // maximum is 3000, and the suspended count of 0 shows that the resume came before it.
    effect.Processor().Setup(VSTTestSetup(3000), 48000.0);
    effect.Processor().Process(MakeBlock(&in, &out, 3000));
    EXPECT_EQ(TestVST2ProcessCount(effect.Effect()), 1);
    EXPECT_EQ(TestVST2SuspendedProcessCount(effect.Effect()), 0);
    EXPECT_EQ(out.At(1, 2999), in.At(1, 2999));
}

// A plug-in that only offers the accumulating process is not called through a null pointer.
TEST(VSTAudioProcessor, APluginWithoutProcessReplacingLeavesTheOutputsSilent)
{
    TestVST2Config config = VSTTestConfig();
    // With no flags the test plug-in leaves processReplacing null, which the assertion below
    // confirms before the test relies on it.
    config.flags = 0;
    CVSTTestEffect effect(config);
    ASSERT_EQ(effect.Effect()->processReplacing, nullptr);
    effect.Processor().Setup(VSTTestSetup(64), 48000.0);
    CHostStreams in(2, 64);
    CHostStreams out(2, 64);
    in.FillRamp(1.0f);
    out.FillRamp(5.0f);
    effect.Processor().Process(MakeBlock(&in, &out, 64));
    // The whole buffers are compared, since the ramp written into them beforehand must be gone
    // from all 64 frames.
    EXPECT_EQ(out.Memory(0), std::vector<float>(64, 0.0f));
    EXPECT_EQ(out.Memory(1), std::vector<float>(64, 0.0f));
}

// The plug-in has three parameters, 0 to 2, so the indices -1 and 3 are dropped before they reach
// it. A value set from this side is not reported back as automation, which would send the host its
// own change again.
TEST(VSTAudioProcessor, ParameterValuesGoStraightToThePlugin)
{
    CVSTTestEffect effect;
    effect.ClearCalls();
    effect.Processor().SetParamValue(-1, 0.5);
    effect.Processor().SetParamValue(3, 0.5);
    effect.Processor().SetParamValue(1, 0.5);
    EXPECT_EQ(effect.Calls(), std::vector<std::string>{"setParameter 1 0.5"});
    EXPECT_EQ(effect.Host().Count(audioMasterAutomate), 0);
    // The different views share their objects: both getters return one collection, and the
    // constant view hands out the same parameter objects, not copies.
    EXPECT_EQ(&effect.Processor().GetParams(), &effect.Processor().GetVSTParams());
    EXPECT_EQ(effect.Processor().GetConstParams().GetCount(), 3);
    EXPECT_EQ(&effect.Processor().GetConstParams().GetAt(2), &effect.Processor().GetParams().GetAt(2));
}

// When the plug-in says it can bypass, the processor only passes the state on with effSetBypass
// and offers no bypass event. It must keep calling the plug-in, which now does the bypassing
// itself; the gain of 2 in the output shows that the audio still runs through it.
TEST(VSTAudioProcessor, APluginThatBypassesItselfIsToldAndKeepsRendering)
{
    TestVST2Config config = VSTTestConfig();
    config.canDoBypass = 1;
    config.gain = 2.0f;
    CVSTTestEffect effect(config);
    EXPECT_EQ(effect.Processor().GetBypassEvent(), nullptr);
    effect.Processor().Setup(VSTTestSetup(64), 48000.0);
    effect.ClearCalls();
    effect.Processor().SetBypass(true);
    EXPECT_TRUE(effect.Processor().IsBypassed());
    EXPECT_EQ(effect.Calls(), std::vector<std::string>{"effSetBypass 0 1 0"});
    CHostStreams in(2, 64);
    CHostStreams out(2, 64);
    in.FillRamp(1.0f);
    effect.Processor().Process(MakeBlock(&in, &out, 64));
    effect.Processor().Process(MakeBlock(&in, &out, 64));
    EXPECT_EQ(TestVST2ProcessCount(effect.Effect()), 2);
    EXPECT_EQ(out.At(0, 10), 2.0f * in.At(0, 10));
    effect.Processor().SetBypass(false);
    EXPECT_EQ(effect.Calls().back(), "effSetBypass 0 0 0");
}

// Here the processor does the bypassing. It sends no effSetBypass, stops calling the plug-in and
// delays the input by the plug-in's latency, so that the signal stays in time with other tracks.
// The gain of 2 would show up in the output if the plug-in were still rendering.
TEST(VSTAudioProcessor, APluginThatCannotBypassIsNotRenderedAndTheInputComesOutDelayed)
{
    TestVST2Config config = VSTTestConfig();
    config.initialDelay = 100;
    config.gain = 2.0f;
    CVSTTestEffect effect(config);
    Vantry::Core::IEventProvider* pEvent = effect.Processor().GetBypassEvent();
    ASSERT_NE(pEvent, nullptr);
    VSTHostTest::CVSTEventCounter listener(*pEvent);
    effect.Processor().Setup(VSTTestSetup(64), 48000.0);
    effect.Processor().SetBypass(true);
    // Setting the same state again raises no second event; listeners hear of changes only.
    effect.Processor().SetBypass(true);
    EXPECT_EQ(listener.Count(), 1);
    EXPECT_EQ(effect.Calls("effSetBypass").size(), 0u);

    CHostStreams in(2, 64);
    CHostStreams out(2, 64);
    std::vector<float> output;
    for (int block = 0; block < 3; ++block)
    {
        in.FillRamp(0.0f);
        // The input is a single 1 at the very first frame of three blocks, 192 frames in all. With
        // a delay of 100 it has to come out at frame 100, which is frame 36 of the second block,
        // so the delay line must carry samples across block borders.
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 64; ++k)
                in.At(c, k) = block == 0 && k == 0 ? 1.0f : 0.0f;
        effect.Processor().Process(MakeBlock(&in, &out, 64));
        for (int k = 0; k < 64; ++k)
            output.push_back(out.At(1, k));
    }
    EXPECT_EQ(TestVST2ProcessCount(effect.Effect()), 0);
    for (size_t k = 0; k < output.size(); ++k)
        EXPECT_EQ(output[k], k == 100 ? 1.0f : 0.0f) << k;

    // Leaving bypass is the second change for the listener, and the next block goes to the plug-in
    // again.
    effect.Processor().SetBypass(false);
    EXPECT_EQ(listener.Count(), 2);
    effect.Processor().Process(MakeBlock(&in, &out, 64));
    EXPECT_EQ(TestVST2ProcessCount(effect.Effect()), 1);
}

// Without a maximum the 3000 frames go in slices of 1024, 1024 and 952. Each event is sent just
// ahead of the slice it falls in, with its time counted from the start of that slice.
TEST(VSTAudioProcessor, MIDIInputGoesToThePluginBeforeItsSlice)
{
    CVSTTestEffect effect;
    effect.Processor().Setup(VSTTestSetup(0), 48000.0);
    CBlockEvents events;
    events.Add(10.0, 0x90, 0x3C);
    events.Add(1500.0, 0x80, 0x3C);
    // A two-byte message: the unused bytes are zero.
    events.Add(2000.0, 0xC0, 0x05, 2);
    CHostStreams in(2, 3000);
    CHostStreams out(2, 3000);
    DSP::ProcessBlock block = MakeBlock(&in, &out, 3000);
    block.pMIDIInput = &events.Get();
    effect.Processor().Process(block);
    const std::vector<TestVST2MidiEvent> received = VSTReceivedMIDI(effect.Effect());
    ASSERT_EQ(received.size(), 3u);
    // The third slice holds no event and gets no call, so three slices make only two event calls.
    EXPECT_EQ(TestVST2ProcessEventsCount(effect.Effect()), 2);
    const struct
    {
        int call;
        int deltaFrames;
        // The offsets follow from the slice start: 1500 - 1024 = 476 and 2000 - 1024 = 976, both
        // in the second call.
        unsigned char bytes[4];
    } expected[] = {{0, 10, {0x90, 0x3C, 0, 0}}, {1, 476, {0x80, 0x3C, 0, 0}}, {1, 976, {0xC0, 0x05, 0, 0}}};
    for (size_t i = 0; i < received.size(); ++i)
    {
        EXPECT_EQ(received[i].type, kVstMidiType) << i;
        EXPECT_EQ(received[i].call, expected[i].call) << i;
        EXPECT_EQ(received[i].deltaFrames, expected[i].deltaFrames) << i;
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(received[i].bytes[b], expected[i].bytes[b]) << i << " byte " << b;
    }
}

// The block fits one slice, so its events go in one call, and that call is limited to 2048. The
// 952 beyond the limit do not follow in a further call for this block.
TEST(VSTAudioProcessor, ABlockWithMoreThan2048EventsSends2048)
{
    CVSTTestEffect effect;
    effect.Processor().Setup(VSTTestSetup(512), 48000.0);
    CBlockEvents events;
    for (int i = 0; i < 3000; ++i)
        events.Add(i % 512, 0x90, static_cast<unsigned char>(i % 128));
    CHostStreams in(2, 512);
    CHostStreams out(2, 512);
    DSP::ProcessBlock block = MakeBlock(&in, &out, 512);
    block.pMIDIInput = &events.Get();
    effect.Processor().Process(block);
    EXPECT_EQ(TestVST2ProcessEventsCount(effect.Effect()), 1);
    EXPECT_EQ(TestVST2ReceivedMIDICount(effect.Effect()), 2048);
}

// Events that the plug-in sends during its process call go straight to the block's target, one
// call per event and with their frame offsets kept. The sysex type between the two MIDI events
// checks that an ignored event does not end the walk through the list.
TEST(VSTAudioProcessor, MIDIFromInsideTheRenderReachesTheBlocksTarget)
{
    CVSTTestEffect effect;
    effect.Processor().Setup(VSTTestSetup(256), 48000.0);
    const TestVST2MidiEvent sent[] = {
        {kVstMidiType, 5, {0x90, 0x40, 0x7F, 0}, 0}, {kVstSysExType, 6, {0xF0, 0, 0, 0}, 0},
        {kVstMidiType, 7, {0x80, 0x40, 0, 0}, 0}};
    TestVST2SetOutputMIDI(effect.Effect(), sent, 3);
    TestVST2SetProcessRequests(effect.Effect(), kTestVST2SendMIDIOnce);
    CRecordingTarget target;
    CHostStreams in(2, 256);
    CHostStreams out(2, 256);
    DSP::ProcessBlock block = MakeBlock(&in, &out, 256);
    block.pMIDIOutput = &target;
    effect.Processor().Process(block);
    // The sysex-type event is ignored and the answer is still true.
    EXPECT_EQ(TestVST2LastSendAnswer(effect.Effect()), 1);
    const std::vector<HostedBlockTest::SSeenEvent> seen = target.Events();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(target.SingleCalls(), 2);
    EXPECT_EQ(seen[0].status, 0x90);
    EXPECT_EQ(seen[0].size, 3);
    EXPECT_EQ(seen[0].time, 5.0);
    EXPECT_EQ(seen[1].status, 0x80);
    EXPECT_EQ(seen[1].time, 7.0);
}

// Outside a render there is no target to write to, so the events wait in the processor until the
// next block and are then handed over in one vector call, in the order sent. The call counts tell
// this path from the direct one.
TEST(VSTAudioProcessor, MIDIFromThePluginsThreadReachesTheNextBlockInOneCall)
{
    CVSTTestEffect effect;
    effect.Processor().Setup(VSTTestSetup(256), 48000.0);
    const TestVST2MidiEvent sent[] = {{kVstMidiType, 0, {0x90, 0x40, 0x7F, 0}, 0},
        {kVstMidiType, 1, {0x91, 0x41, 0x7F, 0}, 0}, {kVstMidiType, 2, {0x92, 0x42, 0x7F, 0}, 0}};
    TestVST2SetOutputMIDI(effect.Effect(), sent, 3);
    EXPECT_EQ(TestVST2SendMIDIFromThread(effect.Effect()), 1);
    CRecordingTarget target;
    CHostStreams in(2, 256);
    CHostStreams out(2, 256);
    DSP::ProcessBlock block = MakeBlock(&in, &out, 256);
    block.pMIDIOutput = &target;
    effect.Processor().Process(block);
    EXPECT_EQ(target.VectorCalls(), 1);
    EXPECT_EQ(target.SingleCalls(), 0);
    ASSERT_EQ(target.Count(), 3u);
    EXPECT_EQ(target.Events()[2].status, 0x92);
}

// The lists are handed in directly, without the plug-in. A null list and counts of 0 or below are
// refused; in an accepted list the null entries are skipped, so the three entries yield one event.
TEST(VSTAudioProcessor, EventListsFromThePluginAreCheckedBeforeUse)
{
    CVSTTestEffect effect;
    CVSTAudioProcessor& processor = effect.Processor();
    EXPECT_FALSE(processor.ReceiveEvents(nullptr));
    VstMidiEvent midi{};
    midi.type = kVstMidiType;
    midi.byteSize = sizeof(VstMidiEvent);
    midi.midiData[0] = static_cast<char>(0x90);
    // This has the layout of VstEvents, whose own array is declared with two entries, and adds
    // room for a third. The members must keep their order and types, since the struct is cast to
    // VstEvents.
    struct
    {
        int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[3];
    } list{0, 0, {nullptr, reinterpret_cast<VstEvent*>(&midi), nullptr}};
    EXPECT_FALSE(processor.ReceiveEvents(reinterpret_cast<VstEvents*>(&list)));
    list.numEvents = -4;
    EXPECT_FALSE(processor.ReceiveEvents(reinterpret_cast<VstEvents*>(&list)));
    list.numEvents = 3;
    EXPECT_TRUE(processor.ReceiveEvents(reinterpret_cast<VstEvents*>(&list)));
    // The event was received before the first set-up and still reaches the first block after it,
    // so a set-up must not empty the queue.
    effect.Processor().Setup(VSTTestSetup(64), 48000.0);
    CRecordingTarget target;
    CHostStreams out(2, 64);
    DSP::ProcessBlock block = MakeBlock(nullptr, &out, 64);
    block.pMIDIOutput = &target;
    processor.Process(block);
    EXPECT_EQ(target.Count(), 1u);
}

// The record has usable values before any block. Tempo and time signature are filled in, but their
// valid flags stay off because no host supplied them.
TEST(VSTAudioProcessor, TheTimeInformationStartsWithDefaults)
{
    CVSTTestEffect effect;
    const VstTimeInfo* pInfo = effect.Processor().GetTimeInfo();
    EXPECT_EQ(pInfo->tempo, 100.0);
    EXPECT_EQ(pInfo->timeSigNumerator, 4);
    EXPECT_EQ(pInfo->timeSigDenominator, 4);
    EXPECT_EQ(pInfo->ppqPos, 0.0);
    EXPECT_EQ(pInfo->sampleRate, 44100.0);
    EXPECT_EQ(pInfo->flags, kVstNanosValid | kVstPpqPosValid | kVstBarsValid);

    // Blocks without host information give the same.
    TestVST2Config config = VSTTestConfig();
    config.canDoReceiveTimeInfo = 1;
    CVSTTestEffect wanting(config);
    wanting.Processor().Setup(VSTTestSetup(64), 48000.0);
    CHostStreams out(2, 64);
    for (int block = 0; block < 2; ++block)
        wanting.Processor().Process(MakeBlock(nullptr, &out, 64));
    const VstTimeInfo& info = *wanting.Processor().GetTimeInfo();
    EXPECT_EQ(info.tempo, 100.0);
    EXPECT_EQ(info.timeSigNumerator, 4);
    EXPECT_EQ(info.timeSigDenominator, 4);
    EXPECT_EQ(info.ppqPos, 0.0);
    // The sample rate is the one field here that differs from the initial record, as it comes from
    // the set-up and not from the transport.
    EXPECT_EQ(info.sampleRate, 48000.0);
    EXPECT_EQ(info.flags, kVstNanosValid | kVstPpqPosValid | kVstBarsValid);
}

// Filling the record is skipped until the plug-in shows interest, either by its receiveVstTimeInfo
// answer or by asking. A plug-in that only asks therefore gets the old record once: tempo 100 at
// the first question and 140 after the next block.
TEST(VSTAudioProcessor, TheTimeInformationIsLeftAloneUntilThePluginWantsIt)
{
    CVSTTestEffect effect;
    effect.Processor().Setup(VSTTestSetup(64), 48000.0);
    CVSTTestTransport transport;
    transport.tempo = 140.0;
    CHostStreams out(2, 64);
    DSP::ProcessBlock block = MakeBlock(nullptr, &out, 64);
    block.pTransportInfo = &transport;
    effect.Processor().Process(block);
    // This check has to come before the first GetTimeInfo, because that call itself turns the wish
    // on.
    EXPECT_FALSE(effect.Processor().WantsTimeInfo());
    // Asking for the time does not rewrite the record; the next block does.
    EXPECT_EQ(effect.Processor().GetTimeInfo()->tempo, 100.0);
    EXPECT_TRUE(effect.Processor().WantsTimeInfo());
    effect.Processor().Process(block);
    EXPECT_EQ(effect.Processor().GetTimeInfo()->tempo, 140.0);
    EXPECT_EQ(effect.Processor().GetTimeInfo()->sampleRate, 48000.0);
}

TEST(VSTAudioProcessor, ThePluginGetsTheHostsTransport)
{
    TestVST2Config config = VSTTestConfig();
    config.canDoReceiveTimeInfo = 1;
    CVSTTestEffect effect(config);
    // The clock is driven by the test: 2000 ticks at a timebase of 3/2 are the 3000 nanoseconds
    // expected below.
    DarwinDrivenClockScope clock(2000, 3, 2);
    effect.Processor().Setup(VSTTestSetup(64), 48000.0);
    // The plug-in asks for the time from inside its process call, so the checks below see what it
    // is given during the render, not what the record holds later.
    TestVST2SetProcessRequests(effect.Effect(), kTestVST2AskTime);
    CVSTTestTransport transport;
    transport.tempo = 90.0;
    transport.numerator = 6;
    transport.denominator = 8;
    transport.samplePosition = 96000;
    transport.beat = 3.0;
    transport.barStart = 2.0;
    transport.playing = true;
    transport.cycling = true;
    transport.cycleStart = 4.0;
    transport.cycleEnd = 8.0;
    transport.smpteCode = 2;
    transport.smpteFrames = 12.5;
    CHostStreams out(2, 64);
    DSP::ProcessBlock block = MakeBlock(nullptr, &out, 64);
    block.pTransportInfo = &transport;
    effect.Processor().Process(block);
    VstTimeInfo info{};
    ASSERT_TRUE(TestVST2LastTimeInfo(effect.Effect(), &info));
    EXPECT_EQ(info.samplePos, 96000.0);
    EXPECT_EQ(info.sampleRate, 48000.0);
    EXPECT_EQ(info.nanoSeconds, 3000.0);
    EXPECT_EQ(info.ppqPos, 3.0);
    EXPECT_EQ(info.tempo, 90.0);
    EXPECT_EQ(info.barStartPos, 2.0);
    EXPECT_EQ(info.cycleStartPos, 4.0);
    EXPECT_EQ(info.cycleEndPos, 8.0);
    EXPECT_EQ(info.timeSigNumerator, 6);
    EXPECT_EQ(info.timeSigDenominator, 8);
    // VST 2 counts the SMPTE offset in subframes of 1/80 frame: 12.5 * 80 = 1000.
    EXPECT_EQ(info.smpteOffset, 1000);
    EXPECT_EQ(info.smpteFrameRate, kVstSmpte25fps);
    // The changed flag is set because playing starts with this block. The other flags are there
    // because the transport supplies every one of these values.
    EXPECT_EQ(info.flags,
        kVstTransportChanged | kVstTransportPlaying | kVstTransportCycleActive | kVstNanosValid | kVstPpqPosValid |
            kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid | kVstSmpteValid);

    // The second playing block reports no change; a block without host information keeps the
    // transport bits and gives the defaults.
    effect.Processor().Process(block);
    ASSERT_TRUE(TestVST2LastTimeInfo(effect.Effect(), &info));
    EXPECT_EQ(info.flags & kVstTransportChanged, 0);
    EXPECT_NE(info.flags & kVstTransportPlaying, 0);
    block.pTransportInfo = nullptr;
    effect.Processor().Process(block);
    ASSERT_TRUE(TestVST2LastTimeInfo(effect.Effect(), &info));
    EXPECT_EQ(info.tempo, 100.0);
    EXPECT_EQ(info.ppqPos, 0.0);
    EXPECT_EQ(info.timeSigNumerator, 4);
    // The cycle and SMPTE bits stay along with the playing bit, while the tempo and time signature
    // bits go: their fields now hold defaults, not values from the host.
    EXPECT_EQ(info.flags, kVstTransportPlaying | kVstTransportCycleActive | kVstCyclePosValid | kVstSmpteValid |
            kVstNanosValid | kVstPpqPosValid | kVstBarsValid);
}

// A tempo of 0 and a signature of 0/0 count as not supplied, since a plug-in could end up dividing
// by them. The defaults take their place and their valid flags stay off. Recording without playing
// also sets the changed flag.
TEST(VSTAudioProcessor, AHostTempoOfZeroAndNoTimeSignatureGiveTheDefaults)
{
    TestVST2Config config = VSTTestConfig();
    config.canDoReceiveTimeInfo = 1;
    CVSTTestEffect effect(config);
    effect.Processor().Setup(VSTTestSetup(64), 48000.0);
    CVSTTestTransport transport;
    transport.tempo = 0.0;
    transport.numerator = 0;
    transport.denominator = 0;
    transport.recording = true;
    CHostStreams out(2, 64);
    DSP::ProcessBlock block = MakeBlock(nullptr, &out, 64);
    block.pTransportInfo = &transport;
    effect.Processor().Process(block);
    const VstTimeInfo& info = *effect.Processor().GetTimeInfo();
    EXPECT_EQ(info.tempo, 100.0);
    EXPECT_EQ(info.timeSigNumerator, 4);
    EXPECT_EQ(info.timeSigDenominator, 4);
    EXPECT_EQ(info.flags, kVstTransportChanged | kVstTransportRecording | kVstNanosValid | kVstPpqPosValid |
            kVstBarsValid);
}

TEST(VSTAudioProcessor, SMPTEFrameRatesAreMapped)
{
    TestVST2Config config = VSTTestConfig();
    config.canDoReceiveTimeInfo = 1;
    CVSTTestEffect effect(config);
    effect.Processor().Setup(VSTTestSetup(64), 48000.0);
    // The index is the host's frame rate code. Codes 1 to 10 have a VST counterpart; 0 and 11 lie
    // just outside and give 0.
    const int32_t expected[] = {0, kVstSmpte24fps, kVstSmpte25fps, kVstSmpte2997fps, kVstSmpte2997dfps,
        kVstSmpte30fps, kVstSmpte30dfps, kVstSmpte239fps, kVstSmpte249fps, kVstSmpte599fps, kVstSmpte60fps, 0};
    CVSTTestTransport transport;
    CHostStreams out(2, 64);
    DSP::ProcessBlock block = MakeBlock(nullptr, &out, 64);
    block.pTransportInfo = &transport;
    for (int code = 0; code < 12; ++code)
    {
        transport.smpteCode = code;
        effect.Processor().Process(block);
        const VstTimeInfo& info = *effect.Processor().GetTimeInfo();
        EXPECT_EQ(info.smpteFrameRate, expected[code]) << code;
        // The flag has to be checked too, because kVstSmpte24fps is itself 0: by the rate alone,
        // code 1 could not be told from a code without a counterpart.
        EXPECT_EQ((info.flags & kVstSmpteValid) != 0, code >= 1 && code <= 10) << code;
    }
    // An offset beyond the field's range is not converted.
    transport.smpteFrames = 1e30;
    effect.Processor().Process(block);
    EXPECT_EQ(effect.Processor().GetTimeInfo()->smpteOffset, 0);
}

// Mended: the plug-in raising its channel counts used to reallocate on the audio thread.
TEST(VSTAudioProcessor, ChannelsThePluginAddsAreServedWithinTheRoomAndBeyondItAfterTheNextSetup)
{
    TestVST2Config config = VSTTestConfig();
    config.gain = 2.0f;
    CVSTTestEffect effect(config);
    CVSTAudioProcessor& processor = effect.Processor();
    processor.Setup(VSTTestSetup(128), 48000.0);
    // The set-up reserves room for at least eight channels each way although the plug-in has
    // fewer, so that a few more can be served without allocating during a render.
    EXPECT_EQ(processor.GetInputRoom(), 8);
    EXPECT_EQ(processor.GetOutputRoom(), 8);
    CHostStreams in(3, 128);
    CHostStreams out(4, 128);
    in.FillRamp(1.0f);
    out.FillRamp(9.0f);
    // 3 inputs and 4 outputs fit in the room of 8, so the next block is rendered with them and
    // without a new set-up. The fourth output has no input to match and comes out as 0, not as the
    // 9 it was filled with.
    TestVST2SetChannels(effect.Effect(), 3, 4);
    processor.Process(MakeBlock(&in, &out, 128));
    EXPECT_EQ(TestVST2ProcessCount(effect.Effect()), 1);
    EXPECT_EQ(out.At(2, 5), 2.0f * in.At(2, 5));
    EXPECT_EQ(out.At(3, 5), 0.0f);

    // Nine inputs exceed the room of 8. The plug-in would read past the prepared pointers, so it
    // is not called: the process count stays at 1, the block is silent and the overflow is
    // counted.
    TestVST2SetChannels(effect.Effect(), 9, 2);
    out.FillRamp(9.0f);
    processor.Process(MakeBlock(&in, &out, 128));
    EXPECT_EQ(TestVST2ProcessCount(effect.Effect()), 1);
    EXPECT_EQ(processor.GetChannelOverflowCount(), 1);
    EXPECT_EQ(out.At(0, 5), 0.0f);

    // A set-up may allocate, so this is where the room grows to 9. The plug-in is then called
    // again although the host block brings only three of its nine inputs.
    processor.Setup(VSTTestSetup(128), 48000.0);
    EXPECT_EQ(processor.GetInputRoom(), 9);
    processor.Process(MakeBlock(&in, &out, 128));
    EXPECT_EQ(TestVST2ProcessCount(effect.Effect()), 2);
    EXPECT_EQ(out.At(1, 5), 2.0f * in.At(1, 5));
}

} // namespace

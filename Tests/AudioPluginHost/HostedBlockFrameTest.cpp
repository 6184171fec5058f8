// The hosted block frame: set-up, slicing, how streams are lent or copied, the bypass through
// the delay lines, the order of the steps and MIDI input per slice.

#include "HostedBlockHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using HostedBlockTest::CBlockEvents;
using HostedBlockTest::CHostStreams;
using HostedBlockTest::CRecordingHooks;
using HostedBlockTest::kGap;
using HostedBlockTest::MakeBlock;
using Vantry::Audio::PluginHost::CHostedBlockFrame;

std::vector<int> FrameSliceLengths(const CRecordingHooks& hooks)
{
    std::vector<int> lengths;
    for (const auto& slice : hooks.slices)
        lengths.push_back(slice.length);
    return lengths;
}

struct SFrameFixture : public ::testing::Test
{
    // The frame refers to the hooks, so they have to be declared first: made before the frame and
    // destroyed after it.
    CRecordingHooks hooks;
    CHostedBlockFrame frame{hooks, true};
};

using HostedBlockFrame = SFrameFixture;

TEST_F(HostedBlockFrame, SetupClampsTheMaximumAndSizesForTheSlice)
{
    // A maximum of 0 or less is stored as 0, meaning none was given, and the plug-in is then
    // prepared for slices of 1024. Otherwise the maximum itself is the slice length.
    const struct
    {
        int maxBlockSize;
        int stored;
        int pluginBlockSize;
    } cases[] = {{512, 512, 512}, {0, 0, 1024}, {-5, 0, 1024}, {4096, 4096, 4096}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(frame.Setup(c.maxBlockSize, 2, 3, 100), c.pluginBlockSize) << c.maxBlockSize;
        EXPECT_EQ(frame.GetMaxBlockSize(), c.stored) << c.maxBlockSize;
        EXPECT_EQ(frame.GetSliceLength(), c.pluginBlockSize) << c.maxBlockSize;
    }
    EXPECT_EQ(frame.GetInputCount(), 2);
    EXPECT_EQ(frame.GetOutputCount(), 3);
    // In this set-up the delay lines have 2 channels like the inputs, not 3 like the outputs.
    EXPECT_EQ(frame.GetDelayLines().GetChannelCount(), 2);
    EXPECT_EQ(frame.GetDelayLines().GetMaxDelay(), 100);
}

TEST_F(HostedBlockFrame, ALongBlockWithoutAMaximumGoesInSlicesOf1024)
{
    frame.Setup(0, 2, 2, 0);
    CHostStreams in(2, 3000);
    CHostStreams out(2, 3000);
    in.FillRamp(1.0f);
    EXPECT_TRUE(frame.Process(MakeBlock(&in, &out, 3000)));
    EXPECT_EQ(FrameSliceLengths(hooks), (std::vector<int>{1024, 1024, 952}));
    int start = 0;
    for (const auto& slice : hooks.slices)
    {
        for (int c = 0; c < 2; ++c)
        {
            // Streams without gaps are lent, not copied: the plug-in gets pointers into the host's
            // memory, moved on by the samples already rendered, here 0, 1024 and 2048.
            EXPECT_EQ(slice.inputs[static_cast<size_t>(c)], in.Memory(c).data() + start) << start;
            EXPECT_EQ(slice.outputs[static_cast<size_t>(c)], out.Memory(c).data() + start) << start;
        }
        start += slice.length;
    }
    // The recording hooks render 2 * x + 1, so an output tells which input it was made from. The
    // samples lie at both ends and on both sides of the first slice border.
    for (int k : {0, 1023, 1024, 2999})
        EXPECT_EQ(out.At(1, k), 2.0f * in.At(1, k) + 1.0f) << k;
}

// A longer block than the set-up maximum must not overrun what the plug-in prepared for.
TEST_F(HostedBlockFrame, ABlockLongerThanTheSetUpMaximumGoesInSlicesOfThatMaximum)
{
    // 1300 samples make 512 + 512 + 276. The stride of 2 sends them through the frame's own
    // streams, which must hold a slice as well.
    frame.Setup(512, 1, 1, 0);
    CHostStreams in(1, 1300, 2);
    CHostStreams out(1, 1300, 2);
    in.FillRamp(1.0f);
    frame.Process(MakeBlock(&in, &out, 1300));
    EXPECT_EQ(FrameSliceLengths(hooks), (std::vector<int>{512, 512, 276}));
    for (int k = 0; k < 1300; ++k)
        ASSERT_EQ(out.At(0, k), 2.0f * in.At(0, k) + 1.0f) << k;
    hooks.slices.clear();
    // A block shorter than the maximum goes as one slice of its own length and is not filled up to
    // 512.
    frame.Process(MakeBlock(&in, &out, 300));
    EXPECT_EQ(FrameSliceLengths(hooks), (std::vector<int>{300}));
}

TEST_F(HostedBlockFrame, StridedStreamsAreCopiedInBeforeAndBackAfterTheRendering)
{
    frame.Setup(0, 2, 2, 0);
    CHostStreams in(2, 3000, 2);
    CHostStreams out(2, 3000, 2);
    in.FillRamp(1.0f);
    frame.Process(MakeBlock(&in, &out, 3000));
    ASSERT_EQ(hooks.slices.size(), 3u);
    for (const auto& slice : hooks.slices)
    {
        for (int c = 0; c < 2; ++c)
        {
            const float* pInput = slice.inputs[static_cast<size_t>(c)];
            const std::vector<float>& memory = in.Memory(c);
            // The plug-in expects samples without gaps, so a strided input has to be copied and
            // its pointer must lie outside the host's memory.
            EXPECT_FALSE(pInput >= memory.data() && pInput < memory.data() + memory.size());
        }
    }
    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < 3000; ++k)
        {
            // The hooks join the slices' inputs, so k counts through the whole block and a slice
            // copied from the wrong place shows.
            ASSERT_EQ(hooks.inputsSeen[static_cast<size_t>(c)][static_cast<size_t>(k)], in.At(c, k)) << c << " " << k;
            ASSERT_EQ(out.At(c, k), 2.0f * in.At(c, k) + 1.0f) << c << " " << k;
            ASSERT_EQ(out.Memory(c)[static_cast<size_t>(2 * k + 1)], kGap) << c << " " << k;
        }
    }
}

TEST_F(HostedBlockFrame, OneInputStreamFeedsEveryInputOfThePlugin)
{
    frame.Setup(0, 2, 2, 0);
    CHostStreams in(1, 256);
    CHostStreams out(2, 256);
    in.FillRamp(3.0f);
    frame.Process(MakeBlock(&in, &out, 256));
    ASSERT_EQ(hooks.inputsSeen.size(), 2u);
    // The first input still gets the host's own memory, even though the same stream serves the
    // second input too.
    EXPECT_EQ(hooks.slices[0].inputs[0], in.Memory(0).data());
    EXPECT_EQ(hooks.inputsSeen[1], hooks.inputsSeen[0]);
    EXPECT_EQ(out.At(1, 100), 2.0f * in.At(0, 100) + 1.0f);
}

TEST_F(HostedBlockFrame, MissingInputStreamsGiveSilence)
{
    frame.Setup(0, 3, 3, 0);
    // The stride of 2 makes the first block go through the frame's own streams, which leaves old
    // samples there. Without clearing, the second block would pass them to the third input.
    CHostStreams full(3, 64, 2);
    CHostStreams two(2, 64);
    CHostStreams out(3, 64);
    full.FillRamp(1.0f);
    two.FillRamp(1.0f);
    // The own streams hold samples of the first block when the second one comes.
    frame.Process(MakeBlock(&full, &out, 64));
    // The hooks add to what they have seen, so the first block has to be taken out before the next
    // one is checked.
    hooks.inputsSeen.clear();
    frame.Process(MakeBlock(&two, &out, 64));
    EXPECT_EQ(hooks.inputsSeen[2], std::vector<float>(64, 0.0f));
    // The plug-in renders its silent channel like the others: 2 * 0 + 1.
    EXPECT_EQ(out.At(2, 10), 1.0f);
    hooks.inputsSeen.clear();
    frame.Process(MakeBlock(nullptr, &out, 64));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(hooks.inputsSeen[static_cast<size_t>(c)], std::vector<float>(64, 0.0f)) << c;
}

TEST_F(HostedBlockFrame, ChannelsChangeWithinTheReservedRoomAndNotBeyondIt)
{
    // The room is reserved before the set-up, which then makes space for 4 inputs and 5 outputs
    // while using 2 of each.
    frame.ReserveChannels(4, 5);
    frame.Setup(256, 2, 2, 0);
    EXPECT_EQ(frame.GetInputRoom(), 4);
    EXPECT_EQ(frame.GetOutputRoom(), 5);
    ASSERT_TRUE(frame.SetChannelsWithinRoom(3, 5));
    EXPECT_EQ(frame.GetInputCount(), 3);
    EXPECT_EQ(frame.GetOutputCount(), 5);
    // One channel too many on either side refuses the whole change, so the side that would have
    // fitted keeps its count too.
    EXPECT_FALSE(frame.SetChannelsWithinRoom(5, 2));
    EXPECT_FALSE(frame.SetChannelsWithinRoom(2, 6));
    EXPECT_EQ(frame.GetInputCount(), 3);
    EXPECT_EQ(frame.GetOutputCount(), 5);

    // The added input has no stream of the block: silence; the added outputs beyond the
    // block's go to own streams.
    CHostStreams in(2, 256);
    CHostStreams out(3, 256);
    in.FillRamp(1.0f);
    frame.Process(MakeBlock(&in, &out, 256));
    ASSERT_EQ(hooks.slices.size(), 1u);
    EXPECT_EQ(hooks.slices[0].inputs.size(), 3u);
    EXPECT_EQ(hooks.slices[0].outputs.size(), 5u);
    EXPECT_EQ(hooks.inputsSeen[2], std::vector<float>(256, 0.0f));
    // The third output is made from the silent third input, 2 * 0 + 1, and still reaches the
    // block's last stream.
    EXPECT_EQ(out.At(2, 255), 1.0f);
    EXPECT_EQ(out.At(1, 7), 2.0f * in.At(1, 7) + 1.0f);

    // A set-up keeps the room, and a smaller reservation leaves what the counts need.
    frame.Setup(256, 1, 1, 0);
    EXPECT_EQ(frame.GetInputRoom(), 4);
    frame.ReserveChannels(0, 0);
    frame.Setup(256, 2, 3, 0);
    EXPECT_GE(frame.GetInputRoom(), 2);
    // The exact room after the smaller reservation is left open, so the limit is tried at one more
    // than whatever it turns out to be.
    EXPECT_FALSE(frame.SetChannelsWithinRoom(frame.GetInputRoom() + 1, 3));
}

TEST_F(HostedBlockFrame, AnOutputWithoutAWriteBufferRendersIntoAnOwnStream)
{
    frame.Setup(0, 2, 2, 0);
    CHostStreams in(2, 128);
    CHostStreams out(2, 128);
    // A stride of -1 stands for a stream without samples. The plug-in must still get a pointer it
    // can write to, and the other output is served as before.
    out.SetStride(0, -1, 128);
    in.FillRamp(1.0f);
    frame.Process(MakeBlock(&in, &out, 128));
    ASSERT_EQ(hooks.slices.size(), 1u);
    EXPECT_NE(hooks.slices[0].outputs[0], nullptr);
    EXPECT_EQ(out.At(1, 127), 2.0f * in.At(1, 127) + 1.0f);
    // Without any output vector the plug-in renders into own streams alone.
    frame.Process(MakeBlock(&in, nullptr, 128));
    EXPECT_EQ(hooks.slices.size(), 2u);
}

// Streams a host may hand over, each served without reading or writing outside its buffer.
TEST_F(HostedBlockFrame, BadStreamsAreServedWithinTheirBuffers)
{
    const struct
    {
        const char* name;
        int inputStride;
        int inputLength;
        int outputStride;
        int outputLength;
    } cases[] = {
        {"input without samples", -1, 2000, 1, 2000},
        {"stride 0 streams", 0, 2000, 0, 2000},
        {"stride 2 streams", 2, 2000, 2, 2000},
        {"short input", 1, 700, 1, 2000},
        {"short output", 1, 2000, 1, 700},
        {"short strided output", 1, 2000, 2, 1100},
    };
    for (const auto& c : cases)
    {
        // Hooks and frame are made anew for each case, so the slices and inputs recorded belong to
        // that case alone.
        CRecordingHooks recording;
        CHostedBlockFrame blockFrame(recording, true);
        blockFrame.Setup(0, 1, 1, 0);
        CHostStreams in(1, c.inputLength, c.inputStride);
        CHostStreams out(1, c.outputLength, c.outputStride);
        in.FillRamp(1.0f);
        blockFrame.Process(MakeBlock(&in, &out, 2000));
        // The streams' lengths don't change the slicing: the plug-in renders the 2000 samples of
        // the block as 1024 + 976.
        EXPECT_EQ(FrameSliceLengths(recording), (std::vector<int>{1024, 976})) << c.name;
        const std::vector<float>& seen = recording.inputsSeen[0];
        const bool readable = c.inputStride >= 0;
        // How many samples the input can supply. With stride 0 a single value stands for the whole
        // block; otherwise what the stream lacks reads as 0.
        const int covered = c.inputStride == 0 ? 2000 : std::min(c.inputLength, 2000);
        // 699 is the last sample of the short input and 700 the first one beyond it.
        for (int k : {0, 699, 700, 1999})
        {
            const float expected = !readable || k >= covered ? 0.0f : in.At(0, c.inputStride == 0 ? 0 : k);
            EXPECT_EQ(seen[static_cast<size_t>(k)], expected) << c.name << " " << k;
        }
        if (c.outputStride == 0)
        {
            // One value for every sample: the block's first.
            EXPECT_EQ(out.Memory(0)[0], 2.0f * seen[0] + 1.0f) << c.name;
        }
        else if (c.outputStride > 0)
        {
            // The last sample the output has room for, 699 or 1099 for the short ones. 1099 falls
            // in the second slice, which therefore has to be cut off after 76 samples.
            const int last = std::min(c.outputLength, 2000) - 1;
            EXPECT_EQ(out.At(0, last), 2.0f * seen[static_cast<size_t>(last)] + 1.0f) << c.name;
        }
    }
}

TEST_F(HostedBlockFrame, BlocksWithoutSamplesRenderNothing)
{
    frame.Setup(0, 1, 1, 0);
    CHostStreams in(1, 16);
    CHostStreams out(1, 16);
    for (int samples : {0, -4})
        EXPECT_FALSE(frame.Process(MakeBlock(&in, &out, samples))) << samples;
    EXPECT_TRUE(hooks.slices.empty());
    // The transport is passed on even for a block without samples, once per call, while rendering
    // is left out.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"transport", "transport"}));
}

TEST_F(HostedBlockFrame, OutputsBeyondThePluginsChannelsAreLeftAlone)
{
    frame.Setup(0, 1, 1, 0);
    CHostStreams in(1, 32);
    CHostStreams out(3, 32, 2);
    out.FillRamp(1.0f);
    frame.Process(MakeBlock(&in, &out, 32));
    EXPECT_EQ(out.At(0, 3), 1.0f);
    // The ramp's own value for channel 2, sample 3: 1 + 20000 + 3. The plug-in has one output, so
    // this stream is not written.
    EXPECT_EQ(out.At(2, 3), 20004.0f);
}

TEST_F(HostedBlockFrame, TransportComesFirstThenMIDIThenEachSlice)
{
    frame.Setup(0, 1, 1, 0);
    CHostStreams in(1, 2000);
    CHostStreams out(1, 2000);
    CBlockEvents events;
    events.Add(10.0, 0x90);
    DSP::ProcessBlock block = MakeBlock(&in, &out, 2000);
    block.pMIDIInput = &events.Get();
    const HostedBlockTest::CStillTransport transport;
    block.pTransportInfo = &transport;
    frame.Process(block);
    // The event at 10 falls in the first slice, so its MIDI call comes before that slice's
    // rendering. The second slice has no events and gets no MIDI call.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"transport", "midi", "render", "render"}));
    EXPECT_EQ(hooks.pLastTransport, &transport);
}

TEST_F(HostedBlockFrame, BypassedThePluginIsNotRenderedAndTheInputComesOutDelayed)
{
    hooks.latency = 5;
    frame.Setup(0, 1, 1, 5);
    frame.SetBypass(true);
    EXPECT_TRUE(frame.IsBypassed());
    CHostStreams in(1, 64);
    CHostStreams out(1, 64);
    in.FillRamp(1.0f);
    // The answer tells whether the plug-in rendered, so a bypassed block gives false although its
    // output was written.
    EXPECT_FALSE(frame.Process(MakeBlock(&in, &out, 64)));
    EXPECT_TRUE(hooks.slices.empty());
    EXPECT_EQ(out.At(0, 4), 0.0f);
    EXPECT_EQ(out.At(0, 5), in.At(0, 0));
    // The delay is the latency the hooks report: samples 0 to 4 are silent and input sample 0
    // comes out at 5.
    EXPECT_EQ(frame.GetDelayLines().GetDelay(), 5);
}

TEST_F(HostedBlockFrame, TheDelayLinesFollowTheProcessedBlocksSoABypassStaysAligned)
{
    hooks.latency = 5;
    frame.Setup(0, 1, 1, 5);
    CHostStreams in(1, 64);
    CHostStreams out(1, 64);
    in.FillRamp(1.0f);
    // This block is rendered by the plug-in, yet its input goes into the delay lines as well, so a
    // later bypass has something to start from.
    frame.Process(MakeBlock(&in, &out, 64));
    frame.SetBypass(true);
    in.FillRamp(101.0f);
    frame.Process(MakeBlock(&in, &out, 64));
    // The bypass begins with the last 5 samples of the block before, 60 to 64, and reaches the new
    // ramp at sample 5.
    EXPECT_EQ(out.At(0, 0), 60.0f);
    EXPECT_EQ(out.At(0, 5), 101.0f);
}

TEST_F(HostedBlockFrame, APluginThatBypassesItselfIsAlwaysRendered)
{
    hooks.bypassesItself = true;
    hooks.latency = 5;
    frame.Setup(0, 1, 1, 5);
    frame.SetBypass(true);
    CHostStreams in(1, 64);
    CHostStreams out(1, 64);
    EXPECT_TRUE(frame.Process(MakeBlock(&in, &out, 64)));
    EXPECT_EQ(hooks.slices.size(), 1u);
    // The plug-in does its own bypass and delays the signal itself, so the lines stay at 0 in
    // spite of the latency of 5.
    EXPECT_EQ(frame.GetDelayLines().GetDelay(), 0);
}

// Each slice gets the events that fall in it, at their time within the slice.
TEST_F(HostedBlockFrame, EachSliceGetsItsOwnMIDIEventsAtTheirTimeInTheSlice)
{
    frame.Setup(0, 1, 1, 0);
    CHostStreams in(1, 3000);
    CHostStreams out(1, 3000);
    CBlockEvents events;
    events.Add(1500.0, 0x90, 60);
    DSP::ProcessBlock block = MakeBlock(&in, &out, 3000);
    block.pMIDIInput = &events.Get();
    frame.Process(block);
    ASSERT_EQ(hooks.midi.size(), 1u);
    EXPECT_EQ(hooks.midi[0].slice, 1);
    // 1500 lies in the second slice, which starts at 1024, and 1500 - 1024 = 476.
    EXPECT_EQ(hooks.midi[0].event.time, 476.0);
    EXPECT_EQ(hooks.midi[0].event.status, 0x90);
    EXPECT_EQ(hooks.midi[0].event.data, 60);
}

TEST_F(HostedBlockFrame, MIDIInputOutsideTheBlockIsDroppedAndSizesAreClamped)
{
    frame.Setup(0, 1, 1, 0);
    CHostStreams in(1, 3000);
    CHostStreams out(1, 3000);
    CBlockEvents events;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A block covers the times from 0 up to but not including 3000, so -1 and 3000 are dropped,
    // while 2999.5 still belongs to it. NaN fails every comparison with the limits and must be
    // dropped too.
    events.Add(-1.0, 0x81);
    events.Add(2999.5, 0x82, 0, 7);
    events.Add(3000.0, 0x83);
    events.Add(nan, 0x84);
    events.Add(0.0, 0x85, 0, -2);
    events.Add(1024.25, 0x86, 0, 2);
    DSP::ProcessBlock block = MakeBlock(&in, &out, 3000);
    block.pMIDIInput = &events.Get();
    frame.Process(block);
    ASSERT_EQ(hooks.midi.size(), 3u);
    const struct
    {
        int slice;
        int size;
        // Events come out by slice, not in the order they were added. 2999.5 - 2048 gives 951.5 in
        // the third slice. Sizes are held between 0 and 4, so 7 becomes 4 and -2 becomes 0.
        double time;
    } expected[] = {{0, 0, 0.0}, {1, 2, 0.25}, {2, 4, 951.5}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(hooks.midi[i].slice, expected[i].slice) << i;
        EXPECT_EQ(hooks.midi[i].event.size, expected[i].size) << i;
        EXPECT_EQ(hooks.midi[i].event.time, expected[i].time) << i;
    }
}

// The slice's copy of the events is made without allocating: what does not fit is counted.
TEST_F(HostedBlockFrame, MIDIInputBeyondASlicesCapacityIsDroppedAndCounted)
{
    frame.Setup(0, 1, 1, 0);
    CHostStreams in(1, 64);
    CHostStreams out(1, 64);
    CBlockEvents events;
    // The events share one time and so fall in one slice, 52 more than it can take. The remainder
    // keeps the data byte between 0 and 127.
    for (int i = 0; i < CHostedBlockFrame::kMIDIInputCapacity + 52; ++i)
        events.Add(0.0, 0x90, static_cast<unsigned char>(i % 128));
    DSP::ProcessBlock block = MakeBlock(&in, &out, 64);
    block.pMIDIInput = &events.Get();
    frame.Process(block);
    EXPECT_EQ(hooks.midi.size(), static_cast<size_t>(CHostedBlockFrame::kMIDIInputCapacity));
    EXPECT_EQ(frame.GetDroppedMIDIInputCount(), 52);
}

} // namespace

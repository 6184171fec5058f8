// The bypass delay lines: exact delays across blocks, the drain, channel counts, feeding,
// set-up, reserved capacity and bad streams.

#include "HostedBlockTestSupport.h"

#include "Support/AllocationCounterState.h"

#include "Vantry/Audio/PluginHost/CBypassDelayLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <random>

namespace {

using HostedBlockTest::CHostStreams;
using HostedBlockTest::kGap;
using HostedBlockTest::MakeBlock;
using Vantry::Audio::PluginHost::CBypassDelayLines;

// Allocations made by this thread while the function runs.
template <class F>
long DelayLineAllocations(F&& function)
{
    // The count starts again from zero and the flag is up just around the call, so streams and
    // lines built beforehand don't enter the answer.
    TestSupport::g_nAllocations = 0;
    TestSupport::t_bCountingThisThread = true;
    function();
    TestSupport::t_bCountingThisThread = false;
    return TestSupport::g_nAllocations.load();
}

// Runs blocks of blockLength over one channel holding a unit impulse at sample 0 of the
// whole signal; answers the output, total samples long.
std::vector<float> DelayedImpulse(CBypassDelayLines& lines, int total, int blockLength)
{
    CHostStreams in(1, blockLength);
    CHostStreams out(1, blockLength);
    std::vector<float> result;
    // The loop runs whole blocks, so the answer is exactly total long when total is a multiple of
    // blockLength, as the callers have it: 192 = 4 * 48 and 8704 = 17 * 512. Otherwise it is
    // rounded up to the next block.
    for (int start = 0; start < total; start += blockLength)
    {
        // The input stream is used again for the next block, so sample 0 has to go back to 0 after
        // the first one, or a new impulse would enter with each block.
        in.At(0, 0) = start == 0 ? 1.0f : 0.0f;
        lines.Process(MakeBlock(&in, &out, blockLength));
        for (int k = 0; k < blockLength; ++k)
            result.push_back(out.At(0, k));
    }
    return result;
}

// The delay of 64 is longer than a block of 48, so the impulse has to be kept across a block
// border: it enters at sample 0 of the first block and leaves at sample 16 of the second.
TEST(BypassDelayLines, AnImpulseComesOutExactlyTheDelayLaterAcrossBlocks)
{
    CBypassDelayLines lines(1);
    lines.Configure(64, 1);
    lines.SetDelay(64);
    const std::vector<float> out = DelayedImpulse(lines, 48 * 4, 48);
    for (size_t k = 0; k < out.size(); ++k)
        EXPECT_EQ(out[k], k == 64 ? 1.0f : 0.0f) << k;
}

TEST(BypassDelayLines, ADelayOfTheLineSizeIsServed)
{
    CBypassDelayLines lines(1);
    // A latency of 0 gives the smallest line, and the delay then asks for its whole length. That
    // must still be served without clamping, hence the count of 0 at the end.
    lines.Configure(0, 1);
    ASSERT_EQ(lines.GetLineSize(), CBypassDelayLines::kMinLineSize);
    lines.SetDelay(CBypassDelayLines::kMinLineSize);
    const std::vector<float> out = DelayedImpulse(lines, CBypassDelayLines::kMinLineSize + 512, 512);
    for (size_t k = 0; k < out.size(); ++k)
        ASSERT_EQ(out[k], k == CBypassDelayLines::kMinLineSize ? 1.0f : 0.0f) << k;
    EXPECT_EQ(lines.GetClampedDelayCount(), 0);
}

TEST(BypassDelayLines, SamplesAreMovedBitForBit)
{
    // A signalling NaN, a negative zero, the smallest subnormal and a negative quiet NaN: values
    // that arithmetic or flushing subnormals to zero could alter, while a plain copy keeps them.
    const float odd[] = {std::bit_cast<float>(0x7FA00001u), -0.0f, std::bit_cast<float>(0x00000001u),
        std::bit_cast<float>(0xFFC12345u)};
    for (int delay : {3, 40})
    {
        CBypassDelayLines lines(1);
        lines.Configure(delay, 1);
        lines.SetDelay(delay);
        CHostStreams in(1, 64);
        CHostStreams out(1, 64);
        for (int i = 0; i < 4; ++i)
            in.At(0, i) = odd[i];
        lines.Process(MakeBlock(&in, &out, 64));
        // The bits are compared because a NaN is unequal to itself and -0.0 equals 0.0. With the
        // delay of 40 the last value lands at sample 43, still inside the block of 64.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(out.At(0, delay + i)), std::bit_cast<std::uint32_t>(odd[i]))
                << delay << " " << i;
    }
}

// Against a plain queue model: random block lengths, delays below and above the chunked path,
// strides 1 and 2 and a block whose input and output share their buffer.
TEST(BypassDelayLines, MatchesAPlainDelayForAnyBlocking)
{
    // The fixed seed gives the same block lengths in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int delay : {1, 5, 31, 32, 300, 1000})
    {
        for (int stride : {1, 2})
        {
            for (bool inPlace : {false, true})
            {
                CBypassDelayLines lines(1);
                lines.Configure(delay, 1);
                lines.SetDelay(delay);
                // The queue starts with as many zeros as the delay. Pushing a sample and then
                // taking the front gives the one pushed that many samples earlier: with a delay of
                // 5 the first five answers are 0 and the sixth is 1.
                std::deque<float> model(static_cast<size_t>(delay), 0.0f);
                // The count runs on across blocks, so no value occurs twice and a shift by one
                // sample shows. It stays below 40 * 700 = 28000, where a float still holds whole
                // numbers exactly.
                float next = 1.0f;
                for (int block = 0; block < 40; ++block)
                {
                    const int n = 1 + static_cast<int>(random() % 700);
                    CHostStreams in(1, n, stride);
                    CHostStreams separate(1, n, stride);
                    // In place, Process overwrites the input, which is why the expected samples
                    // are collected from the model before the call.
                    CHostStreams& out = inPlace ? in : separate;
                    std::vector<float> expected;
                    for (int k = 0; k < n; ++k)
                    {
                        in.At(0, k) = next;
                        model.push_back(next);
                        expected.push_back(model.front());
                        model.pop_front();
                        next += 1.0f;
                    }
                    lines.Process(MakeBlock(&in, &out, n));
                    for (int k = 0; k < n; ++k)
                        ASSERT_EQ(out.At(0, k), expected[static_cast<size_t>(k)])
                            << "delay " << delay << " stride " << stride << " in place " << inPlace << " block "
                            << block << " sample " << k;
                    if (stride == 2)
                    {
                        // With stride 2 the odd slots lie between the samples and belong to the
                        // host, so they have to keep their filling.
                        EXPECT_EQ(out.Memory(0)[1], kGap);
                    }
                }
            }
        }
    }
}

TEST(BypassDelayLines, DelayZeroCopiesTheInputAndKeepsClearingTheLine)
{
    CBypassDelayLines lines(1);
    lines.Configure(64, 1);
    CHostStreams in(1, 64);
    CHostStreams out(1, 64);
    in.FillRamp(1.0f);
    lines.SetDelay(64);
    // This block leaves a ramp without zeros in the line, so there is a history that the delay of
    // 0 has to remove.
    lines.Process(MakeBlock(&in, &out, 64));
    lines.SetDelay(0);
    for (int block = 0; block < 2; ++block)
    {
        lines.Process(MakeBlock(&in, &out, 64));
        for (int k = 0; k < 64; ++k)
            ASSERT_EQ(out.At(0, k), in.At(0, k)) << k;
    }
    // The history went with the delay of 0.
    lines.SetDelay(64);
    // Neither the ramp from the first block nor the two blocks passed at delay 0 may come out
    // here; a ramp that starts at 1 would show as something other than 0.
    lines.Process(MakeBlock(&in, &out, 64));
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(out.At(0, k), 0.0f) << k;
}

TEST(BypassDelayLines, ABlockWithoutInputsDrainsTheTailThenZeros)
{
    CBypassDelayLines lines(2);
    lines.Configure(16, 2);
    lines.SetDelay(16);
    CHostStreams in(2, 32);
    CHostStreams out(2, 32);
    in.FillRamp(1.0f);
    lines.Process(MakeBlock(&in, &out, 32));
    // The delay of 16 leaves input samples 16 to 31 in the lines. A block without inputs brings
    // them out as samples 0 to 15 and goes on with zeros.
    lines.Process(MakeBlock(nullptr, &out, 32));
    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(out.At(c, k), in.At(c, 16 + k)) << c << " " << k;
        for (int k = 16; k < 32; ++k)
            EXPECT_EQ(out.At(c, k), 0.0f) << c << " " << k;
    }
    // With a delay of 0 the drain clears the outputs.
    lines.SetDelay(0);
    // The outputs are filled first so that the clearing can be seen, both in the samples and in
    // the stream's silence state.
    out.FillRamp(5.0f);
    lines.Process(MakeBlock(nullptr, &out, 32));
    EXPECT_TRUE(out.Stream(0).IsSilent());
    EXPECT_EQ(out.At(1, 7), 0.0f);
}

TEST(BypassDelayLines, WithoutOutputsNothingHappens)
{
    CBypassDelayLines lines(1);
    lines.Configure(8, 1);
    lines.SetDelay(8);
    CHostStreams in(1, 8);
    CHostStreams out(1, 8);
    in.At(0, 0) = 1.0f;
    lines.Process(MakeBlock(&in, &out, 8));
    in.At(0, 0) = 2.0f;
    // Without outputs, neither Process nor Feed may store the input or move the line on. If either
    // did, the 2 would come out below in place of the 1 from the first block.
    lines.Process(MakeBlock(&in, nullptr, 8));
    lines.Feed(MakeBlock(&in, nullptr, 8));
    in.At(0, 0) = 0.0f;
    lines.Process(MakeBlock(&in, &out, 8));
    EXPECT_EQ(out.At(0, 0), 1.0f);
}

TEST(BypassDelayLines, OutputsBeyondTheInputsAreSilentUpToTheLineCount)
{
    // Four lines cover all outputs, so the two without an input are cleared and marked silent.
    // With two lines those outputs are out of reach and keep both their samples and their state.
    for (int lineCount : {4, 2})
    {
        CBypassDelayLines lines(1);
        lines.Configure(0, lineCount);
        CHostStreams in(2, 16);
        CHostStreams out(4, 16);
        in.FillRamp(1.0f);
        out.FillRamp(3.0f);
        lines.Process(MakeBlock(&in, &out, 16));
        EXPECT_EQ(out.At(1, 5), in.At(1, 5)) << lineCount;
        for (int c = 2; c < 4; ++c)
        {
            EXPECT_EQ(out.Stream(c).IsSilent(), lineCount == 4) << lineCount << " " << c;
            // FillRamp(3) puts 3 + 10000 * c + k into sample k of channel c, which makes 10000 * c
            // + 8 at sample 5.
            const float untouched = static_cast<float>(c) * 10000.0f + 8.0f;
            EXPECT_EQ(out.At(c, 5), lineCount == 4 ? 0.0f : untouched) << lineCount << " " << c;
        }
    }
}

TEST(BypassDelayLines, FeedWritesNoOutputButFillsTheLines)
{
    CBypassDelayLines lines(1);
    lines.Configure(10, 1);
    lines.SetDelay(10);
    CHostStreams in(1, 10);
    CHostStreams out(1, 10);
    in.FillRamp(1.0f);
    out.FillRamp(50.0f);
    // The output keeps its own ramp, 50 + 3 at sample 3, while the input goes into the line. The
    // silent block that follows brings the fed ramp out.
    lines.Feed(MakeBlock(&in, &out, 10));
    EXPECT_EQ(out.At(0, 3), 53.0f);
    CHostStreams silence(1, 10);
    lines.Process(MakeBlock(&silence, &out, 10));
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(out.At(0, k), in.At(0, k)) << k;
}

TEST(BypassDelayLines, FeedKeepsTheLastLineOfALongBlock)
{
    CBypassDelayLines lines(1);
    lines.Configure(0, 1);
    const int size = lines.GetLineSize();
    lines.SetDelay(size);
    CHostStreams in(1, size + 100);
    in.FillRamp(1.0f);
    CHostStreams out(1, size);
    // The block is 100 samples longer than the line, so its first 100 samples can't be kept. With
    // the delay at the full line size, the next block begins with input sample 100 and ends with
    // the last one fed.
    lines.Feed(MakeBlock(&in, &out, size + 100));
    CHostStreams silence(1, size);
    lines.Process(MakeBlock(&silence, &out, size));
    EXPECT_EQ(out.At(0, 0), in.At(0, 100));
    EXPECT_EQ(out.At(0, size - 1), in.At(0, size + 99));
}

TEST(BypassDelayLines, ConfigureRestartsFromSilence)
{
    CBypassDelayLines lines(1);
    lines.Configure(8, 1);
    lines.SetDelay(8);
    CHostStreams in(1, 8);
    CHostStreams out(1, 8);
    in.FillRamp(1.0f);
    lines.Process(MakeBlock(&in, &out, 8));
    // A channel count of -1 keeps the present count, here 1. The history of the block before is
    // dropped, so the same delay now gives zeros.
    lines.Configure(8, -1);
    EXPECT_EQ(lines.GetChannelCount(), 1);
    lines.SetDelay(8);
    lines.Process(MakeBlock(&in, &out, 8));
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(out.At(0, k), 0.0f) << k;
}

TEST(BypassDelayLines, ConfigureReservesTwiceTheLatencyAndAtLeast8192)
{
    // The size is twice the latency, rounded up to a power of two and at least 8192. 4096 doubles
    // to exactly 8192, 4097 to 8194 and so to 16384, and 10000 to 20000 and so to 32768.
    const struct
    {
        int latency;
        int size;
    } cases[] = {{0, 8192}, {4096, 8192}, {4097, 16384}, {10000, 32768}};
    for (const auto& c : cases)
    {
        CBypassDelayLines lines(1);
        lines.Configure(c.latency, 2);
        EXPECT_EQ(lines.GetLineSize(), c.size) << c.latency;
        EXPECT_EQ(lines.GetMaxDelay(), c.latency);
    }
}

TEST(BypassDelayLines, ADelayWithinTheReserveKeepsTheHistoryAndAllocatesNothing)
{
    CBypassDelayLines lines(1);
    lines.Configure(100, 1);
    lines.SetDelay(100);
    CHostStreams in(1, 512);
    CHostStreams out(1, 512);
    float next = 1.0f;
    // The streams are made before the count begins, so what is counted is Process and the change
    // of delay in mid-run.
    const long allocations = DelayLineAllocations([&] {
        for (int block = 0; block < 12; ++block)
        {
            for (int k = 0; k < 512; ++k)
            {
                in.At(0, k) = next;
                next += 1.0f;
            }
            // By now 5120 samples have gone in, so the longer delay reaches back to input stored
            // under the delay of 100. The last block starts with value 5633 and therefore has to
            // put out 633.
            if (block == 10)
                lines.SetDelay(5000);
            lines.Process(MakeBlock(&in, &out, 512));
        }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(lines.GetClampedDelayCount(), 0);
    // The last block's output: the input of 5000 samples before.
    const float first = 11.0f * 512.0f + 1.0f;
    for (int k = 0; k < 512; ++k)
        ASSERT_EQ(out.At(0, k), first + static_cast<float>(k) - 5000.0f) << k;
}

TEST(BypassDelayLines, ADelayBeyondTheReserveIsClampedCountedAndReservedNextTime)
{
    CBypassDelayLines lines(1);
    lines.Configure(0, 1);
    // The line holds 8192 samples, so the delay is cut to that and counted, without allocating.
    // GetDelay still answers the 20000 asked for, while the impulse comes out at 8192.
    const long allocations = DelayLineAllocations([&] { lines.SetDelay(20000); });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(lines.GetClampedDelayCount(), 1);
    EXPECT_EQ(lines.GetDelay(), 20000);
    const std::vector<float> out = DelayedImpulse(lines, 8192 + 512, 512);
    EXPECT_EQ(out[8192], 1.0f);
    lines.Configure(0, -1);
    // The set-up remembers the delay that did not fit: 32768 is the next power of two above 20000.
    // The request is not doubled as a latency is, and asking again adds nothing to the clamp
    // count.
    EXPECT_EQ(lines.GetLineSize(), 32768);
    lines.SetDelay(20000);
    EXPECT_EQ(lines.GetClampedDelayCount(), 1);
}

TEST(BypassDelayLines, AnAbsurdLatencyStaysWithinTheLargestLine)
{
    CBypassDelayLines lines(1);
    // Twice this latency is more than an int can hold, so the size has to stop at the largest
    // line. A negative delay counts as 0.
    lines.Configure(0x7FFFFFFF, 1);
    EXPECT_EQ(lines.GetLineSize(), CBypassDelayLines::kMaxLineSize);
    lines.SetDelay(-5);
    EXPECT_EQ(lines.GetDelay(), 0);
}

// Streams a host may hand over: strided, one value, without samples, shorter than the block.
TEST(BypassDelayLines, BadStreamsAreServedWithinTheirBuffers)
{
    const struct
    {
        const char* name;
        int inputStride;
        int outputStride;
        int inputLength;
        int outputLength;
    } cases[] = {
        {"stride 2", 2, 2, 64, 64},
        {"stride 0 output", 1, 0, 64, 64},
        {"input without samples", -1, 1, 64, 64},
        {"output without samples", 1, -1, 64, 64},
        {"short input", 1, 1, 20, 64},
        {"short output", 1, 1, 64, 20},
    };
    for (int delay : {0, 7, 40})
    {
        for (const auto& c : cases)
        {
            CBypassDelayLines lines(1);
            lines.Configure(delay, 1);
            lines.SetDelay(delay);
            CHostStreams in(1, c.inputLength, c.inputStride);
            CHostStreams out(1, c.outputLength, c.outputStride);
            in.FillRamp(1.0f);
            // A second set of lines takes the same streams through Feed. It has no expectation of
            // its own: getting through the block is the check.
            CBypassDelayLines fed(1);
            fed.Configure(delay, 1);
            fed.SetDelay(delay);
            fed.Feed(MakeBlock(&in, &out, 64));
            lines.Process(MakeBlock(&in, &out, 64));
            // Just the two cases with short streams pass here.
            if (c.outputStride == 1 && c.inputStride == 1)
            {
                // Samples beyond the short input read as 0.
                const int k = std::min(c.outputLength, 64) - 1;
                // For the short output k is 19: a delay of 7 gives input sample 12, a delay of 40
                // gives 0. For the short input k is 63, and even 63 - 40 = 23 lies beyond its 20
                // samples.
                const float expected = k - delay >= 0 && k - delay < c.inputLength ? in.At(0, k - delay) : 0.0f;
                EXPECT_EQ(out.At(0, k), expected) << c.name << " delay " << delay;
            }
            if (c.outputStride == 2)
            {
                EXPECT_EQ(out.Memory(0)[1], kGap) << c.name;
            }
            if (c.inputStride < 0 && delay > 0)
            {
                EXPECT_EQ(out.At(0, 63), 0.0f) << c.name;
            }
        }
    }
}

TEST(BypassDelayLines, ABlockOfNoSamplesDoesNothing)
{
    CBypassDelayLines lines(1);
    lines.Configure(4, 2);
    lines.SetDelay(4);
    CHostStreams in(1, 8);
    CHostStreams out(2, 8);
    out.FillRamp(1.0f);
    // Zero and negative lengths both leave the outputs as they are, including the second one,
    // which has no input and would otherwise be cleared.
    lines.Process(MakeBlock(&in, &out, 0));
    lines.Process(MakeBlock(&in, &out, -3));
    EXPECT_FALSE(out.Stream(1).IsSilent());
    EXPECT_EQ(out.At(0, 0), 1.0f);
}

} // namespace

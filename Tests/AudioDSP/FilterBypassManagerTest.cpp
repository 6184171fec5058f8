/*
 * Drives CFilterBypassManager with a test filter whose output is known exactly, and checks what
 * reaches the output block while the filter is active, bypassed or fading between the two.
 * CBypassTestFilter gives delayed input, zero or a constant, so the dry and the filtered share can
 * be told apart. SBypassBlock owns the sample memory and hands out a ProcessBlock that points into
 * it. Most tests attach the filter, set a fade time, push blocks of Signal through and compare
 * sample by sample. A fade of 10 ms at 44100 Hz, or 441 samples, underlies the block counts.
 */
#include "FilterTestSupport.h"
#include "Support/AllocationCounterState.h"

#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/CAudioStreams.h"
#include "Vantry/Audio/DSP/CFilterBypassManager.h"
#include "Vantry/Audio/MIDI/CBufferMIDITarget.h"
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Containers/TVectorAdapter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Vantry::Audio::DSP;
using FilterTestSupport::CTestFilter;
using FilterTestSupport::EHook;
using FilterTestSupport::SFilterShape;
using Vantry::Audio::MIDI::CMIDIEvent;
using Vantry::Audio::MIDI::IConstMIDIEvent;

namespace {

constexpr int kMaxBlock = 256;
// Half the length of one history ring in the test filter. A delay has to stay below 2 *
// kMaxLatency, or the read position comes round to samples already overwritten.
constexpr int kMaxLatency = 1024;

enum class EBehaviour
{
    PassThrough, // output = input delayed by the latency
    Zero,        // output = 0
    Constant,    // output = 0.5
};

// Test filter with a chosen output, latency and bypass answers; keeps what it received.
class CBypassTestFilter : public CTestFilter
{
public:
    explicit CBypassTestFilter(EBehaviour behaviour = EBehaviour::PassThrough, const SFilterShape& shape = {})
        : CTestFilter(shape)
        , m_Behaviour(behaviour)
        , m_History(static_cast<size_t>(8 * kMaxLatency), 0.0f)
    {
        // Prepared here so that tests can attach the filter at once. ClearCalls follows, so that
        // calls made during preparation do not show up in the counts.
        ProcessingSetup setup;
        setup.maxBlockSize = kMaxBlock;
        Prepare(setup, 44100.0);
        ClearCalls();
    }

    // Makes the latency settable from a test, also between two blocks, which is how the latency
    // change is provoked.
    void SetLatency(int samples) { SetLatencySamples(samples); }
    using CTestFilter::IsBypassed;
    bool HandlesBypass() const override { return m_bHandlesBypass; }
    bool AddsOutputWhenBypassed() const override { return m_bAdds; }

    bool m_bHandlesBypass = false;
    bool m_bAdds = false;
    // Kept for its address only, to tell whether the manager handed on the block's own input list
    // or another one.
    const Vantry::Containers::IVector<IAudioStream>* m_pLastInputs = nullptr;
    int m_MIDIEventsReceived = 0;
    // Events the filter sends with each block that has a MIDI output. Not owned, so the list has
    // to outlive the processing.
    const Vantry::Containers::IConstVector<IConstMIDIEvent>* m_pOwnEvents = nullptr;

protected:
    void OnProcessStreams(const Vantry::Containers::IVector<IAudioStream>& inputs,
        Vantry::Containers::IVector<IAudioStream>& outputs, int n,
        const IConstFilterPropertiesVariations* pVariations) override
    {
        CTestFilter::OnProcessStreams(inputs, outputs, n, pVariations);
        const int latency = GetLatencySamples(0.0);
        for (int i = 0; i < outputs.GetCount(); ++i) {
            // An output without a matching input, and an input flagged silent, both count as
            // zeros; for a silent one the buffer contents are ignored.
            const float* in = i < inputs.GetCount() ? inputs.GetAt(i).GetData() : nullptr;
            const int inStride = i < inputs.GetCount() ? inputs.GetAt(i).GetStride() : 0;
            const bool silent = i >= inputs.GetCount() || inputs.GetAt(i).IsSilent();
            IAudioStream& output = outputs.GetAt(i);
            float* out = output.GetData();
            // Outputs 0 to 3 each have a ring of their own; a fifth would share the first.
            float* history = m_History.data() + static_cast<size_t>(i % 4) * 2 * kMaxLatency;
            for (int k = 0; k < n; ++k) {
                const float x = (in && !silent) ? in[k * inStride] : 0.0f;
                float y = 0.0f;
                if (m_Behaviour == EBehaviour::PassThrough) {
                    // The input is written before the delayed sample is read, so latency 0 returns
                    // the sample just stored. Adding the ring length before subtracting the
                    // latency keeps the index from going negative: at position 0 with latency 100
                    // it reads slot 1948.
                    history[(m_Position + k) % (2 * kMaxLatency)] = x;
                    y = history[(m_Position + k + 2 * kMaxLatency - latency) % (2 * kMaxLatency)];
                } else if (m_Behaviour == EBehaviour::Constant) {
                    y = 0.5f;
                }
                out[k * output.GetStride()] = y;
            }
        }
        // Advanced once per block, after all channels, since they share the position.
        m_Position = (m_Position + n) % (2 * kMaxLatency);
    }

    void ProcessWithSync(const ProcessBlock& block) override
    {
        // MIDI is looked at here and not in OnProcessStreams, because only this call sees the
        // whole block. The count adds up over blocks.
        CTestFilter::ProcessWithSync(block);
        m_pLastInputs = block.pInputs;
        if (block.pMIDIInput)
            m_MIDIEventsReceived += block.pMIDIInput->GetCount();
        if (block.pMIDIOutput && m_pOwnEvents)
            block.pMIDIOutput->SendEvents(*m_pOwnEvents);
    }

private:
    EBehaviour m_Behaviour;
    std::vector<float> m_History;
    int m_Position = 0;
};

// Input and output buffers of a block, channel-major.
struct SBypassBlock
{
    // Outputs start at 7, a value none of the tests produces, so an output that was left alone can
    // be recognised.
    SBypassBlock(int inputs, int outputs, int n)
        : input(static_cast<size_t>(inputs) * n, 0.0f)
        , output(static_cast<size_t>(outputs) * n, 7.0f)
        , samples(n)
    {
        for (int i = 0; i < inputs; ++i)
            inputStreams.emplace_back(input.data() + static_cast<size_t>(i) * n, n);
        for (int i = 0; i < outputs; ++i)
            outputStreams.emplace_back(output.data() + static_cast<size_t>(i) * n, n);
        // Taken after both loops, because the stream vectors may reallocate while they grow and
        // would leave these pointers dangling.
        pInputs = std::make_unique<CAudioStreams>(inputs, inputStreams.data());
        pOutputs = std::make_unique<CAudioStreams>(outputs, outputStreams.data());
    }

    float& In(int channel, int k) { return input[static_cast<size_t>(channel) * samples + k]; }
    float Out(int channel, int k) const { return output[static_cast<size_t>(channel) * samples + k]; }

    // The result only points into this object, which has to outlive its use. The MIDI pointers are
    // left for the caller to set.
    ProcessBlock Block()
    {
        ProcessBlock block;
        block.pInputs = pInputs.get();
        block.pOutputs = pOutputs.get();
        block.sampleCount = samples;
        return block;
    }

    std::vector<float> input;
    std::vector<float> output;
    int samples;
    std::vector<CAudioStream> inputStreams;
    std::vector<CAudioStream> outputStreams;
    std::unique_ptr<CAudioStreams> pInputs;
    std::unique_ptr<CAudioStreams> pOutputs;
};

float Signal(long t)
{
    // Zero before time 0, which matches a delay line that starts out empty, so delayed output can
    // be compared from the first sample on. The offset makes Signal(0) equal to 0.1, so the start
    // of the signal is visible.
    return t < 0 ? 0.0f : static_cast<float>(std::sin(0.05 * static_cast<double>(t)) * 0.8 + 0.1);
}

// Fills every input channel with Signal from time t.
void FillSignal(SBypassBlock& block, int channels, long t)
{
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < block.samples; ++k)
            block.In(c, k) = Signal(t + k);
}

} // namespace

TEST(FilterBypassManager, StepFollowsFadeTimeRateLatencyAndDirection)
{
    // The ramp lasts for the fade time or the latency, whichever is longer: 10 ms at 44100 Hz is
    // 441 samples, so latency 2000 stretches it while latency 100 does not. The sign gives the
    // direction, negative towards bypass. A fade time or rate of 0 gives step 0, meaning no ramp.
    const struct {
        double fadeTime;
        double sampleRate;
        int latency;
        bool bypassed;
        float step;
    } cases[] = {
        {10.0, 44100.0, 0, false, 1.0f / 441.0f},
        {10.0, 44100.0, 0, true, -1.0f / 441.0f},
        {10.0, 44100.0, 2000, false, 1.0f / 2000.0f},
        {10.0, 44100.0, 100, true, -1.0f / 441.0f},
        {0.0, 44100.0, 0, false, 0.0f},
        {10.0, 0.0, 0, false, 0.0f},
    };
    for (const auto& row : cases) {
        CBypassTestFilter filter;
        filter.SetLatency(row.latency);
        CFilterBypassManager manager;
        // Set before the filter is attached, so the manager starts at its end gain and idle
        // instead of fading in from the other state.
        manager.SetBypass(row.bypassed);
        manager.AttachFilter(&filter, row.sampleRate, kMaxBlock);
        manager.SetFadeTime(row.fadeTime);
        EXPECT_FLOAT_EQ(manager.GetStep(), row.step) << row.fadeTime << " " << row.sampleRate << " " << row.latency;
        EXPECT_EQ(manager.GetLatency(), row.latency);
        EXPECT_TRUE(manager.IsIdle());
        EXPECT_EQ(manager.GetGain(), row.bypassed ? 0.0f : 1.0f);
    }
    // The fade time is scaled by 0.001 in single precision before the division.
    CBypassTestFilter filter;
    CFilterBypassManager manager;
    manager.AttachFilter(&filter, 44100.0, kMaxBlock);
    manager.SetFadeTime(10.0);
    // Compared exactly, whereas EXPECT_FLOAT_EQ in the table above lets results a few ulps apart
    // pass.
    EXPECT_EQ(manager.GetStep(), static_cast<float>(1.0 / (static_cast<double>(0.001f) * 10.0 * 44100.0)));
}

// Two reasons to skip the ramp. With a 10 ms fade only a silent block has gone through, so there
// is nothing audible to fade from; with fade time 0 a real block has been played but there is no
// ramp to run.
TEST(FilterBypassManager, ChangeBeforeSamplesOrWithoutFadeSwitchesAtOnce)
{
    for (const double fadeTime : {10.0, 0.0}) {
        CBypassTestFilter filter(EBehaviour::Zero);
        CFilterBypassManager manager;
        manager.AttachFilter(&filter, 44100.0, kMaxBlock);
        manager.SetFadeTime(fadeTime);
        SBypassBlock block(2, 2, 64);
        FillSignal(block, 2, 0);
        // Silent-input blocks do not count as samples seen.
        manager.ProcessSilentInput(block.Block());
        if (fadeTime == 0.0)
            manager.Process(block.Block());
        manager.SetBypass(true);
        EXPECT_TRUE(manager.IsIdle());
        EXPECT_FALSE(manager.IsActive());
        EXPECT_TRUE(filter.IsBypassed());
        manager.Process(block.Block());
        // The filter gives zeros, so an exact copy of the input can only be the dry path at full
        // weight.
        for (int k = 0; k < 64; ++k)
            ASSERT_EQ(block.Out(1, k), block.In(1, k)) << k;
    }
}

TEST(FilterBypassManager, RampReversesFromItsGainAndEndsInsideABlockAtExactGains)
{
    CBypassTestFilter filter(EBehaviour::Zero);
    CFilterBypassManager manager;
    manager.AttachFilter(&filter, 44100.0, kMaxBlock);
    manager.SetFadeTime(10.0);
    SBypassBlock block(2, 2, 100);
    FillSignal(block, 2, 0);
    // A block with real input has to come first, otherwise the change below would switch at once.
    manager.Process(block.Block());
    manager.SetBypass(true);
    EXPECT_FALSE(manager.IsIdle());
    // Changing the flag does not move the gain; only processed samples do.
    EXPECT_EQ(manager.GetGain(), 1.0f);
    manager.Process(block.Block());
    const float reached = manager.GetGain();
    EXPECT_NEAR(reached, 1.0f - 100.0f / 441.0f, 1e-4f);
    // Back to active: the ramp turns from where it is.
    manager.SetBypass(false);
    EXPECT_FALSE(manager.IsIdle());
    EXPECT_EQ(manager.GetGain(), reached);
    EXPECT_GT(manager.GetStep(), 0.0f);
    SBypassBlock half(2, 2, 50);
    manager.Process(half.Block());
    // The gain climbs from 1 - 100/441 by 50/441, which leaves 50 samples to go. The next block of
    // 100 therefore reaches 1 halfway through, and the gain must stop there exactly.
    EXPECT_NEAR(manager.GetGain(), 1.0f - 50.0f / 441.0f, 1e-4f);
    EXPECT_FALSE(manager.IsIdle());
    manager.Process(block.Block());
    EXPECT_EQ(manager.GetGain(), 1.0f);
    EXPECT_TRUE(manager.IsIdle());

    // Bypassing over 441 samples in a 256-sample block pair: the rest of the second block is
    // mixed at gain 0, i.e. pure dry (the zero filter's p·g vanishes and 1 − 0² = 1).
    SBypassBlock big(2, 2, kMaxBlock);
    FillSignal(big, 2, 0);
    manager.SetBypass(true);
    manager.Process(big.Block());
    manager.Process(big.Block());
    EXPECT_TRUE(manager.IsIdle());
    EXPECT_EQ(manager.GetGain(), 0.0f);
    // The first block covers 256 of the 441 ramp samples, so the ramp ends 185 samples into the
    // second and the check starts there.
    for (int k = 441 - kMaxBlock; k < kMaxBlock; ++k)
        ASSERT_EQ(big.Out(0, k), big.In(0, k)) << k;
    // Activating: at gain 1 the dry weight is exactly 0, so the zero filter's output remains.
    manager.SetBypass(false);
    manager.Process(big.Block());
    manager.Process(big.Block());
    EXPECT_TRUE(manager.IsIdle());
    for (int k = 441 - kMaxBlock; k < kMaxBlock; ++k)
        ASSERT_EQ(big.Out(0, k), 0.0f) << k;
}

// Dry and filtered signal are the same here, so the output equals the input only if the two
// weights add up to 1 at each gain. The small tolerance allows for rounding of the weights.
TEST(FilterBypassManager, PassThroughFilterGivesTheInputThroughEveryRamp)
{
    CBypassTestFilter filter(EBehaviour::PassThrough);
    CFilterBypassManager manager;
    manager.AttachFilter(&filter, 44100.0, kMaxBlock);
    manager.SetFadeTime(10.0);
    SBypassBlock block(2, 2, 128);
    long t = 0;
    // At 128 samples a block, the four bypassed blocks are enough for the whole ramp of 441
    // samples. The next change is turned back after two blocks and again after one, and the last
    // four blocks let the gain settle at 1.
    const bool bypassAt[] = {false, true, true, true, true, false, false, true, false, false, false, false};
    for (const bool bypass : bypassAt) {
        manager.SetBypass(bypass);
        FillSignal(block, 2, t);
        manager.Process(block.Block());
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < block.samples; ++k)
                ASSERT_NEAR(block.Out(c, k), block.In(c, k), 1e-6f) << t + k;
        t += block.samples;
    }
    EXPECT_TRUE(manager.IsIdle());
}

// The latency of 100 is longer than a block of 96, so the delay always reaches across a block
// border. Dry path and filter must both give Signal delayed by 100, the first 100 samples being
// zero.
TEST(FilterBypassManager, DelayingFilterAndDryPathStayAligned)
{
    constexpr int kLatency = 100;
    CBypassTestFilter filter(EBehaviour::PassThrough);
    filter.SetLatency(kLatency);
    CFilterBypassManager manager;
    manager.AttachFilter(&filter, 44100.0, kMaxBlock);
    manager.SetFadeTime(10.0);
    SBypassBlock block(2, 2, 96);
    long t = 0;
    // Blocks 0-3 active, bypass from block 4 on: the ramp of 441 samples ends in block 8.
    for (int b = 0; b < 14; ++b) {
        manager.SetBypass(b >= 4);
        FillSignal(block, 2, t);
        manager.Process(block.Block());
        // Blocks 4 to 8 hold the ramp: four of them cover 384 samples and the remaining 57 fall
        // into block 8. They are left out because mixing may round, while the comparison is exact.
        const bool checked = b < 4 || b >= 9;
        for (int c = 0; checked && c < 2; ++c)
            for (int k = 0; k < block.samples; ++k)
                ASSERT_EQ(block.Out(c, k), Signal(t + k - kLatency)) << b << " " << k;
        t += block.samples;
    }
    EXPECT_TRUE(manager.IsIdle());
}

// The filter gives zeros and stays bypassed, so the output shows the dry delay line alone.
TEST(FilterBypassManager, LatencyChangeDelaysTheDryPathByTheNewLatency)
{
    const struct {
        int from;
        int to;
    } cases[] = {{10, 30}, {10, 200}, {200, 10}, {0, 50}};
    for (const auto& row : cases) {
        CBypassTestFilter filter(EBehaviour::Zero);
        filter.SetLatency(row.from);
        CFilterBypassManager manager;
        manager.SetBypass(true);
        manager.AttachFilter(&filter, 44100.0, kMaxBlock);
        manager.SetFadeTime(10.0);
        SBypassBlock block(2, 2, 64);
        // From the change at time 128 on, the dry path is delayed by the new latency. A line holds
        // the old latency plus one block of input (nothing while the latency was 0): a new latency
        // within that keeps its last samples, a longer one puts zeros before all of it.
        constexpr long kChange = 128;
        // For 10 -> 200 the line holds 74 samples at the change, those from time 54 to 127.
        // Earlier ones are gone, so zeros are expected until time 254, when sample 54 comes out.
        const long held = row.from > 0 ? row.from + 64 : 0;
        long t = 0;
        for (int b = 0; b < 6; ++b) {
            const int latency = t < kChange ? row.from : row.to;
            // Set before each block; the manager takes over the new latency while processing, as
            // the check of GetLatency afterwards shows.
            filter.SetLatency(latency);
            FillSignal(block, 2, t);
            manager.Process(block.Block());
            EXPECT_EQ(manager.GetLatency(), latency);
            for (int k = 0; k < block.samples; ++k) {
                const long source = t + k - latency;
                // True where zeros are expected: after the change, for samples the line no longer
                // held. For 0 -> 50 nothing was held, so the first 50 samples after the change are
                // zero.
                const bool played = t >= kChange && source < kChange - held;
                ASSERT_EQ(block.Out(1, k), played ? 0.0f : Signal(source)) << row.from << "->" << row.to << " " << b;
            }
            t += block.samples;
        }
    }
}

TEST(FilterBypassManager, MonoInputFeedsEveryOutputWhileBypassed)
{
    // The last two numbers of the shape are the input and output counts, here one input and two
    // outputs. With a filter that gives zeros, the signal on the second output must be copied from
    // the only input.
    CBypassTestFilter filter(EBehaviour::Zero, {0, 0, 0, 0, 0, 1, 2});
    CFilterBypassManager manager;
    manager.SetBypass(true);
    manager.AttachFilter(&filter, 44100.0, kMaxBlock);
    SBypassBlock block(1, 2, 64);
    FillSignal(block, 1, 3);
    manager.Process(block.Block());
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 64; ++k)
            ASSERT_EQ(block.Out(c, k), block.In(0, k)) << c << " " << k;
}

// Such a filter is told about the bypass but otherwise left alone: it gets the same input list
// object, and its output of 0.5 appears unmixed even in the first block after the change, where a
// ramp would otherwise start.
TEST(FilterBypassManager, FilterHandlingBypassGetsEveryBlockUnchanged)
{
    CBypassTestFilter filter(EBehaviour::Constant);
    filter.m_bHandlesBypass = true;
    CFilterBypassManager manager;
    manager.AttachFilter(&filter, 44100.0, kMaxBlock);
    manager.SetFadeTime(10.0);
    SBypassBlock block(2, 2, 64);
    FillSignal(block, 2, 0);
    manager.Process(block.Block());
    manager.SetBypass(true);
    EXPECT_TRUE(filter.IsBypassed());
    manager.Process(block.Block());
    EXPECT_EQ(filter.m_pLastInputs, block.pInputs.get());
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ(block.Out(0, k), 0.5f);
}

TEST(FilterBypassManager, FilterAddingOutputWhileBypassedIsMixedIn)
{
    CBypassTestFilter filter(EBehaviour::Constant);
    filter.m_bAdds = true;
    // A negative tail keeps the filter running while bypassed, so its output is there to be added.
    filter.SetTailSamples(-1);
    CFilterBypassManager manager;
    manager.SetBypass(true);
    manager.AttachFilter(&filter, 44100.0, kMaxBlock);
    manager.SetFadeTime(10.0);
    SBypassBlock block(2, 2, 64);
    FillSignal(block, 2, 0);
    manager.Process(block.Block());
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ(block.Out(1, k), block.In(1, k) + 0.5f) << k;
    // Ramping back: dry × (1 − g) plus the filter's output unweighted.
    manager.SetBypass(false);
    EXPECT_FALSE(manager.IsIdle());
    manager.Process(block.Block());
    for (int k = 0; k < 64; ++k) {
        // The ramp starts at gain 0 with the first sample, so sample k is mixed at k/441. At k =
        // 44 the dry share is about 0.9, with the full 0.5 on top.
        const float g = static_cast<float>(k) / 441.0f;
        ASSERT_NEAR(block.Out(1, k), block.In(1, k) * (1.0f - g) + 0.5f, 1e-5f) << k;
    }
}

// The tail decides what a bypassed filter gets: with a negative one it is processed as usual, with
// 0 it is only told how many samples were skipped. Normal and silent blocks are treated alike, so
// three rounds of both make six calls.
TEST(FilterBypassManager, FilterWithoutOutputsIsStillFedWhileBypassed)
{
    for (const int tail : {-1, 0}) {
        CBypassTestFilter filter(EBehaviour::Zero, {0, 0, 0, 0, 0, 2, 0});
        filter.SetTailSamples(tail);
        CFilterBypassManager manager;
        manager.SetBypass(true);
        manager.AttachFilter(&filter, 44100.0, kMaxBlock);
        SBypassBlock block(2, 2, 64);
        FillSignal(block, 2, 0);
        // Attaching and setting the bypass may already have called the filter; only the calls made
        // for blocks are to be counted.
        filter.ClearCalls();
        for (int b = 0; b < 3; ++b) {
            manager.Process(block.Block());
            manager.ProcessSilentInput(block.Block());
        }
        if (tail < 0) {
            EXPECT_EQ(filter.CountOf(EHook::ProcessWithSync), 6);
            EXPECT_EQ(filter.CountOf(EHook::ProcessStreams), 6);
        } else {
            EXPECT_EQ(filter.CountOf(EHook::SamplesSkipped), 6);
        }
    }
}

TEST(FilterBypassManager, MIDIPassesThroughWhileBypassedAndReachesTheFilterOtherwise)
{
    std::vector<CMIDIEvent> inputEvents(1);
    std::vector<CMIDIEvent> ownEvents(2);
    using CEvents = Vantry::Containers::TConstVectorAdapter<CMIDIEvent, IConstMIDIEvent, std::vector<CMIDIEvent>>;
    const CEvents input(inputEvents);
    const CEvents own(ownEvents);
    // One event comes in and the filter sends two of its own, so the count shows the source.
    // Bypassed with an output, the one input event is passed on and the filter sees none. Active,
    // the filter gets it and only its own two come out. Without an output there is nowhere to pass
    // events to, so the filter receives the input even while bypassed.
    const struct {
        bool bypassed;
        bool withOutput;
        int outputEvents;
        int filterReceived;
    } cases[] = {{true, true, 1, 0}, {true, false, 0, 1}, {false, true, 2, 1}, {false, false, 0, 1}};
    for (const auto& row : cases) {
        for (const bool silent : {false, true}) {
            CBypassTestFilter filter(EBehaviour::Zero);
            filter.SetTailSamples(-1);
            filter.m_pOwnEvents = &own;
            CFilterBypassManager manager;
            manager.SetBypass(row.bypassed);
            manager.AttachFilter(&filter, 44100.0, kMaxBlock);
            // New for each run, like the filter, so that the counts start from zero.
            Vantry::Audio::MIDI::CBufferMIDITarget target(8);
            SBypassBlock block(2, 2, 64);
            ProcessBlock processBlock = block.Block();
            processBlock.pMIDIInput = &input;
            processBlock.pMIDIOutput = row.withOutput ? &target : nullptr;
            if (silent)
                manager.ProcessSilentInput(processBlock);
            else
                manager.Process(processBlock);
            EXPECT_EQ(target.GetCount(), row.outputEvents) << row.bypassed << row.withOutput << silent;
            EXPECT_EQ(filter.m_MIDIEventsReceived, row.filterReceived) << row.bypassed << row.withOutput << silent;
        }
    }
}

// With no filter attached, processing leaves the outputs at their fill value of 7 instead of
// clearing them, and the silent variant returns false.
TEST(FilterBypassManager, WithoutFilterOutputsStayAndTheFlagIsKept)
{
    CFilterBypassManager manager;
    SBypassBlock block(2, 2, 16);
    manager.Process(block.Block());
    EXPECT_EQ(block.Out(0, 0), 7.0f);
    EXPECT_FALSE(manager.ProcessSilentInput(block.Block()));
}

TEST(FilterBypassManager, BlockPathsAllocateNothingWithinTheMaximum)
{
    CBypassTestFilter filter(EBehaviour::PassThrough);
    filter.SetLatency(64);
    filter.SetTailSamples(-1);
    CFilterBypassManager manager;
    manager.AttachFilter(&filter, 44100.0, kMaxBlock);
    manager.SetFadeTime(10.0);
    SBypassBlock block(2, 2, kMaxBlock);
    // A second, shorter block size, to show that changing between sizes within the maximum needs
    // no new buffers either.
    SBypassBlock small(2, 2, 100);
    FillSignal(block, 2, 0);
    FillSignal(small, 2, 0);
    int ramping = 0;
    // Buffers, filter and manager are all set up by now, so only the block calls are counted.
    TestSupport::g_nAllocations = 0;
    TestSupport::g_bCounting = true;
    // Idle active, ramp to bypassed, idle bypassed, ramp back, idle active again.
    const bool bypassAt[] = {false, false, true, true, true, true, false, false, false, false};
    for (const bool bypass : bypassAt) {
        manager.SetBypass(bypass);
        // Read between the change and the next block, the moment at which a started ramp is
        // certain to show. The check for more than 0 below proves that ramps really were part of
        // the counted run.
        ramping += manager.IsIdle() ? 0 : 1;
        manager.Process(block.Block());
        manager.ProcessSilentInput(small.Block());
        manager.Process(small.Block());
    }
    // Turned off before the expectations, which may allocate themselves.
    TestSupport::g_bCounting = false;
    EXPECT_EQ(TestSupport::g_nAllocations.load(), 0);
    EXPECT_GT(ramping, 0);
    EXPECT_TRUE(manager.IsIdle());
}

// A delay line still holds signal when the input falls silent, so the manager must go on emptying
// it instead of writing zeros at once.
TEST(FilterBypassManager, SilentInputStillPlaysTheDelayedDryTail)
{
    constexpr int kLatency = 100;
    CBypassTestFilter filter(EBehaviour::Zero);
    filter.SetLatency(kLatency);
    CFilterBypassManager manager;
    manager.SetBypass(true);
    manager.AttachFilter(&filter, 44100.0, kMaxBlock);
    SBypassBlock block(2, 2, 64);
    FillSignal(block, 2, 0);
    manager.Process(block.Block());
    SBypassBlock silent(2, 2, 64);
    for (long t = 64; t < 256; t += 64) {
        manager.ProcessSilentInput(silent.Block());
        for (int k = 0; k < 64; ++k) {
            // Signal was fed for times 0 to 63 only. With a delay of 100 its last sample comes out
            // at time 163, in the second silent block, and zeros follow.
            const long source = t + k - kLatency;
            ASSERT_EQ(silent.Out(0, k), source < 64 ? Signal(source) : 0.0f) << t + k;
        }
    }
}

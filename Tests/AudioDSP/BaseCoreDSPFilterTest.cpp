/*
 * Checks how the filter base class turns Prepare, Process and ProcessSilence into hook calls, and
 * when it may skip a silent block. A test filter records each hook with a value in m_Calls, and
 * the tests compare the order, number and values of those records. SBlockStreams owns the audio
 * buffers that the blocks point to. Skipping depends on what the filter processed before, so the
 * order of blocks within a test matters. Most tests clear the record after Prepare so that index 0
 * is the first hook of the step under test.
 */
#include "FilterTestSupport.h"
#include "Support/AllocationCounterState.h"

#include "Vantry/Audio/DSP/CAudioStreams.h"
#include "Vantry/Audio/DSP/CEmptyStreams.h"
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Containers/TVectorAdapter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vantry::Audio::DSP;
using FilterTestSupport::CTestFilter;
using FilterTestSupport::EHook;
using FilterTestSupport::SFilterShape;

namespace {

constexpr int kBlock = 256;

// A count of -1 leaves the number of channels to the filter, which gives 2 and 2 for the default
// test filter. An index of -1 names no alternative configuration, so the filter's own one applies.
ProcessingSetup MakeSetup(int inputs = -1, int outputs = -1, int index = -1, bool applyDefaults = false)
{
    ProcessingSetup setup;
    setup.applyDefaults = applyDefaults;
    setup.maxBlockSize = kBlock;
    setup.ioConfigurationIndex = index;
    setup.inputChannels = inputs;
    setup.outputChannels = outputs;
    return setup;
}

// Audible inputs and writable outputs of one block.
struct SBlockStreams
{
    // Members are initialised in declaration order: the buffers must stay above the streams built
    // from their data, and the streams above the vectors that point to them.
    std::vector<float> input = std::vector<float>(kBlock, 0.25f);
    // One buffer holds both output channels, the second starting at kBlock, while both input
    // channels read the same samples. The outputs start at 1 so that a cleared output differs from
    // an untouched one.
    std::vector<float> output = std::vector<float>(2 * kBlock, 1.0f);
    CAudioStream inputStreams[2] = {CAudioStream(input.data(), kBlock), CAudioStream(input.data(), kBlock)};
    CAudioStream outputStreams[2] = {
        CAudioStream(output.data(), kBlock), CAudioStream(output.data() + kBlock, kBlock)};
    CAudioStreams inputs{2, inputStreams};
    CAudioStreams outputs{2, outputStreams};

    // The block points into this object, so it must not be used after the streams are gone.
    ProcessBlock Block(int samples = kBlock)
    {
        ProcessBlock block;
        block.pInputs = &inputs;
        block.pOutputs = &outputs;
        block.sampleCount = samples;
        return block;
    }
};

// Answers for n silent blocks in a row whether each one ran.
std::vector<bool> RunSilentBlocks(CTestFilter& filter, SBlockStreams& streams, int n)
{
    std::vector<bool> ran;
    // The filter counts silence from block to block, so each answer depends on the earlier ones
    // and on whatever ran before the call.
    for (int i = 0; i < n; ++i)
        ran.push_back(filter.ProcessSilence(streams.Block()));
    return ran;
}

} // namespace

TEST(BaseCoreDSPFilter, SilenceRunsForTheTailThenIsSkipped)
{
    CTestFilter filter;
    // A block runs while the silence before it is shorter than the tail. With 256 samples per
    // block, the first four start after 0, 256, 512 and 768 silent samples and run; the fifth
    // starts after 1024, past 1000, and is skipped.
    filter.SetTailSamples(1000);
    filter.Prepare(MakeSetup(), 44100.0);
    SBlockStreams streams;
    filter.Process(streams.Block());
    EXPECT_EQ(RunSilentBlocks(filter, streams, 6), (std::vector<bool>{true, true, true, true, false, false}));
    // The skipped blocks cleared the outputs and reported the samples.
    EXPECT_TRUE(streams.outputStreams[0].IsSilent());
    EXPECT_EQ(filter.CountOf(EHook::SamplesSkipped), 2);
    // An audible block restarts the count.
    filter.Process(streams.Block());
    EXPECT_TRUE(filter.ProcessSilence(streams.Block()));
}

// Without audible input since Prepare there is no tail to render, so even a tail of 1000 samples
// keeps no block.
TEST(BaseCoreDSPFilter, SilenceRightAfterPrepareIsSkipped)
{
    CTestFilter filter;
    filter.SetTailSamples(1000);
    filter.Prepare(MakeSetup(), 44100.0);
    filter.ClearCalls();
    SBlockStreams streams;
    EXPECT_EQ(RunSilentBlocks(filter, streams, 3), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(filter.CountOf(EHook::SamplesSkipped), 3);
    EXPECT_EQ(filter.CountOf(EHook::ProcessWithSync), 0);
    // The skip hook receives the number of samples passed over, here one whole block, so a filter
    // can advance its own time by that much.
    EXPECT_EQ(filter.m_Calls[0].value, kBlock);
    // A block of 0 samples does not count as audible input.
    filter.Process(streams.Block(0));
    EXPECT_FALSE(filter.ProcessSilence(streams.Block()));
}

// Each pass enables just one of the two conditions: a tail of -1 without the flag, then a tail of
// 0 with it. Either must be enough on its own, even with no audible block before.
TEST(BaseCoreDSPFilter, NegativeTailAndMustProcessSilenceNeverSkip)
{
    for (bool negativeTail : {true, false}) {
        CTestFilter filter;
        filter.SetTailSamples(negativeTail ? -1 : 0);
        filter.m_bMustProcessSilence = !negativeTail;
        filter.Prepare(MakeSetup(), 44100.0);
        filter.ClearCalls();
        SBlockStreams streams;
        EXPECT_EQ(RunSilentBlocks(filter, streams, 8), std::vector<bool>(8, true));
        EXPECT_EQ(filter.CountOf(EHook::SamplesSkipped), 0);
        // The filter ran on silent inputs, one per input description.
        EXPECT_EQ(filter.m_Calls[1].hook, EHook::ProcessWithSync);
        // The recorded value is the number of input streams handed to the hook; it is -1 when
        // there is no input vector at all.
        EXPECT_EQ(filter.m_Calls[1].value, 2);
    }
}

TEST(BaseCoreDSPFilter, MIDIEventsKeepASilentBlockWhenTheFilterReceivesMIDI)
{
    std::vector<Vantry::Audio::MIDI::CMIDIEvent> events(1);
    const Vantry::Containers::TConstVectorAdapter<Vantry::Audio::MIDI::CMIDIEvent, Vantry::Audio::MIDI::IConstMIDIEvent,
        std::vector<Vantry::Audio::MIDI::CMIDIEvent>>
        midi(events);
    std::vector<Vantry::Audio::MIDI::CMIDIEvent> none;
    const Vantry::Containers::TConstVectorAdapter<Vantry::Audio::MIDI::CMIDIEvent, Vantry::Audio::MIDI::IConstMIDIEvent,
        std::vector<Vantry::Audio::MIDI::CMIDIEvent>>
        noMIDI(none);
    // No audible block comes first, so events are the one thing that can make a row run. They
    // count only when the filter receives MIDI.
    const struct {
        bool receives;
        bool withEvents;
        bool ran;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& row : cases) {
        CTestFilter filter;
        filter.m_bReceivesMIDI = row.receives;
        filter.Prepare(MakeSetup(), 44100.0);
        SBlockStreams streams;
        ProcessBlock block = streams.Block();
        // Both choices give a valid pointer, so the row without events tests an empty list and not
        // a missing one.
        block.pMIDIInput = row.withEvents ? &midi : &noMIDI;
        EXPECT_EQ(filter.ProcessSilence(block), row.ran) << row.receives << row.withEvents;
    }
}

TEST(BaseCoreDSPFilter, FilterWithoutOutputsIsFedSilenceThroughAnEmptyVector)
{
    // The last two values are the channel counts: 2 inputs and no outputs. The negative tail below
    // makes the silent block run without earlier audio.
    CTestFilter filter({0, 0, 0, 0, 0, 2, 0});
    filter.SetTailSamples(-1);
    filter.Prepare(MakeSetup(), 44100.0);
    filter.ClearCalls();
    SBlockStreams streams;
    CAudioStreams noOutputs(0, nullptr);
    ProcessBlock block = streams.Block();
    block.pOutputs = &noOutputs;
    EXPECT_TRUE(filter.ProcessSilence(block));
    EXPECT_EQ(filter.CountOf(EHook::ProcessWithSync), 1);
    EXPECT_EQ(filter.CountOf(EHook::ProcessStreams), 1);
    // Only a missing output vector stops it.
    block.pOutputs = nullptr;
    EXPECT_FALSE(filter.ProcessSilence(block));
    EXPECT_EQ(filter.CountOf(EHook::ProcessWithSync), 1);
}

// The two blocks give three calls: ProcessStreams and then ProcessWithSync for the full block, and
// ProcessWithSync alone when the inputs are missing.
TEST(BaseCoreDSPFilter, ProcessCallsOnProcessStreamsOnlyWithBothStreamVectors)
{
    CTestFilter filter;
    filter.Prepare(MakeSetup(), 44100.0);
    filter.ClearCalls();
    SBlockStreams streams;
    filter.Process(streams.Block());
    ProcessBlock noInputs = streams.Block();
    noInputs.pInputs = nullptr;
    filter.Process(noInputs);
    ASSERT_EQ(filter.m_CallCount, 3);
    EXPECT_EQ(filter.m_Calls[0].hook, EHook::ProcessStreams);
    EXPECT_EQ(filter.m_Calls[1].hook, EHook::ProcessWithSync);
    EXPECT_EQ(filter.m_Calls[2].hook, EHook::ProcessWithSync);
    EXPECT_EQ(filter.m_Calls[2].value, -1);
}

TEST(BaseCoreDSPFilter, PrepareClampsChannelsAndReportsChanges)
{
    CTestFilter filter;
    const struct {
        int inputs;
        int outputs;
        double sampleRate;
        int expectedInputs;
        int expectedOutputs;
        bool changed;
    } cases[] = {
        {-1, -1, 44100.0, 2, 2, true},
        {8, 1, 44100.0, 2, 1, true},
        {8, 1, 44100.0, 2, 1, false},
        {2, 1, 44100.0, 2, 1, false},
        {2, 1, 48000.0, 2, 1, true},
    };
    // One filter lives through all rows, so each row is compared with the state the previous one
    // left and their order matters. Going from 8 to 2 requested inputs is no change, because both
    // end as 2 after clamping; the new sample rate in the last row is one.
    for (const auto& row : cases) {
        filter.ClearCalls();
        filter.Prepare(MakeSetup(row.inputs, row.outputs), row.sampleRate);
        EXPECT_EQ(filter.GetInputChannelsCount(), row.expectedInputs);
        EXPECT_EQ(filter.GetOutputChannelsCount(), row.expectedOutputs);
        ASSERT_GE(filter.m_CallCount, 2);
        EXPECT_EQ(filter.m_Calls[0].hook, EHook::Setup);
        // Setup comes first and carries the change flag, while ResetState comes last whether or
        // not anything changed.
        EXPECT_EQ(filter.m_Calls[0].value, row.changed ? 1 : 0) << row.inputs << " " << row.sampleRate;
        EXPECT_EQ(filter.m_Calls[filter.m_CallCount - 1].hook, EHook::ResetState);
    }
    EXPECT_EQ(filter.GetSampleRate(), 48000.0);
    EXPECT_EQ(filter.GetMaxBlockSize(), kBlock);
}

TEST(BaseCoreDSPFilter, ApplyDefaultsPassesEveryParamFlagged)
{
    CTestFilter filter({3});
    filter.Prepare(MakeSetup(-1, -1, -1, true), 44100.0);
    ASSERT_EQ(filter.CountOf(EHook::ParamValuesChanged), 1);
    // Index 0 holds the Setup call, so the defaults arrive after the filter has been set up.
    ASSERT_EQ(filter.m_Calls[1].hook, EHook::ParamValuesChanged);
    EXPECT_EQ(filter.m_Calls[1].value, 3);
    EXPECT_EQ(filter.m_Calls[1].first, 0.5);

    CFilterProperties defaults;
    defaults.ResetToFilterDefaults(filter);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(defaults.GetChangeFlags(kFilterParams).GetAt(i).IsDirty());
    filter.ClearCalls();
    // The values stay in the set; only their flags go. A set without flagged parameters must not
    // reach the hook.
    defaults.ClearChangeFlags();
    filter.OnParamsChanged(defaults);
    EXPECT_EQ(filter.CountOf(EHook::ParamValuesChanged), 0);
}

TEST(BaseCoreDSPFilter, ConfigurationIndexOutsideTheAlternativesSelectsTheOwnConfiguration)
{
    CTestFilter filter({0, 0, 0, 0, 0, 4, 4});
    auto& alternatives = filter.GetOwnProcessInfo().GetConfigurations().GetVector();
    alternatives.SetSize(2, true);
    alternatives[0] = CIOConfiguration(1, 1, "mono");
    alternatives[1] = CIOConfiguration(2, 2, "stereo");

    filter.Prepare(MakeSetup(-1, -1, 5), 44100.0);
    // The addresses are compared because the filter's own process info itself serves as the
    // configuration. The index getter still returns the requested 5.
    EXPECT_EQ(&filter.GetIOConfiguration(), &filter.GetProcessInfo());
    EXPECT_EQ(filter.GetInputChannelsCount(), 4);
    EXPECT_EQ(filter.GetIOConfigurationIndex(), 5);

    // The 8 requested inputs are limited by the chosen stereo alternative to 2, not to the 4 of
    // the filter's own configuration.
    filter.Prepare(MakeSetup(8, -1, 1), 44100.0);
    EXPECT_STREQ(filter.GetIOConfiguration().GetName(), "stereo");
    EXPECT_EQ(filter.GetInputChannelsCount(), 2);
    EXPECT_EQ(filter.GetOutputChannelsCount(), 2);

    // Silent inputs follow the configuration's input descriptions.
    filter.SetTailSamples(-1);
    filter.ClearCalls();
    SBlockStreams streams;
    EXPECT_TRUE(filter.ProcessSilence(streams.Block()));
    EXPECT_EQ(filter.m_Calls[0].value, 2);
}

TEST(BaseCoreDSPFilter, SkippedBlockWithVariationsDeliversCurrentThenPending)
{
    CTestFilter filter({2});
    filter.Prepare(MakeSetup(), 44100.0);
    CFilterPropertiesVariations variations;
    variations.Setup(filter, 1);
    variations.SetupFromFilter(filter, 1);
    variations.GetPendingSet().GetParams().SetAt(0, 9.0);
    // The flag is set separately from the value, since unflagged parameters are not delivered.
    variations.GetPendingSet().GetChangeFlags(kFilterParams).GetAt(0).SetDirty();
    filter.ClearCalls();
    SBlockStreams streams;
    ProcessBlock block = streams.Block();
    block.pVariations = &variations;
    EXPECT_FALSE(filter.ProcessSilence(block));
    // The order puts the skipped samples between the two sets: the current values hold for the
    // block, and the pending ones take over after it.
    ASSERT_EQ(filter.m_CallCount, 3);
    EXPECT_EQ(filter.m_Calls[0].hook, EHook::ParamValuesChanged);
    EXPECT_EQ(filter.m_Calls[0].first, 0.5);
    EXPECT_EQ(filter.m_Calls[1].hook, EHook::SamplesSkipped);
    EXPECT_EQ(filter.m_Calls[2].hook, EHook::ParamValuesChanged);
    EXPECT_EQ(filter.m_Calls[2].first, 9.0);
}

TEST(BaseCoreDSPFilter, ComputeOutputsAndTheSharedEmptyOutputs)
{
    CTestFilter filter;
    CTestFilter other;
    filter.ComputeOutputs();
    ASSERT_EQ(filter.m_CallCount, 2);
    EXPECT_EQ(filter.m_Calls[0].hook, EHook::ComputeOutputs);
    EXPECT_EQ(filter.m_Calls[1].hook, EHook::OutputsComputed);

    // Filters without outputs share one empty object per kind, so two instances return the same
    // address. The hand-over values are a separate object even within one filter.
    EXPECT_EQ(&filter.GetOutputParamValues(), &other.GetOutputParamValues());
    EXPECT_NE(&filter.GetOutputParamValues(), &filter.GetHandOverParamValues());
    EXPECT_EQ(filter.GetOutputParamValues().GetCount(), 0);
    EXPECT_EQ(filter.GetOutputStringValues().GetCount(), 0);
    EXPECT_EQ(&filter.GetOutputCurveValues(), &other.GetOutputCurveValues());
    EXPECT_EQ(filter.GetOutputCurveDirtyFlags().GetCount(), 0);
    EXPECT_EQ(filter.GetOutputSurfaceValues().GetCount(), 0);
    EXPECT_EQ(filter.GetOutputCustomPropertyValues().GetCount(), 0);
    EXPECT_EQ(filter.GetOutputStringDirtyFlags().GetCount(), 0);
    EXPECT_EQ(filter.GetOutputSurfaceDirtyFlags().GetCount(), 0);
    EXPECT_EQ(filter.GetOutputCustomPropertyDirtyFlags().GetCount(), 0);
    EXPECT_EQ(filter.GetInternalState(), nullptr);
    EXPECT_EQ(filter.GetOutputDataSync(), nullptr);
    EXPECT_EQ(filter.GetOptionalObject(), nullptr);
    EXPECT_EQ(filter.GetOptionalIndex(), -1);
    EXPECT_FALSE(filter.HandlesBypass());
    EXPECT_FALSE(filter.AddsOutputWhenBypassed());
    filter.SetBypass(true);
    EXPECT_TRUE(filter.IsBypassed());
    EXPECT_EQ(filter.GetLatencySamples(44100.0), 0);
}

TEST(BaseCoreDSPFilter, DerivedConstructorsCopyTheirDescriptions)
{
    const CTestFilter source({3});
    CTestFilter filter;
    filter.SetInputParamInfos(source.GetInputParamInfos());
    ASSERT_EQ(filter.GetInputParamInfos().GetCount(), 3);
    EXPECT_EQ(filter.GetInputParamInfos().GetAt(2).GetDefault(), 2.5);

    // The temporary filter is destroyed at the end of this statement, so the checks below can only
    // hold if the descriptions were copied.
    filter.SetOutputCurveInfos(CTestFilter({0, 0, 2}).GetInputCurveInfos());
    ASSERT_EQ(filter.GetOutputCurveInfos().GetCount(), 2);
    EXPECT_EQ(filter.GetOutputCurveInfos().GetAt(1).GetDefaultFunction().GetValue(0.0), 3.0);
}

TEST(BaseCoreDSPFilter, BlockPathsAllocateNothing)
{
    CTestFilter filter({13});
    filter.SetTailSamples(512);
    filter.Prepare(MakeSetup(), 44100.0);
    CFilterPropertiesVariations variations;
    variations.Setup(filter, 1);
    variations.SetupFromFilter(filter, 1);
    SBlockStreams streams;
    ProcessBlock block = streams.Block();
    block.pVariations = &variations;
    int ran = 0;
    // Counting starts after all setup and stops before the first expectation, so only the block
    // calls are measured. RunSilentBlocks is not used here because its result vector would itself
    // allocate.
    TestSupport::g_nAllocations = 0;
    TestSupport::g_bCounting = true;
    for (int i = 0; i < 4; ++i) {
        filter.ClearCalls();
        // The audible block restarts the silence count in each pass. With a tail of 512, the
        // silent blocks starting after 0 and 256 samples run and the one after 512 is skipped,
        // giving 2 * 4 = 8 in total.
        filter.Process(block);
        ran += filter.ProcessSilence(block) ? 1 : 0;
        ran += filter.ProcessSilence(block) ? 1 : 0;
        ran += filter.ProcessSilence(block) ? 1 : 0;
    }
    TestSupport::g_bCounting = false;
    EXPECT_EQ(TestSupport::g_nAllocations.load(), 0);
    // Both paths were taken: two silent blocks ran and one was skipped after each audible one.
    EXPECT_EQ(ran, 8);
}

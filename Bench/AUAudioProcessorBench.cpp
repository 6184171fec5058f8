/*
 * Times the same gain unit rendered by two routes, so the difference in time per block is what the
 * processor class adds. In the direct case AudioUnitRender pulls its input through
 * AUBenchInputProc, which reads the channel pointers in SAUBenchInput; in the other case a
 * ready-made block goes to Process. Both do all their set-up first, then bracket the timed loop
 * with StartAUCounting and FinishAUCounting, which share the global allocation counter. Moving
 * set-up between those two calls would charge its allocations to the block.
 */
#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include "Tests/AudioPluginHost/HostedBlockTestSupport.h"
#include "Tests/Platform/AUTestUnits.h"

#include "Vantry/Audio/AUHost/CAUAudioProcessor.h"

#include <cstddef>
#include <cstring>

// The cost of hosting an Audio Unit per block: the kit's test gain effect (stereo) through
// CAUAudioProcessor::Process against AudioUnitRender called directly with the same buffers and
// an input render callback that copies the same way, blocks of 64 and 512 frames, streams of
// stride 1, with a host transport. Every case counts its allocations and fails when there is
// one.
namespace {

using HostedBlockTest::CHostStreams;
using HostedBlockTest::MakeBlock;
namespace DSP = Vantry::Audio::DSP;

// Has to cover the largest registered block size, as both cases announce it to the unit before
// rendering.
constexpr int kAUBenchMaxBlock = 512;
constexpr double kAUBenchRate = 48000.0;

void StartAUCounting()
{
    // Zeroed before counting is turned on, so nothing from the set-up reaches the total.
    TestSupport::g_nAllocations = 0;
    TestSupport::g_bCounting = true;
}

void FinishAUCounting(benchmark::State& state)
{
    // Counting stops and the total is read before the counters map is touched, because adding an
    // entry there allocates.
    TestSupport::g_bCounting = false;
    const long allocations = TestSupport::g_nAllocations.load();
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("the block allocated");
}

// The host's side of the direct render: the input channels the callback copies from.
struct SAUBenchInput
{
    const float* channels[2] = {};
};

OSStatus AUBenchInputProc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
    AudioBufferList* data)
{
    const auto* input = static_cast<const SAUBenchInput*>(refCon);
    // The limit of 2 is the size of the channels array; further buffers would be left as they are.
    for (UInt32 b = 0; b < data->mNumberBuffers && b < 2; ++b)
        if (data->mBuffers[b].mData)
            std::memcpy(data->mBuffers[b].mData, input->channels[b], frames * sizeof(float));
    return noErr;
}

void BM_AURenderDirect(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    AUTest::CUnit unit(AUTest::GainComponent());
    const AudioStreamBasicDescription format = AUTest::FloatFormat(2, false, kAUBenchRate);
    // Formats, slice size and callback are set before AudioUnitInitialize, since a unit refuses
    // format and slice size changes once initialised.
    AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format, sizeof(format));
    AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, sizeof(format));
    const UInt32 maxFrames = kAUBenchMaxBlock;
    AudioUnitSetProperty(
        unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &maxFrames, sizeof(maxFrames));
    CHostStreams in(2, samples);
    CHostStreams out(2, samples);
    in.FillRamp(1.0f);
    SAUBenchInput input{{in.Memory(0).data(), in.Memory(1).data()}};
    AURenderCallbackStruct callback{&AUBenchInputProc, &input};
    AudioUnitSetProperty(
        unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback, sizeof(callback));
    AudioUnitInitialize(unit);
    // AudioBufferList declares a single buffer, so raw aligned storage gives room for the header
    // and two.
    alignas(AudioBufferList) unsigned char memory[offsetof(AudioBufferList, mBuffers) + 2 * sizeof(AudioBuffer)];
    auto* list = reinterpret_cast<AudioBufferList*>(memory);
    list->mNumberBuffers = 2;
    AudioTimeStamp stamp{};
    stamp.mFlags = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid;
    StartAUCounting();
    for (auto _ : state)
    {
        // The list is refilled on each pass because a render may change the sizes and data
        // pointers in it; 64 frames give 256 bytes per channel.
        const UInt32 bytes = static_cast<UInt32>(samples) * sizeof(float);
        list->mBuffers[0] = {1, bytes, out.Memory(0).data()};
        list->mBuffers[1] = {1, bytes, out.Memory(1).data()};
        AudioUnitRenderActionFlags flags = 0;
        AudioUnitRender(unit, &flags, &stamp, 0, static_cast<UInt32>(samples), list);
        // Moves on by one block (0, 64, 128 at 64 frames), so that each call asks for a new slice.
        stamp.mSampleTime += samples;
        benchmark::ClobberMemory();
    }
    FinishAUCounting(state);
}
BENCHMARK(BM_AURenderDirect)->ArgName("samples")->Arg(64)->Arg(512);

void BM_AUProcessorProcess(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    AudioUnit unit = nullptr;
    AudioComponentInstanceNew(AUTest::GainComponent(), &unit);
    Vantry::Audio::AUHost::CAUAudioProcessor processor(unit);
    DSP::ProcessingSetup setup;
    setup.maxBlockSize = kAUBenchMaxBlock;
    setup.ioConfigurationIndex = 1; // two channels each way
    processor.Setup(setup, kAUBenchRate);
    CHostStreams in(2, samples);
    CHostStreams out(2, samples);
    in.FillRamp(1.0f);
    HostedBlockTest::CStillTransport transport;
    DSP::ProcessBlock block = MakeBlock(&in, &out, samples);
    block.pTransportInfo = &transport;
    // An error reported before the loop makes it run zero times, so Process is not called on a
    // processor that is not ready.
    if (!processor.IsReady())
        state.SkipWithError("the set-up failed");
    StartAUCounting();
    for (auto _ : state)
    {
        processor.Process(block);
        benchmark::ClobberMemory();
    }
    FinishAUCounting(state);
}
BENCHMARK(BM_AUProcessorProcess)->ArgName("samples")->Arg(64)->Arg(512);

} // namespace

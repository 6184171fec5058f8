/*
 * Drives CFilterBypassManager over a filter that only copies, and times a bare cross-fade for
 * comparison. SChannels supplies the planar buffers for both benchmarks, and both hand their
 * allocation difference to Finish, which turns a non-zero one into an error. In the manager
 * benchmark the order matters: attach the filter, process a first block, settle the bypass if
 * wanted, and only then start counting and timing.
 */
#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include "Tests/AudioDSP/FilterTestSupport.h"
#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/CAudioStreams.h"
#include "Vantry/Audio/DSP/CFilterBypassManager.h"

#include <vector>

// Per-block cost of the bypass manager around a pass-through filter, 512 samples × 8 channels,
// in ns per block: idle active, idle bypassed and ramping (a 1 s fade restarted whenever it
// ends). Baseline: CrossFadeAudioStreams alone over the same buffers.
using namespace Vantry::Audio::DSP;

namespace {

constexpr int kSamples = 512;
constexpr int kChannels = 8;
constexpr double kSampleRate = 44100.0;

// Prepares itself in the constructor for the block size and rate used below, so it can be attached
// at once.
class CPassThroughFilter : public FilterTestSupport::CTestFilter
{
public:
    CPassThroughFilter()
        : CTestFilter(MakeShape())
    {
        ProcessingSetup setup;
        setup.maxBlockSize = kSamples;
        Prepare(setup, kSampleRate);
    }

protected:
    void OnProcessStreams(const Vantry::Containers::IVector<IAudioStream>& inputs,
        Vantry::Containers::IVector<IAudioStream>& outputs, int n, const IConstFilterPropertiesVariations*) override
    {
        CopyAudioStreamsClearRest(inputs, outputs, n);
    }

private:
    // Static because it is called to build the base class argument, before this object's own part
    // exists.
    static FilterTestSupport::SFilterShape MakeShape()
    {
        FilterTestSupport::SFilterShape shape;
        shape.inputs = kChannels;
        shape.outputs = kChannels;
        return shape;
    }
};

// Eight planar channels over one buffer.
struct SChannels
{
    explicit SChannels(float value)
        : memory(static_cast<size_t>(kSamples) * kChannels, value)
        , view(kChannels, streams)
    {
        // Channel c starts at c * 512 in the shared buffer, so channel 3 covers samples 1536 to
        // 2047. The streams hold pointers into memory, which must therefore keep its size for the
        // life of the object.
        for (int c = 0; c < kChannels; ++c)
            streams[c] = CAudioStream(memory.data() + static_cast<size_t>(c) * kSamples, kSamples);
    }

    std::vector<float> memory;
    CAudioStream streams[kChannels];
    CAudioStreams view;
};

// The values travel as benchmark arguments and are cast back from state.range(0).
enum EState
{
    kIdleActive,
    kIdleBypassed,
    kRamping,
};

// The caller has already taken the difference when this runs; counting is switched off first so
// that storing the counter adds nothing to the shared total.
void Finish(benchmark::State& state, long allocations)
{
    TestSupport::g_bCounting = false;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("the block allocated");
}

void BM_BypassManagerBlock(benchmark::State& state)
{
    const auto mode = static_cast<EState>(state.range(0));
    SChannels input(0.25f);
    SChannels output(0.0f);
    CPassThroughFilter filter;
    CFilterBypassManager manager;
    manager.AttachFilter(&filter, kSampleRate, kSamples);
    // One second at 44100 Hz is 44100 samples, or about 86 blocks of 512, so while ramping the
    // direction flips only about once in that many passes.
    manager.SetFadeTime(1000.0);
    ProcessBlock block;
    block.pInputs = &input.view;
    block.pOutputs = &output.view;
    block.sampleCount = kSamples;
    // Samples seen, so later changes ramp; a bypassed start settles before timing.
    manager.Process(block);
    if (mode == kIdleBypassed) {
        // With no fade time, one block is enough to bring the bypass into force instead of the 86
        // or so of a full fade.
        manager.SetFadeTime(0.0);
        manager.SetBypass(true);
        manager.Process(block);
    }
    bool bypassed = false;
    TestSupport::g_bCounting = true;
    const long before = TestSupport::g_nAllocations.load();
    for (auto _ : state) {
        // Each time a fade has ended, the target flips and a new fade starts, so fades into and
        // out of bypass alternate. The first one goes into bypass.
        if (mode == kRamping && manager.IsIdle()) {
            bypassed = !bypassed;
            manager.SetBypass(bypassed);
        }
        manager.Process(block);
        benchmark::DoNotOptimize(output.memory.data());
        benchmark::ClobberMemory();
    }
    Finish(state, TestSupport::g_nAllocations.load() - before);
    if (mode == kRamping && manager.IsIdle() && state.iterations() > 1)
        state.SkipWithError("the ramp was not running");
}
BENCHMARK(BM_BypassManagerBlock)->ArgName("state")->Arg(kIdleActive)->Arg(kIdleBypassed)->Arg(kRamping);

void BM_CrossFadeAlone(benchmark::State& state)
{
    SChannels dry(0.25f);
    SChannels wet(0.5f);
    SChannels output(0.0f);
    // A step of 1/44100 per sample runs from 0 to 1 in one second, the fade length the manager is
    // given above; a block of 512 spans about 0.0116 of it.
    const float step = static_cast<float>(1.0 / kSampleRate);
    float position = 0.0f;
    TestSupport::g_bCounting = true;
    const long before = TestSupport::g_nAllocations.load();
    for (auto _ : state) {
        // Starting over from 0.99 keeps a pass from beginning at the very end of the fade.
        if (position >= 0.99f)
            position = 0.0f;
        CrossFadeAudioStreams(dry.view, wet.view, output.view, kSamples, position, -1, step);
        benchmark::DoNotOptimize(output.memory.data());
        benchmark::ClobberMemory();
    }
    Finish(state, TestSupport::g_nAllocations.load() - before);
}
BENCHMARK(BM_CrossFadeAlone);

} // namespace

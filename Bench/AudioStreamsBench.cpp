/*
 * Measures the basic stream operations against plain memory calls on the same amount of data. Each
 * stream case takes the stride as its argument and builds its buffers with SStereo before the
 * loop, so only the operation itself is timed. Copy, add, per-block clear and cross-fade also read
 * the global allocation counter on either side of the loop and pass the difference to Finish,
 * which turns any allocation into an error. The whole clear and the two baselines report time
 * only.
 */
#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include <cstring>
#include <vector>

#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/CAudioStreams.h"
#include "Vantry/Audio/DSP/CEmptyStreams.h"

// Stream operations on one 512-sample stereo block, in ns per block: stride 1 (one buffer per
// channel) and stride 2 (interleaved host buffers). Baselines: memcpy and memset of the bytes.
using namespace Vantry::Audio::DSP;

namespace {

constexpr int kSamples = 512;
constexpr int kChannels = 2;

// Two channels over one buffer of 2 × 512 floats: planar (stride 1) or interleaved (stride 2).
struct SStereo {
    // Members are initialised in this order, and view is handed the address of streams, so streams
    // has to come before it.
    std::vector<float> memory;
    CAudioStream streams[kChannels];
    CAudioStreams view;

    SStereo(int stride, float value)
        : memory(static_cast<size_t>(kSamples * kChannels), value)
        , view(kChannels, streams)
    {
        for (int c = 0; c < kChannels; ++c) {
            // Planar, channel 1 starts at 512 and fills 512 to 1023. Interleaved, it starts at 1
            // and takes 1, 3, 5 up to 1 + 511 * 2 = 1023. Both layouts use exactly the 1,024
            // floats allocated.
            const int offset = stride == 1 ? c * kSamples : c;
            streams[c] = CAudioStream(memory.data(), kSamples, offset, stride);
        }
    }
};

// The caller works out the difference before this call, so the allocation made by adding a counter
// entry is not included.
void Finish(benchmark::State& state, long allocations)
{
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("the operation allocated");
}

void BM_Copy(benchmark::State& state)
{
    SStereo source(static_cast<int>(state.range(0)), 0.5f);
    SStereo destination(static_cast<int>(state.range(0)), 0.0f);
    TestSupport::g_bCounting = true;
    // A starting value is subtracted later, so counts left by earlier cases cancel out.
    const long before = TestSupport::g_nAllocations.load();
    for (auto _ : state) {
        CopyAudioStreams(source.view, destination.view, kSamples);
        // Exposes the buffer and forces its writes to count as used; otherwise the compiler could
        // drop work whose result is never read.
        benchmark::DoNotOptimize(destination.memory.data());
        benchmark::ClobberMemory();
    }
    Finish(state, TestSupport::g_nAllocations.load() - before);
}
BENCHMARK(BM_Copy)->Arg(1)->Arg(2);

void BM_Add(benchmark::State& state)
{
    // The destination is not reset between passes, so the sum grows by 0.001 each time, to about
    // 1.0 after 1,000 passes. The small step keeps it finite over long runs.
    SStereo source(static_cast<int>(state.range(0)), 1e-3f);
    SStereo destination(static_cast<int>(state.range(0)), 0.0f);
    TestSupport::g_bCounting = true;
    const long before = TestSupport::g_nAllocations.load();
    for (auto _ : state) {
        AddAudioStreams(source.view, destination.view, kSamples);
        benchmark::DoNotOptimize(destination.memory.data());
        benchmark::ClobberMemory();
    }
    Finish(state, TestSupport::g_nAllocations.load() - before);
}
BENCHMARK(BM_Add)->Arg(1)->Arg(2);

// The per-block clear: a stream of the block's length made silent (zeroed at once).
void BM_Clear(benchmark::State& state)
{
    SStereo streams(static_cast<int>(state.range(0)), 0.5f);
    TestSupport::g_bCounting = true;
    const long before = TestSupport::g_nAllocations.load();
    for (auto _ : state) {
        // The previous pass left the streams marked silent. Removing the mark first gives each
        // pass the same starting state, so a clear cannot profit from the one before.
        for (auto& stream : streams.streams)
            stream.SetSilent(false);
        for (auto& stream : streams.streams)
            ClearAudioStream(stream, kSamples);
        benchmark::DoNotOptimize(streams.memory.data());
        benchmark::ClobberMemory();
    }
    Finish(state, TestSupport::g_nAllocations.load() - before);
}
BENCHMARK(BM_Clear)->Arg(1)->Arg(2);

// The whole clear zeroes through the writable view, then marks silent (which zeroes again).
void BM_ClearWhole(benchmark::State& state)
{
    SStereo streams(static_cast<int>(state.range(0)), 0.5f);
    for (auto _ : state) {
        ClearAudioStreams(streams.view);
        benchmark::DoNotOptimize(streams.memory.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearWhole)->Arg(1)->Arg(2);

void BM_CrossFade(benchmark::State& state)
{
    SStereo dry(static_cast<int>(state.range(0)), 0.5f);
    SStereo output(static_cast<int>(state.range(0)), 0.0f);
    // Built before counting starts, so its own storage is not charged to the cross-fade.
    CEmptyStreams silence(kChannels, kSamples);
    TestSupport::g_bCounting = true;
    const long before = TestSupport::g_nAllocations.load();
    for (auto _ : state) {
        // Declared inside the loop so that each pass fades from the same position, 0, whatever the
        // call does to the variable.
        float position = 0.0f;
        CrossFadeAudioStreams(dry.view, silence, output.view, kSamples, position, -1, 1.0f / 1024.0f);
        benchmark::DoNotOptimize(output.memory.data());
        benchmark::ClobberMemory();
    }
    Finish(state, TestSupport::g_nAllocations.load() - before);
}
BENCHMARK(BM_CrossFade)->Arg(1)->Arg(2);

void BM_MemcpyBaseline(benchmark::State& state)
{
    std::vector<float> source(kSamples * kChannels, 0.5f);
    std::vector<float> destination(kSamples * kChannels);
    for (auto _ : state) {
        // Hides the source's contents from the optimiser, which could otherwise replace the copy
        // with a fill of the known constant.
        benchmark::DoNotOptimize(source.data());
        // 1,024 floats make 4,096 bytes, the same as the two channels of an SStereo, so the times
        // compare directly.
        std::memcpy(destination.data(), source.data(), destination.size() * sizeof(float));
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBaseline);

void BM_MemsetBaseline(benchmark::State& state)
{
    std::vector<float> destination(kSamples * kChannels, 0.5f);
    for (auto _ : state) {
        // Zero bytes are 0.0f as a float, so this leaves the same content as a cleared stream.
        std::memset(destination.data(), 0, destination.size() * sizeof(float));
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetBaseline);

} // namespace

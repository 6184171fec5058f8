#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include "Tests/AudioPluginHost/HostedBlockTestSupport.h"
#include "Vantry/Audio/PluginHost/CBypassDelayLines.h"
#include "Vantry/Audio/PluginHost/CHostedBlockFrame.h"

#include <cstring>
#include <vector>

// The hosted block frame's cost per block, in ns:
// - delay lines: Process of 8 channels × 512 samples with a delay of 300, and Feed alone;
//   baseline: memcpy of the same bytes;
// - the frame around a render hook that does nothing, 2 in / 2 out, blocks of 64 and 512
//   samples, streams of stride 1 (lent) and 2 (copied), with and without the delay-line feed;
//   baseline: the hook called directly with the same pointers.
// Every case counts its allocations and fails when there is one.
namespace {

using HostedBlockTest::CHostStreams;
using HostedBlockTest::MakeBlock;
using Vantry::Audio::PluginHost::CBypassDelayLines;
using Vantry::Audio::PluginHost::CHostedBlockFrame;
using Vantry::Audio::PluginHost::IHostedBlockHooks;
namespace DSP = Vantry::Audio::DSP;
namespace MIDI = Vantry::Audio::MIDI;

constexpr int kLineChannels = 8;
constexpr int kLineSamples = 512;
constexpr int kLineDelay = 300;

void StartCounting()
{
    TestSupport::g_nAllocations = 0;
    TestSupport::g_bCounting = true;
}

void FinishCounting(benchmark::State& state)
{
    TestSupport::g_bCounting = false;
    const long allocations = TestSupport::g_nAllocations.load();
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("the block allocated");
}

void BM_DelayLinesProcess(benchmark::State& state)
{
    CHostStreams in(kLineChannels, kLineSamples);
    CHostStreams out(kLineChannels, kLineSamples);
    in.FillRamp(1.0f);
    CBypassDelayLines lines(1);
    lines.Configure(kLineDelay, kLineChannels);
    lines.SetDelay(kLineDelay);
    const DSP::ProcessBlock block = MakeBlock(&in, &out, kLineSamples);
    StartCounting();
    for (auto _ : state)
    {
        lines.SetDelay(kLineDelay);
        lines.Process(block);
        benchmark::DoNotOptimize(out.Memory(0).data());
        benchmark::ClobberMemory();
    }
    FinishCounting(state);
}
BENCHMARK(BM_DelayLinesProcess);

void BM_DelayLinesFeed(benchmark::State& state)
{
    CHostStreams in(kLineChannels, kLineSamples);
    CHostStreams out(kLineChannels, kLineSamples);
    in.FillRamp(1.0f);
    CBypassDelayLines lines(1);
    lines.Configure(kLineDelay, kLineChannels);
    lines.SetDelay(kLineDelay);
    const DSP::ProcessBlock block = MakeBlock(&in, &out, kLineSamples);
    StartCounting();
    for (auto _ : state)
    {
        lines.SetDelay(kLineDelay);
        lines.Feed(block);
        benchmark::ClobberMemory();
    }
    FinishCounting(state);
}
BENCHMARK(BM_DelayLinesFeed);

void BM_DelayLinesMemcpyBaseline(benchmark::State& state)
{
    CHostStreams in(kLineChannels, kLineSamples);
    CHostStreams out(kLineChannels, kLineSamples);
    in.FillRamp(1.0f);
    StartCounting();
    for (auto _ : state)
    {
        for (int c = 0; c < kLineChannels; ++c)
            std::memcpy(out.Memory(c).data(), in.Memory(c).data(), sizeof(float) * kLineSamples);
        benchmark::DoNotOptimize(out.Memory(0).data());
        benchmark::ClobberMemory();
    }
    FinishCounting(state);
}
BENCHMARK(BM_DelayLinesMemcpyBaseline);

// A plug-in that does nothing.
class CIdleHooks : public IHostedBlockHooks
{
public:
    explicit CIdleHooks(bool feed)
        : m_bFeed(feed)
    {
    }
    void PassTransport(const DSP::ITransportInfo*) override {}
    // A plug-in that bypasses itself keeps the frame from feeding the delay lines.
    bool BypassesItself() const override { return !m_bFeed; }
    int GetBlockLatency() const override { return 64; }
    void PassMIDIInput(const Vantry::Containers::IConstVector<MIDI::IConstMIDIEvent>&) override {}
    __attribute__((noinline)) void RenderSlice(const float* const* ppInputs, int, float* const* ppOutputs, int,
        int) override
    {
        benchmark::DoNotOptimize(ppInputs);
        benchmark::DoNotOptimize(ppOutputs);
    }

private:
    bool m_bFeed;
};

// Arguments: block length, stride, feed (0 or 1).
void BM_FrameBlock(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    const int stride = static_cast<int>(state.range(1));
    CIdleHooks hooks(state.range(2) != 0);
    CHostedBlockFrame frame(hooks, true);
    frame.Setup(512, 2, 2, 64);
    CHostStreams in(2, samples, stride);
    CHostStreams out(2, samples, stride);
    const DSP::ProcessBlock block = MakeBlock(&in, &out, samples);
    StartCounting();
    for (auto _ : state)
    {
        frame.Process(block);
        benchmark::ClobberMemory();
    }
    FinishCounting(state);
}
BENCHMARK(BM_FrameBlock)
    ->ArgNames({"samples", "stride", "feed"})
    ->ArgsProduct({{64, 512}, {1, 2}, {0, 1}});

void BM_HookAlone(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    CIdleHooks hooks(false);
    IHostedBlockHooks& hook = hooks;
    CHostStreams in(2, samples);
    CHostStreams out(2, samples);
    const float* inputs[2] = {in.Memory(0).data(), in.Memory(1).data()};
    float* outputs[2] = {out.Memory(0).data(), out.Memory(1).data()};
    StartCounting();
    for (auto _ : state)
    {
        hook.RenderSlice(inputs, 2, outputs, 2, samples);
        benchmark::ClobberMemory();
    }
    FinishCounting(state);
}
BENCHMARK(BM_HookAlone)->ArgName("samples")->Arg(64)->Arg(512);

} // namespace

#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"
#include "Bench/HostedChangeListeners.h"

#include "Tests/AudioPluginHost/HostedBlockTestSupport.h"
#include "Tests/AudioVSTHost/VSTHostTestSupport.h"

// The cost of hosting a VST 2 plug-in per block, in ns: the test plug-in (a stereo gain)
// processed through CVSTAudioProcessor::Process against its processReplacing called directly
// on the same buffers, blocks of 64 and 512 samples, streams of stride 1, no MIDI, with a host
// transport. The processor runs in three forms that take its costs apart:
// - time: the plug-in wants time information and cannot bypass itself (the delay lines are fed);
// - feed: no time information, the delay lines fed;
// - frame: no time information, a plug-in that bypasses itself (no feed): the processor's lock,
//   the frame's stream mapping and the pointer set-up alone.
// Every case counts its allocations and fails when there is one.
namespace {

using HostedBlockTest::CHostStreams;
using HostedBlockTest::MakeBlock;
using VSTHostTest::CVSTTestEffect;
using VSTHostTest::CVSTTestTransport;
using VSTHostTest::VSTTestConfig;
using VSTHostTest::VSTTestSetup;
namespace DSP = Vantry::Audio::DSP;

constexpr int kVSTBenchMaxBlock = 512;

void StartVSTCounting()
{
    TestSupport::g_nAllocations = 0;
    TestSupport::g_bCounting = true;
}

void FinishVSTCounting(benchmark::State& state)
{
    TestSupport::g_bCounting = false;
    const long allocations = TestSupport::g_nAllocations.load();
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("the block allocated");
}

void BM_VSTProcessReplacingDirect(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    CVSTTestEffect effect;
    AEffect* pEffect = effect.Effect();
    pEffect->dispatcher(pEffect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    pEffect->dispatcher(pEffect, effSetBlockSize, 0, kVSTBenchMaxBlock, nullptr, 0.0f);
    pEffect->dispatcher(pEffect, effMainsChanged, 0, 1, nullptr, 0.0f);
    CHostStreams in(2, samples);
    CHostStreams out(2, samples);
    in.FillRamp(1.0f);
    float* inputs[2] = {in.Memory(0).data(), in.Memory(1).data()};
    float* outputs[2] = {out.Memory(0).data(), out.Memory(1).data()};
    StartVSTCounting();
    for (auto _ : state)
    {
        pEffect->processReplacing(pEffect, inputs, outputs, samples);
        benchmark::ClobberMemory();
    }
    FinishVSTCounting(state);
}
BENCHMARK(BM_VSTProcessReplacingDirect)->ArgName("samples")->Arg(64)->Arg(512);

// Arguments: block length, form (0 time, 1 feed, 2 frame).
void BM_VSTProcessorProcess(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    const int form = static_cast<int>(state.range(1));
    TestVST2Config config = VSTTestConfig();
    config.canDoReceiveTimeInfo = form == 0 ? 1 : 0;
    config.canDoBypass = form == 2 ? 1 : 0;
    config.initialDelay = 64;
    CVSTTestEffect effect(config);
    effect.Processor().Setup(VSTTestSetup(kVSTBenchMaxBlock), 48000.0);
    CHostStreams in(2, samples);
    CHostStreams out(2, samples);
    in.FillRamp(1.0f);
    CVSTTestTransport transport;
    transport.playing = true;
    DSP::ProcessBlock block = MakeBlock(&in, &out, samples);
    block.pTransportInfo = &transport;
    StartVSTCounting();
    for (auto _ : state)
    {
        effect.Processor().Process(block);
        benchmark::ClobberMemory();
    }
    FinishVSTCounting(state);
}
BENCHMARK(BM_VSTProcessorProcess)->ArgNames({"samples", "form"})->ArgsProduct({{64, 512}, {0, 1, 2}});

// The cost of one parameter change the plug-in reports (audioMasterAutomate), in ns on the
// plug-in's thread, with two listeners on each of the parameter's events that queue their work
// on a message loop thread, as the slot's and a mapping's do. deferred 0: no change invoker, the
// listeners run on the plug-in's thread; 1: the loop is the parameters' change invoker, and the
// change only records itself (and wakes the loop when no wake is pending); gesture 1: each
// change inside its own audioMasterBeginEdit and audioMasterEndEdit. The allocations and locks
// per change are counted.
void BM_VSTAutomate(benchmark::State& state)
{
    const bool deferred = state.range(0) != 0;
    const bool gesture = state.range(1) != 0;
    CVSTTestEffect effect;
    auto& params = effect.Processor().GetVSTParams();
    BenchSupport::CHostedChangeListeners listeners(params.GetParam(0));
    if (deferred)
        params.SetChangeInvoker(&listeners.GetLoop(), &listeners);
    listeners.StartCounting();
    for (auto _ : state)
    {
        if (gesture)
            TestVST2CallHost(effect.Effect(), audioMasterBeginEdit, 0, 0, nullptr, 0.0f);
        TestVST2CallHost(effect.Effect(), audioMasterAutomate, 0, 0, nullptr, 0.5f);
        if (gesture)
            TestVST2CallHost(effect.Effect(), audioMasterEndEdit, 0, 0, nullptr, 0.0f);
    }
    listeners.FinishCounting(state);
    params.ClearChangeInvoker(&listeners);
    listeners.Flush(state);
}
BENCHMARK(BM_VSTAutomate)->ArgNames({"deferred", "gesture"})->ArgsProduct({{0, 1}, {0, 1}});

} // namespace

// The audio unit kit's render dispatch against a direct RenderBus call, and parameter
// sets and listener notices made from inside a render.

#include <benchmark/benchmark.h>

#include "Tests/Platform/AUTestUnits.h"
#include "Tests/Support/AllocationCounter.h"

using namespace AUTest;

namespace {

constexpr UInt32 kFrames = 64;

// A stereo gain fed by a callback, initialised, with host buffers for one block.
struct SRenderedGain
{
    SRenderedGain() : out(2, kFrames, false)
    {
        // The callback is handed the address of one, so the struct has to stay where it was built
        // while the unit can render. The input is set before the unit is initialised.
        SetInputCallback(unit, FillInput, &one);
        AudioUnitInitialize(unit);
    }

    CTestGain* object() { return Object<CTestGain>(unit); }

    CUnit unit{GainComponent()};
    CBuffers out;
    float one = 1.0f;
};

void CountAllocations(benchmark::State& state, long before)
{
    // Counting stops before the counter entry is made, so an allocation by the benchmark library's
    // own map is left out. The figure is the total for the run, not per iteration.
    TestSupport::g_bCounting = false;
    state.counters["allocations"] = static_cast<double>(TestSupport::g_nAllocations - before);
}

void BM_AudioUnitRender(benchmark::State& state)
{
    SRenderedGain gain;
    AudioTimeStamp ts = TimeStamp(0);
    const long before = TestSupport::g_nAllocations;
    TestSupport::g_bCounting = true;
    for (auto _ : state)
    {
        AudioUnitRenderActionFlags flags = 0;
        // The time moves on by one block before each render (64, 128, 192 and so on), so no render
        // asks for a moment already rendered.
        ts.mSampleTime += kFrames;
        benchmark::DoNotOptimize(AudioUnitRender(gain.unit, &flags, &ts, 0, kFrames, gain.out.list()));
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_AudioUnitRender);

// The baseline: the same block through RenderBus, without the dispatch.
void BM_RenderBusDirect(benchmark::State& state)
{
    SRenderedGain gain;
    CTestGain* au = gain.object();
    // RenderBus takes no buffer list, so the output gets the host buffers once here, ahead of the
    // timed loop.
    au->GetOutput(0)->SetBufferList(*gain.out.list());
    AudioTimeStamp ts = TimeStamp(0);
    for (auto _ : state)
    {
        AudioUnitRenderActionFlags flags = 0;
        ts.mSampleTime += kFrames;
        benchmark::DoNotOptimize(au->RenderBus(flags, ts, 0, kFrames));
    }
}
BENCHMARK(BM_RenderBusDirect);

// Runs the measuring loop inside one render, so the calls are made on a render thread.
template <typename F>
void InsideRender(benchmark::State& state, F call)
{
    SRenderedGain gain;
    AUEventListenerRef listener = nullptr;
    // The callback is empty and bound to the main run loop, which nothing here runs during the
    // measurement. The figures are therefore for posting a change, not for delivering it.
    AUEventListenerCreate([](void*, void*, const AudioUnitEvent*, UInt64, AudioUnitParameterValue) {}, nullptr,
                          CFRunLoopGetMain(), kCFRunLoopDefaultMode, 0.01f, 0.0f, &listener);
    AudioUnitEvent event{};
    event.mEventType = kAudioUnitEvent_ParameterValueChange;
    event.mArgument.mParameter = {gain.unit, kMix, kAudioUnitScope_Global, 0};
    AUEventListenerAddEventType(listener, nullptr, &event);
    AudioUnit unit = gain.unit;
    long before = 0;
    // The hook captures locals by reference, which holds because the render below returns before
    // they go. It must run once only, since a benchmark state cannot be iterated twice.
    gain.object()->onProcess = [&] {
        before = TestSupport::g_nAllocations;
        TestSupport::g_bCounting = true;
        for (auto _ : state)
            call(unit, event);
        CountAllocations(state, before);
    };
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp ts = TimeStamp(0);
    // This single render runs the whole measurement: its 64 frames reach the hook, and the hook
    // loops until the benchmark has enough iterations.
    AudioUnitRender(gain.unit, &flags, &ts, 0, kFrames, gain.out.list());
    AUListenerDispose(listener);
}

void BM_SetParameterInRender(benchmark::State& state)
{
    float value = 0.0f;
    InsideRender(state, [&](AudioUnit unit, const AudioUnitEvent&) {
        value += 1.0f;
        benchmark::DoNotOptimize(AudioUnitSetParameter(unit, kMix, kAudioUnitScope_Global, 0, value, 0));
    });
}
BENCHMARK(BM_SetParameterInRender);

void BM_EventListenerNotifyInRender(benchmark::State& state)
{
    // With a null sender no listener is left out of the notice, so the one made in InsideRender is
    // a receiver.
    InsideRender(state, [](AudioUnit, const AudioUnitEvent& event) {
        benchmark::DoNotOptimize(AUEventListenerNotify(nullptr, nullptr, &event));
    });
}
BENCHMARK(BM_EventListenerNotifyInRender);

} // namespace

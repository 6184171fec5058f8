// Bypass of the VST3 audio processor through the plug-in's bypass parameter (exposed or not)
// and through the delay lines; the model-thread timer that sends parameter values while the
// host does not call; ReleasePlugin; and an audio thread that never waits for a set-up.

#include "AudioPluginHost/HostedBlockTestSupport.h"
#include "AudioVST3Host/VST3HostTestSupport.h"
#include "AudioVST3Host/VST3ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace VST3ProcessorBypassTimerTest {

using namespace VST3ProcessorTest;
using HostedBlockTest::CHostStreams;
using HostedBlockTest::MakeBlock;
using Steinberg::Vst::ParameterInfo;
using VST3HostTest::CVST3EventCount;

constexpr int32_t kBypassTimerAutomate = ParameterInfo::kCanAutomate;

CVST3AudioProcessor& BypassTimerSetUp(CTestVST3Plugin& plugin, int maxBlockSize)
{
    CVST3AudioProcessor& processor = plugin.Make();
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.ioConfigurationIndex = 0;
    setup.maxBlockSize = maxBlockSize;
    processor.Setup(setup, 48000.0);
    EXPECT_TRUE(processor.IsReady());
    return processor;
}

// The point of the id in a call, or -1.
double BypassTimerPoint(const TestVST3ProcessCall& call, uint32_t id)
{
    for (int i = 0; i < call.pointCount && i < TestVST3ProcessCall::kMaxPoints; ++i)
    {
        if (call.points[i].id == id)
            return call.points[i].value;
    }
    return -1.0;
}

TEST(VST3ProcessorBypass, BypassParameterIsSetAndThePluginKeepsProcessing)
{
    CVST3EventCount bypassEvents;
    CTestVST3Plugin plugin;
    plugin.SetProcessing(0.5f);
    CVST3AudioProcessor& processor = BypassTimerSetUp(plugin, 128);
    bypassEvents.Watch(*processor.GetBypassEvent());
    EXPECT_EQ(processor.GetBypassParamIndex(), 2);
    processor.SetBypass(true);
    EXPECT_TRUE(processor.IsBypassed());
    EXPECT_EQ(bypassEvents.Count(), 1);
    EXPECT_DOUBLE_EQ(plugin.Controller()->getParamNormalized(102), 1.0);

    CHostStreams inputs(2, 128);
    CHostStreams outputs(2, 128);
    inputs.FillRamp(1.0f);
    processor.Process(MakeBlock(&inputs, &outputs, 128));
    const std::vector<TestVST3ProcessCall> calls = plugin.ProcessCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].numSamples, 128);
    EXPECT_DOUBLE_EQ(BypassTimerPoint(calls[0], 102), 1.0);
    // The plug-in bypasses itself: its output is its input.
    EXPECT_FLOAT_EQ(outputs.At(1, 100), inputs.At(1, 100));

    // The plug-in's own change of its bypass parameter is reported.
    plugin.Controller()->setParamNormalized(102, 0.0);
    processor.GetParamsAdapter().OnPerformEdit(102, 0.0);
    EXPECT_FALSE(processor.IsBypassed());
    EXPECT_EQ(bypassEvents.Count(), 2);
    // The edit reaches the processing side with the next block.
    processor.Process(MakeBlock(&inputs, &outputs, 128));
    ASSERT_EQ(plugin.ProcessCallCount(), 2);
    EXPECT_DOUBLE_EQ(BypassTimerPoint(plugin.ProcessCalls()[1], 102), 0.0);
    EXPECT_FLOAT_EQ(outputs.At(1, 100), 0.5f * inputs.At(1, 100));
}

// Without a bypass parameter the output is the input delayed by the latency, and a parameter
// change still reaches the plug-in through a call of 0 samples with null channel pointers.
TEST(VST3ProcessorBypass, WithoutBypassParameterTheDelayLinesBypass)
{
    CTestVST3Plugin plugin;
    plugin.Module().SetParameters({{100, "Gain", "", "", 0, 0.5, 0, kBypassTimerAutomate}});
    plugin.SetProcessing(0.5f, 64);
    CVST3AudioProcessor& processor = BypassTimerSetUp(plugin, 256);
    EXPECT_EQ(processor.GetBypassParamIndex(), -1);
    processor.SetBypass(true);
    CHostStreams inputs(2, 256);
    CHostStreams outputs(2, 256);
    inputs.FillRamp(1.0f);
    processor.GetParams().GetAt(0).SetValue(0.75);
    processor.Process(MakeBlock(&inputs, &outputs, 256));
    for (int k = 0; k < 256; k += 37)
    {
        EXPECT_FLOAT_EQ(outputs.At(0, k), k < 64 ? 0.0f : inputs.At(0, k - 64)) << k;
        EXPECT_FLOAT_EQ(outputs.At(1, k), k < 64 ? 0.0f : inputs.At(1, k - 64)) << k;
    }
    const std::vector<TestVST3ProcessCall> calls = plugin.ProcessCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].numSamples, 0);
    EXPECT_EQ(calls[0].channels, 4);
    EXPECT_EQ(calls[0].nullChannels, 4);
    EXPECT_EQ(calls[0].hasOutputEvents, 0);
    EXPECT_EQ(calls[0].hasOutputChanges, 0);
    EXPECT_DOUBLE_EQ(BypassTimerPoint(calls[0], 100), 0.75);
    // Nothing pending: no call at all.
    processor.Process(MakeBlock(&inputs, &outputs, 256));
    EXPECT_EQ(plugin.ProcessCallCount(), 1);
}

// A bypass parameter beyond the exposed params is written through the controller and sent to
// the processing side; its state is read back from the controller.
TEST(VST3ProcessorBypass, BypassParameterBeyondTheExposedParams)
{
    CVST3EventCount bypassEvents;
    CTestVST3Plugin plugin;
    plugin.Module().SetParameters({{100, "Gain", "", "", 0, 0.5, 0, kBypassTimerAutomate},
        {102, "Bypass", "", "", 1, 0.0, 0, ParameterInfo::kIsBypass}});
    plugin.SetProcessing(0.5f);
    CVST3AudioProcessor& processor = BypassTimerSetUp(plugin, 128);
    bypassEvents.Watch(*processor.GetBypassEvent());
    ASSERT_EQ(processor.GetParams().GetCount(), 1);
    EXPECT_EQ(processor.GetBypassParamIndex(), 1);
    processor.SetBypass(true);
    EXPECT_TRUE(processor.IsBypassed());
    EXPECT_EQ(bypassEvents.Count(), 1);
    EXPECT_DOUBLE_EQ(plugin.Controller()->getParamNormalized(102), 1.0);
    CHostStreams inputs(2, 128);
    CHostStreams outputs(2, 128);
    inputs.FillRamp(1.0f);
    processor.Process(MakeBlock(&inputs, &outputs, 128));
    const std::vector<TestVST3ProcessCall> calls = plugin.ProcessCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_DOUBLE_EQ(BypassTimerPoint(calls[0], 102), 1.0);
    EXPECT_FLOAT_EQ(outputs.At(0, 50), inputs.At(0, 50));
    processor.SetBypass(false);
    EXPECT_FALSE(processor.IsBypassed());
    EXPECT_EQ(bypassEvents.Count(), 2);
}

// A block of no samples renders nothing; a changed value still reaches the plug-in.
TEST(VST3ProcessorBypass, EmptyBlockStillSendsChangedValues)
{
    CTestVST3Plugin plugin;
    CVST3AudioProcessor& processor = BypassTimerSetUp(plugin, 128);
    processor.GetParams().GetAt(0).SetValue(0.6);
    processor.Process(MakeBlock(nullptr, nullptr, 0));
    const std::vector<TestVST3ProcessCall> calls = plugin.ProcessCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].numSamples, 0);
    EXPECT_DOUBLE_EQ(BypassTimerPoint(calls[0], 100), 0.6);
}

// The host stops calling: after 1.5 s without calls the next tick sends the changed value.
TEST(VST3ProcessorTimer, ChangedValueIsSentOnceTheHostStops)
{
    CTestVST3Plugin plugin;
    CVST3AudioProcessor& processor = BypassTimerSetUp(plugin, 128);
    CHostStreams outputs(2, 128);
    processor.Process(MakeBlock(nullptr, &outputs, 128));
    plugin.Module().ClearCalls();
    processor.GetParams().GetAt(0).SetValue(0.25);
    CTestVST3Plugin::Tick(10);
    EXPECT_EQ(plugin.ProcessCallCount(), 0);
    CTestVST3Plugin::Tick();
    const std::vector<TestVST3ProcessCall> calls = plugin.ProcessCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].numSamples, 0);
    EXPECT_EQ(calls[0].nullChannels, calls[0].channels);
    EXPECT_DOUBLE_EQ(BypassTimerPoint(calls[0], 100), 0.25);
    EXPECT_EQ(calls[0].context.state, static_cast<uint32_t>(Steinberg::Vst::ProcessContext::kSystemTimeValid));
    EXPECT_EQ(calls[0].context.sampleRate, 48000.0);
    // Sent once.
    CTestVST3Plugin::Tick(3);
    EXPECT_EQ(plugin.ProcessCallCount(), 1);
}

TEST(VST3ProcessorTimer, NothingHappensBeforeTheFirstSetup)
{
    CTestVST3Plugin plugin;
    CVST3AudioProcessor& processor = plugin.Make();
    processor.GetParams().GetAt(0).SetValue(0.25);
    CTestVST3Plugin::Tick(15);
    EXPECT_EQ(plugin.ProcessCallCount(), 0);
}

// A processor whose set-up waits inside the lock until the test lets it go.
class CVST3HeldSetupProcessor : public CVST3AudioProcessor
{
public:
    using CVST3AudioProcessor::CVST3AudioProcessor;

    void Hold() { m_Hold = true; }
    // Waits until the set-up holds the lock.
    void WaitHeld()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Held; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Hold = false;
        m_Changed.notify_all();
    }
    // Runs while a set-up holds the lock (from the hook's thread).
    std::function<void()> whileHeld;

protected:
    void OnSetupLocked() override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Hold)
            return;
        m_Held = true;
        m_Changed.notify_all();
        if (whileHeld)
        {
            lock.unlock();
            whileHeld();
            lock.lock();
        }
        m_Changed.wait(lock, [this] { return !m_Hold; });
        m_Held = false;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Hold = false;
    bool m_Held = false;
};

// A tick that finds the lock taken skips: a set-up held past the stop detection sends nothing.
TEST(VST3ProcessorTimer, TickFindingTheLockTakenSkips)
{
    CTestVST3Plugin plugin;
    auto& processor = plugin.Make<CVST3HeldSetupProcessor>();
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.ioConfigurationIndex = 0;
    processor.Setup(setup, 48000.0);
    processor.GetParams().GetAt(0).SetValue(0.25);
    processor.Hold();
    std::thread setupThread([&] { processor.Setup(setup, 48000.0); });
    processor.WaitHeld();
    CTestVST3Plugin::Tick(15);
    EXPECT_EQ(plugin.ProcessCallCount(), 0);
    processor.Release();
    setupThread.join();
    CTestVST3Plugin::Tick(11);
    EXPECT_EQ(plugin.ProcessCallCount(), 1);
}

struct SVST3TickGate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool open = false;
};

// ReleasePlugin waits for a running tick; a second call finds nothing to release.
TEST(VST3ProcessorTimer, ReleasePluginWaitsForARunningTick)
{
    CTestVST3Plugin plugin;
    CVST3AudioProcessor& processor = BypassTimerSetUp(plugin, 128);
    SVST3TickGate gate;
    plugin.SetProcessHook(
        [](void* context) {
            auto& tickGate = *static_cast<SVST3TickGate*>(context);
            std::unique_lock<std::mutex> lock(tickGate.mutex);
            tickGate.inside = true;
            tickGate.changed.notify_all();
            tickGate.changed.wait(lock, [&] { return tickGate.open; });
        },
        &gate);
    processor.GetParams().GetAt(0).SetValue(0.25);
    std::thread ticker([] { CTestVST3Plugin::Tick(11); });
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.changed.wait(lock, [&] { return gate.inside; });
    }
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        processor.ReleasePlugin();
        released = true;
    });
    // The releaser cannot finish while the tick is inside the plug-in.
    for (int i = 0; i < 100; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(released.load());
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
        gate.changed.notify_all();
    }
    releaser.join();
    ticker.join();
    EXPECT_TRUE(released.load());
    plugin.SetProcessHook(nullptr, nullptr);
    // Released: the test's own references are the last ones.
    plugin.Release();
    EXPECT_EQ(plugin.Module().LiveObjects(), 0);
    processor.ReleasePlugin();
    CHostStreams outputs(2, 128);
    processor.Process(MakeBlock(nullptr, &outputs, 128));
    EXPECT_EQ(plugin.ProcessCallCount(), 1);
}

// The audio thread never waits for a set-up: while another thread's Setup holds the processor,
// every Process returns, and its block is silent.
TEST(VST3ProcessorLock, ProcessNeverWaitsForASetup)
{
    CTestVST3Plugin plugin;
    auto& processor = plugin.Make<CVST3HeldSetupProcessor>();
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.ioConfigurationIndex = 0;
    setup.maxBlockSize = 64;
    processor.Setup(setup, 48000.0);

    std::atomic<bool> stop{false};
    std::atomic<int> blocksWhileHeld{0};
    std::atomic<int> loudWhileHeld{0};
    std::atomic<bool> holding{false};
    std::mutex countMutex;
    std::condition_variable counted;
    std::thread audio([&] {
        CHostStreams inputs(2, 64);
        CHostStreams outputs(2, 64);
        inputs.FillRamp(1.0f);
        while (!stop.load())
        {
            const bool heldBefore = holding.load();
            outputs.FillRamp(5.0f);
            processor.Process(MakeBlock(&inputs, &outputs, 64));
            if (heldBefore && holding.load())
            {
                if (!outputs.Stream(0).IsSilent() && outputs.At(0, 3) != 0.0f)
                    ++loudWhileHeld;
                std::lock_guard<std::mutex> lock(countMutex);
                ++blocksWhileHeld;
                counted.notify_all();
            }
        }
    });
    // Each held set-up waits until the audio thread has finished three blocks during it.
    processor.whileHeld = [&] {
        holding = true;
        std::unique_lock<std::mutex> lock(countMutex);
        const int target = blocksWhileHeld.load() + 3;
        counted.wait(lock, [&] { return blocksWhileHeld.load() >= target; });
        holding = false;
    };
    for (int round = 0; round < 5; ++round)
    {
        processor.Hold();
        std::thread setupThread([&] { processor.Setup(setup, 48000.0); });
        processor.WaitHeld();
        processor.Release();
        setupThread.join();
    }
    stop = true;
    audio.join();
    EXPECT_GE(blocksWhileHeld.load(), 15);
    EXPECT_EQ(loudWhileHeld.load(), 0);
    EXPECT_TRUE(processor.IsReady());
}

} // namespace VST3ProcessorBypassTimerTest

// The VST audio processor's blocks allocate nothing: with time information, MIDI both ways,
// strided and missing streams, long blocks, both bypasses, and channel counts the plug-in
// raises. Mended: a raised channel count reallocated the pointer arrays on the audio thread.

#include "AudioPluginHost/HostedBlockTestSupport.h"
#include "AudioVSTHost/VSTAdapterTestSupport.h"
#include "VSTHostTestSupport.h"

#include "Support/AllocationCounter.h"
#include "Support/EventOrder.h"
#include "Support/HeldThreadInvoker.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using HostedBlockTest::CBlockEvents;
using HostedBlockTest::CHostStreams;
using HostedBlockTest::CRecordingTarget;
using HostedBlockTest::MakeBlock;
using VSTHostTest::CVSTTestEffect;
using VSTHostTest::CVSTTestTransport;
using VSTHostTest::VSTTestConfig;
using VSTHostTest::VSTTestSetup;
namespace DSP = Vantry::Audio::DSP;

// Allocations made by this thread while the function runs.
template <class F>
long VSTProcessAllocations(F&& function)
{
    TestSupport::g_nAllocations = 0;
    TestSupport::t_bCountingThisThread = true;
    function();
    TestSupport::t_bCountingThisThread = false;
    return TestSupport::g_nAllocations.load();
}

TEST(VSTProcessorRealTime, TheCounterSeesAnAllocation)
{
    const long allocations = VSTProcessAllocations([] {
        int* volatile pValue = new int(1);
        delete pValue;
    });
    EXPECT_GT(allocations, 0);
}

TEST(VSTProcessorRealTime, ProcessAllocatesNothing)
{
    for (const int bypassesItself : {0, 1})
    {
        TestVST2Config config = VSTTestConfig();
        config.canDoBypass = bypassesItself;
        config.canDoReceiveTimeInfo = 1;
        config.initialDelay = 64;
        CVSTTestEffect effect(config);
        CVSTTestEffect notSetUp(config);
        effect.Processor().Setup(VSTTestSetup(512), 48000.0);
        const TestVST2MidiEvent sent[] = {{kVstMidiType, 3, {0x90, 0x40, 0x7F, 0}, 0}};
        TestVST2SetOutputMIDI(effect.Effect(), sent, 1);
        CRecordingTarget target(100000);
        CVSTTestTransport transport;
        transport.playing = true;
        CBlockEvents events;
        events.Add(10.0, 0x90);
        events.Add(700.0, 0x80);
        events.Add(2500.0, 0x90, 0, 9);
        CHostStreams lentIn(3, 3000);
        CHostStreams lentOut(3, 3000);
        CHostStreams stridedIn(2, 3000, 2);
        CHostStreams stridedOut(2, 3000, 2);
        CHostStreams oneIn(1, 3000);
        // Only the blocks are counted: the plug-in records its set-up calls in text.
        long allocations =
            VSTProcessAllocations([&] { notSetUp.Processor().Process(MakeBlock(&lentIn, &lentOut, 512)); });
        for (int channels : {2, 3, 9, 2})
        {
            TestVST2SetChannels(effect.Effect(), channels, channels);
            for (bool bypassed : {false, true})
            {
                effect.Processor().SetBypass(bypassed);
                for (int samples : {64, 512, 1300, 3000})
                {
                    for (auto streams : {std::make_pair(&lentIn, &lentOut),
                             std::make_pair(&stridedIn, &stridedOut), std::make_pair(&oneIn, &stridedOut)})
                    {
                        TestVST2SetProcessRequests(effect.Effect(), kTestVST2AskTime | kTestVST2SendMIDIOnce);
                        DSP::ProcessBlock block = MakeBlock(streams.first, streams.second, samples);
                        block.pMIDIInput = &events.Get();
                        block.pMIDIOutput = &target;
                        block.pTransportInfo = &transport;
                        allocations += VSTProcessAllocations([&] { effect.Processor().Process(block); });
                    }
                }
            }
        }
        EXPECT_EQ(allocations, 0) << bypassesItself;
        EXPECT_GT(TestVST2ProcessCount(effect.Effect()), 0);
        EXPECT_GT(TestVST2ReceivedMIDICount(effect.Effect()), 0);
        EXPECT_GT(target.Count(), 0u);
        EXPECT_GT(effect.Processor().GetChannelOverflowCount(), 0);
        EXPECT_EQ(TestVST2OversizedProcessCount(effect.Effect()), 0);
    }
}

} // namespace

namespace {

// The plain test bundle's plug-in with its parameters; Call reaches the host callback as the
// plug-in does (value 0.5).
struct SPlainPlugin
{
    VSTAdapterTest::CVSTTestBundle bundle{VSTAdapterTest::kPlainBundle};
    std::unique_ptr<Vantry::Audio::VSTHost::CVSTPluginAdapter> pAdapter = bundle.Create();

    Vantry::Audio::VSTHost::CVSTHostParamsAdapter& Params() { return pAdapter->GetVSTProcessor().GetVSTParams(); }
    void Call(std::int32_t opcode, int index)
    {
        bundle.callHost(pAdapter->GetEffect(), opcode, index, 0, nullptr, 0.5f);
    }
};

// The plug-in reports parameter changes from a thread of its own (its audio thread) through the
// host callback while the model's invoker is set: a change only marks its parameter and wakes the
// invoker once, so the calls after the first allocate nothing and run no listener there; the
// invoker's thread fires each changed parameter's event once.
TEST(VSTProcessorRealTime, AutomationFromThePluginsThreadMarksItsParameterAndWakesTheInvokerOnce)
{
    SPlainPlugin hosted;
    ASSERT_NE(hosted.pAdapter, nullptr);
    auto& params = hosted.Params();
    ASSERT_EQ(params.GetCount(), 3);
    std::vector<std::unique_ptr<VSTHostTest::CVSTEventCounter>> changes;
    for (int i = 0; i < params.GetCount(); ++i)
        changes.push_back(std::make_unique<VSTHostTest::CVSTEventCounter>(params.GetParam(i).GetValueChangedEvent()));
    TestSupport::CHeldThreadInvoker invoker;
    params.SetChangeInvoker(&invoker, &invoker);
    auto automate = [&](int index) { hosted.Call(audioMasterAutomate, index); };

    long later = -1;
    std::thread plugin([&] {
        automate(0);
        later = VSTProcessAllocations([&] {
            for (int call = 0; call < 3000; ++call)
                automate(call % 2);
        });
    });
    plugin.join();
    EXPECT_EQ(later, 0);
    EXPECT_EQ(invoker.GetPostedCount(), 1u);
    for (const auto& counter : changes)
        EXPECT_EQ(counter->Count(), 0);

    EXPECT_EQ(invoker.RunPosted(), 1u);
    EXPECT_EQ(changes[0]->Count(), 1);
    EXPECT_EQ(changes[1]->Count(), 1);
    EXPECT_EQ(changes[2]->Count(), 0);

    // The next change wakes the invoker again; without an invoker the event fires at once.
    automate(2);
    EXPECT_EQ(invoker.GetPostedCount(), 1u);
    EXPECT_EQ(invoker.RunPosted(), 1u);
    EXPECT_EQ(changes[2]->Count(), 1);
    params.ClearChangeInvoker(&invoker);
    automate(1);
    EXPECT_EQ(changes[1]->Count(), 2);
    EXPECT_EQ(invoker.GetPostedCount(), 0u);
}

// The plug-in's gestures from its own thread, with the model's invoker set: they allocate
// nothing there either, and the invoker's thread fires each parameter's begins, value and ends in
// their order, a second gesture inside the same wake included. A wake the invoker drops unrun
// re-arms: the next change wakes it again.
TEST(VSTProcessorRealTime, GesturesFromThePluginsThreadReachTheInvokerInOrder)
{
    SPlainPlugin hosted;
    ASSERT_NE(hosted.pAdapter, nullptr);
    auto& params = hosted.Params();
    ASSERT_GE(params.GetCount(), 2);
    TestSupport::CEventOrder order;
    order.WatchCapture(params.GetParam(0), "bve");
    order.WatchCapture(params.GetParam(1), "BVE");
    TestSupport::CHeldThreadInvoker invoker;
    ASSERT_TRUE(params.SetChangeInvoker(&invoker, &invoker));
    auto call = [&](std::int32_t opcode, int index) { hosted.Call(opcode, index); };

    long allocations = -1;
    std::thread plugin([&] {
        call(audioMasterBeginEdit, 1);
        allocations = VSTProcessAllocations([&] {
            for (int i = 0; i < 1000; ++i)
                call(audioMasterAutomate, 1);
            call(audioMasterEndEdit, 1);
            call(audioMasterBeginEdit, 0);
            call(audioMasterBeginEdit, 0);
            call(audioMasterEndEdit, 0);
            call(audioMasterBeginEdit, 1);
            call(audioMasterEndEdit, 1);
        });
    });
    plugin.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(order.Take(), "");
    EXPECT_EQ(invoker.RunPosted(), 1u);
    EXPECT_EQ(order.Take(), "beBVEBVE");
    EXPECT_FALSE(params.GetParam(1).IsCapturing());

    call(audioMasterAutomate, 0);
    EXPECT_EQ(invoker.DropPosted(), 1u);
    call(audioMasterAutomate, 0);
    EXPECT_EQ(invoker.GetPostedCount(), 1u);
    EXPECT_EQ(invoker.RunPosted(), 1u);
    EXPECT_EQ(order.Take(), "v");
    params.ClearChangeInvoker(&invoker);
}

} // namespace

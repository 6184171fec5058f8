// The hosted block frame on the audio thread: the plug-in's MIDI output on the rendering
// thread and from other threads, the bounded queue, a sender and an audio thread together, and
// blocks that never allocate nor wait.

#include "HostedBlockHooks.h"

#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using HostedBlockTest::CBlockEvents;
using HostedBlockTest::CHostStreams;
using HostedBlockTest::CRecordingTarget;
using HostedBlockTest::MakeBlock;
using HostedBlockTest::SSeenEvent;
using Vantry::Audio::PluginHost::CHostedBlockFrame;
using Vantry::Audio::PluginHost::IHostedBlockHooks;
namespace MIDI = Vantry::Audio::MIDI;

// Only the status byte and the time are set; the other bytes and the size stay as CMIDIEvent
// constructs them. ProcessAllocatesNothing calls this while counting, so it must not allocate.
MIDI::CMIDIEvent OutputEvent(unsigned char status, double time)
{
    MIDI::CMIDIEvent event;
    event.GetBytes()[0] = status;
    event.SetTime(time);
    return event;
}

// Renders output k = 2 × input k + 1 and runs the given action in every slice; allocates
// nothing of its own.
class CSendingHooks : public IHostedBlockHooks
{
public:
    void PassTransport(const DSP::ITransportInfo*) override {}
    bool BypassesItself() const override { return false; }
    int GetBlockLatency() const override { return latency; }
    void PassMIDIInput(const Vantry::Containers::IConstVector<MIDI::IConstMIDIEvent>& events) override
    {
        midiInputs += events.GetCount();
    }
    void RenderSlice(const float* const* ppInputs, int inputCount, float* const* ppOutputs, int outputCount,
        int length) override
    {
        for (int c = 0; c < outputCount; ++c)
            for (int k = 0; k < length; ++k)
                ppOutputs[c][k] = c < inputCount ? 2.0f * ppInputs[c][k] + 1.0f : 0.0f;
        // Counted before the action runs, so an action sees 1 in the first slice. The count runs
        // on across blocks and is not reset.
        ++slices;
        // Calling an empty std::function throws, and tests leave the action unset or clear it
        // between blocks.
        if (inSlice)
            inSlice();
    }

    int latency = 0;
    int slices = 0;
    int midiInputs = 0;
    // Assigning a std::function may allocate, so the allocation test sets it before counting
    // starts.
    std::function<void()> inSlice;
};

struct SMIDIOutputFixture : public ::testing::Test
{
    CSendingHooks hooks;
    // Declared after hooks because it is built from them: members are constructed in order and
    // destroyed in reverse, so the hooks outlive the frame.
    CHostedBlockFrame frame{hooks, true};
    CHostStreams in{1, 2000};
    CHostStreams out{1, 2000};
    CRecordingTarget target;

    // With this set-up the tests count on a 2000-sample block rendering in two slices and a
    // 64-sample block in one.
    SMIDIOutputFixture() { frame.Setup(0, 1, 1, 0); }

    // A null target stands for a host block without MIDI output. The calling thread is the
    // rendering thread for that block, and samples must not exceed the 2000 the streams hold.
    void RunBlock(MIDI::IMIDITarget* pTarget, int samples = 2000)
    {
        DSP::ProcessBlock block = MakeBlock(&in, &out, samples);
        block.pMIDIOutput = pTarget;
        frame.Process(block);
    }

    // Sends count events (times first, first + 1, ...) from a thread of its own, joined.
    void SendFromOtherThread(int count, double first = 0.0)
    {
        std::thread sender([this, count, first] {
            for (int i = 0; i < count; ++i)
                frame.SendMIDIOutput(OutputEvent(0x90, first + i));
        });
        // Joining means every event has been handed over on return. One test calls this from
        // inside a slice, which would deadlock if sending waited for the running block to end.
        sender.join();
    }
};

using HostedBlockMIDIOutput = SMIDIOutputFixture;

TEST_F(HostedBlockMIDIOutput, EventsSentOnTheRenderingThreadReachTheBlocksTargetAtOnce)
{
    std::vector<size_t> countsAfterSending;
    countsAfterSending.reserve(4);
    hooks.inSlice = [&] {
        EXPECT_TRUE(frame.SendMIDIOutput(OutputEvent(0xB0, hooks.slices)));
        countsAfterSending.push_back(target.Count());
    };
    RunBlock(&target);
    // The first slice sends one event and sees 1, the second sees 2. Delivery put off until the
    // end of the block would give 0 and 0.
    EXPECT_EQ(countsAfterSending, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(target.SingleCalls(), 2);
    EXPECT_EQ(target.VectorCalls(), 0);
}

TEST_F(HostedBlockMIDIOutput, EventsFromAnotherThreadReachTheNextBlockWithATargetInOneCall)
{
    SendFromOtherThread(5);
    // A block without a target must leave the queue as it is, so that the next block still finds
    // all five events.
    RunBlock(nullptr);
    EXPECT_EQ(target.Count(), 0u);
    RunBlock(&target);
    EXPECT_EQ(target.VectorCalls(), 1);
    EXPECT_EQ(target.SingleCalls(), 0);
    const std::vector<SSeenEvent> events = target.Events();
    ASSERT_EQ(events.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(events[static_cast<size_t>(i)].time, i);
        EXPECT_EQ(events[static_cast<size_t>(i)].status, 0x90);
    }
    // The queue is empty by now, and an empty queue must not cause a SendEvents call, so the count
    // stays at 1.
    RunBlock(&target);
    EXPECT_EQ(target.VectorCalls(), 1);
}

TEST_F(HostedBlockMIDIOutput, AFullQueueKeepsTheFirst2048AndCountsTheRest)
{
    int refused = 0;
    // This is the thread that later renders, but no block is running, so the events go into the
    // queue: 3000 sent less 2048 kept leaves 952 refused.
    for (int i = 0; i < 3000; ++i)
        refused += frame.SendMIDIOutput(OutputEvent(0x90, i)) ? 0 : 1;
    EXPECT_EQ(refused, 952);
    EXPECT_EQ(frame.GetDroppedMIDIOutputCount(), 952);
    RunBlock(&target);
    const std::vector<SSeenEvent> events = target.Events();
    ASSERT_EQ(events.size(), 2048u);
    // Times 0 to 2047 survive, which shows that a full queue refuses new events and does not
    // overwrite old ones.
    EXPECT_EQ(events.front().time, 0.0);
    EXPECT_EQ(events.back().time, 2047.0);
    EXPECT_EQ(target.VectorCalls(), 1);
    // Emptied: the queue takes events again.
    EXPECT_TRUE(frame.SendMIDIOutput(OutputEvent(0x90, 0.0)));
}

TEST_F(HostedBlockMIDIOutput, AnEventAnotherThreadSendsDuringABlockArrivesWithTheNextBlock)
{
    hooks.inSlice = [&] {
        // The first block makes slices 1 and 2, the second 3 and 4, so the event is sent just
        // once.
        if (hooks.slices == 1)
            SendFromOtherThread(1, 42.0);
    };
    RunBlock(&target);
    EXPECT_EQ(target.Count(), 0u);
    RunBlock(&target);
    const std::vector<SSeenEvent> events = target.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].time, 42.0);
}

TEST_F(HostedBlockMIDIOutput, EventsSentDuringABlockWithoutATargetWaitForTheNextOne)
{
    // Sent on the rendering thread, but with no target to take it at once. Two slices queue two
    // events.
    hooks.inSlice = [&] { frame.SendMIDIOutput(OutputEvent(0xB0, 3.0)); };
    RunBlock(nullptr);
    // Without this the second block would send two more events straight to the target and the
    // count would be 4.
    hooks.inSlice = nullptr;
    RunBlock(&target);
    EXPECT_EQ(target.VectorCalls(), 1);
    EXPECT_EQ(target.Count(), 2u);
}

TEST_F(HostedBlockMIDIOutput, SizesAreClampedWhenQueued)
{
    MIDI::CMIDIEvent event = OutputEvent(0x90, 1.0);
    event.SetSize(9);
    frame.SendMIDIOutput(event);
    // The same object is changed and sent again, so finding sizes 4 and 0 afterwards also shows
    // that each call queues a copy.
    event.SetSize(-1);
    frame.SendMIDIOutput(event);
    RunBlock(&target);
    const std::vector<SSeenEvent> events = target.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].size, 4);
    EXPECT_EQ(events[1].size, 0);
}

TEST(HostedBlockFrameWithoutMIDIOutput, OnlyTheRenderingThreadReachesTheTarget)
{
    CSendingHooks hooks;
    // With false there is no road for other threads: their events are refused and counted as
    // dropped, while sends from within a slice still go straight to the target.
    CHostedBlockFrame frame(hooks, false);
    frame.Setup(0, 1, 1, 0);
    CHostStreams in(1, 64);
    CHostStreams out(1, 64);
    CRecordingTarget target;
    std::thread sender([&] { EXPECT_FALSE(frame.SendMIDIOutput(OutputEvent(0x90, 0.0))); });
    sender.join();
    EXPECT_EQ(frame.GetDroppedMIDIOutputCount(), 1);
    hooks.inSlice = [&] { EXPECT_TRUE(frame.SendMIDIOutput(OutputEvent(0xB0, 0.0))); };
    DSP::ProcessBlock block = MakeBlock(&in, &out, 64);
    block.pMIDIOutput = &target;
    frame.Process(block);
    EXPECT_EQ(target.SingleCalls(), 1);
    EXPECT_EQ(target.VectorCalls(), 0);
}

// An event whose time can be read only once the test lets it: its sender stays inside
// SendMIDIOutput until then.
class CHeldEvent : public MIDI::IConstMIDIEvent
{
public:
    int GetSize() const override { return 3; }
    const unsigned char* GetBytes() const override { return m_Bytes; }
    double GetTime() const override
    {
        std::unique_lock<std::mutex> guard(m_Mutex);
        m_bEntered = true;
        m_Condition.notify_all();
        // Waiting gives up the mutex, so WaitUntilEntered and Release can take it meanwhile. The
        // flag is never cleared, so reads after the release return at once.
        m_Condition.wait(guard, [this] { return m_bReleased; });
        return 9.0;
    }
    void WaitUntilEntered()
    {
        std::unique_lock<std::mutex> guard(m_Mutex);
        // The predicate covers a sender that got there first, whose notification would otherwise
        // be missed.
        m_Condition.wait(guard, [this] { return m_bEntered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_bReleased = true;
        m_Condition.notify_all();
    }

private:
    unsigned char m_Bytes[4] = {0x90, 60, 100, 0};
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Condition;
    mutable bool m_bEntered = false;
    bool m_bReleased = false;
};

TEST_F(HostedBlockMIDIOutput, ABlockNeverWaitsForASenderInTheMiddleOfSending)
{
    SendFromOtherThread(1, 1.0);
    // Declared before the thread that uses it, and released before the join below; a join without
    // the release would never return.
    CHeldEvent held;
    std::thread sender([&] { frame.SendMIDIOutput(held); });
    held.WaitUntilEntered();
    // Would hang if the block waited for the sender.
    RunBlock(&target);
    // Only the event queued in full beforehand arrives; the half-sent one must neither show up nor
    // hold it back.
    EXPECT_EQ(target.Count(), 1u);
    held.Release();
    sender.join();
    RunBlock(&target);
    const std::vector<SSeenEvent> events = target.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].time, 9.0);
}

// A sender thread and an audio thread at full speed: every event arrives once, in order, or is
// counted as dropped, and the target is only ever called on the audio thread.
TEST_F(HostedBlockMIDIOutput, ASenderAndTheAudioThreadRunTogether)
{
    constexpr int kEvents = 20000;
    // Room for all of the sender's events and 4096 from the blocks; with more blocks the vector
    // just grows.
    CRecordingTarget busy(kEvents + 4096);
    int blocks = 0;
    // Status 0xB0 marks the audio thread's events, one for each 64-sample block, and 0x90 the
    // sender's. The block counter needs no atomic, since the hook runs on the thread that
    // increments it.
    hooks.inSlice = [&] { frame.SendMIDIOutput(OutputEvent(0xB0, blocks)); };
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; i < kEvents; ++i)
            frame.SendMIDIOutput(OutputEvent(0x90, i));
        done = true;
    });
    const std::thread::id audioThread = std::this_thread::get_id();
    while (!done)
    {
        RunBlock(&busy, 64);
        ++blocks;
    }
    sender.join();
    // The loop may end with events still queued, or never run if the sender is quick. After the
    // join nothing more can come in, so this block collects the rest.
    RunBlock(&busy, 64);
    ++blocks;
    EXPECT_FALSE(busy.CalledFromOtherThan(audioThread));
    EXPECT_FALSE(busy.CalledFromSeveralThreads());
    long fromSender = 0;
    int fromAudio = 0;
    double last = -1.0;
    for (const SSeenEvent& event : busy.Events())
    {
        if (event.status == 0xB0)
        {
            ++fromAudio;
            continue;
        }
        // Strictly greater catches duplicates and swapped events but allows the gaps that drops
        // leave. Starting from -1 lets time 0 pass.
        ASSERT_GT(event.time, last);
        last = event.time;
        ++fromSender;
    }
    EXPECT_EQ(fromAudio, blocks);
    // Each event is either received or dropped: with 350 dropped, 19650 must have arrived.
    EXPECT_EQ(fromSender + frame.GetDroppedMIDIOutputCount(), kEvents);
}

// Allocations made by this thread while the function runs.
template <class F>
long FrameAllocations(F&& function)
{
    TestSupport::g_nAllocations = 0;
    TestSupport::t_bCountingThisThread = true;
    function();
    // Switched off before returning, so that what the assertions allocate afterwards is not
    // counted.
    TestSupport::t_bCountingThisThread = false;
    return TestSupport::g_nAllocations.load();
}

TEST(HostedBlockFrameRealTime, TheCounterSeesAnAllocation)
{
    const long allocations = FrameAllocations([] {
        // The volatile pointer keeps the compiler from removing the new and delete pair, which
        // would leave nothing to count. If this test fails, the zero counts below prove nothing.
        int* volatile pValue = new int(1);
        delete pValue;
    });
    EXPECT_GT(allocations, 0);
}

// Mapping, slicing, copy-back, the delay lines, MIDI input and both roads of MIDI output, for
// blocks shorter and longer than the set-up maximum.
TEST(HostedBlockFrameRealTime, ProcessAllocatesNothing)
{
    CSendingHooks hooks;
    hooks.latency = 64;
    CHostedBlockFrame frame(hooks, true);
    frame.Setup(512, 2, 2, 64);
    // The target's vector must not grow while counting, since it records on the counted thread.
    // The 24 blocks stay far below this room.
    CRecordingTarget target(100000);
    hooks.inSlice = [&] { frame.SendMIDIOutput(OutputEvent(0xB0, 0.0)); };
    CHostStreams lentIn(2, 3000);
    CHostStreams lentOut(2, 3000);
    // Stride 2 leaves a gap after each sample, while RenderSlice reads and writes consecutive
    // floats, so these streams cannot be passed on as they are.
    CHostStreams stridedIn(2, 3000, 2);
    CHostStreams stridedOut(2, 3000, 2);
    CHostStreams oneIn(1, 3000);
    CBlockEvents events;
    events.Add(10.0, 0x90);
    // Times 700 and 2500 lie beyond the end of the shorter blocks, and the last event has a size
    // of 9 instead of 3.
    events.Add(700.0, 0x80);
    events.Add(2500.0, 0x90, 0, 9);
    const long allocations = FrameAllocations([&] {
        for (bool bypassed : {false, true})
        {
            frame.SetBypass(bypassed);
            for (int samples : {64, 512, 1300, 3000})
            {
                for (auto streams : {std::make_pair(&lentIn, &lentOut), std::make_pair(&stridedIn, &stridedOut),
                         std::make_pair(&oneIn, &stridedOut)})
                {
                    // Sent between blocks, this event takes the queue; the one sent in each slice
                    // takes the direct road.
                    frame.SendMIDIOutput(OutputEvent(0x90, 0.0));
                    DSP::ProcessBlock block = MakeBlock(streams.first, streams.second, samples);
                    block.pMIDIInput = &events.Get();
                    block.pMIDIOutput = &target;
                    frame.Process(block);
                }
            }
        }
    });
    EXPECT_EQ(allocations, 0);
    // Zero allocations would mean little if nothing had been rendered or delivered, so these
    // checks show that the work took place.
    EXPECT_GT(hooks.slices, 0);
    EXPECT_GT(hooks.midiInputs, 0);
    EXPECT_GT(target.Count(), 0u);
    EXPECT_EQ(frame.GetDroppedMIDIOutputCount(), 0);
}

TEST(HostedBlockFrameRealTime, ChannelsChangeWithinTheRoomWithoutAllocating)
{
    CSendingHooks hooks;
    CHostedBlockFrame frame(hooks, true);
    // Room for 8 channels is reserved before the counted part, although the set-up uses 2, so that
    // the later changes to 8, 3, 6 and 2 need no new memory.
    frame.ReserveChannels(8, 8);
    frame.Setup(512, 2, 2, 0);
    CHostStreams in(2, 512);
    CHostStreams out(2, 512);
    const long allocations = FrameAllocations([&] {
        for (int channels : {8, 3, 6, 2})
        {
            EXPECT_TRUE(frame.SetChannelsWithinRoom(channels, channels));
            // The streams keep two channels throughout, so most of these blocks give the frame
            // fewer streams than it has channels.
            frame.Process(MakeBlock(&in, &out, 512));
        }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(hooks.slices, 4);
}

} // namespace

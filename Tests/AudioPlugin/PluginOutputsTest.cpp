/*
 * Checks when the plugin's outputs pass from the DSP to the host side, and in which thread. The
 * tests run an instance whose loop follows a clock they move by hand, drive it with audio blocks
 * or 50 ms ticks, and count hand-overs in the instance's log and command runs in a counter of
 * their own. Blocks publish while audio runs; after enough ticks without a block the loop's pump
 * takes over until the next block. A block that finds the hand-over lock taken does not wait but
 * leaves the hand-over pending for later.
 */
#include "PluginInternalsTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Support/LockHolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace PluginInternalsTest;
using TestSupport::CFunctionCommand;
using TestSupport::CLockHolder;
using TestSupport::STestFilterShape;
namespace DSP = Vantry::Audio::DSP;

namespace {

STestFilterShape OneOutputCurve()
{
    STestFilterShape shape;
    shape.params = 1;
    shape.outputCurves = 1;
    shape.privateOutputs = 1;
    return shape;
}

// The instance loop's timers run only when the test moves the clock.
struct SOutputsDrivenClock
{
    // Sits in a base listed before SInstance, so the driven clock is in place before the instance
    // is constructed and goes away after it is destroyed. A member of SOutputs would come too
    // late.
    DarwinDrivenClockScope clock;
};

// A connected instance with an outputs-updated command that counts its runs.
struct SOutputs : SOutputsDrivenClock, SInstance
{
    explicit SOutputs(const STestFilterShape& shape = OneOutputCurve()) : SInstance(shape)
    {
        pInternals->Connect(&inputs, &outputs, nullptr, &updated);
    }
    // Disconnects while the command and its counter still exist, since members are destroyed after
    // this body has run.
    ~SOutputs() { pInternals->Disconnect(); }
    void Initialize(double sampleRate) { pInternals->Initialize(HostSetup(), sampleRate); }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            AdvanceLoop(*pInternals, 50);
    }
    int Handed() const { return log.outputUpdates.load(); }

    // Declared before the command that increments it, so it is constructed first and destroyed
    // last.
    std::atomic<int> updates{0};
    CFunctionCommand updated{[this] { ++updates; }};
};

TEST(PluginOutputs, At44kHzBlocksOf512PublishEverySecondBlock)
{
    SOutputs s;
    s.Initialize(44100.0);
    EXPECT_EQ(1, s.Handed());
    // 44100 samples a second at 50 refreshes a second give 44100 / 50 = 882 samples.
    EXPECT_EQ(882, dynamic_cast<DSP::COutputDataSync&>(s.pInternals->GetOutputClock()).GetInterval());
    // Due at once after initialisation.
    RunBlock(*s.pInternals, 512);
    EXPECT_EQ(2, s.Handed());
    std::vector<int> handed;
    // One block of 512 is short of 882 and two make 1024, so the second, fourth and sixth blocks
    // of this loop publish.
    for (int block = 0; block < 6; ++block)
    {
        RunBlock(*s.pInternals, 512);
        handed.push_back(s.Handed());
    }
    EXPECT_EQ((std::vector<int>{2, 3, 3, 4, 4, 5}), handed);
}

TEST(PluginOutputs, ARefreshRateOfZeroPublishesAfterEveryBlock)
{
    SOutputs s;
    // The rate is set before Initialize, whose own hand-over is the 1 in the expected count; each
    // 64-sample block then adds one.
    ASSERT_TRUE(s.settings.GetDefaultSettings().SetOutputRefreshRate(0.0));
    s.Initialize(44100.0);
    for (int block = 1; block <= 4; ++block)
    {
        RunBlock(*s.pInternals, 64);
        EXPECT_EQ(1 + block, s.Handed());
    }
}

TEST(PluginOutputs, ABusyHandOverStaysPendingUntilALaterBlock)
{
    SOutputs s;
    s.Initialize(44100.0);
    CAudioPluginInternalsBase& internals = *s.pInternals;
    s.Filter().GetPrivateValues().SetValue(0, 7.0);
    {
        // The lock stays taken until the end of this scope, so a block that waited for it would
        // hang the test.
        CLockHolder reader(internals.GetHandOverLock());
        RunBlock(internals, 512);
        EXPECT_TRUE(internals.IsHandOverPending());
        // Private outputs go over without the lock.
        EXPECT_EQ(7.0, internals.GetPrivateOutputParams().GetAt(0).GetValue());
        RunBlock(internals, 512);
        RunBlock(internals, 512);
        EXPECT_TRUE(internals.IsHandOverPending());
        EXPECT_EQ(1, s.Handed());
    }
    // 64 samples are far short of the interval of 882, so this hand-over comes from the pending
    // flag. The count rises by one, not by three: the blocks that found the lock taken share a
    // single hand-over.
    RunBlock(internals, 64);
    EXPECT_FALSE(internals.IsHandOverPending());
    EXPECT_EQ(2, s.Handed());
}

TEST(PluginOutputs, ListenersRunAfterTheLockIsReleasedInTheHandingThread)
{
    SOutputs s;
    s.Initialize(44100.0);
    CAudioPluginInternalsBase& internals = *s.pInternals;
    auto& factory = internals.GetOutputCurves().GetFactory(0);
    bool lockFree = false;
    bool sameThread = false;
    double read = 0.0;
    const std::thread::id handing = std::this_thread::get_id();
    CFunctionCommand listener([&] {
        sameThread = std::this_thread::get_id() == handing;
        // The lock is tried from a second thread because a try from the handing thread could
        // succeed on a recursive lock even while it is held. TryLock rather than a wait makes a
        // held lock fail the check instead of hanging the test.
        std::thread other([&] {
            lockFree = internals.GetHandOverLock().TryLock();
            if (lockFree)
                internals.GetHandOverLock().Unlock();
        });
        other.join();
        // The reader's copy is its own.
        const std::unique_ptr<const Vantry::Math::IFunction> pCopy(&factory.GetValue());
        read = pCopy->GetValue(0.0);
    });
    factory.GetValueChangedEvent().AddListener(&listener);
    s.Filter().GetOutputCurve(0).SetValue(3.5);
    s.Filter().GetOutputCurveDirtyFlags().GetAt(0).SetDirty();
    EXPECT_TRUE(internals.HandOverOutputs(false));
    // The listener captures locals by reference, so it is removed before they go out of scope.
    factory.GetValueChangedEvent().RemoveAllListeners(&listener);
    EXPECT_TRUE(lockFree);
    EXPECT_TRUE(sameThread);
    EXPECT_EQ(3.5, read);
    EXPECT_FALSE(s.Filter().GetOutputCurveDirtyFlags().GetAt(0).IsDirty());
}

TEST(PluginOutputs, ADSPWithoutOutputObjectsNeverTakesTheHandOverLock)
{
    STestFilterShape shape;
    shape.privateOutputs = 1;
    SOutputs s(shape);
    s.Initialize(44100.0);
    s.Filter().GetPrivateValues().SetValue(0, 9.0);
    CLockHolder reader(s.pInternals->GetHandOverLock());
    // The shape has no output curve, so the call has to succeed and move the private value
    // although the lock is taken.
    EXPECT_TRUE(s.pInternals->HandOverOutputs(false));
    EXPECT_EQ(9.0, s.pInternals->GetPrivateOutputParams().GetAt(0).GetValue());
}

TEST(PluginOutputs, ASecondInitialiseIsDueAtOnceAndWaitsForAReader)
{
    SOutputs s;
    s.Initialize(44100.0);
    // Uses up the due state left by the first initialisation, so that a due clock at the end must
    // come from the second one.
    RunBlock(*s.pInternals, 512);
    const int before = s.Handed();
    {
        CLockHolder reader(s.pInternals->GetHandOverLock());
        std::thread host([&] { s.Initialize(96000.0); });
        // Released before the join: Initialize may be waiting for this lock, and joining first
        // would then never return. Whichever thread comes first, the hand-over must not be
        // skipped.
        reader.Release();
        host.join();
    }
    EXPECT_EQ(before + 1, s.Handed());
    auto& clock = dynamic_cast<DSP::COutputDataSync&>(s.pInternals->GetOutputClock());
    EXPECT_EQ(1920, clock.GetInterval());
    EXPECT_TRUE(clock.IsDue());
}

TEST(PluginOutputs, ThePumpWaitsForInitialisationAndItsCommand)
{
    {
        SOutputs s;
        // Connected but never initialised: 40 ticks go past the idle limit of 30, yet the command
        // does not run.
        s.Ticks(40);
        EXPECT_EQ(0, s.updates.load());
    }
    {
        DarwinDrivenClockScope clock;
        SInstance s(OneOutputCurve());
        // Initialised, but connected without the counting command, so the pump stays idle past the
        // same limit.
        s.Connect();
        s.pInternals->Initialize(HostSetup(), 44100.0);
        for (int i = 0; i < 40; ++i)
            AdvanceLoop(*s.pInternals, 50);
        EXPECT_EQ(1, s.log.outputUpdates.load()) << "only the initialisation's hand-over";
    }
}

TEST(PluginOutputs, ThePumpTakesOverAfterThirtyIdleTicks)
{
    SOutputs s;
    ASSERT_TRUE(s.settings.GetDefaultSettings().SetOutputRefreshRate(10.0));
    s.Initialize(44100.0);
    s.Ticks(30);
    EXPECT_EQ(0, s.updates.load());
    EXPECT_TRUE(s.pInternals->IsAudioRunning());
    // The 31st tick without a block turns the running flag off and publishes at once, because no
    // block has used up the due state left by initialisation.
    s.Ticks(1);
    EXPECT_FALSE(s.pInternals->IsAudioRunning());
    EXPECT_EQ(1, s.updates.load());
    // 2205 samples a tick against an interval of 4410: every second tick publishes.
    auto& clock = dynamic_cast<DSP::COutputDataSync&>(s.pInternals->GetOutputClock());
    EXPECT_EQ(0, clock.GetRunningTotal());
    s.Ticks(1);
    EXPECT_EQ(2205, clock.GetRunningTotal());
    EXPECT_EQ(1, s.updates.load());
    s.Ticks(1);
    EXPECT_EQ(2, s.updates.load());
    EXPECT_EQ(3, s.Handed());

    // A change reaches the DSP through the pump's collection.
    const int changes = s.log.paramsChanged.load();
    // Input 1 is DSP parameter 0, since input 0 comes ahead of the DSP's own parameters.
    s.inputs.GetVector()[1].SetValue(12.0);
    s.Ticks(2);
    EXPECT_EQ(changes + 1, s.log.paramsChanged.load());
    EXPECT_EQ(12.0, s.pInternals->GetVariations().GetCurrent().GetParams().GetAt(0));

    // A block hands the outputs back to the audio thread.
    RunBlock(*s.pInternals, 512);
    EXPECT_TRUE(s.pInternals->IsAudioRunning());
    const int updates = s.updates.load();
    // Ten ticks stay below the idle limit, so the pump keeps silent after the block.
    s.Ticks(10);
    EXPECT_EQ(updates, s.updates.load());
}

TEST(PluginOutputs, WithAClockOfItsOwnTheDSPOnlyGetsPendingHandOversRetried)
{
    STestFilterShape shape = OneOutputCurve();
    shape.ownClock = true;
    SOutputs s(shape);
    s.Initialize(44100.0);
    DSP::COutputDataSync& own = s.Filter().GetOwnClock();
    own.SetSampleRate(44100.0);
    own.SetRefreshRate(50.0);
    ASSERT_EQ(&own, &s.pInternals->GetOutputClock());
    {
        CLockHolder reader(s.pInternals->GetHandOverLock());
        RunBlock(*s.pInternals, 512);
        EXPECT_TRUE(s.pInternals->IsHandOverPending());
    }
    const int handed = s.Handed();
    // 32 ticks pass the idle limit. The pending hand-over is retried and counted, but the command
    // does not run and the pump adds no samples to the DSP's clock.
    s.Ticks(32);
    EXPECT_FALSE(s.pInternals->IsHandOverPending());
    EXPECT_EQ(handed + 1, s.Handed());
    EXPECT_EQ(0, s.updates.load());
    EXPECT_EQ(0, own.GetRunningTotal());
}

TEST(PluginOutputs, BlocksAndPumpTicksRunSideBySide)
{
    SOutputs s;
    s.Initialize(44100.0);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        while (!stop.load())
        {
            RunBlock(*s.pInternals, 64);
            ++blocks;
        }
    });
    // The pump reads the audio thread's flags on every tick, without the processing lock. Each
    // tick comes after a block of its own, so the pump never sees the audio idle, however the
    // threads are scheduled; blocks keep running while the tick runs.
    for (int tick = 0, seen = 0; tick < 40; ++tick)
    {
        while (blocks.load() == seen)
            std::this_thread::yield();
        seen = blocks.load();
        s.Ticks(1);
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(s.pInternals->IsAudioRunning());
    EXPECT_EQ(0, s.updates.load());
}

} // namespace

/*
 * Tests three ways of bringing timer ticks to commands. The thread synchronization turns source
 * ticks into posts to a target and holds back while a post is undelivered; the threaded timer does
 * the same from a clock of its own; the adapter runs a command at the next tick after it was
 * armed. Hand-moved sources, held posts and a driven clock make the number of ticks exact. Many
 * cases ask what becomes of a delivery that is still queued when its timer or owner goes away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "Darwin/DarwinTestHooks.h"
#include "Support/TimerTestSupport.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CEvent.h"
#include "Vantry/System/CMessageLoop.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "Vantry/System/CThreadedTimer.h"
#include "Vantry/System/CTimerCommandAdapter.h"
#include "Vantry/System/CTimerWithThreadSynchronization.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/ITimerProvider.h"

using Vantry::Core::ICommand;
using Vantry::System::CEvent;
using Vantry::System::CMessageLoop;
using Vantry::System::CMessageLoopThread;
using Vantry::System::CThreadedTimer;
using Vantry::System::CTimerCommandAdapter;
using Vantry::System::CTimerWithThreadSynchronization;
using Vantry::System::IThreadInvoker;
using Vantry::System::ITimerProvider;
using TestSupport::Advance;
using TestSupport::CFunctionCommand;
using TestSupport::CStrictHandTimerSource;
using TestSupport::CHeldInvoker;
using TestSupport::kMs;
using TestSupport::RunProbeTwice;

namespace {

// --- Thread synchronisation ----------------------------------------------------------------

class TimerSynchronization : public ::testing::Test
{
protected:
    CStrictHandTimerSource m_Source;
    // Plays a blocked target: nothing posted to it runs until RunPosted, so undelivered posts pile
    // up where they can be counted.
    CHeldInvoker m_Target;
    CFunctionCommand m_Command;
};

TEST_F(TimerSynchronization, ABlockedTargetGetsOnePostInSeventeenTicks)
{
    CTimerWithThreadSynchronization timer(&m_Source, &m_Target);
    timer.AddTimer(50, &m_Command);
    EXPECT_EQ(50, m_Source.GetPeriod());

    m_Source.Tick();
    EXPECT_EQ(1u, m_Target.GetPostedCount());
    // With the first post undelivered the next 16 ticks are swallowed, so a blocked target is not
    // flooded. The 17th posts all the same, and the count of skipped ticks starts again from 0.
    m_Source.Tick(16);
    EXPECT_EQ(1u, m_Target.GetPostedCount()) << "16 ticks skipped";
    m_Source.Tick();
    EXPECT_EQ(2u, m_Target.GetPostedCount()) << "the 17th tick posts anyway";
    m_Source.Tick(16);
    EXPECT_EQ(2u, m_Target.GetPostedCount());
    m_Source.Tick();
    EXPECT_EQ(3u, m_Target.GetPostedCount());
    // The posts that piled up are not merged: all three reach the command, as its timer is still
    // registered.
    m_Target.RunPosted();
    EXPECT_EQ(3, m_Command.GetRuns()) << "every post of a live timer runs";

    // Once the posts run, every tick posts.
    for (int i = 0; i < 3; ++i)
    {
        m_Source.Tick();
        EXPECT_EQ(1u, m_Target.GetPostedCount());
        m_Target.RunPosted();
    }
    EXPECT_EQ(6, m_Command.GetRuns());
    timer.RemoveTimer(&m_Command, false);
}

TEST_F(TimerSynchronization, TheNextTickMayPostWhileTheCommandRuns)
{
    CTimerWithThreadSynchronization timer(&m_Source, &m_Target);
    size_t postsDuringRun = 0;
    m_Command.Set([&] {
        // Ticks the source from inside the command, when its own delivery has been taken but has
        // not returned. If it were marked as delivered only afterwards, this tick would be skipped
        // and the count would be 0.
        m_Source.Tick();
        postsDuringRun = m_Target.GetPostedCount();
    });
    timer.AddTimer(50, &m_Command);
    m_Source.Tick();
    m_Target.RunPosted();
    EXPECT_EQ(1u, postsDuringRun) << "delivered is set before the command runs";
    // Discards the post made by the nested tick, so it does not outlast the test.
    m_Target.DropPosted();
    timer.RemoveTimer(&m_Command, false);
}

// A queued delivery runs nothing once its timer is removed, also when the same command
// has been added again meanwhile.
TEST_F(TimerSynchronization, AQueuedDeliveryOfARemovedTimerDoesNothing)
{
    CTimerWithThreadSynchronization timer(&m_Source, &m_Target);
    timer.AddTimer(50, &m_Command);
    m_Source.Tick();
    // Removal leaves the post in the target's queue, so the post itself has to notice that its
    // timer is gone.
    timer.RemoveTimer(&m_Command, false);
    EXPECT_EQ(0u, m_Source.GetTimerCount());
    m_Target.RunPosted();
    EXPECT_EQ(0, m_Command.GetRuns());

    timer.AddTimer(50, &m_Command);
    m_Source.Tick();
    timer.RemoveTimer(&m_Command, false);
    // The command pointer is the same as before, so the old post must be tied to its own
    // registration: comparing commands would let it run for the new one.
    timer.AddTimer(50, &m_Command);
    m_Target.RunPosted();
    EXPECT_EQ(0, m_Command.GetRuns());
    m_Source.Tick();
    m_Target.RunPosted();
    EXPECT_EQ(1, m_Command.GetRuns()) << "the new registration posts at its first tick";
    timer.RemoveTimer(&m_Command, false);
}

TEST_F(TimerSynchronization, AQueuedDeliveryDoesNothingOnceTheSynchronizerIsGone)
{
    auto pTimer = std::make_unique<CTimerWithThreadSynchronization>(&m_Source, &m_Target);
    pTimer->AddTimer(50, &m_Command);
    m_Source.Tick();
    // Destroyed with a timer still registered and a post still queued. Its adapters must leave the
    // source, and the post must not reach back into it.
    pTimer.reset();
    EXPECT_EQ(0u, m_Source.GetTimerCount()) << "adapters leave the source";
    m_Target.RunPosted();
    EXPECT_EQ(0, m_Command.GetRuns());
}

TEST_F(TimerSynchronization, AddingACommandAgainKeepsOneAdapterWithTheLastPeriod)
{
    CTimerWithThreadSynchronization timer(&m_Source, &m_Target);
    timer.AddTimer(50, &m_Command);
    // The second period replaces the first, leaving one timer at 20 and not two on the same
    // command.
    timer.AddTimer(20, &m_Command);
    EXPECT_EQ(1u, m_Source.GetTimerCount());
    EXPECT_EQ(20, m_Source.GetPeriod());
    timer.AddTimer(20, nullptr);
    EXPECT_EQ(1u, m_Source.GetTimerCount()) << "a null command is ignored";
    timer.RemoveTimer(&m_Command, false);
}

TEST_F(TimerSynchronization, RemoveTimerWithDestroyDeletesTheCommand)
{
    CTimerWithThreadSynchronization timer(&m_Source, &m_Target);
    // Deletion is asked for with true and must happen whether or not the command was ever added.
    for (const bool registered : {true, false})
    {
        bool deleted = false;
        auto* pCommand = new CFunctionCommand({}, &deleted);
        if (registered)
            timer.AddTimer(50, pCommand);
        timer.RemoveTimer(pCommand, true);
        EXPECT_TRUE(deleted) << registered;
        EXPECT_EQ(0u, m_Source.GetTimerCount());
    }
    timer.RemoveTimer(nullptr, true);
}

// --- Threaded timer -----------------------------------------------------------------------

// The clock is driven: only the test moves it. The target is a real thread; timers are
// added and removed on it.
class ThreadedTimer : public ::testing::Test
{
protected:
    // Waits for the function to finish on the target's thread, so callers may capture their locals
    // by reference and the command can live on this stack.
    void OnTarget(std::function<void()> function)
    {
        CFunctionCommand command(std::move(function));
        m_Target.Invoke(&command, false);
    }

    // Returns once every tick due now has been delivered on the target (the probe's
    // second post follows them), then drains the probe's stale posts.
    void Settle(CThreadedTimer& timer)
    {
        // The probe's timer is added through OnTarget because timers are to be changed on the
        // target's thread.
        RunProbeTwice(timer, [this](const std::function<void()>& add) { OnTarget(add); });
        CEvent drained(false);
        CFunctionCommand drain([&] { drained.Set(); });
        // Goes to the end of the target's queue, so when it signals, the posts ahead of it have
        // been handled.
        m_Target.InvokeAsync(&drain, false);
        drained.Wait(-1);
    }

    // Declared before the target so that the loop's thread starts under the driven clock and has
    // ended before the clock is given back.
    DarwinDrivenClockScope m_Clock{1000 * kMs};
    CMessageLoopThread m_Target;
};

TEST_F(ThreadedTimer, TicksRunOnTheTargetOncePerPeriod)
{
    CThreadedTimer timer(&m_Target, true);
    EXPECT_TRUE(timer.IsEnabled());
    std::atomic<int> offTarget{0};
    CFunctionCommand command([&] {
        // Counted on the side and checked at the end, since this code runs on another thread than
        // the test.
        if (!m_Target.IsInvokerThread())
            ++offTarget;
    });
    OnTarget([&] { timer.AddTimer(50, &command); });
    // One millisecond short of the period: 49 of 50 must give no tick, and the next Advance
    // completes it.
    Advance(49);
    Settle(timer);
    EXPECT_EQ(0, command.GetRuns());
    Advance(1);
    Settle(timer);
    EXPECT_EQ(1, command.GetRuns());
    Advance(50);
    Settle(timer);
    EXPECT_EQ(2, command.GetRuns());
    EXPECT_EQ(0, offTarget.load());
    OnTarget([&] { timer.RemoveTimer(&command, false); });
    Advance(50);
    Settle(timer);
    EXPECT_EQ(2, command.GetRuns());
}

TEST_F(ThreadedTimer, EnablingStartsTheClockOnceAndDisablingStopsIt)
{
    CThreadedTimer timer(&m_Target, false);
    int changes = 0;
    CFunctionCommand listener([&] { ++changes; });
    timer.GetEnableChangedEvent().AddListener(&listener);
    CFunctionCommand command;
    OnTarget([&] { timer.AddTimer(50, &command); });
    // 60 ms pass while disabled, so the period of 50 is already over when the timer is enabled.
    Advance(60);

    timer.SetEnabled(true);
    EXPECT_EQ(1, changes);
    Settle(timer);
    EXPECT_EQ(1, command.GetRuns()) << "a period that passed while disabled ticks at once";
    timer.SetEnabled(true);
    EXPECT_EQ(1, changes) << "enabling an enabled timer changes nothing";
    Advance(50);
    Settle(timer);
    EXPECT_EQ(2, command.GetRuns());

    timer.SetEnabled(false);
    EXPECT_FALSE(timer.IsEnabled());
    EXPECT_EQ(2, changes);
    // Disabling twice is like enabling twice: no second event.
    timer.SetEnabled(false);
    EXPECT_EQ(2, changes);
    // More than three periods of 50 fit into 170 ms, yet enabling gives one run: missed ticks are
    // not made up for.
    Advance(170);
    timer.SetEnabled(true);
    Settle(timer);
    EXPECT_EQ(3, command.GetRuns()) << "one late tick, no catching up";
    EXPECT_EQ(3, changes);
    OnTarget([&] { timer.RemoveTimer(&command, false); });
    timer.GetEnableChangedEvent().RemoveAllListeners(&listener);
}

TEST_F(ThreadedTimer, ADeliveryQueuedWhenTheTimerIsDestroyedDoesNothing)
{
    auto pTimer = std::make_unique<CThreadedTimer>(&m_Target, true);
    CFunctionCommand command;
    OnTarget([&] { pTimer->AddTimer(50, &command); });
    CEvent entered(false);
    CEvent release(false);
    // Occupies the target's thread so that the delivery posted later stays in its queue.
    CFunctionCommand blocker([&] {
        entered.Set();
        release.Wait(-1);
    });
    m_Target.InvokeAsync(&blocker, false);
    // The blocker must have left the queue before the count below is polled, or the blocker itself
    // would be taken for the delivery.
    entered.Wait(-1);
    Advance(50);
    // The clock finds the tick due at its next scan and posts the delivery.
    while (m_Target.GetQueuedCommandsCount() == 0)
        std::this_thread::yield();
    pTimer.reset(); // the target is blocked: nothing else touches the timer
    // Lets the queued delivery run after its timer is gone, which is the case under test.
    release.Set();
    // The empty synchronous call returns once the target has got past the delivery, so the count
    // is read after it had its chance.
    OnTarget([] {});
    EXPECT_EQ(0, command.GetRuns());
}

// --- Command adapter ----------------------------------------------------------------------

TEST(TimerCommandAdapter, RunsTheCommandOnceAtTheTickAfterArming)
{
    CStrictHandTimerSource source;
    CFunctionCommand command;
    {
        // The adapter registers with the source when it is built, at 50 unless told otherwise, and
        // ticks from then on whether armed or not.
        CTimerCommandAdapter adapter(&source, &command, false);
        EXPECT_EQ(50, adapter.GetRefreshTime());
        EXPECT_EQ("+50", source.TakeLog());
        source.Tick();
        EXPECT_EQ(0, command.GetRuns()) << "not armed";
        // Arming is a flag and not a count: three calls lead to one run at the next tick, which
        // also disarms.
        adapter.Execute();
        adapter.Execute();
        adapter.Execute();
        EXPECT_EQ(0, command.GetRuns()) << "Execute only arms";
        source.Tick();
        EXPECT_EQ(1, command.GetRuns());
        source.Tick();
        EXPECT_EQ(1, command.GetRuns());
    }
    // The destructor takes the timer out of the source, as a later tick would otherwise call a
    // dead adapter.
    EXPECT_EQ(0u, source.GetTimerCount());
    EXPECT_EQ("-", source.TakeLog());
}

TEST(TimerCommandAdapter, SetRefreshTimeRegistersANewTick)
{
    CStrictHandTimerSource source;
    bool deleted = false;
    {
        CTimerCommandAdapter adapter(&source, new CFunctionCommand({}, &deleted), true);
        source.TakeLog();
        adapter.SetRefreshTime(100);
        EXPECT_EQ("-+100", source.TakeLog());
        EXPECT_EQ(100, adapter.GetRefreshTime());
        // Unlike a serializer given its old period, the adapter registers again even for the same
        // value, which starts a new period.
        adapter.SetRefreshTime(100);
        EXPECT_EQ("-+100", source.TakeLog()) << "also when unchanged";
        EXPECT_EQ(1u, source.GetTimerCount());
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted) << "an owned command goes with the adapter";
}

// On a message loop whose clock the test drives (see the message loop's tests).
TEST(TimerCommandAdapter, RunsOncePerPeriodOnTheProvidersThread)
{
    // The driven clock must be in place before the loop starts and must outlast it, so it is
    // declared first.
    DarwinDrivenClockScope clock(1000 * kMs);
    CMessageLoop loop;
    ASSERT_TRUE(loop.Start());
    auto advanceAndSettle = [&](int ms) {
        Advance(ms);
        // Returns after the loop has dealt with the ticks due at the new time, so the counts that
        // follow do not race with it.
        RunProbeTwice(loop);
    };
    std::atomic<int> offLoop{0};
    CFunctionCommand command([&] {
        if (!loop.IsInvokerThread())
            ++offLoop;
    });
    CTimerCommandAdapter adapter(&loop, &command, false);
    // Arms from a thread that is neither the loop's nor the test's; the command must still run on
    // the loop's thread.
    std::thread armer([&] {
        for (int i = 0; i < 3; ++i)
            adapter.Execute();
    });
    // All three arms are in before the clock moves, so the tick at 50 ms is certain to see them.
    armer.join();
    advanceAndSettle(49);
    EXPECT_EQ(0, command.GetRuns());
    advanceAndSettle(1);
    EXPECT_EQ(1, command.GetRuns()) << "three arms, one run";
    advanceAndSettle(50);
    EXPECT_EQ(1, command.GetRuns()) << "no arm, no run";
    // Armed again after an idle period, the adapter runs the command once more, so running it had
    // not used it up.
    adapter.Execute();
    advanceAndSettle(50);
    EXPECT_EQ(2, command.GetRuns());
    EXPECT_EQ(0, offLoop.load());
}

} // namespace

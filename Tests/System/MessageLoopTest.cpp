/*
 * Drives a message loop through posted and synchronous commands, stopping and restarting,
 * destruction and periodic timers. The commands are test objects that count their runs, can run a
 * given function and can flag their own deletion, so order and ownership can be checked from
 * outside. Events and the queue length, not sleeps, bring the threads to a known point. Most timer
 * tests move a driven clock and then let the loop settle before they read the counts; the two that
 * check real sleeping use the host's clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "Darwin/DarwinTestHooks.h"
#include "Support/TimerTestSupport.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CEvent.h"
#include "Vantry/System/CMessageLoop.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "Vantry/System/CPreciseCPUWatch.h"

using Vantry::Core::ICommand;
using Vantry::System::CEvent;
using Vantry::System::CMessageLoop;
using Vantry::System::CMessageLoopThread;
using Vantry::System::CPreciseCPUWatch;
using TestSupport::Advance;
using TestSupport::CFunctionCommand;
using TestSupport::CTrace;
using TestSupport::kMs;
using TestSupport::RunProbeTwice;

namespace {

// Waits (without a time limit, but without sleeping) until the loop has queued count commands.
void WaitForQueued(const CMessageLoop& loop, size_t count)
{
    // The loop must not be emptying its queue meanwhile: it has to be held inside a command or not
    // be started. Otherwise the count might not be reached and this would spin for good.
    while (loop.GetQueuedCommandsCount() < count)
        std::this_thread::yield();
}

// Timer tests run on the driven clock: only the test moves it. Ticks are nanoseconds
// unless a test drives another timebase.
class MessageLoopTimers : public ::testing::Test
{
protected:
    void SetUp() override { Restart(1, 1); }
    void TearDown() override
    {
        // The loop goes first, because its thread reads the driven clock until it has ended.
        m_pLoop.reset();
        m_pClock.reset();
    }

    // A new loop on a clock driven with the given timebase.
    void Restart(uint32_t numer, uint32_t denom)
    {
        // Both resets come before the new objects are made. Plain assignment would build the
        // second clock scope while the first was still in force.
        m_pLoop.reset();
        m_pClock.reset();
        m_pClock = std::make_unique<DarwinDrivenClockScope>(1000 * kMs, numer, denom);
        m_pLoop = std::make_unique<CMessageLoop>();
        ASSERT_TRUE(m_pLoop->Start());
    }

    // Returns once every timer due now and every queued command has run.
    void Settle() { RunProbeTwice(Loop()); }

    CMessageLoop& Loop() { return *m_pLoop; }

    // Declared before the loop, so that default destruction also ends the loop first.
    std::unique_ptr<DarwinDrivenClockScope> m_pClock;
    std::unique_ptr<CMessageLoop> m_pLoop;
};

TEST(MessageLoop, SynchronousCallsOvertakeQueuedPosts)
{
    CMessageLoop loop;
    ASSERT_TRUE(loop.Start());
    CTrace trace;
    CEvent aRuns(false);
    CFunctionCommand a([&] {
        trace.Add("A");
        aRuns.Set();
        // Holds the loop's thread until both others are queued, so the queue's own rule decides
        // which runs next and not the timing of the threads.
        WaitForQueued(loop, 2); // B and C
    });
    CFunctionCommand b([&] { trace.Add("B"); });
    CFunctionCommand c([&] { trace.Add("C"); });
    loop.InvokeAsync(&a, false);
    loop.InvokeAsync(&b, false);
    // The synchronous call must not be made before A runs, or C could overtake A as well.
    aRuns.Wait(-1);
    std::thread caller([&] { EXPECT_TRUE(loop.Invoke(&c, false)); });
    caller.join();
    CEvent drained(false);
    CFunctionCommand last([&] { drained.Set(); });
    // The joined caller proves that C has run, but B may still be waiting. This post is queued
    // behind B, so once it runs the trace is complete.
    loop.InvokeAsync(&last, false);
    drained.Wait(-1);
    EXPECT_EQ("ACB", trace.Get());
}

TEST(MessageLoop, NestedInvokeRunsAtOnceAndDeletesAnOwnedCommand)
{
    CMessageLoopThread loop;
    CTrace trace;
    std::atomic<bool> nestedDeleted{false};
    CFunctionCommand outer([&] {
        EXPECT_TRUE(loop.IsInvokerThread());
        // On the loop's own thread Invoke has to run the command directly, since waiting for that
        // thread would not end. Run and deletion are both over when it returns, which gives "n"
        // and then "d".
        auto* pNested = new CFunctionCommand([&] { trace.Add("n"); }, &nestedDeleted);
        EXPECT_TRUE(loop.Invoke(pNested, true));
        trace.Add(nestedDeleted ? "d" : "-");
    });
    EXPECT_TRUE(loop.Invoke(&outer, false));
    EXPECT_EQ("nd", trace.Get());
    EXPECT_FALSE(loop.IsInvokerThread());
}

TEST(MessageLoop, InvokeFromAnotherThreadDeletesAnOwnedCommandAfterItRan)
{
    CMessageLoopThread loop;
    std::atomic<bool> deleted{false};
    std::atomic<bool> ranOnLoop{false};
    // Both flags can be read at once afterwards, because Invoke returns after the command has run
    // and been deleted.
    EXPECT_TRUE(loop.Invoke(new CFunctionCommand([&] { ranOnLoop = loop.IsInvokerThread(); }, &deleted), true));
    EXPECT_TRUE(ranOnLoop);
    EXPECT_TRUE(deleted);
    // Null is refused by both calls, even when ownership is passed along.
    EXPECT_FALSE(loop.Invoke(nullptr, true));
    EXPECT_FALSE(loop.InvokeAsync(nullptr, true));
}

// A synchronous caller whose command is dropped is released with false, the command deleted.
TEST(MessageLoop, DroppedSynchronousCallsFail)
{
    // Destruction drops the call from a loop that was never started; StopFromInside drops it from
    // one whose thread is running a command.
    enum class EDrop { Destruction, StopFromInside };
    for (const EDrop drop : {EDrop::Destruction, EDrop::StopFromInside})
    {
        auto pLoop = std::make_unique<CMessageLoop>();
        std::atomic<bool> postDeleted{false};
        std::atomic<bool> callDeleted{false};
        auto* pPost = new CFunctionCommand({}, &postDeleted);
        auto* pCall = new CFunctionCommand({}, &callDeleted);
        CEvent stopperRuns(false);
        CFunctionCommand stopper([&] {
            stopperRuns.Set();
            WaitForQueued(*pLoop, 2); // the post and the synchronous call
            // Stop is called on the loop's thread here and so cannot join it; the second Stop,
            // further down, does that.
            pLoop->Stop();
        });
        if (drop == EDrop::StopFromInside)
        {
            ASSERT_TRUE(pLoop->Start());
            pLoop->InvokeAsync(&stopper, false);
            // Once the stopper runs, it occupies the loop's thread, so the post and the call below
            // are sure to stay queued behind it.
            stopperRuns.Wait(-1);
        }
        pLoop->InvokeAsync(pPost, true);
        // Starts at -1 so that a call that gave no answer differs from one that answered false.
        std::atomic<int> result{-1};
        std::thread caller([&] { result = pLoop->Invoke(pCall, true) ? 1 : 0; });
        if (drop == EDrop::Destruction)
        {
            // The loop was not started, so both commands stay queued. The wait makes sure that the
            // caller is already inside Invoke when the loop is destroyed.
            WaitForQueued(*pLoop, 2);
            pLoop.reset();
        }
        caller.join();
        EXPECT_EQ(0, result.load());
        EXPECT_TRUE(callDeleted.load());
        if (drop == EDrop::StopFromInside)
        {
            EXPECT_FALSE(postDeleted.load()) << "posts stay queued while stopped";
            pLoop->Stop(); // joins the thread once the stopping command has returned
            EXPECT_FALSE(pLoop->IsRunning());
            // A synchronous call to the stopped loop fails at once.
            std::atomic<bool> lateDeleted{false};
            // Ownership passes even when the call fails: the command is deleted without having
            // run.
            EXPECT_FALSE(pLoop->Invoke(new CFunctionCommand({}, &lateDeleted), true));
            EXPECT_TRUE(lateDeleted.load());
            pLoop.reset();
        }
        EXPECT_TRUE(postDeleted.load()) << "destruction deletes a queued owned post unrun";
    }
}

TEST(MessageLoop, StopFromInsideReturnsAtOnceAndStartResumesTheQueue)
{
    CMessageLoop loop;
    ASSERT_TRUE(loop.Start());
    EXPECT_FALSE(loop.Start()) << "already looping";
    CTrace trace;
    CFunctionCommand later([&] { trace.Add("L"); });
    CFunctionCommand stopper([&] {
        loop.Stop();
        // The loop still counts as running after Stop, because its thread is inside this command
        // and has not been joined.
        trace.Add(loop.IsRunning() ? "s" : "?");
        loop.InvokeAsync(&later, false);
        EXPECT_FALSE(loop.Start()) << "still inside the loop";
    });
    // The answer is true although the command stopped the loop, since the command itself ran to
    // its end.
    EXPECT_TRUE(loop.Invoke(&stopper, false));
    loop.Stop(); // joins the thread that left its loop
    EXPECT_FALSE(loop.IsRunning());
    // The post made after Stop is kept and not run; it runs after the next Start, which adds the
    // "L" checked at the end.
    EXPECT_EQ("s", trace.Get()) << "the loop ended before the post";

    ASSERT_TRUE(loop.Start());
    CEvent drained(false);
    CFunctionCommand last([&] { drained.Set(); });
    loop.InvokeAsync(&last, false);
    drained.Wait(-1);
    EXPECT_EQ("sL", trace.Get());
}

TEST(MessageLoop, ASynchronousCallWaitsForTheFirstStart)
{
    CMessageLoop loop;
    CFunctionCommand command;
    std::thread caller([&] { EXPECT_TRUE(loop.Invoke(&command, false)); });
    // The call is known to be queued before Start, so the zero below shows a waiting command.
    // Before the first Start a synchronous call waits; once the loop has been stopped it fails at
    // once.
    WaitForQueued(loop, 1);
    EXPECT_EQ(0, command.GetRuns());
    ASSERT_TRUE(loop.Start());
    caller.join();
    EXPECT_EQ(1, command.GetRuns());
}

TEST(MessageLoop, DestroyedFromItsOwnThread)
{
    auto* pLoop = new CMessageLoop;
    ASSERT_TRUE(pLoop->Start());
    CEvent done(false);
    std::atomic<bool> postDeleted{false};
    CFunctionCommand timer;
    // The period of 1000000 ms keeps this timer registered when the loop is destroyed, and it must
    // be dropped without a tick.
    pLoop->AddTimer(1000000, &timer);
    pLoop->InvokeAsync(new CFunctionCommand([&] {
                           pLoop->InvokeAsync(new CFunctionCommand({}, &postDeleted), true);
                           // The destructor runs on the loop's own thread and so cannot wait for
                           // that thread to end. The command being run has to outlive the loop,
                           // because it still uses its captures to set done.
                           delete pLoop;
                           done.Set();
                       }),
                       true);
    done.Wait(-1);
    // The post was queued while its poster was running, so it had no chance to run; the destructor
    // deleted it.
    EXPECT_TRUE(postDeleted.load());
    EXPECT_EQ(0, timer.GetRuns());
}

TEST(MessageLoop, RemoveTimerWithDestroyDeletesAnUnregisteredCommand)
{
    CMessageLoop loop;
    std::atomic<bool> deleted{false};
    // The command was never added as a timer and the loop was never started, yet the destroy flag
    // still passes ownership.
    loop.RemoveTimer(new CFunctionCommand({}, &deleted), true);
    EXPECT_TRUE(deleted.load());
    loop.RemoveTimer(nullptr, true);
}

TEST_F(MessageLoopTimers, TimerTicksOncePerPeriodFromAddTimer)
{
    CFunctionCommand timer;
    // The period runs from this call: no tick at 49 ms, one at 50, a second at 100 and still two
    // at 149.
    Loop().AddTimer(50, &timer);
    Advance(49);
    Settle();
    EXPECT_EQ(0, timer.GetRuns());
    Advance(1);
    Settle();
    EXPECT_EQ(1, timer.GetRuns());
    Advance(50);
    Settle();
    EXPECT_EQ(2, timer.GetRuns());
    Advance(49);
    Settle();
    EXPECT_EQ(2, timer.GetRuns());
    // Removed at 149 ms, and the clock then moves to 249, past the ticks due at 150 and 200. The
    // command lives on the stack while the loop lasts until TearDown, so it has to be taken out
    // before the test returns.
    Loop().RemoveTimer(&timer, false);
    Advance(100);
    Settle();
    EXPECT_EQ(2, timer.GetRuns());
}

TEST_F(MessageLoopTimers, PeriodsAreHeldInHostTicks)
{
    // 125/3 ns per tick: 50 ms are 1,200,000 ticks.
    Restart(125, 3);
    CFunctionCommand timer;
    Loop().AddTimer(50, &timer);
    // 1199999 ticks of 125/3 ns are about 42 ns short of 50 ms. The single tick that follows
    // completes the period, so rounding to milliseconds on the way would show here.
    DarwinAdvanceClock(1199999);
    Settle();
    EXPECT_EQ(0, timer.GetRuns());
    DarwinAdvanceClock(1);
    Settle();
    EXPECT_EQ(1, timer.GetRuns());
    Loop().RemoveTimer(&timer, false);
}

TEST_F(MessageLoopTimers, AddTimerAgainRestartsTheInterval)
{
    CFunctionCommand timer;
    Loop().AddTimer(50, &timer);
    Advance(30);
    // Adding the same command at 30 ms replaces its due time of 50 with 80: no tick at 60, one at
    // 80.
    Loop().AddTimer(50, &timer);
    Advance(30);
    Settle();
    EXPECT_EQ(0, timer.GetRuns());
    Advance(20);
    Settle();
    EXPECT_EQ(1, timer.GetRuns());
    Loop().RemoveTimer(&timer, false);
}

// Two timers fall due in one scan; the first to run moves the other to 100 ms, which
// cancels the other's due tick.
TEST_F(MessageLoopTimers, AddTimerCancelsADueTick)
{
    CFunctionCommand first;
    CFunctionCommand second;
    // Which of the two runs first is not fixed, so both get the mirrored function. A command's
    // count already includes the run in progress, so the condition holds just for the one that
    // runs first, and only on its first tick.
    first.Set([&] {
        if (second.GetRuns() == 0 && first.GetRuns() == 1)
            Loop().AddTimer(100, &second);
    });
    second.Set([&] {
        if (first.GetRuns() == 0 && second.GetRuns() == 1)
            Loop().AddTimer(100, &first);
    });
    Loop().AddTimer(50, &first);
    Loop().AddTimer(50, &second);
    Advance(50);
    Settle();
    ASSERT_EQ(1, first.GetRuns() + second.GetRuns()) << "the moved timer's due tick is cancelled";
    // Finds out afterwards which one ran, so the checks below fit either order.
    CFunctionCommand& fast = first.GetRuns() == 1 ? first : second;
    CFunctionCommand& moved = first.GetRuns() == 1 ? second : first;
    // At 100 ms the fast timer ticks again, while the other, moved at 50, is not due before 150.
    Advance(50);
    Settle();
    EXPECT_EQ(2, fast.GetRuns());
    EXPECT_EQ(0, moved.GetRuns());
    Advance(50);
    Settle();
    EXPECT_EQ(3, fast.GetRuns());
    EXPECT_EQ(1, moved.GetRuns()) << "100 ms after it was moved";
    Loop().RemoveTimer(&first, false);
    Loop().RemoveTimer(&second, false);
}

TEST_F(MessageLoopTimers, ALongTickDoesNotCatchUp)
{
    CFunctionCommand timer;
    timer.Set([&] {
        // The tick starts at 50 ms and leaves the clock at 220. The periods that ended at 100, 150
        // and 200 give one late tick at 220, and the next is due at 270.
        if (timer.GetRuns() == 1)
            Advance(170); // the first tick takes more than three periods
    });
    Loop().AddTimer(50, &timer);
    Advance(50);
    Settle();
    Settle(); // the long tick moved the clock: one more scan
    EXPECT_EQ(2, timer.GetRuns()) << "one late tick, no catching up";
    Advance(49);
    Settle();
    EXPECT_EQ(2, timer.GetRuns());
    Advance(1);
    Settle();
    EXPECT_EQ(3, timer.GetRuns()) << "periods run from the late tick";
    Loop().RemoveTimer(&timer, false);
}

TEST_F(MessageLoopTimers, ATimerRemovingItselfFinishesAndIsNotCalledAgain)
{
    for (const bool destroy : {false, true})
    {
        std::atomic<bool> deleted{false};
        // Counted outside the command, because with destroy set the command no longer exists when
        // the count is read.
        std::atomic<int> runs{0};
        auto* pTimer = new CFunctionCommand({}, &deleted);
        CMessageLoop* pLoop = &Loop();
        // Nothing of the command is touched after RemoveTimer: with destroy it is gone. The
        // loop releases the entry only after the tick has returned.
        pTimer->Set([&runs, pLoop, pTimer, destroy] {
            ++runs;
            pLoop->RemoveTimer(pTimer, destroy);
        });
        Loop().AddTimer(10, pTimer);
        Advance(10);
        Settle();
        // A timer still registered would fall due again here and raise the count to 2.
        Advance(10);
        Settle();
        EXPECT_EQ(1, runs.load());
        // Without destroy the command is merely taken out and stays the test's own, which is why
        // it is deleted below.
        EXPECT_EQ(destroy, deleted.load());
        if (!destroy)
            delete pTimer;
    }
}

TEST_F(MessageLoopTimers, RemoveTimerFromAnotherThreadWaitsForTheRunningTick)
{
    CEvent entered(false);
    CEvent release(false);
    std::atomic<bool> tickEnded{false};
    std::atomic<bool> deleted{false};
    auto* pTimer = new CFunctionCommand(
        [&] {
            entered.Set();
            release.Wait(-1);
            tickEnded = true;
        },
        &deleted);
    Loop().AddTimer(10, pTimer);
    Advance(10);
    // Owned by the loop: it may run after this test has returned.
    Loop().InvokeAsync(new CFunctionCommand(), true);
    // From here on the tick is known to be running, held by the release event. Settle cannot be
    // used at this point, as it would wait for the very thread that is held.
    entered.Wait(-1);
    std::thread remover([&] {
        Loop().RemoveTimer(pTimer, true);
        EXPECT_TRUE(tickEnded.load()) << "the command is deleted only after its tick";
    });
    // The remover may or may not have reached RemoveTimer yet. In both cases the call must return
    // after the tick has set tickEnded, and only then may the command be deleted.
    release.Set();
    remover.join();
    EXPECT_TRUE(deleted.load());
}

TEST_F(MessageLoopTimers, TimersAddedBeforeStartTickAfterIt)
{
    // SetUp has already started the loop, so it is stopped first to add the timer while no loop
    // runs.
    Loop().Stop();
    CFunctionCommand timer;
    Loop().AddTimer(20, &timer);
    // The period runs from AddTimer even while the loop is stopped, so the tick is already due
    // when Start is called.
    Advance(20);
    ASSERT_TRUE(Loop().Start());
    Settle();
    EXPECT_EQ(1, timer.GetRuns());
    Loop().RemoveTimer(&timer, false);
}

TEST_F(MessageLoopTimers, TheLoopsTimerSerializerTicksOnTheLoop)
{
    std::atomic<bool> onLoop{false};
    CFunctionCommand timer([&] { onLoop = Loop().IsInvokerThread(); });
    // The serializer is used from a command on the loop's own thread, both to add the timer and to
    // remove it.
    CFunctionCommand add([&] { Loop().GetTimerSerializer().AddTimer(25, &timer); });
    Loop().Invoke(&add, false);
    // Nothing has run at 20 ms; the clock then jumps to 30, and one tick follows.
    Advance(20);
    Settle();
    EXPECT_EQ(0, timer.GetRuns());
    Advance(10);
    Settle();
    EXPECT_EQ(1, timer.GetRuns()) << "25 ms run as 30 ms";
    EXPECT_TRUE(onLoop.load());
    CFunctionCommand remove([&] { Loop().GetTimerSerializer().RemoveTimer(&timer, false); });
    Loop().Invoke(&remove, false);
}

// Real time: the clock is the host's and the loop really sleeps. Only lower bounds are
// checked, so a loaded machine cannot fail it.
TEST(MessageLoopRealTime, ATimerTicksNoEarlierThanItsPeriods)
{
    // A clock left driven would not move by itself, and the wait for the third tick would not end.
    ASSERT_FALSE(DarwinIsClockDriven());
    CMessageLoopThread loop;
    CEvent third(false);
    CFunctionCommand timer;
    timer.Set([&] {
        if (timer.GetRuns() == 3)
            third.Set();
    });
    CPreciseCPUWatch watch;
    // Started before AddTimer, so the measured span contains all three periods: 3 x 20 = 60 ms at
    // least, and delays can only make it longer.
    watch.Start();
    loop.AddTimer(20, &timer);
    third.Wait(-1);
    loop.RemoveTimer(&timer, false);
    EXPECT_GE(watch.GetElapsedMilliseconds(), 60.0);
}

TEST(PreciseCPUWatch, MeasuresHostTicks)
{
    DarwinDrivenClockScope clock(1000, 125, 3);
    CPreciseCPUWatch watch;
    EXPECT_EQ(125u, watch.GetNumerator());
    EXPECT_EQ(3u, watch.GetDenominator());
    EXPECT_EQ(0u, watch.GetElapsedTicks());
    watch.Start();
    DarwinAdvanceClock(300);
    EXPECT_EQ(300u, watch.GetElapsedTicks());
    // 300 ticks x 125 / 3 = 12500 ns.
    EXPECT_DOUBLE_EQ(12500.0, watch.GetElapsedNanoseconds());
    watch.Stop();
    DarwinAdvanceClock(300);
    EXPECT_EQ(300u, watch.GetElapsedTicks()) << "frozen at stop";
    // 50 ms are 50000000 ns, and 50000000 x 3 / 125 = 1200000 ticks.
    EXPECT_EQ(1200000u, watch.MillisecondsToTicks(50));
    // A negative time gives 0; the result is unsigned, so it could otherwise turn into a huge
    // wait.
    EXPECT_EQ(0u, watch.MillisecondsToTicks(-5));
    // The conversion back rounds down: one tick short of 50 ms gives 49.
    EXPECT_EQ(49, watch.TicksToMilliseconds(1199999));
    EXPECT_EQ(50, watch.TicksToMilliseconds(1200000));
}

} // namespace

namespace {

// On the real clock: a 1 ms timer is always less than a millisecond from its next tick, so a
// loop that re-scanned instead of sleeping would wake thousands of times per tick.
TEST(MessageLoop, SleepsUntilATimerLessThanAMillisecondAwayIsDue)
{
    constexpr int kTicks = 20;
    CMessageLoop loop;
    ASSERT_TRUE(loop.Start());
    CEvent done(false);
    std::atomic<int> ticks{0};
    CFunctionCommand timer([&ticks, &done] {
        // The count passes kTicks once, so done is set a single time even if the timer ticks on
        // before it is removed.
        if (++ticks == kTicks)
            done.Set();
    });
    // Read before AddTimer, so a wake-up caused by adding the timer is part of the difference.
    const long long before = loop.GetWakeUpCount();
    loop.AddTimer(1, &timer);
    done.Wait(-1);
    loop.RemoveTimer(&timer, false);
    const long long wakeUps = loop.GetWakeUpCount() - before;
    // One wake-up per tick, and a few for AddTimer, RemoveTimer and spurious returns.
    EXPECT_LE(wakeUps, 3 * kTicks + 10);
}

} // namespace

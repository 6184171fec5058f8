/*
 * Drives two serializers from the test's own code and checks what runs, when, and who deletes it.
 * The invoker serializer queues commands and empties the queue in a drain, which either travels as
 * a post to a target invoker or comes from a timer tick; held posts and a hand-moved timer let a
 * test stop between queueing and draining. A second group repeats the risky cases on a real
 * message loop, where Stop, deletion and ticks meet on two threads. The timer serializer folds
 * several timers into one source timer and is checked through its period, its run order and the
 * source's log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>

#include "Support/TimerTestSupport.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CEvent.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "Vantry/System/CThreadInvokerSerializer.h"
#include "Vantry/System/CTimerSerializer.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/ITimerProvider.h"

using Vantry::Core::ICommand;
using Vantry::System::CEvent;
using Vantry::System::CMessageLoopThread;
using Vantry::System::CThreadInvokerSerializer;
using Vantry::System::CTimerSerializer;
using Vantry::System::IThreadInvoker;
using Vantry::System::ITimerProvider;
using TestSupport::CFunctionCommand;
using TestSupport::CHandTimerSource;
using TestSupport::CHeldInvoker;

namespace {

// --- Invoker serializer -----------------------------------------------------------------

class InvokerSerializer : public ::testing::Test
{
protected:
    // Keeps the posted drains until a test calls RunPosted, so their number can be checked before
    // any command has run.
    CHeldInvoker m_Target;
    std::string m_Trace;
    // The three commands belong to the fixture and are posted with false, so the serializer must
    // not delete them and a test may post one again.
    CFunctionCommand m_A{[this] { m_Trace += "A"; }};
    CFunctionCommand m_B{[this] { m_Trace += "B"; }};
    CFunctionCommand m_C{[this] { m_Trace += "C"; }};
};

TEST_F(InvokerSerializer, OneDrainRunsEveryPostInOrder)
{
    // There is no timer provider here, so drains go out as posts even though the period is 50.
    CThreadInvokerSerializer serializer(&m_Target, nullptr, 50);
    serializer.Start();
    EXPECT_TRUE(serializer.InvokeAsync(&m_A, false));
    EXPECT_TRUE(serializer.InvokeAsync(&m_B, false));
    EXPECT_TRUE(serializer.InvokeAsync(&m_C, false));
    EXPECT_EQ(1u, m_Target.GetPostedCount()) << "one drain for the three posts";
    m_Target.RunPosted();
    EXPECT_EQ("ABC", m_Trace);
    // The first drain has emptied the queue, so this post cannot ride on it and needs a drain of
    // its own.
    EXPECT_TRUE(serializer.InvokeAsync(&m_A, false));
    EXPECT_EQ(1u, m_Target.GetPostedCount()) << "an empty queue posts a new drain";
    serializer.Stop();
}

TEST_F(InvokerSerializer, PostsMadeDuringADrainRunInIt)
{
    CThreadInvokerSerializer serializer(&m_Target, nullptr, 0);
    serializer.Start();
    // Posts B from inside the drain. A is already queued by then, so B lands behind it and the one
    // drain gives P, A, B.
    CFunctionCommand poster([&] {
        m_Trace += "P";
        serializer.InvokeAsync(&m_B, false);
    });
    serializer.InvokeAsync(&poster, false);
    serializer.InvokeAsync(&m_A, false);
    m_Target.RunPosted();
    EXPECT_EQ("PAB", m_Trace);
    m_Target.RunPosted(); // a drain posted meanwhile finds nothing
    EXPECT_EQ("PAB", m_Trace);
    serializer.Stop();
}

TEST_F(InvokerSerializer, PostsWhileStoppedWaitForStart)
{
    CThreadInvokerSerializer serializer(&m_Target, nullptr, 0);
    // A stopped serializer still accepts posts; they stay in its queue in order.
    serializer.InvokeAsync(&m_A, false);
    serializer.InvokeAsync(&m_B, false);
    m_Target.RunPosted();
    EXPECT_EQ("", m_Trace) << "a stopped serializer runs nothing";
    // Start has to post a drain for what is already waiting, as no further InvokeAsync would
    // trigger one. Two waiting commands still need one drain.
    serializer.Start();
    EXPECT_EQ(1u, m_Target.GetPostedCount());
    m_Target.RunPosted();
    EXPECT_EQ("AB", m_Trace);
    serializer.Stop();
}

TEST_F(InvokerSerializer, SynchronousCallsGoStraightThrough)
{
    CThreadInvokerSerializer serializer(&m_Target, nullptr, 50);
    // Left in the queue so that the synchronous call below has something to overtake.
    serializer.InvokeAsync(&m_A, false);
    bool deleted = false;
    // Invoke runs the command on the target before it returns and, with true, deletes it too. It
    // depends neither on Start nor on the queue, so the trace holds S without A.
    EXPECT_TRUE(serializer.Invoke(new CFunctionCommand([this] { m_Trace += "S"; }, &deleted), true));
    EXPECT_EQ("S", m_Trace) << "stopped, and ahead of the queued post";
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(serializer.IsInvokerThread());
    // Without a target there is no thread to belong to, so the answer is false.
    EXPECT_FALSE(CThreadInvokerSerializer(nullptr, nullptr, 0).IsInvokerThread());
}

TEST_F(InvokerSerializer, FlushPendingRefusesPostsAndDropsWhatItCannotRun)
{
    // The same posts are flushed twice: a started serializer runs them, a stopped one drops them.
    for (const bool running : {true, false})
    {
        m_Trace.clear();
        CThreadInvokerSerializer serializer(&m_Target, nullptr, 0);
        if (running)
            serializer.Start();
        bool refusedDeleted = false;
        bool droppedDeleted = false;
        // The poster overwrites this when it runs, which happens in the started pass; in the
        // stopped pass the value is not looked at.
        bool refused = true;
        CFunctionCommand poster([&] {
            m_Trace += "P";
            // A refused post with true still deletes its command, so the caller must not touch or
            // delete it after a false result.
            refused = !serializer.InvokeAsync(new CFunctionCommand({}, &refusedDeleted), true);
        });
        serializer.InvokeAsync(&poster, false);
        serializer.InvokeAsync(new CFunctionCommand([this] { m_Trace += "D"; }, &droppedDeleted), true);
        // The flush drains on the calling thread, without RunPosted: the trace is PD when started.
        // When stopped nothing runs, yet the command posted with true is deleted either way.
        serializer.FlushPending();
        EXPECT_EQ(running ? "PD" : "", m_Trace) << "running " << running;
        EXPECT_TRUE(droppedDeleted);
        if (running)
        {
            EXPECT_TRUE(refused) << "a post made during the flush is refused";
            EXPECT_TRUE(refusedDeleted);
        }
        EXPECT_TRUE(serializer.InvokeAsync(&m_A, false)) << "accepting again";
        serializer.Stop();
        // Throws away the drains still held by the target, so the second pass does not inherit
        // posts from the first serializer.
        m_Target.DropPosted();
    }
}

TEST_F(InvokerSerializer, AQueuedDrainOutlivingTheSerializerDoesNothing)
{
    {
        // The inner scope destroys the serializer while its drain is still held by the target.
        CThreadInvokerSerializer serializer(&m_Target, nullptr, 0);
        serializer.Start();
        serializer.InvokeAsync(&m_A, false);
        serializer.Stop();
    }
    // The post outlives its serializer, so running it has to find out that the serializer is gone
    // before using it. A stays unrun.
    ASSERT_EQ(1u, m_Target.GetPostedCount());
    m_Target.RunPosted();
    EXPECT_EQ("", m_Trace);
}

TEST_F(InvokerSerializer, ATimerProviderDrainsEveryRefreshPeriod)
{
    // The source logs a registration as + with its period and a removal as -, so "-+100" means the
    // old timer went before the new one came.
    CHandTimerSource timers;
    CThreadInvokerSerializer serializer(&m_Target, &timers, 50);
    serializer.InvokeAsync(&m_A, false);
    EXPECT_EQ(0u, m_Target.GetPostedCount()) << "the timer drains, nothing is posted";
    serializer.Start();
    EXPECT_EQ("+50", timers.TakeLog());
    // The tick drains directly; nothing passes through m_Target.
    timers.Tick();
    EXPECT_EQ("A", m_Trace);

    // A new period while started takes the timer out and registers it again. The same value a
    // second time must leave the source alone.
    serializer.SetRefreshTime(100);
    EXPECT_EQ("-+100", timers.TakeLog());
    EXPECT_EQ(100, serializer.GetRefreshTime());
    serializer.SetRefreshTime(100);
    EXPECT_EQ("", timers.TakeLog()) << "unchanged";

    // Period 0 gives up the timer while the serializer stays started, so the next post has to
    // bring its own drain again.
    serializer.SetRefreshTime(0);
    EXPECT_EQ("-", timers.TakeLog()) << "period 0 drains by posts";
    serializer.InvokeAsync(&m_B, false);
    EXPECT_EQ(1u, m_Target.GetPostedCount());
    m_Target.RunPosted();
    EXPECT_EQ("AB", m_Trace);

    serializer.Stop();
    // The period goes from 0 to 20 while stopped, so no timer may appear until Start registers one
    // with the stored value.
    serializer.SetRefreshTime(20);
    EXPECT_EQ(0u, timers.GetTimerCount()) << "stopped: only the period is stored";
    serializer.Start();
    EXPECT_EQ(20, timers.GetPeriod());
    serializer.Stop();
    EXPECT_EQ(0u, timers.GetTimerCount());
}

// A drained command may stop the serializer and delete it; the drain then ends without
// touching it, and what was still queued is dropped.
TEST_F(InvokerSerializer, ADrainedCommandMayStopAndDeleteTheSerializer)
{
    // Held by a raw pointer because the deleter command destroys it in the middle of a drain.
    auto* pSerializer = new CThreadInvokerSerializer(&m_Target, nullptr, 0);
    bool laterDeleted = false;
    CFunctionCommand deleter([&] {
        m_Trace += "D";
        // Stop is called from within the drain it ends, so it must not wait for that drain to
        // finish.
        pSerializer->Stop();
        delete pSerializer;
    });
    pSerializer->Start();
    pSerializer->InvokeAsync(&m_A, false);
    pSerializer->InvokeAsync(&deleter, false);
    // Queued behind the deleter and posted with true: it must be deleted without running, which
    // the flag and the missing L show.
    pSerializer->InvokeAsync(new CFunctionCommand([this] { m_Trace += "L"; }, &laterDeleted), true);
    m_Target.RunPosted();
    EXPECT_EQ("AD", m_Trace);
    EXPECT_TRUE(laterDeleted);
}

// --- Invoker serializer on a message loop's timer ----------------------------------------

// The loop's timer, each tick announced before it runs; until armed a tick only announces.
class CAnnouncingTimers : public ITimerProvider
{
public:
    explicit CAnnouncingTimers(ITimerProvider& source) : m_Source(source) {}

    void AddTimer(int periodMs, ICommand* pCommand) override
    {
        // There is one m_Tick, so this wrapper carries one timer at a time: another AddTimer would
        // replace the function that the first one runs.
        m_Tick.Set([this, pCommand] {
            // Signalled before the command runs, so a waiter learns that a tick is under way and
            // not that it has finished.
            m_Entered.Set();
            if (m_bArmed)
                pCommand->Execute();
        });
        m_Source.AddTimer(periodMs, &m_Tick);
    }
    // The source knows m_Tick and not the caller's command, so m_Tick is what gets removed. It is
    // a member, hence false; the caller's command is not deleted here.
    void RemoveTimer(ICommand*, bool) override { m_Source.RemoveTimer(&m_Tick, false); }

    void Arm() { m_bArmed = true; }
    // Returns once a tick has begun after the call.
    void WaitForTick()
    {
        // Clears a signal left by an earlier tick, as otherwise Wait could return at once. The
        // caller must not be on the loop's thread, since the tick it waits for runs there.
        m_Entered.Reset();
        m_Entered.Wait(-1);
    }

private:
    ITimerProvider& m_Source;
    CFunctionCommand m_Tick;
    CEvent m_Entered{false};
    // Written by the thread that arms and read by the loop's thread, hence atomic.
    std::atomic<bool> m_bArmed{false};
};

// FlushPending's drain runs a command that stops the serializer while a tick waits to
// drain: the tick gives way instead of deadlocking with the timer's removal.
TEST(InvokerSerializerOnALoop, ACommandDrainedByFlushPendingStopsWhileATickIsDue)
{
    // Declared in order of need: the serializer is destroyed first, then the wrapper it registers
    // with, then the loop beneath both.
    CMessageLoopThread loop;
    CAnnouncingTimers timers(loop);
    CThreadInvokerSerializer serializer(&loop, &timers, 1);
    serializer.Start();
    // Ticks do not reach the serializer until Arm, so the loop cannot drain this command first:
    // FlushPending runs it on the test's thread. The wait then guarantees that a tick has begun
    // and is heading for the drain when Stop removes the timer.
    CFunctionCommand stopper([&] {
        timers.Arm();
        timers.WaitForTick();
        serializer.Stop();
    });
    serializer.InvokeAsync(&stopper, false);
    serializer.FlushPending();
    EXPECT_EQ(1, stopper.GetRuns());
    EXPECT_FALSE(serializer.IsStarted());
}

// Start, Stop and SetRefreshTime from a thread other than the loop's while its ticks drain.
TEST(InvokerSerializerOnALoop, StartStopAndRefreshTimeFromAnotherThread)
{
    CMessageLoopThread loop;
    // The loop serves both as target and as timer provider, so posted and ticked drains run on the
    // same thread.
    CThreadInvokerSerializer serializer(&loop, &loop, 1);
    CFunctionCommand counted;
    constexpr int kRounds = 2000;
    for (int round = 0; round < kRounds; ++round)
    {
        serializer.Start();
        serializer.InvokeAsync(&counted, false);
        // The remainder goes 0, 1, 2 and so differs from the round before, which makes each call
        // change the period while started: to posts, to 1 ms, to 2 ms.
        serializer.SetRefreshTime(round % 3); // 0: drains are posted to the loop
        // What was not drained in time stays queued for a later Start. Stop must neither drop it
        // nor let it run twice, or the final count would miss 2000.
        serializer.Stop();
    }
    CEvent done(false);
    // Queued behind all the counted commands, so once it has run they have run as well.
    CFunctionCommand last([&] { done.Set(); });
    serializer.InvokeAsync(&last, false);
    // Leaves the rest to the timer whatever the rounds ended with; after 2000 rounds the period is
    // already 1999 % 3 = 1.
    serializer.SetRefreshTime(1);
    serializer.Start();
    done.Wait(-1);
    serializer.Stop();
    EXPECT_EQ(kRounds, counted.GetRuns()) << "every post ran once";
}

// A command drained by a tick stops and deletes the serializer.
TEST(InvokerSerializerOnALoop, ATickMayRunACommandThatStopsAndDeletesTheSerializer)
{
    CMessageLoopThread loop;
    auto* pSerializer = new CThreadInvokerSerializer(&loop, &loop, 1);
    CEvent started(false);
    CEvent done(false);
    CFunctionCommand deleter([&] {
        // The tick may start draining while Start is still working on the test's thread. Deleting
        // the serializer then would pull it away under that call.
        started.Wait(-1); // Start has returned
        pSerializer->Stop();
        delete pSerializer;
        // Signalled after the deletion, so the test does not go on while the serializer is half
        // gone.
        done.Set();
    });
    CFunctionCommand later;
    // Both commands are queued before Start, so the drain that runs the deleter also has the later
    // one behind it.
    pSerializer->InvokeAsync(&deleter, false);
    pSerializer->InvokeAsync(&later, false);
    pSerializer->Start();
    started.Set();
    done.Wait(-1);
    // A synchronous call gets its turn after the current tick, so the commands on this stack are
    // no longer in use when they are checked and destroyed.
    loop.Invoke(new CFunctionCommand(), true); // the loop has left that tick
    EXPECT_EQ(1, deleter.GetRuns());
    EXPECT_EQ(0, later.GetRuns());
}

// --- Timer serializer -------------------------------------------------------------------

TEST(TimerSerializer, PeriodsRoundUpToTensOfMilliseconds)
{
    // Periods go up to the next multiple of 10 and never below 10: 11 becomes 20 and 25 becomes
    // 30, while 10 and 50 stay. Zero and negative periods give 10.
    const std::pair<int, int> cases[] = {{-5, 10}, {0, 10}, {9, 10}, {10, 10}, {11, 20}, {25, 30}, {50, 50}};
    for (const auto& [period, rounded] : cases)
        EXPECT_EQ(rounded, CTimerSerializer::RoundPeriod(period)) << period;
}

TEST(TimerSerializer, TheSourceTicksAtTheGreatestCommonDivisor)
{
    CHandTimerSource source;
    CTimerSerializer serializer(&source, true);
    CFunctionCommand a;
    CFunctionCommand b;
    CFunctionCommand c;
    // The divisor is taken from the rounded period: 25 counts as 30, and 30 with 40 gives 10. With
    // the raw 25 it would be 5.
    serializer.AddTimer(25, &a);
    serializer.AddTimer(40, &b);
    EXPECT_EQ(10, source.GetPeriod()) << "30 and 40";
    serializer.RemoveTimer(&a, false);
    serializer.RemoveTimer(&b, false);

    serializer.AddTimer(50, &a);
    serializer.AddTimer(100, &b);
    EXPECT_EQ(50, source.GetPeriod());
    source.TakeLog();
    // 50 and 100 share 50; adding 30 brings the divisor down to 10. Removing it brings back 50,
    // and with 100 alone the source runs at 100.
    serializer.AddTimer(30, &c);
    EXPECT_EQ(10, source.GetPeriod());
    EXPECT_EQ("-+10", source.TakeLog()) << "the source timer moves";
    serializer.RemoveTimer(&c, false);
    EXPECT_EQ(50, source.GetPeriod());
    serializer.RemoveTimer(&a, false);
    EXPECT_EQ(100, source.GetPeriod());
}

TEST(TimerSerializer, EachTickRunsTheTimersWhosePeriodElapsed)
{
    CHandTimerSource source;
    CTimerSerializer serializer(&source, true);
    std::string trace;
    CFunctionCommand a([&] { trace += "a"; });
    CFunctionCommand b([&] { trace += "b"; });
    serializer.AddTimer(20, &a);
    serializer.AddTimer(30, &b);
    ASSERT_EQ(10, source.GetPeriod());
    // Six ticks of 10 ms cover 60 ms: a is due at 20, 40 and 60, b at 30 and 60. On the last tick
    // both are due and run in the order they were added.
    for (int tick = 0; tick < 6; ++tick)
    {
        source.Tick();
        trace += ".";
    }
    EXPECT_EQ(".a.b.a..ab.", trace);
    source.Tick(); // a at 10 of 20 from here
    // Sets a back from 10 to 0, so the next tick brings it to 10 and not to its period of 20; it
    // runs one tick later.
    serializer.ResetElapsed();
    source.Tick();
    EXPECT_EQ(".a.b.a..ab.", trace) << "counting from 0 again";
    source.Tick();
    EXPECT_EQ(".a.b.a..ab.a", trace);
    serializer.RemoveTimer(&a, false);
    serializer.RemoveTimer(&b, false);
}

TEST(TimerSerializer, AddingARegisteredCommandReplacesItsPeriod)
{
    CHandTimerSource source;
    CTimerSerializer serializer(&source, true);
    bool deleted = false;
    auto* pTimer = new CFunctionCommand({}, &deleted);
    CFunctionCommand other;
    serializer.AddTimer(30, &other);
    serializer.AddTimer(20, pTimer);
    // Replaces the 20, so the divisor of 30 and 60 is 30. Had the old entry stayed, the source
    // would tick at 10.
    serializer.AddTimer(60, pTimer);
    EXPECT_EQ(30, source.GetPeriod()) << "one entry: 20 is gone";
    source.Tick();
    EXPECT_EQ(0, pTimer->GetRuns()) << "counting 60 from the second AddTimer";
    source.Tick();
    EXPECT_EQ(1, pTimer->GetRuns());
    // With true the command is deleted as well as taken out, so a leftover entry would make the
    // next ticks call a dead object.
    serializer.RemoveTimer(pTimer, true);
    EXPECT_TRUE(deleted);
    // These are the third and fourth ticks of 30 ms, and the other timer is due on each of them.
    source.Tick();
    source.Tick();
    EXPECT_EQ(4, other.GetRuns()) << "no entry of the deleted command is left to run";
    serializer.RemoveTimer(&other, false);
}

TEST(TimerSerializer, RemovingTheLastTimerRemovesTheSourceTimer)
{
    CHandTimerSource source;
    CTimerSerializer serializer(&source, true);
    CFunctionCommand a;
    serializer.AddTimer(40, &a);
    EXPECT_EQ("+40", source.TakeLog());
    serializer.RemoveTimer(&a, false);
    EXPECT_EQ("-", source.TakeLog());
    // Having no source timer is not the same as being disabled: the next AddTimer registers
    // without another SetEnabled.
    EXPECT_TRUE(serializer.IsEnabled());
    serializer.AddTimer(70, &a);
    EXPECT_EQ("+70", source.TakeLog()) << "registered anew";
    serializer.RemoveTimer(&a, false);
    // Null is ignored even when deletion is asked for.
    serializer.RemoveTimer(nullptr, true);
    bool deleted = false;
    serializer.RemoveTimer(new CFunctionCommand({}, &deleted), true);
    EXPECT_TRUE(deleted) << "destroy deletes a command that was never registered";
}

TEST(TimerSerializer, ATimerRemovingItselfLetsTheOthersRun)
{
    CHandTimerSource source;
    CTimerSerializer serializer(&source, true);
    std::string trace;
    CFunctionCommand a;
    CFunctionCommand b([&] { trace += "b"; });
    CFunctionCommand c([&] { trace += "c"; });
    // Set after construction because the function removes the very command it belongs to.
    a.Set([&] {
        trace += "a";
        serializer.RemoveTimer(&a, false);
    });
    serializer.AddTimer(10, &a);
    serializer.AddTimer(10, &b);
    serializer.AddTimer(10, &c);
    // The first tick gives abc although a leaves the list while it is being walked; the second
    // gives bc.
    source.Tick();
    source.Tick();
    EXPECT_EQ("abcbc", trace);

    // Removing the entry the tick visits next skips it.
    trace.clear();
    // c is due on the same tick but is removed before its turn, so it must not run from a list
    // taken when the tick began.
    b.Set([&] {
        trace += "b";
        serializer.RemoveTimer(&c, false);
    });
    source.Tick();
    EXPECT_EQ("b", trace);
    serializer.RemoveTimer(&b, false);
}

TEST(TimerSerializer, EnablingRegistersAndNotifies)
{
    CHandTimerSource source;
    CTimerSerializer serializer(&source, false);
    int changes = 0;
    CFunctionCommand listener([&] { ++changes; });
    serializer.GetEnableChangedEvent().AddListener(&listener);
    CFunctionCommand a;
    // The timer is kept although the serializer is disabled; enabling it later registers the
    // source with this period.
    serializer.AddTimer(20, &a);
    EXPECT_EQ("", source.TakeLog()) << "disabled: nothing registered";
    serializer.SetEnabled(true);
    EXPECT_EQ("+20", source.TakeLog());
    serializer.SetEnabled(true);
    EXPECT_EQ(1, changes) << "unchanged: no event";
    // Moving an enabled timer to 30 takes it out and puts it back, and both halves fire the event:
    // 1 + 2 = 3.
    serializer.AddTimer(30, &a);
    EXPECT_EQ("-+30", source.TakeLog());
    EXPECT_EQ(3, changes) << "a tick change while enabled fires twice";
    serializer.SetEnabled(false);
    EXPECT_EQ("-", source.TakeLog());
    EXPECT_EQ(4, changes);
    serializer.RemoveTimer(&a, false);
    // The listener is declared after the serializer and is destroyed before it, so it has to be
    // detached first.
    serializer.GetEnableChangedEvent().RemoveAllListeners(&listener);
}

TEST(TimerSerializer, SetSourceMovesAnEnabledTimer)
{
    CHandTimerSource first;
    CHandTimerSource second;
    CFunctionCommand a;
    int changes = 0;
    CFunctionCommand listener([&] { ++changes; });

    CTimerSerializer disabled(&first, false);
    disabled.GetEnableChangedEvent().AddListener(&listener);
    disabled.AddTimer(50, &a);
    // While disabled the new source is just remembered: neither source sees a call and no listener
    // fires.
    disabled.SetSource(&second);
    EXPECT_EQ("", first.TakeLog());
    EXPECT_EQ("", second.TakeLog()) << "disabled: nothing registered";
    EXPECT_EQ(0, changes) << "and no event";
    disabled.GetEnableChangedEvent().RemoveAllListeners(&listener);

    CTimerSerializer enabled(&first, true);
    enabled.AddTimer(50, &a);
    first.TakeLog();
    // The enabled timer leaves the old source and joins the new one with the same period, and the
    // serializer stays enabled.
    enabled.SetSource(&second);
    EXPECT_EQ("-", first.TakeLog());
    EXPECT_EQ("+50", second.TakeLog());
    EXPECT_TRUE(enabled.IsEnabled());
    enabled.SetEnabled(false);
}

} // namespace

// Run loops and run-loop timers. Timers run on the driven clock: only the tests move it.

#include <gtest/gtest.h>

#include <AppKit/AppKit.h>
#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Darwin/DarwinTestHooks.h"
#include "Platform/ObjcTestSupport.h"

using namespace ObjcTest;

namespace {

// Tests when timers fire, in which modes and on which loop, and how a run ends. The RunLoopTimers
// fixture creates timers whose callout, Record, logs each fire in an SFires record passed as the
// timer's info. A test adds a timer to a loop, moves the time with Advance and then calls RunIdle
// to let due timers fire, with dates counted from m_Start. The last test uses no timers and
// compares the loops of two threads, as CFRunLoop and as NSRunLoop.
constexpr uint64_t kMs = 1000000; // ticks of the driven clock (nanoseconds)

// NSString and CFString are bridged, so the cast is enough and no ownership changes hands.
CFStringRef RunLoopMode(NSString* mode)
{
    return reinterpret_cast<CFStringRef>(mode);
}

// Consumes the string, which suits the result of a Copy call; null becomes "(none)". The text is
// copied before the release because the character pointer belongs to the string.
std::string Text(CFStringRef string)
{
    if (!string)
        return "(none)";
    std::string text = CFStringGetCStringPtr(string, kCFStringEncodingUTF8);
    CFRelease(string);
    return text;
}

// What a timer saw when it fired.
struct SFires
{
    int count = 0;
    std::vector<std::string> modes;
    std::vector<CFAbsoluteTime> times;
    // Counts the calls of the context's release callback.
    int released = 0;
    // Optional extra step of the callout, for tests that act on the timer or the loop while it
    // fires.
    std::function<void(CFRunLoopTimerRef)> action;
};

// Logs the fire before running the action, so the record is complete even if the action removes
// the timer or stops the loop. The mode has to be read here, as there is no current mode outside a
// run.
void Record(CFRunLoopTimerRef timer, void* info)
{
    auto* fires = static_cast<SFires*>(info);
    ++fires->count;
    fires->modes.push_back(Text(CFRunLoopCopyCurrentMode(CFRunLoopGetCurrent())));
    fires->times.push_back(CFAbsoluteTimeGetCurrent());
    if (fires->action)
        fires->action(timer);
}

// Only counts: the fixture owns the record, so nothing is freed.
void ReleaseInfo(const void* info)
{
    ++static_cast<SFires*>(const_cast<void*>(info))->released;
}

class RunLoopTimers : public ::testing::Test
{
protected:
    void SetUp() override { m_Start = CFAbsoluteTimeGetCurrent(); }
    // Invalidating takes a timer off its loop, and releasing then gives up the fixture's
    // reference. A timer that a test has already invalidated may go through this again.
    // ReleaseInfo can write to the records here, as m_Fires is still alive.
    void TearDown() override
    {
        for (CFRunLoopTimerRef timer : m_Timers)
        {
            CFRunLoopTimerInvalidate(timer);
            CFRelease(timer);
        }
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    }

    // A record of fires that outlives the test's timers.
    SFires& Fires() { return m_Fires.emplace_back(); }

    // A timer owned by the fixture, first due after delay seconds.
    CFRunLoopTimerRef NewTimer(SFires& fires, double delay, double interval)
    {
        // There is no retain callback, so the timer borrows the record and the release callback
        // runs once for it. The first date counts from m_Start, not from the present time: a
        // negative delay gives an overdue timer, and an interval of 0 a one-shot.
        CFRunLoopTimerContext context{0, &fires, nullptr, ReleaseInfo, nullptr};
        CFRunLoopTimerRef timer =
            CFRunLoopTimerCreate(nullptr, m_Start + delay, interval, 0, 0, Record, &context);
        // The reference from the Create call stays here until TearDown, so tests must not release
        // these timers.
        m_Timers.push_back(timer);
        return timer;
    }

    // Forward only: a negative ms would become a huge unsigned step.
    static void Advance(int ms) { DarwinAdvanceClock(uint64_t(ms) * kMs); }
    static CFIndex RunIdle(CFStringRef mode = kCFRunLoopDefaultMode) { return CFRunLoopTestRunUntilIdle(mode); }

    // Exists before SetUp reads m_Start and, as the first member declared, is destroyed after the
    // others.
    DarwinDrivenClockScope m_Clock{1000000 * kMs};
    CFAbsoluteTime m_Start = 0;
    // A deque, because adding a record leaves references to earlier ones valid, and timers hold
    // such pointers.
    std::deque<SFires> m_Fires;
    std::vector<CFRunLoopTimerRef> m_Timers;
};

TEST_F(RunLoopTimers, RepeatingTimerFiresOnItsDatesAndSkipsMissedOnes)
{
    SFires& fires = Fires();
    CFRunLoopTimerRef timer = NewTimer(fires, 0.1, 0.1);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    EXPECT_TRUE(CFRunLoopTimerDoesRepeat(timer));

    // At +0.099, one millisecond before the first date.
    Advance(99);
    RunIdle();
    EXPECT_EQ(0, fires.count);
    Advance(1);
    RunIdle();
    EXPECT_EQ(1, fires.count);
    EXPECT_NEAR(m_Start + 0.2, CFRunLoopTimerGetNextFireDate(timer), 1e-6);

    Advance(350); // at +0.45: the date +0.2 is late, +0.3 and +0.4 are missed
    RunIdle();
    EXPECT_EQ(2, fires.count);
    // The next date stays on the original grid: from +0.45 it is +0.5, not +0.55.
    EXPECT_NEAR(m_Start + 0.5, CFRunLoopTimerGetNextFireDate(timer), 1e-6);
    Advance(50);
    RunIdle();
    EXPECT_EQ(3, fires.count);

    CFRunLoopTimerInvalidate(timer);
    EXPECT_FALSE(CFRunLoopTimerIsValid(timer));
    EXPECT_FALSE(CFRunLoopContainsTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode));
    EXPECT_EQ(1, fires.released) << "the info is released when the timer is invalidated";
    // Another second would cover ten dates, but an invalidated timer no longer fires.
    Advance(1000);
    RunIdle();
    EXPECT_EQ(3, fires.count);
}

TEST_F(RunLoopTimers, OneShotTimerFiresOnceThenLeavesTheLoop)
{
    SFires& fires = Fires();
    CFRunLoopTimerRef timer = NewTimer(fires, 0.05, 0);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopCommonModes);
    // One reference is the fixture's and one the loop's.
    EXPECT_EQ(2, CFGetRetainCount(timer)) << "the loop retains its timers";
    Advance(60);
    EXPECT_EQ(1, RunIdle());
    EXPECT_EQ(1, fires.count);
    // A one-shot timer is invalidated by firing, and the loop drops its reference, leaving the
    // fixture's.
    EXPECT_FALSE(CFRunLoopTimerIsValid(timer));
    EXPECT_EQ(1, CFGetRetainCount(timer));
    Advance(100);
    EXPECT_EQ(0, RunIdle());
}

TEST_F(RunLoopTimers, TimersFireOnlyInTheirModes)
{
    const std::string common = "kCFRunLoopCommonModes";
    const std::string defaultMode = "kCFRunLoopDefaultMode";
    const std::string modal = "NSModalPanelRunLoopMode";
    const std::string tracking = "NSEventTrackingRunLoopMode";
    const std::string other = "OtherMode";
    struct SCase
    {
        std::vector<std::string> added;
        std::string run;
        bool fires;
    };
    // Adding to the common modes reaches the default, modal-panel and event-tracking modes, but
    // not OtherMode. Adding to a single mode reaches that mode alone.
    const SCase cases[] = {
        {{defaultMode}, defaultMode, true}, {{defaultMode}, modal, false},  {{modal}, modal, true},
        {{modal, tracking}, tracking, true}, {{common}, defaultMode, true}, {{common}, modal, true},
        {{common}, tracking, true},          {{common}, other, false},      {{tracking}, defaultMode, false},
    };
    for (const SCase& c : cases)
    {
        SFires& fires = Fires();
        CFRunLoopTimerRef timer = NewTimer(fires, -1.0, 0); // overdue
        for (const std::string& mode : c.added)
        {
            // A new string each time, so modes must match by their text, not by the address of a
            // constant.
            CFStringRef name = CFStringCreateWithCString(nullptr, mode.c_str(), kCFStringEncodingUTF8);
            CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, name);
            CFRelease(name);
        }
        CFStringRef run = CFStringCreateWithCString(nullptr, c.run.c_str(), kCFStringEncodingUTF8);
        RunIdle(run);
        CFRelease(run);
        EXPECT_EQ(c.fires ? 1 : 0, fires.count) << c.added.front() << " run in " << c.run;
        if (c.fires)
        {
            // The callout sees the mode being run, even if the timer was added to the common
            // modes.
            EXPECT_EQ(c.run, fires.modes.front());
        }
        // Keeps a timer that did not fire, such as the default-mode one run in the modal mode,
        // from firing in a later case.
        CFRunLoopTimerInvalidate(timer);
    }
}

TEST_F(RunLoopTimers, TimerBelongsToOneLoopUntilRemovedFromEveryMode)
{
    CFRunLoopRef other = nullptr;
    // Retained because the thread has ended by the time its loop is used.
    std::thread([&] { other = static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(CFRunLoopGetCurrent()))); })
        .join();
    CFRunLoopRef main = CFRunLoopGetCurrent();
    ASSERT_NE(main, other);

    SFires& fires = Fires();
    CFRunLoopTimerRef timer = NewTimer(fires, 1.0, 1.0);
    CFRunLoopAddTimer(main, timer, kCFRunLoopDefaultMode);
    CFRunLoopAddTimer(main, timer, RunLoopMode(NSModalPanelRunLoopMode));
    // Has no effect, since the timer already belongs to the first loop.
    CFRunLoopAddTimer(other, timer, kCFRunLoopDefaultMode);
    EXPECT_FALSE(CFRunLoopContainsTimer(other, timer, kCFRunLoopDefaultMode));

    CFRunLoopRemoveTimer(main, timer, kCFRunLoopDefaultMode);
    EXPECT_TRUE(CFRunLoopContainsTimer(main, timer, RunLoopMode(NSModalPanelRunLoopMode)));
    CFRunLoopAddTimer(other, timer, kCFRunLoopDefaultMode);
    EXPECT_FALSE(CFRunLoopContainsTimer(other, timer, kCFRunLoopDefaultMode)) << "still in the modal-panel mode";

    CFRunLoopRemoveTimer(main, timer, RunLoopMode(NSModalPanelRunLoopMode));
    // Out of its last mode, the timer has lost the loop's reference and is free to join another
    // loop.
    EXPECT_EQ(1, CFGetRetainCount(timer));
    CFRunLoopAddTimer(other, timer, kCFRunLoopDefaultMode);
    EXPECT_TRUE(CFRunLoopContainsTimer(other, timer, kCFRunLoopDefaultMode));
    CFRelease(other);
}

TEST_F(RunLoopTimers, CalloutMayRemoveAndReleaseItsOwnTimer)
{
    SFires& fires = Fires();
    // Created without NewTimer, because the callout releases the timer and TearDown would release
    // it a second time.
    CFRunLoopTimerContext context{0, &fires, nullptr, nullptr, nullptr};
    CFRunLoopTimerRef timer = CFRunLoopTimerCreate(nullptr, m_Start, 0.01, 0, 0, Record, &context);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    fires.action = [](CFRunLoopTimerRef self) {
        CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), self, kCFRunLoopDefaultMode);
        CFRelease(self); // the last reference but the one of the firing loop
    };
    RunIdle();
    // Ten intervals of 0.01 pass, yet the count stays at 1 because the callout has removed the
    // timer.
    Advance(100);
    RunIdle();
    EXPECT_EQ(1, fires.count);
}

// After a fire the loop moves a repeating timer to its next date, here +0.1. It must not overwrite
// the date the callout has set.
TEST_F(RunLoopTimers, CalloutMayRescheduleItsTimer)
{
    SFires& fires = Fires();
    CFRunLoopTimerRef timer = NewTimer(fires, 0, 0.1);
    fires.action = [this](CFRunLoopTimerRef self) { CFRunLoopTimerSetNextFireDate(self, m_Start + 1.0); };
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    RunIdle();
    EXPECT_NEAR(m_Start + 1.0, CFRunLoopTimerGetNextFireDate(timer), 1e-6) << "the date set by the callout stays";
    // At +0.999 nine dates of the old 0.1 grid have passed, but the new date is still a
    // millisecond away.
    Advance(999);
    RunIdle();
    EXPECT_EQ(1, fires.count);
}

TEST_F(RunLoopTimers, RunResults)
{
    EXPECT_EQ(kCFRunLoopRunTimedOut, CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false)) << "one pass";
    // The common modes stand for a set of modes and cannot be run themselves, so this returns at
    // once despite the 10 seconds.
    EXPECT_EQ(kCFRunLoopRunFinished, CFRunLoopRunInMode(kCFRunLoopCommonModes, 10, false));
    EXPECT_EQ(nullptr, CFRunLoopCopyCurrentMode(CFRunLoopGetCurrent()));

    // Stopped from a callout of the running loop.
    SFires& fires = Fires();
    fires.action = [](CFRunLoopTimerRef) { CFRunLoopStop(CFRunLoopGetCurrent()); };
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), NewTimer(fires, 0, 0), kCFRunLoopDefaultMode);
    // The limit is far away, so it is the stop that ends the run.
    EXPECT_EQ(kCFRunLoopRunStopped, CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0e6, false));
    EXPECT_EQ(1, fires.count);

    // A secondary thread's loop has nothing to wait for in an empty mode.
    CFRunLoopRunResult secondary = 0;
    // If the empty mode waited instead, the join would hang, as nothing moves the clock meanwhile.
    std::thread([&] { secondary = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0e6, false); }).join();
    EXPECT_EQ(kCFRunLoopRunFinished, secondary);
}

// The run waits on the driven clock: another thread moves it until the run has returned.
TEST_F(RunLoopTimers, WaitingLoopFollowsTheDrivenClock)
{
    SFires& fires = Fires();
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), NewTimer(fires, 0.5, 0), kCFRunLoopDefaultMode);
    // Written by this thread and read by the mover, hence atomic.
    std::atomic<bool> returned{false};
    std::thread mover([&] {
        while (!returned)
        {
            Advance(10);
            std::this_thread::yield();
        }
    });
    // The mover may already have moved the time past m_Start, so the length of the run is measured
    // from here.
    const CFAbsoluteTime begin = CFAbsoluteTimeGetCurrent();
    const CFRunLoopRunResult result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false);
    const CFAbsoluteTime end = CFAbsoluteTimeGetCurrent();
    // Must come before the join, as the mover loops until it sees this.
    returned = true;
    mover.join();
    EXPECT_EQ(kCFRunLoopRunTimedOut, result);
    // Only lower bounds are checked, since the mover may push the clock further before the run
    // returns. The 1e-6 allows for rounding.
    EXPECT_GE(end - begin, 1.0 - 1e-6);
    ASSERT_EQ(1, fires.count);
    EXPECT_GE(fires.times[0], m_Start + 0.5 - 1e-6);
}

TEST(RunLoop, EachThreadHasItsOwnLoop)
{
    CFRunLoopRef main = CFRunLoopGetCurrent();
    EXPECT_EQ(main, CFRunLoopGetMain());
    EXPECT_EQ(CFRunLoopGetTypeID(), CFGetTypeID(main));
    id mainRunLoop = Msg<id>(ClassObject("NSRunLoop"), "mainRunLoop");
    EXPECT_EQ(mainRunLoop, Msg<id>(ClassObject("NSRunLoop"), "currentRunLoop"));
    EXPECT_EQ(main, Msg<CFRunLoopRef>(mainRunLoop, "getCFRunLoop"));

    // Filled in by the thread and only compared as pointers after it has ended.
    CFRunLoopRef secondary = nullptr;
    CFRunLoopRef mainSeenThere = nullptr;
    id secondaryRunLoop = nil;
    std::thread([&] {
        secondary = CFRunLoopGetCurrent();
        mainSeenThere = CFRunLoopGetMain();
        EXPECT_EQ(secondary, CFRunLoopGetCurrent());
        secondaryRunLoop = Msg<id>(ClassObject("NSRunLoop"), "currentRunLoop");
        EXPECT_EQ(secondary, Msg<CFRunLoopRef>(secondaryRunLoop, "getCFRunLoop"));
    }).join();
    EXPECT_NE(main, secondary);
    EXPECT_EQ(main, mainSeenThere);
    EXPECT_NE(mainRunLoop, secondaryRunLoop);
}

} // namespace

// Run-loop timers of the GUI thread, on the driven clock.

#include <gtest/gtest.h>

#include <AppKit/AppKit.h>

#include <atomic>
#include <memory>

#include "Darwin/DarwinTestHooks.h"
#include "GUI/GUITestSupport.h"
#include "Vantry/GUI/COSXTimerProvider.h"

using namespace GUITest;
using Vantry::GUI::COSXTimerProvider;

namespace {

constexpr uint64_t kMs = 1000000; // ticks of the driven clock (nanoseconds)

class TimerProvider : public ::testing::Test
{
protected:
    // Moves the clock and fires nothing by itself; a timer that has come due waits for Run.
    static void Advance(int ms) { DarwinAdvanceClock(uint64_t(ms) * kMs); }
    // Fires what is due now in the mode.
    static void Run(CFStringRef mode = kCFRunLoopDefaultMode) { CFRunLoopTestRunUntilIdle(mode); }

    // Declared first, so the clock is already driven when the provider is made and stays so until
    // it is destroyed.
    DarwinDrivenClockScope m_Clock{1000000 * kMs};
    // The provider refers to this command, so it is declared earlier and destroyed later.
    CFunctionCommand m_Tick;
    COSXTimerProvider m_Provider{CFRunLoopGetCurrent()};
};

TEST_F(TimerProvider, TimerFiresEveryPeriod)
{
    m_Provider.AddTimer(100, &m_Tick);
    // One millisecond short of the period; the step after it reaches exactly 100.
    Advance(99);
    Run();
    EXPECT_EQ(0, m_Tick.GetRuns());
    Advance(1);
    Run();
    EXPECT_EQ(1, m_Tick.GetRuns());
    Advance(100);
    Run();
    EXPECT_EQ(2, m_Tick.GetRuns());
    // With false the command stays alive, as it must: it is a member of the fixture.
    m_Provider.RemoveTimer(&m_Tick, false);
    Advance(100);
    Run();
    EXPECT_EQ(2, m_Tick.GetRuns());
}

TEST_F(TimerProvider, AddingAgainReplacesTheTimer)
{
    m_Provider.AddTimer(100, &m_Tick);
    Advance(50);
    m_Provider.AddTimer(300, &m_Tick);
    // The clock is now at 349. The replaced timer would have fired at 100, and the new one is due
    // at 50 + 300 = 350.
    Advance(299);
    Run();
    EXPECT_EQ(0, m_Tick.GetRuns()) << "the first period is gone";
    Advance(1);
    Run();
    EXPECT_EQ(1, m_Tick.GetRuns());
}

TEST_F(TimerProvider, TimersFireInTheDefaultModalPanelAndTrackingModes)
{
    CFStringRef other = CFSTR("OtherMode");
    const std::pair<CFStringRef, bool> modes[] = {{kCFRunLoopDefaultMode, true},
                                                  {Mode(NSModalPanelRunLoopMode), true},
                                                  {Mode(NSEventTrackingRunLoopMode), true},
                                                  {other, false}};
    m_Provider.AddTimer(10, &m_Tick);
    for (const auto& [mode, fires] : modes)
    {
        // Read anew in each round, because the catch-up run at the end of a round may add a tick.
        const int before = m_Tick.GetRuns();
        Advance(10);
        Run(mode);
        EXPECT_EQ(fires ? before + 1 : before, m_Tick.GetRuns()) << CFStringGetCStringPtr(mode, kCFStringEncodingUTF8);
        Run(); // catches up a tick missed in the other mode
    }
}

TEST_F(TimerProvider, WithoutARunLoopTimersWaitAndOverdueOnesFireOnceItIsSet)
{
    COSXTimerProvider provider(nullptr);
    provider.AddTimer(100, &m_Tick);
    // The dates 100 and 200 pass without a loop and later give a single run, not two.
    Advance(250);
    Run();
    EXPECT_EQ(0, m_Tick.GetRuns());
    provider.SetRunLoop(CFRunLoopGetCurrent());
    Run();
    EXPECT_EQ(1, m_Tick.GetRuns()) << "overdue: fires at once";
    Advance(50); // the dates of a period's grid: 300
    Run();
    EXPECT_EQ(2, m_Tick.GetRuns());

    // Taking the run loop away stops a timer that was already firing.
    provider.SetRunLoop(nullptr);
    Advance(500);
    Run();
    EXPECT_EQ(2, m_Tick.GetRuns());
}

TEST_F(TimerProvider, RemoveTimerWithDestroyDeletesTheCommand)
{
    std::atomic<bool> withTimerDeleted{false};
    std::atomic<bool> withoutTimerDeleted{false};
    auto* pWithTimer = new CFunctionCommand({}, &withTimerDeleted);
    m_Provider.AddTimer(10, pWithTimer);
    m_Provider.RemoveTimer(pWithTimer, true);
    // This command never had a timer and is deleted all the same.
    m_Provider.RemoveTimer(new CFunctionCommand({}, &withoutTimerDeleted), true);
    // A null command is ignored, both when removing and when adding.
    m_Provider.RemoveTimer(nullptr, true);
    m_Provider.AddTimer(10, nullptr);
    EXPECT_TRUE(withTimerDeleted);
    EXPECT_TRUE(withoutTimerDeleted);
    // A timer left behind would now call a deleted command.
    Advance(100);
    Run();
}

TEST_F(TimerProvider, CommandMayRemoveItsOwnTimer)
{
    std::atomic<bool> deleted{false};
    auto* pCommand = new CFunctionCommand({}, &deleted);
    // Set after construction, because the function needs the pointer to the command that holds it.
    pCommand->Set([this, pCommand] { m_Provider.RemoveTimer(pCommand, true); });
    m_Provider.AddTimer(10, pCommand);
    Advance(10);
    Run();
    EXPECT_TRUE(deleted);
    // The timer repeats, so further periods must pass without a call into the deleted command.
    Advance(100);
    Run();
}

TEST_F(TimerProvider, DestructionTakesTheTimersOutOfTheRunLoop)
{
    std::atomic<bool> deleted{false};
    CFunctionCommand tick({}, &deleted);
    auto pProvider = std::make_unique<COSXTimerProvider>(CFRunLoopGetCurrent());
    pProvider->AddTimer(10, &tick);
    pProvider->AddTimer(20, &m_Tick);
    pProvider.reset();
    Advance(100);
    Run();
    EXPECT_EQ(0, tick.GetRuns());
    EXPECT_EQ(0, m_Tick.GetRuns());
    // The provider does not own its commands; destroying it leaves them to the caller.
    EXPECT_FALSE(deleted);
}

} // namespace

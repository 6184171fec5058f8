/*
 * Checks a param that stands in front of a target param and moves it gradually. Setting the
 * animation changes its own value at once, while its link carries the target there over the
 * following timer ticks. Changes made directly to the target travel back and are adopted without
 * starting a run. The clock and timer are driven by hand, so each intermediate value can be
 * computed exactly.
 */
#include <gtest/gtest.h>

#include "DataModel/Links/LinksTestSupport.h"
#include "Support/TimerTestSupport.h"
#include "Vantry/DataModel/Objects/CCaptureParamAnimation.h"

using namespace Vantry::DataModel::Objects;
using TestSupport::CStrictHandTimerSource;
using VantryTest::CNotificationCounter;
using VantryTest::SetUpRealParam;

namespace {

class ParamAnimationTest : public ::testing::Test
{
protected:
    // The target starts at 0.3, away from both range ends, so an adopted value can be told from a
    // default.
    ParamAnimationTest() { SetUpRealParam(m_target, 0.0, 1.0, 0.3); }

    // One step is 50 ms, the default refresh time, so the default 250 ms run takes five steps.
    void Step(int n = 1) { TestSupport::AdvanceAndTick(m_timer, 50, n); }

    DarwinDrivenClockScope m_clock;
    CStrictHandTimerSource m_timer;
    CCaptureParam m_target;
};

TEST_F(ParamAnimationTest, ConnectAdoptsTheTargetsValueAndFiresOnce)
{
    CCaptureParamAnimation animation(&m_timer);
    CNotificationCounter changes(animation.GetValueChangedEvent());
    animation.Connect(m_target);
    EXPECT_EQ(0.3, animation.GetValue());
    EXPECT_EQ(1, changes.Take());
    EXPECT_EQ(1.0, animation.GetInfo().GetMax());
    // Connecting copies from the target to the animation, never the other way, so the target must
    // be unchanged.
    EXPECT_EQ(0.3, m_target.GetValue());
    EXPECT_FALSE(animation.GetLink().IsMoving());
}

TEST_F(ParamAnimationTest, SetValueMovesTheTargetByRefreshSteps)
{
    CCaptureParamAnimation animation(&m_timer, &m_target);
    EXPECT_EQ(250, animation.GetDuration());
    EXPECT_EQ(50, animation.GetRefreshTime());
    animation.SetValue(1.0);
    EXPECT_EQ(1.0, animation.GetValue());
    EXPECT_EQ(0.3, m_target.GetValue());
    Step();
    // One of five steps covers 20% of the way from 0.3 to 1.0, giving 0.44. Four steps give 0.86,
    // and the fifth lands exactly on 1.0.
    EXPECT_DOUBLE_EQ(0.3 + 0.7 * 0.2, m_target.GetValue());
    EXPECT_EQ(1.0, animation.GetValue());
    Step(3);
    EXPECT_DOUBLE_EQ(0.3 + 0.7 * 0.8, m_target.GetValue());
    Step();
    EXPECT_EQ(1.0, m_target.GetValue());
    EXPECT_FALSE(animation.GetLink().IsMoving());
}

TEST_F(ParamAnimationTest, DisablingOrDroppingTheDurationFinishesARun)
{
    struct SCase
    {
        const char* name;
        void (*finish)(CCaptureParamAnimation&);
    };
    const SCase cases[] = {
        {"disable", [](CCaptureParamAnimation& a) { a.SetEnabled(false); }},
        {"duration 0", [](CCaptureParamAnimation& a) { a.SetDuration(0); }},
        {"duration -1", [](CCaptureParamAnimation& a) { a.SetDuration(-1); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case left the target at 0.4. It is reset before the animation is created,
        // so the animation adopts 0.
        m_target.SetValue(0.0);
        CCaptureParamAnimation animation(&m_timer, &m_target);
        animation.SetValue(1.0);
        Step();
        EXPECT_DOUBLE_EQ(0.2, m_target.GetValue());
        // Ending a run early jumps to its goal instead of leaving the target at 0.2. Afterwards a
        // set value reaches the target without any tick.
        c.finish(animation);
        EXPECT_EQ(1.0, m_target.GetValue());
        EXPECT_FALSE(animation.GetLink().IsMoving());
        animation.SetValue(0.4);
        EXPECT_EQ(0.4, m_target.GetValue());
    }
}

TEST_F(ParamAnimationTest, EnableSwitchFiresOnChangeOnly)
{
    CCaptureParamAnimation animation(&m_timer, &m_target);
    CNotificationCounter enables(animation.GetEnableChangedEvent());
    animation.SetEnabled(true);
    EXPECT_EQ(0, enables.Take());
    animation.SetEnabled(false);
    EXPECT_EQ(1, enables.Take());
    // While disabled the link runs with duration 0. The 500 ms is remembered and handed to it on
    // enabling.
    animation.SetDuration(500);
    EXPECT_EQ(0.0, animation.GetLink().GetDuration());
    animation.SetEnabled(true);
    EXPECT_EQ(500.0, animation.GetLink().GetDuration());
}

TEST_F(ParamAnimationTest, FollowsTheTargetMovedFromElsewhere)
{
    CCaptureParamAnimation animation(&m_timer, &m_target);
    m_target.SetValue(0.9);
    EXPECT_EQ(0.9, animation.GetValue());
    EXPECT_FALSE(animation.GetLink().IsMoving());
    // Six steps outlast a full 250 ms run, so a run pulling the target back would show.
    Step(6);
    EXPECT_EQ(0.9, m_target.GetValue());
    m_target.GetDescription().SetMax(2.0);
    EXPECT_EQ(2.0, animation.GetInfo().GetMax());
}

TEST_F(ParamAnimationTest, SettingTheCurrentValueFiresNothingAndStartsNothing)
{
    CCaptureParamAnimation animation(&m_timer, &m_target);
    CNotificationCounter changes(animation.GetValueChangedEvent());
    animation.SetValue(0.3);
    EXPECT_EQ(0, changes.Take());
    EXPECT_FALSE(animation.GetLink().IsMoving());
}

TEST_F(ParamAnimationTest, RefreshTimeAndPauseGoToTheLink)
{
    CCaptureParamAnimation animation(&m_timer, &m_target);
    // Drops the entry logged at construction, so the next read shows only the stop and restart.
    m_timer.TakeLog();
    animation.SetRefreshTime(100);
    EXPECT_EQ("-+100", m_timer.TakeLog());
    EXPECT_EQ(100, animation.GetRefreshTime());
    animation.Pause(true);
    animation.SetValue(1.0);
    // The new goal is held during the pause: the target does not move until the animation is
    // resumed.
    Step(6);
    EXPECT_EQ(0.3, m_target.GetValue());
    animation.Pause(false);
    Step(6);
    EXPECT_EQ(1.0, m_target.GetValue());
}

TEST_F(ParamAnimationTest, DisconnectStopsFollowing)
{
    CCaptureParamAnimation animation(&m_timer, &m_target);
    animation.Disconnect();
    EXPECT_EQ(nullptr, animation.GetTarget());
    m_target.SetValue(0.8);
    // After disconnecting, the animation keeps its last value, and neither side passes changes to
    // the other.
    EXPECT_EQ(0.3, animation.GetValue());
    animation.SetValue(0.1);
    Step(6);
    EXPECT_EQ(0.8, m_target.GetValue());
}

} // namespace

/*
 * Drives a link that moves a target param towards its source param over time, with a hand-operated
 * timer so that each tick is explicit. The fixture gives both params the range 0 to 1 and the
 * value 0. A test then builds a link, usually enables it, writes or captures the source, calls
 * Step and looks at the target. With the default settings a movement takes five ticks of 50.
 * Recorders are attached after the link is enabled, so they see only what the test causes
 * afterwards.
 */
#include <gtest/gtest.h>

#include "DataModel/Links/LinksTestSupport.h"
#include "Support/TimerTestSupport.h"
#include "Vantry/DataModel/Objects/CCaptureParamTimeLink.h"

#include <vector>

using namespace Vantry::DataModel::Objects;
using TestSupport::CStrictHandTimerSource;
using VantryTest::CParamRecorder;
using VantryTest::SetUpRealParam;

namespace {

// Records every value written to a param.
class CWriteLog : public Vantry::Core::ICommand
{
public:
    explicit CWriteLog(const CCaptureParam& param) : m_param(param) { param.GetValueChangedEvent().AddListener(this); }
    // The param outlives the log, so the listener has to come off here; otherwise the param's next
    // change would run a destroyed command.
    ~CWriteLog() override { m_param.GetValueChangedEvent().RemoveAllListeners(this); }
    void Execute() override { m_values.push_back(m_param.GetValue()); }
    // Empties the log, so a call reports only the writes made since the previous one.
    std::vector<double> Take() { return std::exchange(m_values, {}); }

private:
    const CCaptureParam& m_param;
    std::vector<double> m_values;
};

class TimeLinkTest : public ::testing::Test
{
protected:
    TimeLinkTest()
    {
        SetUpRealParam(m_source, 0.0, 1.0, 0.0);
        SetUpRealParam(m_target, 0.0, 1.0, 0.0);
    }

    // Advances the clock by one period and ticks, n times.
    void Step(int n = 1) { TestSupport::AdvanceAndTick(m_timer, 50, n); }

    DarwinDrivenClockScope m_clock;
    CStrictHandTimerSource m_timer;
    CCaptureParam m_source;
    CCaptureParam m_target;
};

TEST_F(TimeLinkTest, MovesLinearlyOneStepPerTickThenGoesIdle)
{
    CCaptureParamTimeLink link(&m_timer, &m_source, &m_target);
    EXPECT_EQ("+50", m_timer.TakeLog());
    EXPECT_EQ(50, link.GetRefreshTime());
    link.SetEnabled(true);
    CWriteLog log(m_target);
    m_source.SetValue(1.0);
    EXPECT_TRUE(link.IsMoving());
    Step(5);
    const std::vector<double> written = log.Take();
    ASSERT_EQ(5u, written.size());
    // One tick of 50 covers a fifth of the movement. The steps on the way are compared with a
    // rounding tolerance, but the fifth write has to be exactly the source's 1.0.
    const double expected[] = {0.2, 0.4, 0.6, 0.8};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(expected[i], written[size_t(i)]);
    EXPECT_EQ(1.0, written[4]);
    EXPECT_FALSE(link.IsMoving());
    Step(3);
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(TimeLinkTest, DurationZeroFinishesAMovementAndWritesAtOnce)
{
    CCaptureParamTimeLink link(&m_timer, &m_source, &m_target);
    link.SetEnabled(true);
    m_source.SetValue(1.0);
    Step();
    EXPECT_DOUBLE_EQ(0.2, m_target.GetValue());
    link.SetDuration(0);
    EXPECT_EQ(1.0, m_target.GetValue());
    EXPECT_FALSE(link.IsMoving());
    m_source.SetValue(0.3);
    EXPECT_EQ(0.3, m_target.GetValue());
    // A negative duration acts like zero: the write reaches the target at once, without a tick.
    link.SetDuration(-1);
    m_source.SetValue(0.6);
    EXPECT_EQ(0.6, m_target.GetValue());
}

TEST_F(TimeLinkTest, ChangeToTheTargetsValueStartsNothing)
{
    m_target.SetValue(0.5);
    CCaptureParamTimeLink link(&m_timer, &m_source, &m_target);
    // Source (0.0) and target (0.5) still differ here, so the trigger is needed to keep enabling
    // the link from starting a movement of its own.
    link.SetTriggerOnModify(true);
    link.SetEnabled(true);
    CParamRecorder target(m_target);
    m_source.SetValue(0.5);
    EXPECT_FALSE(link.IsMoving());
    Step(6);
    EXPECT_EQ(0, target.Writes());
}

TEST_F(TimeLinkTest, RefreshTimeReregistersTheTick)
{
    CCaptureParamTimeLink link(&m_timer, &m_source, &m_target);
    m_timer.TakeLog();
    link.SetRefreshTime(100);
    // The old registration goes before the new one is added, so the link is never ticked at two
    // periods. Setting the same period again touches nothing.
    EXPECT_EQ("-+100", m_timer.TakeLog());
    EXPECT_EQ(100, m_timer.GetPeriod());
    link.SetRefreshTime(100);
    EXPECT_EQ("", m_timer.TakeLog());
}

TEST_F(TimeLinkTest, EndOfSourceGestureIsHeldBackUntilArrival)
{
    CCaptureParamTimeLink link(&m_timer, &m_source, &m_target);
    link.SetEnabled(true);
    CParamRecorder target(m_target);
    m_source.SetValue(1.0);
    m_source.BeginCapture();
    EXPECT_EQ(1, target.Begins());
    Step();
    // The source lets go after one tick of five. The target's gesture has to stay open through
    // tick four and close on tick five, together with the last write.
    m_source.EndCapture();
    EXPECT_EQ(0, target.Ends());
    EXPECT_TRUE(m_target.IsCapturing());
    Step(3);
    EXPECT_EQ(0, target.Ends());
    Step();
    EXPECT_EQ(1.0, m_target.GetValue());
    EXPECT_EQ(1, target.Ends());
    EXPECT_FALSE(m_target.IsCapturing());
}

TEST_F(TimeLinkTest, ClampingTargetEndsItsGestureWhenProgressReachesOne)
{
    // With a maximum of 0.5 the target can never equal the source's 1.0, so the held-back end must
    // depend on the movement's progress and not on comparing values.
    SetUpRealParam(m_target, 0.0, 0.5, 0.0);
    CCaptureParamTimeLink link(&m_timer, &m_source, &m_target);
    link.SetEnabled(true);
    CParamRecorder target(m_target);
    m_source.BeginCapture();
    m_source.SetValue(1.0);
    m_source.EndCapture();
    EXPECT_TRUE(link.IsEndOfGestureHeldBack());
    Step(5);
    EXPECT_EQ(0.5, m_target.GetValue());
    EXPECT_FALSE(link.IsMoving());
    EXPECT_FALSE(link.IsEndOfGestureHeldBack());
    EXPECT_EQ(1, target.Ends());
    EXPECT_FALSE(m_target.IsCapturing());
}

TEST_F(TimeLinkTest, TriggerOnModifyMovesOnlyOnTheFirstRealChange)
{
    m_source.SetValue(0.7);
    CCaptureParamTimeLink link(&m_timer, &m_source, &m_target);
    link.SetTriggerOnModify(true);
    link.SetEnabled(true);
    EXPECT_FALSE(link.IsMoving());
    // Six ticks are more than a whole movement, so a wrongly started one would show in the target.
    Step(6);
    EXPECT_EQ(0.0, m_target.GetValue());
    m_source.SetValue(0.8);
    Step(5);
    EXPECT_EQ(0.8, m_target.GetValue());
}

TEST_F(TimeLinkTest, DestructionRemovesTheTick)
{
    {
        CCaptureParamTimeLink link(&m_timer, &m_source, &m_target);
        EXPECT_EQ(1u, m_timer.GetTimerCount());
    }
    EXPECT_EQ(0u, m_timer.GetTimerCount());
}

} // namespace

/*
 * Checks the objects that record a source over time on a timer: a param's history read as a curve,
 * and a curve's history read as a surface. Tests drive the clock and timer by hand, so each
 * sample's time is known exactly. A tick samples the source and fires a value change, and reads
 * between two samples interpolate linearly. Time is read in seconds up to 0, the newest sample,
 * while durations and refresh times are set in milliseconds. Ring sizes are the sample count,
 * duration divided by refresh time, raised to a power of two within a limit.
 */
#include <gtest/gtest.h>

#include "DataModel/Links/LinksTestSupport.h"
#include "Support/TimerTestSupport.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureSurfaceFromCurveOverTime.h"
#include "Vantry/DataModel/Objects/CCurveFromParamOverTime.h"
#include "Vantry/Math/CConstantFunction.h"

#include <limits>

using namespace Vantry::DataModel::Objects;
using TestSupport::Advance;
using TestSupport::CStrictHandTimerSource;
using VantryTest::CNotificationCounter;
using VantryTest::SetUpRealParam;

namespace {

// The clock, timer and param belong to the fixture, so they outlive the history object that each
// test creates locally.
class ObjectsOverTimeTest : public ::testing::Test
{
protected:
    ObjectsOverTimeTest() { SetUpRealParam(m_param, 0.0, 1.0, 0.0); }

    // Moves the clock first and ticks afterwards, so the sample is stamped with the new time.
    void Step(int ms) { TestSupport::AdvanceAndTick(m_timer, ms); }

    DarwinDrivenClockScope m_clock;
    CStrictHandTimerSource m_timer;
    CCaptureParam m_param;
};

TEST_F(ObjectsOverTimeTest, ParamHistorySizedFromDurationAndPeriod)
{
    CCurveFromParamOverTime curve(&m_param, &m_timer);
    EXPECT_EQ("+50", m_timer.TakeLog());
    EXPECT_EQ(50, curve.GetRefreshTime());
    // 10 s at 50 ms needs 200 samples, and the next power of two is 256.
    EXPECT_EQ(256, curve.GetHistory().GetRing().GetRingSize());
    EXPECT_DOUBLE_EQ(10.0, curve.GetHistory().GetDuration());
    const IConstParamInfo& time = curve.GetInfo().GetXInfo();
    EXPECT_STREQ("time", time.GetName());
    EXPECT_STREQ("s", time.GetUnit());
    EXPECT_EQ(-10.0, time.GetMin());
    EXPECT_EQ(0.0, time.GetMax());
    // The timer is restarted with 0 as given, but the history counts with at least 1 ms: 10000
    // samples, rounded up to 16384. This also avoids dividing by zero.
    curve.SetRefreshTime(0);
    EXPECT_EQ("-+0", m_timer.TakeLog());
    EXPECT_EQ(1, curve.GetRefreshTime());
    EXPECT_EQ(16384, curve.GetHistory().GetRing().GetRingSize());
}

TEST_F(ObjectsOverTimeTest, ParamHistoryRecordsSamplesAndSkipsWhilePaused)
{
    CCurveFromParamOverTime curve(&m_param, &m_timer);
    CNotificationCounter changes(curve.GetValueChangedEvent());
    m_param.SetValue(0.2);
    Step(50);
    m_param.SetValue(0.6);
    Step(50);
    EXPECT_EQ(2, changes.Take());
    EXPECT_EQ(0.6, curve.GetValue().GetValue(0.0));
    // The samples 0.2 and 0.6 lie 50 ms apart, so 25 ms back is halfway between them.
    EXPECT_DOUBLE_EQ(0.4, curve.GetValue().GetValue(-0.025));
    curve.SetPaused(true);
    EXPECT_TRUE(curve.IsPaused());
    m_param.SetValue(1.0);
    // Ticks still arrive while paused, but they store nothing and fire nothing.
    Step(50);
    Step(50);
    EXPECT_EQ(0, changes.Take());
    curve.SetPaused(false);
    Step(50);
    EXPECT_EQ(1, changes.Take());
    // The new sample lies 150 ms after the last one: the paused interval counts.
    EXPECT_EQ(1.0, curve.GetValue().GetValue(0.0));
    // 100 ms back is 50 ms after the 0.6 sample, a third of the way to 1.0, which gives about
    // 0.733.
    EXPECT_DOUBLE_EQ(0.6 + 0.4 / 3.0, curve.GetValue().GetValue(-0.1));
}

TEST_F(ObjectsOverTimeTest, ParamHistoryWithoutSourceReadsZeroAndNeverFires)
{
    // A null source is accepted: ticks record nothing and reads fall back to 0.
    CCurveFromParamOverTime curve(nullptr, &m_timer);
    CNotificationCounter changes(curve.GetValueChangedEvent());
    Step(50);
    Step(50);
    EXPECT_EQ(0, changes.Take());
    EXPECT_EQ(0.0, curve.GetValue().GetValue(0.0));
    EXPECT_EQ(0.0, curve.GetValue().GetValue(-5.0));
}

TEST_F(ObjectsOverTimeTest, SourceDescriptionChangeUpdatesTheYAxisWithoutASample)
{
    CCurveFromParamOverTime curve(&m_param, &m_timer);
    CNotificationCounter changes(curve.GetValueChangedEvent());
    CNotificationCounter info(curve.GetInfo().GetInfoChangedEvent());
    m_param.GetDescription().SetMax(4.0);
    m_param.GetDescription().SetUnit("dB");
    EXPECT_EQ(4.0, curve.GetInfo().GetYInfo().GetMax());
    EXPECT_STREQ("dB", curve.GetInfo().GetYInfo().GetUnit());
    // A lower bound, since one description change may be announced more than once. No value change
    // may fire, as no sample was taken.
    EXPECT_GE(info.Take(), 2);
    EXPECT_EQ(0, changes.Take());
}

// A capture on the source is not passed on, even though the value set during it is sampled.
TEST_F(ObjectsOverTimeTest, NeverCaptures)
{
    CCurveFromParamOverTime curve(&m_param, &m_timer);
    CNotificationCounter begins(curve.GetBeginCaptureEvent());
    CNotificationCounter ends(curve.GetEndCaptureEvent());
    m_param.BeginCapture();
    m_param.SetValue(0.5);
    Step(50);
    m_param.EndCapture();
    EXPECT_FALSE(curve.IsCapturing());
    EXPECT_EQ(0, begins.Take());
    EXPECT_EQ(0, ends.Take());
}

TEST_F(ObjectsOverTimeTest, BadDurationsKeepTheHistoryWithinLimits)
{
    struct SCase
    {
        double ms;
        int ringSize;
        double seconds;
        int ringSizeAt1Ms;
    };
    // NaN, infinite, zero and negative durations leave the default 10 s in place. The huge one is
    // cut to 3600 s: 72000 samples at 50 ms, so a ring of 131072. At 1 ms it would need 3.6
    // million samples, and the ring stops at 1 << 20.
    const SCase cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 256, 10.0, 16384},
        {-5.0, 256, 10.0, 16384},
        {0.0, 256, 10.0, 16384},
        {std::numeric_limits<double>::infinity(), 256, 10.0, 16384},
        {1e12, 131072, 3600.0, 1 << 20},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.ms);
        // A new curve for each case starts from the default duration, so no case depends on the
        // one before.
        CCurveFromParamOverTime curve(&m_param, &m_timer);
        curve.SetDuration(c.ms);
        EXPECT_EQ(c.ringSize, curve.GetHistory().GetRing().GetRingSize());
        EXPECT_NEAR(c.seconds, curve.GetHistory().GetDuration(), 1e-3);
        curve.SetRefreshTime(1);
        EXPECT_EQ(c.ringSizeAt1Ms, curve.GetHistory().GetRing().GetRingSize());
    }
}

TEST_F(ObjectsOverTimeTest, SamplesStayApartAfterDaysOfRunning)
{
    CCurveFromParamOverTime curve(&m_param, &m_timer);
    // 30 ms before 604800 s (seven days): in single precision both samples would round to
    // 604800 s.
    Advance(604799970);
    m_param.SetValue(0.2);
    m_timer.Tick();
    m_param.SetValue(0.7);
    // This sample lands at 604800.02 s. Single-precision values are 0.0625 s apart at this size,
    // wider than the 50 ms between the samples, and the halfway read below would then fail.
    Step(50);
    EXPECT_EQ(0.7, curve.GetValue().GetValue(0.0));
    EXPECT_NEAR(0.45, curve.GetValue().GetValue(-0.025), 1e-6);
}

// Adds a source curve with named axes. The two infos are locals of the constructor, so the curve's
// description has to keep its own copies of them.
class SurfaceOverTimeTest : public ObjectsOverTimeTest
{
protected:
    SurfaceOverTimeTest()
    {
        CCurveInfo& info = m_curve.GetDescription();
        CParamInfo x;
        x.SetName("frequency");
        x.SetMax(20000.0);
        CParamInfo y;
        y.SetName("level");
        y.SetMin(-90.0);
        y.SetDefault(-60.0);
        info.SetXInfo(x);
        info.SetYInfo(y);
    }

    CCaptureCurve m_curve;
};

TEST_F(SurfaceOverTimeTest, AxesAndDefaultFollowTheCurve)
{
    CCaptureSurfaceFromCurveOverTime surface(&m_curve, &m_timer);
    EXPECT_EQ("+100", m_timer.TakeLog());
    EXPECT_EQ(128, surface.GetHistory().GetRing().GetRingSize());
    EXPECT_STREQ("time", surface.GetInfo().GetXInfo().GetName());
    EXPECT_EQ(-10.0, surface.GetInfo().GetXInfo().GetMin());
    // The axes shift by one: time becomes X, the curve's X becomes the surface's Y, and the
    // curve's Y becomes its Z.
    EXPECT_STREQ("frequency", surface.GetInfo().GetYInfo().GetName());
    EXPECT_STREQ("level", surface.GetInfo().GetZInfo().GetName());
    // Nothing has been sampled yet, so the read gives the default of the curve's Y axis.
    EXPECT_EQ(-60.0, surface.GetValue().GetValue(-1.0, 100.0));
    CParamInfo y(m_curve.GetInfo().GetYInfo());
    y.SetDefault(-80.0);
    // The local info is a copy, so the new default takes effect only once it is set back on the
    // curve.
    m_curve.GetDescription().SetYInfo(y);
    EXPECT_EQ(-80.0, surface.GetValue().GetValue(-1.0, 100.0));
}

TEST_F(SurfaceOverTimeTest, EachTickStoresACloneOfTheCurve)
{
    CCaptureSurfaceFromCurveOverTime surface(&m_curve, &m_timer);
    CNotificationCounter changes(surface.GetValueChangedEvent());
    m_curve.SetValue(Vantry::Math::CConstantFunction(-10.0));
    Step(100);
    m_curve.SetValue(Vantry::Math::CConstantFunction(-30.0));
    Step(100);
    // The curve's first function is gone by now: the history reads its own clone.
    m_curve.SetValue(Vantry::Math::CConstantFunction(-50.0));
    // The -50 function was set after the last tick, so it is not in the history and the newest
    // value stays -30.
    EXPECT_EQ(2, changes.Take());
    EXPECT_EQ(-30.0, surface.GetValue().GetValue(0.0, 5.0));
    EXPECT_DOUBLE_EQ(-20.0, surface.GetValue().GetValue(-0.05, 5.0));
    EXPECT_EQ(-10.0, surface.GetValue().GetValue(-0.1, 5.0));
}

TEST_F(SurfaceOverTimeTest, DisconnectFiresAndKeepsTheHistory)
{
    CCaptureSurfaceFromCurveOverTime surface(&m_curve, &m_timer);
    m_curve.SetValue(Vantry::Math::CConstantFunction(-10.0));
    Step(100);
    CNotificationCounter changes(surface.GetValueChangedEvent());
    surface.Disconnect();
    EXPECT_EQ(1, changes.Take());
    EXPECT_EQ(-10.0, surface.GetValue().GetValue(0.0, 5.0));
    // Stored samples survive the disconnect, but times without a sample now read 0 instead of the
    // curve's default of -60.
    EXPECT_EQ(0.0, surface.GetValue().GetValue(-5.0, 5.0));
    Step(100);
    EXPECT_EQ(0, changes.Take());
}

TEST_F(SurfaceOverTimeTest, DurationFiresAndResizes)
{
    CCaptureSurfaceFromCurveOverTime surface(&m_curve, &m_timer);
    CNotificationCounter changes(surface.GetValueChangedEvent());
    surface.SetDuration(2000.0);
    EXPECT_EQ(1, changes.Take());
    // 2 s at 100 ms needs 20 samples, so the ring has 32 slots.
    EXPECT_EQ(32, surface.GetHistory().GetRing().GetRingSize());
    EXPECT_EQ(-2.0, surface.GetInfo().GetXInfo().GetMin());
    // A rejected duration keeps the current 2 s and fires nothing. It does not go back to the
    // default.
    surface.SetDuration(-1.0);
    EXPECT_EQ(0, changes.Take());
    EXPECT_EQ(32, surface.GetHistory().GetRing().GetRingSize());
}

} // namespace

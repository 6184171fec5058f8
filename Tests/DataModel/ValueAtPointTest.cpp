/*
 * Checks params that compute their value from other objects: a curve read at an x param, and a
 * surface read at an x and a y param. A change of a source fires the value param's event, gestures
 * of several sources merge into one, and the range and default are copied from the curve's y axis
 * or the surface's z axis. While a source is missing, the copied default is the value. The tests
 * connect, replace and detach sources, then use the notification counters, emptied by Take, to see
 * which events still arrive. The text object is tested on its own at the end.
 */
#include <gtest/gtest.h>

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/DescriptionTestSupport.h"
#include "DataModel/FunctionTestSupport.h"
#include "Vantry/DataModel/CCaptureText.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureCurveValueParam.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CCaptureSurfaceValueParam.h"

#include <string>

using namespace Vantry::DataModel::Objects;
using Vantry::DataModel::CCaptureText;
using VantryTest::CNotificationCounter;
using VantryTest::CPlane;
using VantryTest::CSlope;
using VantryTest::MakeParamInfo;
using VantryTest::SetUpParam;

namespace {

// A curve y = 2x whose y axis is "level", -60..6 dB, default -20.
class CurveValueParamTest : public ::testing::Test
{
protected:
    // With x at 3 the curve gives 2 * 3 = 6, well away from the default of -20, so a test can tell
    // an evaluated value from the fallback. The second param, other, starts at 0.
    CurveValueParamTest()
    {
        CParamInfo y = MakeParamInfo(eParamTypeReal, -60, 6, -20);
        y.SetName("level");
        y.SetUnit("dB");
        curve.GetDescription().SetYInfo(y);
        SetUpParam(x, eParamTypeReal, 0, 100, 3);
        SetUpParam(other, eParamTypeReal, 0, 100, 0);
    }

    CCaptureCurve curve{new CSlope(2), true};
    CCaptureParam x;
    CCaptureParam other;
};

TEST_F(CurveValueParamTest, WithoutXParamReadsTheCopiedYDefault)
{
    CCaptureCurveValueParam value(&curve, nullptr);
    // There is no x to evaluate at, so the value is the default copied from the y axis.
    EXPECT_EQ(value.GetValue(), -20);
    EXPECT_STREQ(value.GetInfo().GetName(), "level");
    EXPECT_STREQ(value.GetInfo().GetUnit(), "dB");
    EXPECT_EQ(value.GetInfo().GetMax(), 6);
    value.SetXParam(&x);
    EXPECT_EQ(value.GetValue(), 6);
    // Without a curve the description keeps the last copy.
    value.SetCurve(nullptr);
    // The name, range and default survive the loss of the curve, so the value falls back to -20
    // and not to 0.
    EXPECT_EQ(value.GetValue(), -20);
    // An unconnected value param is an empty real param.
    const CCaptureCurveValueParam empty;
    EXPECT_EQ(empty.GetValue(), 0);
    EXPECT_EQ(empty.GetInfo().GetType(), eParamTypeReal);
    EXPECT_FALSE(empty.IsCapturing());
}

TEST_F(CurveValueParamTest, EverySourceChangeFiresOnceWithoutComparing)
{
    // Set before the value param exists, so this change is not part of any count.
    curve.SetValue(Vantry::Math::CConstantFunction(1));
    CCaptureCurveValueParam value(&curve, &x);
    CNotificationCounter changed(value.GetValueChangedEvent());
    // The curve is flat: the value stays 1, yet every move of x fires.
    x.SetValue(4);
    x.SetValue(5);
    EXPECT_EQ(changed.Take(), 2);
    EXPECT_EQ(value.GetValue(), 1);
    curve.SetValue(CSlope(2));
    EXPECT_EQ(changed.Take(), 1);
    // 2 * 5 = 10 lies above the y axis maximum of 6: the computed value is not clamped to the
    // copied range.
    EXPECT_EQ(value.GetValue(), 10);
    // Replacing a source fires nothing by itself; the former one is no longer followed.
    value.SetXParam(&other);
    EXPECT_EQ(changed.Take(), 0);
    x.SetValue(6);
    EXPECT_EQ(changed.Take(), 0);
    // A move from 0 to 1, so it is a real change of the newly followed param.
    other.SetValue(1);
    EXPECT_EQ(changed.Take(), 1);
    // Drops the curve as well as the x param, so neither of the next two changes is counted.
    value.Disconnect();
    other.SetValue(2);
    curve.SetValue(CSlope(3));
    EXPECT_EQ(changed.Take(), 0);
}

// The value param captures as long as at least one source does: the begin belongs to the first
// source that starts, the end to the last that stops.
TEST_F(CurveValueParamTest, OverlappingGesturesGiveOneBeginAndOneEnd)
{
    CCaptureCurveValueParam value(&curve, &x);
    CNotificationCounter begin(value.GetBeginCaptureEvent());
    CNotificationCounter end(value.GetEndCaptureEvent());
    x.BeginCapture();
    EXPECT_TRUE(value.IsCapturing());
    curve.BeginCapture();
    EXPECT_EQ(begin.Take(), 1);
    // The curve's gesture is still open, so x ending first must not end the merged one.
    x.EndCapture();
    EXPECT_TRUE(value.IsCapturing());
    EXPECT_EQ(end.Take(), 0);
    curve.EndCapture();
    EXPECT_FALSE(value.IsCapturing());
    EXPECT_EQ(end.Take(), 1);
    EXPECT_EQ(begin.Take(), 0);
}

TEST_F(CurveValueParamTest, AChangeOfTheYAxisUpdatesTheRange)
{
    // Declared before the value param, so it is still alive when the value param lets go of it.
    CCaptureCurve another;
    CCaptureCurveValueParam value(&curve, &x);
    CNotificationCounter info(value.GetInfo().GetInfoChangedEvent());
    // Works on a copy of the axis info and writes it back whole, because the change must go
    // through the curve's own description.
    CParamInfo y(curve.GetInfo().GetYInfo());
    y.SetMax(12);
    curve.GetDescription().SetYInfo(y);
    EXPECT_EQ(value.GetInfo().GetMax(), 12);
    // Asks for at least one event, so a copy that notifies several times also passes.
    EXPECT_GE(info.Take(), 1);
    // A replaced curve is no longer followed.
    value.SetCurve(&another);
    // Discards whatever the switch of curves fired, so the next count covers only the change to
    // the former curve.
    info.Take();
    curve.GetDescription().SetYInfo(MakeParamInfo(eParamTypeReal, 0, 1));
    EXPECT_EQ(info.Take(), 0);
    EXPECT_EQ(value.GetInfo().GetMax(), another.GetInfo().GetYInfo().GetMax());
}

// A source detached or replaced while capturing ends its part of the gesture: the value
// param stops capturing and fires its end event when no other source captures.
TEST_F(CurveValueParamTest, DetachingACapturingSourceEndsTheGesture)
{
    // Three ways of losing x in mid-gesture. The lambdas capture nothing, which lets them convert
    // to plain function pointers.
    const struct
    {
        const char* name;
        void (*detach)(CCaptureCurveValueParam&, CCaptureParam& replacement);
    } rows[] = {
        {"Disconnect", [](CCaptureCurveValueParam& value, CCaptureParam&) { value.Disconnect(); }},
        {"SetXParam(null)", [](CCaptureCurveValueParam& value, CCaptureParam&) { value.SetXParam(nullptr); }},
        {"SetXParam(other)", [](CCaptureCurveValueParam& value, CCaptureParam& replacement) { value.SetXParam(&replacement); }},
    };
    for (const auto& row : rows)
    {
        CCaptureCurveValueParam value(&curve, &x);
        CNotificationCounter begin(value.GetBeginCaptureEvent());
        CNotificationCounter end(value.GetEndCaptureEvent());
        x.BeginCapture();
        // The replacement is not capturing, so once x is gone no source holds the gesture open and
        // the end fires within this call.
        row.detach(value, other);
        EXPECT_FALSE(value.IsCapturing()) << row.name;
        EXPECT_EQ(end.Take(), 1) << row.name;
        // The former source's end reaches nothing.
        x.EndCapture();
        EXPECT_EQ(end.Take(), 0) << row.name;
        // Checked after x has ended, which also leaves x idle for the next row.
        EXPECT_EQ(begin.Take(), 1) << row.name;
    }
    // Another source still capturing keeps the gesture open until it ends.
    CCaptureCurveValueParam value(&curve, &x);
    CNotificationCounter end(value.GetEndCaptureEvent());
    x.BeginCapture();
    curve.BeginCapture();
    // The curve still captures, so removing x changes nothing yet. The end waits for the curve.
    value.SetXParam(nullptr);
    EXPECT_TRUE(value.IsCapturing());
    EXPECT_EQ(end.Take(), 0);
    curve.EndCapture();
    EXPECT_FALSE(value.IsCapturing());
    EXPECT_EQ(end.Take(), 1);
    // Connecting the same source again keeps its gesture.
    x.EndCapture();
    // x ended its own gesture just above, so it is idle here and the next BeginCapture is a real
    // edge.
    value.SetXParam(&x);
    x.BeginCapture();
    // Handled as no change at all. Detaching and attaching again would end the gesture that x
    // still holds.
    value.SetXParam(&x);
    EXPECT_TRUE(value.IsCapturing());
    x.EndCapture();
    EXPECT_EQ(end.Take(), 1);
}

TEST(SurfaceValueParamTest, EvaluatesAtXAndYAndCopiesTheZAxis)
{
    CCaptureSurface surface(new CPlane(), true);
    surface.GetDescription().SetZInfo(MakeParamInfo(eParamTypeReal, 0, 500, 7));
    CCaptureParam x;
    CCaptureParam y;
    SetUpParam(x, eParamTypeReal, 0, 10, 2);
    SetUpParam(y, eParamTypeReal, 0, 10, 3);
    CCaptureSurfaceValueParam value(&surface, &x, nullptr);
    // Without a y param there is no point to evaluate, so the z axis default of 7 is read.
    EXPECT_EQ(value.GetValue(), 7);
    EXPECT_EQ(value.GetInfo().GetMax(), 500);
    CNotificationCounter changed(value.GetValueChangedEvent());
    value.SetYParam(&y);
    // The expected values follow x + 10y: 2 + 30 = 32 here, and 1 + 40 = 41 after both moves.
    EXPECT_EQ(value.GetValue(), 32);
    y.SetValue(4);
    x.SetValue(1);
    // One event for each move. Connecting y fired none, or the count would be 3.
    EXPECT_EQ(changed.Take(), 2);
    EXPECT_EQ(value.GetValue(), 41);
    surface.GetDescription().SetZInfo(MakeParamInfo(eParamTypeReal, 0, 50, 7));
    EXPECT_EQ(value.GetInfo().GetMax(), 50);

    // Three sources make one gesture; detaching the last capturing one ends it.
    CNotificationCounter begin(value.GetBeginCaptureEvent());
    CNotificationCounter end(value.GetEndCaptureEvent());
    y.BeginCapture();
    surface.BeginCapture();
    // The surface starts and stops inside y's gesture, so it adds neither a begin nor an end.
    surface.EndCapture();
    EXPECT_EQ(begin.Take(), 1);
    EXPECT_EQ(end.Take(), 0);
    // y is still capturing here, so disconnecting has to fire the end itself. The end y sends
    // later goes nowhere.
    value.Disconnect();
    EXPECT_FALSE(value.IsCapturing());
    EXPECT_EQ(end.Take(), 1);
    EXPECT_EQ(value.GetValue(), 7);
    y.EndCapture();
    EXPECT_EQ(end.Take(), 0);
}

TEST(SurfaceValueParamTest, OneParamAsXAndYIsFollowedUntilBothLetGo)
{
    CCaptureSurface surface(new CPlane(), true);
    CCaptureParam xy;
    SetUpParam(xy, eParamTypeReal, 0, 10, 1);
    CCaptureSurfaceValueParam value(&surface, &xy, &xy);
    CNotificationCounter changed(value.GetValueChangedEvent());
    xy.SetValue(2);
    // The param is connected twice, yet one change fires one event. The value is 2 + 20 = 22.
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_EQ(value.GetValue(), 22);
    // Releasing the x role must not stop listening, because the same param still serves as y.
    value.SetXParam(nullptr);
    xy.SetValue(3);
    EXPECT_EQ(changed.Take(), 1);
}

TEST(CaptureTextTest, SetValueFiresEveryTimeAndNullReadsEmpty)
{
    CCaptureText text("abc");
    CNotificationCounter changed(text.GetValueChangedEvent());
    EXPECT_STREQ(text.GetValue(), "abc");
    text.SetValue("abc");
    // The argument points into the object's own text, so SetValue must cope with a source that
    // overlaps its storage.
    text.SetValue(text.GetValue());
    // Neither write changed the text: there is no comparison before firing.
    EXPECT_EQ(changed.Take(), 2);
    EXPECT_STREQ(text.GetValue(), "abc");
    text.SetValue(nullptr);
    EXPECT_EQ(changed.Take(), 1);
    // Stops the test here on null, since the point is that a null text reads as an empty string.
    ASSERT_NE(text.GetValue(), nullptr);
    EXPECT_STREQ(text.GetValue(), "");
    const CCaptureText fromNull(nullptr);
    EXPECT_STREQ(fromNull.GetValue(), "");
    // A long text followed by a short one.
    const std::string longText(1000, 'x');
    text.SetValue(longText.c_str());
    text.SetValue("y");
    // Nothing of the 1000 characters may remain behind the shorter text.
    EXPECT_STREQ(text.GetValue(), "y");
}

TEST(CaptureTextTest, GestureFiresOnlyOnChange)
{
    CCaptureText text;
    CNotificationCounter begin(text.GetBeginCaptureEvent());
    CNotificationCounter end(text.GetEndCaptureEvent());
    // An end without a begin is no edge and fires nothing. Together with the repeated begin and
    // end below, the counts stay at one each.
    text.EndCapture();
    text.BeginCapture();
    text.BeginCapture();
    EXPECT_TRUE(text.IsCapturing());
    text.EndCapture();
    text.EndCapture();
    EXPECT_FALSE(text.IsCapturing());
    EXPECT_EQ(begin.Take(), 1);
    EXPECT_EQ(end.Take(), 1);
}

} // namespace

/*
 * Checks how a control or a read-only viewer ties a parameter to a position between 0 and 1.
 * Positions set on the control become parameter values, while changes made on the parameter come
 * back as positions and notifications. Gestures travel from the control to the parameter, and a
 * separate mirror reports those begun on the parameter itself. The tests build their own
 * parameters with SetUpParam and count events with CNotificationCounter, whose Take returns the
 * count since the previous Take, so the order of the Take calls matters. The last tests cover fine
 * mode, which multiplies the step count.
 */
#include <gtest/gtest.h>

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/DescriptionTestSupport.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/Controls/CParamViewer.h"

#include <climits>
#include <limits>

using namespace Vantry::DataModel::Controls;
using namespace Vantry::DataModel::Objects;
using VantryTest::CNotificationCounter;
using VantryTest::SetUpParam;

namespace {

TEST(ParamControlTest, WithoutParamOnlyTheGestureChanges)
{
    CParamControl control;
    CNotificationCounter begin(control.GetBeginCaptureEvent());
    CNotificationCounter end(control.GetEndCaptureEvent());
    CNotificationCounter moved(control.GetValueChangedEvent());
    // With no parameter there is nothing to hold a value, so both calls leave the position at 0
    // and fire no value change.
    control.SetPosition(0.5);
    control.ResetToDefault();
    control.BeginCapture();
    EXPECT_TRUE(control.IsCapturing());
    control.EndCapture();
    // This second end finds no open gesture and must not fire, which keeps the end count at 1.
    control.EndCapture();
    EXPECT_FALSE(control.IsCapturing());
    EXPECT_EQ(begin.Take(), 1);
    EXPECT_EQ(end.Take(), 1);
    EXPECT_EQ(moved.Take(), 0);
    EXPECT_EQ(control.GetPosition(), 0);
    EXPECT_EQ(control.GetParam(), nullptr);
    EXPECT_EQ(control.GetConstParam(), nullptr);
}

TEST(ParamControlTest, GestureReachesTheParamOnce)
{
    CCaptureParam param;
    SetUpParam(param, eParamTypeReal, 0, 10);
    CParamControl control(&param);
    CNotificationCounter begin(control.GetBeginCaptureEvent());
    CNotificationCounter paramBegin(param.GetBeginCaptureEvent());
    CNotificationCounter paramEnd(param.GetEndCaptureEvent());
    // An end without a begin must not reach the parameter.
    control.EndCapture();
    EXPECT_EQ(paramEnd.Take(), 0);
    control.BeginCapture();
    // Begins do not nest: the repeated call is dropped, and the single EndCapture further down
    // closes the gesture.
    control.BeginCapture();
    EXPECT_EQ(begin.Take(), 1);
    EXPECT_EQ(paramBegin.Take(), 1);
    EXPECT_TRUE(param.IsCapturing());
    EXPECT_TRUE(control.GetParamCapture().IsCapturing());
    control.EndCapture();
    EXPECT_EQ(paramEnd.Take(), 1);
    EXPECT_FALSE(control.GetParamCapture().IsCapturing());
}

TEST(ParamControlTest, MirrorFollowsGesturesMadeElsewhere)
{
    CCaptureParam param;
    SetUpParam(param, eParamTypeReal, 0, 10);
    const CParamViewer viewer(&param);
    param.BeginCapture();
    // The viewer's own gesture flag is separate from its mirror of the parameter's gesture. A
    // gesture begun on the parameter sets only the mirror.
    EXPECT_TRUE(viewer.GetParamCapture().IsCapturing());
    EXPECT_FALSE(viewer.IsCapturing());
    param.EndCapture();
    EXPECT_FALSE(viewer.GetParamCapture().IsCapturing());
}

TEST(ParamControlTest, PositionsAreLimitedAndLandOnTheAcceptedValue)
{
    CCaptureParam param;
    // The last two arguments are the starting value, 0, and the default, 4, which ResetToDefault
    // writes at the end.
    SetUpParam(param, eParamTypeReal, 0, 10, 0, 4);
    CParamControl control(&param);
    // Positions are limited to 0..1 before they are scaled to 0..10: 1.7 gives 10, -3 gives 0 and
    // 0.25 gives 2.5. The rows share one parameter, so each starts from the value the row before
    // left.
    const struct
    {
        double position;
        double value;
    } rows[] = {{1.7, 10}, {0.25, 2.5}, {-3, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {0.5, 5}};
    for (const auto& row : rows)
    {
        control.SetPosition(row.position);
        EXPECT_DOUBLE_EQ(param.GetValue(), row.value) << row.position;
        // The position is compared with the accepted value, not with the request: after 1.7 it
        // reads 1.
        EXPECT_DOUBLE_EQ(control.GetPosition(), row.value / 10) << row.position;
    }
    control.ResetToDefault();
    EXPECT_DOUBLE_EQ(param.GetValue(), 4);
    EXPECT_DOUBLE_EQ(control.GetPosition(), 0.4);
}

TEST(ParamControlTest, DisabledControlIgnoresPositionsButPassesGestures)
{
    CCaptureParam param;
    SetUpParam(param, eParamTypeReal, 0, 10, 3, 7);
    CParamControl control(&param);
    CNotificationCounter enable(control.GetEnableChangedEvent());
    control.SetEnabled(false);
    // Repeating the same state must not fire, so the counter stays at 1.
    control.SetEnabled(false);
    EXPECT_EQ(enable.Take(), 1);
    EXPECT_FALSE(control.IsEnabled());
    // Disabling blocks writes only. The value keeps its starting 3 instead of going to 10 or to
    // the default 7, while the gesture still opens and closes on the parameter.
    control.BeginCapture();
    control.SetPosition(1);
    control.ResetToDefault();
    EXPECT_TRUE(param.IsCapturing());
    control.EndCapture();
    EXPECT_FALSE(param.IsCapturing());
    EXPECT_EQ(param.GetValue(), 3);
    control.SetEnabled(true);
    control.SetPosition(1);
    EXPECT_EQ(param.GetValue(), 10);
}

TEST(ParamControlTest, OutsideChangesMoveThePositionOnce)
{
    CCaptureParam param;
    SetUpParam(param, eParamTypeInteger, 0, 10, 2);
    CParamViewer viewer(&param);
    EXPECT_DOUBLE_EQ(viewer.GetPosition(), 0.2);
    CNotificationCounter moved(viewer.GetValueChangedEvent());
    param.SetValue(4);
    EXPECT_EQ(moved.Take(), 1);
    EXPECT_DOUBLE_EQ(viewer.GetPosition(), 0.4);
    // A new value on the same step.
    param.SetValue(4.2);
    // 4.2 falls on step 4 of the integer range, so the position stays 0.4 and nothing fires.
    EXPECT_EQ(moved.Take(), 0);
    // A configuration change re-derives the position.
    viewer.SetReverse(true);
    EXPECT_EQ(moved.Take(), 1);
    // Reversal mirrors the position: 1 - 0.4 = 0.6.
    EXPECT_DOUBLE_EQ(viewer.GetPosition(), 0.6);
    param.GetDescription().SetMax(20);
    EXPECT_EQ(moved.Take(), 1);
    // Step 4 of 0..20 lies at 0.2, which reversal turns into 0.8.
    EXPECT_DOUBLE_EQ(viewer.GetPosition(), 0.8);
}

TEST(ParamControlTest, ConnectingNullKeepsThePositionAndStopsFollowing)
{
    CCaptureParam param;
    SetUpParam(param, eParamTypeReal, 0, 10, 6);
    CParamViewer viewer;
    viewer.Connect(param);
    EXPECT_EQ(viewer.GetConstParam(), &param);
    EXPECT_DOUBLE_EQ(viewer.GetPosition(), 0.6);
    CNotificationCounter moved(viewer.GetValueChangedEvent());
    viewer.ConnectParam(nullptr);
    EXPECT_EQ(viewer.GetParamInfo(), nullptr);
    // Neither the description nor the value may reach the viewer now. A viewer still following
    // would move to 1 / 20 = 0.05.
    param.GetDescription().SetMax(20);
    param.SetValue(1);
    EXPECT_EQ(moved.Take(), 0);
    EXPECT_DOUBLE_EQ(viewer.GetPosition(), 0.6);

    CParamControl control(&param);
    control.Disconnect();
    EXPECT_EQ(control.GetParam(), nullptr);
    // A disconnected control must not write: the value stays 1 and does not jump to the maximum of
    // 20.
    control.SetPosition(1);
    EXPECT_EQ(param.GetValue(), 1);
}

TEST(ParamControlTest, ReconnectingMovesTheListeners)
{
    CCaptureParam first;
    CCaptureParam second;
    SetUpParam(first, eParamTypeReal, 0, 10, 1);
    SetUpParam(second, eParamTypeReal, 0, 100, 50);
    CParamControl control;
    control.Connect(first);
    // Connecting the same parameter twice must not register a second listener, or the single
    // SetValue below would be counted twice.
    control.Connect(first);
    CNotificationCounter moved(control.GetValueChangedEvent());
    first.SetValue(2);
    EXPECT_EQ(moved.Take(), 1);
    control.Connect(second);
    EXPECT_DOUBLE_EQ(control.GetPosition(), 0.5);
    EXPECT_EQ(control.GetParam(), &second);
    // Drops what the switch itself fired, so the next count covers only the change made on the old
    // parameter.
    moved.Take();
    first.SetValue(3);
    EXPECT_EQ(moved.Take(), 0);
    control.SetPosition(0.1);
    EXPECT_EQ(second.GetValue(), 10);
    EXPECT_EQ(first.GetValue(), 3);
}

TEST(ParamControlTest, FineModeMultipliesTheSteps)
{
    // A limited count grows as (count - 1) * factor + 1, so 11 steps become 101 with the factor
    // 10. Integer and boolean parameters refuse fine mode and keep their 11 and 2 steps. An
    // unlimited count stays -1 although the mode is on, and a product beyond the int range stops
    // at INT_MAX.
    const struct
    {
        const char* name;
        unsigned int type;
        int count;
        int fineCount;
        bool fine;
    } rows[] = {
        {"integer", eParamTypeInteger, -1, 11, false},
        {"boolean", eParamTypeBoolean, -1, 2, false},
        {"real", eParamTypeReal, 11, 101, true},
        {"real unlimited", eParamTypeReal, -1, -1, true},
        {"real saturated", eParamTypeReal, INT_MAX / 4, INT_MAX, true},
    };
    for (const auto& row : rows)
    {
        CCaptureParam param;
        SetUpParam(param, row.type, 0, 10);
        CParamControl control(&param);
        // In this column -1 means that no count is set, which leaves the one the type gives.
        if (row.count != -1)
            control.SetStepsCount(row.count);
        const int count = control.GetStepsCount();
        CNotificationCounter changed(control.GetChangedEvent());
        control.SetFineMode(true);
        EXPECT_EQ(control.GetStepsCount(), row.fineCount) << row.name;
        EXPECT_EQ(control.IsFineMode(), row.fine) << row.name;
        changed.Take();
        control.SetFineMode(false);
        if (row.count != INT_MAX / 4)
        {
            EXPECT_EQ(control.GetStepsCount(), count) << row.name;
        }
        EXPECT_EQ(changed.Take(), 0) << row.name;
    }
}

TEST(ParamControlTest, FineFactorIsAtLeastOneAndFollowedWhileOn)
{
    CCaptureParam param;
    SetUpParam(param, eParamTypeReal, 0, 10);
    CParamControl control(&param);
    EXPECT_EQ(control.GetFineFactor(), 10);
    EXPECT_EQ(control.GetPageStepFactor(), 5);
    // A factor of 0 is raised to 1.
    control.SetFineFactor(0);
    EXPECT_EQ(control.GetFineFactor(), 1);
    control.SetFineFactor(10);
    control.SetStepsCount(11);
    control.SetFineMode(true);
    EXPECT_EQ(control.GetStepsCount(), 101);
    // The new factor applies to the original 11 steps, not to the current 101: (11 - 1) * 5 + 1 =
    // 51.
    control.SetFineFactor(5);
    EXPECT_EQ(control.GetStepsCount(), 51);
    EXPECT_TRUE(control.IsFineMode());
    control.SetFineMode(false);
    EXPECT_EQ(control.GetStepsCount(), 11);
}

} // namespace

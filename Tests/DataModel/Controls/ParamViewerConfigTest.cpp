/*
 * Checks the conversion between parameter values and viewer positions, together with the settings
 * that shape it: type, range, steps, reversal, zoom, exponential scale and response curve. A
 * CParamViewerConfig is pointed at a CParamInfo, adjusted through its setters and then asked for
 * positions, values or step counts. It listens to that description, so later changes of range or
 * type alter its results until it is disconnected. Other tests count notifications to pin down
 * which setter calls fire and how unusable zooms and offsets are treated.
 */
#include <gtest/gtest.h>

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/DescriptionTestSupport.h"
#include "Vantry/DataModel/Controls/CParamViewerConfig.h"
#include "Vantry/Math/TFunction.h"
#include "Support/NonFinite.h"

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

using namespace Vantry::DataModel::Controls;
using namespace Vantry::DataModel::Objects;
using VantryTest::CNotificationCounter;
using VantryTest::MakeParamInfo;

namespace {


using ConfigSetup = std::function<void(CParamViewerConfig&)>;

// Fills the setup column for rows that use the default configuration, so the loop can call setup
// without a check. Calling an empty std::function would throw.
void NoSetup(CParamViewerConfig&)
{
}

TEST(ParamViewerConfigTest, MapsPositionsAndValues)
{
    // The two position directions differ only in the first argument of ValueToPosition: true
    // limits the result to 0..1, false lets it run past the ends. The value 12 in a range of 0..10
    // gives 1 with the limit and 1.2 without it.
    enum EDirection
    {
        eToValue,
        eToPosition,
        eToClampedPosition,
    };
    // Zoom shows a window 1 / zoom wide that starts at offset * (1 - 1 / zoom). Zoom 2 with offset
    // 0.5 starts at 0.25, so positions 0 and 1 give 2.5 and 7.5. With offset 1 the window starts
    // at 0.5, which gives 5. In the other direction, value 0 lies before the window at (0 - 0.25)
    // * 2 = -0.5, and is limited to 0 only when clamping is asked for.
    const struct
    {
        const char* name;
        // The type decides the rounding. Integers land on whole values: 0.26 gives 2.6 and then 3,
        // and 3.4 goes back to 0.3. Boolean and two-state types know only the two ends of the
        // range, whatever these are, so -1..1 never yields 0. Type 7 is handled like a real one
        // and keeps 2.6.
        unsigned int type;
        double min;
        double max;
        // The exponential scale is min * (max / min) ^ position. For 20..20000 the ratio is 1000,
        // so 0.5 gives 20 * sqrt(1000), and 200 goes back to log(10) / log(1000) = 1/3. A minimum
        // of 0 has no such ratio, and the expected position is 0.
        ConfigSetup setup;
        EDirection direction;
        // The square response squares the position before scaling: 0.5 becomes 0.25 and then 2.5,
        // and the way back takes the root. Three steps on a real range allow only 0, 0.5 and 1, so
        // 0.3 goes to 0.5 and gives 5. With a single step even 0.8 ends at the minimum.
        double input;
        double expected;
    } rows[] = {
        {"real", eParamTypeReal, 0, 10, NoSetup, eToValue, 0.25, 2.5},
        {"real", eParamTypeReal, 0, 10, NoSetup, eToClampedPosition, 2.5, 0.25},
        {"real above", eParamTypeReal, 0, 10, NoSetup, eToClampedPosition, 12, 1},
        {"real above unclamped", eParamTypeReal, 0, 10, NoSetup, eToPosition, 12, 1.2},
        {"real NaN clamped", eParamTypeReal, 0, 10, NoSetup, eToClampedPosition, kNaN, 0},
        {"integer", eParamTypeInteger, 0, 10, NoSetup, eToValue, 0.26, 3},
        {"integer", eParamTypeInteger, 0, 10, NoSetup, eToPosition, 3.4, 0.3},
        {"boolean high", eParamTypeBoolean, 0, 1, NoSetup, eToValue, 0.6, 1},
        {"boolean low", eParamTypeBoolean, 0, 1, NoSetup, eToValue, 0.4, 0},
        {"boolean reversed", eParamTypeBoolean, 0, 1, [](CParamViewerConfig& c) { c.SetReverse(true); }, eToValue, 0.4, 1},
        {"boolean -1..1 end", eParamTypeBoolean, -1, 1, NoSetup, eToValue, 1, 1},
        {"boolean -1..1 start", eParamTypeBoolean, -1, 1, NoSetup, eToValue, 0, -1},
        {"boolean 5..6", eParamTypeBoolean, 5, 6, NoSetup, eToValue, 0, 5},
        {"two-state", eParamTypeTwoState, 0, 1, NoSetup, eToValue, 0.7, 1},
        {"other type as real", 7, 0, 10, NoSetup, eToValue, 0.26, 2.6},
        {"zoom start", eParamTypeReal, 0, 10, [](CParamViewerConfig& c) { c.SetZoom(2); c.SetZoomOffset(0.5); },
            eToValue, 0, 2.5},
        {"zoom end", eParamTypeReal, 0, 10, [](CParamViewerConfig& c) { c.SetZoom(2); c.SetZoomOffset(0.5); },
            eToValue, 1, 7.5},
        {"zoom middle", eParamTypeReal, 0, 10, [](CParamViewerConfig& c) { c.SetZoom(2); c.SetZoomOffset(0.5); },
            eToPosition, 5, 0.5},
        {"zoom clamped", eParamTypeReal, 0, 10, [](CParamViewerConfig& c) { c.SetZoom(2); c.SetZoomOffset(0.5); },
            eToClampedPosition, 0, 0},
        {"zoom unclamped", eParamTypeReal, 0, 10, [](CParamViewerConfig& c) { c.SetZoom(2); c.SetZoomOffset(0.5); },
            eToPosition, 0, -0.5},
        {"zoom anchored at the end", eParamTypeReal, 0, 10,
            [](CParamViewerConfig& c) { c.SetZoom(2); c.SetZoomOffset(1); }, eToValue, 0, 5},
        {"exponential", eParamTypeReal, 20, 20000, [](CParamViewerConfig& c) { c.SetExponential(true); }, eToValue,
            0.5, 20 * std::sqrt(1000.0)},
        {"exponential back", eParamTypeReal, 20, 20000, [](CParamViewerConfig& c) { c.SetExponential(true); },
            eToPosition, 200, 1.0 / 3},
        {"exponential minimum 0", eParamTypeReal, 0, 20000, [](CParamViewerConfig& c) { c.SetExponential(true); },
            eToPosition, 500, 0},
        {"no parameter curve", eParamTypeInteger, 0, 10,
            [](CParamViewerConfig& c) { c.SetUseParameterCurve(false); c.SetStepsCount(-1); }, eToPosition, 3.4, 0.3},
        {"square response", eParamTypeReal, 0, 10,
            [](CParamViewerConfig& c) { c.SetResponseCurve(Vantry::Math::eParamValueCurveSquare); }, eToValue, 0.5,
            2.5},
        {"square response back", eParamTypeReal, 0, 10,
            [](CParamViewerConfig& c) { c.SetResponseCurve(Vantry::Math::eParamValueCurveSquare); }, eToPosition, 2.5,
            0.5},
        {"kind out of range is linear", eParamTypeReal, 0, 10,
            [](CParamViewerConfig& c) { c.SetResponseCurve(static_cast<Vantry::Math::EParamValueCurve>(99)); },
            eToValue, 0.3, 3},
        {"steps on a real param", eParamTypeReal, 0, 10, [](CParamViewerConfig& c) { c.SetStepsCount(3); }, eToValue,
            0.3, 5},
        {"one step", eParamTypeReal, 0, 10, [](CParamViewerConfig& c) { c.SetStepsCount(0); }, eToValue, 0.8, 0},
    };
    for (const auto& row : rows)
    {
        // The config keeps a pointer to this description, so the description is declared first and
        // destroyed last.
        const CParamInfo info = MakeParamInfo(row.type, row.min, row.max);
        CParamViewerConfig config(&info);
        row.setup(config);
        double result = 0;
        if (row.direction == eToValue)
            result = config.PositionToValue(row.input);
        else
            result = config.ValueToPosition(row.direction == eToClampedPosition, row.input);
        // Roots and logarithms do not come out exact, hence the tolerance.
        EXPECT_NEAR(result, row.expected, 1e-9) << row.name;
    }
}

TEST(ParamViewerConfigTest, WithoutDescriptionEverythingIsZero)
{
    CParamViewerConfig config;
    EXPECT_EQ(config.GetParamInfo(), nullptr);
    EXPECT_EQ(config.PositionToValue(0.7), 0);
    EXPECT_EQ(config.GetDefaultPosition(false), 0);
    EXPECT_EQ(config.GetStartPosition(true), 0);
    EXPECT_EQ(config.GetEndPosition(true), 0);
    // -1 stands for an unlimited step count, which is also the answer when there is no
    // description.
    EXPECT_EQ(config.GetStepsCount(), -1);
}

TEST(ParamViewerConfigTest, StartEndAndDefaultPositionsFollowReversal)
{
    // The fourth argument is the default value: 2 in 0..10 lies at 0.2, and at 1 - 0.2 = 0.8 once
    // reversed.
    const CParamInfo info = MakeParamInfo(eParamTypeReal, 0, 10, 2);
    CParamViewerConfig config(&info);
    EXPECT_DOUBLE_EQ(config.GetDefaultPosition(true), 0.2);
    EXPECT_DOUBLE_EQ(config.GetStartPosition(true), 0);
    EXPECT_DOUBLE_EQ(config.GetEndPosition(true), 1);
    config.SetReverse(true);
    EXPECT_DOUBLE_EQ(config.GetDefaultPosition(true), 0.8);
    // Reversed, the start is the maximum, which still lies at position 0.
    EXPECT_DOUBLE_EQ(config.GetStartPosition(true), 0);
    EXPECT_DOUBLE_EQ(config.GetEndPosition(true), 1);
}

TEST(ParamViewerConfigTest, StepsCountFollowsTheType)
{
    CParamInfo integer = MakeParamInfo(eParamTypeInteger, 0, 10);
    CParamViewerConfig config(&integer);
    EXPECT_EQ(config.GetStepsCount(), 11);
    // An integer range of 0..10 holds 11 values, which caps the request. Smaller requests are
    // kept, 20 is cut to 11, -1 asks for the full count and 0 is raised to 1.
    const struct
    {
        int request;
        int expected;
    } integerRows[] = {{5, 5}, {20, 11}, {-1, 11}, {0, 1}, {10, 10}, {11, 11}};
    for (const auto& row : integerRows)
    {
        config.SetStepsCount(row.request);
        EXPECT_EQ(config.GetStepsCount(), row.expected) << row.request;
    }
    config.SetStepsCount(7);
    // The requested 7 no longer fits: 0..4 holds 5 values, so the count drops to 5 without a new
    // call on the config.
    integer.SetMax(4);
    EXPECT_EQ(config.GetStepsCount(), 5);

    const CParamInfo boolean = MakeParamInfo(eParamTypeBoolean, 0, 1);
    CParamViewerConfig booleanConfig(&boolean);
    // A boolean has exactly two states, so the request has no effect.
    booleanConfig.SetStepsCount(5);
    EXPECT_EQ(booleanConfig.GetStepsCount(), 2);

    const CParamInfo real = MakeParamInfo(eParamTypeReal, 0, 1);
    CParamViewerConfig realConfig(&real);
    // A real range sets no cap, so even INT_MAX is kept. Any negative request here becomes -1, and
    // 0 becomes 1.
    const struct
    {
        int request;
        int expected;
    } realRows[] = {{0, 1}, {-7, -1}, {5, 5}, {INT_MAX, INT_MAX}, {INT_MIN, -1}};
    for (const auto& row : realRows)
    {
        realConfig.SetStepsCount(row.request);
        EXPECT_EQ(realConfig.GetStepsCount(), row.expected) << row.request;
    }
    realConfig.SetStepsCount(9);
    realConfig.ResetStepsCount();
    EXPECT_EQ(realConfig.GetStepsCount(), -1);
}

TEST(ParamViewerConfigTest, IntegerCountsBeyondTheIntRangeAreUnlimited)
{
    // This range holds 2147483648 values, one more than an int can count, so the step count is
    // reported as unlimited.
    CParamInfo info = MakeParamInfo(eParamTypeInteger, 0, 2147483647.0);
    CParamViewerConfig config(&info);
    EXPECT_EQ(config.GetStepsCount(), -1);
    // Values are still rounded to whole numbers although the count is unlimited: half of the range
    // is 1073741823.5, which goes up to 1073741824.
    EXPECT_EQ(config.PositionToValue(0.5), 1073741824.0);
    EXPECT_DOUBLE_EQ(config.ValueToPosition(true, 2147483647.0), 1.0);
    // An explicit count that fits is honoured even on such a range. A negative request or a reset
    // returns to unlimited.
    config.SetStepsCount(5);
    EXPECT_EQ(config.GetStepsCount(), 5);
    config.SetStepsCount(-3);
    EXPECT_EQ(config.GetStepsCount(), -1);
    config.SetStepsCount(100);
    config.ResetStepsCount();
    EXPECT_EQ(config.GetStepsCount(), -1);
    // The widest ranges and the ones that are not numbers alike.
    const double maxima[] = {1e300, kInf, kNaN};
    for (const double max : maxima)
    {
        info.SetMax(max);
        EXPECT_EQ(config.GetStepsCount(), -1) << max;
    }
    info.SetMin(-1e300);
    info.SetMax(1e300);
    EXPECT_EQ(config.GetStepsCount(), -1);
    // The width of this range, 2e300, is still a finite double: -1e300 + 0.75 * 2e300 = 5e299.
    EXPECT_DOUBLE_EQ(config.PositionToValue(0.75), 5e299);
    // A range that fits again restores a limited count.
    info.SetMin(1);
    info.SetMax(3);
    EXPECT_EQ(config.GetStepsCount(), 3);
}

TEST(ParamViewerConfigTest, PositionsZoomMultipliesTheSteps)
{
    const CParamInfo info = MakeParamInfo(eParamTypeReal, 0, 10);
    CParamViewerConfig config(&info);
    config.SetStepsCount(11);
    config.SetPositionsZoomEnabled(true);
    config.SetZoom(4);
    // The zoom of 4 multiplies the intervals, not the steps: (11 - 1) * 4 + 1 = 41. The visible
    // quarter then holds 40 / 4 + 1 = 11 steps again.
    EXPECT_EQ(config.GetEffectiveStepsCount(), 41);
    EXPECT_DOUBLE_EQ(config.GetZoomedStepsCount(), 11);
    // With a base factor of 2 the multiplier moves in powers of two and takes the largest one not
    // above the zoom: 5 gives 4, 8 gives 8 and 7.99 gives 4.
    config.SetPositionsZoomBaseFactor(2);
    config.SetZoom(5);
    EXPECT_EQ(config.GetPositionsZoomFactor(), 4);
    config.SetZoom(8);
    EXPECT_EQ(config.GetPositionsZoomFactor(), 8);
    config.SetZoom(7.99);
    EXPECT_EQ(config.GetPositionsZoomFactor(), 4);
    // The maximum wins over the powers of two: the factor becomes 3, and the count (11 - 1) * 3 +
    // 1 = 31.
    config.SetMaxPositionsZoom(3);
    EXPECT_EQ(config.GetPositionsZoomFactor(), 3);
    EXPECT_EQ(config.GetEffectiveStepsCount(), 31);
    config.SetMaxPositionsZoom(-1);
    // With a base factor of 0 the multiplier is the whole part of the zoom, 3 for 3.7.
    config.SetPositionsZoomBaseFactor(0);
    config.SetZoom(3.7);
    EXPECT_EQ(config.GetPositionsZoomFactor(), 3);
    config.SetPositionsZoomEnabled(false);
    EXPECT_EQ(config.GetEffectiveStepsCount(), 11);
    // Without the multiplication the 10 intervals cover the full range, and the window shows 10 /
    // 3.7 of them plus one step, which need not be a whole number.
    EXPECT_DOUBLE_EQ(config.GetZoomedStepsCount(), 10 / 3.7 + 1);
}

TEST(ParamViewerConfigTest, ProductsOfCountsSaturate)
{
    const CParamInfo info = MakeParamInfo(eParamTypeReal, 0, 1);
    CParamViewerConfig config(&info);
    // The product of 2^30 steps and this zoom is far outside the int range and must stop at
    // INT_MAX.
    config.SetStepsCount(1 << 30);
    config.SetPositionsZoomEnabled(true);
    config.SetZoom(1e300);
    EXPECT_EQ(config.GetEffectiveStepsCount(), INT_MAX);
    config.SetZoomOffset(0.5);
    // At this zoom the window has practically no width, so positions 0 and 0.5 both land at the
    // offset, the middle of the range. The tolerance leaves room for the rounding to steps.
    EXPECT_NEAR(config.PositionToValue(0.5), 0.5, 1e-6);
    EXPECT_NEAR(config.PositionToValue(0), 0.5, 1e-6);
}

TEST(ParamViewerConfigTest, SettersFireOnlyOnAChange)
{
    const CParamInfo info = MakeParamInfo(eParamTypeReal, 0, 10);
    CParamViewerConfig config(&info);
    CNotificationCounter changed(config.GetChangedEvent());
    CNotificationCounter reverse(config.GetReverseChangedEvent());
    CNotificationCounter zoom(config.GetZoomChangedEvent());
    CNotificationCounter offset(config.GetZoomOffsetChangedEvent());
    // Each argument differs from the initial setting, so the first call is a real change and the
    // repeated call is not.
    const std::function<void()> setters[] = {
        [&] { config.SetReverse(true); },
        [&] { config.SetExponential(true); },
        [&] { config.SetUseParameterCurve(false); },
        [&] { config.SetPositionsZoomEnabled(true); },
        [&] { config.SetPositionsZoomBaseFactor(2); },
        [&] { config.SetMaxPositionsZoom(4); },
        [&] { config.SetStepsCount(8); },
        [&] { config.SetZoom(3); },
        [&] { config.SetZoomOffset(0.25); },
    };
    for (const auto& setter : setters)
    {
        setter();
        EXPECT_EQ(changed.Take(), 1);
        setter();
        EXPECT_EQ(changed.Take(), 0);
    }
    // These settings have an event of their own besides the general one, and it fires once over
    // the whole loop.
    EXPECT_EQ(reverse.Take(), 1);
    EXPECT_EQ(zoom.Take(), 1);
    EXPECT_EQ(offset.Take(), 1);

    // The response curve is the exception: setting the same curve again still fires, as does
    // handing the config its own functions back.
    config.SetResponseCurve(Vantry::Math::eParamValueCurveLinear);
    config.SetResponseCurve(Vantry::Math::eParamValueCurveLinear);
    EXPECT_EQ(changed.Take(), 2);
    config.SetResponseCurveFunctions(config.GetResponseCurveFunction(), config.GetInverseResponseCurveFunction());
    EXPECT_EQ(changed.Take(), 1);
}

TEST(ParamViewerConfigTest, ZoomBelowOneOrNotFiniteIsOne)
{
    const CParamInfo info = MakeParamInfo(eParamTypeReal, 0, 10);
    CParamViewerConfig config(&info);
    CNotificationCounter changed(config.GetChangedEvent());
    CNotificationCounter zoom(config.GetZoomChangedEvent());
    config.SetZoom(0.5);
    EXPECT_EQ(config.GetZoom(), 1);
    EXPECT_EQ(zoom.Take(), 1);
    EXPECT_EQ(changed.Take(), 1);
    config.SetZoom(kNaN);
    EXPECT_EQ(config.GetZoom(), 1);
    config.SetZoom(-3);
    EXPECT_EQ(config.GetZoom(), 1);
    // An infinite zoom would make every value not a number.
    config.SetZoomOffset(0.5);
    config.SetZoom(kInf);
    EXPECT_EQ(config.GetZoom(), 1);
    // With the zoom at 1 the window covers the full range and starts at 0.5 * (1 - 1) = 0, so the
    // offset has no effect and 0.3 gives 3.
    EXPECT_DOUBLE_EQ(config.PositionToValue(0.3), 3);
}

TEST(ParamViewerConfigTest, ZoomOffsetThatIsNotFiniteIsIgnored)
{
    const CParamInfo info = MakeParamInfo(eParamTypeReal, 0, 10);
    CParamViewerConfig config(&info);
    config.SetZoom(2);
    config.SetZoomOffset(0.5);
    CNotificationCounter changed(config.GetChangedEvent());
    CNotificationCounter offset(config.GetZoomOffsetChangedEvent());
    for (const double bad : {kNaN, kInf, -kInf})
    {
        // A rejected offset must leave no trace: the window still starts at 0.5 * (1 - 1/2) =
        // 0.25, which is 2.5, and neither event fires.
        config.SetZoomOffset(bad);
        EXPECT_EQ(config.GetZoomOffset(), 0.5);
        EXPECT_DOUBLE_EQ(config.PositionToValue(0), 2.5);
    }
    EXPECT_EQ(changed.Take(), 0);
    EXPECT_EQ(offset.Take(), 0);
    // Offsets outside 0..1 are allowed.
    config.SetZoomOffset(3);
    // The window starts at 3 * (1 - 1/2) = 1.5, so the value is 15. PositionToValue does not limit
    // it to the maximum of 10.
    EXPECT_DOUBLE_EQ(config.PositionToValue(0), 15);
}

TEST(ParamViewerConfigTest, FollowsItsDescriptionUntilDisconnected)
{
    CParamInfo info = MakeParamInfo(eParamTypeInteger, 0, 10);
    CParamViewerConfig config;
    CNotificationCounter changed(config.GetChangedEvent());
    CNotificationCounter connected(config.GetParamInfoConnectedEvent());
    config.ConnectInfo(&info);
    EXPECT_EQ(config.GetParamInfo(), &info);
    EXPECT_EQ(connected.Take(), 1);
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_EQ(config.GetStepsCount(), 11);

    info.SetMax(20);
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_EQ(config.GetStepsCount(), 21);
    EXPECT_DOUBLE_EQ(config.ValueToPosition(false, 5), 0.25);
    // Connecting the same description again fires both events but must not add a second listener.
    // The 2 changes counted below are this call and the one SetMin.
    config.ConnectInfo(&info);
    EXPECT_EQ(connected.Take(), 1);
    info.SetMin(1);
    EXPECT_EQ(changed.Take(), 2);

    config.Disconnect();
    EXPECT_EQ(config.GetParamInfo(), nullptr);
    info.SetMax(40);
    info.SetType(eParamTypeBoolean);
    EXPECT_EQ(changed.Take(), 0);
    // The last count is kept: 1..20 gives 20, and neither the new maximum nor the boolean type is
    // seen after the disconnect.
    EXPECT_EQ(config.GetStepsCount(), 20);
    config.ConnectInfo(nullptr);
    EXPECT_EQ(connected.Take(), 0);
}

TEST(ParamViewerConfigTest, DescriptionMapperIsUsedUnlessExponentialOrSwitchedOff)
{
    // A mapper that puts every value at position 0.5.
    class CMiddleMapper : public IParamPositionMapper
    {
    public:
        // Both results are constants that the linear mapping would not give for the inputs below
        // (0.1 for value 1, and 1 for position 0.1), so they show which mapping was used.
        double ValueToPosition(double) const override { return 0.5; }
        double PositionToValue(double) const override { return 7.0; }
        IParamPositionMapper* Clone() const override { return new CMiddleMapper(); }
    };
    CParamInfo info = MakeParamInfo(eParamTypeReal, 0, 10);
    info.SetPositionMapper(new CMiddleMapper(), true);
    CParamViewerConfig config(&info);
    EXPECT_EQ(config.ValueToPosition(false, 1), 0.5);
    EXPECT_EQ(config.PositionToValue(0.1), 7);
    // The mapper stays in the description and is only bypassed, so the linear results return.
    config.SetUseParameterCurve(false);
    EXPECT_DOUBLE_EQ(config.ValueToPosition(false, 1), 0.1);
    EXPECT_DOUBLE_EQ(config.PositionToValue(0.1), 1);
    // A description without a mapper maps linearly.
    config.SetUseParameterCurve(true);
    info.SetPositionMapper(nullptr, false);
    EXPECT_DOUBLE_EQ(config.PositionToValue(0.1), 1);
}

} // namespace

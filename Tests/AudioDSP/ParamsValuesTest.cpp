/*
 * Checks the sample counter that decides when output values are due, and two containers of
 * parameter values. The counter turns a sample rate and a refresh rate into an interval, adds up
 * processed samples, and is due once the total reaches the interval; Reset starts the next period.
 * The containers share one contract for count, copied source values and access by index, and the
 * fixed one is also tested outside its range.
 */
#include "Vantry/Audio/DSP/COutputDataSync.h"
#include "Vantry/Audio/DSP/CDynamicParamsValues.h"
#include "Vantry/Audio/DSP/CParamsValues.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace Vantry::Audio::DSP;

// A fractional quotient gives a whole interval: 44100 / 47 is about 938.3 and yields 938. In the
// row 1e300 / 1e-300 the division itself overflows a double to infinity, so the limit has to be
// applied before converting to int.
TEST(OutputDataSync, IntervalIsSampleRateOverRefreshRate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double sampleRate;
        double refreshRate;
        int interval;
    } cases[] = {
        {44100, 50, 882},
        {48000, 50, 960},
        {44100, 47, 938},
        {44100, 0, 0},
        // Refresh rates that are not finite and positive count as 0.
        {44100, nan, 0},
        {44100, -1, 0},
        {44100, inf, 0},
        {44100, -inf, 0},
        // A quotient beyond the int range saturates.
        {44100, 1e-9, INT_MAX},
        {1e300, 1e-300, INT_MAX},
        // Sample rates that are not finite and positive give 0.
        {nan, 50, 0},
        {-44100, 50, 0},
        {inf, 50, 0},
        {0, 50, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.sampleRate << " / " << row.refreshRate);
        COutputDataSync sync;
        sync.SetRefreshRate(row.refreshRate);
        sync.SetSampleRate(row.sampleRate);
        EXPECT_EQ(sync.GetInterval(), row.interval);
        // Both setters have to recompute the interval from the stored other rate, so the order in
        // which they are called must not matter.
        COutputDataSync reversed;
        reversed.SetSampleRate(row.sampleRate);
        reversed.SetRefreshRate(row.refreshRate);
        EXPECT_EQ(reversed.GetInterval(), row.interval);
        if (row.interval == 0) {
            // With interval 0 a total of 0 already reaches it, so the counter is due even straight
            // after a reset.
            reversed.Reset();
            EXPECT_TRUE(reversed.IsDue());
        }
    }
}

TEST(OutputDataSync, DueAtOnceAfterSampleRateThenAtEquality)
{
    COutputDataSync sync;
    EXPECT_TRUE(sync.IsDue());
    sync.SetRefreshRate(50);
    sync.SetSampleRate(44100);
    // Setting the sample rate makes output due at once, before a single sample is added; the reset
    // below starts the first real period of 44100 / 50 = 882 samples.
    EXPECT_TRUE(sync.IsDue());
    sync.Reset();
    EXPECT_FALSE(sync.IsDue());
    sync.AddSamples(881);
    EXPECT_FALSE(sync.IsDue());
    sync.AddSamples(1);
    EXPECT_TRUE(sync.IsDue());

    // The running total survives a new refresh rate.
    sync.Reset();
    sync.AddSamples(500);
    // The interval shrinks from 882 to 441, so the 500 samples already counted are now enough.
    sync.SetRefreshRate(100);
    EXPECT_EQ(sync.GetRunningTotal(), 500);
    EXPECT_TRUE(sync.IsDue());
    EXPECT_EQ(sync.GetRefreshRate(), 100.0);

    // Counting on without a reset saturates instead of wrapping.
    sync.SetRefreshRate(1e-9);
    // The total still holds 500, so the first addition would already pass INT_MAX. The interval is
    // INT_MAX as well, and the saturated total meets it by equality.
    sync.AddSamples(INT_MAX);
    sync.AddSamples(INT_MAX);
    EXPECT_EQ(sync.GetRunningTotal(), INT_MAX);
    EXPECT_TRUE(sync.IsDue());
}

TEST(ParamsValues, FixedArrayAnswersZeroOutsideAndIgnoresWritesThere)
{
    CParamsValues values(3, nullptr);
    ASSERT_EQ(values.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(values.GetValue(i), 0.0);
    EXPECT_EQ(values.GetValue(3), 0.0);
    EXPECT_EQ(values.GetValue(-1), 0.0);
    // SetValue returns the value it was given even when the index is outside and nothing is
    // stored, so the return value does not prove a write.
    EXPECT_EQ(values.SetValue(5, 2.5), 2.5);
    EXPECT_EQ(values.SetValue(-1, 2.5), 2.5);
    EXPECT_EQ(values.SetValue(1, 0.75), 0.75);
    EXPECT_EQ(values.GetAt(1), 0.75);
    EXPECT_EQ(values.GetValue(0) + values.GetValue(2), 0.0);

    const double source[2] = {1.5, -2.0};
    CParamsValues copied(2, source);
    EXPECT_EQ(copied.GetValue(0), 1.5);
    EXPECT_EQ(copied.GetValue(1), -2.0);
    // Growing keeps the existing values and fills the new slot with zero.
    copied.SetCount(3);
    EXPECT_EQ(copied.GetValue(1), -2.0);
    EXPECT_EQ(copied.GetValue(2), 0.0);

    CParamsValues empty;
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.GetValue(0), 0.0);
}

TEST(ParamsValues, DynamicValuesCopyAndResize)
{
    const double source[3] = {1, 2, 3};
    CDynamicParamsValues values(3, source);
    EXPECT_EQ(values.GetCount(), 3);
    EXPECT_EQ(values.GetValue(2), 3.0);
    EXPECT_EQ(values.SetValue(0, 4.0), 4.0);

    CDynamicParamsValues other(1, nullptr);
    EXPECT_EQ(other.GetValue(0), 0.0);
    // Assigning over a smaller container must take the count along with the values, here from 1 to
    // 3.
    other = values;
    EXPECT_EQ(other.GetCount(), 3);
    EXPECT_EQ(other.GetValue(0), 4.0);
    EXPECT_EQ(other.GetValue(2), 3.0);
    CDynamicParamsValues copy(values);
    EXPECT_EQ(copy.GetAt(1), 2.0);
    copy.SetCount(5);
    EXPECT_EQ(copy.GetCount(), 5);
    EXPECT_EQ(copy.GetValue(1), 2.0);
}

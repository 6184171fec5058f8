/*
 * Checks a two-way connection between two params. Outside relative mode, enabling or resuming
 * copies the first param to the second; after that a change or gesture on either side reaches the
 * other. Constrained mode adds a step back, in which the first param takes over what the second
 * accepted. Counts from the recorders and notification counters are reset when they are read.
 */
#include <gtest/gtest.h>

#include "DataModel/Links/LinksTestSupport.h"
#include "Vantry/DataModel/Objects/CCaptureParamConnection.h"
#include "Vantry/Math/EParamValueCurve.h"

using namespace Vantry::DataModel::Objects;
using VantryTest::CNotificationCounter;
using VantryTest::CParamRecorder;
using VantryTest::SetUpRealParam;

namespace {

class ParamConnectionTest : public ::testing::Test
{
protected:
    // Tests that call this in a loop disable the connection at the end of each round. Otherwise
    // setting one param's start value here would already move the other.
    void SetUpParams(double firstMin, double firstMax, double first, double secondMin, double secondMax, double second)
    {
        SetUpRealParam(m_First, firstMin, firstMax, first);
        SetUpRealParam(m_Second, secondMin, secondMax, second);
        m_Connection.SetFirstParam(&m_First);
        m_Connection.SetSecondParam(&m_Second);
    }

    CCaptureParam m_First;
    CCaptureParam m_Second;
    CParamRecorder m_FirstRecorder{m_First};
    CParamRecorder m_SecondRecorder{m_Second};
    CCaptureParamConnection m_Connection;
};

TEST_F(ParamConnectionTest, NormalisedConnectionMapsBothWays)
{
    SetUpParams(0, 1, 0.25, 0, 100, 0);
    m_Connection.SetNormalized(true);
    m_Connection.SetEnabled(true);
    EXPECT_DOUBLE_EQ(25, m_Second.GetValue());

    m_Second.SetValue(50);
    EXPECT_DOUBLE_EQ(0.5, m_First.GetValue());
    m_First.SetValue(0.75);
    EXPECT_DOUBLE_EQ(75, m_Second.GetValue());
}

// The second param clamps 30 to its maximum of 10. Constrained, that 10 is sent back and replaces
// the 30 in the first param; unconstrained, the two stay apart.
TEST_F(ParamConnectionTest, ConstrainedModeSendsBackWhatTheSecondParamDidNotTake)
{
    const struct
    {
        bool constrained;
        double expectedFirst;
    } rows[] = {{true, 10}, {false, 30}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.constrained);
        SetUpParams(0, 100, 0, 0, 10, 0);
        m_Connection.SetConstrained(row.constrained);
        m_Connection.SetEnabled(true);
        m_First.SetValue(30);
        EXPECT_DOUBLE_EQ(10, m_Second.GetValue());
        EXPECT_DOUBLE_EQ(row.expectedFirst, m_First.GetValue());
        m_Connection.SetEnabled(false);
    }
}

// Both directions mirror within the second param's range: 0 + 10 - 4 = 6 on the way there and 10 -
// 3 = 7 on the way back. Mirroring the way back in the first param's range would give 97, and the
// constrained step would then push the second param away from 3.
TEST_F(ParamConnectionTest, ConstrainedReversedConnectionKeepsAValueTheSecondParamTook)
{
    // Not normalised and reversed: the way back undoes the way there, so moving the second
    // param moves the first without the second being pushed elsewhere.
    SetUpParams(0, 100, 4, 0, 10, 0);
    m_Connection.SetConstrained(true);
    m_Connection.SetReverse(true);
    m_Connection.SetEnabled(true);
    EXPECT_DOUBLE_EQ(6, m_Second.GetValue());

    m_Second.SetValue(3);
    EXPECT_DOUBLE_EQ(3, m_Second.GetValue());
    EXPECT_DOUBLE_EQ(7, m_First.GetValue());
}

// Enabling leaves the second param at 0.5, as there is no change to apply yet. Moving the first
// from 0.2 to 0.3 adds 0.1 to the second. The later step of 1.2 is cut off at 1, and even
// constrained mode leaves the first param at 1.5.
TEST_F(ParamConnectionTest, RelativeModeMovesTheOtherParamByTheChange)
{
    SetUpParams(0, 2, 0.2, 0, 1, 0.5);
    m_Connection.SetConstrained(true);
    m_Connection.SetDiffMode(true);
    m_Connection.SetEnabled(true);
    EXPECT_DOUBLE_EQ(0.5, m_Second.GetValue());

    m_First.SetValue(0.3);
    EXPECT_NEAR(0.6, m_Second.GetValue(), 1e-12);
    EXPECT_DOUBLE_EQ(0.3, m_First.GetValue());

    // Clamped; nothing is sent back.
    m_FirstRecorder.Writes();
    m_First.SetValue(1.5);
    EXPECT_DOUBLE_EQ(1, m_Second.GetValue());
    EXPECT_DOUBLE_EQ(1.5, m_First.GetValue());
    EXPECT_EQ(1, m_FirstRecorder.Writes());
}

// Unlike the single and multiple links, which hold back the end of a gesture while paused, this
// connection keeps forwarding gestures. The value 4 set during the pause arrives on resuming,
// which accounts for the two enable notifications.
TEST_F(ParamConnectionTest, PausedConnectionPassesGesturesButNotValues)
{
    SetUpParams(0, 10, 1, 0, 10, 1);
    m_Connection.SetEnabled(true);
    CNotificationCounter enableChanged(m_Connection.GetEnableChangedEvent());
    m_Connection.Pause(true);
    m_First.SetValue(4);
    EXPECT_DOUBLE_EQ(1, m_Second.GetValue());
    m_First.BeginCapture();
    EXPECT_TRUE(m_Second.IsCapturing());
    m_First.EndCapture();
    EXPECT_FALSE(m_Second.IsCapturing());

    m_Connection.Pause(false);
    EXPECT_DOUBLE_EQ(4, m_Second.GetValue());
    EXPECT_EQ(2, enableChanged.Take());
}

// Disabling closes the gesture on the second param although the first param's own gesture is still
// open.
TEST_F(ParamConnectionTest, GesturesGoBothWaysAndDisablingEndsThem)
{
    SetUpParams(0, 10, 1, 0, 10, 1);
    m_Connection.SetEnabled(true);
    m_Second.BeginCapture();
    EXPECT_TRUE(m_First.IsCapturing());
    EXPECT_EQ(1, m_FirstRecorder.Begins());
    m_Second.EndCapture();
    EXPECT_FALSE(m_First.IsCapturing());

    m_First.BeginCapture();
    EXPECT_TRUE(m_Second.IsCapturing());
    m_Connection.SetEnabled(false);
    EXPECT_FALSE(m_Second.IsCapturing());
}

TEST_F(ParamConnectionTest, EnablingDuringAGesturePassesItOn)
{
    SetUpParams(0, 10, 1, 0, 10, 1);
    m_First.BeginCapture();
    m_Connection.SetEnabled(true);
    EXPECT_TRUE(m_Second.IsCapturing());
    m_First.EndCapture();
    EXPECT_FALSE(m_Second.IsCapturing());
}

// Constrained mode sends each value through the curve and back through its inverse, so rounding
// could shift the param being moved. With the square curve, 0.3 becomes 9 of 100 and must return
// as 0.3. The check allows only a few units in the last place.
TEST_F(ParamConnectionTest, ACurvedResponseSendsBackExactly)
{
    for (int kind : {Vantry::Math::eParamValueCurveSquare, Vantry::Math::eParamValueCurveExp2,
             Vantry::Math::eParamValueCurveLog1})
    {
        SCOPED_TRACE(kind);
        SetUpParams(0, 1, 0, 0, 100, 0);
        m_Connection.SetConstrained(true);
        m_Connection.SetNormalized(true);
        m_Connection.SetResponseCurve(kind);
        m_Connection.SetEnabled(true);
        for (double value : {0.3, 0.55, 0.9})
        {
            m_First.SetValue(value);
            EXPECT_DOUBLE_EQ(value, m_First.GetValue());
        }
        // A value of the second param comes back through the inverse.
        const double second = m_Second.GetValue();
        m_Second.SetValue(second / 2);
        EXPECT_DOUBLE_EQ(second / 2, m_Second.GetValue());
        m_Connection.SetEnabled(false);
    }
}

// The new first param supplies the value on replacement, so the second goes to 7 without enabling
// again.
TEST_F(ParamConnectionTest, ReplacingAParamResynchronisesAndDisconnectKeepsTheEnableState)
{
    SetUpParams(0, 10, 2, 0, 10, 0);
    m_Connection.SetEnabled(true);
    CCaptureParam other;
    SetUpRealParam(other, 0, 10, 7);
    m_Connection.SetFirstParam(&other);
    EXPECT_DOUBLE_EQ(7, m_Second.GetValue());

    m_Connection.Disconnect();
    EXPECT_TRUE(m_Connection.IsEnabled());
    other.SetValue(9);
    EXPECT_DOUBLE_EQ(7, m_Second.GetValue());
}

// Of the three notifications one comes from enabling and two from resuming; pausing itself raises
// none. Setters must also cope with both params absent.
TEST(ParamConnectionNullTest, MissingParamsDoNothing)
{
    CCaptureParamConnection connection;
    CNotificationCounter enableChanged(connection.GetEnableChangedEvent());
    connection.SetEnabled(true);
    connection.Pause(true);
    connection.Pause(false);
    connection.SetResponseCurve(Vantry::Math::eParamValueCurveSquare);
    connection.SetNormalized(true);
    // Resuming disables and enables again, with or without params.
    EXPECT_EQ(3, enableChanged.Take());
    CCaptureParam param;
    connection.SetFirstParam(&param);
    param.SetValue(0);
}

} // namespace

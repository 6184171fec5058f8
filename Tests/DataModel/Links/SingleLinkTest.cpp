/*
 * Checks links with one source and one target, mostly with params and then with strings, curves,
 * surfaces and custom properties. Enabling normally copies the source's value and passes on a
 * gesture in progress; while enabled, the target follows, and disabling ends its gesture. Pausing
 * holds changes back without clearing the enabled state. Reading a recorder or notification count
 * resets it, so several tests read one just to start from zero.
 */
#include <gtest/gtest.h>

#include "DataModel/Links/LinksTestSupport.h"
#include "DataModel/ModelSerializationTestSupport.h"
#include "Support/AllocationCounterState.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureCurveLink.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureCustomPropertyLink.h"
#include "Vantry/DataModel/Objects/CCaptureParamLink.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CCaptureStringLink.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CCaptureSurfaceLink.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"

#include <cstring>

using namespace Vantry::DataModel::Objects;
using TestSupport::g_bCounting;
using TestSupport::g_nAllocations;
using VantryTest::CNotificationCounter;
using VantryTest::CParamRecorder;
using VantryTest::SetUpRealParam;

namespace {

class SingleLinkTest : public ::testing::Test
{
protected:
    SingleLinkTest()
    {
        SetUpRealParam(m_Source, 0, 100, 30);
        SetUpRealParam(m_Target, 0, 100, 0);
        SetUpRealParam(m_OtherSource, 0, 100, 70);
        // The link and the recorder already exist when the params are set up, so writes from the
        // setup are discarded here.
        m_TargetRecorder.Writes();
    }

    CCaptureParam m_Source;
    CCaptureParam m_OtherSource;
    CCaptureParam m_Target;
    CParamRecorder m_TargetRecorder{m_Target};
    CCaptureParamLink m_Link{&m_Source, &m_Target};
    CNotificationCounter m_EnableChanged{m_Link.GetEnableChangedEvent()};
};

// Enabling a second time is not a state change, so no notification is raised. After disabling, the
// target keeps the last value it was given.
TEST_F(SingleLinkTest, CopiesOnlyOnceEnabled)
{
    m_Source.SetValue(40);
    EXPECT_EQ(0, m_TargetRecorder.Writes());
    EXPECT_DOUBLE_EQ(0, m_Target.GetValue());

    m_Link.SetEnabled(true);
    EXPECT_EQ(1, m_TargetRecorder.Writes());
    EXPECT_DOUBLE_EQ(40, m_Target.GetValue());
    EXPECT_EQ(1, m_EnableChanged.Take());

    m_Link.SetEnabled(true);
    EXPECT_EQ(0, m_EnableChanged.Take());
    m_Source.SetValue(45);
    EXPECT_DOUBLE_EQ(45, m_Target.GetValue());

    m_Link.SetEnabled(false);
    m_Source.SetValue(50);
    EXPECT_DOUBLE_EQ(45, m_Target.GetValue());
}

// Enabling does not count as a change of the source, so the target stays at 0 until the source
// moves.
TEST_F(SingleLinkTest, TriggerOnModifyCopiesOnlyRealChanges)
{
    m_Link.SetTriggerOnModify(true);
    m_Link.SetEnabled(true);
    EXPECT_EQ(0, m_TargetRecorder.Writes());
    m_Source.SetValue(60);
    EXPECT_EQ(1, m_TargetRecorder.Writes());
    EXPECT_DOUBLE_EQ(60, m_Target.GetValue());
}

TEST_F(SingleLinkTest, EnablingDuringAGesturePassesItOnAndDisablingEndsIt)
{
    m_Source.BeginCapture();
    m_Link.SetEnabled(true);
    EXPECT_EQ(1, m_TargetRecorder.Begins());
    EXPECT_TRUE(m_Target.IsCapturing());

    m_Link.SetEnabled(false);
    EXPECT_EQ(1, m_TargetRecorder.Ends());
    EXPECT_FALSE(m_Target.IsCapturing());
}

// Turning forwarding off affects gestures but not values, so 35 still arrives. The target's
// gesture was begun by the test and not by the link, yet disabling ends it.
TEST_F(SingleLinkTest, DisablingEndsTheTargetsGestureAlsoWithoutForwarding)
{
    m_Link.SetCaptureForwarding(false);
    m_Target.BeginCapture();
    m_Source.BeginCapture();
    m_TargetRecorder.Begins();
    m_Link.SetEnabled(true);
    m_Source.SetValue(35);
    EXPECT_DOUBLE_EQ(35, m_Target.GetValue());

    m_Link.SetEnabled(false);
    EXPECT_EQ(1, m_TargetRecorder.Ends());
    EXPECT_FALSE(m_Target.IsCapturing());
}

TEST_F(SingleLinkTest, GesturesFollowTheSourceWhileEnabled)
{
    m_Link.SetEnabled(true);
    m_Source.BeginCapture();
    EXPECT_TRUE(m_Target.IsCapturing());
    m_Source.EndCapture();
    EXPECT_FALSE(m_Target.IsCapturing());
    EXPECT_EQ(1, m_TargetRecorder.Begins());
    EXPECT_EQ(1, m_TargetRecorder.Ends());
}

// The two changes made during the pause lead to one write on resuming, with the latest value, 55.
// The missed end of the gesture is made up at the same time. Unlike the multiple link and the
// connection, this link raises no enable notification for it.
TEST_F(SingleLinkTest, PausedLinkDropsChangesAndResynchronisesOnResume)
{
    m_Link.SetEnabled(true);
    m_Source.BeginCapture();
    m_EnableChanged.Take();
    m_TargetRecorder.Writes();

    m_Link.Pause(true);
    m_Source.SetValue(50);
    m_Source.SetValue(55);
    m_Source.EndCapture();
    EXPECT_EQ(0, m_TargetRecorder.Writes());
    EXPECT_TRUE(m_Target.IsCapturing());

    m_Link.Pause(false);
    EXPECT_DOUBLE_EQ(55, m_Target.GetValue());
    EXPECT_EQ(1, m_TargetRecorder.Writes());
    EXPECT_FALSE(m_Target.IsCapturing());
    EXPECT_EQ(0, m_EnableChanged.Take());
    EXPECT_TRUE(m_Link.IsEnabled());
}

// The two notifications show that the link is disabled and enabled again around the replacement,
// which is also what copies the new source's value.
TEST_F(SingleLinkTest, ReplacingTheSourceOfAnEnabledLinkCopiesTheNewValue)
{
    m_Link.SetEnabled(true);
    m_EnableChanged.Take();
    m_Link.SetSource(&m_OtherSource);
    EXPECT_EQ(2, m_EnableChanged.Take());
    EXPECT_TRUE(m_Link.IsEnabled());
    EXPECT_DOUBLE_EQ(70, m_Target.GetValue());

    // The old source is no longer followed.
    m_Source.SetValue(10);
    EXPECT_DOUBLE_EQ(70, m_Target.GetValue());
}

TEST_F(SingleLinkTest, DisconnectForgetsBothObjectsAndKeepsTheEnableState)
{
    m_Link.SetEnabled(true);
    m_Link.Disconnect();
    EXPECT_TRUE(m_Link.IsEnabled());
    EXPECT_EQ(nullptr, m_Link.GetSource());
    EXPECT_EQ(nullptr, m_Link.GetTarget());
    // Neither a source change nor a new target range may reach the target now, so it keeps the 30
    // copied on enabling.
    m_Source.SetValue(90);
    m_Target.GetDescription().SetMax(200);
    EXPECT_DOUBLE_EQ(30, m_Target.GetValue());
    // No recorder listens to the source, so a count of zero proves that the link removed its own
    // registration. The cast to a reference would throw if the event were of another type.
    EXPECT_EQ(0, dynamic_cast<Vantry::Core::CEventProvider&>(m_Source.GetValueChangedEvent()).GetListenersCount());
}

// The link is enabled before anything is attached, so the first copy falls inside the measured
// steps. Each exchange reads the count and resets it for the next step. The checks wait until
// counting is off, so that allocations by the test framework cannot distort the numbers.
TEST_F(SingleLinkTest, ConnectingUpdatingAndDisconnectingAllocateNothingOfTheLinksOwn)
{
    CCaptureParamLink link;
    link.SetEnabled(true);

    g_nAllocations = 0;
    g_bCounting = true;
    link.SetSource(&m_Source);
    const long connectSource = g_nAllocations.exchange(0);
    link.SetTarget(&m_Target);
    const long connectTarget = g_nAllocations.exchange(0);
    m_Source.SetValue(12);
    m_Source.BeginCapture();
    m_Source.EndCapture();
    const long update = g_nAllocations.exchange(0);
    link.Disconnect();
    const long disconnect = g_nAllocations.exchange(0);
    g_bCounting = false;

    // The only allocations are the event providers' own list entries: one per registration
    // (value, begin and end events of the source; the target description's info event).
    EXPECT_EQ(3, connectSource);
    EXPECT_EQ(1, connectTarget);
    EXPECT_EQ(0, update);
    EXPECT_EQ(0, disconnect);
    EXPECT_DOUBLE_EQ(12, m_Target.GetValue());
}

// Setting a to 5 changes b, and the backward link then writes 5 to a again. That second write
// changes nothing and is not passed on, which ends the loop: a has two writes but one change, b
// one of each. The recorders are attached after enabling, so the first copies are not counted.
TEST(SingleLinkFeedbackTest, ParamLinksBothWaysEndAfterOneRound)
{
    CCaptureParam a;
    CCaptureParam b;
    SetUpRealParam(a, 0, 10, 1);
    SetUpRealParam(b, 0, 10, 1);
    CCaptureParamLink forward(&a, &b);
    CCaptureParamLink backward(&b, &a);
    forward.SetEnabled(true);
    backward.SetEnabled(true);
    CParamRecorder aRecorder(a);
    CParamRecorder bRecorder(b);

    a.SetValue(5);
    EXPECT_EQ(2, aRecorder.Writes());
    EXPECT_EQ(1, bRecorder.Writes());
    EXPECT_EQ(1, aRecorder.Changes());
    EXPECT_EQ(1, bRecorder.Changes());
    EXPECT_DOUBLE_EQ(5, b.GetValue());
}

// The forward link is enabled first, so b takes over "x" before the backward link can copy its "y"
// to a.
TEST(SingleLinkFeedbackTest, StringLinksBothWaysEndAfterOneRound)
{
    CCaptureString a("x");
    CCaptureString b("y");
    CCaptureStringLink forward(&a, &b);
    CCaptureStringLink backward(&b, &a);
    forward.SetEnabled(true);
    backward.SetEnabled(true);
    ASSERT_STREQ("x", b.GetValue());
    VantryTest::TCaptureRecorder<CCaptureString> aRecorder(a);
    VantryTest::TCaptureRecorder<CCaptureString> bRecorder(b);

    a.SetValue("z");
    EXPECT_EQ(2, aRecorder.Writes());
    EXPECT_EQ(1, bRecorder.Writes());
    EXPECT_STREQ("z", b.GetValue());
}

TEST(SingleLinkKindsTest, CurveAndSurfaceLinksCopyTheFunction)
{
    CCaptureCurve curveSource(new Vantry::Math::CConstantFunction(4.0), true);
    CCaptureCurve curveTarget;
    CCaptureCurveLink curveLink(&curveSource, &curveTarget);
    curveLink.SetEnabled(true);
    EXPECT_DOUBLE_EQ(4.0, curveTarget.GetValue().GetValue(1.0));
    curveSource.SetValue(Vantry::Math::CConstantFunction(6.0));
    // The temporary function passed above is already destroyed here, so the target's value must
    // not depend on it.
    EXPECT_DOUBLE_EQ(6.0, curveTarget.GetValue().GetValue(1.0));

    CCaptureSurface surfaceSource(new Vantry::Math::CConstantBinaryFunction(2.0), true);
    CCaptureSurface surfaceTarget;
    CCaptureSurfaceLink surfaceLink(&surfaceSource, &surfaceTarget);
    surfaceLink.SetEnabled(true);
    EXPECT_DOUBLE_EQ(2.0, surfaceTarget.GetValue().GetValue(1.0, 1.0));
}

TEST(SingleLinkKindsTest, CustomPropertyLinkCopiesTheValue)
{
    CCaptureCustomProperty source;
    CCaptureCustomProperty target;
    source.SetValue(VantryTest::CTestPairValue(1, 2));
    // Attached after the source got its value, but before the link exists, so the single change
    // counted below is the copy made by the link.
    VantryTest::TCaptureRecorder<CCaptureCustomProperty> recorder(target);
    CCaptureCustomPropertyLink link(&source, &target);
    link.SetEnabled(true);
    EXPECT_TRUE(target.GetValue().Equals(VantryTest::CTestPairValue(1, 2)));
    EXPECT_EQ(1, recorder.Changes());
    source.SetValue(VantryTest::CTestPairValue(3, 4));
    EXPECT_TRUE(target.GetValue().Equals(VantryTest::CTestPairValue(3, 4)));
}

// Each call must cope with both ends missing. The single notification comes from enabling, as
// pausing and resuming raise none. The second half attaches only a source, so a change arrives
// with no target to write to.
TEST(SingleLinkKindsTest, NullSourceAndTargetDoNothing)
{
    CCaptureStringLink link(nullptr, nullptr);
    CNotificationCounter enableChanged(link.GetEnableChangedEvent());
    link.SetEnabled(true);
    link.Pause(true);
    link.Pause(false);
    link.UpdateTarget();
    EXPECT_TRUE(link.IsEnabled());
    EXPECT_EQ(1, enableChanged.Take());

    CCaptureString source("a");
    link.SetSource(&source);
    source.SetValue("b");
    link.Disconnect();
}

} // namespace

/*
 * Checks how a link maps one source param onto one target: directly, by position in the range,
 * reversed, relative, through a formula or through a response curve. A helper struct supplies two
 * params and a disabled link, small setup functions choose the mode, and enabling or a source
 * change then drives the target. Further tests cover which setters and range changes cause a
 * write.
 */
#include <gtest/gtest.h>

#include "DataModel/Links/LinksTestSupport.h"
#include "Vantry/AppEngine/Formula/CFunctionFormulaBuilder.h"
#include "Vantry/DataModel/Objects/CCaptureParamLink.h"
#include "Vantry/Math/EParamValueCurve.h"
#include "Support/NonFinite.h"

#include <functional>
#include <limits>

using namespace Vantry::DataModel::Objects;
using VantryTest::CFreeParamSource;
using VantryTest::CParamRecorder;
using VantryTest::SetUpRealParam;

namespace {


using LinkSetup = std::function<void(CCaptureParamLink&)>;

// A source and a target param, each real on [min, max] at a value, and a disabled link
// between them.
struct SLinkedParams
{
    SLinkedParams(double sourceMin, double sourceMax, double sourceValue, double targetMin, double targetMax,
        double targetValue)
    {
        SetUpRealParam(source, sourceMin, sourceMax, sourceValue);
        SetUpRealParam(target, targetMin, targetMax, targetValue);
        link.SetSource(&source);
        link.SetTarget(&target);
    }

    CCaptureParam source;
    CCaptureParam target;
    // Built before the constructor body runs, so it can also count writes from the setup. Tests
    // that check counts read it once beforehand to reset it.
    CParamRecorder recorder{target};
    CCaptureParamLink link;
};

void Normalized(CCaptureParamLink& link)
{
    link.SetNormalized(true);
}

void NormalizedReversed(CCaptureParamLink& link)
{
    link.SetNormalized(true);
    link.SetReverse(true);
}

void Reversed(CCaptureParamLink& link)
{
    link.SetReverse(true);
}

void Relative(CCaptureParamLink& link)
{
    link.SetDiffMode(true);
}

void Formula(CCaptureParamLink& link)
{
    link.SetFormula(CFunctionFormulaBuilder("x").Build("2*x+1"), true);
}

// The curve acts on the position in the range: 0.5 squared is 0.25, which is 25 on a target of 0
// to 100.
void SquareCurve(CCaptureParamLink& link)
{
    link.SetNormalized(true);
    link.SetResponseCurve(Vantry::Math::eParamValueCurveSquare);
}

// Reversal without normalising mirrors within the target's range: 10 + 100 - 30 = 80. Relative
// rows add the source's change to the target's start value, 3 + 0.3 = 3.3, so they need different
// start and end values; 9.9 + 0.3 is clamped to 10. Selecting relative mode writes nothing, which
// keeps that start value intact.
TEST(ParamLinkTest, MapsTheSourceValueIntoTheTarget)
{
    const struct
    {
        const char* name;
        double sourceMin;
        double sourceMax;
        double targetMin;
        double targetMax;
        double targetStart;
        LinkSetup setup;
        // The source's value when the link is enabled, then the value it moves to.
        double sourceStart;
        double sourceEnd;
        double expected;
    } rows[] = {
        {"normalised", 0, 1, 20, 20000, 20, Normalized, 0.5, 0.5, 10010},
        {"normalised reversed, middle", 0, 1, 20, 20000, 20, NormalizedReversed, 0.5, 0.5, 10010},
        {"normalised reversed, start", 0, 1, 20, 20000, 20, NormalizedReversed, 0.3, 0, 20000},
        {"reversed", 0, 100, 10, 100, 10, Reversed, 30, 30, 80},
        {"relative", 0, 1, 0, 10, 3, Relative, 0.2, 0.5, 3.3},
        {"relative, clamped above", 0, 1, 0, 10, 9.9, Relative, 0.2, 0.5, 10},
        {"relative, clamped below", 0, 1, 0, 10, 0.1, Relative, 0.5, 0.2, 0},
        {"formula", 0, 10, 0, 100, 0, Formula, 3, 3, 7},
        {"response curve", 0, 1, 0, 100, 0, SquareCurve, 0.5, 0.5, 25},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        SLinkedParams params(row.sourceMin, row.sourceMax, row.sourceStart, row.targetMin, row.targetMax,
            row.targetStart);
        row.setup(params.link);
        params.link.SetEnabled(true);
        params.source.SetValue(row.sourceEnd);
        EXPECT_NEAR(row.expected, params.target.GetValue(), 1e-9);
    }
}

// A range from 2 to 2 has no width to divide by, so the distance 2.5 - 2 = 0.5 serves as the
// position and gives 50. The value is set under the wider range first, and narrowing the range
// leaves it at 2.5.
TEST(ParamLinkTest, ASourceRangeOfOneValueMapsThroughTheDistanceFromIt)
{
    SLinkedParams params(0, 10, 2.5, 0, 100, 0);
    params.source.GetDescription().SetMin(2);
    params.source.GetDescription().SetMax(2);
    params.link.SetNormalized(true);
    params.link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(50, params.target.GetValue());
}

// Enabling, the setters and the target's range change all leave the target alone, but their
// settings apply at the next source change. The curve comes before the reversal: 0.25 squared is
// 0.0625, and 200 * (1 - 0.0625) = 187.5. Reversing first would give 112.5.
TEST(ParamLinkTest, TriggerOnModifyWritesOnlyRealSourceChanges)
{
    SLinkedParams params(0, 1, 0.5, 0, 100, 0);
    params.recorder.Writes();
    params.link.SetTriggerOnModify(true);
    params.link.SetNormalized(true);
    params.link.SetEnabled(true);
    params.link.SetReverse(true);
    params.link.SetResponseCurve(Vantry::Math::eParamValueCurveSquare);
    params.target.GetDescription().SetMax(200);
    EXPECT_EQ(0, params.recorder.Writes());

    params.source.SetValue(0.25);
    EXPECT_EQ(1, params.recorder.Writes());
    EXPECT_DOUBLE_EQ(200 * (1 - 0.0625), params.target.GetValue());
}

TEST(ParamLinkTest, ATargetRangeChangeReappliesTheMapping)
{
    SLinkedParams params(0, 1, 0.5, 0, 100, 0);
    params.link.SetNormalized(true);
    params.link.SetEnabled(true);
    ASSERT_DOUBLE_EQ(50, params.target.GetValue());
    params.target.GetDescription().SetMax(200);
    EXPECT_DOUBLE_EQ(100, params.target.GetValue());

    // Not while disabled.
    params.link.SetEnabled(false);
    params.target.GetDescription().SetMax(400);
    EXPECT_DOUBLE_EQ(100, params.target.GetValue());
}

// Unlike the multiple link, whose reverse setter waits for enabling, this link writes at once.
// Setting the same value again writes nothing. Leaving relative mode writes once, because the
// absolute mapping applies again.
TEST(ParamLinkTest, SettersWriteTheTargetAlsoWhileDisabled)
{
    SLinkedParams params(0, 1, 0.25, 0, 1, 0);
    params.recorder.Writes();

    params.link.SetReverse(true);
    EXPECT_EQ(1, params.recorder.Writes());
    EXPECT_DOUBLE_EQ(0.75, params.target.GetValue());
    params.link.SetReverse(true);
    EXPECT_EQ(0, params.recorder.Writes());

    // Switching relative mode on changes nothing until the next source change.
    params.link.SetDiffMode(true);
    EXPECT_EQ(0, params.recorder.Writes());
    params.link.SetDiffMode(false);
    EXPECT_EQ(1, params.recorder.Writes());
}

TEST(ParamLinkTest, ReverseChangesAreAnnounced)
{
    CCaptureParamLink link;
    VantryTest::CNotificationCounter reverseChanged(link.GetReverseChangedEvent());
    link.SetReverse(true);
    link.SetReverse(true);
    link.SetReverse(false);
    EXPECT_EQ(2, reverseChanged.Take());
}

// The second text is incomplete and yields no formula. The earlier x*x must not survive it, as 16
// clamped to 10 would then appear in place of 4.
TEST(ParamLinkTest, ANullFormulaLeavesTheIdentity)
{
    SLinkedParams params(0, 10, 4, 0, 10, 0);
    params.link.SetFormula(CFunctionFormulaBuilder("x").Build("x*x"), true);
    params.link.SetFormula(CFunctionFormulaBuilder("x").Build("x +"), true);
    params.link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(4, params.target.GetValue());
}

// A source without a range is needed, since an ordinary param would clamp the NaN before the link
// saw it. The step from 1 to NaN counts as no change, so trigger-on-modify suppresses the write.
TEST(ParamLinkTest, NaNSourceValuesCountAsEqualAndAreClampedByTheTarget)
{
    CFreeParamSource source;
    CCaptureParam target;
    SetUpRealParam(target, 0, 10, 3);
    CParamRecorder recorder(target);
    CCaptureParamLink link(&source, &target);
    link.SetTriggerOnModify(true);
    source.Set(1);
    link.SetEnabled(true);
    source.Set(kNaN);
    EXPECT_EQ(0, recorder.Writes());

    link.SetTriggerOnModify(false);
    source.Set(kNaN);
    // The single write covers both the setter and the repeated NaN; the target turns the NaN into
    // its maximum.
    EXPECT_EQ(1, recorder.Writes());
    EXPECT_DOUBLE_EQ(10, target.GetValue());
}

} // namespace

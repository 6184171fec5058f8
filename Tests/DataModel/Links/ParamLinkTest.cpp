#include <gtest/gtest.h>

#include "DataModel/Links/LinksTestSupport.h"
#include "Vantry/AppEngine/Formula/CFunctionFormulaBuilder.h"
#include "Vantry/DataModel/Objects/CCaptureParamLink.h"
#include "Vantry/Math/EParamValueCurve.h"

#include <functional>
#include <limits>

using namespace Vantry::DataModel::Objects;
using VantryTest::CFreeParamSource;
using VantryTest::CParamRecorder;
using VantryTest::SetUpRealParam;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using LinkSetup = std::function<void(CCaptureParamLink&)>;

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

void SquareCurve(CCaptureParamLink& link)
{
    link.SetNormalized(true);
    link.SetResponseCurve(Vantry::Math::eParamValueCurveSquare);
}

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
        CCaptureParam source;
        CCaptureParam target;
        SetUpRealParam(source, row.sourceMin, row.sourceMax, row.sourceStart);
        SetUpRealParam(target, row.targetMin, row.targetMax, row.targetStart);
        CCaptureParamLink link(&source, nullptr);
        row.setup(link);
        link.SetTarget(&target);
        link.SetEnabled(true);
        source.SetValue(row.sourceEnd);
        EXPECT_NEAR(row.expected, target.GetValue(), 1e-9);
    }
}

TEST(ParamLinkTest, ASourceRangeOfOneValueMapsThroughTheDistanceFromIt)
{
    CCaptureParam source;
    CCaptureParam target;
    SetUpRealParam(source, 0, 10, 2.5);
    source.GetDescription().SetMin(2);
    source.GetDescription().SetMax(2);
    SetUpRealParam(target, 0, 100, 0);
    CCaptureParamLink link(&source, &target);
    link.SetNormalized(true);
    link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(50, target.GetValue());
}

TEST(ParamLinkTest, TriggerOnModifyWritesOnlyRealSourceChanges)
{
    CCaptureParam source;
    CCaptureParam target;
    SetUpRealParam(source, 0, 1, 0.5);
    SetUpRealParam(target, 0, 100, 0);
    CParamRecorder recorder(target);
    CCaptureParamLink link(&source, &target);
    link.SetTriggerOnModify(true);
    link.SetNormalized(true);
    link.SetEnabled(true);
    link.SetReverse(true);
    link.SetResponseCurve(Vantry::Math::eParamValueCurveSquare);
    target.GetDescription().SetMax(200);
    EXPECT_EQ(0, recorder.Writes());

    source.SetValue(0.25);
    EXPECT_EQ(1, recorder.Writes());
    EXPECT_DOUBLE_EQ(200 * (1 - 0.0625), target.GetValue());
}

TEST(ParamLinkTest, ATargetRangeChangeReappliesTheMapping)
{
    CCaptureParam source;
    CCaptureParam target;
    SetUpRealParam(source, 0, 1, 0.5);
    SetUpRealParam(target, 0, 100, 0);
    CCaptureParamLink link(&source, &target);
    link.SetNormalized(true);
    link.SetEnabled(true);
    ASSERT_DOUBLE_EQ(50, target.GetValue());
    target.GetDescription().SetMax(200);
    EXPECT_DOUBLE_EQ(100, target.GetValue());

    // Not while disabled.
    link.SetEnabled(false);
    target.GetDescription().SetMax(400);
    EXPECT_DOUBLE_EQ(100, target.GetValue());
}

TEST(ParamLinkTest, SettersWriteTheTargetAlsoWhileDisabled)
{
    CCaptureParam source;
    CCaptureParam target;
    SetUpRealParam(source, 0, 1, 0.25);
    SetUpRealParam(target, 0, 1, 0);
    CParamRecorder recorder(target);
    CCaptureParamLink link(&source, &target);
    recorder.Writes();

    link.SetReverse(true);
    EXPECT_EQ(1, recorder.Writes());
    EXPECT_DOUBLE_EQ(0.75, target.GetValue());
    link.SetReverse(true);
    EXPECT_EQ(0, recorder.Writes());

    // Switching relative mode on changes nothing until the next source change.
    link.SetDiffMode(true);
    EXPECT_EQ(0, recorder.Writes());
    link.SetDiffMode(false);
    EXPECT_EQ(1, recorder.Writes());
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

TEST(ParamLinkTest, ANullFormulaLeavesTheIdentity)
{
    CCaptureParam source;
    CCaptureParam target;
    SetUpRealParam(source, 0, 10, 4);
    SetUpRealParam(target, 0, 10, 0);
    CCaptureParamLink link(&source, &target);
    link.SetFormula(CFunctionFormulaBuilder("x").Build("x*x"), true);
    link.SetFormula(CFunctionFormulaBuilder("x").Build("x +"), true);
    link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(4, target.GetValue());
}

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
    EXPECT_EQ(1, recorder.Writes());
    EXPECT_DOUBLE_EQ(10, target.GetValue());
}

} // namespace

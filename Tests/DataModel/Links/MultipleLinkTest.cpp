/*
 * Checks the links that combine several source params, curves or strings into one value and write
 * it to their targets. A value passes from the sources through the combination function, the
 * formula and the reversal, while gestures are forwarded separately. Recorders count what reaches
 * a param, and reading a count also resets it, so the order of the checks matters. Params, curves
 * and strings are declared before the link that points at them, so they outlive it.
 */
#include <gtest/gtest.h>

#include "DataModel/Links/LinksTestSupport.h"
#include "Vantry/AppEngine/Formula/CFunctionFormulaBuilder.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CMultipleCaptureCurveLink.h"
#include "Vantry/DataModel/Objects/CMultipleCaptureParamLink.h"
#include "Vantry/DataModel/Objects/CMultipleCaptureStringLink.h"
#include "Vantry/Math/TFunctionsOperation.h"
#include "Support/NonFinite.h"

#include <limits>
#include <memory>
#include <vector>

using namespace Vantry::DataModel::Objects;
using VantryTest::CNotificationCounter;
using VantryTest::CParamRecorder;
using VantryTest::SetUpRealParam;

namespace {


struct SRange
{
    double min;
    double max;
    double value;
};

// Params made on the heap, so that they keep their addresses.
std::vector<std::unique_ptr<CCaptureParam>> MakeParams(std::initializer_list<SRange> ranges)
{
    std::vector<std::unique_ptr<CCaptureParam>> params;
    for (const SRange& range : ranges)
    {
        params.push_back(std::make_unique<CCaptureParam>());
        SetUpRealParam(*params.back(), range.min, range.max, range.value);
    }
    return params;
}

// Each row gets a fresh link, so nothing carries over between combinations. The comparison names
// give 1 when each neighbouring pair in list order satisfies the comparison, otherwise 0. A single
// source has no pair to fail and gives 1, as the 4 under "<" does.
TEST(MultipleParamLinkTest, CombinesTheSourcesIntoEveryTarget)
{
    // In the normalised mean, 5 of 10 and 50 of 100 are both position 0.5, and half way from 20 to
    // 20000 is 20 + 0.5 * 19980 = 10010. Comparison targets start at 0.5, so that a result of 0 or
    // 1 shows up as a change.
    const struct
    {
        const char* mux;
        bool normalized;
        bool reverse;
        std::initializer_list<SRange> sources;
        SRange target;
        double expected;
    } rows[] = {
        {"max", false, false, {{0, 1, 0.2}, {0, 1, 0.7}}, {0, 1, 0}, 0.7},
        {"min", false, false, {{0, 1, 0.2}, {0, 1, 0.7}}, {0, 1, 0}, 0.2},
        {"mean", false, false, {{0, 10, 1}, {0, 10, 2}, {0, 10, 6}}, {0, 10, 0}, 3},
        {"mean", true, false, {{0, 10, 5}, {0, 10, 5}, {0, 100, 50}}, {20, 20000, 20}, 10010},
        {"-max", false, false, {{0, 1, 0.2}, {0, 1, 0.7}}, {-1, 1, 0}, -0.7},
        {"-min", false, false, {{0, 1, 0.2}, {0, 1, 0.7}}, {-1, 1, 0}, -0.2},
        {"-mean", false, false, {{0, 1, 0.2}, {0, 1, 0.6}}, {-1, 1, 0}, -0.4},
        {"<", false, false, {{0, 9, 1}, {0, 9, 2}, {0, 9, 3}}, {0, 1, 0.5}, 1},
        {"<", false, false, {{0, 9, 1}, {0, 9, 3}, {0, 9, 2}}, {0, 1, 0.5}, 0},
        {"<", false, false, {{0, 9, 2}, {0, 9, 2}}, {0, 1, 0.5}, 0},
        {"<", false, false, {{0, 9, 4}}, {0, 1, 0.5}, 1},
        {"<=", false, false, {{0, 9, 1}, {0, 9, 2}, {0, 9, 2}}, {0, 1, 0.5}, 1},
        {"<=", false, false, {{0, 9, 2}, {0, 9, 1}}, {0, 1, 0.5}, 0},
        {">", false, false, {{0, 9, 3}, {0, 9, 2}, {0, 9, 1}}, {0, 1, 0.5}, 1},
        {">", false, false, {{0, 9, 3}, {0, 9, 1}, {0, 9, 2}}, {0, 1, 0.5}, 0},
        {">=", false, false, {{0, 9, 3}, {0, 9, 3}, {0, 9, 1}}, {0, 1, 0.5}, 1},
        {">=", false, false, {{0, 9, 1}, {0, 9, 2}}, {0, 1, 0.5}, 0},
        {"=", false, false, {{0, 9, 2}, {0, 9, 2}, {0, 9, 2}}, {0, 1, 0.5}, 1},
        {"=", false, false, {{0, 9, 2}, {0, 9, 2}, {0, 9, 3}}, {0, 1, 0.5}, 0},
        {"=", false, false, {{0, 9, 7}}, {0, 1, 0.5}, 1},
        // Reversed without normalised mode: 1 - y, whatever the target's range.
        {"max", false, true, {{0, 1, 0.2}, {0, 1, 0.7}}, {0, 100, 50}, 0.3},
        {"max", true, true, {{0, 1, 0.2}, {0, 1, 0.7}}, {0, 100, 50}, 30},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.mux << " " << row.sources.size() << " sources, expected "
                                          << row.expected);
        auto sources = MakeParams(row.sources);
        auto targets = MakeParams({row.target});
        CMultipleCaptureParamLink link;
        // A missing function has to stop the test here, because a link with a null function writes
        // nothing and the failure would look like a wrong result.
        ASSERT_NE(nullptr, FindMuxFunction(row.mux));
        link.SetMuxFunction(FindMuxFunction(row.mux));
        link.SetNormalized(row.normalized);
        link.SetReverse(row.reverse);
        for (auto& pSource : sources)
            link.AddSource(pSource.get());
        link.AddTarget(targets[0].get());
        link.SetEnabled(true);
        EXPECT_NEAR(row.expected, targets[0]->GetValue(), 1e-9);
    }
}

// No function is set, so this also fixes the default, the maximum: 0.7 beats 0.2, then 0.9 beats
// 0.7.
TEST(MultipleParamLinkTest, FollowsSourceChanges)
{
    auto params = MakeParams({{0, 1, 0.2}, {0, 1, 0.7}, {0, 1, 0}});
    CMultipleCaptureParamLink link;
    link.AddSource(params[0].get());
    link.AddSource(params[1].get());
    link.AddTarget(params[2].get());
    link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(0.7, params[2]->GetValue());
    params[0]->SetValue(0.9);
    EXPECT_DOUBLE_EQ(0.9, params[2]->GetValue());

    link.SetEnabled(false);
    params[0]->SetValue(0.1);
    EXPECT_DOUBLE_EQ(0.9, params[2]->GetValue());
}

// The range 0.2 to 0.8 is applied in two ways. A full update looks at each target's present value,
// skipping the one at 0.5 and writing the one at 0.9. A source change looks at the source's new
// value: 0.9 writes nothing, 0.5 writes both targets.
TEST(MultipleParamLinkTest, ATriggerRangeLimitsWhatIsWritten)
{
    auto params = MakeParams({{0, 1, 0.1}, {0, 1, 0.1}, {0, 1, 0.5}, {0, 1, 0.9}});
    CCaptureParam& source = *params[0];
    CParamRecorder inRange(*params[2]);
    CParamRecorder outOfRange(*params[3]);
    CMultipleCaptureParamLink link;
    link.SetTriggerMin(0.2);
    link.SetTriggerMax(0.8);
    link.EnableTriggerMin(true);
    link.EnableTriggerMax(true);
    link.AddSource(params[0].get());
    link.AddSource(params[1].get());
    link.AddTarget(params[2].get());
    link.AddTarget(params[3].get());

    // A full update writes only the targets outside the range.
    link.SetEnabled(true);
    EXPECT_EQ(0, inRange.Writes());
    EXPECT_EQ(1, outOfRange.Writes());
    EXPECT_DOUBLE_EQ(0.1, params[3]->GetValue());

    source.SetValue(0.9);
    EXPECT_EQ(0, inRange.Writes() + outOfRange.Writes());
    source.SetValue(0.5);
    EXPECT_EQ(1, inRange.Writes());
    EXPECT_EQ(1, outOfRange.Writes());
    EXPECT_DOUBLE_EQ(0.5, params[3]->GetValue());

    // NaN bounds leave every source value out of range.
    link.SetTriggerMin(kNaN);
    // Comparisons with NaN are false, so 0.6 fails the lower bound. The zero count also covers the
    // setter above, which causes no write itself.
    source.SetValue(0.6);
    EXPECT_EQ(0, inRange.Writes() + outOfRange.Writes());
}

TEST(MultipleParamLinkTest, WithoutACombinationFunctionNothingIsWritten)
{
    auto params = MakeParams({{0, 1, 0.4}, {0, 1, 0}});
    CParamRecorder recorder(*params[1]);
    CMultipleCaptureParamLink link;
    link.SetMuxFunction(nullptr);
    link.AddSource(params[0].get());
    link.AddTarget(params[1].get());
    link.SetEnabled(true);
    params[0]->SetValue(0.6);
    EXPECT_EQ(0, recorder.Writes());
}

TEST(MultipleParamLinkTest, ATargetThatIsAlsoASourceIsNotWrittenByItsOwnChange)
{
    auto params = MakeParams({{0, 1, 0.2}, {0, 1, 0.4}, {0, 1, 0}});
    CParamRecorder selfRecorder(*params[0]);
    CMultipleCaptureParamLink link;
    link.SetMuxFunction(&MuxMean);
    link.AddSource(params[0].get());
    link.AddSource(params[1].get());
    link.AddTarget(params[0].get());
    link.AddTarget(params[2].get());
    link.SetEnabled(true);
    // Discards the writes made by enabling, so that the next count starts from zero.
    selfRecorder.Writes();

    params[0]->SetValue(0.6);
    EXPECT_EQ(1, selfRecorder.Writes());
    EXPECT_DOUBLE_EQ(0.6, params[0]->GetValue());
    EXPECT_DOUBLE_EQ(0.5, params[2]->GetValue());
}

// The link stays disabled throughout, so what is recorded comes from a setter. The formula acts
// before the reversal: 0.2 * 2 = 0.4, then 1 - 0.4 = 0.6. The other order would give 1.6, clamped
// to 1.
TEST(MultipleParamLinkTest, SettersUpdateOnlyAnEnabledLink)
{
    auto params = MakeParams({{0, 1, 0.2}, {0, 1, 0}});
    CParamRecorder recorder(*params[1]);
    CMultipleCaptureParamLink link;
    link.AddSource(params[0].get());
    link.AddTarget(params[1].get());
    link.SetReverse(true);
    EXPECT_EQ(0, recorder.Writes());
    // The formula is applied whether or not the link is enabled.
    link.SetFormula(CFunctionFormulaBuilder("x").Build("x*2"), true);
    EXPECT_EQ(1, recorder.Writes());
    EXPECT_DOUBLE_EQ(0.6, params[1]->GetValue());
}

// Param 0 is both source and target, param 1 only a source, params 2 and 3 only targets. The link
// is left disabled, so that each test chooses whether a gesture starts before or after enabling.
class MultipleLinkGestureTest : public ::testing::Test
{
protected:
    MultipleLinkGestureTest()
    {
        m_Link.AddSource(m_Params[0].get());
        m_Link.AddSource(m_Params[1].get());
        m_Link.AddTarget(m_Params[0].get());
        m_Link.AddTarget(m_Params[2].get());
        m_Link.AddTarget(m_Params[3].get());
    }

    // The recorder and the link refer to these params, so they must be declared first: members are
    // built in this order and destroyed in reverse.
    std::vector<std::unique_ptr<CCaptureParam>> m_Params = MakeParams({{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
    CParamRecorder m_Target{*m_Params[2]};
    CMultipleCaptureParamLink m_Link;
};

// Param 3 is already in a gesture of its own when the source's begin arrives. A single end from
// the source still closes it, so two begins do not need two ends.
TEST_F(MultipleLinkGestureTest, SourceGesturesArePassedOnToTheOtherTargets)
{
    m_Link.SetEnabled(true);
    m_Params[3]->BeginCapture();
    m_Params[0]->BeginCapture();
    EXPECT_EQ(1, m_Target.Begins());
    EXPECT_TRUE(m_Params[2]->IsCapturing());
    m_Params[0]->EndCapture();
    EXPECT_EQ(1, m_Target.Ends());
    EXPECT_FALSE(m_Params[2]->IsCapturing());
    EXPECT_FALSE(m_Params[3]->IsCapturing());
}

// The gesture starts before the link is enabled, so enabling has to look at the sources' current
// state. One capturing source out of two is enough.
TEST_F(MultipleLinkGestureTest, EnablingDuringAGestureBeginsItOnTheTargets)
{
    m_Params[1]->BeginCapture();
    m_Link.SetEnabled(true);
    EXPECT_TRUE(m_Params[2]->IsCapturing());
    EXPECT_TRUE(m_Params[3]->IsCapturing());
}

// Param 2 begins its own gesture, so with forwarding off the link did not start it, yet disabling
// ends it in both rounds.
TEST_F(MultipleLinkGestureTest, DisablingDuringAGestureEndsItOnTheTargets)
{
    for (const bool forward : {true, false})
    {
        SCOPED_TRACE(forward);
        m_Link.SetCaptureForwarding(forward);
        m_Link.SetEnabled(true);
        m_Params[2]->BeginCapture();
        m_Params[1]->BeginCapture();
        m_Params[0]->BeginCapture();
        m_Link.SetEnabled(false);
        EXPECT_FALSE(m_Params[2]->IsCapturing());
        // A target that is itself a source keeps its own gesture.
        EXPECT_TRUE(m_Params[0]->IsCapturing());
        EXPECT_TRUE(m_Params[1]->IsCapturing());
        // Leaves the sources idle, or enabling in the next round would find a gesture already
        // running.
        m_Params[0]->EndCapture();
        m_Params[1]->EndCapture();
    }
}

// While paused, the link passes on neither the end of the gesture nor the new value. Resuming has
// to compare the states again, or the target's gesture would stay open.
TEST(MultipleLinkPauseTest, ResumingEndsAGestureThatEndedWhilePaused)
{
    auto params = MakeParams({{0, 1, 0}, {0, 1, 0}});
    CMultipleCaptureParamLink link;
    link.AddSource(params[0].get());
    link.AddTarget(params[1].get());
    link.SetEnabled(true);
    CNotificationCounter enableChanged(link.GetEnableChangedEvent());
    params[0]->BeginCapture();
    link.Pause(true);
    params[0]->EndCapture();
    params[0]->SetValue(0.4);
    EXPECT_TRUE(params[1]->IsCapturing());
    EXPECT_DOUBLE_EQ(0, params[1]->GetValue());

    link.Pause(false);
    EXPECT_FALSE(params[1]->IsCapturing());
    EXPECT_DOUBLE_EQ(0.4, params[1]->GetValue());
    EXPECT_EQ(2, enableChanged.Take());
}

// The nulls go in first, so the count of 1 proves they were not stored. Members added to an
// enabled link take effect at once, without enabling it again.
TEST(MultipleLinkMembersTest, NullMembersAreIgnoredAndDisconnectEmptiesTheLists)
{
    auto params = MakeParams({{0, 1, 0.3}, {0, 1, 0}});
    CMultipleCaptureParamLink link;
    link.AddSource(nullptr);
    link.AddTarget(nullptr);
    link.SetEnabled(true);
    link.AddSource(params[0].get());
    link.AddTarget(params[1].get());
    EXPECT_DOUBLE_EQ(0.3, params[1]->GetValue());
    EXPECT_EQ(1, link.GetSourcesCount());

    link.Disconnect();
    EXPECT_EQ(0, link.GetSourcesCount());
    EXPECT_EQ(0, link.GetTargetsCount());
    EXPECT_TRUE(link.IsEnabled());
    params[0]->SetValue(0.8);
    EXPECT_DOUBLE_EQ(0.3, params[1]->GetValue());
}

// By default the curves are added: at 2, x*x gives 4 and the constant brings it to 7. The
// difference is first minus second, 4 - 3 = 1, where a swapped order would give -1.
TEST(MultipleCurveLinkTest, CombinesTheCurvesInListOrder)
{
    CCaptureCurve f(CFunctionFormulaBuilder("x").Build("x*x"), true);
    CCaptureCurve g(CFunctionFormulaBuilder("x").Build("3"), true);
    CCaptureCurve target;
    CMultipleCaptureCurveLink link;
    link.SetEnabled(true);
    link.AddTarget(&target);
    link.AddSource(&f);
    EXPECT_DOUBLE_EQ(4, target.GetValue().GetValue(2));
    link.AddSource(&g);
    EXPECT_DOUBLE_EQ(7, target.GetValue().GetValue(2));

    const Vantry::Math::TFunctionsOperation<&Vantry::Math::FunctionsLibrary::Difference> difference;
    link.SetOperation(difference);
    EXPECT_DOUBLE_EQ(1, target.GetValue().GetValue(2));
    EXPECT_EQ(0, link.GetOperation().GetCount());

    const std::unique_ptr<Vantry::Math::IFunction> identity(CFunctionFormulaBuilder("x").Build("x"));
    g.SetValue(*identity);
    EXPECT_DOUBLE_EQ(2, target.GetValue().GetValue(2));
}

// The separator goes between texts, so a single source gives just its own text. A null separator
// joins the texts directly.
TEST(MultipleStringLinkTest, JoinsTheTextsWithTheSeparator)
{
    CCaptureString a("a");
    CCaptureString b("b");
    CCaptureString c("c");
    CCaptureString target;
    CMultipleCaptureStringLink link;
    link.SetSeparator(", ");
    link.AddSource(&a);
    link.AddTarget(&target);
    link.SetEnabled(true);
    EXPECT_STREQ("a", target.GetValue());
    link.AddSource(&b);
    link.AddSource(&c);
    EXPECT_STREQ("a, b, c", target.GetValue());

    link.SetSeparator("/");
    EXPECT_STREQ("a/b/c", target.GetValue());
    link.SetSeparator(nullptr);
    EXPECT_STREQ("abc", target.GetValue());
    b.SetValue("B");
    EXPECT_STREQ("aBc", target.GetValue());
}

} // namespace

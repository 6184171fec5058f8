/*
 * Checks the viewers that place a curve or surface on configurable axes. A position is turned into
 * a value by the input axis, the function is evaluated there, and the result is turned back into a
 * position by the output axis: y for a curve, z for a surface. The tests compare worked positions,
 * batch calls against single ones, kept x values against fresh ones, and the events relayed from
 * the model and the axes. A viewer only refers to its model object, so the curves and surfaces are
 * declared before the viewers and outlive them.
 */
#include <gtest/gtest.h>

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/DescriptionTestSupport.h"
#include "DataModel/FunctionTestSupport.h"
#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/DataModel/Controls/CSurfaceViewer.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/Math/CFunctionMTRefCountProxy.h"
#include "Vantry/Math/TLUTFunction.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace Vantry::DataModel::Controls;
using namespace Vantry::DataModel::Objects;
using VantryTest::CNotificationCounter;
using VantryTest::CPlane;
using VantryTest::CSlope;
using VantryTest::MakeParamInfo;

namespace {

// A curve y = slope × x over x 0..1 and y 0..2.
void SetUpCurve(CCaptureCurve& curve)
{
    curve.GetDescription().SetXInfo(MakeParamInfo(eParamTypeReal, 0, 1));
    // The y default is 0.5, which lies at position 0.25 of 0..2. It is not zero, so falling back
    // to it would be visible.
    curve.GetDescription().SetYInfo(MakeParamInfo(eParamTypeReal, 0, 2, 0.5));
}

TEST(CurveViewerTest, WithoutCurveNothingIsCapturedAndPositionsAreZero)
{
    // A viewer may exist with nothing connected: it reports null for its model and 0 for positions
    // instead of failing.
    const CCurveViewer viewer;
    EXPECT_FALSE(viewer.IsCapturing());
    EXPECT_EQ(viewer.GetCurve(), nullptr);
    EXPECT_EQ(viewer.GetPositionAt(false, 0.3), 0);
    const CSurfaceViewer surfaceViewer;
    EXPECT_FALSE(surfaceViewer.IsCapturing());
    EXPECT_EQ(surfaceViewer.GetSurface(), nullptr);
    EXPECT_EQ(surfaceViewer.GetPositionAt(false, 0.3, 0.4), 0);
}

TEST(CurveViewerTest, PositionsOfTheCurveOnTheYAxis)
{
    // The true argument hands the slope to the curve, which deletes it.
    CCaptureCurve curve(new CSlope(2), true);
    SetUpCurve(curve);
    CCurveViewer viewer(&curve);
    EXPECT_EQ(viewer.GetCurve(), &curve);
    // Position 0.25 is x = 0.25, the slope gives y = 0.5, and 0.5 on 0..2 is position 0.25.
    // Reversing the axis gives 1 - 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(viewer.GetPositionAt(true, 0.25), 0.25);
    viewer.GetYConfig().SetReverse(true);
    EXPECT_DOUBLE_EQ(viewer.GetPositionAt(true, 0.25), 0.75);
    viewer.GetYConfig().SetReverse(false);
    // The x axis maps positions beyond its range; the y axis clamps only when asked.
    const struct
    {
        // Clamping applies to the result only. Position 1.5 gives y = 3, which is 1.5 on 0..2 and
        // becomes 1 when clamped; -0.5 gives y = -1, so -0.5 or 0.
        bool clamp;
        double x;
        double expected;
    } rows[] = {{false, 1.5, 1.5}, {true, 1.5, 1}, {false, -0.5, -0.5}, {true, -0.5, 0}};
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(viewer.GetPositionAt(row.clamp, row.x), row.expected) << row.x << " " << row.clamp;
    // Disconnected: the y axis's default position, which it no longer knows.
    viewer.Disconnect();
    // The default 0.5 would lie at 0.25, so 0 shows that the axis has lost its description
    // together with the curve.
    EXPECT_EQ(viewer.GetPositionAt(false, 0.25), 0);
    EXPECT_EQ(viewer.GetXConfig().GetParamInfo(), nullptr);
}

// A spline table over 20 Hz - 20 kHz behind a shared proxy, levels in dB.
CCaptureCurve* NewCurveViewerSpectrum()
{
    // The table passes to the proxy and the proxy to the curve, so deleting the curve is all a
    // caller has to do.
    auto* pTable = new Vantry::Math::CDoubleSplineLUTFunction();
    // The table needs its size before the loop can fill entries 0 to 511.
    pTable->GetTable().SetCount(512);
    pTable->GetTable().SetRange(20.0, 20000.0);
    // Two sines of amplitude 40 and 5 around -60 stay between -105 and -15, inside the y range of
    // -120..6.
    for (int k = 0; k < 512; ++k)
        pTable->GetTable().SetAt(k, -60.0 + 40.0 * std::sin(k * 0.05) + 5.0 * std::sin(k * 0.37));
    auto* pCurve = new CCaptureCurve(new Vantry::Math::CFunctionMTRefCountProxy(pTable), true);
    pCurve->GetDescription().SetXInfo(MakeParamInfo(eParamTypeReal, 20.0, 20000.0, 1000.0));
    pCurve->GetDescription().SetYInfo(MakeParamInfo(eParamTypeReal, -120.0, 6.0, -120.0));
    // The caller owns the curve; both tests that use it put it into a unique_ptr.
    return pCurve;
}

// The batch calls give what the call per point gives, bit for bit, on every axis setting.
TEST(CurveViewerTest, BatchPositionsEqualThePositionsOfEachPoint)
{
    // Each row chooses the function and then adjusts the axes, so that the batch path is compared
    // under linear, logarithmic, stepped, reversed, zoomed and curved mappings.
    const struct
    {
        const char* name;
        bool spectrum;
        std::function<void(CCurveViewer&)> configure;
    } cases[] = {
        {"linear axes", false, [](CCurveViewer&) {}},
        {"log x axis", true, [](CCurveViewer& viewer) { viewer.GetXConfig().SetExponential(true); }},
        {"linear x over a spectrum", true, [](CCurveViewer&) {}},
        {"reversed y in steps", false,
         [](CCurveViewer& viewer) {
             viewer.GetYConfig().SetReverse(true);
             viewer.GetYConfig().SetStepsCount(7);
         }},
        {"zoomed, curved x", true,
         [](CCurveViewer& viewer) {
             viewer.GetXConfig().SetResponseCurve(Vantry::Math::eParamValueCurveLog2);
             viewer.GetYConfig().SetZoom(2.0);
             viewer.GetYConfig().SetZoomOffset(0.25);
         }},
        {"log y axis", false, [](CCurveViewer& viewer) { viewer.GetYConfig().SetExponential(true); }},
    };
    std::vector<double> positions;
    // 141 positions from -0.2 to 1.2, so that points beyond both ends of the axis are covered as
    // well.
    for (int i = 0; i <= 140; ++i)
        positions.push_back(-0.2 + i * 0.01);
    const int count = static_cast<int>(positions.size());
    for (const auto& c : cases)
    {
        std::unique_ptr<CCaptureCurve> pCurve;
        if (c.spectrum)
            pCurve.reset(NewCurveViewerSpectrum());
        else
        {
            // Slope 2 over x 0.5..4 gives y 1..8, exactly the y range and positive throughout, as
            // a log axis needs. Position -0.2 gives x = -0.2 and y = -0.4, where the logarithm is
            // not a number.
            pCurve = std::make_unique<CCaptureCurve>(new CSlope(2), true);
            pCurve->GetDescription().SetXInfo(MakeParamInfo(eParamTypeReal, 0.5, 4));
            pCurve->GetDescription().SetYInfo(MakeParamInfo(eParamTypeReal, 1, 8, 2));
        }
        CCurveViewer viewer(pCurve.get());
        c.configure(viewer);
        for (bool clamp : {false, true})
        {
            std::vector<double> batch(positions.size());
            // Three routes to the same result: one batch call, a call for the x values followed by
            // one that takes them, and a batch call that writes over its own input.
            viewer.GetPositionsAt(clamp, positions.data(), batch.data(), count);
            std::vector<double> xValues(positions.size());
            viewer.GetXValuesAt(positions.data(), xValues.data(), count);
            std::vector<double> shared(positions.size());
            viewer.GetPositionsOfXValues(clamp, xValues.data(), shared.data(), count);
            // Starts as a copy, because the call overwrites it and the original positions are
            // still needed for the comparison.
            std::vector<double> inPlace = positions;
            viewer.GetPositionsAt(clamp, inPlace.data(), inPlace.data(), count);
            for (int i = 0; i < count; ++i)
            {
                const double single = viewer.GetPositionAt(clamp, positions[static_cast<size_t>(i)]);
                const auto index = static_cast<size_t>(i);
                // Not a number (the log of a negative value) is expected as not a number.
                const auto same = [single](double value) {
                    // Not a number never equals itself, so that case needs its own test. Otherwise
                    // the match is exact, without a tolerance.
                    return value == single || (std::isnan(value) && std::isnan(single));
                };
                EXPECT_TRUE(same(batch[index])) << c.name << " clamp " << clamp << " at " << positions[index];
                EXPECT_TRUE(same(shared[index])) << c.name << " clamp " << clamp << " at " << positions[index];
                EXPECT_TRUE(same(inPlace[index])) << c.name << " clamp " << clamp << " at " << positions[index];
            }
        }
    }
    CCurveViewer empty;
    // Filled with 5 so that entries left unwritten would show; a viewer without a curve must still
    // fill the output.
    double out[2] = {5, 5};
    const double in[2] = {0.1, 0.9};
    empty.GetPositionsAt(false, in, out, 2);
    EXPECT_EQ(out[0], empty.GetPositionAt(false, 0.1));
    EXPECT_EQ(out[1], empty.GetPositionAt(false, 0.9));
}

// The x values kept between calls follow every change of the x mapping and of the
// positions asked for.
TEST(CurveViewerTest, KeptXValuesFollowTheMapping)
{
    std::unique_ptr<CCaptureCurve> pCurve(NewCurveViewerSpectrum());
    CCurveViewer viewer(pCurve.get());
    std::vector<double> positions{0.0, 0.25, 0.5, 1.0};
    // Compares what the viewer returns with a direct conversion by its x axis. The positions are
    // captured by reference, so edits made by the table below are seen here.
    const auto expectFresh = [&](const char* step) {
        std::vector<double> kept(positions.size());
        viewer.GetXValuesAt(positions.data(), kept.data(), static_cast<int>(positions.size()));
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_EQ(kept[i], viewer.GetXConfig().PositionToValue(positions[i])) << step << " at " << i;
    };
    expectFresh("first");
    // The same request again, with nothing changed in between, so values kept from the first call
    // have to be right as well.
    expectFresh("again");
    // The changes add up: each acts on the state the earlier ones left. Every row alters one input
    // of the mapping or the request, so a stale value shows under that row's name.
    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"exponential", [&] { viewer.GetXConfig().SetExponential(true); }},
        {"zoom", [&] { viewer.GetXConfig().SetZoom(2.0); }},
        {"zoom offset", [&] { viewer.GetXConfig().SetZoomOffset(0.3); }},
        {"reverse", [&] { viewer.GetXConfig().SetReverse(true); }},
        {"steps", [&] { viewer.GetXConfig().SetStepsCount(5); }},
        {"response curve", [&] { viewer.GetXConfig().SetResponseCurve(Vantry::Math::eParamValueCurveLog2); }},
        {"range", [&] { pCurve->GetDescription().SetXInfo(MakeParamInfo(eParamTypeReal, 40.0, 10000.0, 1000.0)); }},
        {"integer type", [&] { pCurve->GetDescription().SetXInfo(MakeParamInfo(eParamTypeInteger, 40.0, 10000.0, 1000.0)); }},
        {"positions", [&] { positions[1] = 0.125; }},
        {"count", [&] { positions.pop_back(); }},
    };
    for (const auto& c : changes)
    {
        // The change comes right after a call that may have kept its values, which is the moment
        // at which stale ones would be returned.
        c.change();
        expectFresh(c.name);
    }
}

TEST(CurveViewerTest, RelaysTheCurveAndItsConfigurations)
{
    CCaptureCurve curve(new CSlope(2), true);
    SetUpCurve(curve);
    CCurveViewer viewer;
    // The counters are attached before Connect, so the notifications that connecting itself causes
    // are counted.
    CNotificationCounter changed(viewer.GetChangedEvent());
    CNotificationCounter config(viewer.GetConfigChangedEvent());
    CNotificationCounter zoom(viewer.GetZoomChangedEvent());
    CNotificationCounter begin(viewer.GetBeginCaptureEvent());
    CNotificationCounter end(viewer.GetEndCaptureEvent());
    viewer.Connect(curve);
    // One per axis description, then one more.
    EXPECT_EQ(changed.Take(), 3);
    EXPECT_EQ(config.Take(), 2);
    // Connecting the same curve again is allowed. Its notifications are drained so that the counts
    // below start from zero.
    viewer.Connect(curve);
    changed.Take();
    config.Take();

    // A single event from the curve reaches the viewer's listeners once, which also shows that the
    // second Connect did not double the subscription.
    curve.SetValue(CSlope(3));
    EXPECT_EQ(changed.Take(), 1);
    curve.BeginCapture();
    EXPECT_TRUE(viewer.IsCapturing());
    curve.EndCapture();
    EXPECT_EQ(begin.Take(), 1);
    EXPECT_EQ(end.Take(), 1);

    viewer.SetVertical(true);
    // Setting the value it already has fires nothing, hence one event for two calls.
    viewer.SetVertical(true);
    EXPECT_TRUE(viewer.IsVertical());
    EXPECT_EQ(config.Take(), 1);
    EXPECT_EQ(changed.Take(), 1);

    // A zoom change is reported on three events, once each: zoom, configuration and changed.
    viewer.GetXConfig().SetZoom(2);
    EXPECT_EQ(zoom.Take(), 1);
    EXPECT_EQ(config.Take(), 1);
    EXPECT_EQ(changed.Take(), 1);
    curve.GetDescription().SetYInfo(MakeParamInfo(eParamTypeReal, 0, 4));
    EXPECT_EQ(changed.Take(), 1);

    viewer.Disconnect();
    // Drains whatever disconnecting fired, so that the zero below speaks only of the curve's later
    // activity.
    changed.Take();
    curve.SetValue(CSlope(4));
    // The curve is left in a gesture on purpose: the viewer must neither relay it nor report
    // itself as capturing.
    curve.BeginCapture();
    EXPECT_EQ(changed.Take(), 0);
    EXPECT_EQ(begin.Take(), 0);
    EXPECT_FALSE(viewer.IsCapturing());
}

TEST(CurveViewerTest, ResetStepsCountOnEveryAxis)
{
    CCaptureCurve curve(new CSlope(1), true);
    curve.GetDescription().SetXInfo(MakeParamInfo(eParamTypeInteger, 0, 4));
    curve.GetDescription().SetYInfo(MakeParamInfo(eParamTypeReal, 0, 1));
    CCurveViewer viewer(&curve);
    // Both counts are set away from what the types call for, so the reset has something to undo.
    viewer.GetXConfig().SetStepsCount(2);
    viewer.GetYConfig().SetStepsCount(7);
    viewer.ResetStepsCount();
    // An integer axis over 0..4 has five values and so five steps; the real axis goes back to -1.
    EXPECT_EQ(viewer.GetXConfig().GetStepsCount(), 5);
    EXPECT_EQ(viewer.GetYConfig().GetStepsCount(), -1);
}

TEST(SurfaceViewerTest, EvaluatesTheSurfaceThroughThreeAxes)
{
    CCaptureSurface surface(new CPlane(), true);
    surface.GetDescription().SetXInfo(MakeParamInfo(eParamTypeReal, 0, 10));
    surface.GetDescription().SetYInfo(MakeParamInfo(eParamTypeReal, 0, 1));
    surface.GetDescription().SetZInfo(MakeParamInfo(eParamTypeReal, 0, 20));
    CSurfaceViewer viewer;
    CNotificationCounter changed(viewer.GetChangedEvent());
    CNotificationCounter config(viewer.GetConfigChangedEvent());
    viewer.Connect(surface);
    // One per axis description, no extra one.
    EXPECT_EQ(changed.Take(), 3);
    EXPECT_EQ(config.Take(), 3);
    // x = 4, y = 0.5: z = 9.
    EXPECT_DOUBLE_EQ(viewer.GetPositionAt(true, 0.4, 0.5), 0.45);
    viewer.GetZConfig().SetReverse(true);
    EXPECT_DOUBLE_EQ(viewer.GetPositionAt(true, 0.4, 0.5), 0.55);
    // Position 3 lies outside the y axis. An unclamped -1 on the reversed axis stands for z = 40,
    // since 40 / 20 = 2 and 1 - 2 = -1; clamped, it stops at 0.
    EXPECT_DOUBLE_EQ(viewer.GetPositionAt(false, 1, 3), -1);
    EXPECT_DOUBLE_EQ(viewer.GetPositionAt(true, 1, 3), 0);
    // Three steps allow the y positions 0, 0.5 and 1, so 0.3 moves to 0.5. The result 0.75 is z =
    // 5: 5 / 20 = 0.25, reversed.
    viewer.GetYConfig().SetStepsCount(3);
    EXPECT_DOUBLE_EQ(viewer.GetPositionAt(false, 0, 0.3), 0.75);
    changed.Take();
    // An equal plane in a new object is still a change, and the viewer passes it on once.
    surface.SetValue(CPlane());
    EXPECT_EQ(changed.Take(), 1);
    viewer.Disconnect();
    // With no surface the position is 0, although the z axis was reversed before.
    EXPECT_EQ(viewer.GetPositionAt(true, 0.4, 0.5), 0);
    EXPECT_EQ(viewer.GetZConfig().GetParamInfo(), nullptr);
}

} // namespace

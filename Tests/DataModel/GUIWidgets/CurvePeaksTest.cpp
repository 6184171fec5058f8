// The curve graph over lookup-table curves: each sample draws the curve's largest value over the
// x interval it stands for, so narrow peaks keep their height at any table density.

#include "DataModel/GUIWidgets/CurveWidgetsTestSupport.h"
#include "Graphics/RecordingDrawSurface.h"
#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/CCurveGraphics.h"
#include "Vantry/DataModel/Objects/CLogPositionMapper.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/CFunctionMTRefCountProxy.h"
#include "Vantry/Math/CFunctionsCombination.h"
#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Math/TLUTFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Vantry;
using DataModel::GUIWidgets::CCurveGraphics;
using GraphicsTest::RecordingDrawSurface;
using Math::CDoubleSplineLUTFunction;

namespace {

constexpr int kPeaksWidth = 640;
constexpr int kPeaksHeight = 241;
constexpr double kFloorDb = -120.0;
constexpr double kHalfRate = 24000.0;

// A spectrum of fftSize / 2 + 1 bins at the floor with one narrow peak: peakDb at the bin
// that lies at peakHz (the table's range is shifted by less than half a bin to put it
// there), 8 dB lower one bin aside and 40 dB lower two bins aside.
CDoubleSplineLUTFunction* NewSpectrum(int fftSize, double peakHz, double peakDb)
{
    auto* pSpectrum = new CDoubleSplineLUTFunction();
    auto& table = pSpectrum->GetTable();
    const int count = fftSize / 2 + 1;
    const double bin = kHalfRate / (count - 1);
    const int peak = static_cast<int>(std::lround(peakHz / bin));
    table.SetCount(count);
    table.SetRange(peakHz - peak * bin, peakHz - peak * bin + kHalfRate);
    for (int k = 0; k < count; ++k)
    {
        const int d = std::abs(k - peak);
        table.SetAt(k, d == 0 ? peakDb : d == 1 ? peakDb - 8 : d == 2 ? std::max(peakDb - 40, kFloorDb) : kFloorDb);
    }
    return pSpectrum;
}

// A table of the given values, evenly over [minHz, maxHz].
CDoubleSplineLUTFunction* NewTable(double minHz, double maxHz, const std::vector<double>& values)
{
    auto* pTable = new CDoubleSplineLUTFunction();
    pTable->GetTable().SetCount(static_cast<int>(values.size()));
    pTable->GetTable().SetRange(minHz, maxHz);
    for (size_t k = 0; k < values.size(); ++k)
        pTable->GetTable().SetAt(static_cast<int>(k), values[k]);
    return pTable;
}

// The position of a frequency on the graph's axis, 10 Hz .. 22 kHz logarithmic, in pixels.
double PixelOf(double hz)
{
    return std::log(hz / 10.0) / std::log(22000.0 / 10.0) * (kPeaksWidth - 1);
}

double HzOfPixel(double pixel)
{
    return 10.0 * std::pow(22000.0 / 10.0, pixel / (kPeaksWidth - 1));
}

using SDrawnPoint = CurveWidgetsTest::SPathPoint;

// A graph of a curve in dB over frequency as the analyser's editor shows it, drawn as a path.
struct SSpectrumGraph
{
    explicit SSpectrumGraph(Math::IFunction* pCurve)
        : curve(pCurve, true), viewer(&curve), graphics(viewer), image(kPeaksWidth, kPeaksHeight),
          recorder(*image.surface)
    {
        curve.GetDescription().SetXInfo(DataModel::Objects::CParamInfo(2, "Frequency", "Hz", nullptr, nullptr, 10,
            22000, 10, new DataModel::Objects::CLogPositionMapper(2, 10, 22000)));
        curve.GetDescription().SetYInfo(
            DataModel::Objects::CParamInfo(2, "Gain", "dB", nullptr, nullptr, kFloorDb, 0, kFloorDb));
        viewer.ConnectCurve(&curve);
        graphics.SetSize(Core::C2DSize(kPeaksWidth, kPeaksHeight));
        graphics.SetSpansAllowed(false);
    }

    // The points of the path's MoveTo and LineTo calls.
    std::vector<SDrawnPoint> Draw()
    {
        recorder.calls.clear();
        graphics.Draw(recorder);
        return CurveWidgetsTest::PathPoints(recorder);
    }

    // The highest drawn point, its y in dB.
    SDrawnPoint Top()
    {
        const std::vector<SDrawnPoint> points = Draw();
        SDrawnPoint top{0, -std::numeric_limits<double>::infinity()};
        for (const SDrawnPoint& p : points)
            if (p.y > top.y)
                top = p;
        top.y = top.y / (kPeaksHeight - 1) * -kFloorDb + kFloorDb;
        return top;
    }

    DataModel::Objects::CCaptureCurve curve;
    DataModel::Controls::CCurveViewer viewer;
    CCurveGraphics graphics;
    CurveWidgetsTest::SImage image;
    RecordingDrawSurface recorder;
};

const Math::IBinaryFunction& MaxOfTwo()
{
    return Math::TBinaryFunction<&Math::FunctionsLibrary::Max>::GetInstance();
}

const Math::IBinaryFunction& AverageOfTwo()
{
    return Math::TBinaryFunction<&Math::FunctionsLibrary::Average>::GetInstance();
}

} // namespace

TEST(CurvePeaksTest, ANarrowPeakBetweenTwoColumnsIsDrawnAtItsHeight)
{
    // The curves the editor shows: a spectrum, the Max of two spectra shared through proxies
    // as the analyser publishes them, their Average, and the Max of a spectrum and a formula.
    enum EKind
    {
        kSpectrum,
        kMax,
        kAverage,
        kMaxWithFormula,
    };
    const double peakDb = -12.0;
    for (int fftSize : {2048, 16384})
        for (double hz : {500.0, 1000.0, 3000.0, 10000.0, 12000.0, 15000.0, 18000.0})
            for (EKind kind : {kSpectrum, kMax, kAverage, kMaxWithFormula})
                for (auto style : {CCurveGraphics::kCurve, CCurveGraphics::kBarGraph, CCurveGraphics::kFilled})
                {
                    // The tone halfway between the two columns around hz.
                    const double pixel = std::floor(PixelOf(hz)) + 0.5;
                    const double toneHz = HzOfPixel(pixel);
                    SCOPED_TRACE(std::to_string(fftSize) + " points, " + std::to_string(toneHz) + " Hz, kind " +
                                 std::to_string(kind) + ", style " + std::to_string(style));
                    Math::IFunction* pCurve = NewSpectrum(fftSize, toneHz, peakDb);
                    double expected = peakDb;
                    if (kind != kSpectrum)
                    {
                        Math::IFunction* pOther = kind == kMaxWithFormula
                                                      ? static_cast<Math::IFunction*>(new Math::CConstantFunction(-50))
                                                      : NewSpectrum(fftSize, 700.0, -30.0);
                        if (kind == kMax)
                        {
                            pCurve = new Math::CFunctionMTRefCountProxy(pCurve);
                            pOther = new Math::CFunctionMTRefCountProxy(pOther);
                        }
                        if (kind == kAverage)
                            expected = (peakDb + kFloorDb) / 2;
                        pCurve = new Math::CFunctionsCombination(
                            pCurve, pOther, kind == kAverage ? AverageOfTwo().Clone() : MaxOfTwo().Clone(), 1);
                    }
                    SSpectrumGraph graph(pCurve);
                    graph.graphics.SetGraphStyle(style);
                    const SDrawnPoint top = graph.Top();
                    EXPECT_NEAR(top.y, expected, 1.5);
                    EXPECT_NEAR(top.x, pixel, 0.5 + 1e-9);
                }
}

TEST(CurvePeaksTest, SampleRatesAndSteppedAxesTakeTheLargestValueOfEachSample)
{
    // Each sample stands for the x interval from the midpoints with its neighbours: a rate
    // of 4 gives quarter-pixel intervals, 0.5 two-pixel intervals, a stepped axis intervals
    // one step wide.
    struct
    {
        float rate;
        int positions;
    } rows[] = {{4, -1}, {0.5f, -1}, {1, 101}, {1, 2000}};
    for (const auto& row : rows)
        for (double hz : {3000.0, 12000.0})
        {
            SCOPED_TRACE(std::to_string(row.rate) + " per pixel, positions " + std::to_string(row.positions) + ", " +
                         std::to_string(hz) + " Hz");
            SSpectrumGraph graph(NewSpectrum(16384, HzOfPixel(std::floor(PixelOf(hz)) + 0.37), -6.0));
            graph.graphics.SetSampleRate(row.rate);
            graph.viewer.GetXConfig().SetStepsCount(row.positions);
            EXPECT_NEAR(graph.Top().y, -6.0, 1e-9);
        }
}

TEST(CurvePeaksTest, TheHitTestKeepsThePointValue)
{
    const double pixel = std::floor(PixelOf(12000)) + 0.5;
    SSpectrumGraph graph(NewSpectrum(2048, HzOfPixel(pixel), -12.0));
    const SDrawnPoint top = graph.Top();
    const int column = static_cast<int>(top.x);
    const double pointPosition = graph.viewer.GetPositionAt(false, column / static_cast<double>(kPeaksWidth - 1));
    const int drawnRow = static_cast<int>((top.y - kFloorDb) / -kFloorDb * (kPeaksHeight - 1));
    const int pointRow = static_cast<int>(std::lround((kPeaksHeight - 1) * (1 - pointPosition)));
    ASSERT_GT(pointRow - (kPeaksHeight - 1 - drawnRow), 10); // the point value lies well below the drawn top
    EXPECT_TRUE(graph.graphics.HitTest(Core::C2DPoint(column, pointRow)));
    EXPECT_FALSE(graph.graphics.HitTest(Core::C2DPoint(column, kPeaksHeight - 1 - drawnRow)));
}

TEST(CurvePeaksTest, TablesThatCannotBeDrawnOrDoNotSpanThePlot)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double extent = kPeaksHeight - 1;
    struct
    {
        const char* name;
        double minHz, maxHz;
        std::vector<double> values;
        double top;    // the highest drawn ordinate
        double bottom; // the lowest
    } rows[] = {
        // 5 points over 1..2 kHz: one value per many columns, the plot's ends outside the table.
        {"one value per many columns", 1000, 2000, {-60, -30, -60, -60, -60}, extent * 0.75, extent * 0.5},
        {"not a number among values", 1000, 2000, {-60, nan, -30, nan, -60}, extent * 0.75, -extent},
        {"+inf", 1000, 2000, {-60, -60, inf, -60, -60}, 2 * extent, -extent},
        {"-inf everywhere", 0, 24000, {-inf, -inf, -inf}, -extent, -extent},
        {"not a number everywhere", 0, 24000, {nan, nan}, -extent, -extent},
        {"a table outside the plot", 30000, 40000, {-30, -60}, extent * 0.75, extent * 0.75},
        {"one point", 1000, 1000, {-90}, extent * 0.25, extent * 0.25},
        {"no point", 1000, 2000, {}, extent, extent},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        SSpectrumGraph graph(NewTable(row.minHz, row.maxHz, row.values));
        const std::vector<SDrawnPoint> points = graph.Draw();
        ASSERT_EQ(points.size(), static_cast<size_t>(kPeaksWidth));
        double top = -inf, bottom = inf;
        for (const SDrawnPoint& p : points)
        {
            top = std::max(top, p.y);
            bottom = std::min(bottom, p.y);
        }
        EXPECT_NEAR(top, row.top, 1e-9);
        EXPECT_NEAR(bottom, row.bottom, 1e-9);
    }

    // Many values per column: 200001 points, one of them at -3 dB.
    std::vector<double> dense(200001, kFloorDb);
    dense[123457] = -3;
    SSpectrumGraph graph(NewTable(0, kHalfRate, dense));
    EXPECT_NEAR(graph.Top().y, -3, 1e-9);
}

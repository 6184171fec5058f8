#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include <cmath>
#include <memory>
#include <vector>

#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/Math/CFunctionMTRefCountProxy.h"
#include "Vantry/Math/TLUTFunction.h"

// One frame of the spectrum graph: 12 curves drawn at 2,000 x positions each (items are
// frames). Each curve is a reference-counted proxy over a 4,096-point constrained-spline
// table over 20 Hz - 20 kHz; the x axis is log-scaled over that range, the y axis a real dB
// range. Beside it the same mapping and lookups written out directly, as the baseline.

using TestSupport::g_nAllocations;

namespace {

using namespace Vantry::DataModel;
using namespace Vantry::Math;

constexpr int kCurves = 12;
constexpr int kPoints = 2000;
constexpr int kTablePoints = 4096;
constexpr double kMinFrequency = 20.0;
constexpr double kMaxFrequency = 20000.0;
constexpr double kMinDecibels = -120.0;
constexpr double kMaxDecibels = 6.0;

CDoubleSplineLUTFunction* MakeSpectrum(int curve)
{
    auto* pFunction = new CDoubleSplineLUTFunction();
    auto& table = pFunction->GetTable();
    table.SetCount(kTablePoints);
    table.SetRange(kMinFrequency, kMaxFrequency);
    for (int k = 0; k < kTablePoints; ++k)
        table.SetAt(k, -60.0 + 40.0 * std::sin(k * 0.01 + curve) + 5.0 * std::sin(k * 0.37));
    return pFunction;
}

// The curve objects of the model, each with its x (Hz) and y (dB) axis descriptions.
struct SSpectra
{
    SSpectra()
    {
        for (int i = 0; i < kCurves; ++i)
        {
            curves.push_back(std::make_unique<Objects::CCaptureCurve>(new CFunctionMTRefCountProxy(MakeSpectrum(i))));
            Objects::CCurveInfo& info = curves.back()->GetDescription();
            info.SetXInfo(Objects::CParamInfo(Objects::eParamTypeReal, "Frequency", "Hz", nullptr, nullptr,
                kMinFrequency, kMaxFrequency, 1000.0));
            info.SetYInfo(Objects::CParamInfo(Objects::eParamTypeReal, "Level", "dB", nullptr, nullptr, kMinDecibels,
                kMaxDecibels, kMinDecibels));
        }
    }

    std::vector<std::unique_ptr<Objects::CCaptureCurve>> curves;
};

std::vector<double> MakePositions()
{
    std::vector<double> positions(kPoints);
    for (int i = 0; i < kPoints; ++i)
        positions[i] = i / (kPoints - 1.0);
    return positions;
}

// Runs the frame per iteration; reports the allocations made while drawing. One frame is drawn
// before: the viewers keep what they size at their first frame (their x values).
template <class DrawFrame>
void RunFrames(benchmark::State& state, const DrawFrame& drawFrame)
{
    benchmark::DoNotOptimize(drawFrame());
    TestSupport::g_bCounting = true;
    const long before = g_nAllocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(drawFrame());
    const long allocations = g_nAllocations.load() - before;
    TestSupport::g_bCounting = false;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["points"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCurves * kPoints,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations());
    if (allocations != 0)
        state.SkipWithError("drawing allocated");
}

void BM_SpectrumFrameCurveViewers(benchmark::State& state)
{
    const SSpectra spectra;
    std::vector<std::unique_ptr<Controls::CCurveViewer>> viewers;
    for (const auto& pCurve : spectra.curves)
    {
        viewers.push_back(std::make_unique<Controls::CCurveViewer>(pCurve.get()));
        viewers.back()->GetXConfig().SetExponential(true);
    }
    const std::vector<double> positions = MakePositions();
    RunFrames(state, [&] {
        double sum = 0.0;
        for (const auto& pViewer : viewers)
            for (const double position : positions)
                sum += pViewer->GetPositionAt(true, position);
        return sum;
    });
}

// The same frame with one call per curve (GetPositionsAt), and with the x axis, which the
// curves share, mapped once per frame (GetXValuesAt, then GetPositionsOfXValues per curve).
void BM_SpectrumFrameCurveViewersBatch(benchmark::State& state)
{
    const SSpectra spectra;
    std::vector<std::unique_ptr<Controls::CCurveViewer>> viewers;
    for (const auto& pCurve : spectra.curves)
    {
        viewers.push_back(std::make_unique<Controls::CCurveViewer>(pCurve.get()));
        viewers.back()->GetXConfig().SetExponential(true);
    }
    const std::vector<double> positions = MakePositions();
    std::vector<double> xValues(positions.size());
    std::vector<double> out(positions.size());
    const bool sharedX = state.range(0) != 0;
    RunFrames(state, [&] {
        double sum = 0.0;
        if (sharedX)
            viewers.front()->GetXValuesAt(positions.data(), xValues.data(), kPoints);
        for (const auto& pViewer : viewers)
        {
            if (sharedX)
                pViewer->GetPositionsOfXValues(true, xValues.data(), out.data(), kPoints);
            else
                pViewer->GetPositionsAt(true, positions.data(), out.data(), kPoints);
            for (const double y : out)
                sum += y;
        }
        return sum;
    });
    state.counters["shared_x"] = sharedX ? 1 : 0;
}

// The same frame written out: the log mapping, the table lookup and the dB position.
void BM_SpectrumFrameBaseline(benchmark::State& state)
{
    std::vector<std::unique_ptr<CDoubleSplineLUTFunction>> spectra;
    for (int i = 0; i < kCurves; ++i)
        spectra.emplace_back(MakeSpectrum(i));
    const std::vector<double> positions = MakePositions();
    const double logRatio = std::log(kMaxFrequency / kMinFrequency);
    const double invRange = 1.0 / (kMaxDecibels - kMinDecibels);
    RunFrames(state, [&] {
        double sum = 0.0;
        for (const auto& pSpectrum : spectra)
        {
            const auto& table = pSpectrum->GetTable();
            for (const double position : positions)
            {
                const double x = kMinFrequency * std::exp(position * logRatio);
                const double y = (table.GetValue(x) - kMinDecibels) * invRange;
                sum += y < 0.0 ? 0.0 : y > 1.0 ? 1.0 : y;
            }
        }
        return sum;
    });
}

} // namespace

BENCHMARK(BM_SpectrumFrameCurveViewers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumFrameCurveViewersBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumFrameBaseline)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

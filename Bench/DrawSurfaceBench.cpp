/*
 * Times how long stroking a set of curves takes through the drawing interface and through direct
 * cairo calls, and what preparing a label's text costs. Each curve benchmark names a shape and a
 * group of settings, and a shared runner builds the curves and the target before the timed loop,
 * then draws and flushes one frame per iteration. Both runners take their curves from the same
 * generator and default to the same settings, so their results can be compared directly. Any
 * change to one drawing routine has to be mirrored in the other to keep that true.
 */
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <memory>
#include <random>
#include <vector>

#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/IDrawSurface.h"
#include "Vantry/Graphics/PrecomposedUTF8.h"

// The curve frame of the spectrum view: 12 curves of 2,000 points stroked on a 1200 x 600 32-bit
// bitmap through IDrawSurface (items are frames), beside the same drawing in plain cairo on an
// image surface. Smooth curves and noisy ones (random steps of up to 40 px); then the line width,
// antialias and tolerance changes; then the text normalisation of a label.

namespace {

using namespace Vantry::Graphics;

constexpr int kWidth = 1200;
constexpr int kHeight = 600;
constexpr int kCurves = 12;
constexpr int kPoints = 2000;

using Curves = std::vector<std::vector<double>>;

// The fixed seed gives every run and both drawing routes identical noisy curves. One generator
// runs on through all the curves, so their random walks differ, while smooth curves differ by a
// phase of 0.5 per curve.
Curves MakeCurves(bool noisy)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<double> step(-40.0, 40.0);
    Curves curves(kCurves, std::vector<double>(kPoints));
    for (int c = 0; c < kCurves; ++c)
    {
        double y = 300.0;
        for (int i = 0; i < kPoints; ++i)
        {
            // The clamp keeps the walk inside the 600 pixel height: from y = 580 a step of +35
            // gives 615, stored as 590. Smooth values stay between 80 and 520 without one.
            if (noisy)
                y = std::min(590.0, std::max(10.0, y + step(random)));
            else
                y = 300.0 + 200.0 * std::sin(i * 0.004 + c * 0.5) + 20.0 * std::sin(i * 0.05);
            curves[static_cast<size_t>(c)][static_cast<size_t>(i)] = y;
        }
    }
    return curves;
}

struct SSettings
{
    double lineWidth = 1.5;
    // Kept as an int because it goes unchanged to the wrapped settings and is cast to cairo's enum
    // for the plain drawing.
    int antialias = CAIRO_ANTIALIAS_DEFAULT;
    double tolerance = 0.1;
};

void DrawWrapped(IDrawSurface& surface, const Curves& curves, const SSettings& settings)
{
    IDrawPath& path = surface.GetPath();
    surface.GetSettings().SetLineWidth(settings.lineWidth);
    surface.GetSettings().SetAntialias(settings.antialias);
    surface.GetSettings().SetTolerance(settings.tolerance);
    // 1200 / 2000 gives 0.6 pixels between points, so the last one lies at x = 1199.4, just inside
    // the right edge.
    const double dx = static_cast<double>(kWidth) / kPoints;
    for (const auto& curve : curves)
    {
        surface.GetSource().SetRGB(0.1, 0.8, 0.3);
        path.Clear();
        path.MoveTo(0, curve[0]);
        for (int i = 1; i < kPoints; ++i)
            path.LineTo(i * dx, curve[static_cast<size_t>(i)]);
        surface.StrokePath();
    }
    path.Clear();
}

void DrawPlain(cairo_t* pCairo, const Curves& curves, const SSettings& settings)
{
    cairo_set_line_width(pCairo, settings.lineWidth);
    cairo_set_antialias(pCairo, static_cast<cairo_antialias_t>(settings.antialias));
    cairo_set_tolerance(pCairo, settings.tolerance);
    const double dx = static_cast<double>(kWidth) / kPoints;
    for (const auto& curve : curves)
    {
        cairo_set_source_rgb(pCairo, 0.1, 0.8, 0.3);
        cairo_new_path(pCairo);
        cairo_move_to(pCairo, 0, curve[0]);
        for (int i = 1; i < kPoints; ++i)
            cairo_line_to(pCairo, i * dx, curve[static_cast<size_t>(i)]);
        // The preserving stroke leaves the path in place, so without the new path at the top of
        // the loop each curve would be stroked again together with the later ones.
        cairo_stroke_preserve(pCairo);
    }
    cairo_new_path(pCairo);
}

// Call this after the timed loop, when the iteration count is final. An inverted rate is time
// divided by count: 100 frames in 2.7 s print as 27m per frame, and as 2.25m per curve over 1,200
// curves.
void Report(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations());
    // Seconds per frame and per curve (printed with SI prefixes: 27m is 27 ms).
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_curve"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCurves,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunWrapped(benchmark::State& state, bool noisy, SSettings settings)
{
    const Curves curves = MakeCurves(noisy);
    CDIBBitmap bitmap(Vantry::Core::C2DSize(kWidth, kHeight), 32);
    // Declared after the bitmap, so the surface is destroyed before the bitmap it draws on.
    std::unique_ptr<IDrawSurface> pSurface(bitmap.CreateDrawSurface());
    for (auto _ : state)
    {
        DrawWrapped(*pSurface, curves, settings);
        // Flushing inside the loop charges any drawing still pending to the frame that issued it,
        // as the plain runner does.
        pSurface->Flush();
    }
    Report(state);
}

void RunPlain(benchmark::State& state, bool noisy, SSettings settings)
{
    const Curves curves = MakeCurves(noisy);
    cairo_surface_t* pImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* pCairo = cairo_create(pImage);
    for (auto _ : state)
    {
        DrawPlain(pCairo, curves, settings);
        cairo_surface_flush(pImage);
    }
    Report(state);
    cairo_destroy(pCairo);
    cairo_surface_destroy(pImage);
}

void BM_CurveFrameSmooth_DrawSurface(benchmark::State& state) { RunWrapped(state, false, {}); }
void BM_CurveFrameSmooth_PlainCairo(benchmark::State& state) { RunPlain(state, false, {}); }
void BM_CurveFrameNoisy_DrawSurface(benchmark::State& state) { RunWrapped(state, true, {}); }
void BM_CurveFrameNoisy_PlainCairo(benchmark::State& state) { RunPlain(state, true, {}); }
// This and the other variants change one setting and repeat the defaults for the rest, so the
// difference from the matching DrawSurface benchmark is the cost of that setting.
void BM_CurveFrameSmooth_Width1(benchmark::State& state) { RunWrapped(state, false, {1.0, CAIRO_ANTIALIAS_DEFAULT, 0.1}); }
void BM_CurveFrameSmooth_NoAntialias(benchmark::State& state) { RunWrapped(state, false, {1.5, CAIRO_ANTIALIAS_NONE, 0.1}); }
void BM_CurveFrameSmooth_Fast(benchmark::State& state) { RunWrapped(state, false, {1.5, CAIRO_ANTIALIAS_FAST, 0.1}); }
void BM_CurveFrameSmooth_Tolerance1(benchmark::State& state) { RunWrapped(state, false, {1.5, CAIRO_ANTIALIAS_DEFAULT, 1.0}); }
void BM_CurveFrameNoisy_Width1(benchmark::State& state) { RunWrapped(state, true, {1.0, CAIRO_ANTIALIAS_DEFAULT, 0.1}); }
void BM_CurveFrameNoisy_NoAntialias(benchmark::State& state) { RunWrapped(state, true, {1.5, CAIRO_ANTIALIAS_NONE, 0.1}); }

// Real time makes the per-frame and per-curve counters use the wall clock too, since rate counters
// follow the benchmark's chosen clock.
BENCHMARK(BM_CurveFrameSmooth_DrawSurface)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurveFrameSmooth_PlainCairo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurveFrameNoisy_DrawSurface)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurveFrameNoisy_PlainCairo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurveFrameSmooth_Width1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurveFrameSmooth_NoAntialias)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurveFrameSmooth_Fast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurveFrameSmooth_Tolerance1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurveFrameNoisy_Width1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurveFrameNoisy_NoAntialias)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text buffer of one 20-character label, as WriteText makes it.
void RunLabel(benchmark::State& state, const char* pLabel)
{
    // Lives across iterations, so calls after the first start from the buffer the previous one
    // left, and a single delete[] at the end releases the last.
    char* pBuffer = nullptr;
    for (auto _ : state)
    {
        AssignPrecomposedUTF8(pBuffer, pLabel);
        benchmark::DoNotOptimize(pBuffer);
    }
    delete[] pBuffer;
    state.SetItemsProcessed(state.iterations());
}

void BM_LabelAscii(benchmark::State& state) { RunLabel(state, "Frequency (Hz) 20000"); }
// All three labels are 20 bytes long, so they differ in content and not in input size. Here the
// accented letter is one code point of two bytes, in the next label a plain e followed by a
// two-byte combining accent, which has to be composed.
void BM_LabelComposed(benchmark::State& state) { RunLabel(state, "Fr\xC3\xA9quence (Hz) 2000"); }
void BM_LabelDecomposed(benchmark::State& state) { RunLabel(state, "Fre\xCC\x81quence (Hz) 200"); }

BENCHMARK(BM_LabelAscii);
BENCHMARK(BM_LabelComposed);
BENCHMARK(BM_LabelDecomposed);

} // namespace

/*
 * Runs the per-frame loops of a spectrum analyzer: multiplying samples by a window and smoothing
 * bin powers over time. Each loop is written once and compiled into a portable and, where
 * possible, an AVX2 function. The first call of either public function picks one pair for the
 * whole run.
 */
#include "Vantry/Audio/DSP/AnalyzerFrameKernels.h"

#include <cmath>
#include <limits>

namespace Vantry::Audio::DSP {

namespace {

// Forced inlining puts the loop into each caller, where it is compiled for that caller's
// instruction set. Because of __restrict, out must not overlap the inputs.
[[gnu::always_inline]] inline void MultiplyLoop(const float* __restrict x, const double* __restrict window,
    double* __restrict out, int n)
{
    for (int k = 0; k < n; ++k)
        out[k] = window[k] * static_cast<double>(x[k]);
}

[[gnu::always_inline]] inline void SmoothLoop(const double* __restrict spectrum, double scale, double attack,
    double release, float* __restrict powers, int first, int end)
{
    for (int j = first; j < end; ++j)
    {
        // Bins are interleaved real and imaginary parts: bin 3 reads elements 6 and 7. The power
        // is rounded to float before scaling.
        const double raw = static_cast<double>(
            static_cast<float>(spectrum[2 * j] * spectrum[2 * j] + spectrum[2 * j + 1] * spectrum[2 * j + 1]));
        const double target = raw * scale;
        const double old = static_cast<double>(powers[j]);
        // The coefficient is the share of the old value that stays: old 1, target 0 and release
        // 0.9 give 0.9, while 0 jumps to the target at once.
        const double coefficient = target >= old ? attack : release;
        const float smoothed = static_cast<float>((old - target) * coefficient + target);
        // Results below the smallest normal float become zero, so a fading bin does not linger in
        // slow subnormal values.
        powers[j] = std::fabs(smoothed) < std::numeric_limits<float>::min() ? 0.0f : smoothed;
    }
}

void MultiplyPortable(const float* x, const double* window, double* out, int n)
{
    MultiplyLoop(x, window, out, n);
}

void SmoothPortable(const double* spectrum, double scale, double attack, double release, float* powers, int first,
    int end)
{
    SmoothLoop(spectrum, scale, attack, release, powers, first, end);
}

// Chosen at run time rather than through indirect functions (target_clones): a resolver
// runs before the sanitizers' runtimes are ready.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target("avx2")]] void MultiplyAvx2(const float* x, const double* window, double* out, int n)
{
    MultiplyLoop(x, window, out, n);
}

[[gnu::target("avx2")]] void SmoothAvx2(const double* spectrum, double scale, double attack, double release,
    float* powers, int first, int end)
{
    SmoothLoop(spectrum, scale, attack, release, powers, first, end);
}
#endif

const FrameKernelVariants::SKernels& Kernels()
{
    // A local static is initialized once, even when threads make the first call together.
    static const FrameKernelVariants::SKernels s_Kernels = []
    {
        const FrameKernelVariants::SKernels avx2 = FrameKernelVariants::Avx2();
        // Both pointers are set or null together, so testing one is enough.
        return avx2.multiply != nullptr ? avx2 : FrameKernelVariants::Portable();
    }();
    return s_Kernels;
}

} // namespace

void MultiplyByWindow(const float* x, const double* window, double* out, int n)
{
    Kernels().multiply(x, window, out, n);
}

void SmoothBinPowers(const double* spectrum, double scale, double attack, double release, float* powers, int first,
    int end)
{
    Kernels().smooth(spectrum, scale, attack, release, powers, first, end);
}

FrameKernelVariants::SKernels FrameKernelVariants::Portable()
{
    return {&MultiplyPortable, &SmoothPortable};
}

FrameKernelVariants::SKernels FrameKernelVariants::Avx2()
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return {&MultiplyAvx2, &SmoothAvx2};
#endif
    return {};
}

} // namespace Vantry::Audio::DSP

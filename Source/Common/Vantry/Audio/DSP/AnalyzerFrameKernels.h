#pragma once

namespace Vantry::Audio::DSP {

// The per-frame loops of the analyser, in AVX registers on processors that have AVX2 (the
// same operations lane by lane, without contraction: the same bits as the plain loops).

// out[k] = window[k] * x[k] for k < n.
void MultiplyByWindow(const float* x, const double* window, double* out, int n);

// For bins j = first .. end - 1 of a transformed frame (re, im interleaved in spectrum): the
// raw power float(re^2 + im^2) times scale smooths powers[j] towards it, with the attack
// coefficient when it rises (or stays), the release coefficient otherwise (NaN included);
// zero and subnormal results are stored as +0.
void SmoothBinPowers(const double* spectrum, double scale, double attack, double release, float* powers, int first,
    int end);

// Builds of the two loops for particular instruction sets; the functions above use the widest
// one the processor runs. Every build gives the same bits.
namespace FrameKernelVariants {

using MultiplyFunction = void (*)(const float* x, const double* window, double* out, int n);
using SmoothFunction = void (*)(const double* spectrum, double scale, double attack, double release, float* powers,
    int first, int end);

struct SKernels
{
    MultiplyFunction multiply = nullptr;
    SmoothFunction smooth = nullptr;
};

// Any processor.
SKernels Portable();

// The AVX2 build, or null functions when this build or this processor has none.
SKernels Avx2();

} // namespace FrameKernelVariants

} // namespace Vantry::Audio::DSP

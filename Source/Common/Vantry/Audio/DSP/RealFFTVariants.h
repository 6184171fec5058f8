#pragma once

namespace Vantry::Audio::DSP::FFTVariants {

// Builds of RealFFT for particular instruction sets; RealFFT uses Best(). They may differ
// in the last bits, each within the same bound of the exact transform.
using RealFFTFunction = void (*)(int n, int sign, double* a, int* ip, double* w);

// Any processor.
void Portable(int n, int sign, double* a, int* ip, double* w);

// The AVX2 + FMA build, or null when this build or this processor has none.
RealFFTFunction Avx2();

// The AVX-512 build, or null when this build or this processor has none.
RealFFTFunction Avx512();

// The fastest build this processor runs.
RealFFTFunction Best();

} // namespace Vantry::Audio::DSP::FFTVariants

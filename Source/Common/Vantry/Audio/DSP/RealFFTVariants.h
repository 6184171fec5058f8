#pragma once

namespace Vantry::Audio::DSP::FFTVariants {

// Builds of RealFFT for particular instruction sets; RealFFT uses the best one the
// processor runs. All give identical results.
using RealFFTFunction = void (*)(int n, int sign, double* a, int* ip, double* w);

// Any processor.
void Portable(int n, int sign, double* a, int* ip, double* w);

// The AVX2 build, or null when this build or this processor has none.
RealFFTFunction Avx2();

} // namespace Vantry::Audio::DSP::FFTVariants

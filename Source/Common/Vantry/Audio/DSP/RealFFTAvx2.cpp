// RealFFT built for AVX2, chosen at run time on processors that have it.
#include "Vantry/Audio/DSP/RealFFTVariants.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

#include <cmath>
#include <cstring>
#include <numbers>

#pragma GCC target("avx2")
#include "Vantry/Audio/DSP/RealFFTEngine.h"

namespace Vantry::Audio::DSP {

namespace {
void RealFFTAvx2(int n, int sign, double* a, int* ip, double* w)
{
    RealFFTEngine(n, sign, a, ip, w);
}
} // namespace

FFTVariants::RealFFTFunction FFTVariants::Avx2()
{
    __builtin_cpu_init(); // safe even when called from a static initializer
    return __builtin_cpu_supports("avx2") ? &RealFFTAvx2 : nullptr;
}

} // namespace Vantry::Audio::DSP

#else

Vantry::Audio::DSP::FFTVariants::RealFFTFunction Vantry::Audio::DSP::FFTVariants::Avx2()
{
    return nullptr;
}

#endif

// RealFFT built for AVX2 and FMA, chosen at run time on processors that have them.
#include "Vantry/Audio/DSP/RealFFTVariants.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

#include "Vantry/Audio/DSP/RealFFTEngineHeaders.h"

#pragma GCC push_options
#pragma GCC target("avx2,fma")
#include "Vantry/Audio/DSP/RealFFTEngine.h"
#pragma GCC pop_options

Vantry::Audio::DSP::FFTVariants::RealFFTFunction Vantry::Audio::DSP::FFTVariants::Avx2()
{
    __builtin_cpu_init(); // safe even when called from a static initializer
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? &RealFFTEngine<2> : nullptr;
}

#else

Vantry::Audio::DSP::FFTVariants::RealFFTFunction Vantry::Audio::DSP::FFTVariants::Avx2()
{
    return nullptr;
}

#endif

// RealFFT built for AVX-512 (F, VL, DQ), chosen at run time on processors that have it;
// its radix-4 passes take four points per vector.
#include "Vantry/Audio/DSP/RealFFTVariants.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

#include "Vantry/Audio/DSP/RealFFTEngineHeaders.h"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,fma")
#include "Vantry/Audio/DSP/RealFFTEngine.h"
#pragma GCC pop_options

Vantry::Audio::DSP::FFTVariants::RealFFTFunction Vantry::Audio::DSP::FFTVariants::Avx512()
{
    __builtin_cpu_init(); // safe even when called from a static initializer
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                   __builtin_cpu_supports("avx512dq")
               ? &RealFFTEngine<4>
               : nullptr;
}

#else

Vantry::Audio::DSP::FFTVariants::RealFFTFunction Vantry::Audio::DSP::FFTVariants::Avx512()
{
    return nullptr;
}

#endif

#include "Vantry/Audio/DSP/RealFFT.h"

#include "Vantry/Audio/DSP/RealFFTEngine.h"
#include "Vantry/Audio/DSP/RealFFTVariants.h"

namespace Vantry::Audio::DSP {

void FFTVariants::Portable(int n, int sign, double* a, int* ip, double* w)
{
    RealFFTEngine(n, sign, a, ip, w);
}

void RealFFT(int n, int sign, double* a, int* ip, double* w)
{
    static const FFTVariants::RealFFTFunction transform =
        FFTVariants::Avx2() != nullptr ? FFTVariants::Avx2() : &FFTVariants::Portable;
    transform(n, sign, a, ip, w);
}

} // namespace Vantry::Audio::DSP

/*
 * Runs the real FFT through the widest vector build the processor supports, falling back to the
 * portable one.
 */
#include "Vantry/Audio/DSP/RealFFT.h"

#include "Vantry/Audio/DSP/RealFFTEngine.h"
#include "Vantry/Audio/DSP/RealFFTVariants.h"

namespace Vantry::Audio::DSP {

void FFTVariants::Portable(int n, int sign, double* a, int* ip, double* w)
{
    RealFFTEngine<1>(n, sign, a, ip, w);
}

FFTVariants::RealFFTFunction FFTVariants::Best()
{
    if (const RealFFTFunction avx512 = Avx512())
        return avx512;
    if (const RealFFTFunction avx2 = Avx2())
        return avx2;
    return &Portable;
}

void RealFFT(int n, int sign, double* a, int* ip, double* w)
{
    // Chosen once, on the first call; C++ makes this initialisation thread-safe.
    static const FFTVariants::RealFFTFunction transform = FFTVariants::Best();
    transform(n, sign, a, ip, w);
}

} // namespace Vantry::Audio::DSP

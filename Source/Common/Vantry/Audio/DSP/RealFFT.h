#pragma once

namespace Vantry::Audio::DSP {

// In-place real FFT of power-of-two length n (split radix, no scaling); ip and w are the
// work tables of a TFFT of size n, built on the first call after a size change.
// Forward (sign >= 0), with R[k] = sum of a[j] cos(2 pi j k / n) and I[k] = sum of
// a[j] sin(2 pi j k / n): a[0] = R[0], a[1] = R[n/2], a[2k] = R[k], a[2k+1] = I[k] for
// 0 < k < n/2. Backward (sign < 0) takes that layout and returns n/2 times the signal it
// came from. Allocates nothing; an n below 2 or not a power of two leaves a unchanged.
void RealFFT(int n, int sign, double* a, int* ip, double* w);

} // namespace Vantry::Audio::DSP

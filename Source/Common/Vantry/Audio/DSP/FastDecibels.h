#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace Vantry::Audio::DSP {

// 10 log10(p) for a power ratio p in [DBL_MIN, +inf]: the exponent bits and a polynomial
// in s = (m - 1) / (m + 1) for the mantissa m in [sqrt(1/2), sqrt(2)), without branches or
// calls so that loops over it vectorise. Agrees with 10 * std::log10(p) to within 3e-12 dB
// over the whole range; +inf gives +inf. Zero, subnormal, negative and NaN inputs are the
// caller's to avoid.
inline double FastDecibels(double p)
{
    constexpr std::uint64_t kSqrtHalfBits = 0x3fe6a09e667f3bcdULL;
    constexpr std::uint64_t kOneBits = 0x3ff0000000000000ULL;
    constexpr std::uint64_t kMantissa = 0x000fffffffffffffULL;
    // 2^52 as a double: OR-ing an integer below 2^52 into its mantissa adds that integer.
    constexpr std::uint64_t kMagicBits = 0x4330000000000000ULL;
    constexpr double kMagic = 4503599627370496.0;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kDecibelsPerNeper = 4.3429448190325182765; // 10 / ln(10)

    // Shifts the exponent so that the mantissa lands in [sqrt(1/2), sqrt(2)).
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(p) + (kOneBits - kSqrtHalfBits);
    const double k = std::bit_cast<double>((bits >> 52) | kMagicBits) - (kMagic + 1023.0);
    const double m = std::bit_cast<double>((bits & kMantissa) + kSqrtHalfBits);
    // ln(m) = 2 atanh(s), |s| < 0.1716: the series to s^13 leaves an error below 5e-13.
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    // Estrin's scheme: short dependency chains.
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double series =
        ((2.0 / 3.0 + z * (2.0 / 5.0)) + z2 * (2.0 / 7.0 + z * (2.0 / 9.0))) + z4 * (2.0 / 11.0 + z * (2.0 / 13.0));
    // 2s + s^3 series, with s = f - s f kept exact in its leading part.
    const double lnM = f - s * f + s * z * series;
    const double ln = k * kLn2Hi + (lnM + k * kLn2Lo);
    const double decibels = ln * kDecibelsPerNeper;
    return p > std::numeric_limits<double>::max() ? p : decibels;
}

// out[i] = 10 log10(p) for p = powers[i] x gain (x weights[i] when weights are given) when p
// >= threshold, else floor; threshold at least DBL_MIN. The same bits as FastDecibels point by
// point; four points at a time, in AVX registers on processors that have them.
void DecibelsOfPowers(const float* powers, const double* weights, double gain, double threshold, double floor,
    double* out, int count);

// Builds of DecibelsOfPowers for particular instruction sets; it uses the widest one the
// processor runs. Every build gives the same bits.
namespace DecibelsVariants {

using ConvertFunction = void (*)(const float* powers, const double* weights, double gain, double threshold,
    double floor, double* out, int count);

// Any processor.
ConvertFunction Portable();

// The AVX2 build, or null when this build or this processor has none.
ConvertFunction Avx2();

} // namespace DecibelsVariants

} // namespace Vantry::Audio::DSP

#include "Vantry/Audio/DSP/FastDecibels.h"

#include <cstdint>
#include <limits>

namespace Vantry::Audio::DSP {

namespace {

// Four doubles at once through the compiler's vector extension: one AVX register where the
// processor has AVX2, two SSE2 registers otherwise. The same operations as FastDecibels, lane
// by lane and without contraction, so the results are the same bits. (__builtin_bit_cast:
// std::bit_cast would return the vectors from a call, which changes the ABI without AVX.)
using V4 = double __attribute__((vector_size(32)));
using U4 = std::uint64_t __attribute__((vector_size(32)));
using M4 = std::int64_t __attribute__((vector_size(32)));

// The loop of DecibelsOfPowers, built into each variant below.
[[gnu::always_inline]] inline void ConvertPowers(const float* powers, const double* weights, double gain,
    double threshold, double floor, double* out, int count)
{
    constexpr double kMaxFinite = std::numeric_limits<double>::max();
    int i = 0;
    for (; i + 3 < count; i += 4)
    {
        V4 p = {static_cast<double>(powers[i]) * gain, static_cast<double>(powers[i + 1]) * gain,
            static_cast<double>(powers[i + 2]) * gain, static_cast<double>(powers[i + 3]) * gain};
        if (weights)
            p = p * V4{weights[i], weights[i + 1], weights[i + 2], weights[i + 3]};
        // Points below the threshold take the logarithm of 1 (harmless) and show the floor.
        const M4 shown = p >= threshold;
        const V4 one = {1.0, 1.0, 1.0, 1.0};
        const V4 x =
            __builtin_bit_cast(V4, (shown & __builtin_bit_cast(M4, p)) | (~shown & __builtin_bit_cast(M4, one)));

        const U4 bits = __builtin_bit_cast(U4, x) + (0x3ff0000000000000ULL - 0x3fe6a09e667f3bcdULL);
        const U4 exponentBits = (bits >> 52) | 0x4330000000000000ULL;
        const U4 mantissaBits = (bits & 0x000fffffffffffffULL) + 0x3fe6a09e667f3bcdULL;
        const V4 k = __builtin_bit_cast(V4, exponentBits) - (4503599627370496.0 + 1023.0);
        const V4 m = __builtin_bit_cast(V4, mantissaBits);
        const V4 f = m - 1.0;
        const V4 s = f / (2.0 + f);
        const V4 z = s * s;
        const V4 z2 = z * z;
        const V4 z4 = z2 * z2;
        const V4 series = ((2.0 / 3.0 + z * (2.0 / 5.0)) + z2 * (2.0 / 7.0 + z * (2.0 / 9.0))) +
            z4 * (2.0 / 11.0 + z * (2.0 / 13.0));
        const V4 lnM = f - s * f + s * z * series;
        const V4 ln = k * 6.93147180369123816490e-01 + (lnM + k * 1.90821492927058770002e-10);
        const V4 decibels = ln * 4.3429448190325182765;
        const M4 infinite = x > kMaxFinite;
        const M4 logarithm = (infinite & __builtin_bit_cast(M4, x)) | (~infinite & __builtin_bit_cast(M4, decibels));

        const V4 floors = {floor, floor, floor, floor};
        const V4 result = __builtin_bit_cast(V4, (shown & logarithm) | (~shown & __builtin_bit_cast(M4, floors)));
        out[i] = result[0];
        out[i + 1] = result[1];
        out[i + 2] = result[2];
        out[i + 3] = result[3];
    }
    for (; i < count; ++i)
    {
        double p = static_cast<double>(powers[i]) * gain;
        if (weights)
            p *= weights[i];
        out[i] = p >= threshold ? FastDecibels(p) : floor;
    }
}

void ConvertPortable(const float* powers, const double* weights, double gain, double threshold, double floor,
    double* out, int count)
{
    ConvertPowers(powers, weights, gain, threshold, floor, out, count);
}

// Chosen at run time rather than through an indirect function (target_clones): a resolver
// runs before the sanitizers' runtimes are ready.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target("avx2")]] void ConvertAvx2(const float* powers, const double* weights, double gain,
    double threshold, double floor, double* out, int count)
{
    ConvertPowers(powers, weights, gain, threshold, floor, out, count);
}
#endif

} // namespace

DecibelsVariants::ConvertFunction DecibelsVariants::Portable()
{
    return &ConvertPortable;
}

DecibelsVariants::ConvertFunction DecibelsVariants::Avx2()
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return &ConvertAvx2;
#endif
    return nullptr;
}

void DecibelsOfPowers(const float* powers, const double* weights, double gain, double threshold, double floor,
    double* out, int count)
{
    static const DecibelsVariants::ConvertFunction s_Convert = []
    {
        const DecibelsVariants::ConvertFunction avx2 = DecibelsVariants::Avx2();
        return avx2 != nullptr ? avx2 : DecibelsVariants::Portable();
    }();
    s_Convert(powers, weights, gain, threshold, floor, out, count);
}

} // namespace Vantry::Audio::DSP

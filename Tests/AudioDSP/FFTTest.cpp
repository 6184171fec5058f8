/*
 * Checks the real FFT against a direct DFT, closed-form spectra and its own inverse, for each
 * build of the transform that runs here. Builds supplies the kernels in an order the tests depend
 * on: the portable reference at the front, the widest at the back. Transformed runs a kernel on a
 * TFFT of its own, which holds the work tables, and PackedR and PackedI read bins out of the
 * packed result. Further tests cover when TFFT builds its tables, which build RealFFT picks, and
 * sizes the transform must refuse.
 */
#include "Vantry/Audio/DSP/RealFFTVariants.h"
#include "Vantry/Audio/DSP/TFFT.h"
#include "Support/KernelVariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

using Vantry::Audio::DSP::RealFFT;
using Vantry::Audio::DSP::TFFT;

namespace {

// The generator is seeded anew on each call, so equal n and seed give equal data. The table test
// relies on this when it calls Noise(64, 6) twice, once for a reused TFFT and once for a fresh
// one.
std::vector<double> Noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x)
        v = dist(rng);
    return x;
}

using Vantry::Audio::DSP::FFTVariants::RealFFTFunction;

// Every build of the transform this processor runs, the portable one first; RealFFT itself is
// one of them.
using SBuild = TestSupport::TKernelVariant<RealFFTFunction>;

// Order matters to the callers: front() is taken as the reference and back() as the widest build,
// so a new build has to be inserted by width. Portable is passed by address, while Avx2() and
// Avx512() are called to get their kernel.
std::vector<SBuild> Builds()
{
    namespace V = Vantry::Audio::DSP::FFTVariants;
    return TestSupport::RunnableVariants<RealFFTFunction>(
        "RealFFT", {{"portable", &V::Portable}, {"AVX2", V::Avx2()}, {"AVX-512", V::Avx512()}});
}

// The kernel works in place, so the data is taken by value and the caller's copy survives. A new
// TFFT for each call means that no build runs on tables another one made. SetCount has to come
// before the kernel call, which takes its size and both tables from the TFFT.
std::vector<double> Transformed(std::vector<double> a, int sign, RealFFTFunction transform = &RealFFT)
{
    TFFT fft;
    fft.SetCount(static_cast<int>(a.size()));
    transform(fft.GetCount(), sign, a.data(), fft.GetIp(), fft.GetW());
    return a;
}

std::vector<double> Forward(std::vector<double> a, RealFFTFunction transform = &RealFFT)
{
    return Transformed(std::move(a), 1, transform);
}

// R[k] and I[k] of the packed forward layout.
double PackedR(const std::vector<double>& a, int k)
{
    // For n = 8 the layout is R0 R4 R1 I1 R2 I2 R3 I3: the real bin n/2 sits in slot 1, where I[0]
    // would otherwise be.
    const int n = static_cast<int>(a.size());
    return k == 0 ? a[0] : k == n / 2 ? a[1] : a[static_cast<std::size_t>(2 * k)];
}

double PackedI(const std::vector<double>& a, int k)
{
    // Bins 0 and n/2 of real input have no imaginary part. Slot 1 holds R[n/2], so reading 2k + 1
    // for k = 0 would return the wrong value.
    const int n = static_cast<int>(a.size());
    return k == 0 || k == n / 2 ? 0.0 : a[static_cast<std::size_t>(2 * k + 1)];
}

std::vector<int> Sizes()
{
    // The 15 powers of two from 2 to 32768. At n = 2 the packed result is just R[0] and R[1].
    std::vector<int> sizes;
    for (int n = 2; n <= 32768; n *= 2)
        sizes.push_back(n);
    return sizes;
}

// Every bin up to n = 4096; above, 256 evenly spread bins and the ones next to 0, n/4 and n/2.
std::vector<int> BinsToCheck(int n)
{
    std::vector<int> bins;
    if (n <= 4096)
    {
        for (int k = 0; k <= n / 2; ++k)
            bins.push_back(k);
        return bins;
    }
    // The step is 16 for n = 8192 and 64 for n = 32768. The neighbours added below are not
    // multiples of it, so no bin is listed twice. The backward check uses the same numbers as
    // sample positions, which works because n/2 is still below n.
    for (int k = 0; k <= n / 2; k += n / 512)
        bins.push_back(k);
    for (int k : {1, n / 4 - 1, n / 4 + 1, n / 2 - 1})
        bins.push_back(k);
    return bins;
}

// Every build agrees with a direct DFT (long double, exact angles) within 1e-14 of the
// largest magnitude, forward and backward: about 45 ulps, where a wrong twiddle or
// permutation is off by the order of the data. And every build agrees with the portable one
// at every output within 1e-13 of the largest magnitude.
TEST(RealFFT, EveryBuildMatchesDirectDFTAtEverySize)
{
    const std::vector<SBuild> builds = Builds();
    for (const int n : Sizes())
    {
        SCOPED_TRACE(n);
        // One full turn of cosine and sine, tabulated once per size, so that the direct sums below
        // need only lookups.
        std::vector<long double> cosine(static_cast<std::size_t>(n)), sine(static_cast<std::size_t>(n));
        for (int t = 0; t < n; ++t)
        {
            const long double angle = 2.0L * std::numbers::pi_v<long double> * t / n;
            cosine[static_cast<std::size_t>(t)] = std::cos(angle);
            sine[static_cast<std::size_t>(t)] = std::sin(angle);
        }
        auto at = [](const std::vector<long double>& table, int t) { return table[static_cast<std::size_t>(t)]; };

        // Forward: R[k] and I[k] of noise at the checked bins.
        const std::vector<double> x = Noise(n, static_cast<unsigned>(n));
        std::vector<long double> r, im;
        // The tolerances are relative to this magnitude, since single bins can be close to zero
        // and would make a per-bin relative error meaningless.
        double largest = 0.0;
        for (const int k : BinsToCheck(n))
        {
            long double sumR = 0.0L, sumI = 0.0L;
            // t is j·k modulo n, kept by addition, so it stays inside the tables and no error
            // builds up in the angle. For n = 8 and k = 3 it runs 0, 3, 6, 1, 4, 7, 2, 5.
            for (int j = 0, t = 0; j < n; ++j, t = (t + k) % n)
            {
                sumR += x[static_cast<std::size_t>(j)] * at(cosine, t);
                sumI += x[static_cast<std::size_t>(j)] * at(sine, t);
            }
            r.push_back(sumR);
            im.push_back(sumI);
            largest = std::fmax(largest, static_cast<double>(std::hypot(sumR, sumI)));
        }

        // Backward: the signal of a packed noise spectrum y at as many sample points.
        const std::vector<double> y = Noise(n, static_cast<unsigned>(n) + 1);
        std::vector<long double> signal;
        double largestSample = 0.0;
        for (const int j : BinsToCheck(n))
        {
            // Bins 0 and n/2 count half in the unscaled inverse. The cosine of bin n/2 at sample j
            // is +1 for even j and -1 for odd j, hence the sign of y[1].
            long double sum = (y[0] + (j % 2 == 0 ? y[1] : -y[1])) / 2.0L;
            for (int k = 1, t = j; k < n / 2; ++k, t = (t + j) % n)
                sum += PackedR(y, k) * at(cosine, t) + PackedI(y, k) * at(sine, t);
            signal.push_back(sum);
            largestSample = std::fmax(largestSample, std::fabs(static_cast<double>(sum)));
        }

        const std::vector<double> portableForward = Forward(x, builds.front().kernel);
        const std::vector<double> portableBackward = Transformed(y, -1, builds.front().kernel);
        for (const SBuild& build : builds)
        {
            SCOPED_TRACE(build.name);
            const std::vector<double> a = Forward(x, build.kernel);
            const std::vector<double> b = Transformed(y, -1, build.kernel);
            double apartForward = 0.0, apartBackward = 0.0;
            // Compares all n outputs, so the ones BinsToCheck leaves out of the direct DFT check
            // are still tied to the portable build.
            for (std::size_t j = 0; j < a.size(); ++j)
            {
                apartForward = std::fmax(apartForward, std::fabs(a[j] - portableForward[j]));
                apartBackward = std::fmax(apartBackward, std::fabs(b[j] - portableBackward[j]));
            }
            EXPECT_LE(apartForward, 1e-13 * largest);
            EXPECT_LE(apartBackward, 1e-13 * largestSample);
            double worst = 0.0, worstSample = 0.0;
            // r, im and signal were filled in the order of BinsToCheck, so i has to advance once
            // per bin in step with the same list.
            std::size_t i = 0;
            for (const int k : BinsToCheck(n))
            {
                worst = std::fmax(worst, std::fabs(PackedR(a, k) - static_cast<double>(r[i])));
                worst = std::fmax(worst, std::fabs(PackedI(a, k) - static_cast<double>(im[i])));
                const double sample = b[static_cast<std::size_t>(k)];
                worstSample = std::fmax(worstSample, std::fabs(sample - static_cast<double>(signal[i])));
                ++i;
            }
            EXPECT_LE(worst, 1e-14 * largest);
            EXPECT_LE(worstSample, 1e-14 * largestSample);
        }
    }
}

// Neither direction normalises, so the round trip returns x · n/2: at n = 8 each sample comes back
// four times as large. The tolerance grows with n for the same reason.
TEST(RealFFT, ForwardThenBackwardScalesByHalfTheSize)
{
    for (const SBuild& build : Builds())
        for (const int n : Sizes())
        {
            SCOPED_TRACE(testing::Message() << build.name << " " << n);
            const std::vector<double> x = Noise(n, 99);
            // Any sign >= 0 is forward.
            const std::vector<double> a = Transformed(Transformed(x, 0, build.kernel), -1, build.kernel);
            for (int j = 0; j < n; ++j)
                ASSERT_NEAR(a[static_cast<std::size_t>(j)], x[static_cast<std::size_t>(j)] * n / 2, 1e-12 * n)
                    << "at " << j;
        }
}

// The name becomes the suffix of the test name. The bin has to lie between 1 and n/2 - 1, because
// a sine at 0 or n/2 is zero at all samples.
struct SKnownSpectrum
{
    const char* name;
    int n;
    int bin; // sine bin
};

// Impulse, constant and a sine at bin m give their closed-form spectra (up to rounding).
void ExpectClosedForms(int n, int m, double tolerance, RealFFTFunction transform)
{
    std::vector<double> impulse(static_cast<std::size_t>(n), 0.0);
    // A single 1 at sample 0 meets cos 0 = 1 and sin 0 = 0 in each bin, so the spectrum is flat
    // and purely real.
    impulse.at(0) = 1.0;
    const std::vector<double> a = Forward(impulse, transform);
    for (int k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR(PackedR(a, k), 1.0, tolerance) << "impulse R" << k;
        EXPECT_NEAR(PackedI(a, k), 0.0, tolerance) << "impulse I" << k;
    }

    // The whole sum n · c lands in R[0]; for n = 8 that is -3. The loop starts at slot 1 and so
    // also covers R[n/2].
    const double c = -0.375;
    const std::vector<double> b = Forward(std::vector<double>(static_cast<std::size_t>(n), c), transform);
    EXPECT_NEAR(b[0], n * c, tolerance);
    for (int j = 1; j < n; ++j)
        EXPECT_NEAR(b[static_cast<std::size_t>(j)], 0.0, tolerance) << "constant " << j;

    // A sine at bin m leaves n/2 in I[m], which is slot 2m + 1, and nothing elsewhere. For n = 8
    // and m = 3 that is 4 in slot 7.
    std::vector<double> sine(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        sine[static_cast<std::size_t>(j)] = std::sin(2.0 * std::numbers::pi * m * j / n);
    const std::vector<double> s = Forward(sine, transform);
    for (int j = 0; j < n; ++j)
        EXPECT_NEAR(s[static_cast<std::size_t>(j)], j == 2 * m + 1 ? n / 2.0 : 0.0, tolerance) << "sine " << j;
}

class RealFFTKnown : public testing::TestWithParam<SKnownSpectrum>
{
};

TEST_P(RealFFTKnown, ClosedForms)
{
    const int n = GetParam().n;
    const double tolerance = 1e-12 * n;
    for (const SBuild& build : Builds())
    {
        SCOPED_TRACE(build.name);
        ExpectClosedForms(n, GetParam().bin, tolerance, build.kernel);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealFFTKnown,
                         testing::Values(SKnownSpectrum{"n4", 4, 1}, SKnownSpectrum{"n8", 8, 3},
                                         SKnownSpectrum{"n32", 32, 5}, SKnownSpectrum{"n2048", 2048, 1023},
                                         SKnownSpectrum{"n32768", 32768, 4321}),
                         [](const testing::TestParamInfo<SKnownSpectrum>& param) { return param.param.name; });

TEST(TFFT, TablesAreBuiltOncePerSize)
{
    TFFT fft;
    EXPECT_EQ(fft.GetCount(), 0);
    fft.SetCount(1024);
    EXPECT_EQ(fft.GetCount(), 1024);
    EXPECT_EQ(fft.GetIp()[0], 0); // to be built by the first transform

    std::vector<double> a = Noise(1024, 5);
    fft.Transform(1, a.data());
    // Both entries read a quarter of the size once the tables exist: 1024 / 4 here, and 64 / 4 =
    // 16 further down. A zero in the first entry marks tables still to be built.
    EXPECT_EQ(fft.GetIp()[0], 256);
    EXPECT_EQ(fft.GetIp()[1], 256);

    // The same size keeps the tables as they are.
    const std::vector<double> tables(fft.GetW(), fft.GetW() + 512);
    fft.SetCount(1024);
    EXPECT_EQ(fft.GetIp()[0], 256);
    fft.GetW()[3] = 1e300; // a rebuild would overwrite this
    fft.SetCount(1024);
    fft.Transform(1, a.data());
    EXPECT_EQ(fft.GetW()[3], 1e300);
    fft.GetW()[3] = tables[3];

    // A new size rebuilds both tables on the next transform.
    fft.SetCount(64);
    EXPECT_EQ(fft.GetIp()[0], 0);
    std::vector<double> b = Noise(64, 6);
    fft.Transform(1, b.data());
    EXPECT_EQ(fft.GetIp()[0], 16);
    EXPECT_EQ(fft.GetIp()[1], 16);
    // Exact equality is intended: tables rebuilt in a used TFFT must not differ by a single bit
    // from those of the new one inside Forward.
    EXPECT_EQ(b, Forward(Noise(64, 6)));

    // And back: the rebuilt tables give the same result as fresh ones.
    fft.SetCount(1024);
    std::vector<double> c = Noise(1024, 7);
    fft.Transform(1, c.data());
    EXPECT_EQ(c, Forward(Noise(1024, 7)));

    // A negative size is taken as 0.
    fft.SetCount(-8);
    EXPECT_EQ(fft.GetCount(), 0);
}

// RealFFT runs the widest build the processor has.
TEST(RealFFT, UsesTheWidestBuild)
{
    namespace V = Vantry::Audio::DSP::FFTVariants;
    // Holds because the list runs from the narrowest build to the widest.
    EXPECT_EQ(V::Best(), Builds().back().kernel);
}

TEST(RealFFT, SizesThatAreNoPowerOfTwoLeaveTheDataAlone)
{
    for (const int n : {-4, 0, 1, 3, 6, 12, 1000})
    {
        TFFT fft;
        fft.SetCount(n);
        // At least one element, so that data() points to real memory for n = -4 and n = 0 as well.
        std::vector<double> a = Noise(std::max(n, 1), 4);
        const std::vector<double> before = a;
        for (const SBuild& build : Builds())
        {
            build.kernel(n, 1, a.data(), fft.GetIp(), fft.GetW());
            build.kernel(n, -1, a.data(), fft.GetIp(), fft.GetW());
            // The data is compared after both directions have run, and before stays the reference
            // for all builds in turn.
            EXPECT_EQ(a, before) << build.name << " " << n;
        }
    }
}

} // namespace

#include "Vantry/Audio/DSP/RealFFTVariants.h"
#include "Vantry/Audio/DSP/TFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using Vantry::Audio::DSP::RealFFT;
using Vantry::Audio::DSP::TFFT;

namespace {

std::vector<double> Noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x)
        v = dist(rng);
    return x;
}

std::vector<double> Forward(std::vector<double> a)
{
    TFFT fft;
    fft.SetCount(static_cast<int>(a.size()));
    fft.Transform(1, a.data());
    return a;
}

// R[k] and I[k] of the packed forward layout.
double PackedR(const std::vector<double>& a, int k)
{
    const int n = static_cast<int>(a.size());
    return k == 0 ? a[0] : k == n / 2 ? a[1] : a[static_cast<std::size_t>(2 * k)];
}

double PackedI(const std::vector<double>& a, int k)
{
    const int n = static_cast<int>(a.size());
    return k == 0 || k == n / 2 ? 0.0 : a[static_cast<std::size_t>(2 * k + 1)];
}

std::vector<int> Sizes()
{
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
    for (int k = 0; k <= n / 2; k += n / 512)
        bins.push_back(k);
    for (int k : {1, n / 4 - 1, n / 4 + 1, n / 2 - 1})
        bins.push_back(k);
    return bins;
}

// The forward transform agrees with a direct DFT (long double, exact angles) within 1e-14
// of the largest bin magnitude: about 45 ulps, where a wrong twiddle or permutation is off
// by the order of the data.
TEST(RealFFT, ForwardMatchesDirectDFTAtEverySize)
{
    for (const int n : Sizes())
    {
        SCOPED_TRACE(n);
        const std::vector<double> x = Noise(n, static_cast<unsigned>(n));
        const std::vector<double> a = Forward(x);
        std::vector<long double> cosine(static_cast<std::size_t>(n)), sine(static_cast<std::size_t>(n));
        for (int t = 0; t < n; ++t)
        {
            const long double angle = 2.0L * std::numbers::pi_v<long double> * t / n;
            cosine[static_cast<std::size_t>(t)] = std::cos(angle);
            sine[static_cast<std::size_t>(t)] = std::sin(angle);
        }
        double largest = 0.0, worst = 0.0;
        for (const int k : BinsToCheck(n))
        {
            long double r = 0.0L, im = 0.0L;
            for (int j = 0, t = 0; j < n; ++j, t = (t + k) % n)
            {
                r += x[static_cast<std::size_t>(j)] * cosine[static_cast<std::size_t>(t)];
                im += x[static_cast<std::size_t>(j)] * sine[static_cast<std::size_t>(t)];
            }
            largest = std::fmax(largest, static_cast<double>(std::hypot(r, im)));
            worst = std::fmax(worst, std::fabs(PackedR(a, k) - static_cast<double>(r)));
            worst = std::fmax(worst, std::fabs(PackedI(a, k) - static_cast<double>(im)));
        }
        EXPECT_LE(worst, 1e-14 * largest);
    }
}

TEST(RealFFT, ForwardThenBackwardScalesByHalfTheSize)
{
    for (const int n : Sizes())
    {
        SCOPED_TRACE(n);
        const std::vector<double> x = Noise(n, 99);
        std::vector<double> a = x;
        TFFT fft;
        fft.SetCount(n);
        fft.Transform(0, a.data()); // any sign >= 0 is forward
        fft.Transform(-1, a.data());
        for (int j = 0; j < n; ++j)
            ASSERT_NEAR(a[static_cast<std::size_t>(j)], x[static_cast<std::size_t>(j)] * n / 2, 1e-12 * n)
                << "at " << j;
    }
}

struct SKnownSpectrum
{
    const char* name;
    int n;
    int bin; // sine bin
};

class RealFFTKnown : public testing::TestWithParam<SKnownSpectrum>
{
};

// Impulse, constant and sine give their closed-form spectra (up to rounding).
TEST_P(RealFFTKnown, ClosedForms)
{
    const int n = GetParam().n;
    const double tolerance = 1e-12 * n;

    std::vector<double> impulse(static_cast<std::size_t>(n), 0.0);
    impulse.at(0) = 1.0;
    const std::vector<double> a = Forward(impulse);
    for (int k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR(PackedR(a, k), 1.0, tolerance) << "impulse R" << k;
        EXPECT_NEAR(PackedI(a, k), 0.0, tolerance) << "impulse I" << k;
    }

    const double c = -0.375;
    const std::vector<double> b = Forward(std::vector<double>(static_cast<std::size_t>(n), c));
    EXPECT_NEAR(b[0], n * c, tolerance);
    for (int j = 1; j < n; ++j)
        EXPECT_NEAR(b[static_cast<std::size_t>(j)], 0.0, tolerance) << "constant " << j;

    const int m = GetParam().bin;
    std::vector<double> sine(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        sine[static_cast<std::size_t>(j)] = std::sin(2.0 * std::numbers::pi * m * j / n);
    const std::vector<double> s = Forward(sine);
    for (int j = 0; j < n; ++j)
        EXPECT_NEAR(s[static_cast<std::size_t>(j)], j == 2 * m + 1 ? n / 2.0 : 0.0, tolerance) << "sine " << j;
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
    EXPECT_EQ(b, Forward(Noise(64, 6)));

    // And back: the rebuilt tables give the same result as fresh ones.
    fft.SetCount(1024);
    std::vector<double> c = Noise(1024, 7);
    fft.Transform(1, c.data());
    EXPECT_EQ(c, Forward(Noise(1024, 7)));

    fft.SetCount(-8);
    EXPECT_EQ(fft.GetCount(), 0);
}

// The builds for particular instruction sets agree bit for bit with the portable one, so
// the accuracy shown above holds for whichever build runs.
TEST(RealFFT, InstructionSetBuildsMatchThePortableOne)
{
    namespace V = Vantry::Audio::DSP::FFTVariants;
    if (V::Avx2() == nullptr)
        GTEST_SKIP() << "no AVX2 build on this processor";
    for (const int n : Sizes())
    {
        SCOPED_TRACE(n);
        TFFT portableTables, avxTables;
        portableTables.SetCount(n);
        avxTables.SetCount(n);
        std::vector<double> portable = Noise(n, 11), avx = portable;
        for (const int sign : {1, -1})
        {
            V::Portable(n, sign, portable.data(), portableTables.GetIp(), portableTables.GetW());
            V::Avx2()(n, sign, avx.data(), avxTables.GetIp(), avxTables.GetW());
            ASSERT_EQ(portable, avx) << "sign " << sign;
        }
    }
}

TEST(RealFFT, SizesThatAreNoPowerOfTwoLeaveTheDataAlone)
{
    for (const int n : {-4, 0, 1, 3, 6, 12, 1000})
    {
        TFFT fft;
        fft.SetCount(n);
        std::vector<double> a = Noise(std::max(n, 1), 4);
        const std::vector<double> before = a;
        RealFFT(n, 1, a.data(), fft.GetIp(), fft.GetW());
        RealFFT(n, -1, a.data(), fft.GetIp(), fft.GetW());
        EXPECT_EQ(a, before) << n;
    }
}

} // namespace

#include "Vantry/Audio/DSP/AnalyzerFrameKernels.h"
#include "Vantry/Audio/DSP/TFFTAnalyzer.h"
#include "Vantry/Audio/DSP/FastDecibels.h"

#include <gtest/gtest.h>

#include "Support/AllocationCounter.h"
#include "Support/KernelVariants.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

using TestSupport::g_bCounting;
using TestSupport::g_nAllocations;

namespace {

using CAnalyzer =
    Vantry::Audio::DSP::TFFTAnalyzer<float, double, Vantry::Core::CDoubleSplineLookupTable>;
using CTable = Vantry::Core::CDoubleSplineLookupTable;

constexpr double kFs = 44100.0;
constexpr double kFmax = 22000.0;
// Release 300 ms as the filter computes it, with 0.001 in single precision.
const double kRelease300ms = kFs * static_cast<double>(0.001f) * 300.0;

const CTable& Instant(const CAnalyzer& a) { return a.GetInstantSpectrum().GetTable(); }
const CTable& Max(const CAnalyzer& a) { return a.GetMaxSpectrum().GetTable(); }
const CTable& Average(const CAnalyzer& a) { return a.GetAverageSpectrum().GetTable(); }

std::vector<double> Values(const CTable& table)
{
    return std::vector<double>(table.GetPoints(), table.GetPoints() + table.GetCount());
}

// A sine of the given amplitude at the centre of a bin of an N-point frame.
class CSine
{
public:
    CSine(int size, double bin, double amplitude) : m_step(2.0 * std::numbers::pi * bin / size), m_amplitude(amplitude) {}
    float Next() { return static_cast<float>(m_amplitude * std::sin(m_step * static_cast<double>(m_n++))); }
    void Feed(CAnalyzer& a, int count)
    {
        for (int i = 0; i < count; ++i)
            a.AddSample(Next());
    }

private:
    double m_step;
    double m_amplitude;
    long m_n = 0;
};

void FeedSilence(CAnalyzer& a, int count)
{
    for (int i = 0; i < count; ++i)
        a.AddSample(0.0f);
}

// Samples fed until an update reports new spectra (-1 when none within the limit).
int SamplesToNextFrame(CAnalyzer& a, int limit)
{
    for (int i = 1; i <= limit; ++i)
    {
        a.AddSample(0.25f);
        if (a.UpdateSpectra())
            return i;
    }
    return -1;
}

TEST(FFTAnalyzer, NewAnalyzerIsEmpty)
{
    CAnalyzer a;
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetFloor(), -120.0);
    EXPECT_EQ(Instant(a).GetCount(), 0);
    a.AddSample(1.0f);
    a.SkipSamples(10);
    EXPECT_TRUE(a.UpdateSpectra());
    EXPECT_FALSE(a.UpdateSpectra());
}

struct SDimensions
{
    int size;
    int frames;
    double fs;
    int points;
};

// P = int(N fmax / fs + 0.5) + 1 points, point i at the frequency of bin i: i fs / N.
TEST(FFTAnalyzer, PointsSitAtTheBinFrequencies)
{
    for (const SDimensions& d : {SDimensions{2048, 1, 44100.0, 1023}, SDimensions{32768, 8, 44100.0, 16348},
                                 SDimensions{32, 1, 48000.0, 16}, SDimensions{32, 0, 32000.0, 23}})
    {
        SCOPED_TRACE(d.size);
        CAnalyzer a;
        a.Configure(d.size, d.frames, d.fs, 0.0, 0.0, kFmax);
        EXPECT_EQ(a.GetSize(), d.size);
        for (const CTable* table : {&Instant(a), &Max(a), &Average(a)})
        {
            EXPECT_EQ(table->GetCount(), d.points);
            EXPECT_EQ(table->GetMin(), 0.0);
            EXPECT_DOUBLE_EQ(table->GetMax(), (d.points - 1) * d.fs / d.size);
            EXPECT_EQ(table->GetAt(d.points - 1), -120.0); // filled with the floor
        }
    }
    CAnalyzer a;
    a.Configure(2048, 1, kFs, 0.0, 0.0, kFmax);
    EXPECT_NEAR(Instant(a).GetMax(), 22006.93, 0.005);
}

// Frame i first writes after i N / F samples (truncated) and completes N samples later.
TEST(FFTAnalyzer, FramesAreStaggered)
{
    struct SCase
    {
        int size;
        int frames;
        std::vector<int> completions;
    };
    for (const SCase& c : {SCase{32768, 8, {32768, 36864, 40960, 45056, 49152, 53248, 57344, 61440}},
                           SCase{32, 3, {32, 42, 53, 64, 74, 85}}})
    {
        SCOPED_TRACE(c.size);
        CAnalyzer a;
        a.Configure(c.size, c.frames, kFs, 0.0, 0.0, kFmax);
        EXPECT_TRUE(a.UpdateSpectra());
        std::vector<int> completions;
        for (int i = 1; i <= c.completions.back(); ++i)
        {
            a.AddSample(0.5f);
            if (a.UpdateSpectra())
                completions.push_back(i);
        }
        EXPECT_EQ(completions, c.completions);
    }
}

// A full-scale sine at a bin centre reads 10 log10(1/4) = -6.02 dB at that bin (the window
// sum counts entries) and half the amplitude (-6.02 dB further) at its neighbours, so the
// peak of the curve is at the bin frequency.
TEST(FFTAnalyzer, FullScaleSineReadsMinusSixDecibelsAtItsFrequency)
{
    for (const int size : {256, 2048, 32768})
    {
        SCOPED_TRACE(size);
        // The window is symmetric over N - 1 intervals: its mean is (N - 1) / 2N, not 1/2.
        const double expected = -6.0206 + 20.0 * std::log10(1.0 - 1.0 / size);
        const int bin = size / 8 + 1;
        CAnalyzer a;
        a.Configure(size, 1, kFs, 0.0, 0.0, kFmax);
        CSine(size, bin, 1.0).Feed(a, size);
        ASSERT_TRUE(a.UpdateSpectra());
        const double binFrequency = bin * kFs / size;
        EXPECT_NEAR(Instant(a).GetAt(bin), expected, 0.002);
        EXPECT_NEAR(a.GetInstantSpectrum().GetValue(binFrequency), Instant(a).GetAt(bin), 1e-9);
        EXPECT_NEAR(Instant(a).GetAt(bin - 1), -12.04, 0.05);
        EXPECT_NEAR(Instant(a).GetAt(bin + 1), -12.04, 0.05);
        const double step = kFs / size / 10.0;
        EXPECT_LT(a.GetInstantSpectrum().GetValue(binFrequency - step), Instant(a).GetAt(bin));
        EXPECT_LT(a.GetInstantSpectrum().GetValue(binFrequency + step), Instant(a).GetAt(bin));
    }
}

// Release 300 ms at 44100 Hz, N = 2048, F = 1: R = 13230.0006 samples and a release
// coefficient of exp(-ln 10 * 2048 / (0.5 * R)) = 0.4902 per frame. Attack 0 rises at once.
TEST(FFTAnalyzer, AttackAndReleaseSmoothTheBinPower)
{
    const int size = 2048, bin = 100;
    CAnalyzer a;
    a.SetFloor(-300.0);
    a.Configure(size, 1, kFs, 0.0, kRelease300ms, kFmax);
    EXPECT_NEAR(a.GetReleaseSamples(), 13230.0006, 1e-4);

    CSine sine(size, bin, 1.0);
    sine.Feed(a, size);
    ASSERT_TRUE(a.UpdateSpectra());
    const double first = Instant(a).GetAt(bin);
    EXPECT_NEAR(first, -6.02, 0.01); // no attack: the full power at once

    FeedSilence(a, size);
    ASSERT_TRUE(a.UpdateSpectra());
    const double coefficient = std::pow(10.0, (Instant(a).GetAt(bin) - first) / 10.0);
    EXPECT_NEAR(coefficient, 0.4902, 5e-5);
    EXPECT_NEAR(coefficient,
                static_cast<double>(static_cast<float>(std::exp(-std::numbers::ln10 * size / (0.5 * kRelease300ms)))),
                1e-6);

    // With the same attack time a rise covers (1 - coefficient) of the gap per frame.
    CAnalyzer b;
    b.Configure(size, 1, kFs, kRelease300ms, kRelease300ms, kFmax);
    CSine(size, bin, 1.0).Feed(b, size);
    ASSERT_TRUE(b.UpdateSpectra());
    EXPECT_NEAR(Instant(b).GetAt(bin), first + 10.0 * std::log10(1.0 - coefficient), 1e-5);
}

// Levels of a rich spectrum (a sine of amplitude 0.2, peak near -20 dB, with the leakage of
// the window down to the rounding noise) shown with no threshold in effect.
class FFTAnalyzerLevels : public testing::Test
{
protected:
    static constexpr int kSize = 2048;

    static void Feed(CAnalyzer& a)
    {
        a.Configure(kSize, 1, kFs, 0.0, 0.0, kFmax);
        CSine(kSize, 100, 0.2).Feed(a, kSize);
        ASSERT_TRUE(a.UpdateSpectra());
    }

    void SetUp() override
    {
        CAnalyzer raw;
        raw.SetFloor(-1000.0);
        Feed(raw);
        m_raw = Values(Instant(raw));
    }

    std::vector<double> m_raw;
};

// A point whose (weighted, offset) level is below the threshold shows exactly the floor.
TEST_F(FFTAnalyzerLevels, ThresholdsHidePointsBelowThem)
{
    struct SCase
    {
        const char* name;
        double floor;
        double absoluteDb; // NaN: absolute threshold off
        double relative;   // NaN: relative threshold off
        double offsetDb;
    };
    const double off = std::numeric_limits<double>::quiet_NaN();
    const double peak = *std::max_element(m_raw.begin(), m_raw.end());
    ASSERT_NEAR(peak, -20.0, 0.5);
    for (const SCase& c : {SCase{"floor only", -300.0, off, off, 0.0}, SCase{"absolute at floor", -300.0, -300.0, off, 0.0},
                           SCase{"absolute", -300.0, -80.0, off, 0.0}, SCase{"relative", -300.0, off, 0.5, 0.0},
                           SCase{"floor above absolute", -120.0, -140.0, off, 0.0},
                           SCase{"absolute above relative", -300.0, -100.0, 0.5, 0.0},
                           SCase{"offset", -300.0, -80.0, off, 20.0}})
    {
        SCOPED_TRACE(c.name);
        CAnalyzer a;
        a.SetFloor(c.floor);
        double threshold = c.floor;
        if (!std::isnan(c.absoluteDb))
        {
            a.SetAbsoluteThreshold(std::pow(10.0, c.absoluteDb / 10.0));
            threshold = std::max(threshold, c.absoluteDb);
        }
        if (!std::isnan(c.relative))
        {
            a.SetRelativeThreshold(c.relative);
            threshold = std::max(threshold, c.floor + c.relative * (peak - c.floor));
        }
        a.SetOffsetGain(std::pow(10.0, c.offsetDb / 10.0));
        Feed(a);
        const std::vector<double> shown = Values(Instant(a));
        int hidden = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
        {
            const double level = m_raw[i] + c.offsetDb;
            ASSERT_GT(std::fabs(level - threshold), 1e-6) << "ambiguous point " << i;
            if (level < threshold)
            {
                ++hidden;
                ASSERT_EQ(shown[i], c.floor) << i;
            }
            else
            {
                ASSERT_NEAR(shown[i], level, 1e-9) << i;
            }
        }
        if (threshold > -300.0)
        {
            EXPECT_GT(hidden, 0);
        }
        if (std::string(c.name) == "relative")
        {
            EXPECT_NEAR(threshold, -160.0, 0.01);
        }
    }
}

// The slope adds s dB per octave of bin index (k = s log2(10) / 10), bin 0 unweighted.
TEST_F(FFTAnalyzerLevels, SlopeAddsDecibelsPerOctave)
{
    const double dbPerOctave = 4.5;
    CAnalyzer a;
    a.SetFloor(-1000.0);
    a.SetSlope(dbPerOctave * 0.33219280948873625);
    Feed(a);
    const std::vector<double> shown = Values(Instant(a));
    EXPECT_EQ(shown[0], m_raw[0]);
    for (std::size_t i = 1; i < shown.size(); ++i)
    {
        if (m_raw[i] == -1000.0) // no power at all
        {
            ASSERT_EQ(shown[i], -1000.0) << i;
        }
        else
        {
            ASSERT_NEAR(shown[i], m_raw[i] + dbPerOctave * std::log2(static_cast<double>(i)), 1e-7) << i;
        }
    }
}

// An analyser of N = 256 without smoothing and floor -300 dB after one frame of a full-scale
// sine at bin 20; returns the level at that bin.
constexpr int kSmallSize = 256;
constexpr int kSmallBin = 20;

double StartLoud(CAnalyzer& a)
{
    a.SetFloor(-300.0);
    a.Configure(kSmallSize, 1, kFs, 0.0, 0.0, kFmax);
    CSine(kSmallSize, kSmallBin, 1.0).Feed(a, kSmallSize);
    EXPECT_TRUE(a.UpdateSpectra());
    return Instant(a).GetAt(kSmallBin);
}

// The peak hold only rises without decay; the average is the mean of the updates since the
// last restart; ResetAverage restarts it from the instant values.
TEST(FFTAnalyzer, MaxHoldsAndAverageMeans)
{
    CAnalyzer a;
    const double loud = StartLoud(a);

    CSine(kSmallSize, kSmallBin, 0.1).Feed(a, kSmallSize);
    ASSERT_TRUE(a.UpdateSpectra());
    const double quiet = Instant(a).GetAt(kSmallBin);
    EXPECT_NEAR(quiet, loud - 20.0, 1e-4);
    EXPECT_EQ(Max(a).GetAt(kSmallBin), loud);
    EXPECT_NEAR(Average(a).GetAt(kSmallBin), (loud + quiet) / 2.0, 1e-9);

    a.ResetAverage();
    ASSERT_TRUE(a.UpdateSpectra()); // same powers: the mean of two equal spectra
    EXPECT_NEAR(Average(a).GetAt(kSmallBin), quiet, 1e-9);
    a.ResetAverage();
    CSine(kSmallSize, kSmallBin, 1.0).Feed(a, kSmallSize);
    ASSERT_TRUE(a.UpdateSpectra());
    EXPECT_NEAR(Average(a).GetAt(kSmallBin), (quiet + loud) / 2.0, 1e-9);

    CSine(kSmallSize, kSmallBin, 0.1).Feed(a, kSmallSize);
    ASSERT_TRUE(a.UpdateSpectra());
    EXPECT_EQ(Max(a).GetAt(kSmallBin), loud);
    a.ResetMax();
    ASSERT_TRUE(a.UpdateSpectra());
    EXPECT_EQ(Max(a).GetAt(kSmallBin), quiet);
}

// Skipped samples are silence that completes no frame and counts for the peak decay; the
// count is 64-bit, so even billions of skipped samples lower the max by exactly n * decay.
TEST(FFTAnalyzer, SkippedSamplesDecayTheMaxAndCompleteNoFrame)
{
    CAnalyzer a;
    const double loud = StartLoud(a);

    const double decay = 1e-9;
    a.SetPeakDecay(decay);
    EXPECT_FALSE(a.UpdateSpectra()); // a new decay alone changes nothing
    a.SkipSamples(kSmallSize * 3 + 17);
    EXPECT_FALSE(a.UpdateSpectra());
    for (int i = 0; i < 3; ++i)
        a.SkipSamples(1 << 30);
    FeedSilence(a, kSmallSize - 17);
    ASSERT_TRUE(a.UpdateSpectra());
    const double skipped = 3.0 * (1 << 30) + kSmallSize * 3 + 17 + (kSmallSize - 17);
    EXPECT_NEAR(Max(a).GetAt(kSmallBin), loud - decay * skipped, 1e-9);
    EXPECT_EQ(Instant(a).GetAt(kSmallBin), -300.0);
}

// Skipped time leaves zeros in the frames: a frame whose first half was skipped equals one
// whose first half was fed zeros.
TEST(FFTAnalyzer, SkippedSamplesAreZerosInTheFrames)
{
    const int size = 64;
    CAnalyzer skipped, fed;
    for (CAnalyzer* a : {&skipped, &fed})
    {
        a->SetFloor(-1000.0);
        a->Configure(size, 2, kFs, 0.0, 0.0, kFmax);
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> x(static_cast<std::size_t>(3 * size));
    for (float& v : x)
        v = noise(rng);
    // Fill both frames with noise, then skip (or feed zeros for) a whole frame and a half.
    for (int i = 0; i < 2 * size; ++i)
    {
        skipped.AddSample(x[static_cast<std::size_t>(i)]);
        fed.AddSample(x[static_cast<std::size_t>(i)]);
    }
    skipped.UpdateSpectra();
    skipped.SkipSamples(size + size / 2);
    EXPECT_FALSE(skipped.UpdateSpectra());
    FeedSilence(fed, size + size / 2);
    int compared = 0;
    for (int i = 2 * size; i < 3 * size; ++i)
    {
        skipped.AddSample(x[static_cast<std::size_t>(i)]);
        fed.AddSample(x[static_cast<std::size_t>(i)]);
        if (skipped.UpdateSpectra())
        {
            ASSERT_TRUE(fed.UpdateSpectra());
            EXPECT_EQ(Values(Instant(skipped)), Values(Instant(fed))) << "at " << i;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 2); // each frame completed once
}

// The bin at N/2 is shown only when P >= N/2 + 1; points beyond it stay at the floor.
TEST(FFTAnalyzer, NyquistBinNeedsEnoughPoints)
{
    const int size = 32;
    for (const double fmax : {15000.0, 16000.0, 20000.0})
    {
        SCOPED_TRACE(fmax);
        CAnalyzer a;
        a.SetFloor(-300.0);
        a.Configure(size, 1, 32000.0, 0.0, 0.0, fmax);
        for (int i = 0; i < size; ++i)
            a.AddSample(i % 2 == 0 ? 1.0f : -1.0f);
        ASSERT_TRUE(a.UpdateSpectra());
        const int points = Instant(a).GetCount();
        EXPECT_EQ(points, static_cast<int>(size * fmax / 32000.0 + 0.5) + 1);
        if (points > size / 2)
        {
            EXPECT_NEAR(Instant(a).GetAt(size / 2), 20.0 * std::log10(15.5 / 16.0), 1e-9);
        }
        for (int i = size / 2 + 1; i < points; ++i)
            EXPECT_EQ(Instant(a).GetAt(i), -300.0);
    }
}

// What survives a repeated Configure: a new N restarts everything, a new F only the frames,
// a new P (sample rate) the spectra and the averaging, and nothing else only the coefficients.
TEST(FFTAnalyzer, ReconfigureKeepsWhatDidNotChange)
{
    struct SCase
    {
        const char* name;
        int size;
        int frames;
        double fs;
        bool spectraRefilled; // the next update shows the floor everywhere
        bool framesRestarted; // the frame in flight is dropped
    };
    const int size = 512;
    const int fed = 200;
    for (const SCase& c : {SCase{"N", 1024, 1, kFs, true, true}, SCase{"F", size, 2, kFs, false, true},
                           SCase{"P", size, 1, 48000.0, true, false}, SCase{"none", size, 1, kFs, false, false}})
    {
        SCOPED_TRACE(c.name);
        CAnalyzer a;
        a.SetFloor(-300.0);
        a.Configure(size, 1, kFs, 0.0, 0.0, kFmax);
        CSine sine(size, 30, 1.0);
        sine.Feed(a, size);
        ASSERT_TRUE(a.UpdateSpectra());
        const std::vector<double> instant = Values(Instant(a));
        const std::vector<double> average = Values(Average(a));
        sine.Feed(a, fed); // a frame in flight

        a.Configure(c.size, c.frames, c.fs, 1000.0, 1000.0, kFmax);
        const bool dimensionsChanged = c.size != size || c.frames != 1 || c.fs != kFs;
        EXPECT_EQ(a.UpdateSpectra(), dimensionsChanged);
        if (c.spectraRefilled)
        {
            for (const CTable* table : {&Instant(a), &Max(a), &Average(a)})
                for (const double v : Values(*table))
                    ASSERT_EQ(v, -300.0);
        }
        else
        {
            EXPECT_EQ(Values(Instant(a)), instant);
            // The averaging goes on: a second update of the same powers keeps the mean.
            EXPECT_EQ(Values(Average(a)), average);
        }
        EXPECT_EQ(SamplesToNextFrame(a, 4 * c.size), c.framesRestarted ? c.size : size - fed);
    }
}

TEST(FFTAnalyzer, ConfigureRejectsUndefinedArguments)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct SCase
    {
        int size;
        int frames;
        double fs;
        double attack;
        double release;
        double fmax;
    };
    for (const SCase& c : {SCase{1, 1, kFs, 0, 0, kFmax}, SCase{0, 1, kFs, 0, 0, kFmax}, SCase{-64, 1, kFs, 0, 0, kFmax},
                           SCase{48, 1, kFs, 0, 0, kFmax}, SCase{64, -1, kFs, 0, 0, kFmax}, SCase{64, 1, 0, 0, 0, kFmax},
                           SCase{64, 1, -kFs, 0, 0, kFmax}, SCase{64, 1, nan, 0, 0, kFmax},
                           SCase{64, 1, inf, 0, 0, kFmax}, SCase{64, 1, kFs, -1, 0, kFmax},
                           SCase{64, 1, kFs, 0, nan, kFmax}, SCase{64, 1, kFs, 0, 0, -1},
                           SCase{64, 1, kFs, 0, 0, nan}, SCase{64, 1, kFs, 0, 0, inf}, SCase{64, 1, kFs, 0, 0, 1e12}})
    {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.frames << " " << c.fs << " " << c.attack << " "
                                        << c.release << " " << c.fmax);
        CAnalyzer fresh;
        fresh.Configure(c.size, c.frames, c.fs, c.attack, c.release, c.fmax);
        EXPECT_EQ(fresh.GetSize(), 0);
        EXPECT_EQ(Instant(fresh).GetCount(), 0);

        CAnalyzer a;
        a.Configure(32, 1, kFs, 100.0, 200.0, kFmax);
        ASSERT_TRUE(a.UpdateSpectra());
        a.Configure(c.size, c.frames, c.fs, c.attack, c.release, c.fmax);
        EXPECT_FALSE(a.UpdateSpectra());
        EXPECT_EQ(a.GetSize(), 32);
        EXPECT_EQ(a.GetReleaseSamples(), 200.0);
        EXPECT_EQ(Instant(a).GetCount(), 17);
        EXPECT_EQ(SamplesToNextFrame(a, 64), 32);
    }
}

TEST(FFTAnalyzer, SettersMarkOnlyRealChanges)
{
    CAnalyzer a;
    a.Configure(64, 1, kFs, 0.0, 0.0, kFmax);
    ASSERT_TRUE(a.UpdateSpectra());
    a.SetFloor(-120.0);
    a.SetSlope(0.0);
    a.SetOffsetGain(1.0);
    a.SetPeakDecay(0.5);
    EXPECT_FALSE(a.UpdateSpectra());
    a.SetAbsoluteThreshold(1e-6); // the stored value, but it turns the threshold on
    EXPECT_TRUE(a.UpdateSpectra());
    a.SetAbsoluteThreshold(1e-6);
    EXPECT_FALSE(a.UpdateSpectra());
    a.SetRelativeThreshold(0.0);
    EXPECT_TRUE(a.UpdateSpectra());
    a.SetRelativeThreshold(0.0);
    EXPECT_FALSE(a.UpdateSpectra());
    a.SetFloor(-100.0);
    EXPECT_TRUE(a.UpdateSpectra());
    EXPECT_EQ(a.GetFloor(), -100.0);
    EXPECT_EQ(a.GetPeakDecay(), 0.5);
}

// The filter's defaults: N = 2048, attack 0, release 300 ms, floor -300 dB, both thresholds on
// but at the floor.
constexpr int kDefaultSize = 2048;

void ConfigureDefaults(CAnalyzer& a, int frames, double fs)
{
    a.SetFloor(-300.0);
    a.Configure(kDefaultSize, frames, fs, 0.0, fs * static_cast<double>(0.001f) * 300.0, kFmax);
    a.SetAbsoluteThreshold(1e-30);
    a.SetRelativeThreshold(0.0);
}

// A steady 1 kHz sine at 48 kHz; its main lobe covers the points next to 1 kHz.
constexpr double kSineFs = 48000.0;
constexpr double kSineFrequency = 1000.0;
const int kSinePoint = static_cast<int>(kSineFrequency * kDefaultSize / kSineFs);

CSine SteadySine() { return CSine(kDefaultSize, kSineFrequency * kDefaultSize / kSineFs, 0.5); }

// Feeds the sine in blocks with an update after each. From the first update that shows the
// sine on, the average equals that update's instant spectrum and stays within 0.01 dB of it
// around the sine.
void ExpectAverageFollowsSteadySine(CAnalyzer& a, CSine& sine, int block, int samples)
{
    std::vector<double> first;
    for (int fed = block; fed <= samples; fed += block)
    {
        sine.Feed(a, block);
        if (!a.UpdateSpectra())
            continue;
        if (first.empty())
        {
            if (Instant(a).GetAt(kSinePoint) == a.GetFloor())
                continue; // no frame completed yet
            first = Values(Instant(a));
            ASSERT_EQ(Values(Average(a)), first) << "first update with data after " << fed;
            continue;
        }
        for (int i = kSinePoint - 2; i <= kSinePoint + 3; ++i)
            ASSERT_NEAR(Average(a).GetAt(i), first[static_cast<std::size_t>(i)], 0.01) << i << " after " << fed;
        ASSERT_NEAR(a.GetAverageSpectrum().GetValue(kSineFrequency), a.GetInstantSpectrum().GetValue(kSineFrequency),
                    0.01)
            << "after " << fed;
    }
    EXPECT_FALSE(first.empty()) << "no frame completed";
}

// Runs a check for F = 1, 4, 15 and block sizes below and above N.
template <class TCheck>
void ForFramesAndBlocks(TCheck check)
{
    for (const int frames : {1, 4, 15})
        for (const int block : {256, 1000, kDefaultSize, 2 * kDefaultSize})
        {
            SCOPED_TRACE(testing::Message() << "F " << frames << ", block " << block);
            check(frames, block);
        }
}

// An update before the first frame completes shows the floor but adds nothing to the average,
// whatever the block size: the average starts from the first spectrum with data.
TEST(FFTAnalyzerAverage, StartsFromTheFirstSpectrumAfterConfigure)
{
    ForFramesAndBlocks([](int frames, int block) {
        CAnalyzer a;
        ConfigureDefaults(a, frames, kSineFs);
        ASSERT_TRUE(a.UpdateSpectra());
        for (const CTable* table : {&Instant(a), &Max(a), &Average(a)})
            ASSERT_EQ(table->GetAt(kSinePoint), -300.0);
        CSine sine = SteadySine();
        ExpectAverageFollowsSteadySine(a, sine, block, static_cast<int>(kSineFs));
    });
}

// Reset in the middle of a run: the update before the next frame shows the floor and keeps
// the average; the next spectrum with data restarts it.
TEST(FFTAnalyzerAverage, RestartsFromTheFirstSpectrumAfterReset)
{
    ForFramesAndBlocks([](int frames, int block) {
        CAnalyzer a;
        ConfigureDefaults(a, frames, kSineFs);
        CSine sine = SteadySine();
        ExpectAverageFollowsSteadySine(a, sine, block, 12000);
        const std::vector<double> average = Values(Average(a));

        a.Reset();
        ASSERT_TRUE(a.UpdateSpectra());
        EXPECT_EQ(Instant(a).GetAt(kSinePoint), -300.0);
        EXPECT_EQ(Values(Average(a)), average);
        ExpectAverageFollowsSteadySine(a, sine, block, static_cast<int>(kSineFs) / 2);
    });
}

// A new sample rate changes P: the spectra are refilled with the floor and the powers cleared;
// frames in flight go on, and the first of them to complete restarts the average.
TEST(FFTAnalyzerAverage, RestartsFromTheFirstSpectrumAfterNewPointCount)
{
    ForFramesAndBlocks([](int frames, int block) {
        CAnalyzer a;
        ConfigureDefaults(a, frames, 44100.0);
        CSine sine = SteadySine();
        for (int fed = 0; fed < 12000; fed += block)
        {
            sine.Feed(a, block);
            a.UpdateSpectra();
        }
        const int points = Instant(a).GetCount();

        ConfigureDefaults(a, frames, kSineFs);
        ASSERT_NE(Instant(a).GetCount(), points);
        ASSERT_TRUE(a.UpdateSpectra());
        for (const CTable* table : {&Instant(a), &Max(a), &Average(a)})
            ASSERT_EQ(table->GetAt(kSinePoint), -300.0);
        ExpectAverageFollowsSteadySine(a, sine, block, static_cast<int>(kSineFs) / 2);
    });
}

// A new F alone keeps the powers and the averaging: the next update is one more sample of
// the mean.
TEST(FFTAnalyzerAverage, NewFrameCountKeepsTheAveraging)
{
    CAnalyzer a;
    a.SetFloor(-300.0);
    a.Configure(kSmallSize, 1, kFs, 0.0, 0.0, kFmax);
    CSine(kSmallSize, kSmallBin, 1.0).Feed(a, kSmallSize);
    ASSERT_TRUE(a.UpdateSpectra());
    const double loud = Instant(a).GetAt(kSmallBin);
    CSine(kSmallSize, kSmallBin, 0.1).Feed(a, kSmallSize);
    ASSERT_TRUE(a.UpdateSpectra());
    const double quiet = Instant(a).GetAt(kSmallBin);
    ASSERT_NEAR(quiet, loud - 20.0, 1e-4);

    a.Configure(kSmallSize, 2, kFs, 0.0, 0.0, kFmax);
    ASSERT_TRUE(a.UpdateSpectra());
    EXPECT_EQ(Instant(a).GetAt(kSmallBin), quiet);
    EXPECT_NEAR(Average(a).GetAt(kSmallBin), (loud + 2.0 * quiet) / 3.0, 1e-9);
}

// Feeding, updating and skipping allocate nothing.
TEST(FFTAnalyzer, AnalysisAllocatesNothing)
{
    CAnalyzer a;
    a.SetFloor(-300.0);
    a.Configure(2048, 4, kFs, 500.0, 5000.0, kFmax);
    a.SetRelativeThreshold(0.2);
    a.SetAbsoluteThreshold(1e-12);
    a.SetPeakDecay(1e-4);
    CSine sine(2048, 17.25, 0.5);

    g_nAllocations = 0;
    g_bCounting = true;
    int updates = 0;
    for (int block = 0; block < 40; ++block)
    {
        sine.Feed(a, 512);
        if (a.UpdateSpectra())
            ++updates;
        if (block == 10)
        {
            a.SetSlope(3.0 * 0.33219280948873625);
            a.ResetMax();
            a.ResetAverage();
        }
        if (block % 7 == 0)
            a.SkipSamples(700);
        if (block == 30)
            a.Reset();
    }
    g_bCounting = false;
    EXPECT_EQ(g_nAllocations.load(), 0);
    EXPECT_GT(updates, 20);

    // The counter does see allocations.
    g_bCounting = true;
    a.Configure(4096, 4, kFs, 500.0, 5000.0, kFmax);
    g_bCounting = false;
    EXPECT_GT(g_nAllocations.load(), 0);
}

// The fast logarithm of the dB values against the library's, over every binary exponent of
// the normal doubles (the -300 dB floor, 1e-30, included) and at infinity.
TEST(FFTAnalyzerDecibels, FastLogarithmMatchesLog10OverTheWholeRange)
{
    using Vantry::Audio::DSP::FastDecibels;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    double worst = 0.0;
    for (int exponent = -1022; exponent <= 1023; ++exponent)
    {
        for (int i = 0; i < 64; ++i)
        {
            const double p = std::ldexp(i == 0 ? 1.0 : mantissa(random), exponent);
            worst = std::max(worst, std::fabs(FastDecibels(p) - 10.0 * std::log10(p)));
        }
    }
    EXPECT_LT(worst, 1e-9);
    EXPECT_NEAR(FastDecibels(1e-30), -300.0, 1e-12);
    EXPECT_EQ(FastDecibels(1.0), 0.0);
    EXPECT_EQ(FastDecibels(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

// The block conversion, as dispatched and in every build this processor runs, gives
// FastDecibels' bits point by point, with and without weights, for the points shown and the
// floor for the rest (below the threshold, NaN), over counts that end inside and at the end
// of a group of four.
TEST(FFTAnalyzerDecibels, BlockConversionGivesTheBitsOfFastDecibels)
{
    using Vantry::Audio::DSP::FastDecibels;
    namespace V = Vantry::Audio::DSP::DecibelsVariants;
    const auto builds = TestSupport::RunnableVariants<V::ConvertFunction>("DecibelsOfPowers",
        {{"dispatched", &Vantry::Audio::DSP::DecibelsOfPowers}, {"portable", V::Portable()}, {"AVX2", V::Avx2()}});
    std::mt19937 random(11);
    std::uniform_real_distribution<double> exponent(-40.0, 10.0);
    constexpr double kThreshold = 1e-30;
    constexpr double kGain = 1.5;
    for (const int count : {0, 1, 3, 4, 7, 1025})
    {
        std::vector<float> powers(static_cast<std::size_t>(count));
        std::vector<double> weights(powers.size());
        for (int i = 0; i < count; ++i)
        {
            powers[i] = static_cast<float>(std::pow(10.0, exponent(random)));
            weights[i] = 1.0 + 0.25 * i;
        }
        if (count > 2)
        {
            powers[1] = 0.0f;
            powers[2] = std::numeric_limits<float>::quiet_NaN();
        }
        const double* const weightings[] = {nullptr, weights.data()};
        for (const auto& build : builds)
            for (const double* pWeights : weightings)
            {
                std::vector<double> out(powers.size(), 1234.0);
                build.kernel(powers.data(), pWeights, kGain, kThreshold, -300.0, out.data(), count);
                for (int i = 0; i < count; ++i)
                {
                    double p = static_cast<double>(powers[i]) * kGain;
                    if (pWeights)
                        p *= pWeights[i];
                    const double expected = p >= kThreshold ? FastDecibels(p) : -300.0;
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(out[i]), std::bit_cast<std::uint64_t>(expected))
                        << build.name << " count " << count << " point " << i;
                }
            }
    }
}

// The frame loops, as dispatched and in every build this processor runs, give the bits of the
// plain loops on random frames: windowing at every length, and smoothing over rising,
// falling, NaN and vanishing powers at every start and end.
TEST(FFTAnalyzerFrameKernels, EveryBuildGivesTheBitsOfThePlainLoops)
{
    namespace V = Vantry::Audio::DSP::FrameKernelVariants;
    const auto builds = TestSupport::RunnableVariants<V::SKernels>("analyser frame kernels",
        {{"dispatched", {&Vantry::Audio::DSP::MultiplyByWindow, &Vantry::Audio::DSP::SmoothBinPowers}},
            {"portable", V::Portable()}, {"AVX2", V::Avx2()}},
        [](const V::SKernels& kernels) { return kernels.multiply != nullptr && kernels.smooth != nullptr; });
    auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> exponent(-45.0, 3.0);
    constexpr int kBins = 67;
    std::vector<float> x(kBins);
    std::vector<double> window(kBins), spectrum(2 * kBins);
    std::vector<float> start(kBins);
    for (int k = 0; k < kBins; ++k)
    {
        x[k] = static_cast<float>(unit(random));
        window[k] = unit(random);
        spectrum[2 * k] = std::pow(10.0, exponent(random) / 2.0) * unit(random);
        spectrum[2 * k + 1] = std::pow(10.0, exponent(random) / 2.0) * unit(random);
        start[k] = static_cast<float>(std::pow(10.0, exponent(random)));
    }
    spectrum[2 * 5] = std::numeric_limits<double>::quiet_NaN();
    start[9] = std::numeric_limits<float>::denorm_min();
    constexpr double kScale = 0.75, kAttack = 0.25, kRelease = 0.875;
    for (const auto& build : builds)
    {
        SCOPED_TRACE(build.name);
        for (int n = 0; n <= kBins; ++n)
        {
            std::vector<double> out(kBins, 99.0);
            build.kernel.multiply(x.data(), window.data(), out.data(), n);
            for (int k = 0; k < kBins; ++k)
                ASSERT_EQ(bits(out[k]), bits(k < n ? window[k] * static_cast<double>(x[k]) : 99.0)) << n << " " << k;
        }
        for (const auto& [first, end] : {std::pair{0, kBins}, std::pair{1, 4}, std::pair{3, 64}, std::pair{7, 7}})
        {
            std::vector<float> powers = start;
            build.kernel.smooth(spectrum.data(), kScale, kAttack, kRelease, powers.data(), first, end);
            for (int j = 0; j < kBins; ++j)
            {
                float expected = start[j];
                if (j >= first && j < end)
                {
                    const double re = spectrum[2 * j], im = spectrum[2 * j + 1];
                    const double target = static_cast<double>(static_cast<float>(re * re + im * im)) * kScale;
                    const double old = static_cast<double>(start[j]);
                    const float smoothed =
                        static_cast<float>((old - target) * (target >= old ? kAttack : kRelease) + target);
                    expected = std::fabs(smoothed) < std::numeric_limits<float>::min() ? 0.0f : smoothed;
                }
                ASSERT_EQ(std::bit_cast<std::uint32_t>(powers[j]), std::bit_cast<std::uint32_t>(expected))
                    << first << ".." << end << " bin " << j;
            }
        }
    }
}

// Blocks fed at once give exactly the spectra of the same samples fed one by one, with
// staggered frames completing inside the blocks and skipped samples between them.
TEST(FFTAnalyzer, AddSamplesGivesTheSpectraOfSampleBySampleFeeding)
{
    CAnalyzer single;
    CAnalyzer blocks;
    for (CAnalyzer* a : {&single, &blocks})
    {
        a->SetFloor(-300.0);
        a->Configure(256, 5, kFs, 100.0, 2000.0, kFmax);
        a->SetPeakDecay(1e-3);
    }
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::uniform_int_distribution<int> length(1, 700);
    std::vector<float> samples;
    int updates = 0;
    for (int block = 0; block < 60; ++block)
    {
        samples.resize(static_cast<size_t>(length(random)));
        for (float& sample : samples)
            sample = noise(random);
        for (const float sample : samples)
            single.AddSample(sample);
        blocks.AddSamples(samples.data(), static_cast<int>(samples.size()));
        if (block % 9 == 4)
        {
            single.SkipSamples(block * 13);
            blocks.SkipSamples(block * 13);
        }
        const bool updated = single.UpdateSpectra();
        ASSERT_EQ(blocks.UpdateSpectra(), updated) << block;
        updates += updated ? 1 : 0;
        ASSERT_EQ(Values(Instant(blocks)), Values(Instant(single))) << block;
        ASSERT_EQ(Values(Max(blocks)), Values(Max(single))) << block;
        ASSERT_EQ(Values(Average(blocks)), Values(Average(single))) << block;
        ASSERT_EQ(blocks.GetSamplesToNextFrame(), single.GetSamplesToNextFrame()) << block;
    }
    EXPECT_GT(updates, 40);
}

// One ring of N samples and one work buffer: the memory does not grow with the frame count.
TEST(FFTAnalyzer, FrameBuffersDoNotGrowWithTheFrameCount)
{
    CAnalyzer one;
    CAnalyzer many;
    one.Configure(32768, 1, 48000.0, 0.0, 14400.0, kFmax);
    many.Configure(32768, 14, 48000.0, 0.0, 14400.0, kFmax);
    EXPECT_EQ(many.GetBufferBytes(), one.GetBufferBytes());
    // Ring (float), work buffer and window (double), powers and weights of ~15,000 points.
    EXPECT_LT(many.GetBufferBytes(), std::size_t{32768} * (4 + 8 + 8) + std::size_t{16000} * (4 + 8));
}

} // namespace

namespace {

// The average at the sine's point after feeding the parts in blocks of 512, updating after
// each block: {samples of sine, samples of silence, ...}.
double AverageAfter(std::initializer_list<std::pair<int, int>> parts, bool silentSource = true)
{
    CAnalyzer a;
    ConfigureDefaults(a, 1, kSineFs);
    CSine sine = SteadySine();
    constexpr int kPiece = 512;
    std::vector<float> block(kPiece);
    const std::vector<float> silence(kPiece, 0.0f);
    const std::vector<float> sound(kPiece, 0.25f);
    for (const auto& [tone, quiet] : parts)
    {
        for (int fed = 0; fed < tone; fed += kPiece)
        {
            for (float& x : block)
                x = sine.Next();
            a.AddSamples(block.data(), kPiece);
            a.UpdateSpectra();
        }
        for (int fed = 0; fed < quiet; fed += kPiece)
        {
            // A mix can be 0 where its sources are not: the source decides.
            a.AddSamples(silence.data(), kPiece, silentSource ? silence.data() : sound.data());
            a.UpdateSpectra();
        }
    }
    return Average(a).GetAt(kSinePoint);
}

} // namespace

// Frames of digital silence leave the running average alone, before the sine as after it; a
// frame that straddles the end still enters, and so does a mix that is 0 while its sources
// are not.
TEST(FFTAnalyzerAverage, DigitalSilenceDoesNotEnterTheAverage)
{
    const int second = static_cast<int>(kSineFs);
    const double alone = AverageAfter({{2 * second, 0}});
    ASSERT_GT(alone, -20.0); // a sine of amplitude 0.5 between two bins
    struct SRow
    {
        const char* name;
        double average;
    };
    for (const SRow& row : {SRow{"trailing silence", AverageAfter({{2 * second, 10 * second}})},
                            SRow{"leading silence", AverageAfter({{0, 10 * second}, {2 * second, 0}})},
                            SRow{"silence between", AverageAfter({{second, 5 * second}, {second, 5 * second}})}})
        EXPECT_NEAR(row.average, alone, 0.5) << row.name;
    // Frames that are 0 only in the mix are measured: the average falls towards the floor.
    EXPECT_LT(AverageAfter({{2 * second, 10 * second}}, false), alone - 100.0);
}

#pragma once

#include "Vantry/Audio/DSP/AnalyzerFrameKernels.h"
#include "Vantry/Audio/DSP/FastDecibels.h"
#include "Vantry/Audio/DSP/RealFFT.h"
#include "Vantry/Audio/DSP/TFFT.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TEqualOperatorCopier.h"
#include "Vantry/Core/TLookupTable.h"
#include "Vantry/Core/TMemoryCopier.h"
#include "Vantry/Math/TLUTFunction.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>

namespace Vantry::Audio::DSP {

// One channel of audio to three spectra in dB of power over frequency: instant, maximum
// (peak hold with decay) and running average. The signal is cut into F Hann-windowed frames
// of N samples staggered by N/F; each completed frame is transformed and smooths the power
// of every bin with attack and release; UpdateSpectra turns the powers into dB with
// thresholds, slope and offset. Point i of the P-point spectra lies at i * fs / N. The
// average starts from the first spectrum computed from a completed frame: updates made while
// the powers hold no frame since they were cleared leave it alone, and so do updates whose
// frames were all digital silence (every sample exactly 0), so that silence after the signal
// does not drag the average to the floor.
// The input is kept in one ring of the last N samples; a frame that completes is windowed
// from the ring into one work buffer and transformed there, so memory does not grow with F.
// One thread at a time; AddSample(s), SkipSamples and UpdateSpectra allocate nothing.
template <class TSample, class TCompute, class TTable>
class TFFTAnalyzer
{
    static_assert(std::is_same_v<TCompute, double>, "RealFFT transforms double samples");

public:
    using Spectrum = Math::TLUTFunction<TTable>;

    TFFTAnalyzer() = default;
    TFFTAnalyzer(const TFFTAnalyzer&) = delete;
    TFFTAnalyzer& operator=(const TFFTAnalyzer&) = delete;

    // (Re)dimensions the analyser for FFT size N (a power of two, at least 2), F frames
    // (0 means 1), sample rate fs, attack and release times in samples and the highest
    // frequency shown. A change of N restarts the analysis, a change of F restarts the frames,
    // a change of P = int(N * fmax / fs + 0.5) + 1 refills the spectra with the floor; the
    // smoothing coefficients are always recomputed. Undefined or absurd arguments (fs not
    // positive and finite, N not a power of two of at least 2, F < 0, negative or NaN times,
    // fmax negative or not finite, more points than a table holds) change nothing.
    void Configure(int size, int frameCount, double sampleRate, double attackSamples, double releaseSamples,
                   double maxFrequency)
    {
        if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || size < 2 || (size & (size - 1)) != 0 ||
            frameCount < 0 || !(attackSamples >= 0.0) || !(releaseSamples >= 0.0) || !(maxFrequency >= 0.0) ||
            !std::isfinite(maxFrequency))
            return;
        const double points = static_cast<double>(size) * maxFrequency / sampleRate + 0.5;
        if (!(points < static_cast<double>(TTable::kMaxCount)))
            return;
        if (frameCount == 0)
            frameCount = 1;

        bool sizeChanged = false;
        if (frameCount != m_frameCount || size != m_size)
        {
            m_changed = true;
            sizeChanged = size != m_size;
            m_size = size;
            m_frameCount = frameCount;
            m_positions.SetSize(frameCount, true);
            if (sizeChanged)
            {
                // Every entry is written again before a frame can complete.
                m_ring.SetSize(size, true);
                m_work.SetSize(size, true);
                m_ringPosition = 0;
            }
            RestartFrames();
            if (m_fft.GetCount() != size)
                m_fft.SetCount(size);
            if (m_window.GetCount() != size)
                RebuildWindow();
        }

        const int pointCount = static_cast<int>(points) + 1;
        TTable& instant = m_instant.GetTable();
        if (pointCount != instant.GetCount())
        {
            m_changed = true;
            for (TTable* table : {&instant, &m_max.GetTable(), &m_average.GetTable()})
            {
                table->SetCount(pointCount);
                for (int i = 0; i < pointCount; ++i)
                    table->SetValue(i, m_floor);
            }
            m_power.SetSize(pointCount, true);
            for (float& power : m_power)
                power = 0.0f;
            m_weights.SetSize(pointCount, true);
            m_weightsSlope = 0.0;
            m_updates = 0;
            m_hasFrame = false;
        }
        // Point i at the frequency of bin i.
        const double maxX = static_cast<double>(pointCount - 1) * sampleRate / static_cast<double>(size);
        if (instant.GetMax() != maxX)
        {
            m_changed = true;
            for (TTable* table : {&instant, &m_max.GetTable(), &m_average.GetTable()})
                table->SetMax(maxX);
        }

        m_releaseSamples = releaseSamples;
        m_attackCoefficient = SmoothingCoefficient(attackSamples);
        m_releaseCoefficient = SmoothingCoefficient(releaseSamples);

        if (sizeChanged)
        {
            Reset();
            ResetMax();
        }
    }

    // Feeds one sample to every frame; a frame that becomes complete is transformed and
    // smooths the bin powers.
    void AddSample(TSample x)
    {
        m_silentRun = x == TSample(0) ? SaturatedRun(m_silentRun, 1) : 0;
        if (m_toNextFrame > 1 && m_positions.GetCount() > 0)
        {
            // No frame completes: the sample only goes into the ring.
            m_ring[m_ringPosition] = x;
            if (++m_ringPosition == m_size)
                m_ringPosition = 0;
            --m_toNextFrame;
            ++m_unsynced;
            ++m_samplesSinceUpdate;
            return;
        }
        AddSamplesFrom(&x, 1, nullptr);
    }

    // Feeds n samples in order, as n calls of AddSample do: frames complete (and are
    // transformed) in the order their last samples arrive.
    void AddSamples(const TSample* x, int n) { AddSamples(x, n, x); }

    // The same, with the digital silence of the samples judged from source instead (n values,
    // exactly 0 where the input they were made from is silent): a mix reads silence only
    // where every channel it mixes is silent.
    void AddSamples(const TSample* x, int n, const TSample* source)
    {
        if (n <= 0)
            return;
        AddSamplesFrom(x, n, source);
    }

    // Recomputes the three spectra when anything changed since the last update; true when it did.
    bool UpdateSpectra()
    {
        if (!m_changed)
            return false;
        m_changed = false;
        // Only frames of digital silence since the last update: the average leaves them out.
        const bool averaged = m_hasFrame && (m_audibleFrame || !m_silentFrame);
        m_audibleFrame = false;
        m_silentFrame = false;
        return UpdateTables(averaged);
    }

    // Restarts the analysis: zero powers, frames restarted with their staggered waits, counters
    // cleared. The spectra keep their values until the next update, the average until the
    // first update after a frame completes, which restarts it.
    void Reset()
    {
        for (float& power : m_power)
            power = 0.0f;
        RestartFrames();
        m_samplesSinceUpdate = 0;
        m_updates = 0;
        m_hasFrame = false;
        m_audibleFrame = false;
        m_silentFrame = false;
        m_changed = true;
    }

    // The max spectrum takes the instant values.
    void ResetMax()
    {
        CopyInstantInto(m_max.GetTable());
        m_changed = true;
    }

    // The average spectrum takes the instant values and the average restarts from them.
    void ResetAverage()
    {
        CopyInstantInto(m_average.GetTable());
        m_updates = 1;
        m_changed = true;
    }

    // Accounts for n samples that were not delivered: silence in the frames that completes no
    // frame, counted for the peak decay. n <= 0 does nothing.
    void SkipSamples(int n)
    {
        if (n <= 0)
            return;
        m_samplesSinceUpdate += static_cast<std::uint64_t>(n);
        m_silentRun = SaturatedRun(m_silentRun, n);
        if (m_positions.GetCount() == 0)
            return;
        SyncPositions();
        ZeroRing(n);
        for (int& position : m_positions)
        {
            int left = n;
            if (position < 0)
            {
                const int wait = left < -position ? left : -position;
                position += wait;
                left -= wait;
            }
            if (left > 0)
                position = static_cast<int>((static_cast<std::int64_t>(position) + left) % m_size);
        }
        m_toNextFrame = NearestCompletion();
    }

    void SetFloor(double floor) { SetAndMark(m_floor, floor); }

    // Power ratio below which a point shows the floor; turns the absolute threshold on.
    void SetAbsoluteThreshold(double threshold)
    {
        SetAndMark(m_absoluteThreshold, threshold);
        SetAndMark(m_absoluteThresholdOn, true);
    }

    // Fraction of the way from the floor to the strongest bin (in dB) below which a point
    // shows the floor; turns the relative threshold on.
    void SetRelativeThreshold(double fraction)
    {
        SetAndMark(m_relativeThreshold, fraction);
        SetAndMark(m_relativeThresholdOn, true);
    }

    // Exponent k of the weighting i^k of bin i (bin 0 unweighted).
    void SetSlope(double slope) { SetAndMark(m_slope, slope); }
    void SetOffsetGain(double gain) { SetAndMark(m_offsetGain, gain); }
    // dB per sample by which the max spectrum falls; takes effect at the next update.
    void SetPeakDecay(double decay) { m_peakDecay = decay; }

    const Spectrum& GetInstantSpectrum() const { return m_instant; }
    const Spectrum& GetMaxSpectrum() const { return m_max; }
    const Spectrum& GetAverageSpectrum() const { return m_average; }
    double GetFloor() const { return m_floor; }
    double GetReleaseSamples() const { return m_releaseSamples; }
    double GetPeakDecay() const { return m_peakDecay; }
    int GetSize() const { return m_size; }
    int GetFrameCount() const { return m_frameCount; }
    // Samples still to be added until the next frame completes; INT_MAX without frames.
    int GetSamplesToNextFrame() const
    {
        return m_positions.GetCount() > 0 ? m_toNextFrame : std::numeric_limits<int>::max();
    }
    // Bytes held by the frame ring, the work buffer, the window and the powers.
    std::size_t GetBufferBytes() const
    {
        return static_cast<std::size_t>(m_ring.GetCapacity()) * sizeof(TSample) +
            static_cast<std::size_t>(m_work.GetCapacity() + m_window.GetCapacity()) * sizeof(TCompute) +
            static_cast<std::size_t>(m_power.GetCapacity()) * sizeof(float) +
            static_cast<std::size_t>(m_weights.GetCapacity()) * sizeof(double);
    }
    // Frames transformed since construction (never reset).
    std::uint64_t GetTransformCount() const { return m_transforms; }

private:
    // Feeds n > 0 samples; source (null: x is already counted) tells their silence.
    void AddSamplesFrom(const TSample* x, int n, const TSample* source)
    {
        if (m_positions.GetCount() == 0)
        {
            if (source)
                NoteSilence(source, n);
            m_samplesSinceUpdate += static_cast<std::uint64_t>(n);
            return;
        }
        while (n > 0)
        {
            int chunk = n < m_toNextFrame ? n : m_toNextFrame;
            if (chunk > m_size)
                chunk = m_size;
            if (source)
            {
                NoteSilence(source, chunk);
                source += chunk;
            }
            WriteRing(x, chunk);
            m_unsynced += chunk;
            m_samplesSinceUpdate += static_cast<std::uint64_t>(chunk);
            x += chunk;
            n -= chunk;
            m_toNextFrame -= chunk;
            if (m_toNextFrame <= 0)
            {
                SyncPositions();
                for (int& position : m_positions)
                {
                    if (position == m_size)
                    {
                        position = 0;
                        CompleteFrame();
                    }
                }
                m_toNextFrame = NearestCompletion();
            }
        }
    }

    // The run of silent samples that ends with the n source values.
    void NoteSilence(const TSample* source, int n)
    {
        for (int k = n - 1; k >= 0; --k)
        {
            if (source[k] != TSample(0))
            {
                m_silentRun = n - 1 - k;
                return;
            }
        }
        m_silentRun = SaturatedRun(m_silentRun, n);
    }

    static int SaturatedRun(int run, int n)
    {
        return run > std::numeric_limits<int>::max() - n ? std::numeric_limits<int>::max() : run + n;
    }

    // The spectra from the powers; the average takes the update when averaged.
    bool UpdateTables(bool averaged)
    {
        TTable& instant = m_instant.GetTable();
        TTable& max = m_max.GetTable();
        TTable& average = m_average.GetTable();
        const int count = instant.GetCount() < m_power.GetCount() ? instant.GetCount() : m_power.GetCount();

        const double floorPower = std::pow(10.0, 2.0 * m_floor / 20.0);
        double threshold = floorPower;
        if (m_absoluteThresholdOn && m_absoluteThreshold > threshold)
            threshold = m_absoluteThreshold;
        if (m_relativeThresholdOn)
        {
            float peak = LargestPower();
            if (static_cast<float>(floorPower) > peak)
                peak = static_cast<float>(floorPower);
            const double level = 20.0 * std::log10(static_cast<double>(peak));
            const double relative =
                std::pow(10.0, ((level - 2.0 * m_floor) * m_relativeThreshold + 2.0 * m_floor) / 20.0);
            if (relative > threshold)
                threshold = relative;
        }

        const bool weighted = m_slope != 0.0;
        if (weighted && m_weightsSlope != m_slope)
            RebuildWeights();
        const double updates = static_cast<double>(m_updates);
        const double reciprocal = 1.0 / (updates + 1.0);
        const double decay = m_peakDecay * static_cast<double>(m_samplesSinceUpdate);
        const float* __restrict powers = m_power.GetData();
        double* __restrict instantPoints = instant.GetPoints();
        double* __restrict maxPoints = max.GetPoints();
        double* __restrict averagePoints = average.GetPoints();
        const double floor = m_floor;
        const double gain = m_offsetGain;
        // Every power shown is at least the threshold; only a threshold below the normal
        // doubles (a floor under -3076 dB) needs the library's logarithm. The passes are
        // branch-free so that they vectorise.
        if (threshold >= std::numeric_limits<double>::min())
        {
            // Point 0 weighs 1: bin 0 is never weighted.
            DecibelsOfPowers(powers, weighted ? m_weights.GetData() : nullptr, gain, threshold, floor, instantPoints,
                count);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                double power = static_cast<double>(powers[i]) * gain;
                if (weighted)
                    power *= m_weights[i];
                instantPoints[i] = power >= threshold ? 0.5 * 20.0 * std::log10(power) : floor;
            }
        }
        for (int i = 0; i < count; ++i)
        {
            const double held = maxPoints[i] - decay;
            const double value = instantPoints[i];
            maxPoints[i] = held > value ? held : value;
        }
        if (averaged)
        {
            for (int i = 0; i < count; ++i)
                averagePoints[i] = (averagePoints[i] * updates + instantPoints[i]) * reciprocal;
        }
        instant.RestoreGuards();
        max.RestoreGuards();
        average.RestoreGuards();
        m_samplesSinceUpdate = 0;
        if (averaged)
            ++m_updates;
        return true;
    }


    template <class T>
    void SetAndMark(T& field, T value)
    {
        if (field != value)
        {
            field = value;
            m_changed = true;
        }
    }

    // Factor by which the gap to a steady power shrinks per completed frame, so that it
    // falls to one hundredth over the given samples; 0 for an immediate response.
    float SmoothingCoefficient(double samples) const
    {
        if (samples == 0.0)
            return 0.0f;
        return static_cast<float>(std::exp(-std::numbers::ln10 * static_cast<double>(m_size) /
                                           (0.5 * static_cast<double>(m_frameCount) * samples)));
    }

    // Frame i makes its first write after i * N / F samples.
    void RestartFrames()
    {
        m_unsynced = 0;
        for (int i = 0; i < m_positions.GetCount(); ++i)
            m_positions[i] =
                -static_cast<int>(static_cast<std::int64_t>(i) * m_size / static_cast<std::int64_t>(m_frameCount));
        m_toNextFrame = NearestCompletion();
    }

    // The largest stored power, from 0; NaN powers are passed over. Four lanes at a time.
    float LargestPower() const
    {
        using F4 = float __attribute__((vector_size(16)));
        const float* powers = m_power.GetData();
        const int count = m_power.GetCount();
        F4 lanes = {0.0f, 0.0f, 0.0f, 0.0f};
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            F4 four;
            std::memcpy(&four, powers + i, sizeof(four));
            lanes = four > lanes ? four : lanes;
        }
        float peak = 0.0f;
        for (int lane = 0; lane < 4; ++lane)
            if (lanes[lane] > peak)
                peak = lanes[lane];
        for (; i < count; ++i)
            if (powers[i] > peak)
                peak = powers[i];
        return peak;
    }

    // Brings the frame positions up to date with the samples added since.
    void SyncPositions()
    {
        if (m_unsynced == 0)
            return;
        for (int& position : m_positions)
            position += m_unsynced;
        m_unsynced = 0;
    }

    // Samples until the first frame reaches N.
    int NearestCompletion() const
    {
        int nearest = std::numeric_limits<int>::max();
        for (const int position : m_positions)
            if (m_size - position < nearest)
                nearest = m_size - position;
        return nearest;
    }

    // Appends n <= N samples to the ring.
    void WriteRing(const TSample* x, int n)
    {
        TSample* ring = m_ring.GetData();
        const int first = n < m_size - m_ringPosition ? n : m_size - m_ringPosition;
        std::memcpy(ring + m_ringPosition, x, static_cast<std::size_t>(first) * sizeof(TSample));
        std::memcpy(ring, x + first, static_cast<std::size_t>(n - first) * sizeof(TSample));
        m_ringPosition += n;
        if (m_ringPosition >= m_size)
            m_ringPosition -= m_size;
    }

    // Appends n zeros to the ring (all of it zero when n >= N).
    void ZeroRing(int n)
    {
        TSample* ring = m_ring.GetData();
        if (n >= m_size)
        {
            std::memset(ring, 0, static_cast<std::size_t>(m_size) * sizeof(TSample));
            m_ringPosition = static_cast<int>((static_cast<std::int64_t>(m_ringPosition) + n) % m_size);
            return;
        }
        const int first = n < m_size - m_ringPosition ? n : m_size - m_ringPosition;
        std::memset(ring + m_ringPosition, 0, static_cast<std::size_t>(first) * sizeof(TSample));
        std::memset(ring, 0, static_cast<std::size_t>(n - first) * sizeof(TSample));
        m_ringPosition += n;
        if (m_ringPosition >= m_size)
            m_ringPosition -= m_size;
    }

    // Hann window over N points; the sum counts the entries (N).
    void RebuildWindow()
    {
        m_window.SetSize(m_size, true);
        m_windowSum = 0.0;
        const double step = 2.0 * std::numbers::pi / static_cast<double>(m_size - 1);
        for (int i = 0; i < m_size; ++i)
        {
            m_window[i] = static_cast<TCompute>(0.5 - 0.5 * std::cos(step * static_cast<double>(i)));
            m_windowSum += 1.0;
        }
    }

    void RebuildWeights()
    {
        if (m_weights.GetCount() > 0)
            m_weights[0] = 1.0;
        for (int i = 1; i < m_weights.GetCount(); ++i)
            m_weights[i] = std::pow(static_cast<double>(i), m_slope);
        m_weightsSlope = m_slope;
    }

    void CopyInstantInto(TTable& table)
    {
        const TTable& instant = m_instant.GetTable();
        const int count = table.GetCount() < instant.GetCount() ? table.GetCount() : instant.GetCount();
        for (int i = 0; i < count; ++i)
            table.SetValue(i, instant.GetAt(i));
    }

    // Transforms the frame that completes now (the last N samples, windowed) and smooths the
    // power of bins 0 .. min(P, N/2 + 1) - 1.
    void CompleteFrame()
    {
        TCompute* a = m_work.GetData();
        const TSample* ring = m_ring.GetData();
        const TCompute* window = m_window.GetData();
        // The oldest sample sits where the next one goes.
        const int older = m_size - m_ringPosition;
        if constexpr (std::is_same_v<TSample, float>)
        {
            MultiplyByWindow(ring + m_ringPosition, window, a, older);
            MultiplyByWindow(ring, window + older, a + older, m_size - older);
        }
        else
        {
            for (int k = 0; k < older; ++k)
                a[k] = window[k] * static_cast<TCompute>(ring[m_ringPosition + k]);
            for (int k = older; k < m_size; ++k)
                a[k] = window[k] * static_cast<TCompute>(ring[k - older]);
        }
        m_changed = true;
        m_hasFrame = true;
        if (m_silentRun >= m_size)
            m_silentFrame = true;
        else
            m_audibleFrame = true;
        ++m_transforms;
        RealFFT(m_size, 1, a, m_fft.GetIp(), m_fft.GetW());
        const int half = m_size / 2;
        const int bins = m_power.GetCount() < half + 1 ? m_power.GetCount() : half + 1;
        // 4 / (window sum)^2, a power of two: scaling by it is exact.
        const double scale = 4.0 / (m_windowSum * m_windowSum);
        const double attack = static_cast<double>(m_attackCoefficient);
        const double release = static_cast<double>(m_releaseCoefficient);
        float* __restrict powers = m_power.GetData();
        if (bins > 0)
            powers[0] = Smooth(powers[0], static_cast<double>(static_cast<float>(a[0] * a[0])) * scale, attack, release);
        // Bins 1 .. N/2 - 1: the loop that vectorises.
        const int inner = bins < half ? bins : half;
        SmoothBinPowers(a, scale, attack, release, powers, 1, inner);
        if (bins > half)
            powers[half] = Smooth(powers[half], a[1] * a[1] * scale, attack, release);
    }

    // One bin's smoothed power: towards the target with the attack coefficient when it rises
    // (or stays), with the release coefficient otherwise (NaN included); zero or subnormal
    // results are stored as +0.
    static float Smooth(float stored, double target, double attack, double release)
    {
        const double old = static_cast<double>(stored);
        const double coefficient = target >= old ? attack : release;
        const float smoothed = static_cast<float>((old - target) * coefficient + target);
        return std::fabs(smoothed) < std::numeric_limits<float>::min() ? 0.0f : smoothed;
    }

    // Per frame: samples written since its start, negative while it waits for its first.
    Core::TDynamicVector<int, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_positions;
    // The last N samples; the next one goes to m_ringPosition.
    Core::TDynamicVector<TSample, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_ring;
    int m_ringPosition = 0;
    // The frame being transformed.
    Core::TDynamicVector<TCompute, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_work;
    int m_toNextFrame = std::numeric_limits<int>::max();
    // Samples added since the positions were last brought up to date (never past a completion).
    int m_unsynced = 0;
    TFFT m_fft;
    Core::TDynamicVector<TCompute, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_window;
    double m_windowSum = 0.0;
    int m_size = 0;
    int m_frameCount = 0;
    Core::TDynamicVector<float, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_power;
    // i^slope for every point, rebuilt when the slope differs from m_weightsSlope.
    Core::TDynamicVector<double, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_weights;
    double m_weightsSlope = 0.0;
    Spectrum m_instant;
    Spectrum m_max;
    Spectrum m_average;
    float m_attackCoefficient = 0.0f;
    float m_releaseCoefficient = 0.0f;
    double m_releaseSamples = 0.0;
    double m_floor = -120.0;
    double m_absoluteThreshold = 1e-6; // 10^(-120 / 20)
    bool m_absoluteThresholdOn = false;
    double m_relativeThreshold = 0.0;
    bool m_relativeThresholdOn = false;
    double m_peakDecay = 0.0;
    double m_slope = 0.0;
    double m_offsetGain = 1.0;
    // 64-bit: a 32-bit count would wrap after about 12 hours at 48 kHz.
    std::uint64_t m_samplesSinceUpdate = 0;
    int m_updates = 0;
    // A frame completed since the powers were last cleared; until then the average waits.
    bool m_hasFrame = false;
    // Samples since the last one whose input was not digital silence (saturating).
    int m_silentRun = 0;
    // Frames completed since the last update: of digital silence alone, or with sound.
    bool m_silentFrame = false;
    bool m_audibleFrame = false;
    bool m_changed = true;
    std::uint64_t m_transforms = 0;
};

extern template class TFFTAnalyzer<float, double, Core::CDoubleSplineLookupTable>;

} // namespace Vantry::Audio::DSP

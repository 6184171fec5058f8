/*
 * Works as a sample clock: AddSamples advances a running total, which is compared with an interval
 * recomputed whenever either rate changes.
 */
#include "Vantry/Audio/DSP/COutputDataSync.h"

#include <climits>
#include <cmath>

namespace Vantry::Audio::DSP {

namespace {

bool IsFinitePositive(double value)
{
    return std::isfinite(value) && value > 0.0;
}

} // namespace

void COutputDataSync::ComputeInterval()
{
    if (!IsFinitePositive(m_RefreshRate) || !IsFinitePositive(m_SampleRate)) {
        m_Interval = 0;
        return;
    }
    const double samples = m_SampleRate / m_RefreshRate;
    // The range test comes before the cast because converting a double that doesn't fit an int is
    // undefined. Fractions are dropped: 44100 / 48 = 918.75 gives 918.
    m_Interval = std::isfinite(samples) && samples < static_cast<double>(INT_MAX) ? static_cast<int>(samples) : INT_MAX;
}

void COutputDataSync::SetRefreshRate(double rate)
{
    m_RefreshRate = rate;
    ComputeInterval();
}

void COutputDataSync::SetSampleRate(double rate)
{
    m_SampleRate = rate;
    ComputeInterval();
    m_RunningTotal = m_Interval;
}

void COutputDataSync::AddSamples(int n)
{
    // Saturates instead of wrapping while nobody resets the clock.
    if (n > 0 && m_RunningTotal > INT_MAX - n)
        m_RunningTotal = INT_MAX;
    else
        m_RunningTotal += n;
}

} // namespace Vantry::Audio::DSP

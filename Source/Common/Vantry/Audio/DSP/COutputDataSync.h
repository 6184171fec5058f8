#pragma once

#include "Vantry/Audio/DSP/IOutputDataSync.h"

namespace Vantry::Audio::DSP {

// Counts processed samples; due once sample rate ÷ refresh rate samples were counted since the
// last reset. The interval is 0 (always due) for a refresh rate of 0, a sample rate that is not
// finite and positive, or a refresh rate that is not finite and positive; a quotient beyond
// the int range saturates to INT_MAX.
class COutputDataSync : public virtual IOutputDataSync
{
public:
    bool IsDue() const override { return m_RunningTotal >= m_Interval; }
    void Reset() override { m_RunningTotal = 0; }
    // Keeps the running total.
    void SetRefreshRate(double rate) override;
    double GetRefreshRate() const override { return m_RefreshRate; }
    ~COutputDataSync() override = default;

    // Makes the clock due at once.
    void SetSampleRate(double rate);
    double GetSampleRate() const { return m_SampleRate; }
    void AddSamples(int n);
    int GetInterval() const { return m_Interval; }
    int GetRunningTotal() const { return m_RunningTotal; }

private:
    void ComputeInterval();

    int m_RunningTotal = 0;
    int m_Interval = 0;
    double m_RefreshRate = 0.0;
    double m_SampleRate = 0.0;
};

} // namespace Vantry::Audio::DSP

#pragma once

#include <cstdint>

namespace Vantry::System {

// Stopwatch on the host's monotonic tick counter. Elapsed time runs from start to now
// while running, from start to stop otherwise.
class CPreciseCPUWatch
{
public:
    CPreciseCPUWatch();
    virtual ~CPreciseCPUWatch();

    static uint64_t GetTicks();

    // Runs from now (or from the given tick count).
    void Start();
    void Start(uint64_t nowTicks);
    // Freezes the elapsed time at now (or at the given tick count).
    void Stop();
    void Stop(uint64_t nowTicks);
    // Stopped with start = stop = the given tick count: elapsed 0.
    void Reset(uint64_t nowTicks);
    bool IsRunning() const { return m_bRunning; }

    uint64_t GetStartTicks() const { return m_Start; }
    // 0 when the reference lies before the start.
    uint64_t GetElapsedTicks() const;
    uint64_t GetElapsedTicks(uint64_t nowTicks) const;
    double GetElapsedNanoseconds() const;
    double GetElapsedMilliseconds() const;

    uint32_t GetNumerator() const { return m_Numerator; }
    uint32_t GetDenominator() const { return m_Denominator; }
    // ticks * numerator / denominator.
    double TicksToNanoseconds(uint64_t ticks) const;
    // ticks * numerator / (denominator * 1,000,000), truncated toward zero.
    int64_t TicksToMilliseconds(uint64_t ticks) const;
    // ms * 1,000,000 * denominator / numerator, truncated; 0 for ms <= 0.
    uint64_t MillisecondsToTicks(int ms) const;

private:
    uint64_t m_Start = 0;
    uint64_t m_Stop = 0;
    bool m_bRunning = false;
    uint32_t m_Numerator = 1;
    uint32_t m_Denominator = 1;
};

} // namespace Vantry::System

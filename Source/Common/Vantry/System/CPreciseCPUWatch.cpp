/*
 * Measures time as a difference of raw mach_absolute_time ticks and converts it only on request,
 * with the timebase ratio each object reads when it is built. The overloads without a tick count
 * read the counter and pass it to those that take one, so a caller can also supply the ticks
 * itself.
 */
#include "Vantry/System/CPreciseCPUWatch.h"

#include <mach/mach_time.h>

namespace Vantry::System {

CPreciseCPUWatch::CPreciseCPUWatch()
{
    mach_timebase_info_data_t timebase{};
    // If the query fails, the ratio stays 1/1 and one tick counts as one nanosecond; the zero
    // checks keep the later divisions defined.
    if (mach_timebase_info(&timebase) == KERN_SUCCESS && timebase.numer != 0 && timebase.denom != 0)
    {
        m_Numerator = timebase.numer;
        m_Denominator = timebase.denom;
    }
    m_Start = m_Stop = GetTicks();
}

CPreciseCPUWatch::~CPreciseCPUWatch() = default;

uint64_t CPreciseCPUWatch::GetTicks()
{
    return mach_absolute_time();
}

void CPreciseCPUWatch::Start()
{
    Start(GetTicks());
}

void CPreciseCPUWatch::Start(uint64_t nowTicks)
{
    m_Start = nowTicks;
    m_bRunning = true;
}

void CPreciseCPUWatch::Stop()
{
    Stop(GetTicks());
}

void CPreciseCPUWatch::Stop(uint64_t nowTicks)
{
    m_Stop = nowTicks;
    m_bRunning = false;
}

void CPreciseCPUWatch::Reset(uint64_t nowTicks)
{
    m_Start = m_Stop = nowTicks;
    m_bRunning = false;
}

uint64_t CPreciseCPUWatch::GetElapsedTicks() const
{
    return GetElapsedTicks(m_bRunning ? GetTicks() : m_Stop);
}

uint64_t CPreciseCPUWatch::GetElapsedTicks(uint64_t nowTicks) const
{
    const uint64_t end = m_bRunning ? nowTicks : m_Stop;
    // The comparison keeps the unsigned subtraction from wrapping: start 100 and end 40 give 0.
    return end > m_Start ? end - m_Start : 0;
}

double CPreciseCPUWatch::GetElapsedNanoseconds() const
{
    return TicksToNanoseconds(GetElapsedTicks());
}

double CPreciseCPUWatch::GetElapsedMilliseconds() const
{
    return GetElapsedNanoseconds() / 1000000.0;
}

double CPreciseCPUWatch::TicksToNanoseconds(uint64_t ticks) const
{
    // Converting to double first keeps the product from overflowing 64 bits. With a ratio of
    // 125/3, 24 ticks give 1000 ns.
    return static_cast<double>(ticks) * m_Numerator / m_Denominator;
}

int64_t CPreciseCPUWatch::TicksToMilliseconds(uint64_t ticks) const
{
    return static_cast<int64_t>(static_cast<double>(ticks) * m_Numerator /
                                (static_cast<double>(m_Denominator) * 1000000.0));
}

uint64_t CPreciseCPUWatch::MillisecondsToTicks(int ms) const
{
    if (ms <= 0)
        return 0;
    return static_cast<uint64_t>(static_cast<double>(ms) * 1000000.0 * m_Denominator / m_Numerator);
}

} // namespace Vantry::System

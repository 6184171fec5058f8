/*
 * Reads the Darwin tick clock and converts between its ticks and nanoseconds by the ratio the
 * system reports.
 */
#include <CoreAudio/HostTime.h>

#include <mach/mach_time.h>

namespace {

__extension__ typedef unsigned __int128 Wide;

mach_timebase_info_data_t Timebase()
{
    mach_timebase_info_data_t info{1, 1};
    mach_timebase_info(&info);
    // Both numbers serve as divisors below, so a zero falls back to one tick per nanosecond.
    if (info.numer == 0 || info.denom == 0)
        info = {1, 1};
    return info;
}

} // namespace

extern "C" UInt64 AudioGetCurrentHostTime(void)
{
    return mach_absolute_time();
}

extern "C" Float64 AudioGetHostClockFrequency(void)
{
    const mach_timebase_info_data_t info = Timebase();
    // A ratio of 125/3 gives 24,000,000 ticks per second.
    return 1.0e9 * info.denom / info.numer;
}

extern "C" UInt64 AudioConvertHostTimeToNanos(UInt64 hostTime)
{
    const mach_timebase_info_data_t info = Timebase();
    // The product can exceed 64 bits, hence the wide type; the division rounds down.
    return static_cast<UInt64>(static_cast<Wide>(hostTime) * info.numer / info.denom);
}

extern "C" UInt64 AudioConvertNanosToHostTime(UInt64 nanos)
{
    const mach_timebase_info_data_t info = Timebase();
    return static_cast<UInt64>(static_cast<Wide>(nanos) * info.denom / info.numer);
}

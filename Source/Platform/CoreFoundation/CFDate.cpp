// Absolute time over the Darwin monotonic clock.

#include <CoreFoundation/CFDate.h>
#include <mach/mach_time.h>

#include <time.h>

namespace {

double Seconds(const timespec& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

} // namespace

extern "C" CFAbsoluteTime CFAbsoluteTimeGetCurrent(void)
{
    // Offset of the wall clock from the undriven monotonic clock (whose ticks are
    // nanoseconds of CLOCK_MONOTONIC), taken once.
    static const double offset = [] {
        timespec wall{};
        timespec monotonic{};
        clock_gettime(CLOCK_REALTIME, &wall);
        clock_gettime(CLOCK_MONOTONIC, &monotonic);
        return Seconds(wall) - Seconds(monotonic) - kCFAbsoluteTimeIntervalSince1970;
    }();
    mach_timebase_info_data_t timebase{};
    mach_timebase_info(&timebase);
    double seconds = static_cast<double>(mach_absolute_time()) * timebase.numer / timebase.denom * 1e-9;
    return seconds + offset;
}

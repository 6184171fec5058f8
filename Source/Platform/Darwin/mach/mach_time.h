#pragma once

#include <stdint.h>

#include <mach/kern_return.h>

#ifdef __cplusplus
extern "C" {
#endif

// Ratio that turns host ticks into nanoseconds: ns = ticks * numer / denom.
struct mach_timebase_info
{
    uint32_t numer;
    uint32_t denom;
};

typedef struct mach_timebase_info mach_timebase_info_data_t;
typedef struct mach_timebase_info* mach_timebase_info_t;

// Host ticks of the monotonic clock; never goes backwards.
uint64_t mach_absolute_time(void);

// Fills in the tick-to-nanosecond ratio; KERN_INVALID_ARGUMENT for a null pointer.
// The function shares its name with the structure, as on the platform.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
kern_return_t mach_timebase_info(mach_timebase_info_t info);
#pragma GCC diagnostic pop

#ifdef __cplusplus
}
#endif

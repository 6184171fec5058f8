#pragma once

// Test hooks of the Darwin stand-ins. Production code never calls them.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Driven clock: while driven, mach_absolute_time answers a value that only the calls
// below change, and mach_timebase_info answers the ratio given here.
void DarwinDriveClock(uint64_t ticks, uint32_t numer, uint32_t denom);
// Moves the driven clock to ticks; false (and no move) when not driven or backwards.
bool DarwinSetClock(uint64_t ticks);
// Moves the driven clock forward; false when not driven.
bool DarwinAdvanceClock(uint64_t ticks);
// Back to the real monotonic clock.
void DarwinReleaseClock(void);
bool DarwinIsClockDriven(void);

// Called on the moving thread after every move of the driven clock, without any lock of
// the clock held. An observer removed while a move is notifying may still be called by it.
typedef void (*DarwinClockObserver)(void* context);
void DarwinAddClockObserver(DarwinClockObserver observer, void* context);
void DarwinRemoveClockObserver(DarwinClockObserver observer, void* context);

// sysctl overrides: a name answers a fixed 32-bit integer, or fails with an errno value.
void DarwinSysctlOverrideInt32(const char* name, int32_t value);
void DarwinSysctlOverrideError(const char* name, int error);
void DarwinSysctlClearOverrides(void);

#ifdef __cplusplus
}

// Drives the clock for one scope (from ticks 0 by default) and releases it on exit.
class DarwinDrivenClockScope
{
public:
    explicit DarwinDrivenClockScope(uint64_t ticks = 0, uint32_t numer = 1, uint32_t denom = 1)
    {
        DarwinDriveClock(ticks, numer, denom);
    }
    ~DarwinDrivenClockScope() { DarwinReleaseClock(); }

    DarwinDrivenClockScope(const DarwinDrivenClockScope&) = delete;
    DarwinDrivenClockScope& operator=(const DarwinDrivenClockScope&) = delete;
};
#endif

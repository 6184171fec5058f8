#pragma once

// Host time: the ticks of the Darwin monotonic clock (driven in tests).

#include <CoreServices/MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

UInt64 AudioGetCurrentHostTime(void);
Float64 AudioGetHostClockFrequency(void);
UInt64 AudioConvertHostTimeToNanos(UInt64 hostTime);
UInt64 AudioConvertNanosToHostTime(UInt64 nanos);

#ifdef __cplusplus
}
#endif

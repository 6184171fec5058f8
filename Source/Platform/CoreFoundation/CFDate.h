#pragma once

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime; // seconds since 2001-01-01 00:00:00 UTC

#define kCFAbsoluteTimeIntervalSince1970 978307200.0

// Follows the Darwin monotonic clock (so tests that drive that clock move it too),
// anchored to the wall clock when first asked.
CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);

// Dates: one absolute time each (NSDate).
typedef const struct __CFDate* CFDateRef;

CFTypeID CFDateGetTypeID(void);
CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at);
CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate);

#ifdef __cplusplus
}
#endif

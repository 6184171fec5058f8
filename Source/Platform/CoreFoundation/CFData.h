#pragma once

// Immutable byte blocks.

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const struct __CFData* CFDataRef;

CFTypeID CFDataGetTypeID(void);
// NULL for a negative length or NULL bytes with a positive length.
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef theData);
const UInt8* CFDataGetBytePtr(CFDataRef theData);
// The range must lie inside the data; a range outside is reported and aborts.
void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer);

#ifdef __cplusplus
}
#endif

#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Reads (and never writes) a system value by name. Known name: "hw.logicalcpu" (a 32-bit
// integer). With oldp null only *oldlenp is set to the value's size.
// Returns 0, or -1 with errno: ENOENT unknown name, ENOMEM buffer too small,
// EINVAL no length pointer, EPERM a write was asked for.
int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t newlen);

#ifdef __cplusplus
}
#endif

#pragma once

// Data providers over memory the caller gives; the release callback runs once, when the
// last reference (of the provider or of an image over it) goes, on the releasing thread.

#include <CoreFoundation/CFBase.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CGDataProvider* CGDataProviderRef;
typedef void (*CGDataProviderReleaseDataCallback)(void* info, const void* data, size_t size);

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData);
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
void CGDataProviderRelease(CGDataProviderRef provider);
CFTypeID CGDataProviderGetTypeID(void);

#ifdef __cplusplus
}
#endif

#pragma once

// Whole-file reads and writes through file URLs.

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFURL.h>

#ifdef __cplusplus
extern "C" {
#endif

// Error codes of the calls below.
enum
{
    kCFURLUnknownError = -10,
    kCFURLResourceNotFoundError = -12,
    kCFURLResourceAccessViolationError = -13,
    kCFURLImproperArgumentsError = -15,
    kCFURLTimeoutError = -20
};

// Reads the whole file of a file URL (a regular file of at most 64 MB) into a new data
// object. No properties are read (*properties, when asked for, is NULL). False with the
// error code for a missing or unreadable file, a folder, a larger file or another URL.
Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef alloc, CFURLRef url, CFDataRef* resourceData,
                                                 CFDictionaryRef* properties, CFArrayRef desiredProperties,
                                                 SInt32* errorCode);
// Writes the data as the whole file of a file URL: into a new file beside it, which is then
// renamed over it, so a failed write leaves the old file as it was. True only when all of
// it succeeded. Properties are not written.
Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef dataToWrite, CFDictionaryRef propertiesToWrite,
                                              SInt32* errorCode);

#ifdef __cplusplus
}
#endif

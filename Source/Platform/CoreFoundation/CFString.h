#pragma once

// Immutable strings, stored as UTF-8. Lengths and ranges count UTF-16 code units, as
// on the platform.

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef UInt32 CFStringEncoding;
enum
{
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100
};
// Only UTF-8 and ASCII are converted; calls with other encodings fail.

typedef CFOptionFlags CFStringCompareFlags;
enum
{
    kCFCompareCaseInsensitive = 1
};
// Other comparison options are not supported and are ignored.

CFTypeID CFStringGetTypeID(void);

// NULL for a NULL text or bytes that are not valid in the encoding.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString);

CFIndex CFStringGetLength(CFStringRef theString);
// Bytes needed at most for a string of that many UTF-16 units (without the NUL);
// kCFNotFound for an unsupported encoding.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Writes the text and a NUL; false when it does not fit or cannot be encoded.
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// The stored text when it is already in that encoding, else NULL.
const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);

// Compares UTF-16 unit by unit (case folded with kCFCompareCaseInsensitive).
CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFStringCompareFlags compareOptions);

// Mutable strings (NSMutableString): the same text storage, changed in place.
// CFStringCreateCopy of a mutable string makes an immutable copy.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef theString);
// Appends the text; nothing for a NULL text or bytes not valid in the encoding.
void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding);

typedef CFIndex CFStringNormalizationForm;
enum
{
    kCFStringNormalizationFormD = 0,
    kCFStringNormalizationFormKD,
    kCFStringNormalizationFormC,
    kCFStringNormalizationFormKC
};
// Rewrites the string in the Unicode normalisation form (ICU's normaliser).
void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm);

#ifdef __cplusplus
}
#endif

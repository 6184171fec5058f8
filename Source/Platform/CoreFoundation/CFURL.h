#pragma once

// URLs, for files: a POSIX path becomes a percent-encoded "file://" URL string and back.

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFError.h>
#include <CoreFoundation/CFString.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const struct __CFURL* CFURLRef;

typedef CFIndex CFURLPathStyle;
enum
{
    kCFURLPOSIXPathStyle = 0,
    kCFURLHFSPathStyle = 1,
    kCFURLWindowsPathStyle = 2
};
// Only the POSIX style is supported; the others give NULL.

CFTypeID CFURLGetTypeID(void);

// A file URL for a path; a relative path is taken against the current folder. With
// isDirectory the URL ends with '/'. NULL for a NULL or empty path.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory);
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory);
// Parses a URL string; NULL when it is not a valid absolute URL (characters that must be
// escaped, bad escapes, no scheme). A base URL is not supported: NULL when one is given.
CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL);
CFURLRef CFURLCreateWithBytes(CFAllocatorRef allocator, const UInt8* URLBytes, CFIndex length,
                              CFStringEncoding encoding, CFURLRef baseURL);

// The URL string (not retained for the caller).
CFStringRef CFURLGetString(CFURLRef anURL);
// The path part, still percent-encoded.
CFStringRef CFURLCopyPath(CFURLRef anURL);
// The file-system path of a file URL, decoded, without a trailing '/' (except "/");
// NULL for other URLs.
CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);
// The same as a NUL-terminated UTF-8 path; false when it does not fit or for other URLs.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen);

// Replaces percent escapes, except those of the characters in charactersToLeaveEscaped
// (NULL: none is replaced); NULL when the result is not valid UTF-8.
CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator, CFStringRef originString,
                                                       CFStringRef charactersToLeaveEscaped);

// Resource properties of file URLs: only kCFURLIsPackageKey (a CFBooleanRef): true for
// a folder whose name ends with a bundle extension (".app", ".bundle", ".component",
// ".framework", ".plugin", ".vst", ".vst3", ...) or that holds "Contents/Info.plist".
// False (and no value) for a missing entry, another key or a URL that is not a file URL.
extern const CFStringRef kCFURLIsPackageKey;
Boolean CFURLCopyResourcePropertyForKey(CFURLRef url, CFStringRef key, void* propertyValueTypeRefPtr,
                                        CFErrorRef* error);

#ifdef __cplusplus
}
#endif

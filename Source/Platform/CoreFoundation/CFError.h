#pragma once

// Errors: a domain, a code and a description for people.

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFError* CFErrorRef;

extern const CFStringRef kCFErrorDomainPOSIX;
extern const CFStringRef kCFErrorDomainCocoa;
// The user-info key whose string value is the description.
extern const CFStringRef kCFErrorDescriptionKey;

CFTypeID CFErrorGetTypeID(void);
// NULL for a NULL domain. userInfo may be NULL; it is copied.
CFErrorRef CFErrorCreate(CFAllocatorRef allocator, CFStringRef domain, CFIndex code, CFDictionaryRef userInfo);
CFStringRef CFErrorGetDomain(CFErrorRef err);
CFIndex CFErrorGetCode(CFErrorRef err);
// The description (a new string): the user info's description, else the domain and code.
CFStringRef CFErrorCopyDescription(CFErrorRef err);
// The user info (a new dictionary, empty without one).
CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err);

#ifdef __cplusplus
}
#endif

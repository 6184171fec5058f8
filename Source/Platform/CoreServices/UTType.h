#pragma once

// Uniform type identifiers, without the platform's table of declared types: every tag
// gives a dynamic identifier, "dyn." followed by lower-case base32 of the tag class, the
// tag and the conforming type, so one tag always gives the same type and the type gives
// the tag back.

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const CFStringRef kUTTagClassNSPboardType; // "com.apple.nspboard-type"
extern const CFStringRef kUTTypeData;             // "public.data"

// A new dynamic identifier; NULL for a NULL or empty tag or a NULL tag class.
CFStringRef UTTypeCreatePreferredIdentifierForTag(CFStringRef inTagClass, CFStringRef inTag,
                                                  CFStringRef inConformingToUTI);
// The tag of a dynamic identifier made here when its class is inTagClass (new string);
// NULL otherwise.
CFStringRef UTTypeCopyPreferredTagWithClass(CFStringRef inUTI, CFStringRef inTagClass);

#ifdef __cplusplus
}
#endif

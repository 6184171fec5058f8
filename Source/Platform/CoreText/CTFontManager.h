#pragma once

// Font files registered for this process. Registering a file fontconfig cannot read answers
// false; registering a file twice answers true and one unregistration removes it. Fonts made
// before an unregistration keep working.

#include <CoreFoundation/CFError.h>
#include <CoreFoundation/CFURL.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t CTFontManagerScope;
enum
{
    kCTFontManagerScopeNone = 0,
    kCTFontManagerScopeProcess = 1,
};

// Only the process scope is supported; the error, when given, is set to NULL.
Boolean CTFontManagerRegisterFontsForURL(CFURLRef fontURL, CTFontManagerScope scope, CFErrorRef* error);
Boolean CTFontManagerUnregisterFontsForURL(CFURLRef fontURL, CTFontManagerScope scope, CFErrorRef* error);

#ifdef __cplusplus
}
#endif

#pragma once

#include <CoreFoundation/CoreFoundation.h>

namespace Vantry::Audio::PluginHost {

// Opens the plug-in bundle at a UTF-8 path and loads its executable: a bundle folder (code
// under Contents/MacOS), a module folder in the Linux layout (Contents/<machine>-linux/) or a
// single shared object. Answers the bundle retained for the caller, who gives back that one
// retain when done (ReleaseCFObject); the module stays loaded for the life of the process.
// pFirstUse, when given, tells whether this call opened the bundle first in this process:
// among all callers, concurrent ones included, exactly one sees first use per bundle. On
// failure null, nothing left retained or loaded, and pError, when given, receives why (a new
// error for the caller to release; none for a null or empty path).
CFBundleRef LoadBundle(const char* pPath, bool* pFirstUse = nullptr, CFErrorRef* pError = nullptr);

// The function the bundle exports under the C name; null for a null bundle or name, or when
// there is none.
void* GetBundleFunction(CFBundleRef bundle, const char* pName);

// The loader's handle of the bundle's loaded executable (what dlopen answers for it), which a
// module's Linux entry function takes; null for a null bundle or one whose executable is not
// loaded. Valid while the module stays loaded, that is for the life of the process.
void* GetBundleModuleHandle(CFBundleRef bundle);

// CFRelease when the object is not null.
void ReleaseCFObject(CFTypeRef object);

} // namespace Vantry::Audio::PluginHost

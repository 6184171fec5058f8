#pragma once

// Bundles: a folder on disk ("X/Contents/Info.plist", the executable under
// "X/Contents/MacOS", resources under "X/Contents/Resources") whose code is loaded with
// dlopen. Without that executable, a folder "X.ext" whose code lies at
// "X.ext/Contents/<machine>-linux/X.so" (<machine> as uname answers it) has that file as its
// executable. A single shared object file is a flat bundle: its executable is the file
// itself; it has no Info.plist and no resources. One bundle object per path: creating a
// bundle for a path again answers the same object. Loaded code stays loaded.

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFError.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFBundle* CFBundleRef;

extern const CFStringRef kCFBundleInfoDictionaryVersionKey;
extern const CFStringRef kCFBundleExecutableKey;
extern const CFStringRef kCFBundleIdentifierKey;
extern const CFStringRef kCFBundleVersionKey;
extern const CFStringRef kCFBundleNameKey;

CFTypeID CFBundleGetTypeID(void);
// The bundle of a folder or of a shared object file; NULL when the URL is not a file URL of
// an existing folder or shared object.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
// The bundle of the running program: the folder X when the program is
// X/Contents/MacOS/<name>, else the program's folder. Not retained for the caller.
CFBundleRef CFBundleGetMainBundle(void);

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// Read from Contents/Info.plist; empty when it is missing or not a dictionary property
// list. Not retained for the caller.
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// Contents/MacOS/<CFBundleExecutable>, else the Linux module layout's file, else the flat
// bundle's file; NULL when there is none.
CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
// Contents/Resources (the bundle's own folder when it has no Contents folder); NULL for a
// flat bundle.
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);

// Loads the executable (dlopen: all symbols now, kept local). On failure the error (when
// asked for) says why, with the loader's message.
Boolean CFBundleLoadExecutableAndReturnError(CFBundleRef bundle, CFErrorRef* error);
Boolean CFBundleLoadExecutable(CFBundleRef bundle);
Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
// Loads the executable if needed and looks the symbol up; NULL when either fails.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);

// The bundle's resource map (its layout is in <Carbon/Resources.h>), opened and made the
// current map of the Resource Manager; -1 when the bundle has none or it is not valid.
typedef int CFBundleRefNum;
CFBundleRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle);
void CFBundleCloseBundleResourceMap(CFBundleRef bundle, CFBundleRefNum refNum);

#ifdef __cplusplus
}
#endif

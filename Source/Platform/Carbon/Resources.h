#pragma once

// The Resource Manager over bundle resource maps, with handles.
//
// A bundle's resource map is the file Contents/Resources/Resources.map (the bundle folder's
// own Resources.map when it has no Contents folder), every number big-endian:
//     magic "VRMP" (4 bytes), resource count (4 bytes),
//     per resource: type (4 bytes), id (2 bytes, signed), byte size (4 bytes), the bytes.
// A file of another magic, or whose sizes or count reach past its end, or that is larger
// than 64 MB, is no map. A bundle without a map has none, as a modern bundle.

#include <CoreFoundation/CFBundle.h>
#include <CoreServices/MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef FourCharCode ResType;
typedef SInt16 ResID;
typedef SInt16 ResourceIndex;
typedef SInt16 ResourceCount;
typedef SInt16 ResFileRefNum;
typedef long Size;

enum
{
    resNotFound = -192,   // no resource of that type and index
    resFNotFound = -193,  // no open resource map of that number
    kResFileNotOpened = -1
};

// A map is opened with CFBundleOpenBundleResourceMap, which makes it the current one, and
// closed with CFBundleCloseBundleResourceMap (CFBundle.h); closing it invalidates its
// handles that were not released.

// The current map for the calls below (per process); an unknown number sets resFNotFound.
void UseResFile(ResFileRefNum refNum);
ResFileRefNum CurResFile(void);
// The result of the last Resource Manager call.
OSErr ResError(void);
// Resources of a type in the current map (0 without one).
ResourceCount Count1Resources(ResType theType);
// The resource of that type at a 1-based index in the current map, as a handle to its
// bytes (the same handle until it is released); NULL with resNotFound otherwise.
Handle Get1IndResource(ResType theType, ResourceIndex index);
// Gives back a resource's handle; it must not be used afterwards.
void ReleaseResource(Handle theResource);

void HLock(Handle h);
void HUnlock(Handle h);
// The handle's byte size; 0 for NULL.
::Size GetHandleSize(Handle h);
// The handle's state flags: 0x80 while it is locked.
SInt8 HGetState(Handle h);

#ifdef __cplusplus
}
#endif

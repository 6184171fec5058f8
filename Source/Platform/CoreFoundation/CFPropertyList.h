#pragma once

// Property lists in the XML and binary formats: dictionaries (string keys), arrays,
// strings, data, numbers, booleans and dates.

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFError.h>
#include <CoreFoundation/CFStream.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef CFTypeRef CFPropertyListRef;

typedef CFIndex CFPropertyListFormat;
enum
{
    kCFPropertyListOpenStepFormat = 1,
    kCFPropertyListXMLFormat_v1_0 = 100,
    kCFPropertyListBinaryFormat_v1_0 = 200
};

typedef CFOptionFlags CFPropertyListMutabilityOptions;
enum
{
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2
};

// Error codes of the property-list calls (in kCFErrorDomainCocoa).
enum
{
    kCFPropertyListReadCorruptError = 3840,
    kCFPropertyListWriteStreamError = 3851
};

// True when plist holds only property-list types (dictionary keys being strings) and the
// format is the XML or binary one.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format);
// The XML text or the binary form ("bplist00") of plist; dictionary keys are written sorted,
// so a value always gives the same bytes. NULL with an error for another format or a value
// that is not a property list.
CFDataRef CFPropertyListCreateData(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                   CFPropertyListFormat format, CFOptionFlags options, CFErrorRef* error);
// Reads a property list of either format (told apart by the binary header). NULL with an
// error saying what is wrong for data that is not one or is larger than 64 MB (nothing
// half-built is returned). format, when given, receives the format read.
CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef allocator, CFDataRef data, CFOptionFlags options,
                                               CFPropertyListFormat* format, CFErrorRef* error);
// Writes plist into an open stream in the format; the number of bytes written, or 0 with
// errorString (when given) set to a new description.
CFIndex CFPropertyListWriteToStream(CFPropertyListRef propertyList, CFWriteStreamRef stream,
                                    CFPropertyListFormat format, CFStringRef* errorString);
// Reads a property list of either format from an open stream: streamLength bytes, or
// everything up to the end of the stream when it is 0 (at most 64 MB). NULL with
// errorString (when given) set to a new description when the bytes are not one.
CFPropertyListRef CFPropertyListCreateFromStream(CFAllocatorRef allocator, CFReadStreamRef stream,
                                                 CFIndex streamLength, CFOptionFlags mutabilityOption,
                                                 CFPropertyListFormat* format, CFStringRef* errorString);

#ifdef __cplusplus
}
#endif

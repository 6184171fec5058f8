#pragma once

// Property lists in the XML format: dictionaries (string keys), arrays, strings, data,
// numbers, booleans and dates.

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFError.h>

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
// The XML text of plist; dictionary keys are written sorted, so a value always gives the
// same bytes. NULL with an error for another format or a value that is not a property list.
CFDataRef CFPropertyListCreateData(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                   CFPropertyListFormat format, CFOptionFlags options, CFErrorRef* error);
// Reads an XML property list. NULL with an error saying what and where for text that is
// not one (nothing half-built is returned). format, when given, receives the XML format.
CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef allocator, CFDataRef data, CFOptionFlags options,
                                               CFPropertyListFormat* format, CFErrorRef* error);

#ifdef __cplusplus
}
#endif

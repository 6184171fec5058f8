#pragma once

// The binary property-list format, for CFPropertyList.cpp and the streams. Not for code
// above the layer.

#include <CoreFoundation/CFPropertyList.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace PlatformImpl {

// Largest property list read or written, in bytes.
constexpr size_t kMaxPropertyListBytes = 64 * 1024 * 1024;

// The text of a string, as both formats write and sort it.
std::string_view PropertyListText(CFStringRef string);

// The dictionary's entries in the order both formats write them: keys sorted by their text,
// each value at its key's index. False when a key is missing or not a string.
bool GetSortedDictionaryEntries(CFDictionaryRef dictionary, std::vector<const void*>& keys,
                                std::vector<const void*>& values);

// True when the bytes start with the binary format's header, "bplist00".
bool IsBinaryPropertyList(const UInt8* bytes, size_t length);

// The binary form of a property list; false (out unchanged) when plist is not one.
// Dictionary keys are written sorted and nothing is shared, so a value always gives the
// same bytes.
bool WriteBinaryPropertyList(CFPropertyListRef plist, std::vector<UInt8>& out);

// Reads a binary property list; NULL with a reason for bytes that are not one. Every
// offset, count and reference is checked against the data before it is used; nesting
// deeper than 100 levels and cycles are refused. Containers are mutable unless the
// options are kCFPropertyListImmutable.
CFPropertyListRef ReadBinaryPropertyList(const UInt8* bytes, size_t length, CFOptionFlags options,
                                         std::string& reason);

} // namespace PlatformImpl

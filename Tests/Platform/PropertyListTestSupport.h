#pragma once

// Helpers for the property-list tests: an owner of one CF reference and makers of fresh values.

#include <CoreFoundation/CoreFoundation.h>

#include <utility>
#include <vector>

namespace PlistTest {

// Owns one CF reference.
struct CPlistRef
{
    explicit CPlistRef(CFTypeRef value = nullptr) : ref(value) {}
    ~CPlistRef()
    {
        if (ref)
            CFRelease(ref);
    }
    CPlistRef(const CPlistRef&) = delete;
    CPlistRef& operator=(const CPlistRef&) = delete;
    CFTypeRef ref;
};

inline CFTypeRef PlistString(const char* text)
{
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

template <typename T>
CFTypeRef PlistNumber(CFNumberType type, T value)
{
    return CFNumberCreate(nullptr, type, &value);
}

// Takes the values over.
inline CFTypeRef PlistArray(std::vector<CFTypeRef> values)
{
    CFArrayRef array =
        CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks);
    for (CFTypeRef value : values)
        CFRelease(value);
    return array;
}

// Takes the values over.
inline CFTypeRef PlistDict(std::vector<std::pair<const char*, CFTypeRef>> members)
{
    CFMutableDictionaryRef dictionary =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (auto& [key, value] : members)
    {
        CFTypeRef name = PlistString(key);
        CFDictionarySetValue(dictionary, name, value);
        CFRelease(name);
        CFRelease(value);
    }
    return dictionary;
}

} // namespace PlistTest

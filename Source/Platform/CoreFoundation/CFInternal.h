#pragma once

// Layouts of the bridged objects and helpers shared by the Core Foundation and Foundation
// stand-ins. Not for code above the layer.

#include <CoreFoundation/CoreFoundation.h>
#include <Foundation/Foundation.h>

#include "objc/RuntimeInternal.h"

#include <cstdint>
#include <vector>

struct __CFString
{
    Class isa;
    const char* bytes; // UTF-8, NUL-terminated; NULL only in an uninitialised object
    CFIndex length;    // bytes, without the NUL
    CFIndex utf16Length;
    bool ownsBytes;
};

struct __CFData
{
    Class isa;
    UInt8* bytes;
    CFIndex length;
};

struct __CFNumber
{
    Class isa;
    CFNumberType type; // fixed-size form: SInt8 .. SInt64, Float32, Float64
    union
    {
        int64_t i;
        double d;
    } value;
    bool isUnsigned; // an integer given as unsigned: i holds its bits
};

struct __CFBoolean
{
    __CFNumber number;
};

struct __CFArray
{
    Class isa;
    struct CFArrayStorage* storage; // made on first use
};

struct __CFDictionary
{
    Class isa;
    struct CFDictionaryStorage* storage; // made on first use
};

struct __CFURL
{
    Class isa;
    CFStringRef string;
};

struct __CFDate
{
    Class isa;
    CFAbsoluteTime time;
};

struct __CFError
{
    Class isa;
    CFStringRef domain;
    CFIndex code;
    CFDictionaryRef userInfo; // never NULL once made
};

struct __CFBundle
{
    Class isa;
    struct CFBundleState* state;
};

namespace PlatformImpl {

enum : CFTypeID
{
    kStringTypeID = 1,
    kDataTypeID,
    kNumberTypeID,
    kBooleanTypeID,
    kArrayTypeID,
    kDictionaryTypeID,
    kURLTypeID,
    kDateTypeID,
    kErrorTypeID,
    kBundleTypeID,
    kWriteStreamTypeID,
    kReadStreamTypeID,
};

extern objc_class NSObject_class, NSObject_meta;
extern objc_class NSString_class, NSString_meta;
extern objc_class NSData_class, NSData_meta;
extern objc_class NSNumber_class, NSNumber_meta;
extern objc_class __NSCFBoolean_class, __NSCFBoolean_meta;
extern objc_class NSArray_class, NSArray_meta;
extern objc_class NSMutableArray_class, NSMutableArray_meta;
extern objc_class NSDictionary_class, NSDictionary_meta;
extern objc_class NSMutableDictionary_class, NSMutableDictionary_meta;
extern objc_class NSURL_class, NSURL_meta;
extern objc_class NSDate_class, NSDate_meta;
extern objc_class NSError_class, NSError_meta;
extern objc_class NSBundle_class, NSBundle_meta;
extern objc_class NSMutableString_class, NSMutableString_meta;

// Registration of each group of built-in classes, superclasses first.
void RegisterObjectClasses();
void RegisterAutoreleasePoolClass();
void RegisterThreadClass();
void RegisterStringClass();
void RegisterDataClass();
void RegisterNumberClasses();
void RegisterArrayClasses();
void RegisterDictionaryClasses();
void RegisterURLClass();
void RegisterDateClass();
void RegisterErrorClass();
void RegisterBundleClass();
void RegisterMutableStringClass();
void RegisterStreamClasses();
void RegisterNotificationClasses();

// Called for every object being deallocated: it stops observing notifications.
void NotificationCenterForgetObserver(id object);

inline SEL Sel(const char* name)
{
    return sel_registerName(name);
}

inline id AsId(const void* object)
{
    return static_cast<id>(const_cast<void*>(object));
}

// Typed message send.
template <typename R = void, typename... A>
R Send(const void* receiver, SEL sel, A... args)
{
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(AsId(receiver), sel, args...);
}

// Sends sel to receiver, starting the lookup at the superclass of cls.
template <typename R = void, typename... A>
R SendSuper(const void* receiver, Class cls, SEL sel, A... args)
{
    objc_super super{AsId(receiver), cls->superclass};
    return reinterpret_cast<R (*)(objc_super*, SEL, A...)>(objc_msgSendSuper)(&super, sel, args...);
}

template <typename F>
void AddMethod(Class cls, const char* name, F* implementation, const char* types)
{
    class_addMethod(cls, Sel(name), reinterpret_cast<IMP>(implementation), types);
}

bool IsKindOf(const void* object, Class cls);

// The object cast to its layout after checking its type; a NULL or mistyped argument is
// a programming error, reported with the function's name.
template <typename T>
T* Checked(const void* object, CFTypeID type, const char* function)
{
    if (!object)
        _objc_fatal("%s: NULL argument", function);
    Class cls = object_getClass(AsId(object));
    if (cls->cfTypeID != type)
        _objc_fatal("%s: argument %p is a %s", function, object, class_getName(cls));
    return static_cast<T*>(const_cast<void*>(object));
}

// New string objects (retain count 1); NULL when the bytes are not valid UTF-8.
__CFString* NewString(const char* bytes, size_t length);
bool IsValidUtf8(const char* bytes, size_t length, CFIndex* utf16Length);
// Replaces the text of a string object with a copy of valid UTF-8 bytes; false (text
// unchanged) when they are not valid.
bool ReplaceStringText(__CFString* text, const char* bytes, size_t length);

// A new error whose user info holds the description.
CFErrorRef NewError(CFStringRef domain, CFIndex code, const char* description);

// FNV-1a over bytes.
CFHashCode HashBytes(const void* bytes, size_t length);

} // namespace PlatformImpl

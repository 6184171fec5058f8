// CFData and NSData: immutable byte blocks.

#include "CoreFoundation/CFInternal.h"

#include <cstdlib>
#include <cstring>

namespace PlatformImpl {

// Implements CFData and NSData as one object: a block that owns a malloc'd copy of the bytes it
// was given. The C function and the Objective-C creators all end in Fill, which makes that copy,
// and Dealloc frees it. Pointers handed out lead straight into the copy, so they are valid only
// while the object lives.
OBJC_BUILTIN_CLASS(NSData, "NSData", NSObject, NSObject, sizeof(__CFData), kDataTypeID);

namespace {

__CFData* AsData(const void* object)
{
    return static_cast<__CFData*>(const_cast<void*>(object));
}

bool Fill(__CFData* data, const void* bytes, size_t length)
{
    // Asks for at least 1 byte, so null always means failure and empty data still has a non-null
    // pointer.
    auto* copy = static_cast<UInt8*>(malloc(length ? length : 1));
    if (!copy)
        return false;
    if (length)
        memcpy(copy, bytes, length);
    data->bytes = copy;
    data->length = static_cast<CFIndex>(length);
    return true;
}

__CFData* NewData(const void* bytes, size_t length)
{
    id obj = class_createInstance(&NSData_class, 0);
    if (obj && !Fill(AsData(obj), bytes, length))
    {
        // Nothing was stored yet, so the object is discarded directly, without a release.
        object_dispose(obj);
        return nullptr;
    }
    return AsData(obj);
}

id DataWithBytes(id, SEL, const void* bytes, NSUInteger length)
{
    if (!bytes && length)
        return nullptr;
    __CFData* data = NewData(bytes, length);
    // Autoreleased, so the caller does not own it, unlike the result of CFDataCreate.
    return data ? objc_autorelease(reinterpret_cast<id>(data)) : nullptr;
}

id InitWithBytes(id self, SEL, const void* bytes, NSUInteger length)
{
    if ((!bytes && length) || !Fill(AsData(self), bytes, length))
    {
        // An initializer that fails must give up the object it was called on, since the caller
        // gets only nil back.
        Send(self, Sel("release"));
        return nullptr;
    }
    return self;
}

id Init(id self, SEL sel)
{
    return InitWithBytes(self, sel, nullptr, 0);
}

void Dealloc(id self, SEL sel)
{
    free(AsData(self)->bytes);
    AsData(self)->bytes = nullptr;
    // Must come last, as it ends the object. Naming NSData_class rather than self's own class
    // keeps the lookup right for subclasses.
    SendSuper(self, &NSData_class, sel);
}

const void* Bytes(id self, SEL)
{
    return AsData(self)->bytes;
}

NSUInteger Length(id self, SEL)
{
    return static_cast<NSUInteger>(AsData(self)->length);
}

BOOL IsEqual(id self, SEL, id other)
{
    if (!other || !IsKindOf(other, &NSData_class))
        return NO;
    const __CFData* a = AsData(self);
    const __CFData* b = AsData(other);
    // Lengths are compared first, so memcmp never reads past the shorter block.
    return a->length == b->length && (a->length == 0 || memcmp(a->bytes, b->bytes, static_cast<size_t>(a->length)) == 0)
               ? YES
               : NO;
}

// Covers the same bytes that IsEqual compares, as equal objects must have equal hashes.
NSUInteger Hash(id self, SEL)
{
    const __CFData* data = AsData(self);
    return HashBytes(data->bytes, static_cast<size_t>(data->length));
}

} // namespace

void RegisterDataClass()
{
    Class cls = &NSData_class;
    _objc_registerBuiltinClass(cls);
    // The last argument encodes return type, self, selector and then the parameters; it must match
    // the function's signature.
    AddMethod(cls, "init", Init, "@@:");
    AddMethod(cls, "initWithBytes:length:", InitWithBytes, "@@:r^vQ");
    AddMethod(cls, "dealloc", Dealloc, "v@:");
    AddMethod(cls, "bytes", Bytes, "r^v@:");
    AddMethod(cls, "length", Length, "Q@:");
    AddMethod(cls, "isEqual:", IsEqual, "c@:@");
    AddMethod(cls, "hash", Hash, "Q@:");
    // Added to the metaclass, which makes it a class method.
    AddMethod(&NSData_meta, "dataWithBytes:length:", DataWithBytes, "@@:r^vQ");
}

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" CFTypeID CFDataGetTypeID(void)
{
    return kDataTypeID;
}

extern "C" CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length)
{
    // A negative length is refused before the cast to size_t would turn it into a huge one.
    if (length < 0 || (!bytes && length > 0))
        return nullptr;
    return NewData(bytes, static_cast<size_t>(length));
}

extern "C" CFIndex CFDataGetLength(CFDataRef theData)
{
    return Checked<__CFData>(theData, kDataTypeID, "CFDataGetLength")->length;
}

extern "C" const UInt8* CFDataGetBytePtr(CFDataRef theData)
{
    return Checked<__CFData>(theData, kDataTypeID, "CFDataGetBytePtr")->bytes;
}

extern "C" void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer)
{
    const __CFData* data = Checked<__CFData>(theData, kDataTypeID, "CFDataGetBytes");
    // Subtraction avoids the overflow that location + length could cause. With 10 bytes, {8, 3}
    // fails because 3 > 10 - 8, while the empty range {10, 0} passes.
    if (range.location < 0 || range.length < 0 || range.location > data->length ||
        range.length > data->length - range.location)
        _objc_fatal("CFDataGetBytes: range {%ld, %ld} outside data of length %ld", range.location, range.length,
                    data->length);
    if (range.length > 0)
        memcpy(buffer, data->bytes + range.location, static_cast<size_t>(range.length));
}

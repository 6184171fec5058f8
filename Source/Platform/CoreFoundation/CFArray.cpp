// CFArray, NSArray and NSMutableArray.

#include "CoreFoundation/CFInternal.h"

#include <algorithm>
#include <vector>

// Kept outside the object, which holds just a pointer to it. The callbacks are a copy, and left
// zeroed they mean that values are not retained or released and compare by address alone.
struct CFArrayStorage
{
    std::vector<const void*> values;
    CFArrayCallBacks callbacks{};
};

namespace PlatformImpl {

OBJC_BUILTIN_CLASS(NSArray, "NSArray", NSObject, NSObject, sizeof(__CFArray), kArrayTypeID);
OBJC_BUILTIN_CLASS(NSMutableArray, "NSMutableArray", NSArray, NSObject, sizeof(__CFArray), kArrayTypeID);

namespace {

const void* RetainValue(CFAllocatorRef, const void* value)
{
    return CFRetain(value);
}

void ReleaseValue(CFAllocatorRef, const void* value)
{
    CFRelease(value);
}

} // namespace

} // namespace PlatformImpl

using namespace PlatformImpl;

// Constant-initialized, so the table is complete before any dynamic initializer makes an array
// with it. The null entry is the description callback.
constinit const CFArrayCallBacks kCFTypeArrayCallBacks{0, RetainValue, ReleaseValue, nullptr, CFEqual};

namespace PlatformImpl {

namespace {

__CFArray* AsArray(const void* object)
{
    return static_cast<__CFArray*>(const_cast<void*>(object));
}

// Objects made with alloc and init get CF-type callbacks.
CFArrayStorage* StorageOf(const void* object)
{
    __CFArray* array = AsArray(object);
    // NewArray sets the storage itself, even with null callbacks, so this branch leaves its
    // plain-pointer arrays alone. Even a mere read, such as a count, can allocate here when the
    // object was never initialized.
    if (!array->storage)
    {
        array->storage = new CFArrayStorage;
        array->storage->callbacks = kCFTypeArrayCallBacks;
    }
    return array->storage;
}

void Append(CFArrayStorage* storage, const void* value)
{
    // What the retain callback returns is what gets stored, and it need not be the pointer passed
    // in. Mutability is left to the callers, since immutable arrays are filled through here too.
    if (storage->callbacks.retain)
        value = storage->callbacks.retain(nullptr, value);
    storage->values.push_back(value);
}

__CFArray* NewArray(Class cls, const CFArrayCallBacks* callbacks, CFIndex capacity)
{
    id obj = class_createInstance(cls, 0);
    if (!obj)
        return nullptr;
    __CFArray* array = AsArray(obj);
    array->storage = new CFArrayStorage;
    // Without callbacks the zeroed table stays, and values are held as bare pointers.
    if (callbacks)
        array->storage->callbacks = *callbacks;
    if (capacity > 0)
        array->storage->values.reserve(static_cast<size_t>(capacity));
    return array;
}

bool Equal(const CFArrayStorage* storage, const void* a, const void* b)
{
    // Identity is tested first, so equal pointers, nulls included, match without a callback.
    return a == b || (storage->callbacks.equal && storage->callbacks.equal(a, b));
}

void RequireMutable(const void* array, const char* function)
{
    // Also accepts subclasses of NSMutableArray.
    if (!IsKindOf(array, &NSMutableArray_class))
        _objc_fatal("%s: array %p is immutable", function, array);
}

void RequireObject(id object, const char* function)
{
    if (!object)
        _objc_fatal("%s: attempt to insert a nil object", function);
}

const void* ValueAt(const void* array, CFIndex index, const char* function)
{
    const CFArrayStorage* storage = StorageOf(array);
    auto count = static_cast<CFIndex>(storage->values.size());
    // The method objectAtIndex: casts its unsigned index to the signed CFIndex, so an enormous one
    // arrives negative and is caught by the first test. For an empty array each index is out of
    // bounds.
    if (index < 0 || index >= count)
        _objc_fatal("%s: index %ld beyond bounds [0 .. %ld)", function, index, count);
    return storage->values[static_cast<size_t>(index)];
}

// ---- NSArray ---------------------------------------------------------------------------

id InitWithObjects(id self, SEL, const id* objects, NSUInteger count)
{
    CFArrayStorage* storage = StorageOf(self);
    // With a count of 0 the list is never read, which is why the empty initializers may pass null
    // for it.
    for (NSUInteger i = 0; i < count; ++i)
    {
        RequireObject(objects[i], "-[NSArray initWithObjects:count:]");
        Append(storage, objects[i]);
    }
    return self;
}

id Init(id self, SEL sel)
{
    return InitWithObjects(self, sel, nullptr, 0);
}

id InitWithCapacity(id self, SEL, NSUInteger capacity)
{
    StorageOf(self)->values.reserve(capacity);
    return self;
}

id ArrayWithObjects(id self, SEL sel, const id* objects, NSUInteger count)
{
    // In a class method self is the class that was messaged, so the same code makes an
    // NSMutableArray when sent to that class. The result is autoreleased: the caller must retain
    // it to keep it.
    id array = class_createInstance(reinterpret_cast<Class>(self), 0);
    return objc_autorelease(InitWithObjects(array, sel, objects, count));
}

id ArrayWithObject(id self, SEL sel, id object)
{
    // The parameter's own address serves as a list of one.
    return ArrayWithObjects(self, sel, &object, 1);
}

id EmptyArray(id self, SEL sel)
{
    return ArrayWithObjects(self, sel, nullptr, 0);
}

id ArrayWithCapacity(id self, SEL sel, NSUInteger capacity)
{
    id array = class_createInstance(reinterpret_cast<Class>(self), 0);
    return objc_autorelease(InitWithCapacity(array, sel, capacity));
}

void Dealloc(id self, SEL sel)
{
    __CFArray* array = AsArray(self);
    // An object that was allocated but never used has no storage, and nothing to release.
    if (CFArrayStorage* storage = array->storage)
    {
        // Detached before the callbacks run, so one that reaches back to this array does not meet
        // values already released.
        array->storage = nullptr;
        if (storage->callbacks.release)
            for (const void* value : storage->values)
                storage->callbacks.release(nullptr, value);
        delete storage;
    }
    // Names NSArray rather than the object's own class. NSMutableArray inherits this method, and
    // starting from that class would lead back here.
    SendSuper(self, &NSArray_class, sel);
}

NSUInteger Count(id self, SEL)
{
    return StorageOf(self)->values.size();
}

id ObjectAtIndex(id self, SEL, NSUInteger index)
{
    return AsId(ValueAt(self, static_cast<CFIndex>(index), "-[NSArray objectAtIndex:]"));
}

BOOL ContainsObject(id self, SEL, id object)
{
    const CFArrayStorage* storage = StorageOf(self);
    return std::any_of(storage->values.begin(), storage->values.end(),
                       [&](const void* value) { return Equal(storage, value, object); })
               ? YES
               : NO;
}

BOOL IsEqual(id self, SEL, id other)
{
    // A mutable and an immutable array can be equal; only contents and order count.
    if (!other || !IsKindOf(other, &NSArray_class))
        return NO;
    const CFArrayStorage* a = StorageOf(self);
    const CFArrayStorage* b = StorageOf(other);
    if (a->values.size() != b->values.size())
        return NO;
    // Elements are compared with the receiver's callbacks; those of the other array play no part.
    for (size_t i = 0; i < a->values.size(); ++i)
        if (!Equal(a, a->values[i], b->values[i]))
            return NO;
    return YES;
}

NSUInteger Hash(id self, SEL)
{
    // Equal arrays have equal counts, so they hash alike as isEqual: requires. Arrays of the same
    // length collide, and adding to a mutable array changes its hash.
    return StorageOf(self)->values.size();
}

void AddObject(id self, SEL, id object)
{
    RequireObject(object, "-[NSMutableArray addObject:]");
    Append(StorageOf(self), object);
}

} // namespace

// Must run before the methods can be found by name. The superclass is registered before its
// subclass, and methods added to a meta object become class methods. The type strings list the
// result, then self and the selector, then the arguments: "@@:Q" returns an object and takes one
// unsigned 64-bit integer. The mutable class adds only what it does not inherit.
void RegisterArrayClasses()
{
    Class cls = &NSArray_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "init", Init, "@@:");
    AddMethod(cls, "initWithObjects:count:", InitWithObjects, "@@:r^@Q");
    AddMethod(cls, "dealloc", Dealloc, "v@:");
    AddMethod(cls, "count", Count, "Q@:");
    AddMethod(cls, "objectAtIndex:", ObjectAtIndex, "@@:Q");
    AddMethod(cls, "containsObject:", ContainsObject, "c@:@");
    AddMethod(cls, "isEqual:", IsEqual, "c@:@");
    AddMethod(cls, "hash", Hash, "Q@:");
    Class meta = &NSArray_meta;
    AddMethod(meta, "array", EmptyArray, "@@:");
    AddMethod(meta, "arrayWithObject:", ArrayWithObject, "@@:@");
    AddMethod(meta, "arrayWithObjects:count:", ArrayWithObjects, "@@:r^@Q");

    Class mutableClass = &NSMutableArray_class;
    _objc_registerBuiltinClass(mutableClass);
    AddMethod(mutableClass, "initWithCapacity:", InitWithCapacity, "@@:Q");
    AddMethod(mutableClass, "addObject:", AddObject, "v@:@");
    AddMethod(&NSMutableArray_meta, "arrayWithCapacity:", ArrayWithCapacity, "@@:Q");
}

} // namespace PlatformImpl

extern "C" CFTypeID CFArrayGetTypeID(void)
{
    return kArrayTypeID;
}

extern "C" CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues,
                                    const CFArrayCallBacks* callBacks)
{
    // A null list is accepted only together with a count of 0.
    if (numValues < 0 || (!values && numValues > 0))
        return nullptr;
    __CFArray* array = NewArray(&NSArray_class, callBacks, numValues);
    if (array)
        for (CFIndex i = 0; i < numValues; ++i)
            Append(array->storage, values[i]);
    return array;
}

extern "C" CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* callBacks)
{
    if (capacity < 0)
        return nullptr;
    // The capacity only reserves room; the array can grow past it.
    return NewArray(&NSMutableArray_class, callBacks, capacity);
}

extern "C" CFIndex CFArrayGetCount(CFArrayRef theArray)
{
    Checked<__CFArray>(theArray, kArrayTypeID, "CFArrayGetCount");
    return static_cast<CFIndex>(StorageOf(theArray)->values.size());
}

extern "C" const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx)
{
    Checked<__CFArray>(theArray, kArrayTypeID, "CFArrayGetValueAtIndex");
    return ValueAt(theArray, idx, "CFArrayGetValueAtIndex");
}

extern "C" void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value)
{
    Checked<__CFArray>(theArray, kArrayTypeID, "CFArrayAppendValue");
    // Both array classes are declared with kArrayTypeID, so the type id can't tell a mutable array
    // from an immutable one. The class test does.
    RequireMutable(theArray, "CFArrayAppendValue");
    Append(StorageOf(theArray), value);
}

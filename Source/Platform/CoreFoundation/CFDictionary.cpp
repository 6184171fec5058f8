// CFDictionary, NSDictionary and NSMutableDictionary.

#include "CoreFoundation/CFInternal.h"

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace PlatformImpl {

namespace {

// Implements a hash map of raw pointers whose hashing, equality and ownership come from callback
// tables chosen when the dictionary is made. Both the C functions and the Objective-C methods
// reach the map through StorageOf, which builds a CF-type storage on demand if the object has
// none. Changes go through Set and Remove, which keep the retain and release calls balanced.
// Immutable and mutable dictionaries share layout and type ID, so the class alone tells them
// apart, and the C setters test it before they change anything.
struct KeyHash
{
    const CFDictionaryKeyCallBacks* callbacks;
    size_t operator()(const void* key) const
    {
        return callbacks->hash ? callbacks->hash(key) : std::hash<const void*>()(key);
    }
};

struct KeyEqual
{
    const CFDictionaryKeyCallBacks* callbacks;
    bool operator()(const void* a, const void* b) const
    {
        // The address test settles identical pointers without a callback, and is the whole
        // comparison when no equal callback is given. Keys that the callback calls equal must also
        // hash alike, or a lookup searches the wrong bucket.
        return a == b || (callbacks->equal && callbacks->equal(a, b));
    }
};

} // namespace

} // namespace PlatformImpl

struct CFDictionaryStorage
{
    CFDictionaryKeyCallBacks keyCallbacks{};
    CFDictionaryValueCallBacks valueCallbacks{};
    // The hash and equality objects in the map point at keyCallbacks in this same object. That
    // member is declared before the map and so outlives it, since members are destroyed in reverse
    // order.
    std::unordered_map<const void*, const void*, PlatformImpl::KeyHash, PlatformImpl::KeyEqual> map;

    CFDictionaryStorage(const CFDictionaryKeyCallBacks* keys, const CFDictionaryValueCallBacks* values)
        : keyCallbacks(keys ? *keys : CFDictionaryKeyCallBacks{}),
          valueCallbacks(values ? *values : CFDictionaryValueCallBacks{}),
          map(0, PlatformImpl::KeyHash{&keyCallbacks}, PlatformImpl::KeyEqual{&keyCallbacks})
    {
    }
    // A copied storage would have a map still pointing at the callbacks of the source, and both
    // would release the same entries.
    CFDictionaryStorage(const CFDictionaryStorage&) = delete;
    CFDictionaryStorage& operator=(const CFDictionaryStorage&) = delete;

    const void* RetainKey(const void* key) const
    {
        return keyCallbacks.retain ? keyCallbacks.retain(nullptr, key) : key;
    }
    void ReleaseKey(const void* key) const
    {
        if (keyCallbacks.release)
            keyCallbacks.release(nullptr, key);
    }
    const void* RetainValue(const void* value) const
    {
        return valueCallbacks.retain ? valueCallbacks.retain(nullptr, value) : value;
    }
    void ReleaseValue(const void* value) const
    {
        if (valueCallbacks.release)
            valueCallbacks.release(nullptr, value);
    }

    // Takes ownership of the value, and of the key if it is new. For a key already present the
    // stored key stays and the passed one is not retained.
    void Set(const void* key, const void* value)
    {
        auto found = map.find(key);
        if (found != map.end())
        {
            const void* old = found->second;
            // The new value is retained before the old one is released: when both are the same
            // object and the map holds its last reference, the reverse order would free it first.
            found->second = RetainValue(value);
            ReleaseValue(old);
            return;
        }
        // The map stores what the retain callback returns, which may be a different pointer from
        // the one passed, as with copied string keys.
        map.emplace(RetainKey(key), RetainValue(value));
    }

    void Remove(const void* key)
    {
        auto found = map.find(key);
        if (found == map.end())
            return;
        // The pair is copied out and erased before anything is released. Releasing first could
        // free a key that the map may still need to hash while it erases the entry.
        std::pair<const void*, const void*> entry = *found;
        map.erase(found);
        ReleaseKey(entry.first);
        ReleaseValue(entry.second);
    }

    ~CFDictionaryStorage()
    {
        // Releases what Set retained. The map still holds the pointers afterwards, but its own
        // destruction doesn't hash or compare them.
        for (auto& entry : map)
        {
            ReleaseKey(entry.first);
            ReleaseValue(entry.second);
        }
    }
};

namespace PlatformImpl {

OBJC_BUILTIN_CLASS(NSDictionary, "NSDictionary", NSObject, NSObject, sizeof(__CFDictionary), kDictionaryTypeID);
OBJC_BUILTIN_CLASS(NSMutableDictionary, "NSMutableDictionary", NSDictionary, NSObject, sizeof(__CFDictionary),
                   kDictionaryTypeID);

namespace {

const void* RetainObject(CFAllocatorRef, const void* value)
{
    return CFRetain(value);
}

const void* CopyStringKey(CFAllocatorRef, const void* value)
{
    // Mutable strings carry the same type ID, so they are copied too. Otherwise a caller could
    // change the text after insertion, and the entry would sit in a bucket that no longer matches
    // its hash.
    if (CFGetTypeID(value) == kStringTypeID)
        return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(value));
    return CFRetain(value);
}

void ReleaseObject(CFAllocatorRef, const void* value)
{
    CFRelease(value);
}

} // namespace

} // namespace PlatformImpl

using namespace PlatformImpl;

// These tables are initialised at compile time, so static initialisers elsewhere can use them
// whatever the order in which they run.
constinit const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{0, RetainObject, ReleaseObject, nullptr,
                                                                      CFEqual, CFHash};
constinit const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks{0, CopyStringKey, ReleaseObject, nullptr,
                                                                            CFEqual, CFHash};
constinit const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{0, RetainObject, ReleaseObject, nullptr,
                                                                          CFEqual};

namespace PlatformImpl {

namespace {

__CFDictionary* AsDictionary(const void* object)
{
    return static_cast<__CFDictionary*>(const_cast<void*>(object));
}

// Objects made with alloc and init get CF-type callbacks.
CFDictionaryStorage* StorageOf(const void* object)
{
    __CFDictionary* dictionary = AsDictionary(object);
    if (!dictionary->storage)
        dictionary->storage = new CFDictionaryStorage(&kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    return dictionary->storage;
}

// Makes the storage at once with the caller's callbacks, so StorageOf finds it and doesn't
// substitute the CF-type ones. NULL callback tables become zeroed ones, which means no retain or
// release.
__CFDictionary* NewDictionary(Class cls, const CFDictionaryKeyCallBacks* keyCallBacks,
                              const CFDictionaryValueCallBacks* valueCallBacks)
{
    id obj = class_createInstance(cls, 0);
    if (!obj)
        return nullptr;
    __CFDictionary* dictionary = AsDictionary(obj);
    dictionary->storage = new CFDictionaryStorage(keyCallBacks, valueCallBacks);
    return dictionary;
}

// The type ID can't answer this, being the same for both classes, so the test looks at the class.
void RequireMutable(const void* dictionary, const char* function)
{
    if (!IsKindOf(dictionary, &NSMutableDictionary_class))
        _objc_fatal("%s: dictionary %p is immutable", function, dictionary);
}

// Checks for NULL and for the type before touching the storage. The setters call it for that check
// alone and then fetch a storage they may change through StorageOf.
const CFDictionaryStorage* CheckedStorage(CFDictionaryRef dictionary, const char* function)
{
    Checked<__CFDictionary>(dictionary, kDictionaryTypeID, function);
    return StorageOf(dictionary);
}

// ---- NSDictionary ----------------------------------------------------------------------

id Init(id self, SEL)
{
    StorageOf(self);
    return self;
}

void Dealloc(id self, SEL sel)
{
    __CFDictionary* dictionary = AsDictionary(self);
    // Deleting the storage releases the entries; it may be null if the object was never used,
    // which delete accepts.
    delete dictionary->storage;
    dictionary->storage = nullptr;
    // The lookup starts above NSDictionary, the class that defines this method, not above the
    // class of self. For an NSMutableDictionary the latter would find this same method again and
    // recurse without end.
    SendSuper(self, &NSDictionary_class, sel);
}

NSUInteger Count(id self, SEL)
{
    return StorageOf(self)->map.size();
}

id ObjectForKey(id self, SEL, id key)
{
    // A nil key is answered here, so that it doesn't reach the hash callback. The object returned
    // is borrowed: it isn't retained for the caller.
    if (!key)
        return nullptr;
    const CFDictionaryStorage* storage = StorageOf(self);
    auto found = storage->map.find(key);
    return found == storage->map.end() ? nullptr : AsId(found->second);
}

BOOL IsEqual(id self, SEL, id other)
{
    if (!other || !IsKindOf(other, &NSDictionary_class))
        return NO;
    const CFDictionaryStorage* a = StorageOf(self);
    const CFDictionaryStorage* b = StorageOf(other);
    if (a->map.size() != b->map.size())
        return NO;
    // With equal sizes, finding the entries of one side in the other is enough. Keys are looked up
    // with the callbacks of b, values compared by address and then with the callback of a.
    for (const auto& [key, value] : a->map)
    {
        auto found = b->map.find(key);
        if (found == b->map.end())
            return NO;
        if (found->second != value && !(a->valueCallbacks.equal && a->valueCallbacks.equal(value, found->second)))
            return NO;
    }
    return YES;
}

NSUInteger Hash(id self, SEL)
{
    // Equal dictionaries have equal counts, so the count is a valid hash that doesn't depend on
    // iteration order. The price is collisions: any two dictionaries of three entries both hash to
    // 3.
    return StorageOf(self)->map.size();
}

void SetObjectForKey(id self, SEL, id object, id key)
{
    // When both are nil the message names the object.
    if (!object || !key)
        _objc_fatal("-[NSMutableDictionary setObject:forKey:]: nil %s", object ? "key" : "object");
    StorageOf(self)->Set(key, object);
}

} // namespace

void RegisterDictionaryClasses()
{
    Class cls = &NSDictionary_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "init", Init, "@@:");
    AddMethod(cls, "dealloc", Dealloc, "v@:");
    AddMethod(cls, "count", Count, "Q@:");
    AddMethod(cls, "objectForKey:", ObjectForKey, "@@:@");
    AddMethod(cls, "isEqual:", IsEqual, "c@:@");
    AddMethod(cls, "hash", Hash, "Q@:");

    // The mutable class is registered after its superclass and adds just the setter; the other
    // methods are inherited.
    Class mutableClass = &NSMutableDictionary_class;
    _objc_registerBuiltinClass(mutableClass);
    AddMethod(mutableClass, "setObject:forKey:", SetObjectForKey, "v@:@@");
}

} // namespace PlatformImpl

extern "C" CFTypeID CFDictionaryGetTypeID(void)
{
    return kDictionaryTypeID;
}

// The arrays may be NULL when numValues is 0. Entries go in through Set, so for a repeated key the
// first key and the last value remain: keys a, a with values x, y give the single entry a to y.
extern "C" CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                              CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                              const CFDictionaryValueCallBacks* valueCallBacks)
{
    if (numValues < 0 || ((!keys || !values) && numValues > 0))
        return nullptr;
    __CFDictionary* dictionary = NewDictionary(&NSDictionary_class, keyCallBacks, valueCallBacks);
    if (dictionary)
        for (CFIndex i = 0; i < numValues; ++i)
            dictionary->storage->Set(keys[i], values[i]);
    return dictionary;
}

// The capacity is checked for a negative value and otherwise ignored; it sets no limit.
extern "C" CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                            const CFDictionaryKeyCallBacks* keyCallBacks,
                                                            const CFDictionaryValueCallBacks* valueCallBacks)
{
    if (capacity < 0)
        return nullptr;
    return NewDictionary(&NSMutableDictionary_class, keyCallBacks, valueCallBacks);
}

extern "C" CFIndex CFDictionaryGetCount(CFDictionaryRef theDict)
{
    return static_cast<CFIndex>(CheckedStorage(theDict, "CFDictionaryGetCount")->map.size());
}

// Tells an absent key from one stored with a NULL value. When the key is absent *value is left
// untouched; when present it receives a borrowed pointer.
extern "C" Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value)
{
    const CFDictionaryStorage* storage = CheckedStorage(theDict, "CFDictionaryGetValueIfPresent");
    auto found = storage->map.find(key);
    if (found == storage->map.end())
        return false;
    if (value)
        *value = found->second;
    return true;
}

// NULL may mean absent or a stored NULL; CFDictionaryContainsKey tells the two apart.
extern "C" const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key)
{
    const void* value = nullptr;
    return CFDictionaryGetValueIfPresent(theDict, key, &value) ? value : nullptr;
}

extern "C" Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key)
{
    return CFDictionaryGetValueIfPresent(theDict, key, nullptr);
}

// The caller's arrays must have room for CFDictionaryGetCount entries. One pass fills both, so
// keys[i] belongs to values[i]; neither is retained for the caller.
extern "C" void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values)
{
    const CFDictionaryStorage* storage = CheckedStorage(theDict, "CFDictionaryGetKeysAndValues");
    size_t i = 0;
    for (const auto& [key, value] : storage->map)
    {
        if (keys)
            keys[i] = key;
        if (values)
            values[i] = value;
        ++i;
    }
}

extern "C" void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value)
{
    // Runs before the mutability test, so a NULL or mistyped argument is reported as such.
    CheckedStorage(theDict, "CFDictionarySetValue");
    RequireMutable(theDict, "CFDictionarySetValue");
    StorageOf(theDict)->Set(key, value);
}

extern "C" void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key)
{
    CheckedStorage(theDict, "CFDictionaryRemoveValue");
    RequireMutable(theDict, "CFDictionaryRemoveValue");
    StorageOf(theDict)->Remove(key);
}

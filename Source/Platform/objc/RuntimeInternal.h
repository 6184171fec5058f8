#pragma once

// Layouts and entry points shared by the runtime, its message trampolines and the
// Foundation and Core Foundation classes built into the layer. Not for code above it.

#include <objc/message.h>
#include <objc/runtime.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// One cache entry. A filled entry is never changed: the implementation is stored before
// the selector (release), so a reader that matches the selector sees its implementation.
struct objc_cache_bucket
{
    std::atomic<SEL> sel;
    std::atomic<IMP> imp;
};

// Open-addressed method cache: mask + 1 buckets follow the header, then an end marker
// (selector 1) whose implementation field points back at the first bucket.
struct objc_cache
{
    uintptr_t mask;
    uintptr_t occupied;

    objc_cache_bucket* buckets() { return reinterpret_cast<objc_cache_bucket*>(this + 1); }
};

struct objc_empty_cache
{
    objc_cache header;
    objc_cache_bucket buckets[2];
};

// The cache every class starts with: one empty bucket, so every probe misses.
extern objc_empty_cache _objc_emptyCache;

struct objc_class_data;

enum : uint32_t
{
    kObjcClassMeta = 1u << 0,
    kObjcClassRegistered = 1u << 1,
    kObjcClassConstructing = 1u << 2,
    kObjcClassBuiltin = 1u << 3,
};

// Classes and metaclasses. The trampolines read isa (0) and cache (16).
struct objc_class
{
    Class isa;
    Class superclass;
    std::atomic<objc_cache*> cache;
    objc_class_data* data; // methods, ivars, protocols; set when the class is made or registered
    std::atomic<uint32_t> flags;
    uint32_t cfTypeID; // Core Foundation type of instances, inherited by subclasses
    size_t instanceSize;
    const char* name;
};

static_assert(offsetof(objc_class, cache) == 16, "the trampolines read the cache at offset 16");
static_assert(sizeof(objc_cache) == 16 && sizeof(objc_cache_bucket) == 16, "cache layout");
static_assert(offsetof(objc_super, super_class) == 8, "objc_super layout");

// Hidden header in front of every instance: its retain count.
struct alignas(16) objc_object_header
{
    std::atomic<uintptr_t> refs;
    std::atomic<uintptr_t> flags; // kObjcObserving
};

// The object has observed notifications: its dealloc removes it from the notification centre.
constexpr uintptr_t kObjcObserving = 1;

constexpr uintptr_t kObjcImmortal = uintptr_t(1) << (sizeof(uintptr_t) * 8 - 1);

// An object with static storage that is never released (constant strings, booleans).
template <typename T>
struct objc_static_object
{
    objc_object_header header;
    T object;
};

// Built-in classes are static class pairs, constant-initialised so that constant objects
// can point at them; their methods are added when the runtime is first used.
#define OBJC_BUILTIN_ROOT_CLASS(var, nameText, size, typeID)                                                     \
    extern objc_class var##_class, var##_meta;                                                                   \
    constinit objc_class var##_meta{&var##_meta, &var##_class, &_objc_emptyCache.header, nullptr,                \
                                    kObjcClassMeta, 0, sizeof(objc_class), nameText};                            \
    constinit objc_class var##_class{&var##_meta, nullptr, &_objc_emptyCache.header, nullptr, 0u, typeID, size, \
                                     nameText}

#define OBJC_BUILTIN_CLASS(var, nameText, superVar, rootVar, size, typeID)                                       \
    extern objc_class var##_class, var##_meta;                                                                   \
    constinit objc_class var##_meta{&rootVar##_meta, &superVar##_meta, &_objc_emptyCache.header, nullptr,        \
                                    kObjcClassMeta, 0, sizeof(objc_class), nameText};                            \
    constinit objc_class var##_class{&var##_meta, &superVar##_class, &_objc_emptyCache.header, nullptr, 0u,      \
                                     typeID, size, nameText}

// Registers a built-in class pair (superclasses first).
void _objc_registerBuiltinClass(Class cls);

// Adds the Foundation classes; called once by the runtime on its first use.
void _FoundationRegisterClasses();

// True for class and metaclass objects (they have no header and are never freed).
inline bool _objc_isClassObject(id obj)
{
    Class isa = std::atomic_ref<Class>(obj->isa).load(std::memory_order_relaxed);
    return (isa->flags.load(std::memory_order_relaxed) & kObjcClassMeta) != 0;
}

inline objc_object_header* _objc_header(id obj)
{
    return reinterpret_cast<objc_object_header*>(obj) - 1;
}

// Retain counting of the root class. _objc_rootRelease answers true when the count
// reached zero and the object must be sent "dealloc".
id _objc_rootRetain(id obj);
bool _objc_rootRelease(id obj);
uintptr_t _objc_rootRetainCount(id obj);
// Makes an object live for the rest of the process.
void _objc_setImmortal(id obj);

// Per-thread autorelease pools. Objects autoreleased with no pool in place are released
// when their thread ends.
extern "C" void* objc_autoreleasePoolPush(void);
extern "C" void objc_autoreleasePoolPop(void* token);
extern "C" id objc_autorelease(id obj);

// Reports a programming error on standard error and aborts.
[[noreturn]] void _objc_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Looks a method up for the trampolines (cache miss); aborts on an unknown selector.
extern "C" IMP _objc_msgLookup(id self, SEL sel, Class cls);

// The object runtime: class table, methods, instance variables, protocols, selectors and
// the method caches behind the message trampolines.
//
// One lock guards every change of the class and protocol tables and of class contents.
// Message sends that hit a cache take no lock: caches are filled under the lock and
// published with release stores; a cache that grows or is flushed is retired, never
// freed while its class lives, so a reader still probing it stays safe.

#include "objc/RuntimeInternal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

// Record behind the Method handles given out. The class's method table owns it through a pointer,
// so a handle stays valid when the table rehashes and dies only with the class.
struct objc_method
{
    SEL name;
    IMP imp;
    // Own copy from CopyText, released with free in FreeClassContents.
    char* types;
};

// Record behind the Ivar handles. The offset counts from the start of the object, its isa
// included, not from the header in front of it.
struct objc_ivar
{
    char* name;
    char* types;
    ptrdiff_t offset;
    size_t size;
};

// The mutable part of a class, owned by it. A class and its metaclass each have their own, so
// instance methods and class methods never share a table.
struct objc_class_data
{
    std::unordered_map<SEL, objc_method*> methods;
    std::vector<objc_ivar*> ivars;
    std::vector<Protocol*> protocols;
    std::vector<objc_cache*> retiredCaches;
};

// Shared starting cache. It is told apart by its address, is never written to (CacheInsert
// replaces it with a new cache) and is never freed.
constinit objc_empty_cache _objc_emptyCache{};

namespace {

struct ProtocolInfo
{
    char* name;
    // Once true, protocol_addMethodDescription ignores further additions.
    bool registered = false;
    // [required][instance]
    std::vector<objc_method_description> methods[2][2];
};

// Instance layout of the Protocol class.
struct ProtocolObject
{
    Class isa;
    // Filled in by objc_allocateProtocol before the object is handed out.
    ProtocolInfo* info;
};

} // namespace

// The size passed is that of ProtocolObject because objc_allocateProtocol asks for no extra bytes
// and then writes the info field.
OBJC_BUILTIN_ROOT_CLASS(Protocol, "Protocol", sizeof(ProtocolObject), 0);

namespace {

struct RuntimeState
{
    // Not recursive: a function that holds it must not call one that takes it, such as
    // objc_getClass or class_addMethod. The Find, Cache and Flush helpers take no lock themselves.
    std::mutex lock;
    // The keys of these tables are views of the name text owned by the class or protocol, so an
    // entry has to go before its name is freed.
    std::unordered_map<std::string_view, Class> classes;        // registered, by name
    std::unordered_map<std::string_view, Class> pendingClasses; // allocated, not yet registered
    std::vector<Class> allClasses;                              // every class and metaclass with a cache
    std::unordered_map<std::string_view, Protocol*> protocols;
    std::unordered_map<std::string_view, Protocol*> pendingProtocols;
};

// Never destroyed: objects may be released while the process exits.
RuntimeState& State()
{
    static RuntimeState* state = new RuntimeState;
    return *state;
}

// Selectors have a lock of their own, so a name can be registered whether or not the runtime lock
// is held. Lookups of known names share the lock.
struct SelectorTable
{
    std::shared_mutex lock;
    std::unordered_map<std::string_view, SEL> byName;
};

// Like State, never destroyed, as selectors point into text that must outlast every user.
SelectorTable& Selectors()
{
    static SelectorTable* table = new SelectorTable;
    return *table;
}

objc_cache* EmptyCache()
{
    return &_objc_emptyCache.header;
}

// A null text becomes an empty string, so the records hold a pointer that free accepts. The copy
// comes from malloc and must not be deleted with delete.
char* CopyText(const char* text)
{
    return strdup(text ? text : "");
}

void RegisterBuiltins();

// Built-in classes are registered on first use of the runtime. The registering thread
// calls the public functions itself, so it passes straight through.
void EnsureBuiltins()
{
    // Other threads that arrive during registration wait in call_once until the built-in classes
    // are complete.
    static std::once_flag once;
    thread_local bool registering = false;
    // Without this return, a public function called during registration would enter call_once
    // again on the same flag and deadlock.
    if (registering)
        return;
    std::call_once(once, [] {
        registering = true;
        RegisterBuiltins();
        registering = false;
    });
}

// The cast is unchecked: the argument must be a non-null object made by objc_allocateProtocol.
ProtocolInfo* Info(Protocol* protocol)
{
    return reinterpret_cast<ProtocolObject*>(protocol)->info;
}

objc_method* FindOwnMethod(Class cls, SEL sel)
{
    if (!cls->data)
        return nullptr;
    auto found = cls->data->methods.find(sel);
    return found == cls->data->methods.end() ? nullptr : found->second;
}

// Walks from the class towards the root, so the nearest definition wins. The superclass of a root
// metaclass is the root class itself, so a class message may end at an instance method of the
// root.
objc_method* FindMethod(Class cls, SEL sel)
{
    for (Class c = cls; c; c = c->superclass)
        if (objc_method* method = FindOwnMethod(c, sel))
            return method;
    return nullptr;
}

// Instance variables change only while their class is under construction, by the thread
// making it, so they are read without the lock.
objc_ivar* FindIvar(Class cls, const char* name)
{
    for (Class c = cls; c; c = c->superclass)
    {
        // A class without contents is skipped, but the walk goes on to its superclasses.
        if (!c->data)
            continue;
        for (objc_ivar* ivar : c->data->ivars)
            if (strcmp(ivar->name, name) == 0)
                return ivar;
    }
    return nullptr;
}

// Selectors are addresses of heap text, whose low bits hardly vary, so they are shifted out before
// masking. Address 0x1230 with mask 3 gives 0x123 & 3, which is slot 3.
uintptr_t CacheIndex(SEL sel, uintptr_t mask)
{
    return (reinterpret_cast<uintptr_t>(sel) >> 4) & mask;
}

// Header and buckets share one block. The capacity must be a power of two, since capacity - 1
// serves as the index mask; CacheInsert starts at 4 and doubles.
objc_cache* NewCache(size_t capacity)
{
    void* memory = ::operator new(sizeof(objc_cache) + (capacity + 1) * sizeof(objc_cache_bucket));
    auto* cache = new (memory) objc_cache{capacity - 1, 0};
    objc_cache_bucket* buckets = cache->buckets();
    for (size_t i = 0; i <= capacity; ++i)
        new (&buckets[i]) objc_cache_bucket();
    // The extra bucket past the end has selector 1 and holds the address of bucket 0 in its imp,
    // so a probe that steps forward without masking can recognise the end and start over.
    // CacheFind and CachePut wrap with the mask and never reach it.
    buckets[capacity].imp.store(reinterpret_cast<IMP>(&buckets[0]), std::memory_order_relaxed);
    buckets[capacity].sel.store(reinterpret_cast<SEL>(uintptr_t(1)), std::memory_order_relaxed);
    return cache;
}

void FreeCache(objc_cache* cache)
{
    if (cache != EmptyCache())
        ::operator delete(cache);
}

// Linear probing that ends at the selector or at the first empty bucket. It stops for an absent
// selector only because CacheInsert keeps at least a quarter of the buckets empty.
IMP CacheFind(objc_cache* cache, SEL sel)
{
    objc_cache_bucket* buckets = cache->buckets();
    for (uintptr_t i = CacheIndex(sel, cache->mask);; i = (i + 1) & cache->mask)
    {
        // Pairs with the release store in CachePut: whoever sees the selector also sees its imp,
        // so the imp can be read relaxed.
        SEL found = buckets[i].sel.load(std::memory_order_acquire);
        if (found == sel)
            return buckets[i].imp.load(std::memory_order_relaxed);
        if (!found)
            return nullptr;
    }
}

// The caller makes sure that a bucket is free and that sel is not in the cache yet; the loop
// checks neither.
void CachePut(objc_cache* cache, SEL sel, IMP imp)
{
    objc_cache_bucket* buckets = cache->buckets();
    uintptr_t i = CacheIndex(sel, cache->mask);
    while (buckets[i].sel.load(std::memory_order_relaxed))
        i = (i + 1) & cache->mask;
    // The imp goes in before the selector. In the other order a reader without the lock could
    // match the selector and fetch a null imp.
    buckets[i].imp.store(imp, std::memory_order_relaxed);
    buckets[i].sel.store(sel, std::memory_order_release);
    ++cache->occupied;
}

// Under the lock.
void CacheInsert(Class cls, SEL sel, IMP imp)
{
    objc_cache* cache = cls->cache.load(std::memory_order_relaxed);
    // Two threads can miss on the same selector and come here one after the other; the second
    // finds the entry and must not add a duplicate.
    if (cache != EmptyCache() && CacheFind(cache, sel))
        return;
    size_t capacity = cache->mask + 1;
    // Fills to three quarters at most. With capacity 4 the third entry fits (3 * 4 <= 12) and the
    // fourth does not (16 > 12), so the cache grows to 8, which takes 6 entries.
    if (cache != EmptyCache() && (cache->occupied + 1) * 4 <= capacity * 3)
    {
        CachePut(cache, sel, imp);
        return;
    }
    objc_cache* grown = NewCache(cache == EmptyCache() ? 4 : capacity * 2);
    if (cache != EmptyCache())
    {
        objc_cache_bucket* buckets = cache->buckets();
        for (size_t i = 0; i < capacity; ++i)
            if (SEL old = buckets[i].sel.load(std::memory_order_relaxed))
                CachePut(grown, old, buckets[i].imp.load(std::memory_order_relaxed));
        // A reader may have loaded the old cache just before the switch, so it is kept until the
        // class is disposed of.
        cls->data->retiredCaches.push_back(cache);
    }
    CachePut(grown, sel, imp);
    // The new cache is completely filled before this release store makes it visible.
    cls->cache.store(grown, std::memory_order_release);
}

// Under the lock: a new method for sel may change what any class resolves it to, so
// every cache that holds sel is replaced by the empty one.
void FlushCaches(SEL sel)
{
    // The list also holds metaclasses and classes under construction. Subclasses need the flush
    // too: one that cached an inherited method would go on calling it after a nearer superclass
    // gained its own.
    for (Class cls : State().allClasses)
    {
        objc_cache* cache = cls->cache.load(std::memory_order_relaxed);
        if (cache == EmptyCache() || !CacheFind(cache, sel))
            continue;
        cls->cache.store(EmptyCache(), std::memory_order_release);
        cls->data->retiredCaches.push_back(cache);
    }
}

// Frees all that the class owns except its name, which it shares with its metaclass. A cache
// enters retiredCaches only as it is replaced, so the current one is not in that list and nothing
// is freed twice.
void FreeClassContents(Class cls)
{
    objc_class_data* data = cls->data;
    for (auto& entry : data->methods)
    {
        free(entry.second->types);
        delete entry.second;
    }
    for (objc_ivar* ivar : data->ivars)
    {
        free(ivar->name);
        free(ivar->types);
        delete ivar;
    }
    for (objc_cache* cache : data->retiredCaches)
        FreeCache(cache);
    FreeCache(cls->cache.load(std::memory_order_relaxed));
    delete data;
    cls->data = nullptr;
}

// Runs without the runtime lock, which _objc_registerBuiltinClass takes for itself.
void RegisterBuiltins()
{
    _objc_registerBuiltinClass(&Protocol_class);
    _FoundationRegisterClasses();
}

} // namespace

// ---- Reporting -------------------------------------------------------------------------

void _objc_fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    fflush(stderr);
    // Does not return; _objc_msgLookup relies on this, having no result to give after a failed
    // lookup.
    abort();
}

// ---- Selectors -------------------------------------------------------------------------

extern "C" SEL sel_registerName(const char* name)
{
    // Equal names give the same pointer, so the runtime compares selectors by address. The
    // selector is itself the address of the table's copy of the name, which is never freed.
    if (!name)
        return nullptr;
    SelectorTable& table = Selectors();
    {
        std::shared_lock<std::shared_mutex> guard(table.lock);
        auto found = table.byName.find(name);
        if (found != table.byName.end())
            return found->second;
    }
    std::unique_lock<std::shared_mutex> guard(table.lock);
    // Looked up again because another thread may have added the name between the two locks; a
    // second copy would give one name two selectors.
    auto found = table.byName.find(name);
    if (found != table.byName.end())
        return found->second;
    char* text = CopyText(name);
    SEL sel = reinterpret_cast<SEL>(text);
    // The key views the table's own copy, as the caller's text may not live on.
    table.byName.emplace(std::string_view(text), sel);
    return sel;
}

extern "C" const char* sel_getName(SEL sel)
{
    return sel ? reinterpret_cast<const char*>(sel) : "<null selector>";
}

// ---- Classes ---------------------------------------------------------------------------

void _objc_registerBuiltinClass(Class cls)
{
    RuntimeState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Covers the class and its metaclass. The built-in flag makes objc_disposeClassPair leave them
    // alone.
    for (Class c : {cls, cls->isa})
    {
        if (!c->data)
            c->data = new objc_class_data;
        c->flags.fetch_or(kObjcClassRegistered | kObjcClassBuiltin, std::memory_order_relaxed);
        state.allClasses.push_back(c);
    }
    state.classes.emplace(std::string_view(cls->name), cls);
}

// Finds registered classes only; one still under construction answers NULL.
extern "C" Class objc_getClass(const char* name)
{
    EnsureBuiltins();
    if (!name)
        return nullptr;
    RuntimeState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.classes.find(name);
    return found == state.classes.end() ? nullptr : found->second;
}

extern "C" Class objc_allocateClassPair(Class superclass, const char* name, size_t extraBytes)
{
    EnsureBuiltins();
    if (!name)
        return nullptr;
    RuntimeState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.classes.count(name) || state.pendingClasses.count(name))
        return nullptr;
    // A superclass must be registered because its instance size is final only then: class_addIvar
    // refuses a registered class, and the subclass copies the size below.
    if (superclass)
    {
        uint32_t flags = superclass->flags.load(std::memory_order_relaxed);
        if ((flags & kObjcClassMeta) || !(flags & kObjcClassRegistered))
            return nullptr;
    }

    char* ownName = CopyText(name);
    // calloc leaves the extra bytes behind the class zeroed. Since this is malloc memory, disposal
    // runs the destructor by hand and then calls free.
    auto* cls = new (calloc(1, sizeof(objc_class) + extraBytes)) objc_class{};
    auto* meta = new (calloc(1, sizeof(objc_class))) objc_class{};

    // Every metaclass has the root's metaclass as its isa, and a root metaclass has itself. For B
    // under A under root R, the metaclass of B takes its isa from that of A, which is the
    // metaclass of R, and has the metaclass of A as superclass.
    meta->isa = superclass ? superclass->isa->isa : meta;
    meta->superclass = superclass ? superclass->isa : cls;
    meta->cache.store(EmptyCache(), std::memory_order_relaxed);
    meta->data = new objc_class_data;
    meta->flags.store(kObjcClassMeta | kObjcClassConstructing, std::memory_order_relaxed);
    meta->instanceSize = sizeof(objc_class);
    meta->name = ownName;

    cls->isa = meta;
    cls->superclass = superclass;
    cls->cache.store(EmptyCache(), std::memory_order_relaxed);
    cls->data = new objc_class_data;
    cls->flags.store(kObjcClassConstructing, std::memory_order_relaxed);
    cls->cfTypeID = superclass ? superclass->cfTypeID : 0;
    // A root class starts with room for the isa alone; the first instance variable is placed after
    // it.
    cls->instanceSize = superclass ? superclass->instanceSize : sizeof(Class);
    cls->name = ownName;

    state.pendingClasses.emplace(std::string_view(ownName), cls);
    // Listed before registration, since methods can be added and caches filled while the class is
    // pending.
    state.allClasses.push_back(cls);
    state.allClasses.push_back(meta);
    return cls;
}

extern "C" void objc_registerClassPair(Class cls)
{
    EnsureBuiltins();
    if (!cls)
        return;
    RuntimeState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    uint32_t flags = cls->flags.load(std::memory_order_relaxed);
    // Only a pending class, not its metaclass, is accepted; a second call reports to stderr and
    // changes nothing.
    if ((flags & kObjcClassMeta) || !(flags & kObjcClassConstructing))
    {
        fprintf(stderr, "objc_registerClassPair: class '%s' was not allocated or is already registered\n",
                cls->name);
        return;
    }
    state.pendingClasses.erase(cls->name);
    for (Class c : {cls, cls->isa})
    {
        c->flags.fetch_and(~kObjcClassConstructing, std::memory_order_relaxed);
        c->flags.fetch_or(kObjcClassRegistered, std::memory_order_release);
    }
    state.classes.emplace(std::string_view(cls->name), cls);
}

// Does nothing for metaclasses, built-in classes and classes the tables do not hold. It does not
// look for subclasses or instances, so the caller must be done with them, and with Method and Ivar
// handles of the class.
extern "C" void objc_disposeClassPair(Class cls)
{
    EnsureBuiltins();
    if (!cls)
        return;
    RuntimeState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    uint32_t flags = cls->flags.load(std::memory_order_relaxed);
    if (flags & (kObjcClassMeta | kObjcClassBuiltin))
        return;
    auto& table = (flags & kObjcClassRegistered) ? state.classes : state.pendingClasses;
    auto found = table.find(cls->name);
    if (found == table.end() || found->second != cls)
        return;
    // The entry goes first because its key views the name freed below, and the pair leaves
    // allClasses so that FlushCaches no longer visits it.
    table.erase(found);
    Class meta = cls->isa;
    auto& all = state.allClasses;
    all.erase(std::remove_if(all.begin(), all.end(), [&](Class c) { return c == cls || c == meta; }), all.end());
    char* name = const_cast<char*>(cls->name);
    FreeClassContents(meta);
    FreeClassContents(cls);
    meta->~objc_class();
    cls->~objc_class();
    free(meta);
    free(cls);
    free(name);
}

extern "C" const char* class_getName(Class cls)
{
    return cls ? cls->name : "nil";
}

extern "C" Class class_getSuperclass(Class cls)
{
    return cls ? cls->superclass : nullptr;
}

extern "C" BOOL class_isMetaClass(Class cls)
{
    return cls && (cls->flags.load(std::memory_order_relaxed) & kObjcClassMeta) ? YES : NO;
}

extern "C" size_t class_getInstanceSize(Class cls)
{
    return cls ? cls->instanceSize : 0;
}

// Pass a metaclass to ask about class methods. The answer includes inherited methods and leaves
// the caches unfilled.
extern "C" BOOL class_respondsToSelector(Class cls, SEL sel)
{
    EnsureBuiltins();
    if (!cls || !sel)
        return NO;
    std::lock_guard<std::mutex> guard(State().lock);
    return FindMethod(cls, sel) ? YES : NO;
}

// ---- Methods ---------------------------------------------------------------------------

extern "C" BOOL class_addMethod(Class cls, SEL name, IMP imp, const char* types)
{
    EnsureBuiltins();
    if (!cls || !name || !imp)
        return NO;
    std::lock_guard<std::mutex> guard(State().lock);
    // Only an own method blocks the addition; an inherited one is overridden.
    if (FindOwnMethod(cls, name))
        return NO;
    cls->data->methods.emplace(name, new objc_method{name, imp, CopyText(types)});
    FlushCaches(name);
    return YES;
}

extern "C" Method class_getInstanceMethod(Class cls, SEL name)
{
    EnsureBuiltins();
    if (!cls || !name)
        return nullptr;
    std::lock_guard<std::mutex> guard(State().lock);
    return FindMethod(cls, name);
}

// The class's own methods (not its superclasses'), in a malloc'd array the caller frees;
// NULL when it has none.
extern "C" Method* class_copyMethodList(Class cls, unsigned int* outCount)
{
    EnsureBuiltins();
    if (outCount)
        *outCount = 0;
    if (!cls)
        return nullptr;
    std::lock_guard<std::mutex> guard(State().lock);
    if (!cls->data || cls->data->methods.empty())
        return nullptr;
    // One extra slot for the closing NULL, which outCount does not include. The order is that of
    // the hash table, hence unspecified.
    auto* list = static_cast<Method*>(malloc(sizeof(Method) * (cls->data->methods.size() + 1)));
    if (!list)
        return nullptr;
    unsigned int count = 0;
    for (const auto& entry : cls->data->methods)
        list[count++] = entry.second;
    list[count] = nullptr;
    if (outCount)
        *outCount = count;
    return list;
}

extern "C" SEL method_getName(Method method)
{
    return method ? method->name : nullptr;
}

extern "C" IMP method_getImplementation(Method method)
{
    return method ? method->imp : nullptr;
}

extern "C" const char* method_getTypeEncoding(Method method)
{
    return method ? method->types : nullptr;
}

// ---- Instance variables ----------------------------------------------------------------

extern "C" BOOL class_addIvar(Class cls, const char* name, size_t size, uint8_t alignment, const char* types)
{
    EnsureBuiltins();
    if (!cls || !name || alignment > 4)
        return NO;
    std::lock_guard<std::mutex> guard(State().lock);
    uint32_t flags = cls->flags.load(std::memory_order_relaxed);
    if ((flags & kObjcClassMeta) || !(flags & kObjcClassConstructing) || FindIvar(cls, name))
        return NO;
    size_t align = size_t(1) << alignment;
    // Rounds up to the alignment. With instance size 12 and exponent 3 the offset is (12 + 7) & ~7
    // = 16, and a variable of 8 bytes makes the size 24.
    size_t offset = (cls->instanceSize + align - 1) & ~(align - 1);
    cls->data->ivars.push_back(new objc_ivar{CopyText(name), CopyText(types), static_cast<ptrdiff_t>(offset), size});
    cls->instanceSize = offset + size;
    return YES;
}

extern "C" Ivar class_getInstanceVariable(Class cls, const char* name)
{
    EnsureBuiltins();
    if (!cls || !name)
        return nullptr;
    return FindIvar(cls, name);
}

extern "C" const char* ivar_getName(Ivar ivar)
{
    return ivar ? ivar->name : nullptr;
}

extern "C" const char* ivar_getTypeEncoding(Ivar ivar)
{
    return ivar ? ivar->types : nullptr;
}

extern "C" ptrdiff_t ivar_getOffset(Ivar ivar)
{
    return ivar ? ivar->offset : 0;
}

// ---- Instances -------------------------------------------------------------------------

extern "C" id class_createInstance(Class cls, size_t extraBytes)
{
    if (!cls || (cls->flags.load(std::memory_order_relaxed) & kObjcClassMeta))
        return nullptr;
    // The extra bytes follow the instance variables, and even a class of size 0 gets room for its
    // isa.
    size_t size = std::max(cls->instanceSize, sizeof(Class)) + extraBytes;
    void* memory = calloc(1, sizeof(objc_object_header) + size);
    if (!memory)
        return nullptr;
    // The header with the retain count lies in front of the pointer handed out. The count starts
    // at 1, owned by the caller, and calloc has zeroed the instance variables.
    auto* header = new (memory) objc_object_header{};
    header->refs.store(1, std::memory_order_relaxed);
    auto* obj = reinterpret_cast<id>(header + 1);
    obj->isa = cls;
    return obj;
}

// Frees the memory whatever the retain count is and sends no message, so any clean-up by the class
// must come before. Immortal objects and class objects are left alone; the answer is NULL in every
// case.
extern "C" id object_dispose(id obj)
{
    if (!obj || _objc_isClassObject(obj))
        return nullptr;
    objc_object_header* header = _objc_header(obj);
    if (header->refs.load(std::memory_order_relaxed) & kObjcImmortal)
        return nullptr;
    header->~objc_object_header();
    free(header);
    return nullptr;
}

extern "C" Class object_getClass(id obj)
{
    // Atomic because object_setClass may swap the isa on another thread. For a class object the
    // answer is its metaclass.
    return obj ? std::atomic_ref<Class>(obj->isa).load(std::memory_order_relaxed) : nullptr;
}

// Answers the previous class. The memory is not resized, so instances of the new class must fit
// the block the object already has.
extern "C" Class object_setClass(id obj, Class cls)
{
    if (!obj || !cls || _objc_isClassObject(obj) || (cls->flags.load(std::memory_order_relaxed) & kObjcClassMeta))
        return nullptr;
    return std::atomic_ref<Class>(obj->isa).exchange(cls, std::memory_order_relaxed);
}

namespace {

objc_ivar* InstanceIvar(id obj, const char* name)
{
    if (!obj || !name || _objc_isClassObject(obj))
        return nullptr;
    EnsureBuiltins();
    return FindIvar(object_getClass(obj), name);
}

} // namespace

extern "C" Ivar object_setInstanceVariable(id obj, const char* name, void* value)
{
    objc_ivar* ivar = InstanceIvar(obj, name);
    // Copies the bytes of the pointer value itself, not what it points to, and retains nothing. A
    // 4-byte variable takes the first 4 bytes of value; a variable larger than a pointer has only
    // its beginning written.
    if (ivar)
        memcpy(reinterpret_cast<char*>(obj) + ivar->offset, &value, std::min(ivar->size, sizeof(value)));
    return ivar;
}

extern "C" Ivar object_getInstanceVariable(id obj, const char* name, void** outValue)
{
    objc_ivar* ivar = InstanceIvar(obj, name);
    if (outValue)
    {
        *outValue = nullptr;
        // The output was cleared first, so a variable smaller than a pointer leaves the remaining
        // bytes zero.
        if (ivar)
            memcpy(outValue, reinterpret_cast<char*>(obj) + ivar->offset, std::min(ivar->size, sizeof(void*)));
    }
    return ivar;
}

// ---- Protocols -------------------------------------------------------------------------

extern "C" BOOL class_addProtocol(Class cls, Protocol* protocol)
{
    EnsureBuiltins();
    if (!cls || !protocol)
        return NO;
    std::lock_guard<std::mutex> guard(State().lock);
    auto& list = cls->data->protocols;
    if (std::find(list.begin(), list.end(), protocol) != list.end())
        return NO;
    list.push_back(protocol);
    return YES;
}

// Compares by address in the class's own list; superclasses are not searched.
extern "C" BOOL class_conformsToProtocol(Class cls, Protocol* protocol)
{
    EnsureBuiltins();
    if (!cls || !protocol)
        return NO;
    std::lock_guard<std::mutex> guard(State().lock);
    auto& list = cls->data->protocols;
    return std::find(list.begin(), list.end(), protocol) != list.end() ? YES : NO;
}

extern "C" Protocol* objc_getProtocol(const char* name)
{
    EnsureBuiltins();
    if (!name)
        return nullptr;
    RuntimeState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.protocols.find(name);
    return found == state.protocols.end() ? nullptr : found->second;
}

extern "C" Protocol* objc_allocateProtocol(const char* name)
{
    EnsureBuiltins();
    if (!name)
        return nullptr;
    RuntimeState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.protocols.count(name) || state.pendingProtocols.count(name))
        return nullptr;
    // The runtime lock is held here, which works because class_createInstance does not take it.
    id obj = class_createInstance(&Protocol_class, 0);
    if (!obj)
        return nullptr;
    // Immortal, so releases cannot free an object that the tables and class lists point to without
    // retaining it.
    _objc_setImmortal(obj);
    auto* info = new ProtocolInfo;
    info->name = CopyText(name);
    reinterpret_cast<ProtocolObject*>(obj)->info = info;
    state.pendingProtocols.emplace(std::string_view(info->name), obj);
    return obj;
}

extern "C" void objc_registerProtocol(Protocol* protocol)
{
    EnsureBuiltins();
    if (!protocol)
        return;
    RuntimeState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ProtocolInfo* info = Info(protocol);
    if (info->registered)
        return;
    // The name text stays the same, so the key in the registered table views the same copy as the
    // one removed here.
    state.pendingProtocols.erase(info->name);
    info->registered = true;
    state.protocols.emplace(std::string_view(info->name), protocol);
}

extern "C" void protocol_addMethodDescription(Protocol* protocol, SEL name, const char* types,
                                              BOOL isRequiredMethod, BOOL isInstanceMethod)
{
    if (!protocol || !name)
        return;
    std::lock_guard<std::mutex> guard(State().lock);
    ProtocolInfo* info = Info(protocol);
    if (info->registered)
        return;
    // The first index is 1 for required methods, the second 1 for instance methods; a required
    // class method goes to [1][0].
    info->methods[isRequiredMethod ? 1 : 0][isInstanceMethod ? 1 : 0].push_back({name, CopyText(types)});
}

extern "C" const char* protocol_getName(Protocol* protocol)
{
    return protocol ? Info(protocol)->name : nullptr;
}

// All four flag combinations are separate lists, so a required method is not found when asked for
// as optional. No match gives a pair of nulls.
extern "C" objc_method_description protocol_getMethodDescription(Protocol* protocol, SEL name,
                                                                 BOOL isRequiredMethod, BOOL isInstanceMethod)
{
    if (!protocol || !name)
        return {nullptr, nullptr};
    std::lock_guard<std::mutex> guard(State().lock);
    for (const objc_method_description& description :
         Info(protocol)->methods[isRequiredMethod ? 1 : 0][isInstanceMethod ? 1 : 0])
        if (description.name == name)
            return description;
    return {nullptr, nullptr};
}

// ---- Messaging -------------------------------------------------------------------------

extern "C" IMP _objc_msgLookup(id self, SEL sel, Class cls)
{
    EnsureBuiltins();
    if (!cls)
        _objc_fatal("objc_msgSendSuper: message %s sent with a nil superclass", sel_getName(sel));
    {
        std::lock_guard<std::mutex> guard(State().lock);
        if (objc_method* method = sel ? FindMethod(cls, sel) : nullptr)
        {
            // Cached in the class where the search began, not where the method was found, so the
            // next send through cls hits at once.
            CacheInsert(cls, sel, method->imp);
            return method->imp;
        }
    }
    // The report names the receiver's own class, even for a send to super, and marks a class
    // receiver with + because its isa is a metaclass.
    Class receiverClass = object_getClass(self);
    bool isClass = class_isMetaClass(receiverClass);
    _objc_fatal("%c[%s %s]: unrecognized selector sent to %s %p", isClass ? '+' : '-', class_getName(receiverClass),
                sel_getName(sel), isClass ? "class" : "instance", static_cast<void*>(self));
}

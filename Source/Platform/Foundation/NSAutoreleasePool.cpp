// NSAutoreleasePool over the runtime's per-thread pools.

#include "CoreFoundation/CFInternal.h"

namespace PlatformImpl {

namespace {

// The token is what the runtime's push returned; popping it drains this pool and any pushed after
// it.
struct PoolObject
{
    Class isa;
    void* token;
};

} // namespace

OBJC_BUILTIN_CLASS(NSAutoreleasePool, "NSAutoreleasePool", NSObject, NSObject, sizeof(PoolObject), 0);

namespace {

id Init(id self, SEL)
{
    reinterpret_cast<PoolObject*>(self)->token = objc_autoreleasePoolPush();
    return self;
}

// A pool is drained once and goes away with it.
void Drain(id self, SEL)
{
    auto* pool = reinterpret_cast<PoolObject*>(self);
    // The token is null when init never ran, and then there is nothing to pop.
    if (pool->token)
        objc_autoreleasePoolPop(pool->token);
    pool->token = nullptr;
    // Frees the object at once, so the pool may not be used after drain or release.
    Send(self, Sel("dealloc"));
}

// Takes no reference, since release drains the pool however often it was retained.
id Retain(id self, SEL)
{
    return self;
}

id Autorelease(id self, SEL)
{
    _objc_fatal("-[NSAutoreleasePool autorelease]: an autorelease pool cannot be autoreleased (%p)",
                static_cast<void*>(self));
}

} // namespace

void RegisterAutoreleasePoolClass()
{
    Class cls = &NSAutoreleasePool_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "init", Init, "@@:");
    AddMethod(cls, "drain", Drain, "v@:");
    // Shares its implementation with drain, so either call ends the pool.
    AddMethod(cls, "release", Drain, "v@:");
    AddMethod(cls, "retain", Retain, "@@:");
    AddMethod(cls, "autorelease", Autorelease, "@@:");
}

} // namespace PlatformImpl

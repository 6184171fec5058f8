// Retain counts of the root class and the per-thread autorelease pools.

#include "objc/RuntimeInternal.h"

#include <cstdint>
#include <vector>

// ---- Retain counts ---------------------------------------------------------------------
// The count lives in the header in front of the object. A count of zero means the object
// is being deallocated: retains and releases sent from its dealloc change nothing.

id _objc_rootRetain(id obj)
{
    if (!obj || _objc_isClassObject(obj))
        return obj;
    std::atomic<uintptr_t>& refs = _objc_header(obj)->refs;
    uintptr_t count = refs.load(std::memory_order_relaxed);
    do
    {
        if ((count & kObjcImmortal) || count == 0)
            return obj;
    } while (!refs.compare_exchange_weak(count, count + 1, std::memory_order_relaxed));
    return obj;
}

bool _objc_rootRelease(id obj)
{
    if (!obj || _objc_isClassObject(obj))
        return false;
    std::atomic<uintptr_t>& refs = _objc_header(obj)->refs;
    uintptr_t count = refs.load(std::memory_order_relaxed);
    do
    {
        if ((count & kObjcImmortal) || count == 0)
            return false;
    } while (!refs.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
    return count == 1;
}

uintptr_t _objc_rootRetainCount(id obj)
{
    if (!obj)
        return 0;
    if (_objc_isClassObject(obj))
        return UINTPTR_MAX;
    uintptr_t count = _objc_header(obj)->refs.load(std::memory_order_relaxed);
    return (count & kObjcImmortal) ? UINTPTR_MAX : count;
}

void _objc_setImmortal(id obj)
{
    if (obj && !_objc_isClassObject(obj))
        _objc_header(obj)->refs.store(kObjcImmortal, std::memory_order_relaxed);
}

// ---- Autorelease pools -----------------------------------------------------------------
// One stack of objects per thread; each pool marks where its objects begin. Draining a
// pool releases its objects, newest first, and those of every pool pushed after it, and
// also any object autoreleased while it drains.

namespace {

SEL ReleaseSelector()
{
    static SEL sel = sel_registerName("release");
    return sel;
}

void SendRelease(id obj)
{
    reinterpret_cast<void (*)(id, SEL)>(objc_msgSend)(obj, ReleaseSelector());
}

struct PoolMark
{
    uintptr_t serial;
    size_t start;
};

struct ThreadPools
{
    std::vector<id> objects;
    std::vector<PoolMark> marks;
    uintptr_t nextSerial = 1;

    void ReleaseDownTo(size_t start)
    {
        while (objects.size() > start)
        {
            id obj = objects.back();
            objects.pop_back();
            SendRelease(obj);
        }
    }

    ThreadPools() = default;
    ThreadPools(const ThreadPools&) = delete;
    ThreadPools& operator=(const ThreadPools&) = delete;

    // The thread ends: everything still pending is released.
    ~ThreadPools()
    {
        ReleaseDownTo(0);
        marks.clear();
    }
};

ThreadPools& Pools()
{
    thread_local ThreadPools pools;
    return pools;
}

} // namespace

extern "C" void* objc_autoreleasePoolPush(void)
{
    ThreadPools& pools = Pools();
    uintptr_t serial = pools.nextSerial++;
    pools.marks.push_back({serial, pools.objects.size()});
    return reinterpret_cast<void*>(serial);
}

extern "C" void objc_autoreleasePoolPop(void* token)
{
    ThreadPools& pools = Pools();
    auto serial = reinterpret_cast<uintptr_t>(token);
    size_t index = pools.marks.size();
    while (index > 0 && pools.marks[index - 1].serial != serial)
        --index;
    if (index == 0)
        return; // already drained by an enclosing pool
    --index;
    pools.ReleaseDownTo(pools.marks[index].start);
    pools.marks.resize(index);
}

extern "C" id objc_autorelease(id obj)
{
    if (obj && !_objc_isClassObject(obj))
        Pools().objects.push_back(obj);
    return obj;
}

// NSThread: one object per thread, made on first use. The main thread is the process's
// first thread; its object lives for the whole process.

#include "CoreFoundation/CFInternal.h"

#include <unistd.h>

namespace PlatformImpl {

namespace {

struct ThreadObject
{
    Class isa;
    bool isMain;
};

} // namespace

OBJC_BUILTIN_CLASS(NSThread, "NSThread", NSObject, NSObject, sizeof(ThreadObject), 0);

namespace {

constinit objc_static_object<ThreadObject> s_mainThread{{kObjcImmortal, 0}, {&NSThread_class, true}};

bool OnMainThread()
{
    return gettid() == getpid();
}

id MainThreadObject()
{
    return reinterpret_cast<id>(&s_mainThread.object);
}

// Holds the object of a secondary thread; released when the thread ends.
struct CurrentThreadHolder
{
    id thread = nullptr;

    CurrentThreadHolder() = default;
    CurrentThreadHolder(const CurrentThreadHolder&) = delete;
    CurrentThreadHolder& operator=(const CurrentThreadHolder&) = delete;
    ~CurrentThreadHolder()
    {
        if (thread)
            Send(thread, Sel("release"));
    }
};

id CurrentThread(id, SEL)
{
    if (OnMainThread())
        return MainThreadObject();
    thread_local CurrentThreadHolder holder;
    if (!holder.thread)
        holder.thread = class_createInstance(&NSThread_class, 0);
    return holder.thread;
}

id MainThread(id, SEL)
{
    return MainThreadObject();
}

BOOL ClassIsMainThread(id, SEL)
{
    return OnMainThread() ? YES : NO;
}

BOOL IsMainThread(id self, SEL)
{
    return reinterpret_cast<ThreadObject*>(self)->isMain ? YES : NO;
}

} // namespace

void RegisterThreadClass()
{
    Class cls = &NSThread_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "isMainThread", IsMainThread, "c@:");
    Class meta = &NSThread_meta;
    AddMethod(meta, "currentThread", CurrentThread, "@@:");
    AddMethod(meta, "mainThread", MainThread, "@@:");
    AddMethod(meta, "isMainThread", ClassIsMainThread, "c@:");
}

} // namespace PlatformImpl

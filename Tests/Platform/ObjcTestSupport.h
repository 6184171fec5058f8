#pragma once

// Helpers for the object runtime tests: typed message sends and unique class names.

#include <objc/message.h>
#include <objc/runtime.h>

#include <atomic>
#include <string>

namespace ObjcTest {

template <typename R = void, typename... A>
R Msg(const void* receiver, const char* selector, A... args)
{
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(static_cast<id>(const_cast<void*>(receiver)),
                                                                 sel_registerName(selector), args...);
}

// Sends a message to a variadic method: the call must go through a variadic
// function type, so that the caller passes the vector register count.
template <typename R, typename F, typename... A>
R MsgVariadic(const void* receiver, const char* selector, F first, A... rest)
{
    return reinterpret_cast<R (*)(id, SEL, F, ...)>(objc_msgSend)(static_cast<id>(const_cast<void*>(receiver)),
                                                                   sel_registerName(selector), first, rest...);
}

template <typename R = void, typename... A>
R MsgSuper(id receiver, Class superclass, const char* selector, A... args)
{
    objc_super super{receiver, superclass};
    return reinterpret_cast<R (*)(objc_super*, SEL, A...)>(objc_msgSendSuper)(&super, sel_registerName(selector),
                                                                              args...);
}

// Sends a message whose result is returned in memory (x86_64 needs the _stret form).
template <typename R, typename... A>
R MsgStret(id receiver, const char* selector, A... args)
{
#if defined(__x86_64__)
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend_stret)(receiver, sel_registerName(selector), args...);
#else
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(receiver, sel_registerName(selector), args...);
#endif
}

template <typename R, typename... A>
R MsgSuperStret(id receiver, Class superclass, const char* selector, A... args)
{
    objc_super super{receiver, superclass};
#if defined(__x86_64__)
    return reinterpret_cast<R (*)(objc_super*, SEL, A...)>(objc_msgSendSuper_stret)(
        &super, sel_registerName(selector), args...);
#else
    return reinterpret_cast<R (*)(objc_super*, SEL, A...)>(objc_msgSendSuper)(&super, sel_registerName(selector),
                                                                              args...);
#endif
}

inline id ClassObject(const char* name)
{
    return reinterpret_cast<id>(objc_getClass(name));
}

inline id AsObject(Class cls)
{
    return reinterpret_cast<id>(cls);
}

// A class name not used before in this process (tests may be repeated).
inline std::string UniqueName(const std::string& base)
{
    static std::atomic<int> counter{0};
    return base + "_" + std::to_string(counter++);
}

template <typename F>
void Add(Class cls, const char* selector, F* implementation, const char* types)
{
    class_addMethod(cls, sel_registerName(selector), reinterpret_cast<IMP>(implementation), types);
}

} // namespace ObjcTest

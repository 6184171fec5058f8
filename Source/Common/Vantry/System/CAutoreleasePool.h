/*
 * Holds an autorelease pool from construction to the end of the enclosing scope, driving it
 * through the Objective-C runtime so that plain C++ code can use it.
 */
#pragma once

#include <objc/message.h>
#include <objc/runtime.h>

namespace Vantry::System {

// An autorelease pool for the duration of a scope.
class CAutoreleasePool
{
public:
    CAutoreleasePool()
    {
        id pool = Send(reinterpret_cast<id>(objc_getClass("NSAutoreleasePool")), "alloc");
        m_Pool = Send(pool, "init");
    }
    ~CAutoreleasePool() { Send(m_Pool, "drain"); }
    CAutoreleasePool(const CAutoreleasePool&) = delete;
    CAutoreleasePool& operator=(const CAutoreleasePool&) = delete;

private:
    static id Send(id receiver, const char* selector)
    {
        // objc_msgSend has to be called through a pointer with the method's real signature.
        return reinterpret_cast<id (*)(id, SEL)>(objc_msgSend)(receiver, sel_registerName(selector));
    }

    id m_Pool;
};

} // namespace Vantry::System

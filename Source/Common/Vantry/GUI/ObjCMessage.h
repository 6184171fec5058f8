#pragma once

#include <objc/message.h>

namespace Vantry::GUI {

// Sends a message with its real signature, e.g. ObjCSend<BOOL>(object, selector, argument).
template <typename R = void, typename... A>
R ObjCSend(const void* receiver, SEL selector, A... arguments)
{
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(static_cast<id>(const_cast<void*>(receiver)),
                                                                 selector, arguments...);
}

// Sends a message to a class object.
template <typename R = void, typename... A>
R ObjCSendClass(Class cls, SEL selector, A... arguments)
{
    return ObjCSend<R>(reinterpret_cast<const void*>(cls), selector, arguments...);
}

} // namespace Vantry::GUI

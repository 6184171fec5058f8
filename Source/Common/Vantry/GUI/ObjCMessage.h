#pragma once

#include <objc/message.h>

#include <type_traits>

namespace Vantry::GUI {

// The selector of the name.
inline SEL Sel(const char* name)
{
    return sel_registerName(name);
}

// True when a result of type R comes back in memory through a hidden pointer argument
// (x86_64: a class or union larger than 16 bytes, or one that is not trivially copyable);
// such messages go through objc_msgSend_stret.
template <typename R>
constexpr bool ObjCResultInMemory()
{
#if defined(__x86_64__)
    if constexpr (std::is_class_v<R> || std::is_union_v<R>)
        return sizeof(R) > 16 || !std::is_trivially_copyable_v<R>;
#endif
    return false;
}

template <typename R>
inline constexpr bool kObjCResultInMemory = ObjCResultInMemory<R>();

// Sends a message with its real signature, e.g. ObjCSend<BOOL>(object, selector, argument).
template <typename R = void, typename... A>
R ObjCSend(const void* receiver, SEL selector, A... arguments)
{
    using Sender = R (*)(id, SEL, A...);
    id object = static_cast<id>(const_cast<void*>(receiver));
#if defined(__x86_64__)
    if constexpr (kObjCResultInMemory<R>)
        return reinterpret_cast<Sender>(objc_msgSend_stret)(object, selector, arguments...);
    else
#endif
        return reinterpret_cast<Sender>(objc_msgSend)(object, selector, arguments...);
}

// Sends a message to a class object.
template <typename R = void, typename... A>
R ObjCSendClass(Class cls, SEL selector, A... arguments)
{
    return ObjCSend<R>(reinterpret_cast<const void*>(cls), selector, arguments...);
}

} // namespace Vantry::GUI

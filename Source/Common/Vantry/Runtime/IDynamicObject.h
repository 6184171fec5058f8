#pragma once

#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Runtime {

// An object reached by asking it for an interface by its id (a braced GUID string,
// compared byte for byte). The pointer answered must be cast by the caller to the
// interface whose id it asked for.
class IDynamicObject
{
public:
    static constexpr const char* kInterfaceId = kTypeIDynamicObject.pId;

    // The object's implementation of the interface, or null.
    virtual void* QueryInterface(const char* pInterfaceId) = 0;
    // The same for read-only use.
    virtual const void* QueryConstInterface(const char* pInterfaceId) const = 0;
    virtual ~IDynamicObject() = default;
};

// Typed look-ups by the interface's TTypeInfo id; a null object gives null.
template <class I>
I* QueryInterfaceAs(IDynamicObject* pObject)
{
    return pObject ? static_cast<I*>(pObject->QueryInterface(TTypeInfo<I>::Id())) : nullptr;
}

template <class I>
const I* QueryConstInterfaceAs(const IDynamicObject* pObject)
{
    return pObject ? static_cast<const I*>(pObject->QueryConstInterface(TTypeInfo<I>::Id())) : nullptr;
}

} // namespace Vantry::Runtime

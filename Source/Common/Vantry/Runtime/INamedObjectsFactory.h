#pragma once

#include "Vantry/Containers/IConstValueIterator.h"

namespace Vantry::Runtime {

// Makes objects by name rather than by class id (a description's metadata items, the
// cross-thread proxies of a model's objects).
class INamedObjectsFactory
{
public:
    // A new object of that name seen as the requested interface, or null; the context is
    // passed through to the maker.
    virtual void* Create(const char* pName, const char* pInterfaceId, void* pContext) const = 0;
    // Hands back an object this factory made under that interface; true when taken back.
    virtual bool Release(void* pObject, const char* pInterfaceId) const = 0;
    // A new iterator of the names this factory can make; the caller deletes it.
    virtual Containers::IConstValueIterator<const char*>* CreateNamesIterator() const = 0;
    virtual ~INamedObjectsFactory() = default;
};

} // namespace Vantry::Runtime

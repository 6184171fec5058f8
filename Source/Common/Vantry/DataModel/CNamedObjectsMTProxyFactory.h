#pragma once

#include "Vantry/Runtime/IConstDynamicObjectsDictionary.h"
#include "Vantry/Runtime/INamedObjectsFactory.h"
#include "Vantry/System/IThreadInvoker.h"

namespace Vantry::DataModel {

// Makes cross-thread proxies of the named objects of a dictionary that belongs to another
// thread (the source thread). Create takes the consumer's IThreadInvoker* (or null) as its
// context; the name lookup, the interface query and the proxy's set-up all run in one
// synchronous call into the source thread. What Create returns is the interface the id
// names, owned by the caller, and goes back through Release with the same id (the
// factory itself may be gone by then). The dictionary and the invoker are not owned.
class CNamedObjectsMTProxyFactory : public virtual Runtime::INamedObjectsFactory
{
public:
    CNamedObjectsMTProxyFactory(const Runtime::IConstDynamicObjectsDictionary* pDictionary,
        System::IThreadInvoker* pSourceInvoker);
    ~CNamedObjectsMTProxyFactory() override;

    // Null for a name the dictionary lacks, a null id, an id outside the table, or an id
    // the object does not offer (a writable id on a read-only object).
    void* Create(const char* pName, const char* pInterfaceId, void* pContext) const override;
    // Deletes the object through the interface of the id; true when the id is in the table
    // (a null object deletes nothing), false otherwise (the object is left alone).
    bool Release(void* pObject, const char* pInterfaceId) const override;
    // The dictionary's own name iterator.
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override;

    // The interface ids the factory serves, in table order (25).
    static int GetInterfaceCount();
    static const char* GetInterfaceId(int index);

private:
    const Runtime::IConstDynamicObjectsDictionary* m_pDictionary;
    System::IThreadInvoker* m_pSourceInvoker;
};

} // namespace Vantry::DataModel

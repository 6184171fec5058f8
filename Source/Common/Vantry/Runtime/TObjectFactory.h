#pragma once

#include "Vantry/Runtime/IObjectFactory.h"
#include "Vantry/Runtime/TTypeInfo.h"

#include <cstring>

namespace Vantry::Runtime {

// Makes default-constructed objects of the class C, seen as the interface I. The class
// id of C and the interface id of I are their TTypeInfo ids.
template <class C, class I>
class TObjectFactory : public virtual IObjectFactory
{
public:
    // The one factory of the pair, created on first use and never deleted by the registry.
    static TObjectFactory& GetInstance()
    {
        static TObjectFactory s_instance;
        return s_instance;
    }

    TObjectFactory() = default;
    ~TObjectFactory() override = default;

    TObjectFactory(const TObjectFactory&) = delete;
    TObjectFactory& operator=(const TObjectFactory&) = delete;

    // A new C (plain types value-initialised) when both ids match exactly, else null.
    void* Create(const char* pClassId, const char* pInterfaceId) override
    {
        if (!pClassId || !pInterfaceId || std::strcmp(pClassId, TTypeInfo<C>::Id()) != 0
            || std::strcmp(pInterfaceId, TTypeInfo<I>::Id()) != 0)
            return nullptr;
        I* pObject = new C();
        return static_cast<void*>(pObject);
    }

    // Deletes an object made as I (null allowed); false, deleting nothing, when the
    // interface id is not I's.
    virtual bool Destroy(const char* pInterfaceId, void* pObject)
    {
        if (!pInterfaceId || std::strcmp(pInterfaceId, TTypeInfo<I>::Id()) != 0)
            return false;
        delete static_cast<I*>(pObject);
        return true;
    }
};

} // namespace Vantry::Runtime

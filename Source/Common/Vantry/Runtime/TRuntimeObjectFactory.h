#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Runtime/IClonableNamedObjectsFactory.h"
#include "Vantry/Runtime/TTypeInfo.h"

#include <cstring>

namespace Vantry::Runtime {

// Offers one name whose object, seen as I, is made by class id through the process-wide
// registry; chained into a metadata set, it names the class that serves the set's owner.
template <class I>
class TRuntimeObjectFactory : public virtual IClonableNamedObjectsFactory
{
public:
    TRuntimeObjectFactory(const char* pName, const char* pClassId) : m_Name(pName), m_ClassId(pClassId) {}
    TRuntimeObjectFactory(const TRuntimeObjectFactory&) = delete;
    TRuntimeObjectFactory& operator=(const TRuntimeObjectFactory&) = delete;
    ~TRuntimeObjectFactory() override = default;

    // A new object of the class for the stored name and I's id, else null.
    void* Create(const char* pName, const char* pInterfaceId, void*) const override
    {
        if (!pName || !pInterfaceId || std::strcmp(pInterfaceId, TTypeInfo<I>::Id()) != 0 || m_Name != pName)
            return nullptr;
        return CreateObjectByClassId(m_ClassId.GetString(), pInterfaceId);
    }

    // Deletes an object made as I; false, deleting nothing, for another interface id.
    bool Release(void* pObject, const char* pInterfaceId) const override
    {
        if (!pInterfaceId || std::strcmp(pInterfaceId, TTypeInfo<I>::Id()) != 0)
            return false;
        delete static_cast<I*>(pObject);
        return true;
    }

    // The name is not listed.
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override { return nullptr; }

    IClonableNamedObjectsFactory* Clone() const override
    {
        return new TRuntimeObjectFactory(m_Name.GetString(), m_ClassId.GetString());
    }

    const char* GetName() const { return m_Name.GetString(); }
    const char* GetClassId() const { return m_ClassId.GetString(); }

private:
    Core::CCharString m_Name;
    Core::CCharString m_ClassId;
};

} // namespace Vantry::Runtime

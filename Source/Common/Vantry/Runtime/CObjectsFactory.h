#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/Runtime/IObjectFactory.h"
#include "Vantry/Runtime/TTypeInfo.h"

#include <unordered_map>

namespace Vantry::Runtime {

// The process-wide registry of object factories, keyed by class id + "-" + interface id
// (a null id counts as ""). Classes that are re-created from stored state register their
// factory here from the static initialiser of their source file (TStaticFactory).
//
// Threading rule: the registry takes no lock. It is written only during start-up, by static
// initialisers running on one thread at load time, before any entry point of the module is
// called; afterwards it is only read, from any thread, without a lock. Never register later.
class CObjectsFactory : public virtual IObjectFactory
{
public:
    CObjectsFactory();
    // Frees the key copies; the factories are static objects and are not touched.
    ~CObjectsFactory() override;

    CObjectsFactory(const CObjectsFactory&) = delete;
    CObjectsFactory& operator=(const CObjectsFactory&) = delete;

    // The stored factory's Create with the same ids, or null when none is stored under the key.
    void* Create(const char* pClassId, const char* pInterfaceId) override;

    // Stores the factory (not owned) under the key; false for an empty key, a null factory,
    // or a key already present (which keeps its first factory).
    bool Register(const char* pClassId, const char* pInterfaceId, IObjectFactory* pFactory);
    bool IsRegistered(const char* pClassId, const char* pInterfaceId) const;
    int GetCount() const;

    // The key of a class for an interface: classId + "-" + interfaceId.
    static Core::CCharString MakeKey(const char* pClassId, const char* pInterfaceId);

private:
    IObjectFactory* Find(const char* pClassId, const char* pInterfaceId) const;

    std::unordered_map<Core::CCharString, IObjectFactory*, CoreUtilities::CCharStringHash,
                       CoreUtilities::CCharStringEquals>
        m_factories;
};

// The process-wide registry, created empty on first call and destroyed at process exit.
CObjectsFactory& GetObjectsFactory();

// Free functions over the process-wide registry. An object made by CreateObjectByClassId
// belongs to the caller, who deletes it through the interface's virtual destructor.
bool RegisterObjectFactory(const char* pClassId, const char* pInterfaceId, IObjectFactory* pFactory);
void* CreateObjectByClassId(const char* pClassId, const char* pInterfaceId);
bool IsClassRegisteredForInterface(const char* pClassId, const char* pInterfaceId);

// Typed form: a new object of the stored class seen as I, or null.
template <class I>
I* CreateObjectByClassId(const char* pClassId)
{
    return static_cast<I*>(CreateObjectByClassId(pClassId, TTypeInfo<I>::Id()));
}

} // namespace Vantry::Runtime

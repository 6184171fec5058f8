#pragma once

#include <unordered_map>

#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/System/CCriticalSection.h"

namespace Vantry::System {

// Process-wide registry of named pointers (not owned), guarded by its own lock.
class CLockedNamedRegistry
{
public:
    CLockedNamedRegistry();
    ~CLockedNamedRegistry();

    CLockedNamedRegistry(const CLockedNamedRegistry&) = delete;
    CLockedNamedRegistry& operator=(const CLockedNamedRegistry&) = delete;

    // Stores a copy of the name with the pointer. False for a null or empty name and for a
    // name already present, which keeps its pointer. Callers that must test and do work at
    // most once per name hold GetLock() around the whole step.
    bool Insert(const char* name, void* pointer);
    // The pointer stored under the name, or null.
    void* Find(const char* name) const;

    Core::ILock& GetLock() const { return m_Lock; }

private:
    mutable CCriticalSection m_Lock;
    std::unordered_map<Core::CCharString, void*, CoreUtilities::CCharStringHash, CoreUtilities::CCharStringEquals>
        m_Entries;
};

} // namespace Vantry::System

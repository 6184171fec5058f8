/*
 * Maps names to pointers in a hash table; Insert and Find hold the lock for the whole table
 * access.
 */
#include "Vantry/System/CLockedNamedRegistry.h"

#include "Vantry/Core/CAutoLock.h"

namespace Vantry::System {

CLockedNamedRegistry::CLockedNamedRegistry() : m_Entries(16)
{
    m_Entries.max_load_factor(1.0f);
}

CLockedNamedRegistry::~CLockedNamedRegistry() = default;

bool CLockedNamedRegistry::Insert(const char* name, void* pointer)
{
    if (!name || !*name)
        return false;
    Core::CAutoLock lock(m_Lock);
    // An existing entry is left alone: inserting one name twice gives true, then false, and Find
    // still returns the first pointer.
    return m_Entries.try_emplace(Core::CCharString(name), pointer).second;
}

void* CLockedNamedRegistry::Find(const char* name) const
{
    if (!name)
        return nullptr;
    Core::CAutoLock lock(m_Lock);
    const auto found = m_Entries.find(name);
    return found == m_Entries.end() ? nullptr : found->second;
}

} // namespace Vantry::System

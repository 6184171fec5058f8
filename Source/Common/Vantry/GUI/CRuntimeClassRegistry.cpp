/*
 * Registers Cocoa classes made at run time and maps their names to them, until DisposeAll
 * unregisters them.
 */
#include "Vantry/GUI/CRuntimeClassRegistry.h"

#include <cstring>

#include "Vantry/Core/CAutoLock.h"

namespace Vantry::GUI {

CRuntimeClassRegistry& CRuntimeClassRegistry::GetInstance()
{
    static CRuntimeClassRegistry registry;
    return registry;
}

CRuntimeClassRegistry::~CRuntimeClassRegistry()
{
    DisposeAll();
}

bool CRuntimeClassRegistry::Register(Class cls)
{
    if (!cls)
        return false;
    Core::CAutoLock lock(m_Lock);
    const char* name = class_getName(cls);
    if (m_Classes.count(name))
        return true;
    objc_registerClassPair(cls);
    // The map needs its own copy, because the string from class_getName belongs to the class and
    // goes with it.
    char* key = new char[std::strlen(name) + 1];
    std::strcpy(key, name);
    m_Classes.emplace(key, cls);
    return true;
}

Class CRuntimeClassRegistry::Find(const char* name)
{
    if (!name)
        return nullptr;
    Core::CAutoLock lock(m_Lock);
    auto found = m_Classes.find(name);
    return found == m_Classes.end() ? nullptr : found->second;
}

void CRuntimeClassRegistry::DisposeAll()
{
    Core::CAutoLock lock(m_Lock);
    for (auto& [name, cls] : m_Classes)
    {
        // The runtime requires that no instance or subclass of the class is left.
        objc_disposeClassPair(cls);
        // From here until the clear the map holds a dangling key, so nothing may look up a name in
        // between; the lock keeps other threads out.
        delete[] name;
    }
    m_Classes.clear();
}

} // namespace Vantry::GUI

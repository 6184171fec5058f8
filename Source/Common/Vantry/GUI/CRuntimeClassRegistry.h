#pragma once

#include <objc/runtime.h>

#include <unordered_map>

#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/System/CCriticalSection.h"

namespace Vantry::GUI {

// The Cocoa classes this module made, by name; one registry per module. Every operation
// holds the registry's lock. The classes are disposed of when the module's static objects
// are destroyed.
class CRuntimeClassRegistry
{
public:
    static CRuntimeClassRegistry& GetInstance();

    CRuntimeClassRegistry(const CRuntimeClassRegistry&) = delete;
    CRuntimeClassRegistry& operator=(const CRuntimeClassRegistry&) = delete;

    // Registers the class pair and records it; a name already recorded keeps its class
    // (the given pair stays unregistered) and still answers true. False for null.
    bool Register(Class cls);
    // Null for a null or unknown name.
    Class Find(const char* name);
    // Disposes of every recorded class and forgets them.
    void DisposeAll();

private:
    CRuntimeClassRegistry() = default;
    ~CRuntimeClassRegistry();

    // Keys are new[] copies owned here.
    std::unordered_map<const char*, Class, CoreUtilities::CCharHash, CoreUtilities::CCharEquals> m_Classes;
    System::CCriticalSection m_Lock;
};

} // namespace Vantry::GUI

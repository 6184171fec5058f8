#pragma once

#include "Vantry/Runtime/IConstDynamicObjectsDictionary.h"

namespace Vantry::Runtime {

// A registry of named dynamic objects, write side. Objects offered as owned are always
// either stored or deleted, also when they are refused.
class IDynamicObjectsDictionary : public virtual IConstDynamicObjectsDictionary
{
public:
    // Removes every entry, announcing each one.
    virtual void Clear() = 0;
    // False, firing nothing, for a null or empty name or a name already present (the
    // offered object is then deleted when offered as owned).
    virtual bool Add(const char* pName, IDynamicObject* pObject, bool owned) = 0;
    // Removes the entry and deletes its object when owned; nothing for an unknown name.
    virtual void Remove(const char* pName) = 0;
    // Removes the entry without deleting its object and returns it, with owned set to 1
    // when the dictionary owned it; null for an unknown name.
    virtual IDynamicObject* Detach(const char* pName, int& owned) = 0;
};

} // namespace Vantry::Runtime

#pragma once

#include "Vantry/Containers/IConstIterator.h"
#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/Containers/IIterator.h"
#include "Vantry/Core/TIArgEventProvider.h"
#include "Vantry/Runtime/IDynamicObject.h"

namespace Vantry::Runtime {

// A registry of named dynamic objects, read side. Names are compared byte for byte.
class IConstDynamicObjectsDictionary
{
public:
    // One named object, as the added and removed events announce it; both pointers are
    // valid only during the notification.
    struct Entry
    {
        const char* pName;
        IDynamicObject* pObject;
    };

    using EventProvider = Core::TIArgEventProvider<Entry&>;

    // Null for a null name or a name not present.
    virtual IDynamicObject* FindObject(const char* pName) const = 0;
    // New iterators over the objects and over the names, in the map's order; the caller
    // deletes them. They must not be used across an addition or a removal.
    virtual Containers::IIterator<IDynamicObject>* CreateIterator() const = 0;
    virtual Containers::IConstIterator<IDynamicObject>* CreateConstIterator() const = 0;
    virtual Containers::IConstValueIterator<const char*>* CreateNameIterator() const = 0;
    // Fired after an object was added, with the entry already in the dictionary.
    virtual EventProvider& GetAddedEvent() = 0;
    // Fired before an object is removed, with the entry still in the dictionary.
    virtual EventProvider& GetRemovedEvent() = 0;
    virtual ~IConstDynamicObjectsDictionary() = default;
};

} // namespace Vantry::Runtime

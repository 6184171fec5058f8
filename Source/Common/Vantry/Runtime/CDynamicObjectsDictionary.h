#pragma once

#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/Runtime/IDynamicObjectsDictionary.h"

#include <unordered_map>
#include <vector>

namespace Vantry::Runtime {

// Named dynamic objects, each held with its ownership, announcing additions and removals.
// Names are copied once, at insertion, into the allocation of the entry's holder. Not thread-safe: it belongs to the thread of the
// model that owns it; other threads reach its objects through cross-thread proxies.
class CDynamicObjectsDictionary : public virtual IDynamicObjectsDictionary
{
public:
    CDynamicObjectsDictionary();
    // Clears (announcing every entry), then destroys the events and the map.
    ~CDynamicObjectsDictionary() override;

    CDynamicObjectsDictionary(const CDynamicObjectsDictionary&) = delete;
    CDynamicObjectsDictionary& operator=(const CDynamicObjectsDictionary&) = delete;

    IDynamicObject* FindObject(const char* pName) const override;
    Containers::IIterator<IDynamicObject>* CreateIterator() const override;
    Containers::IConstIterator<IDynamicObject>* CreateConstIterator() const override;
    Containers::IConstValueIterator<const char*>* CreateNameIterator() const override;
    EventProvider& GetAddedEvent() override;
    EventProvider& GetRemovedEvent() override;

    // Takes the entries one by one; each is announced, then removed and its object deleted
    // when owned, so a listener never meets an entry already released.
    void Clear() override;
    bool Add(const char* pName, IDynamicObject* pObject, bool owned) override;
    void Remove(const char* pName) override;
    IDynamicObject* Detach(const char* pName, int& owned) override;

    int GetCount() const;

    // The entries ordered by name (byte-wise), kept from one call to the next until an entry
    // is added or removed. Valid, like the iterators, until the next addition or removal.
    const std::vector<Entry>& GetSortedEntries() const;

private:
    using Holder = Core::TOwnership<IDynamicObject>;
    using Map = std::unordered_map<const char*, Holder*, CoreUtilities::CCharHash, CoreUtilities::CCharEquals>;

    Holder* AnnounceAndTake(Map::iterator it);

    Map m_objects;
    mutable std::vector<Entry> m_sorted;
    mutable bool m_sortedValid = false;
    Core::TArgEventProvider<Entry&> m_addedEvent;
    Core::TArgEventProvider<Entry&> m_removedEvent;
};

} // namespace Vantry::Runtime

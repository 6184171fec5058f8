#include "Vantry/Runtime/CDynamicObjectsDictionary.h"

#include "Vantry/Containers/TStdConstIterator.h"
#include "Vantry/Containers/TStdConstValueIterator.h"
#include "Vantry/Containers/TStdIterator.h"
#include "Vantry/Core/CCharString.h"

#include <algorithm>
#include <cstring>

namespace Vantry::Runtime {

namespace {

constexpr std::size_t kInitialBuckets = 16;

// Hands out the object of an entry.
struct SObjectOfEntry
{
    template <class TEntry>
    IDynamicObject* operator()(TEntry& entry) const
    {
        return entry.second->Get();
    }
};

using Holder = Core::TOwnership<IDynamicObject>;

// An entry's holder and the copy of its name, in one allocation: the name follows the holder.
Holder* NewEntry(const char* pName, IDynamicObject* pObject, bool owned)
{
    const std::size_t size = std::strlen(pName) + 1;
    void* pBlock = ::operator new(sizeof(Holder) + size);
    std::memcpy(static_cast<char*>(pBlock) + sizeof(Holder), pName, size);
    return new (pBlock) Holder(pObject, owned ? 1 : 0);
}

const char* NameOf(Holder* pHolder)
{
    return reinterpret_cast<const char*>(pHolder) + sizeof(Holder);
}

// Destroys the holder (so its object when owned) and frees the name with it.
void DeleteEntry(Holder* pHolder)
{
    if (!pHolder)
        return;
    pHolder->~Holder();
    ::operator delete(static_cast<void*>(pHolder));
}

} // namespace

CDynamicObjectsDictionary::CDynamicObjectsDictionary() : m_objects(kInitialBuckets)
{
    m_objects.max_load_factor(1.0f);
}

CDynamicObjectsDictionary::~CDynamicObjectsDictionary()
{
    Clear();
}

IDynamicObject* CDynamicObjectsDictionary::FindObject(const char* pName) const
{
    if (!pName)
        return nullptr;
    const auto it = m_objects.find(pName);
    return it == m_objects.end() ? nullptr : it->second->Get();
}

Containers::IIterator<IDynamicObject>* CDynamicObjectsDictionary::CreateIterator() const
{
    // The iterator changes no entry; it only hands out the objects, which are never const here.
    auto* pIterator = new Containers::TStdIterator<IDynamicObject, Map, SObjectOfEntry>(const_cast<Map*>(&m_objects));
    pIterator->Begin();
    return pIterator;
}

Containers::IConstIterator<IDynamicObject>* CDynamicObjectsDictionary::CreateConstIterator() const
{
    auto* pIterator = new Containers::TStdConstIterator<IDynamicObject, Map, SObjectOfEntry>(&m_objects);
    pIterator->Begin();
    return pIterator;
}

Containers::IConstValueIterator<const char*>* CDynamicObjectsDictionary::CreateNameIterator() const
{
    auto* pIterator = new Containers::TStdConstValueIterator<const char*, Map>(&m_objects);
    pIterator->Begin();
    return pIterator;
}

CDynamicObjectsDictionary::EventProvider& CDynamicObjectsDictionary::GetAddedEvent()
{
    return m_addedEvent;
}

CDynamicObjectsDictionary::EventProvider& CDynamicObjectsDictionary::GetRemovedEvent()
{
    return m_removedEvent;
}

bool CDynamicObjectsDictionary::Add(const char* pName, IDynamicObject* pObject, bool owned)
{
    if (!pName || *pName == '\0')
    {
        // Refused: an owned object is released all the same.
        const Holder refused(pObject, owned ? 1 : 0);
        return false;
    }
    // One hashed insertion; a name already there costs a copy of the text, not a second look-up.
    Holder* pHolder = NewEntry(pName, pObject, owned);
    const char* pKey = NameOf(pHolder);
    if (!m_objects.emplace(pKey, pHolder).second)
    {
        DeleteEntry(pHolder);
        return false;
    }
    m_sortedValid = false;
    Entry entry{pKey, pObject};
    m_addedEvent.Notify(entry);
    return true;
}

CDynamicObjectsDictionary::Holder* CDynamicObjectsDictionary::AnnounceAndTake(Map::iterator it)
{
    Holder* pHolder = it->second;
    // The announced name may be freed by a listener that removes the entry itself.
    const Core::CCharString name(it->first);
    Entry entry{it->first, pHolder->Get()};
    m_removedEvent.Notify(entry);

    // Take the entry only if it is still the one announced.
    const auto found = m_objects.find(name.GetString());
    if (found == m_objects.end() || found->second != pHolder)
        return nullptr;
    m_objects.erase(found);
    m_sortedValid = false;
    return pHolder;
}

void CDynamicObjectsDictionary::Remove(const char* pName)
{
    if (!pName)
        return;
    const auto it = m_objects.find(pName);
    if (it != m_objects.end())
        DeleteEntry(AnnounceAndTake(it));
}

IDynamicObject* CDynamicObjectsDictionary::Detach(const char* pName, int& owned)
{
    if (!pName)
        return nullptr;
    const auto it = m_objects.find(pName);
    if (it == m_objects.end())
        return nullptr;
    Holder* pHolder = AnnounceAndTake(it);
    if (!pHolder)
        return nullptr;
    owned = pHolder->GetOwned();
    IDynamicObject* pObject = pHolder->Detach();
    DeleteEntry(pHolder);
    return pObject;
}

void CDynamicObjectsDictionary::Clear()
{
    while (!m_objects.empty())
        DeleteEntry(AnnounceAndTake(m_objects.begin()));
}

int CDynamicObjectsDictionary::GetCount() const
{
    return static_cast<int>(m_objects.size());
}

const std::vector<CDynamicObjectsDictionary::Entry>& CDynamicObjectsDictionary::GetSortedEntries() const
{
    if (!m_sortedValid)
    {
        m_sorted.clear();
        m_sorted.reserve(m_objects.size());
        for (const auto& [pName, pHolder] : m_objects)
            m_sorted.push_back(Entry{pName, pHolder->Get()});
        std::sort(m_sorted.begin(), m_sorted.end(),
                  [](const Entry& a, const Entry& b) { return std::strcmp(a.pName, b.pName) < 0; });
        m_sortedValid = true;
    }
    return m_sorted;
}

} // namespace Vantry::Runtime

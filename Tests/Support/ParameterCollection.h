#pragma once

// The audio thread's collection of parameter changes from reference-counted input factories,
// for the tests and benchmarks that exercise the protocol: only when the parameter lock can
// be taken at once; for each factory whose changed flag is set, add a reference to its
// current item, release the item the block held before, clear the flag. Allocates nothing
// and never frees a value while the factories live.

#include <cstddef>
#include <utility>
#include <vector>

#include "Vantry/Core/ILock.h"

namespace TestSupport {

template <class Factory>
class TParameterCollection
{
public:
    using Item = typename Factory::Item;

    TParameterCollection(Vantry::Core::ILock& parameterLock, std::vector<Factory*> factories)
        : m_Lock(parameterLock), m_Factories(std::move(factories)), m_Held(m_Factories.size(), nullptr)
    {
    }
    TParameterCollection(const TParameterCollection&) = delete;
    TParameterCollection& operator=(const TParameterCollection&) = delete;
    ~TParameterCollection() { ReleaseAll(); }

    // False when the lock was busy: the changes wait for the next block.
    bool Collect()
    {
        if (!m_Lock.TryLock())
            return false;
        for (size_t i = 0; i < m_Factories.size(); ++i)
        {
            Factory& factory = *m_Factories[i];
            if (!factory.IsChanged())
                continue;
            Item* pItem = factory.GetCurrentItem();
            pItem->AddRef();
            if (m_Held[i] != nullptr)
                m_Held[i]->Release();
            m_Held[i] = pItem;
            factory.ClearChanged();
        }
        m_Lock.Unlock();
        return true;
    }

    // The item the block holds for factory i (null before its first collection).
    Item* GetHeld(size_t i) const { return m_Held[i]; }

    // Gives every held item back.
    void ReleaseAll()
    {
        for (Item*& pItem : m_Held)
        {
            if (pItem != nullptr)
                pItem->Release();
            pItem = nullptr;
        }
    }

private:
    Vantry::Core::ILock& m_Lock;
    std::vector<Factory*> m_Factories;
    std::vector<Item*> m_Held;
};

} // namespace TestSupport

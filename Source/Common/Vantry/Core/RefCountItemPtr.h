#pragma once

#include "Vantry/Core/IRefCountItem.h"

#include <utility>

namespace Vantry::Core {

// One counted reference to a reference-counted item, or null. Copies take a reference of
// their own; storing an item references it before the item held so far is released, so
// storing the item already held is safe.
template <class T>
class RefCountItemPtr
{
public:
    using Item = IRefCountItem<T>;

    RefCountItemPtr() = default;
    // Takes a reference of its own on the item.
    explicit RefCountItemPtr(Item* pItem) : m_pItem(pItem)
    {
        if (m_pItem)
            m_pItem->AddRef();
    }
    RefCountItemPtr(const RefCountItemPtr& other) : RefCountItemPtr(other.m_pItem) {}
    RefCountItemPtr& operator=(const RefCountItemPtr& other)
    {
        Set(other.m_pItem);
        return *this;
    }
    ~RefCountItemPtr() { Reset(); }

    Item* Get() const { return m_pItem; }

    void Set(Item* pItem)
    {
        if (pItem)
            pItem->AddRef();
        Item* pOld = std::exchange(m_pItem, pItem);
        if (pOld)
            pOld->Release();
    }

    void Reset()
    {
        if (Item* pOld = std::exchange(m_pItem, nullptr))
            pOld->Release();
    }

private:
    Item* m_pItem = nullptr;
};

} // namespace Vantry::Core

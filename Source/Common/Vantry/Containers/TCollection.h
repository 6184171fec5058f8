#pragma once

#include "Vantry/Containers/IConstVector.h"

#include <utility>

namespace Vantry::Containers {

// Read-only collection over an owned array of owned items: the array holds count pointers to
// C made with new, the array itself made with new[]. Destruction deletes every item, then the
// array. A null array or a non-positive count is an empty collection.
template <class C, class I = C>
class TCollection : public virtual IConstVector<I> {
public:
    TCollection() = default;
    TCollection(C** items, int count)
        : m_Items(items)
        , m_Count(items && count > 0 ? count : 0)
    {
    }
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    int GetCount() const override { return m_Count; }
    ~TCollection() override { Release(); }
    const I& GetAt(int index) const override { return *m_Items[index]; }

    C& GetItem(int index) { return *m_Items[index]; }
    const C& GetItem(int index) const { return *m_Items[index]; }

    // Takes a new array of items; the held ones are destroyed first.
    void Attach(C** items, int count)
    {
        if (items == m_Items)
            return;
        Release();
        m_Items = items;
        m_Count = items && count > 0 ? count : 0;
    }

private:
    void Release()
    {
        C** items = std::exchange(m_Items, nullptr);
        const int count = std::exchange(m_Count, 0);
        if (!items)
            return;
        for (int i = 0; i < count; ++i)
            delete items[i];
        delete[] items;
    }

    C** m_Items = nullptr;
    int m_Count = 0;
};

} // namespace Vantry::Containers

#pragma once

#include "Vantry/Containers/IVector.h"
#include "Vantry/Containers/TIdentityConverter.h"

namespace Vantry::Containers {

// Element count of a container seen by the adapters: GetCount () when it has one (dynamic
// vectors), else size () (standard containers), else its m_Count field (the core array).
template <class TContainer>
int ContainerCount(const TContainer& container)
{
    if constexpr (requires { container.GetCount(); })
        return container.GetCount();
    else if constexpr (requires { container.size(); })
        return static_cast<int>(container.size());
    else
        return container.m_Count;
}

// Read-only vector view of elements start .. start + count - 1 of a container, each handed out
// as I through the converter. A count of -1 follows the container's current count (less the
// start), so the view stays right across appends and reallocations: it keeps a reference to
// the container, never to its storage.
template <class C, class I, class TContainer, class TConverter = TIdentityConverter<I, C>>
class TConstVectorAdapter : public virtual IConstVector<I> {
public:
    explicit TConstVectorAdapter(const TContainer& container, int start = 0, int count = -1)
        : m_Start(start)
        , m_Count(count)
        , m_Container(&container)
    {
    }

    int GetCount() const override
    {
        if (m_Count >= 0)
            return m_Count;
        const int count = ContainerCount(*m_Container) - m_Start;
        return count > 0 ? count : 0;
    }
    ~TConstVectorAdapter() override = default;
    const I& GetAt(int index) const override { return TConverter::Convert((*m_Container)[m_Start + index]); }

    void SetRange(int start, int count)
    {
        m_Start = start;
        m_Count = count;
    }
    int GetStart() const { return m_Start; }

private:
    int m_Start;
    int m_Count;
    const TContainer* m_Container;
};

// Writable form of TConstVectorAdapter over a container the view may change elements of.
template <class C, class I, class TContainer, class TConverter = TIdentityConverter<I, C>>
class TVectorAdapter : public virtual IVector<I> {
public:
    explicit TVectorAdapter(TContainer& container, int start = 0, int count = -1)
        : m_Start(start)
        , m_Count(count)
        , m_Container(&container)
    {
    }

    int GetCount() const override
    {
        if (m_Count >= 0)
            return m_Count;
        const int count = ContainerCount(*m_Container) - m_Start;
        return count > 0 ? count : 0;
    }
    ~TVectorAdapter() override = default;
    const I& GetAt(int index) const override
    {
        const TContainer& container = *m_Container;
        return TConverter::Convert(container[m_Start + index]);
    }
    I& GetAt(int index) override { return TConverter::Convert((*m_Container)[m_Start + index]); }

    void SetRange(int start, int count)
    {
        m_Start = start;
        m_Count = count;
    }
    int GetStart() const { return m_Start; }

private:
    int m_Start;
    int m_Count;
    TContainer* m_Container;
};

} // namespace Vantry::Containers

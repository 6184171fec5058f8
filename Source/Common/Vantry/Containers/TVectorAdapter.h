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

// Elements start .. start + count - 1 of a container; a count of -1 follows the container.
struct SAdapterRange {
    int start = 0;
    int count = -1;

    template <class TContainer>
    int CountIn(const TContainer& container) const
    {
        if (count >= 0)
            return count;
        const int rest = ContainerCount(container) - start;
        return rest > 0 ? rest : 0;
    }
};

// Read-only vector view of elements start .. start + count - 1 of a container, each handed out
// as I through the converter. A count of -1 follows the container's current count (less the
// start), so the view stays right across appends and reallocations: it keeps a reference to
// the container, never to its storage.
template <class C, class I, class TContainer, class TConverter = TIdentityConverter<I, C>>
class TConstVectorAdapter : public virtual IConstVector<I> {
public:
    explicit TConstVectorAdapter(const TContainer& container, int start = 0, int count = -1)
        : m_Range {start, count}
        , m_Container(&container)
    {
    }

    int GetCount() const override { return m_Range.CountIn(*m_Container); }
    ~TConstVectorAdapter() override = default;
    const I& GetAt(int index) const override { return TConverter::Convert((*m_Container)[m_Range.start + index]); }

    void SetRange(int start, int count) { m_Range = {start, count}; }
    int GetStart() const { return m_Range.start; }

private:
    SAdapterRange m_Range;
    const TContainer* m_Container;
};

// Writable form of TConstVectorAdapter over a container the view may change elements of.
template <class C, class I, class TContainer, class TConverter = TIdentityConverter<I, C>>
class TVectorAdapter : public virtual IVector<I> {
public:
    explicit TVectorAdapter(TContainer& container, int start = 0, int count = -1)
        : m_Range {start, count}
        , m_Container(&container)
    {
    }

    int GetCount() const override { return m_Range.CountIn(*m_Container); }
    ~TVectorAdapter() override = default;
    const I& GetAt(int index) const override
    {
        const TContainer& container = *m_Container;
        return TConverter::Convert(container[m_Range.start + index]);
    }
    I& GetAt(int index) override { return TConverter::Convert((*m_Container)[m_Range.start + index]); }

    void SetRange(int start, int count) { m_Range = {start, count}; }
    int GetStart() const { return m_Range.start; }

private:
    SAdapterRange m_Range;
    TContainer* m_Container;
};

} // namespace Vantry::Containers

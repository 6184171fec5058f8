#pragma once

#include <list>

#include "Vantry/Containers/I2WaysIterator.h"
#include "Vantry/Core/TOwnership.h"

namespace Vantry::Containers {

// Two-way iterator over a list of pointers to ownership holders of I; hands out the held
// objects. Holds the list without owning it; must not be used across a removal of the
// current node.
template <class I, class TList = std::list<Core::TOwnership<I>*>>
class TStd2WaysIterator : public virtual I2WaysIterator<I> {
public:
    explicit TStd2WaysIterator(TList* list)
        : m_List(list)
        , m_Current(list->end())
    {
    }

    bool IsEnd() const override { return m_Current == m_List->end(); }
    void Close() override { m_Current = m_List->end(); }
    void Begin() override { m_Current = m_List->begin(); }
    void Next() override
    {
        if (!IsEnd())
            ++m_Current;
    }
    const I* GetValue() const override { return (*m_Current)->Get(); }
    ~TStd2WaysIterator() override = default;
    I* GetValue() override { return (*m_Current)->Get(); }
    void Last() override
    {
        m_Current = m_List->end();
        if (!m_List->empty())
            --m_Current;
    }
    void Previous() override
    {
        if (IsEnd())
            return;
        if (m_Current == m_List->begin())
            m_Current = m_List->end();
        else
            --m_Current;
    }

private:
    TList* m_List;
    typename TList::iterator m_Current;
};

} // namespace Vantry::Containers

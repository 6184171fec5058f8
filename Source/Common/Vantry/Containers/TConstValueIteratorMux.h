/*
 * Walks two iterators in sequence through one current pointer that reads, end checks and steps go
 * through. Begin must run before reading, since it rewinds the first iterator; the second is begun
 * only once the first has run out.
 */
#pragma once

#include "Vantry/Containers/IConstValueIterator.h"

namespace Vantry::Containers {

// Chains two owned iterators: every value of the first, then every value of the second.
template <class V, class TIterator = IConstValueIterator<V>>
class TConstValueIteratorMux : public virtual IConstValueIterator<V> {
public:
    // Takes ownership of both iterators.
    TConstValueIteratorMux(TIterator* first, TIterator* second)
        : m_First(first)
        , m_Second(second)
        , m_Current(first)
    {
    }
    TConstValueIteratorMux(const TConstValueIteratorMux&) = delete;
    TConstValueIteratorMux& operator=(const TConstValueIteratorMux&) = delete;

    bool IsEnd() const override { return m_Current->IsEnd(); }
    void Close() override
    {
        m_First->Close();
        m_Second->Close();
    }
    void Begin() override
    {
        m_First->Begin();
        m_Current = m_First;
        // An empty first iterator is skipped at once, so the first value read may already come
        // from the second.
        if (m_First->IsEnd())
            BeginSecond();
    }
    void Next() override
    {
        m_Current->Next();
        // The switch happens only while the first is current; without that test, each step in the
        // second would begin it again.
        if (m_Current == m_First && m_First->IsEnd())
            BeginSecond();
    }
    V GetValue() const override { return m_Current->GetValue(); }
    ~TConstValueIteratorMux() override
    {
        delete m_First;
        delete m_Second;
    }

private:
    void BeginSecond()
    {
        m_Second->Begin();
        m_Current = m_Second;
    }

    TIterator* m_First;
    TIterator* m_Second;
    TIterator* m_Current;
};

} // namespace Vantry::Containers

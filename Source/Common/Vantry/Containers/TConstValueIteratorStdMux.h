#pragma once

#include "Vantry/Containers/IConstValueIterator.h"

#include <cstddef>
#include <vector>

namespace Vantry::Containers {

// Chains any number of owned iterators: every value of the first, then of the second, and
// so on; members without values are passed over. Without members it is at its end at once.
template <class V>
class TConstValueIteratorStdMux : public virtual IConstValueIterator<V>
{
public:
    TConstValueIteratorStdMux() = default;
    TConstValueIteratorStdMux(const TConstValueIteratorStdMux&) = delete;
    TConstValueIteratorStdMux& operator=(const TConstValueIteratorStdMux&) = delete;
    ~TConstValueIteratorStdMux() override
    {
        for (IConstValueIterator<V>* pMember : m_Members)
            delete pMember;
    }

    // Takes ownership of the iterator; a null one is left out.
    void Add(IConstValueIterator<V>* pMember)
    {
        if (pMember != nullptr)
            m_Members.push_back(pMember);
        m_Position = m_Members.size();
    }

    bool IsEnd() const override { return m_Position >= m_Members.size() || m_Members[m_Position]->IsEnd(); }
    void Close() override
    {
        for (IConstValueIterator<V>* pMember : m_Members)
            pMember->Close();
        m_Position = m_Members.size();
    }
    void Begin() override
    {
        m_Position = 0;
        if (m_Members.empty())
            return;
        m_Members[0]->Begin();
        SkipFinishedMembers();
    }
    void Next() override
    {
        if (m_Position >= m_Members.size())
            return;
        m_Members[m_Position]->Next();
        SkipFinishedMembers();
    }
    V GetValue() const override { return m_Members[m_Position]->GetValue(); }

private:
    void SkipFinishedMembers()
    {
        while (m_Members[m_Position]->IsEnd())
        {
            if (++m_Position >= m_Members.size())
                return;
            m_Members[m_Position]->Begin();
        }
    }

    std::vector<IConstValueIterator<V>*> m_Members;
    std::size_t m_Position = 0;
};

} // namespace Vantry::Containers

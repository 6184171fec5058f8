#pragma once

#include "Vantry/Containers/IConstVector.h"

namespace Vantry::Containers {

// Two read-only vectors seen as one: every element of the first, then every element of the
// second. Neither is owned; both must outlive the mux.
template <class I>
class TConstVectorMux : public virtual IConstVector<I> {
public:
    TConstVectorMux(const IConstVector<I>& first, const IConstVector<I>& second)
        : m_First(first)
        , m_Second(second)
    {
    }
    TConstVectorMux(const TConstVectorMux&) = delete;
    TConstVectorMux& operator=(const TConstVectorMux&) = delete;
    ~TConstVectorMux() override = default;

    int GetCount() const override { return m_First.GetCount() + m_Second.GetCount(); }
    const I& GetAt(int index) const override
    {
        const int firstCount = m_First.GetCount();
        return index < firstCount ? m_First.GetAt(index) : m_Second.GetAt(index - firstCount);
    }

private:
    const IConstVector<I>& m_First;
    const IConstVector<I>& m_Second;
};

} // namespace Vantry::Containers

#pragma once

// A list of descriptions or outputs seen as IConstVector, as the processing object hands
// them to the plug-in internals.

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Vantry/Containers/IConstVector.h"

namespace TestSupport {

template <class I, class Stored = const I*>
class CListOf : public Vantry::Containers::IConstVector<I>
{
public:
    explicit CListOf(std::vector<Stored> items) : m_Items(std::move(items)) {}
    int GetCount() const override { return static_cast<int>(m_Items.size()); }
    const I& GetAt(int index) const override
    {
        if constexpr (std::is_pointer_v<I>)
            return m_Items[static_cast<size_t>(index)];
        else
            return *m_Items[static_cast<size_t>(index)];
    }

private:
    std::vector<Stored> m_Items;
};

// count descriptions of class C named prefix + index, and the list of them as I.
template <class C, class I>
class TNamedDescriptions
{
public:
    TNamedDescriptions(int count, const std::string& prefix)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Owned.push_back(std::make_unique<C>((prefix + std::to_string(i)).c_str()));
            m_Items.push_back(m_Owned.back().get());
        }
    }
    CListOf<I> GetList() const { return CListOf<I>(m_Items); }

private:
    std::vector<std::unique_ptr<C>> m_Owned;
    std::vector<const I*> m_Items;
};

} // namespace TestSupport

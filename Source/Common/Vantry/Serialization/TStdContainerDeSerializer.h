#pragma once

#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/Serialization/ContainerStoredForm.h"

#include <iterator>
#include <list>

namespace Vantry::Serialization {

// Reads a standard list (not owned) written by TStdContainerSerializer under the prefix
// (not owned). Existing items are read in place; surplus items are erased; missing ones
// are appended, each new item first handed to the optional initialiser (not owned).
// The read flag tells afterwards whether the child was present at all.
template <class TItem, class TList = std::list<TItem>>
class TStdContainerDeSerializer : public virtual IDeSerialize
{
public:
    using Initializer = Core::TIArgCommand<TItem&>;

    TStdContainerDeSerializer(TList* pList, const char* prefix, Initializer* pInitializer = nullptr)
        : m_pList(pList), m_prefix(prefix), m_pInitializer(pInitializer)
    {
    }
    ~TStdContainerDeSerializer() override = default;

    // A count absent from a complete stream, negative or above the maximum stored count
    // is refused: false, list unchanged. Appending stops at the first item that cannot be
    // read, so the list only grows by items actually stored, whatever the stored count.
    bool DeSerialize(IReadDataStream& stream) override
    {
        m_read = true;
        if (m_pList == nullptr)
            return false;

        int32_t count = 0;
        bool result = stream.ReadInt32(MakeContainerCountName(m_prefix).GetString(), count);
        if (!result)
        {
            if (!stream.IsIncremental())
                return false;
            count = static_cast<int32_t>(m_pList->size());
        }
        else if (!IsStoredItemCountAccepted(count))
        {
            return false;
        }

        int index = 0;
        for (auto it = m_pList->begin(); it != m_pList->end(); ++it, ++index)
        {
            if (index == count)
            {
                m_pList->erase(it, m_pList->end());
                break;
            }
            const Core::CCharString name = MakeContainerItemName(m_prefix, index);
            result = TContainerItem<TItem>::Read(stream, name.GetString(), *it) && result;
        }

        // After a failed read a complete stream appends nothing more.
        for (; index < count && (result || stream.IsIncremental()); ++index)
        {
            TItem item{};
            if (m_pInitializer != nullptr)
                m_pInitializer->Execute(item);
            const Core::CCharString name = MakeContainerItemName(m_prefix, index);
            if (!TContainerItem<TItem>::Read(stream, name.GetString(), item))
            {
                result = false;
                break;
            }
            m_pList->push_back(item);
        }

        return result || stream.IsIncremental();
    }

    // True once DeSerialize was entered.
    bool IsRead() const { return m_read; }

private:
    bool m_read = false;
    TList* m_pList;
    const char* m_prefix;
    Initializer* m_pInitializer;
};

} // namespace Vantry::Serialization

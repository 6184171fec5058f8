#pragma once

#include "Vantry/Serialization/ContainerStoredForm.h"

namespace Vantry::Serialization {

// Writes a standard list (not owned) in the container form under the prefix (not owned).
// Made on the stack and handed to WriteObject under the list's child name.
template <class TList>
class TStdContainerSerializer : public virtual ISerialize
{
public:
    using Item = typename TList::value_type;

    TStdContainerSerializer(const TList* pList, const char* prefix) : m_pList(pList), m_prefix(prefix) {}
    ~TStdContainerSerializer() override = default;

    // Every write is attempted; true only when all succeeded.
    bool Serialize(IWriteDataStream& stream) const override
    {
        if (m_pList == nullptr)
            return false;
        const int32_t count = static_cast<int32_t>(m_pList->size());
        bool result = stream.WriteInt32(MakeContainerCountName(m_prefix).GetString(), count);
        int index = 0;
        for (const Item& item : *m_pList)
        {
            const Core::CCharString name = MakeContainerItemName(m_prefix, index++);
            result = TContainerItem<Item>::Write(stream, name.GetString(), item) && result;
        }
        return result;
    }

private:
    const TList* m_pList;
    const char* m_prefix;
};

} // namespace Vantry::Serialization

#pragma once

#include "Vantry/Serialization/ChangeStamp.h"
#include "Vantry/Serialization/ContainerStoredForm.h"

#include <concepts>
#include <cstring>
#include <memory>

namespace Vantry::Serialization {

// Writes a standard list (not owned) in the container form under the prefix (not owned).
// Made on the stack and handed to WriteObject under the list's child name. Items that stamp their
// changes (GetChangeStamp) are written again only when changed, moved or new, on streams that
// keep a record of the last write (undo snapshots).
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
        if constexpr (kFollowsChanges)
            return SerializeChanges(stream);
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
    static constexpr bool kFollowsChanges = requires(const Item& item) {
        { item.GetChangeStamp() } -> std::convertible_to<uint64_t>;
    };

    bool SamePrefix(const SWriteParts& parts) const
    {
        return std::strcmp(parts.prefix.GetString(), m_prefix != nullptr ? m_prefix : "") == 0;
    }

    // Over a record of the same prefix and count, only the items changed since the record's
    // stamp, or not at their recorded place, are written; the stream keeps the others.
    bool SerializeChanges(IWriteDataStream& stream) const
    {
        const SWriteRecord base = stream.GetBaseWriteRecord();
        const uint64_t stamp = NextChangeStamp();
        const size_t count = m_pList->size();
        const SWriteParts* pBaseParts = base.pParts.get();
        const bool partial = pBaseParts != nullptr && pBaseParts->parts.size() == count && SamePrefix(*pBaseParts);

        bool result = true;
        std::shared_ptr<SWriteParts> pParts;
        if (!partial)
        {
            result = stream.WriteInt32(MakeContainerCountName(m_prefix).GetString(), static_cast<int32_t>(count));
            pParts = std::make_shared<SWriteParts>();
            pParts->prefix = m_prefix;
            pParts->parts.reserve(count);
        }
        int index = 0;
        for (const Item& item : *m_pList)
        {
            const void* pItem = &item;
            if (partial)
            {
                const bool moved = pBaseParts->parts[index] != pItem;
                if (!moved && item.GetChangeStamp() < base.stamp)
                {
                    ++index;
                    continue;
                }
                if (moved && pParts == nullptr)
                    pParts = std::make_shared<SWriteParts>(*pBaseParts);
                if (moved)
                    pParts->parts[index] = pItem;
            }
            else
            {
                pParts->parts.push_back(pItem);
            }
            const Core::CCharString name = MakeContainerItemName(m_prefix, index++);
            result = TContainerItem<Item>::Write(stream, name.GetString(), item) && result;
        }

        SWriteRecord record;
        if (result)
        {
            record.stamp = stamp;
            record.pParts = pParts != nullptr ? std::shared_ptr<const SWriteParts>(std::move(pParts)) : base.pParts;
        }
        stream.KeepWriteRecord(record, partial);
        return result;
    }

    const TList* m_pList;
    const char* m_prefix;
};

} // namespace Vantry::Serialization

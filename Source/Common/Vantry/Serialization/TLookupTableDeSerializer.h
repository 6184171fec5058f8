#pragma once

#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/IReadDataStream.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace Vantry::Serialization {

// Reads a lookup table (not owned) written by TLookupTableSerializer. Stored tables are
// outside input: every value is read first, and the table changes only when the whole
// result is sound: finite bounds with min <= max, 0 <= count <= L::kMaxCount, and points
// that are all defined. A "values" block is applied together with its count only when its
// size is exactly count values; without a block the count may not change (except to an
// empty table). Anything else is rejected: the table is left untouched and the read fails.
// Values absent from an incremental stream keep the table's; absent from a complete stream
// they read as 0 (and the read fails).
template <class L>
class TLookupTableDeSerializer : public virtual IDeSerialize
{
public:
    using ValueType = typename L::ValueType;
    static_assert(std::is_same_v<ValueType, float> || std::is_same_v<ValueType, double>);

    explicit TLookupTableDeSerializer(L* pTable) : m_pTable(pTable) {}
    ~TLookupTableDeSerializer() override = default;

    // True when "min", "max" and "values" were read and applied; false for a rejected table;
    // otherwise the stream's IsIncremental answer.
    bool DeSerialize(IReadDataStream& stream) override
    {
        m_rejected = false;
        if (m_pTable == nullptr)
            return false;
        const bool incremental = stream.IsIncremental();

        ValueType min = m_pTable->GetMin();
        const bool minRead = ReadReal(stream, "min", min);
        if (!minRead && !incremental)
            min = ValueType(0);
        ValueType max = m_pTable->GetMax();
        const bool maxRead = ReadReal(stream, "max", max);
        if (!maxRead && !incremental)
            max = ValueType(0);
        int32_t count = m_pTable->GetCount();
        if (!stream.ReadInt32("valuesCount", count) && !incremental)
            count = 0;

        unsigned char* data = nullptr;
        size_t size = 0;
        const bool valuesRead = stream.ReadData("values", data, size);
        const std::unique_ptr<unsigned char[]> block(data);

        if (!IsSound(min, max, count, valuesRead, size))
        {
            m_rejected = true;
            return false;
        }

        m_pTable->SetMin(min);
        m_pTable->SetMax(max);
        m_pTable->SetCount(count);
        if (valuesRead && count > 0)
        {
            std::memcpy(m_pTable->GetPoints(), block.get(), size);
            m_pTable->RestoreGuards();
        }
        return (minRead && maxRead && valuesRead) || incremental;
    }

    // True when the last read found a malformed table and left it untouched.
    bool IsRejected() const { return m_rejected; }

private:
    static bool ReadReal(IReadDataStream& stream, const char* name, ValueType& value)
    {
        if constexpr (std::is_same_v<ValueType, float>)
            return stream.ReadFloat32(name, value);
        else
            return stream.ReadFloat64(name, value);
    }

    bool IsSound(ValueType min, ValueType max, int32_t count, bool valuesRead, size_t size) const
    {
        if (!std::isfinite(min) || !std::isfinite(max) || min > max)
            return false;
        if (count < 0 || count > L::kMaxCount)
            return false;
        if (valuesRead)
            return static_cast<uint64_t>(size) == static_cast<uint64_t>(count) * sizeof(ValueType);
        return count == 0 || count == m_pTable->GetCount();
    }

    L* m_pTable;
    bool m_rejected = false;
};

} // namespace Vantry::Serialization

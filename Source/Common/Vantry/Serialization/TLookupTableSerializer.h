#pragma once

#include "Vantry/Serialization/ISerialize.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Vantry::Serialization {

// Writes a lookup table (not owned): "min" and "max" (floats of the table's type),
// "valuesCount" and "values", the n point values as a raw block without guards.
template <class L>
class TLookupTableSerializer : public virtual ISerialize
{
public:
    using ValueType = typename L::ValueType;
    static_assert(std::is_same_v<ValueType, float> || std::is_same_v<ValueType, double>);

    explicit TLookupTableSerializer(const L* pTable) : m_pTable(pTable) {}
    ~TLookupTableSerializer() override = default;

    // True when all four writes succeeded.
    bool Serialize(IWriteDataStream& stream) const override
    {
        if (m_pTable == nullptr)
            return false;
        const int32_t count = m_pTable->GetCount();
        const ValueType min = m_pTable->GetMin();
        const ValueType max = m_pTable->GetMax();
        bool result = WriteReal(stream, "min", min);
        result = WriteReal(stream, "max", max) && result;
        result = stream.WriteInt32("valuesCount", count) && result;
        const size_t size = static_cast<size_t>(count > 0 ? count : 0) * sizeof(ValueType);
        result = stream.WriteData("values", m_pTable->GetPoints(), size) && result;
        return result;
    }

private:
    static bool WriteReal(IWriteDataStream& stream, const char* name, ValueType value)
    {
        if constexpr (std::is_same_v<ValueType, float>)
            return stream.WriteFloat32(name, value);
        else
            return stream.WriteFloat64(name, value);
    }

    const L* m_pTable;
};

} // namespace Vantry::Serialization

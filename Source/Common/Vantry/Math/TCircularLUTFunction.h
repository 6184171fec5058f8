#pragma once

#include "Vantry/Containers/ICount.h"
#include "Vantry/Math/TLUTFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"

#include <cstdint>

namespace Vantry::Math {

// A curve read from a lookup table used as a ring: x = min maps to ring index offset, the
// position wraps once with the period count - 1, and only the window [currentIndex, limit)
// (wrapping when limit < currentIndex; the whole ring when limit = currentIndex) is read;
// outside it the curve gives point currentIndex. Positions are clamped into the table, so
// a ring whose count differs from its table's never reads outside it.
template <class L>
class TCircularLUTFunction : public virtual IFunction, public virtual Containers::ICount
{
public:
    using Function = TLUTFunction<L>;
    using ValueType = typename L::ValueType;

    TCircularLUTFunction() = default;
    TCircularLUTFunction(const TCircularLUTFunction& other) = default;
    TCircularLUTFunction& operator=(const TCircularLUTFunction& other) = default;

    Function& GetFunction() { return m_function; }
    const Function& GetFunction() const { return m_function; }
    L& GetTable() { return m_function.GetTable(); }
    const L& GetTable() const { return m_function.GetTable(); }

    int GetOffset() const { return m_offset; }
    void SetOffset(int offset) { m_offset = offset; }
    int GetCurrentIndex() const { return m_currentIndex; }
    void SetCurrentIndex(int index) { m_currentIndex = index; }
    int GetLimit() const { return m_limit; }
    void SetLimit(int limit) { m_limit = limit; }

    // "function" (the inner function's stored form), "offset", "currentIndex", "count",
    // "limit"; true when all five writes succeeded.
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        bool result = stream.WriteObject("function", m_function);
        result = stream.WriteInt32("offset", m_offset) && result;
        result = stream.WriteInt32("currentIndex", m_currentIndex) && result;
        result = stream.WriteInt32("count", m_count) && result;
        result = stream.WriteInt32("limit", m_limit) && result;
        return result;
    }
    ~TCircularLUTFunction() override = default;
    const char* GetTypeId() const override { return Runtime::TTypeInfo<TCircularLUTFunction>::Id(); }

    double GetValue(double x) const override
    {
        const L& table = m_function.GetTable();
        const int points = table.GetCount();
        if (points <= 0)
            return 0.0;
        ValueType position = static_cast<ValueType>(m_offset) + table.GetPosition(static_cast<ValueType>(x));
        const ValueType period = static_cast<ValueType>(m_count - 1);
        if (!(position < period))
            position -= period;
        if (IsInWindow(position))
            return static_cast<double>(table.Lookup(position));
        int index = m_currentIndex;
        if (index < 0)
            index = 0;
        else if (index >= points)
            index = points - 1;
        return static_cast<double>(table.GetAt(index));
    }

    IFunction* Clone() const override { return new TCircularLUTFunction(*this); }

    // Reads the five values into temporaries (absent ones keep the current values) and
    // applies them only when they fit the table read: 0 <= count <= L::kMaxCount,
    // 0 <= offset < count (0 for an empty ring) and currentIndex a point of the table (0
    // for an empty table). A rejected table or ring leaves everything unchanged and fails.
    // Otherwise true when all five were read, else the stream's IsIncremental answer.
    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        Function function(m_function);
        CFunctionReader reader(function);
        const bool functionRead = stream.ReadObject("function", reader);
        int32_t offset = m_offset;
        int32_t currentIndex = m_currentIndex;
        int32_t count = m_count;
        int32_t limit = m_limit;
        bool allRead = stream.ReadInt32("offset", offset);
        allRead = stream.ReadInt32("currentIndex", currentIndex) && allRead;
        allRead = stream.ReadInt32("count", count) && allRead;
        allRead = stream.ReadInt32("limit", limit) && allRead;

        if (reader.IsRejected() || !IsSound(function.GetTable(), offset, currentIndex, count))
            return false;
        m_function = function;
        m_offset = offset;
        m_currentIndex = currentIndex;
        m_count = count;
        m_limit = limit;
        return (functionRead && allRead) || stream.IsIncremental();
    }

    // The ring count (not the table's).
    int GetCount() const override { return m_count; }

    // Sets the ring's and the table's count (Core::TLookupTable::SetCount); a currentIndex
    // past the new ring restarts at 0.
    void SetCount(int count) override
    {
        L& table = m_function.GetTable();
        table.SetCount(count);
        m_count = table.GetCount();
        if (m_currentIndex >= m_count)
            m_currentIndex = 0;
    }

private:
    // Reads the inner function and tells whether its table was refused.
    class CFunctionReader : public virtual Serialization::IDeSerialize
    {
    public:
        explicit CFunctionReader(Function& function) : m_function(function) {}
        bool DeSerialize(Serialization::IReadDataStream& stream) override
        {
            return m_function.ReadTable(stream, m_rejected);
        }
        bool IsRejected() const { return m_rejected; }

    private:
        Function& m_function;
        bool m_rejected = false;
    };

    bool IsInWindow(ValueType position) const
    {
        if (m_limit == m_currentIndex)
            return true;
        const ValueType first = static_cast<ValueType>(m_currentIndex);
        const ValueType end = static_cast<ValueType>(m_limit);
        if (m_currentIndex < m_limit)
            return first <= position && position < end;
        return position < end || position >= first;
    }

    static bool IsSound(const L& table, int32_t offset, int32_t currentIndex, int32_t count)
    {
        if (count < 0 || count > L::kMaxCount)
            return false;
        if (offset < 0 || offset >= (count > 0 ? count : 1))
            return false;
        const int points = table.GetCount();
        return currentIndex >= 0 && currentIndex < (points > 0 ? points : 1);
    }

    Function m_function;
    int32_t m_offset = 0;
    int32_t m_currentIndex = 0;
    int32_t m_count = 0;
    int32_t m_limit = 0;
};

using CFloatNearestCircularLUTFunction = TCircularLUTFunction<Core::CFloatNearestLookupTable>;
using CFloatLinearCircularLUTFunction = TCircularLUTFunction<Core::CFloatLinearLookupTable>;
using CFloatSplineCircularLUTFunction = TCircularLUTFunction<Core::CFloatSplineLookupTable>;
using CDoubleSplineCircularLUTFunction = TCircularLUTFunction<Core::CDoubleSplineLookupTable>;

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"Math::TCircularLUTFunction<float, Nearest>",
                                                              "{C33C6CF6-09E7-47A3-BDEA-D6859969022E}"}),
                             Vantry::Math::CFloatNearestCircularLUTFunction);
VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"Math::TCircularLUTFunction<float, Linear>",
                                                              "{1591F27D-516A-4D26-806D-BCAF5444EE31}"}),
                             Vantry::Math::CFloatLinearCircularLUTFunction);
VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"Math::TCircularLUTFunction<float, ConstrainedSpline>",
                                                              "{AAC13163-0B6E-4a60-A1BE-257878A0B336}"}),
                             Vantry::Math::CFloatSplineCircularLUTFunction);
VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"Math::TCircularLUTFunction<double, ConstrainedSpline>",
                                                              "{F659F5AF-E3E2-455d-82B7-F07A47473B31}"}),
                             Vantry::Math::CDoubleSplineCircularLUTFunction);

// Registration results, set at load.
VANTRY_DECLARE_STATIC_FACTORY(Vantry::Math::CFloatNearestCircularLUTFunction, Vantry::Math::IFunction);
VANTRY_DECLARE_STATIC_FACTORY(Vantry::Math::CFloatLinearCircularLUTFunction, Vantry::Math::IFunction);
VANTRY_DECLARE_STATIC_FACTORY(Vantry::Math::CFloatSplineCircularLUTFunction, Vantry::Math::IFunction);
VANTRY_DECLARE_STATIC_FACTORY(Vantry::Math::CDoubleSplineCircularLUTFunction, Vantry::Math::IFunction);

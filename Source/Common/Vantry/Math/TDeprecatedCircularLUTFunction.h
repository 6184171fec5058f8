#pragma once

#include "Vantry/Math/TLUTFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"

namespace Vantry::Math {

// The older ring form, kept for stored curves of its class id: x (as a float) is shifted by
// offsetValue and wrapped once past max. Stored as "table" and "offsetValue".
template <class L>
class TDeprecatedCircularLUTFunction : public TLUTFunction<L>
{
    using Base = TLUTFunction<L>;

public:
    using ValueType = typename L::ValueType;

    TDeprecatedCircularLUTFunction() = default;
    TDeprecatedCircularLUTFunction(const TDeprecatedCircularLUTFunction& other) = default;
    TDeprecatedCircularLUTFunction& operator=(const TDeprecatedCircularLUTFunction& other) = default;

    float GetOffsetValue() const { return m_offsetValue; }
    void SetOffsetValue(float offsetValue) { m_offsetValue = offsetValue; }

    // True only when both writes succeeded.
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        const bool tableWritten = Base::Serialize(stream);
        return stream.WriteFloat32("offsetValue", m_offsetValue) && tableWritten;
    }
    ~TDeprecatedCircularLUTFunction() override = default;
    const char* GetTypeId() const override { return Runtime::TTypeInfo<TDeprecatedCircularLUTFunction>::Id(); }

    double GetValue(double x) const override
    {
        const L& table = this->GetTable();
        ValueType shifted = static_cast<ValueType>(x) + m_offsetValue;
        if (shifted > table.GetMax())
            shifted = shifted - table.GetMax() + table.GetMin();
        return static_cast<double>(table.GetValue(shifted));
    }

    IFunction* Clone() const override { return new TDeprecatedCircularLUTFunction(*this); }

    // True only when both were read; a rejected table leaves the offset unchanged too.
    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        bool rejected = false;
        const bool tableRead = this->ReadTable(stream, rejected);
        float offsetValue = m_offsetValue;
        const bool offsetRead = stream.ReadFloat32("offsetValue", offsetValue);
        if (rejected)
            return false;
        m_offsetValue = offsetValue;
        return tableRead && offsetRead;
    }

private:
    float m_offsetValue = 0.0f;
};

using CFloatSplineDeprecatedCircularLUTFunction = TDeprecatedCircularLUTFunction<Core::CFloatSplineLookupTable>;

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"Math::TDeprecatedCircularLUTFunction<float, ConstrainedSpline>",
                                                              "{C2D27847-1FD3-461e-9E92-922EAE3D07E2}"}),
                             Vantry::Math::CFloatSplineDeprecatedCircularLUTFunction);

// Registration results, set at load.
VANTRY_DECLARE_STATIC_FACTORY(Vantry::Math::CFloatSplineDeprecatedCircularLUTFunction, Vantry::Math::IFunction);

#pragma once

#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCConstantBinaryFunction{"Math::CConstantBinaryFunction",
                                                                     "{D21815E0-885C-4996-B493-90E08E953055}"};

// A flat surface: the same value for every (x, y).
class CConstantBinaryFunction : public virtual IBinaryFunction
{
public:
    explicit CConstantBinaryFunction(double value = 0.0) : m_value(value) {}
    CConstantBinaryFunction(const CConstantBinaryFunction&) = default;
    CConstantBinaryFunction& operator=(const CConstantBinaryFunction&) = default;

    void SetValue(double value) { m_value = value; }

    // Writes "value" as a 64-bit float.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CConstantBinaryFunction() override = default;
    const char* GetTypeId() const override;
    double GetValue(double /*x*/, double /*y*/) const override { return m_value; }
    IBinaryFunction* Clone() const override;
    // Reads "value"; a complete stream without it resets the value to 0 and fails.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    double m_value;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCConstantBinaryFunction, Vantry::Math::CConstantBinaryFunction);

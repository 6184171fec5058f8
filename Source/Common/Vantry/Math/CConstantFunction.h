#pragma once

#include "Vantry/Math/IFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCConstantFunction{"Math::CConstantFunction",
                                                               "{72E2E475-5248-41cb-BBE2-9E1F1E4BAF30}"};

// A flat curve: the same value for every x.
class CConstantFunction : public virtual IFunction
{
public:
    explicit CConstantFunction(double value = 0.0) : m_value(value) {}
    CConstantFunction(const CConstantFunction&) = default;
    CConstantFunction& operator=(const CConstantFunction&) = default;

    void SetValue(double value) { m_value = value; }

    // Writes "value" as a 64-bit float.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CConstantFunction() override = default;
    const char* GetTypeId() const override;
    double GetValue(double /*x*/) const override { return m_value; }
    IFunction* Clone() const override;
    // Reads "value"; a complete stream without it resets the value to 0 and fails.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    double m_value;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCConstantFunction, Vantry::Math::CConstantFunction);

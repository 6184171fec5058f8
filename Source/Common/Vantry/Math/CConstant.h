#pragma once

#include "Vantry/Math/IConstant.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCConstant{"Math::CConstant", "{8794ACBA-1CC8-4ab8-902F-3A2C352E66CE}"};

// A scalar formula of a fixed value.
class CConstant : public virtual IConstant
{
public:
    explicit CConstant(double value = 0.0) : m_value(value) {}
    CConstant(const CConstant&) = default;
    CConstant& operator=(const CConstant&) = default;

    void SetValue(double value) { m_value = value; }

    // Writes "value" as a 64-bit float.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CConstant() override = default;
    const char* GetTypeId() const override;
    double GetValue() const override { return m_value; }
    IConstant* Clone() const override;
    // Reads "value"; a complete stream without it resets the value to 0 and fails.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    double m_value;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCConstant, Vantry::Math::CConstant);

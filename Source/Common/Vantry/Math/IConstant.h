#pragma once

#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/ITypeSerializable.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeIConstant{"Math::IConstant", "{EAD44198-7EE3-4880-BC12-476597EF40AA}"};

// A scalar formula: a stored, clonable value without variable.
class IConstant : public virtual Serialization::ITypeSerializable
{
public:
    bool Serialize(Serialization::IWriteDataStream& stream) const override = 0;
    ~IConstant() override = default;
    const char* GetTypeId() const override = 0;
    virtual double GetValue() const = 0;
    // A new, independent copy; the caller owns it.
    virtual IConstant* Clone() const = 0;
    bool DeSerialize(Serialization::IReadDataStream& stream) override = 0;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeIConstant, Vantry::Math::IConstant);

#pragma once

#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/ITypeSerializable.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeIBinaryFunction{"Math::IBinaryFunction",
                                                             "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"};

// A surface: a stored, clonable function of two variables. Evaluation is const, never
// fails and may run on several threads at once.
class IBinaryFunction : public virtual Serialization::ITypeSerializable
{
public:
    bool Serialize(Serialization::IWriteDataStream& stream) const override = 0;
    ~IBinaryFunction() override = default;
    const char* GetTypeId() const override = 0;
    virtual double GetValue(double x, double y) const = 0;
    // A new, independent copy; the caller owns it.
    virtual IBinaryFunction* Clone() const = 0;
    bool DeSerialize(Serialization::IReadDataStream& stream) override = 0;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeIBinaryFunction, Vantry::Math::IBinaryFunction);

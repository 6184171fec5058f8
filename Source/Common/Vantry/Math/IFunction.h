#pragma once

#include "Vantry/Math/IBaseFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/ITypeSerializable.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeIFunction{"Math::IFunction", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"};

// A curve: a stored, clonable function of one variable. Evaluation is const, never fails
// and may run on several threads at once.
class IFunction : public virtual Serialization::ITypeSerializable, public virtual IBaseFunction
{
public:
    bool Serialize(Serialization::IWriteDataStream& stream) const override = 0;
    ~IFunction() override = default;
    const char* GetTypeId() const override = 0;
    double GetValue(double x) const override = 0;
    // A new, independent copy; the caller owns it.
    virtual IFunction* Clone() const = 0;
    bool DeSerialize(Serialization::IReadDataStream& stream) override = 0;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeIFunction, Vantry::Math::IFunction);

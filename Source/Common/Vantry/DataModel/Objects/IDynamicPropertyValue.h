#pragma once

#include "Vantry/Runtime/IDynamicObject.h"
#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/ITypeSerializable.h"

namespace Vantry::DataModel::Objects {

inline constexpr Runtime::STypeIdentity kTypeIDynamicPropertyValue{"IDynamicPropertyValue",
                                                                   "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"};

// The value of a custom property: a dynamic object identified by its class id that can be
// cloned, compared, stored and re-created through the objects registry.
class IDynamicPropertyValue : public virtual Runtime::IDynamicObject, public virtual Serialization::ITypeSerializable
{
public:
    ~IDynamicPropertyValue() override = default;
    // A new value, owned by the caller.
    virtual IDynamicPropertyValue* Clone() const = 0;
    // Value equality as the class defines it.
    virtual bool Equals(const IDynamicPropertyValue& other) const = 0;
};

} // namespace Vantry::DataModel::Objects

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::DataModel::Objects::kTypeIDynamicPropertyValue,
                             Vantry::DataModel::Objects::IDynamicPropertyValue);

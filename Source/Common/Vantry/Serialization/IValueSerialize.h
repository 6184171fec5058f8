/*
 * Declares the interface of an object that stores itself as a single value, together with its type
 * identity.
 */
#pragma once

#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Serialization {

inline constexpr Runtime::STypeIdentity kTypeIValueSerialize{"IValueSerialize", "{953AB8FA-6848-432F-8E73-D4F694BF659F}"};

class IWriteDataHolder;

// Writes one unnamed value.
class IValueSerialize
{
public:
    // Const, so an object can be written through a read-only reference.
    virtual bool Serialize(IWriteDataHolder& holder) const = 0;
    virtual ~IValueSerialize() = default;
};

} // namespace Vantry::Serialization

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Serialization::kTypeIValueSerialize, Vantry::Serialization::IValueSerialize);

/*
 * Declares the interface of an object that restores itself from a single value, together with its
 * type identity.
 */
#pragma once

#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Serialization {

inline constexpr Runtime::STypeIdentity kTypeIValueDeSerialize{"IValueDeSerialize", "{D1F0A0F3-3AD5-4A22-8010-78E0372FD076}"};

class IReadDataHolder;

// Reads one unnamed value.
class IValueDeSerialize
{
public:
    virtual bool DeSerialize(IReadDataHolder& holder) = 0;
    virtual ~IValueDeSerialize() = default;
};

} // namespace Vantry::Serialization

// Placed outside the namespace, hence the fully qualified names.
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Serialization::kTypeIValueDeSerialize, Vantry::Serialization::IValueDeSerialize);

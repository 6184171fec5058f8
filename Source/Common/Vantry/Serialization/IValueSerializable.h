/*
 * Joins the writing and reading of a single value in one interface with an identity of its own.
 */
#pragma once

#include "Vantry/Serialization/IValueDeSerialize.h"
#include "Vantry/Serialization/IValueSerialize.h"

namespace Vantry::Serialization {

inline constexpr Runtime::STypeIdentity kTypeIValueSerializable{"IValueSerializable",
                                                                "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}"};

// Virtual bases let a class that also inherits either side directly still hold just one of it.
class IValueSerializable : public virtual IValueSerialize, public virtual IValueDeSerialize
{
public:
    ~IValueSerializable() override = default;
};

} // namespace Vantry::Serialization

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Serialization::kTypeIValueSerializable, Vantry::Serialization::IValueSerializable);

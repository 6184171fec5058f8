#pragma once

#include "Vantry/Serialization/ISerializable.h"

namespace Vantry::Serialization {

// A serialisable object that tells the class id under which the object factory
// registry re-creates it.
class ITypeSerializable : public virtual ISerializable
{
public:
    ~ITypeSerializable() override = default;
    virtual const char* GetTypeId() const = 0;
};

} // namespace Vantry::Serialization

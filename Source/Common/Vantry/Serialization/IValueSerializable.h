#pragma once

#include "Vantry/Serialization/IValueDeSerialize.h"
#include "Vantry/Serialization/IValueSerialize.h"

namespace Vantry::Serialization {

class IValueSerializable : public virtual IValueSerialize, public virtual IValueDeSerialize
{
public:
    ~IValueSerializable() override = default;
};

} // namespace Vantry::Serialization

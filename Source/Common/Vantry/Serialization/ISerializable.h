/*
 * Joins writing and reading; the virtual bases keep one of each however many paths lead to them.
 */
#pragma once

#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/ISerialize.h"

namespace Vantry::Serialization {

class ISerializable : public virtual ISerialize, public virtual IDeSerialize
{
public:
    ~ISerializable() override = default;
};

} // namespace Vantry::Serialization

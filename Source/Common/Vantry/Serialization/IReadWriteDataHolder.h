/*
 * Joins both sides of one unnamed value; only the reading side declares GetContext, so the name
 * stays unambiguous.
 */
#pragma once

#include "Vantry/Serialization/IReadDataHolder.h"
#include "Vantry/Serialization/IWriteDataHolder.h"

namespace Vantry::Serialization {

class IReadWriteDataHolder : public virtual IReadDataHolder, public virtual IWriteDataHolder
{
public:
    ~IReadWriteDataHolder() override = default;
};

} // namespace Vantry::Serialization

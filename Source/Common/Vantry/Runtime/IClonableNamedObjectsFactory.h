#pragma once

#include "Vantry/Runtime/INamedObjectsFactory.h"

namespace Vantry::Runtime {

// A named-objects factory that can be copied; the type of a description's metadata set.
class IClonableNamedObjectsFactory : public virtual INamedObjectsFactory
{
public:
    // A new, independent copy that the caller owns.
    virtual IClonableNamedObjectsFactory* Clone() const = 0;
};

} // namespace Vantry::Runtime

#pragma once

#include "Vantry/Core/IConstEnable.h"

namespace Vantry::Core {

// A writable enable state; the enable-changed event fires only on a change.
class IEnable : public virtual IConstEnable
{
public:
    ~IEnable() override = default;
    virtual void SetEnabled(bool enabled) = 0;
};

} // namespace Vantry::Core

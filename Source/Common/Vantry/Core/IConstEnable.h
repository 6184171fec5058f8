#pragma once

#include "Vantry/Core/IEventProvider.h"

namespace Vantry::Core {

// An enable state, read-only, with the event fired when it changes.
class IConstEnable
{
public:
    virtual bool IsEnabled() const = 0;
    virtual IEventProvider& GetEnableChangedEvent() const = 0;
    virtual ~IConstEnable() = default;
};

} // namespace Vantry::Core

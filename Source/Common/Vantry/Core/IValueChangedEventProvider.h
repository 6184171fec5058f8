#pragma once

#include "Vantry/Core/IEventProvider.h"

namespace Vantry::Core {

// An object whose value announces its changes.
class IValueChangedEventProvider
{
public:
    static constexpr const char* kInterfaceId = "{DC3A7CEB-F679-4717-9E05-43AA308C0208}";

    virtual IEventProvider& GetValueChangedEvent() const = 0;
    virtual ~IValueChangedEventProvider() = default;
};

} // namespace Vantry::Core

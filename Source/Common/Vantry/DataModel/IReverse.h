#pragma once

#include "Vantry/Core/IEventProvider.h"

namespace Vantry::DataModel {

// A direction that can be reversed: links that can run backwards and the param viewer
// configuration.
class IReverse
{
public:
    virtual void SetReverse(bool reverse) = 0;
    virtual bool IsReverse() const = 0;
    // Fired when the reverse flag changes.
    virtual Core::IEventProvider& GetReverseChangedEvent() const = 0;
    virtual ~IReverse() = default;
};

} // namespace Vantry::DataModel

#pragma once

#include "Vantry/Core/IEventProvider.h"

namespace Vantry::Core {

// The edit-gesture state of an object, read-only: begin and end of a capture are
// announced through two events.
class IConstCapture
{
public:
    virtual IEventProvider& GetBeginCaptureEvent() const = 0;
    virtual IEventProvider& GetEndCaptureEvent() const = 0;
    virtual bool IsCapturing() const = 0;
    virtual ~IConstCapture() = default;
};

} // namespace Vantry::Core

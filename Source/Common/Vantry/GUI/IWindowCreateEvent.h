#pragma once

#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/GUI/IEvent.h"

namespace Vantry::GUI {

class IWindowCreateEvent : public virtual IEvent
{
public:
    // The requested position and size.
    virtual Core::C2DRectangle GetRect() const = 0;
};

} // namespace Vantry::GUI

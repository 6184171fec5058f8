/*
 * Extends the common event interface with a position, answered by value.
 */
#pragma once

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/GUI/IEvent.h"

namespace Vantry::GUI {

class IPositionEvent : public virtual IEvent
{
public:
    virtual Core::C2DPoint GetPosition() const = 0;
};

} // namespace Vantry::GUI

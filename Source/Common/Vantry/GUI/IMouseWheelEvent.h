#pragma once

#include "Vantry/GUI/IEvent.h"

namespace Vantry::GUI {

class IMouseWheelEvent : public virtual IEvent
{
public:
    // Wheel steps; the sign gives the direction.
    virtual int GetDelta() const = 0;
    virtual bool IsModifierKeyDown(int kind) const = 0;
};

} // namespace Vantry::GUI

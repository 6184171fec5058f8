#pragma once

#include "Vantry/GUI/IPositionEvent.h"

namespace Vantry::GUI {

// Modifier kinds: 0 Alt, 1 Shift, 2 Cmd, 3 Ctrl. Buttons: 0 left, 1 right, 2 middle, 3 fourth.
class IMouseEvent : public virtual IPositionEvent
{
public:
    virtual bool IsModifierKeyDown(int kind) const = 0;
    virtual bool IsButtonDown(int button) const = 0;
    virtual bool IsAnyButtonDown() const = 0;
};

} // namespace Vantry::GUI

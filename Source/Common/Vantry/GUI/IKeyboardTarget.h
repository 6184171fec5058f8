#pragma once

#include "Vantry/GUI/IKeyEvent.h"

namespace Vantry::GUI {

// Receives a widget's keyboard input and focus changes.
class IKeyboardTarget
{
public:
    virtual void OnKeyDown(const IKeyEvent& event) = 0;
    virtual void OnKeyUp(const IKeyEvent& event) = 0;
    virtual void OnOtherKeyEvent(const IKeyEvent& event) = 0;
    // True when this target takes the key event.
    virtual bool WantsKey(const IKeyEvent& event) = 0;
    virtual void OnFocusIn(const IEvent& event) = 0;
    virtual void OnFocusOut(const IEvent& event) = 0;
    virtual ~IKeyboardTarget() = default;
};

} // namespace Vantry::GUI

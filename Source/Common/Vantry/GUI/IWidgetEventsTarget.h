#pragma once

#include "Vantry/GUI/IEnableEvent.h"
#include "Vantry/GUI/IPositionEvent.h"
#include "Vantry/GUI/ISizeEvent.h"
#include "Vantry/GUI/IWindowCreateEvent.h"

namespace Vantry::GUI {

// Hears a widget's size, position and enable changes.
class IWidgetBaseEventsTarget
{
public:
    virtual void OnSize(const ISizeEvent& event) = 0;
    virtual void OnMove(const IPositionEvent& event) = 0;
    virtual void OnEnable(const IEnableEvent& event) = 0;
    virtual void OnOtherEvent(const IEvent& event) = 0;
    virtual ~IWidgetBaseEventsTarget() = default;
};

// Hears a native widget's or window's opening, closing and moving to a window.
class IWidgetEventsTarget : public virtual IWidgetBaseEventsTarget
{
public:
    // True: the creation goes ahead.
    virtual bool OnOpen(const IWindowCreateEvent& event) = 0;
    virtual void OnClose(const IEvent& event) = 0;
    virtual void OnMovedToWindow(const IEvent& event) = 0;
};

} // namespace Vantry::GUI

/*
 * Splits mouse input into separate calls for button actions, movement and the wheel, all of which
 * an implementer must define. Events arrive by reference and last for one dispatch, so a target
 * copies what it needs later.
 */
#pragma once

#include "Vantry/GUI/IMouseEvent.h"
#include "Vantry/GUI/IMouseWheelEvent.h"

namespace Vantry::GUI {

// Receives a widget's mouse input.
class IMouseTarget
{
public:
    virtual void OnLeftButtonDown(const IMouseEvent& event) = 0;
    virtual void OnLeftButtonUp(const IMouseEvent& event) = 0;
    virtual void OnLeftClick(const IMouseEvent& event) = 0;
    virtual void OnLeftDoubleClick(const IMouseEvent& event) = 0;
    virtual void OnRightButtonDown(const IMouseEvent& event) = 0;
    virtual void OnRightButtonUp(const IMouseEvent& event) = 0;
    virtual void OnRightClick(const IMouseEvent& event) = 0;
    virtual void OnRightDoubleClick(const IMouseEvent& event) = 0;
    virtual void OnMouseEnter(const IMouseEvent& event) = 0;
    virtual void OnMouseMove(const IMouseEvent& event) = 0;
    virtual void OnMouseHover(const IMouseEvent& event) = 0;
    // Takes a plain IEvent, so no position or button state is available here.
    virtual void OnMouseLeave(const IEvent& event) = 0;
    // True when the drag was consumed.
    virtual bool OnMouseDrag(const IMouseEvent& event) = 0;
    // The event gives steps and modifier keys, but no position.
    virtual void OnMouseWheel(const IMouseWheelEvent& event) = 0;
    virtual ~IMouseTarget() = default;
};

} // namespace Vantry::GUI

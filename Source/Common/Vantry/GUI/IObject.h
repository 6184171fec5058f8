/*
 * Combines enabling and size with visibility, position, focus and opacity in one abstract
 * interface. Visibility, focus and opacity each have a change event to subscribe to, while
 * position has none here.
 */
#pragma once

#include <AppKit/NSWindow.h>

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/IEnable.h"
#include "Vantry/Core/IEventProvider.h"
#include "Vantry/Core/TIArgEventProvider.h"
#include "Vantry/GUI/IEvent.h"
#include "Vantry/Graphics/I2DSize.h"

namespace Vantry::GUI {

// What widgets and windows share. Positions are in the parent's top-left-origin coordinates.
class IObject : public virtual Core::IEnable, public virtual Graphics::I2DSize
{
public:
    virtual NSWindow* GetNativeWindow() const = 0;
    virtual void SetVisible(bool visible) = 0;
    // The object's own setting, which can be true while a hidden ancestor makes IsShown false.
    virtual bool IsVisible() const = 0;
    // Visible on screen: neither it nor an ancestor is hidden.
    virtual bool IsShown() const = 0;
    virtual Core::IEventProvider& GetVisibleChangedEvent() const = 0;
    virtual void SetPosition(const Core::C2DPoint& position) = 0;
    // Takes a distance, not a target: (5, -5) moves an object at (10, 20) to (15, 15).
    virtual void Move(const Core::C2DPoint& offset) = 0;
    virtual Core::C2DPoint GetPosition() const = 0;
    virtual void BringToFront() = 0;
    virtual bool IsTransparent() const = 0;
    virtual void SetFocus(bool focus) = 0;
    virtual bool HasFocus() const = 0;
    virtual Core::IEventProvider& GetFocusChangedEvent() const = 0;
    // Clamped to 0..1.
    virtual void SetOpacity(float opacity) = 0;
    virtual float GetOpacity() const = 0;
    virtual Core::IEventProvider& GetOpacityChangedEvent() const = 0;
    // Handlers get the event by reference and must not keep it after the dispatch.
    virtual Core::TIArgEventProvider<const IEvent&>& GetInputEvent() const = 0;
};

} // namespace Vantry::GUI

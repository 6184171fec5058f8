#pragma once

#include "Vantry/Core/IEventProvider.h"
#include "Vantry/Layout/LayoutTypes.h"

namespace Vantry::Layout {

// How a group places one of its children. Width and height >= 0 are fractions of the
// parent's content area (-1: none); flex is the child's share of free space.
class ILayoutOptions
{
public:
    virtual void SetVAlign(EVAlign align) = 0;
    virtual void SetHAlign(EHAlign align) = 0;
    virtual void SetHPosition(int position) = 0;
    virtual void SetVPosition(int position) = 0;
    virtual void SetWidth(float width) = 0;
    virtual void SetHeight(float height) = 0;
    virtual void SetFlex(float flex) = 0;
    virtual EVAlign GetVAlign() const = 0;
    virtual EHAlign GetHAlign() const = 0;
    virtual int GetHPosition() const = 0;
    virtual int GetVPosition() const = 0;
    virtual float GetWidth() const = 0;
    virtual float GetHeight() const = 0;
    virtual float GetFlex() const = 0;
    // Raised by every setter that changes a value.
    virtual Core::IEventProvider& GetChangedEvent() const = 0;
    virtual ~ILayoutOptions() = default;
};

} // namespace Vantry::Layout

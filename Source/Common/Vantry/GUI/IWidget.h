#pragma once

#include <AppKit/NSView.h>

#include "Vantry/GUI/ISystemObject.h"
#include "Vantry/GUI/IWidgetBase.h"

namespace Vantry::Graphics {
class I2DDrawer;
}

namespace Vantry::GUI {

class CWidgetIterator;
class ILightWidget;
class IWindow;

// A native widget: a framework object owning one Cocoa view.
class IWidget : public virtual IWidgetBase, public virtual ISystemObject
{
public:
    virtual NSView* GetNativeHandle() const = 0;
    virtual void ReservedOperationA() = 0;
    virtual void SetParentWidget(IWidget* pParent) = 0;
    // Owned by the caller.
    virtual CWidgetIterator* CreateChildIterator(bool includeForeignViews) = 0;
    virtual void PlaceAbove(IWidget* pSibling) = 0;
    virtual void SendToBack() = 0;
    virtual void PlaceBelow(IWidget* pSibling) = 0;
    virtual bool CanBecomeKeyView() const = 0;
    virtual void SetCanBecomeKeyView(bool canBecomeKeyView) = 0;
    virtual Core::C2DPoint GetScreenPosition() const = 0;
    virtual Core::IEventProvider& GetWindowChangedEvent() const = 0;
    virtual void ReservedOperationB() = 0;
    virtual void SetDrawMode(int mode) = 0;
    // Answers the previous setting.
    virtual bool SetImmediateRedraw(bool immediate) = 0;
    virtual Graphics::I2DDrawer* GetRecursiveDrawer() = 0;
};

// Creation inside a light widget, a native widget or a window.
class IChildCreate
{
public:
    virtual bool CreateIn(ILightWidget* pParent) = 0;
    virtual bool CreateIn(IWidget* pParent) = 0;
    virtual bool CreateIn(IWindow* pParent) = 0;
    virtual ~IChildCreate() = default;
};

class ICreatableWidget : public virtual IWidget, public virtual IChildCreate
{
};

} // namespace Vantry::GUI

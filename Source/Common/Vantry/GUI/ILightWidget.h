#pragma once

#include "Vantry/Containers/I2WaysIterator.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/Core/TIValue.h"
#include "Vantry/GUI/IWidgetBase.h"

namespace Vantry::Graphics {
class I2DGraphics;
}

namespace Vantry::GUI {

class IInputManager;
class IKeyboardTarget;
class IMouseTarget;

// A windowless widget drawn into its parent's graphics and hosted by one native widget. The
// operations native widgets use are IWidgetBase's: GetHostWidget and GetAbsolutePosition.
class ILightWidget : public virtual IWidgetBase
{
public:
    // The parent's, or on a root the one given to SetHost.
    virtual IInputManager* GetInputManager() = 0;
    // Attaches the widget as the root of a tree shown by the host.
    virtual void SetHost(IWidget* pHost, IInputManager* pManager) = 0;
    virtual Core::C2DPoint GetScreenPosition() const = 0;
    virtual Core::IEventProvider& GetShownChangedEvent() const = 0;
    // Raised here and on the whole subtree.
    virtual void NotifyShownChanged() = 0;
    virtual void NotifyAbsolutePositionChanged() = 0;
    // Null for the root of a tree.
    virtual ILightWidget* GetParent() const = 0;
    virtual void SetParent(ILightWidget* pParent, bool owned, ILightWidget* pAfter) = 0;
    // Inserts right above pAfter, on top when it is null or not a child.
    virtual void AddChild(ILightWidget* pChild, bool owned, ILightWidget* pAfter) = 0;
    // Answers the child's owned flag (the caller now owns an owned child); false for a stranger.
    virtual bool RemoveChild(ILightWidget* pChild) = 0;
    virtual void RemoveAllChildren() = 0;
    // A new iterator from the bottom-most to the top-most child; the caller deletes it.
    virtual Containers::I2WaysIterator<ILightWidget>* GetChildren() = 0;
    // What the widget draws; its size is the widget's size.
    virtual Graphics::I2DGraphics& GetGraphics() = 0;
    virtual const Graphics::I2DGraphics& GetGraphics() const = 0;
    // The widget with its subtree.
    virtual Graphics::I2DGraphics& GetRecursiveGraphics() = 0;
    virtual const Graphics::I2DGraphics& GetRecursiveGraphics() const = 0;
    // The entries of the input routed to this widget.
    virtual IKeyboardTarget& GetKeyboardTarget() = 0;
    virtual IMouseTarget& GetMouseTarget() = 0;
    virtual IDragDropSource* GetDragSourceAt(const Core::C2DPoint& point) = 0;
    virtual IDragDropTarget* GetDropTargetAt(const Core::C2DPoint& point) = 0;
    virtual Core::TIValue<EWidgetState>& GetStateValue() = 0;
    virtual void SetCaching(bool caching) = 0;
    virtual bool IsCaching() const = 0;
    virtual void SetBlendMode(int mode) = 0;
    virtual int GetBlendMode() const = 0;
    virtual Core::IEventProvider& GetInvalidatedEvent() const = 0;
    virtual Core::TArgEventProvider<const Core::C2DRectangle&>& GetRedrawEvent() const = 0;
};

} // namespace Vantry::GUI

#pragma once

#include "Vantry/Core/IEventProvider.h"

namespace Vantry::DataModel::GUIWidgets {

// An object of the 3D viewer's scene, drawn in the viewer's unit cube: visibility, opacity, a
// translation and owned children. Its change event reaches the viewer, which redraws.
class I3DObject
{
public:
    // A change fires the change event.
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    // Clamped to [0, 1].
    virtual void SetOpacity(float opacity) = 0;
    virtual float GetOpacity() const = 0;
    virtual void SetPosition(float x, float y, float z) = 0;
    // Draws the object translated by its position, then its visible children.
    virtual void Render() = 0;
    // Takes ownership of the child and inserts it before the given one, at the end when that
    // is null or not a child.
    virtual void AddChild(I3DObject* pChild, I3DObject* pBefore) = 0;
    virtual Core::IEventProvider& GetChangedEvent() = 0;
    virtual ~I3DObject() = default;
};

} // namespace Vantry::DataModel::GUIWidgets

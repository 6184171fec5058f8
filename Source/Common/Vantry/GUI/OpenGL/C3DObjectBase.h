#pragma once

// The scene graph of the 3D viewer: objects with visibility, opacity, a translation and owned
// children, drawn with the OpenGL fixed-function interface in the viewer's unit cube.

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/GUIWidgets/I3DObject.h"

#include <vector>

namespace Vantry::GUI::OpenGL {

using DataModel::GUIWidgets::I3DObject;

class C3DObjectBase : public virtual I3DObject
{
public:
    C3DObjectBase();
    // Unsubscribes from every child and deletes it.
    ~C3DObjectBase() override;
    C3DObjectBase(const C3DObjectBase&) = delete;
    C3DObjectBase& operator=(const C3DObjectBase&) = delete;

    // Fires the change event on a change, visible or not.
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return m_bVisible; }
    // Clamped to [0, 1] (not a number counts as 1); fires the change event on a change while
    // visible.
    void SetOpacity(float opacity) override;
    float GetOpacity() const override { return m_Opacity; }
    // Always fires the change event.
    void SetPosition(float x, float y, float z) override;
    // The object does not test its own visibility: its parent, or the viewer, does.
    void Render() override;
    void AddChild(I3DObject* pChild, I3DObject* pBefore) override;
    Core::IEventProvider& GetChangedEvent() override { return m_ChangedEvent; }

    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    float GetZ() const { return m_Z; }
    // The owned children in drawing order.
    const std::vector<I3DObject*>& GetChildren() const { return m_Children; }

protected:
    // A child or a followed value changed: passed on only while this object is visible.
    void OnChildChanged();

    Core::TCommand<C3DObjectBase> m_ChangeCommand;

private:
    float m_Opacity = 1.0f;
    bool m_bVisible = true;
    float m_X = 0.0f;
    float m_Y = 0.0f;
    float m_Z = 0.0f;
    Core::CEventProvider m_ChangedEvent;
    std::vector<I3DObject*> m_Children;
};

// Only groups its children.
class C3DCompositeObject : public C3DObjectBase
{
public:
    void DrawSelf() override {}
};

} // namespace Vantry::GUI::OpenGL

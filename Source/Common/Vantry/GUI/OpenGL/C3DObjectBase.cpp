/*
 * Keeps a tree of scene objects and draws it from the parent down, each child inside its parent's
 * matrix, so positions are relative to the parent. Changes travel the other way: a child's event
 * runs OnChildChanged through m_ChangeCommand, which fires this object's own event for the next
 * level up.
 */
#include "Vantry/GUI/OpenGL/C3DObjectBase.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <cmath>

namespace Vantry::GUI::OpenGL {

C3DObjectBase::C3DObjectBase() : m_ChangeCommand(this, &C3DObjectBase::OnChildChanged)
{
}

C3DObjectBase::~C3DObjectBase()
{
    for (I3DObject* pChild : m_Children)
    {
        pChild->GetChangedEvent().RemoveAllListeners(&m_ChangeCommand);
        delete pChild;
    }
    m_Children.clear();
}

void C3DObjectBase::SetVisible(bool visible)
{
    if (visible == m_bVisible)
        return;
    m_bVisible = visible;
    // Also sent on hiding, when OnChildChanged would drop it because the flag is already false.
    m_ChangedEvent.Notify();
}

void C3DObjectBase::SetOpacity(float opacity)
{
    const float clamped = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
    if (clamped == m_Opacity)
        return;
    m_Opacity = clamped;
    if (m_bVisible)
        m_ChangedEvent.Notify();
}

void C3DObjectBase::SetPosition(float x, float y, float z)
{
    m_X = x;
    m_Y = y;
    m_Z = z;
    m_ChangedEvent.Notify();
}

void C3DObjectBase::Render()
{
    glPushMatrix();
    glTranslatef(m_X, m_Y, m_Z);
    DrawSelf();
    for (I3DObject* pChild : m_Children)
        if (pChild->IsVisible())
            pChild->Render();
    glPopMatrix();
}

void C3DObjectBase::AddChild(I3DObject* pChild, I3DObject* pBefore)
{
    if (!pChild)
        return;
    // For a pBefore that is not a child the search gives end(), so the new one is appended, as
    // with null.
    auto at = std::find(m_Children.begin(), m_Children.end(), pBefore);
    if (!pBefore)
        at = m_Children.end();
    m_Children.insert(at, pChild);
    pChild->GetChangedEvent().AddListener(&m_ChangeCommand);
    m_ChangedEvent.Notify();
}

void C3DObjectBase::OnChildChanged()
{
    if (m_bVisible)
        m_ChangedEvent.Notify();
}

} // namespace Vantry::GUI::OpenGL

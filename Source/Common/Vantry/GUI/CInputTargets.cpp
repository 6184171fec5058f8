/*
 * Turns events that reach the native defaults back into default processing: each PassToSuper
 * unwraps the native event and gives it to the owner's DefaultProc, or drops it when there is no
 * owner.
 */
#include "Vantry/GUI/CInputTargets.h"

#include "Vantry/GUI/INativeEvent.h"

namespace Vantry::GUI {

namespace {

void PassToOwner(IWindowProc* pOwner, const IEvent& event)
{
    if (pOwner)
        pOwner->DefaultProc(event.GetNativeEvent());
}

} // namespace

bool CNativeMouseTarget::OnMouseDrag(const IMouseEvent& event)
{
    PassToSuper(event);
    return false;
}

void CNativeMouseTarget::PassToSuper(const IEvent& event)
{
    PassToOwner(m_pOwner, event);
}

void CNativeKeyboardTarget::PassToSuper(const IEvent& event)
{
    PassToOwner(m_pOwner, event);
}

void CNativeWidgetEventsHandler::PassToSuper(const IEvent& event)
{
    PassToOwner(m_pOwner, event);
}

} // namespace Vantry::GUI

/*
 * Feeds mouse and key events into one held flag, and SetHeld turns each change of that flag into a
 * capture, a pushed state and a position. As SetHeld ignores a repeat of the current state,
 * repeated key downs open no second capture, and a button-up after the pointer has left ends none
 * twice. Mouse and keys share the flag, so releasing either one ends the hold.
 */
#include "Vantry/DataModel/GUIWidgets/CToggleSwitchUserControl.h"

#include "Vantry/GUI/EVirtualKey.h"
#include "Vantry/GUI/IKeyEvent.h"

namespace Vantry::DataModel::GUIWidgets {

CToggleSwitchUserControl::CToggleSwitchUserControl(GUI::ILightWidget& widget, Controls::CParamControl& control,
                                                   CPushableWidgetState& state)
    : CMouseTarget(nullptr), CKeyboardTarget(nullptr), m_Widget(widget), m_Control(control), m_State(state)
{
}

CToggleSwitchUserControl::~CToggleSwitchUserControl() = default;

void CToggleSwitchUserControl::SetHeld(bool held)
{
    if (held == m_bHeld)
        return;
    // The flag changes before the control and the state are called, so a nested call asking for
    // the same state returns at the check above.
    m_bHeld = held;
    if (held)
    {
        m_Control.BeginCapture();
        m_State.SetPushed(true);
        m_Control.SetPosition(1.0);
    }
    else
    {
        m_Control.SetPosition(0.0);
        m_State.SetPushed(false);
        m_Control.EndCapture();
    }
}

void CToggleSwitchUserControl::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    SetHeld(true);
    CMouseTarget::OnLeftButtonDown(event);
}

void CToggleSwitchUserControl::OnLeftButtonUp(const GUI::IMouseEvent& event)
{
    SetHeld(false);
    // Forgotten on release; otherwise a button let go outside the widget would press the switch
    // again on the next enter.
    m_bHeldWhenLeft = false;
    CMouseTarget::OnLeftButtonUp(event);
}

void CToggleSwitchUserControl::OnLeftDoubleClick(const GUI::IMouseEvent& event)
{
    // A tap: the second press of a double click brings no button-down.
    SetHeld(true);
    SetHeld(false);
    m_bHeldWhenLeft = false;
    CMouseTarget::OnLeftDoubleClick(event);
}

void CToggleSwitchUserControl::OnMouseLeave(const GUI::IEvent& event)
{
    // Has to be read before SetHeld(false), which clears m_bHeld.
    m_bHeldWhenLeft = m_bHeld;
    SetHeld(false);
    CMouseTarget::OnMouseLeave(event);
}

void CToggleSwitchUserControl::OnMouseEnter(const GUI::IMouseEvent& event)
{
    // A drag that comes back with the button still down holds the switch again.
    SetHeld(m_bHeldWhenLeft);
    CMouseTarget::OnMouseEnter(event);
}

bool CToggleSwitchUserControl::IsSwitchKey(const GUI::IKeyEvent& event)
{
    switch (event.GetKey())
    {
    case GUI::Keys::kEnter:
    case GUI::Keys::kArrowUp:
    case GUI::Keys::kArrowDown:
    case GUI::Keys::kArrowLeft:
    case GUI::Keys::kArrowRight:
    case GUI::Keys::kPgUp:
    case GUI::Keys::kPgDn:
        return true;
    default:
        return false;
    }
}

void CToggleSwitchUserControl::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsSwitchKey(event))
        SetHeld(true);
    CKeyboardTarget::OnKeyDown(event);
}

void CToggleSwitchUserControl::OnKeyUp(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsSwitchKey(event))
        SetHeld(false);
    CKeyboardTarget::OnKeyUp(event);
}

bool CToggleSwitchUserControl::WantsKey(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsSwitchKey(event))
        return true;
    return CKeyboardTarget::WantsKey(event);
}

} // namespace Vantry::DataModel::GUIWidgets

/*
 * Turns mouse and key events into forward steps of one parameter, or into resets to its default. A
 * press goes through Push, which opens a capture on the control and marks the shared state pushed;
 * the release sets the new position in PressOrRelease, then Unpush closes the capture. Mouse and
 * keys share that pushed state, which decides whether a press or release counts. The event
 * handlers pass the event on to the base class after acting.
 */
#include "Vantry/DataModel/GUIWidgets/CButtonUserControl.h"

#include "Vantry/GUI/EVirtualKey.h"
#include "Vantry/GUI/IKeyEvent.h"
#include "Vantry/GUI/IMouseEvent.h"

namespace Vantry::DataModel::GUIWidgets {

namespace {
constexpr int kButtonShiftKind = 1;
} // namespace

CButtonUserControl::CButtonUserControl(GUI::ILightWidget& widget, Controls::CParamControl& control,
                                       CPushableWidgetState& state)
    : CMouseTarget(nullptr), CKeyboardTarget(nullptr), m_Widget(widget), m_Control(control), m_State(state)
{
}

CButtonUserControl::~CButtonUserControl() = default;

void CButtonUserControl::Push()
{
    m_Control.BeginCapture();
    m_State.SetPushed(true);
}

// Undoes Push in reverse order and never steps: a new position must be set before this call to
// fall inside the capture.
void CButtonUserControl::Unpush()
{
    m_State.SetPushed(false);
    m_Control.EndCapture();
}

void CButtonUserControl::Reset()
{
    m_Control.BeginCapture();
    m_Control.ResetToDefault();
    m_Control.EndCapture();
}

void CButtonUserControl::PressOrRelease(bool press, bool apply)
{
    // A release after OnMouseLeave has unpushed stops here, so it neither steps nor ends the
    // capture twice.
    if (press == IsPushed())
        return;
    if (press)
    {
        Push();
        return;
    }
    if (apply)
    {
        const double count = m_Control.GetZoomedStepsCount();
        // Fewer than two positions leave the value alone, but Unpush below still closes the
        // gesture.
        if (count >= 2.0)
        {
            const float last = static_cast<float>(static_cast<int>(count) - 1);
            // Rounds to the nearest position index. With 5 positions last is 4: position 0.5 gives
            // index 2 and moves to 3 / 4 = 0.75, while 1.0 gives index 4 and goes to 0.0 with loop
            // or 1.0 without.
            const int index = static_cast<int>(last * static_cast<float>(m_Control.GetPosition()) + 0.5f);
            if (static_cast<float>(index) < last)
                m_Control.SetPosition(static_cast<float>(index + 1) / last);
            else
                m_Control.SetPosition(m_bLoop ? 0.0 : 1.0);
        }
    }
    Unpush();
}

void CButtonUserControl::LeftDown(const GUI::IMouseEvent& event)
{
    m_Control.SetFineMode(event.IsModifierKeyDown(kButtonShiftKind));
    // Reset opens and closes its own capture without pushing, so on an unpushed button the
    // following release does not step away from the default.
    if (event.IsModifierKeyDown(m_ResetModifier))
        Reset();
    else if (!IsPushed())
        Push();
}

void CButtonUserControl::LeftUp(const GUI::IMouseEvent& event)
{
    m_Control.SetFineMode(event.IsModifierKeyDown(kButtonShiftKind));
    PressOrRelease(false, m_Widget.IsMouseOver());
    // Otherwise a later OnMouseEnter would push the button again with no press behind it.
    m_bLeftWhilePushed = false;
}

void CButtonUserControl::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    LeftDown(event);
    CMouseTarget::OnLeftButtonDown(event);
}

void CButtonUserControl::OnLeftButtonUp(const GUI::IMouseEvent& event)
{
    LeftUp(event);
    CMouseTarget::OnLeftButtonUp(event);
}

void CButtonUserControl::OnLeftDoubleClick(const GUI::IMouseEvent& event)
{
    // The second press of a double click brings no button-down: one more full step.
    LeftDown(event);
    // Steps at once, so a button-up arriving afterwards finds nothing pushed and adds no step.
    LeftUp(event);
    CMouseTarget::OnLeftDoubleClick(event);
}

void CButtonUserControl::OnRightButtonDown(const GUI::IMouseEvent& event)
{
    // This capture stays open until OnRightButtonUp.
    m_Control.BeginCapture();
    m_Control.ResetToDefault();
    CMouseTarget::OnRightButtonDown(event);
}

void CButtonUserControl::OnRightButtonUp(const GUI::IMouseEvent& event)
{
    m_Control.EndCapture();
    CMouseTarget::OnRightButtonUp(event);
}

void CButtonUserControl::OnMouseLeave(const GUI::IEvent& event)
{
    // Leaving ends the capture without a step; OnMouseEnter uses the flag to begin a new one.
    m_bLeftWhilePushed = IsPushed();
    if (m_bLeftWhilePushed)
        Unpush();
    CMouseTarget::OnMouseLeave(event);
}

void CButtonUserControl::OnMouseEnter(const GUI::IMouseEvent& event)
{
    if (m_bLeftWhilePushed && !IsPushed())
        Push();
    else if (!m_bLeftWhilePushed && IsPushed())
        Unpush();
    CMouseTarget::OnMouseEnter(event);
}

// The key's direction is not passed on, so the down and left arrows step forward too.
bool CButtonUserControl::IsStepKey(const GUI::IKeyEvent& event)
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

void CButtonUserControl::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (IsEnabled())
    {
        const bool reset = event.GetKey() == GUI::Keys::kCharacter
                           && (event.GetCharacter() == 'd' || event.GetCharacter() == 'D');
        if (reset)
            Reset();
        else if (IsStepKey(event) && !IsPushed())
            Push();
    }
    CKeyboardTarget::OnKeyDown(event);
}

void CButtonUserControl::OnKeyUp(const GUI::IKeyEvent& event)
{
    // Steps wherever the mouse is, unlike LeftUp.
    if (IsEnabled() && IsStepKey(event))
        PressOrRelease(false, true);
    CKeyboardTarget::OnKeyUp(event);
}

bool CButtonUserControl::WantsKey(const GUI::IKeyEvent& event)
{
    if (IsEnabled()
        && (IsStepKey(event) || (event.GetKey() == GUI::Keys::kCharacter && event.GetCharacter() == 'd')))
        return true;
    return CKeyboardTarget::WantsKey(event);
}

} // namespace Vantry::DataModel::GUIWidgets

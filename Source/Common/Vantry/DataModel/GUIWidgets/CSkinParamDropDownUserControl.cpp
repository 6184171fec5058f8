/*
 * Turns right clicks, wheel notches and key presses into position changes on one param control,
 * each wrapped in a capture. Wheel and reset open and close the capture within a single call,
 * while a stepping key opens it on key down and leaves it open for OnKeyUp to end. IsClaimed is
 * the key list behind both WantsKey and OnKeyUp, so a key added to OnKeyDown has to be added there
 * too.
 */
#include "Vantry/DataModel/GUIWidgets/CSkinParamDropDownUserControl.h"

#include "Vantry/GUI/EVirtualKey.h"
#include "Vantry/GUI/IKeyEvent.h"
#include "Vantry/GUI/IMouseWheelEvent.h"

namespace Vantry::DataModel::GUIWidgets {

namespace {
constexpr int kDropDownShiftKind = 1;
} // namespace

CSkinParamDropDownUserControl::CSkinParamDropDownUserControl(Controls::CParamControl& control,
                                                             GUI::IMouseTarget* pMouseOwner,
                                                             GUI::IKeyboardTarget* pKeyboardOwner)
    : CMouseTarget(pMouseOwner), CKeyboardTarget(pKeyboardOwner), m_Control(control)
{
}

CSkinParamDropDownUserControl::~CSkinParamDropDownUserControl() = default;

void CSkinParamDropDownUserControl::Reset()
{
    m_Control.BeginCapture();
    m_Control.ResetToDefault();
    m_Control.EndCapture();
}

void CSkinParamDropDownUserControl::OnRightClick(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnRightClick(event);
    Reset();
}

void CSkinParamDropDownUserControl::OnMouseWheel(const GUI::IMouseWheelEvent& event)
{
    CMouseTarget::OnMouseWheel(event);
    // Fine mode lasts for this one event: the modifier decides it here and the last line switches
    // it off again.
    m_Control.SetFineMode(event.IsModifierKeyDown(kDropDownShiftKind));
    const int delta = m_bReverseWheel ? -event.GetDelta() : event.GetDelta();
    const double count = m_Control.GetZoomedStepsCount();
    double step = 0.0;
    // N positions have N - 1 gaps between 0 and 1, so with 5 positions a delta of 1 moves by 0.25.
    // A count of 0 or less leaves the step at 0.
    if (count > 1.0)
        step = delta / (count - 1.0);
    else if (count > 0.0 && delta != 0)
        // A single position: any notch lands on it once clamped.
        step = delta > 0 ? 1.0 : -1.0;
    m_Control.BeginCapture();
    m_Control.SetPosition(m_Control.GetPosition() + step);
    m_Control.EndCapture();
    m_Control.SetFineMode(false);
}

bool CSkinParamDropDownUserControl::IsClaimed(const GUI::IKeyEvent& event)
{
    switch (event.GetKey())
    {
    case GUI::Keys::kArrowUp:
    case GUI::Keys::kArrowDown:
    case GUI::Keys::kArrowLeft:
    case GUI::Keys::kArrowRight:
        return true;
    case GUI::Keys::kCharacter:
    {
        const int character = event.GetCharacter();
        return character == '+' || character == '-' || character == 'd' || character == 'D';
    }
    default:
        return false;
    }
}

void CSkinParamDropDownUserControl::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (IsEnabled())
    {
        int step = 0;
        // Reversal affects '+' and '-' alone: on a reversed control '+' gives step -1, while the
        // down arrow stays at +1.
        const int sign = m_Control.IsReverse() ? -1 : 1;
        switch (event.GetKey())
        {
        case GUI::Keys::kArrowUp:
        case GUI::Keys::kArrowLeft:
            step = -1;
            break;
        case GUI::Keys::kArrowDown:
        case GUI::Keys::kArrowRight:
            step = 1;
            break;
        case GUI::Keys::kCharacter:
            switch (event.GetCharacter())
            {
            case '+':
                step = sign;
                break;
            case '-':
                step = -sign;
                break;
            case 'd':
            case 'D':
                Reset();
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
        if (step != 0)
        {
            m_Control.BeginCapture();
            // The capture is already open at this point, because OnKeyUp ends it without looking
            // at the step count. Below 2 steps nothing moves, which also avoids dividing by zero;
            // with 5 steps one press goes from 0.5 to 0.75.
            const int steps = m_Control.GetStepsCount();
            if (steps >= 2)
                m_Control.SetPosition(m_Control.GetPosition() + step / (steps - 1.0));
        }
    }
    CKeyboardTarget::OnKeyDown(event);
}

void CSkinParamDropDownUserControl::OnKeyUp(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsClaimed(event))
        m_Control.EndCapture();
    CKeyboardTarget::OnKeyUp(event);
}

bool CSkinParamDropDownUserControl::WantsKey(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsClaimed(event))
        return true;
    return CKeyboardTarget::WantsKey(event);
}

} // namespace Vantry::DataModel::GUIWidgets

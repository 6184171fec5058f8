/*
 * Turns key presses into edits of one param's position. A step key opens a capture on key-down and
 * leaves it open, so the move belongs to a gesture that the key-up of a claimed key ends. Step
 * sizes come from GetParamKnobStep, which the mouse behaviour uses too. Both key handlers pass the
 * event on to the base target at the end, whether the behaviour is enabled or not.
 */
#include "Vantry/DataModel/GUIWidgets/CParamKnobKeyboardControl.h"

#include "Vantry/DataModel/GUIWidgets/CParamKnobMouseControl.h"
#include "Vantry/GUI/EVirtualKey.h"
#include "Vantry/GUI/IKeyEvent.h"

namespace Vantry::DataModel::GUIWidgets {

namespace {
constexpr int kShiftKind = 1;
} // namespace

CParamKnobKeyboardControl::CParamKnobKeyboardControl(GUI::IKeyboardTarget* pChained, GUI::ILightWidget& widget,
                                                     Controls::CParamControl& control)
    : CKeyboardTarget(pChained), m_Control(control), m_Widget(widget)
{
}

CParamKnobKeyboardControl::~CParamKnobKeyboardControl()
{
    m_Dialog.Delete();
}

// The sign of count gives the direction. With 11 counted positions one step is 1 / 10 = 0.1; with
// none, and outside fine mode, it is 1 / 60 at the default pixel range.
void CParamKnobKeyboardControl::StepPosition(int count)
{
    m_Control.BeginCapture();
    const double position = m_Control.GetPosition();
    m_Control.SetPosition(position + GetParamKnobStep(m_Control, m_PixelRange, count));
}

// A page is a step scaled by the control's own factor: with 101 positions and a factor of 10 it
// moves 10 / 100 = 0.1.
void CParamKnobKeyboardControl::PageStep(int count)
{
    m_Control.BeginCapture();
    const double position = m_Control.GetPosition();
    m_Control.SetPosition(position + GetParamKnobStep(m_Control, m_PixelRange, count) * m_Control.GetPageStepFactor());
}

void CParamKnobKeyboardControl::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (IsEnabled())
    {
        // Set before any step, because GetParamKnobStep reads the fine mode for params without
        // counted positions.
        m_Control.SetFineMode(event.IsModifierKeyDown(kShiftKind));
        const int n = event.GetRepeatCount();
        // Used by "+" and "-" alone. On a reversed control the value runs against the position, so
        // "+" with a repeat count of 1 steps the position by -1, while the arrows keep their
        // direction.
        const int valueStep = m_Control.IsReverse() ? -n : n;
        switch (event.GetKey())
        {
        case GUI::Keys::kArrowUp:
        case GUI::Keys::kArrowRight:
            StepPosition(n);
            break;
        case GUI::Keys::kArrowDown:
        case GUI::Keys::kArrowLeft:
            StepPosition(-n);
            break;
        case GUI::Keys::kPgUp:
            PageStep(n);
            break;
        case GUI::Keys::kPgDn:
            PageStep(-n);
            break;
        case GUI::Keys::kCharacter:
            switch (event.GetCharacter())
            {
            case '+':
                StepPosition(valueStep);
                break;
            case '-':
                StepPosition(-valueStep);
                break;
            case 'd':
            case 'D':
                m_Control.BeginCapture();
                m_Control.ResetToDefault();
                m_Control.EndCapture();
                break;
            case 'e':
            case 'E':
                OpenParamFineEditDialog(m_Dialog, m_Control, m_Widget, Core::C2DPoint(0, 0));
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    CKeyboardTarget::OnKeyDown(event);
}

void CParamKnobKeyboardControl::OnKeyUp(const GUI::IKeyEvent& event)
{
    if (IsEnabled())
    {
        m_Control.SetFineMode(event.IsModifierKeyDown(kShiftKind));
        // WantsKey comes down to IsClaimed in this branch, so the release of an unrelated key,
        // such as "x", leaves an open capture alone.
        if (WantsKey(event))
            m_Control.EndCapture();
    }
    CKeyboardTarget::OnKeyUp(event);
}

// Keep this list in line with the switch in OnKeyDown: a step key missing here would open a
// capture that its own key-up does not end.
bool CParamKnobKeyboardControl::IsClaimed(const GUI::IKeyEvent& event)
{
    switch (event.GetKey())
    {
    case GUI::Keys::kArrowUp:
    case GUI::Keys::kArrowDown:
    case GUI::Keys::kArrowLeft:
    case GUI::Keys::kArrowRight:
    case GUI::Keys::kPgUp:
    case GUI::Keys::kPgDn:
    // Claimed although it moves nothing, as it selects the fine mode.
    case GUI::Keys::kShift:
        return true;
    case GUI::Keys::kCharacter:
        switch (event.GetCharacter())
        {
        case '+':
        case '-':
        case 'd':
        case 'D':
        case 'e':
        case 'E':
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

// Switched off, the answer is left to the base class, just as OnKeyDown and OnKeyUp then only
// forward.
bool CParamKnobKeyboardControl::WantsKey(const GUI::IKeyEvent& event)
{
    if (IsEnabled())
        return IsClaimed(event);
    return CKeyboardTarget::WantsKey(event);
}

} // namespace Vantry::DataModel::GUIWidgets

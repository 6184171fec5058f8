/*
 * Turns pointer, wheel and key input on a pad into positions of x, y and z controls. Changes made
 * by drags, clicks, wheel and keys are bracketed by BeginCapture and EndCapture, often in
 * different handlers: a press or key down opens the capture and the release closes it. Plain
 * pointer tracking sets positions without captures. The mouse classes call the chained target
 * before their own work, except that the click pad jumps first, while the keyboard class calls it
 * last.
 */
#include "Vantry/DataModel/GUIWidgets/CScratchPadMouseControl.h"

#include "Vantry/DataModel/GUIWidgets/CParamKnobMouseControl.h"
#include "Vantry/GUI/EVirtualKey.h"
#include "Vantry/GUI/IKeyEvent.h"
#include "Vantry/GUI/IMouseEvent.h"
#include "Vantry/GUI/IMouseWheelEvent.h"

namespace Vantry::DataModel::GUIWidgets {

namespace {
constexpr int kPadShift = 1;

// Opens the capture but does not close it: that is left to OnKeyUp, so a held key stays within its
// gesture.
void StepBy(Controls::CParamControl& control, double pixelRange, double units)
{
    control.BeginCapture();
    control.SetPosition(control.GetPosition() + GetPadStep(control, pixelRange, units));
}
} // namespace

double GetPadStep(const Controls::CParamControl& control, double pixelRange, double steps)
{
    // Only a count above 0 and up to 1 stops here. A count of 0 goes on to GetParamKnobStep, which
    // then has the pixel range to work with.
    const double positions = control.GetZoomedStepsCount();
    // A single position has nowhere to go (and no step of 1 / 0).
    if (positions > 0 && positions <= 1)
        return 0.0;
    return GetParamKnobStep(control, pixelRange, steps);
}

CMouseCoordinatesMouseControl::CMouseCoordinatesMouseControl(GUI::IMouseTarget* pChained,
                                                             const Graphics::I2DGraphics& area,
                                                             Controls::CParamControl& x, Controls::CParamControl& y)
    : CMouseTarget(pChained), m_Area(area), m_X(x), m_Y(y)
{
}

CMouseCoordinatesMouseControl::~CMouseCoordinatesMouseControl() = default;

void CMouseCoordinatesMouseControl::OnMouseMove(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnMouseMove(event);
    TrackPointer(event);
}

void CMouseCoordinatesMouseControl::TrackPointer(const GUI::IMouseEvent& event)
{
    const Core::C2DSize size = m_Area.GetSize();
    const int w = size.GetWidth();
    const int h = size.GetHeight();
    const Core::C2DPoint point = event.GetPosition();
    const int x = point.GetX();
    const int y = point.GetY();
    // A point outside the area leaves both controls as they are.
    if (x < 0 || x >= w || y < 0 || y >= h)
        return;
    // Dividing by w - 1 lets the last pixel reach exactly 1: with w = 101, x 25 gives 0.25 and x
    // 100 gives 1. An area one pixel wide would divide by zero, so that axis keeps its position.
    if (w >= 2)
        m_X.SetPosition(static_cast<double>(x) / (w - 1));
    // Flipped so that the top is 1: with h = 51, y 0 gives 50 / 50 and y 50 gives 0.
    if (h >= 2)
        m_Y.SetPosition(static_cast<double>(h - 1 - y) / (h - 1));
}

CScratchPadMouseControl::CScratchPadMouseControl(GUI::IMouseTarget* pChained, GUI::ILightWidget& widget,
                                                 Controls::CParamControl& x, Controls::CParamControl& y,
                                                 Controls::CParamControl& z, CPushableWidgetState* pState)
    : CMouseTarget(pChained), m_Widget(widget), m_X(x), m_Y(y), m_Z(z), m_pState(pState)
{
}

CScratchPadMouseControl::~CScratchPadMouseControl()
{
    // The dialog's gesture ends while the control still exists.
    m_Dialog.Delete();
}

// Drag distances are measured on the screen, so they stay right even if the widget moves under the
// pointer during the drag.
Core::CDoublePair CScratchPadMouseControl::ToScreen(const GUI::IMouseEvent& event) const
{
    const Core::C2DPoint origin = m_Widget.GetScreenPosition();
    const Core::C2DPoint position = event.GetPosition();
    Core::CDoublePair point;
    Core::SetDoublePair(point, static_cast<double>(origin.GetX()) + position.GetX(),
                        static_cast<double>(origin.GetY()) + position.GetY());
    return point;
}

void CScratchPadMouseControl::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnLeftButtonDown(event);
    // A reset is a complete gesture within the press: all three captures are open before the first
    // value changes. It returns before m_bDragging is set, so the drag events that follow change
    // nothing here.
    if (IsResetModifierDown(event))
    {
        m_X.BeginCapture();
        m_Y.BeginCapture();
        m_Z.BeginCapture();
        m_X.ResetToDefault();
        m_Y.ResetToDefault();
        m_Z.ResetToDefault();
        m_X.EndCapture();
        m_Y.EndCapture();
        m_Z.EndCapture();
        return;
    }
    m_bDragging = true;
    // Each drag event computes its result from these start values and the anchor instead of adding
    // small steps, so rounding errors do not pile up.
    m_StartX = m_X.GetPosition();
    m_StartY = m_Y.GetPosition();
    m_Anchor = ToScreen(event);
    m_Last = m_Anchor;
    const bool fine = event.IsModifierKeyDown(kPadShift);
    m_X.SetFineMode(fine);
    m_Y.SetFineMode(fine);
    // Lets the first drag event notice whether the speed has changed since the press.
    m_bFineAtLastDrag = fine;
    m_X.BeginCapture();
    m_Y.BeginCapture();
    if (m_pState)
        m_pState->SetPushed(true);
}

bool CScratchPadMouseControl::OnMouseDrag(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnMouseDrag(event);
    if (!m_bDragging)
        return true;
    const bool shift = event.IsModifierKeyDown(kPadShift);
    m_X.SetFineMode(shift);
    m_Y.SetFineMode(shift);
    // Read back from the controls instead of taken from the key; one control in fine mode is
    // enough to slow both axes, each by its own factor.
    const bool fine = m_X.IsFineMode() || m_Y.IsFineMode();
    if (fine != m_bFineAtLastDrag)
    {
        // Re-anchored: a change of speed never makes the values jump.
        m_Anchor = m_Last;
        m_StartX = m_X.GetPosition();
        m_StartY = m_Y.GetPosition();
    }
    // At normal speed, with a range of 40 and a start of 0.5, moving 10 pixels to the right gives
    // 0.5 + 10 / 40 = 0.75.
    const double fx = fine ? GetParamKnobSpeedFactor(m_X) : 1.0;
    const double fy = fine ? GetParamKnobSpeedFactor(m_Y) : 1.0;
    const Core::CDoublePair point = ToScreen(event);
    // A range of 0 or below would drag against the pointer: it freezes the axis instead.
    if (m_XRange > 0)
        m_X.SetPosition(m_StartX + fx * (point.x - m_Anchor.x) / m_XRange);
    // Anchor minus pointer, because screen y grows downwards while the param rises upwards.
    if (m_YRange > 0)
        m_Y.SetPosition(m_StartY + fy * (m_Anchor.y - point.y) / m_YRange);
    // Becomes the anchor when the speed changes, so only movement after this event runs at the new
    // speed.
    m_Last = point;
    m_bFineAtLastDrag = fine;
    return true;
}

void CScratchPadMouseControl::OnLeftButtonUp(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnLeftButtonUp(event);
    // A press that reset the params has already closed its captures and set no pushed flag, so
    // there is nothing to undo for it.
    if (m_bDragging)
    {
        m_bDragging = false;
        if (m_pState)
            m_pState->SetPushed(false);
        m_X.EndCapture();
        m_Y.EndCapture();
    }
    const bool shift = event.IsModifierKeyDown(kPadShift);
    m_X.SetFineMode(shift);
    m_Y.SetFineMode(shift);
}

void CScratchPadMouseControl::OnRightButtonDown(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnRightButtonDown(event);
    // These captures stay open until OnRightButtonUp, unlike those of the modifier click.
    m_X.BeginCapture();
    m_X.ResetToDefault();
    m_Y.BeginCapture();
    m_Y.ResetToDefault();
    m_Z.BeginCapture();
    m_Z.ResetToDefault();
}

void CScratchPadMouseControl::OnRightButtonUp(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnRightButtonUp(event);
    m_X.EndCapture();
    m_Y.EndCapture();
    m_Z.EndCapture();
}

void CScratchPadMouseControl::OnLeftDoubleClick(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnLeftDoubleClick(event);
    // The dialog edits the param of z, so a control without one opens nothing.
    if (m_bZEnabled && m_Z.GetParam())
        OpenParamFineEditDialog(m_Dialog, m_Z, m_Widget, event.GetPosition());
}

void CScratchPadMouseControl::OnMouseWheel(const GUI::IMouseWheelEvent& event)
{
    CMouseTarget::OnMouseWheel(event);
    // The wheel has no release event, so each turn is a whole gesture. Fine mode is set before the
    // step is computed and switched off afterwards, whether or not the key is still held.
    m_Z.BeginCapture();
    m_Z.SetFineMode(event.IsModifierKeyDown(kPadShift));
    const double notches = static_cast<double>(event.GetDelta());
    const double step = GetPadStep(m_Z, m_ZRange, m_bReverseWheel ? -notches : notches);
    m_Z.SetPosition(m_Z.GetPosition() + step);
    m_Z.SetFineMode(false);
    m_Z.EndCapture();
}

CParamPadMouseTarget::~CParamPadMouseTarget() = default;

void CParamPadMouseTarget::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    // The jump must come before the base call, which stores the current positions as the start of
    // the drag; the other way round, the first drag event would return to the old values.
    if (!IsResetModifierDown(event))
    {
        Controls::CParamControl& x = GetX();
        Controls::CParamControl& y = GetY();
        x.BeginCapture();
        y.BeginCapture();
        const Core::C2DSize size = GetWidget().GetSize();
        const Core::C2DPoint point = event.GetPosition();
        // In a pad of 200 by 100, a press at (50, 25) gives x 0.25 and y 0.75. An empty side gives
        // 0 instead of a division by zero.
        x.SetPosition(size.GetWidth() > 0 ? static_cast<double>(point.GetX()) / size.GetWidth() : 0.0);
        y.SetPosition(size.GetHeight() > 0 ? 1.0 - static_cast<double>(point.GetY()) / size.GetHeight() : 0.0);
    }
    CScratchPadMouseControl::OnLeftButtonDown(event);
}

CScratchPadKeyboardControl::CScratchPadKeyboardControl(GUI::IKeyboardTarget* pChained, GUI::ILightWidget& widget,
                                                       Controls::CParamControl& x, Controls::CParamControl& y,
                                                       Controls::CParamControl& z)
    : CKeyboardTarget(pChained), m_Widget(widget), m_X(x), m_Y(y), m_Z(z)
{
}

CScratchPadKeyboardControl::~CScratchPadKeyboardControl()
{
    m_Dialog.Delete();
}

void CScratchPadKeyboardControl::SetFineModes(bool fine)
{
    m_X.SetFineMode(fine);
    m_Y.SetFineMode(fine);
    m_Z.SetFineMode(fine);
}

void CScratchPadKeyboardControl::OnKeyDown(const GUI::IKeyEvent& event)
{
    // While disabled, keys change nothing here but still reach the chained target.
    if (IsEnabled())
    {
        // Set before the switch because the step size depends on the fine mode.
        SetFineModes(event.IsModifierKeyDown(kPadShift));
        const int n = event.GetRepeatCount();
        // A reversed z swaps the direction of the two keys: with n = 2, '+' moves by -2 units and
        // '-' by 2.
        const int zUnits = m_Z.IsReverse() ? -n : n;
        switch (event.GetKey())
        {
        case GUI::Keys::kArrowRight:
            StepBy(m_X, m_XRange, n);
            break;
        case GUI::Keys::kArrowLeft:
            StepBy(m_X, m_XRange, -n);
            break;
        case GUI::Keys::kArrowUp:
            StepBy(m_Y, m_YRange, n);
            break;
        case GUI::Keys::kArrowDown:
            StepBy(m_Y, m_YRange, -n);
            break;
        case GUI::Keys::kPgUp:
            // A page key is a multiple of an arrow step: with a factor of 10 and n = 1 it moves 10
            // units.
            StepBy(m_Y, m_YRange, n * m_Y.GetPageStepFactor());
            break;
        case GUI::Keys::kPgDn:
            StepBy(m_Y, m_YRange, -n * m_Y.GetPageStepFactor());
            break;
        case GUI::Keys::kCharacter:
            switch (event.GetCharacter())
            {
            case '+':
                StepBy(m_Z, m_ZRange, zUnits);
                break;
            case '-':
                StepBy(m_Z, m_ZRange, -zUnits);
                break;
            case 'd':
            case 'D':
                m_X.BeginCapture();
                m_Y.BeginCapture();
                m_Z.BeginCapture();
                m_X.ResetToDefault();
                m_Y.ResetToDefault();
                m_Z.ResetToDefault();
                m_X.EndCapture();
                m_Y.EndCapture();
                m_Z.EndCapture();
                break;
            case 'e':
            case 'E':
                if (m_bZEnabled && m_Z.GetParam())
                {
                    // A key press has no pointer position, so the dialog is placed at the widget's
                    // centre, (100, 50) for a size of 200 by 100.
                    const Core::C2DSize size = m_Widget.GetSize();
                    OpenParamFineEditDialog(m_Dialog, m_Z, m_Widget,
                                            Core::C2DPoint(size.GetWidth() / 2, size.GetHeight() / 2));
                }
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

void CScratchPadKeyboardControl::OnKeyUp(const GUI::IKeyEvent& event)
{
    if (IsEnabled())
    {
        // The release does not track which axis was stepped; it ends the capture on all three.
        if (IsClaimed(event))
        {
            m_X.EndCapture();
            m_Y.EndCapture();
            m_Z.EndCapture();
        }
        SetFineModes(event.IsModifierKeyDown(kPadShift));
    }
    CKeyboardTarget::OnKeyUp(event);
}

// Must list the same keys as OnKeyDown. A key handled there but absent here would not be asked for
// in WantsKey, and its release would leave the capture open.
bool CScratchPadKeyboardControl::IsClaimed(const GUI::IKeyEvent& event)
{
    switch (event.GetKey())
    {
    case GUI::Keys::kArrowUp:
    case GUI::Keys::kArrowDown:
    case GUI::Keys::kArrowLeft:
    case GUI::Keys::kArrowRight:
    case GUI::Keys::kPgUp:
    case GUI::Keys::kPgDn:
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

bool CScratchPadKeyboardControl::WantsKey(const GUI::IKeyEvent& event)
{
    // A disabled control claims no key itself and leaves the answer to the base class.
    if (IsEnabled() && IsClaimed(event))
        return true;
    return CKeyboardTarget::WantsKey(event);
}

} // namespace Vantry::DataModel::GUIWidgets

/*
 * Turns mouse input into edits of one param's position. A left press records an anchor, made of
 * the position and the screen point; each drag sets the position from the distance to that anchor,
 * and the release closes the capture. A wheel event is a complete gesture by itself, while a right
 * press resets the param and holds its capture until the right button goes up. The handlers call
 * the base target before they touch the control. The free functions for step size and for opening
 * the dialog serve the keyboard behaviour as well.
 */
#include "Vantry/DataModel/GUIWidgets/CParamKnobMouseControl.h"

#include "Vantry/DataModel/GUIWidgets/CGUISysParamFineEditDialog.h"
#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/GUI/IMouseEvent.h"
#include "Vantry/GUI/IMouseWheelEvent.h"
#include "Vantry/GUI/IWidget.h"

#include <memory>

namespace Vantry::DataModel::GUIWidgets {

double GetParamKnobSpeedFactor(const Controls::CParamControl& control)
{
    const int fineFactor = control.GetFineFactor();
    // A fine factor of 10 gives 0.1. The test for a factor above 0 also keeps the division away
    // from zero.
    return control.IsFineMode() && fineFactor > 0 ? 1.0 / fineFactor : 1.0;
}

double GetParamKnobStep(const Controls::CParamControl& control, double pixelRange, double steps)
{
    const double positions = control.GetZoomedStepsCount();
    // The gaps between positions count, not the positions: 5 of them give 1 / 4 = 0.25 per step.
    // The speed factor is not applied here.
    if (positions > 0)
        return steps / (positions - 1.0);
    // A range of 0 or below would move against the pointer and the keys: it freezes instead.
    if (pixelRange <= 0)
        return 0.0;
    // Two notches in fine mode, with a fine factor of 10 and a range of 60, give 0.1 * 2 / 60,
    // about 0.0033.
    return GetParamKnobSpeedFactor(control) * steps / pixelRange;
}

void OpenParamFineEditDialog(CGUISysFineEditDialogHolder& holder, Controls::CParamControl& control,
                             GUI::ILightWidget& widget, const Core::C2DPoint& point)
{
    // A widget without a host leads to a null parent. The holder is given ownership of the new
    // dialog in either case.
    GUI::IWidget* pHost = widget.GetHostWidget();
    NSWindow* parent = pHost ? pHost->GetNativeWindow() : nullptr;
    holder.Open(std::make_unique<CGUISysParamFineEditDialog>(control), parent,
                GUI::LightWidgetToScreen(&widget, point));
}

CParamKnobMouseControl::CParamKnobMouseControl(GUI::IMouseTarget* pChained, GUI::ILightWidget& widget,
                                               CPushableWidgetState* pState, Controls::CParamControl& control)
    : CMouseTarget(pChained), m_Widget(widget), m_Control(control), m_pState(pState)
{
}

CParamKnobMouseControl::~CParamKnobMouseControl()
{
    // The dialog's gesture ends while the control still exists.
    m_Dialog.Delete();
}

// Screen coordinates keep the drag distance right even if the widget moves under the pointer
// during the drag.
Core::CDoublePair CParamKnobMouseControl::ToScreen(const GUI::IMouseEvent& event) const
{
    const Core::C2DPoint origin = m_Widget.GetScreenPosition();
    const Core::C2DPoint position = event.GetPosition();
    Core::CDoublePair point;
    Core::SetDoublePair(point, static_cast<double>(origin.GetX()) + position.GetX(),
                        static_cast<double>(origin.GetY()) + position.GetY());
    return point;
}

void CParamKnobMouseControl::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnLeftButtonDown(event);
    m_Control.SetFineMode(event.IsModifierKeyDown(kShift));
    // A reset click is a whole gesture and returns before m_bDragging is set, so the mouse moves
    // that follow it do not change the value.
    if (IsResetModifierDown(event))
    {
        m_Control.BeginCapture();
        m_Control.ResetToDefault();
        m_Control.EndCapture();
        return;
    }
    m_bDragging = true;
    // Drags are measured from this anchor and not added up event by event, so small moves that do
    // not yet reach the next step of a param still count towards it.
    m_StartPosition = m_Control.GetPosition();
    m_StartPoint = ToScreen(event);
    m_LastPoint = m_StartPoint;
    m_bFineSeen = m_Control.IsFineMode();
    m_Control.BeginCapture();
    if (m_pState)
    {
        m_pState->SetPushed(true);
        // Remembers that this press set the pushed state, so that the release clears it only in
        // that case and not after a reset click.
        m_bPushedMarked = true;
    }
}

bool CParamKnobMouseControl::OnMouseDrag(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnMouseDrag(event);
    if (!m_bDragging)
        return true;
    m_Control.SetFineMode(event.IsModifierKeyDown(kShift));
    const bool fine = m_Control.IsFineMode();
    if (fine != m_bFineSeen)
    {
        // Re-anchored: a change of speed never makes the value jump.
        m_StartPoint = m_LastPoint;
        m_StartPosition = m_Control.GetPosition();
    }
    const double factor = GetParamKnobSpeedFactor(m_Control);
    const Core::CDoublePair point = ToScreen(event);
    // A range of 0 or below would drag backwards: it freezes the drag instead.
    if (m_PixelRange > 0)
    {
        // The vertical case subtracts the other way round, so that a falling y raises the position
        // as a growing x does.
        const double distance = m_bHorizontal ? point.x - m_StartPoint.x : m_StartPoint.y - point.y;
        // From 0.5, 15 pixels at a range of 60 lead to 0.5 + 15 / 60 = 0.75; in fine mode with a
        // factor of 10 they lead to 0.525.
        m_Control.SetPosition(m_StartPosition + factor * distance / m_PixelRange);
    }
    // Kept up to date even while the range freezes the drag, since the next change of speed
    // re-anchors at this point.
    m_LastPoint = point;
    m_bFineSeen = fine;
    return true;
}

void CParamKnobMouseControl::OnLeftButtonUp(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnLeftButtonUp(event);
    m_Control.SetFineMode(event.IsModifierKeyDown(kShift));
    m_bDragging = false;
    if (m_bPushedMarked && m_pState)
        m_pState->SetPushed(false);
    m_bPushedMarked = false;
    m_Control.EndCapture();
}

void CParamKnobMouseControl::OnLeftDoubleClick(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnLeftDoubleClick(event);
    OpenParamFineEditDialog(m_Dialog, m_Control, m_Widget, event.GetPosition());
}

void CParamKnobMouseControl::OnRightButtonDown(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnRightButtonDown(event);
    m_Control.BeginCapture();
    m_Control.ResetToDefault();
}

void CParamKnobMouseControl::OnRightButtonUp(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnRightButtonUp(event);
    m_Control.EndCapture();
}

void CParamKnobMouseControl::OnMouseWheel(const GUI::IMouseWheelEvent& event)
{
    CMouseTarget::OnMouseWheel(event);
    m_Control.SetFineMode(event.IsModifierKeyDown(kShift));
    const int delta = event.GetDelta();
    // The cast comes before the negation, as negating the smallest int would overflow.
    const double notches = m_bReverseWheel ? -static_cast<double>(delta) : static_cast<double>(delta);
    const double step = GetParamKnobStep(m_Control, m_PixelRange, notches);
    // The wheel has no release event, so the capture is opened and closed around this one change.
    m_Control.BeginCapture();
    m_Control.SetPosition(m_Control.GetPosition() + step);
    m_Control.EndCapture();
    // No button-up follows to update the fine mode, so it is switched off here once the step is
    // made.
    m_Control.SetFineMode(false);
}

} // namespace Vantry::DataModel::GUIWidgets

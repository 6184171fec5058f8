#pragma once

// The mouse behaviour of knobs, sliders, invisible controls and the draggable param text:
// relative drags along one axis, the wheel, reset by a modifier click or a right press, and
// the fine-edit dialog on a double click. Every change is one edit gesture of the control.

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysFineEditDialogHolder.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/ILightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

// The speed factor of a control: 1 / fine factor in fine mode (with a factor above 0), else 1.
double GetParamKnobSpeedFactor(const Controls::CParamControl& control);
// The position step of n notches or key presses: one position per step when the positions
// are counted, else factor * n / pixel range, nothing when the pixel range is 0 or below.
double GetParamKnobStep(const Controls::CParamControl& control, double pixelRange, double steps);

// Opens the control's fine-edit dialog in the holder at a point of the widget (own
// coordinates), in the window of the widget's host.
void OpenParamFineEditDialog(CGUISysFineEditDialogHolder& holder, Controls::CParamControl& control,
                             GUI::ILightWidget& widget, const Core::C2DPoint& point);

class CParamKnobMouseControl : public GUI::CMouseTarget
{
public:
    static constexpr int kResetModifierAlt = 0;
    static constexpr int kResetModifierControl = 3;
    static constexpr double kDefaultPixelRange = 60.0;

    // The chained target receives every event first. The widget, the state (null: none) and
    // the control (not owned) must outlive the behaviour.
    CParamKnobMouseControl(GUI::IMouseTarget* pChained, GUI::ILightWidget& widget, CPushableWidgetState* pState,
                           Controls::CParamControl& control);
    ~CParamKnobMouseControl() override;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    // Always consumed: no drag and drop starts from the control.
    bool OnMouseDrag(const GUI::IMouseEvent& event) override;
    void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;

    // 3: Control, anything else: Alt (Option).
    void SetResetModifierKey(int kind) { m_ResetModifier = kind == kResetModifierControl ? kind : kResetModifierAlt; }
    int GetResetModifierKey() const { return m_ResetModifier; }
    void SetReverseMouseWheel(bool reverse) { m_bReverseWheel = reverse; }
    bool IsReverseMouseWheel() const { return m_bReverseWheel; }
    // Pixels of drag for the whole range; 0 or below freezes dragging and unlimited wheel steps.
    void SetPixelRange(double pixels) { m_PixelRange = pixels; }
    double GetPixelRange() const { return m_PixelRange; }
    void SetHorizontal(bool horizontal) { m_bHorizontal = horizontal; }
    bool IsHorizontal() const { return m_bHorizontal; }
    bool IsDragging() const { return m_bDragging; }
    GUI::CWindow* GetFineEditDialog() const { return m_Dialog.Get(); }

protected:
    Controls::CParamControl& GetControl() const { return m_Control; }
    GUI::ILightWidget& GetWidget() const { return m_Widget; }
    bool IsResetModifierDown(const GUI::IMouseEvent& event) const
    {
        return event.IsModifierKeyDown(m_ResetModifier);
    }

private:
    static constexpr int kShift = 1;

    // The event position in screen coordinates.
    Core::CDoublePair ToScreen(const GUI::IMouseEvent& event) const;

    GUI::ILightWidget& m_Widget;
    Controls::CParamControl& m_Control;
    CPushableWidgetState* m_pState;
    bool m_bDragging = false;
    bool m_bFineSeen = false;
    bool m_bPushedMarked = false;
    int m_ResetModifier = kResetModifierAlt;
    bool m_bReverseWheel = false;
    Core::CDoublePair m_StartPoint;
    Core::CDoublePair m_LastPoint;
    double m_StartPosition = 0.0;
    double m_PixelRange = kDefaultPixelRange;
    bool m_bHorizontal = false;
    CGUISysFineEditDialogHolder m_Dialog;
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// The mouse and keyboard behaviours of the pads and the joystick: x and y follow relative drags
// (x to the right, y upwards), z follows the wheel; a modifier click, a right press or "d"
// resets all three, a double click or "e" opens the fine-edit dialog of z.

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/CEnable.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysFineEditDialogHolder.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/ILightWidget.h"
#include "Vantry/Graphics/I2DGraphics.h"

namespace Vantry::DataModel::GUIWidgets {

// The position step of a pad axis for n notches or key presses: one position per step when the
// positions are counted (none for a single position), else the fine-mode factor times n over the
// pixel range; a range of 0 or below freezes the axis.
double GetPadStep(const Controls::CParamControl& control, double pixelRange, double steps);

// The x and y params follow the pointer over the drawable's size, without gestures.
class CMouseCoordinatesMouseControl : public GUI::CMouseTarget
{
public:
    // The drawable and the controls (not owned) must outlive the behaviour.
    CMouseCoordinatesMouseControl(GUI::IMouseTarget* pChained, const Graphics::I2DGraphics& area,
                                  Controls::CParamControl& x, Controls::CParamControl& y);
    ~CMouseCoordinatesMouseControl() override;

    void OnMouseMove(const GUI::IMouseEvent& event) override;

protected:
    // Sets x and y from a pointer inside the area.
    void TrackPointer(const GUI::IMouseEvent& event);
    const Graphics::I2DGraphics& GetArea() const { return m_Area; }
    Controls::CParamControl& GetX() const { return m_X; }
    Controls::CParamControl& GetY() const { return m_Y; }

private:
    const Graphics::I2DGraphics& m_Area;
    Controls::CParamControl& m_X;
    Controls::CParamControl& m_Y;
};

class CScratchPadMouseControl : public GUI::CMouseTarget
{
public:
    static constexpr int kResetModifierAlt = 0;
    static constexpr int kResetModifierControl = 3;
    static constexpr double kDefaultPixelRange = 40.0;

    // The chained target receives every event first. The widget, the controls and the state
    // (null: none) are not owned and must outlive the behaviour.
    CScratchPadMouseControl(GUI::IMouseTarget* pChained, GUI::ILightWidget& widget, Controls::CParamControl& x,
                            Controls::CParamControl& y, Controls::CParamControl& z, CPushableWidgetState* pState);
    ~CScratchPadMouseControl() override;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    // Always consumed: no drag and drop starts from a pad.
    bool OnMouseDrag(const GUI::IMouseEvent& event) override;
    void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;

    // 3: Control, anything else: Alt (Option).
    void SetResetModifierKey(int kind) { m_ResetModifier = kind == kResetModifierControl ? kind : kResetModifierAlt; }
    int GetResetModifierKey() const { return m_ResetModifier; }
    void SetReverseMouseWheel(bool reverse) { m_bReverseWheel = reverse; }
    bool IsReverseMouseWheel() const { return m_bReverseWheel; }
    // Pixels of drag (wheel notches for z) for the whole range; 0 or below freezes the axis.
    void SetXPixelRange(double pixels) { m_XRange = pixels; }
    void SetYPixelRange(double pixels) { m_YRange = pixels; }
    void SetZPixelRange(double pixels) { m_ZRange = pixels; }
    double GetXPixelRange() const { return m_XRange; }
    double GetYPixelRange() const { return m_YRange; }
    double GetZPixelRange() const { return m_ZRange; }
    // Off: no fine-edit dialog of z.
    void SetZEnabled(bool enabled) { m_bZEnabled = enabled; }
    bool IsZEnabled() const { return m_bZEnabled; }
    bool IsDragging() const { return m_bDragging; }
    GUI::CWindow* GetFineEditDialog() const { return m_Dialog.Get(); }

protected:
    bool IsResetModifierDown(const GUI::IMouseEvent& event) const { return event.IsModifierKeyDown(m_ResetModifier); }
    GUI::ILightWidget& GetWidget() const { return m_Widget; }
    Controls::CParamControl& GetX() const { return m_X; }
    Controls::CParamControl& GetY() const { return m_Y; }

private:
    Core::CDoublePair ToScreen(const GUI::IMouseEvent& event) const;

    GUI::ILightWidget& m_Widget;
    Controls::CParamControl& m_X;
    Controls::CParamControl& m_Y;
    Controls::CParamControl& m_Z;
    CPushableWidgetState* m_pState;
    bool m_bDragging = false;
    bool m_bFineAtLastDrag = false;
    int m_ResetModifier = kResetModifierAlt;
    bool m_bReverseWheel = false;
    Core::CDoublePair m_Anchor;
    Core::CDoublePair m_Last;
    double m_StartX = 0.0;
    double m_StartY = 0.0;
    double m_XRange = kDefaultPixelRange;
    double m_YRange = kDefaultPixelRange;
    double m_ZRange = kDefaultPixelRange;
    bool m_bZEnabled = true;
    CGUISysFineEditDialogHolder m_Dialog;
};

// The click pad: a click jumps x and y to the point, then the drag goes on as the scratch pad's.
class CParamPadMouseTarget : public CScratchPadMouseControl
{
public:
    using CScratchPadMouseControl::CScratchPadMouseControl;
    ~CParamPadMouseTarget() override;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
};

class CScratchPadKeyboardControl : public GUI::CKeyboardTarget, public Core::CEnable
{
public:
    // The chained target receives every key after it was handled. The widget and the controls
    // (not owned) must outlive the behaviour.
    CScratchPadKeyboardControl(GUI::IKeyboardTarget* pChained, GUI::ILightWidget& widget, Controls::CParamControl& x,
                               Controls::CParamControl& y, Controls::CParamControl& z);
    ~CScratchPadKeyboardControl() override;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;

    void SetXPixelRange(double pixels) { m_XRange = pixels; }
    void SetYPixelRange(double pixels) { m_YRange = pixels; }
    void SetZPixelRange(double pixels) { m_ZRange = pixels; }
    double GetXPixelRange() const { return m_XRange; }
    double GetYPixelRange() const { return m_YRange; }
    double GetZPixelRange() const { return m_ZRange; }
    void SetZEnabled(bool enabled) { m_bZEnabled = enabled; }
    bool IsZEnabled() const { return m_bZEnabled; }
    GUI::CWindow* GetFineEditDialog() const { return m_Dialog.Get(); }

private:
    static bool IsClaimed(const GUI::IKeyEvent& event);
    void SetFineModes(bool fine);

    GUI::ILightWidget& m_Widget;
    Controls::CParamControl& m_X;
    Controls::CParamControl& m_Y;
    Controls::CParamControl& m_Z;
    double m_XRange = CScratchPadMouseControl::kDefaultPixelRange;
    double m_YRange = CScratchPadMouseControl::kDefaultPixelRange;
    double m_ZRange = CScratchPadMouseControl::kDefaultPixelRange;
    bool m_bZEnabled = true;
    CGUISysFineEditDialogHolder m_Dialog;
};

} // namespace Vantry::DataModel::GUIWidgets

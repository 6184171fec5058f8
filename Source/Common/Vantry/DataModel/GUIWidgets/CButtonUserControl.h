#pragma once

// The param button's behaviour: each press and release over the button moves the param to its
// next position, wrapping from the last to the first (or staying at the last without loop).
// The reset modifier, the right button and "d" reset the param to its default.

#include "Vantry/Core/CEnable.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/ILightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

class CButtonUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget, public Core::CEnable
{
public:
    static constexpr int kResetModifierAlt = 0;
    static constexpr int kResetModifierControl = 3;

    // The widget, the control and the state (not owned) must outlive the behaviour. The keys are
    // handled only while enabled.
    CButtonUserControl(GUI::ILightWidget& widget, Controls::CParamControl& control, CPushableWidgetState& state);
    ~CButtonUserControl() override;
    CButtonUserControl(const CButtonUserControl&) = delete;
    CButtonUserControl& operator=(const CButtonUserControl&) = delete;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    void OnMouseEnter(const GUI::IMouseEvent& event) override;
    void OnMouseLeave(const GUI::IEvent& event) override;
    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;

    void SetLoop(bool loop) { m_bLoop = loop; }
    bool GetLoop() const { return m_bLoop; }
    // 3: Control, anything else: Alt (Option).
    void SetResetModifierKey(int kind) { m_ResetModifier = kind == kResetModifierControl ? kind : kResetModifierAlt; }
    int GetResetModifierKey() const { return m_ResetModifier; }

    // A press begins the gesture and pushes; a release (stepping with apply) unpushes and ends
    // it. Pressing a pushed button or releasing one not pushed does nothing.
    void PressOrRelease(bool press, bool apply);

private:
    bool IsPushed() const { return m_State.GetValue() == PushableWidget::kPushed; }
    void Push();
    void Unpush();
    void Reset();
    void LeftDown(const GUI::IMouseEvent& event);
    void LeftUp(const GUI::IMouseEvent& event);
    static bool IsStepKey(const GUI::IKeyEvent& event);

    GUI::ILightWidget& m_Widget;
    bool m_bLeftWhilePushed = false;
    Controls::CParamControl& m_Control;
    CPushableWidgetState& m_State;
    bool m_bLoop = true;
    int m_ResetModifier = kResetModifierAlt;
};

} // namespace Vantry::DataModel::GUIWidgets

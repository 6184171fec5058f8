#pragma once

// The momentary switch's behaviour: the param sits at position 1 while the switch is held (a
// mouse button or a key down) and returns to position 0 on release. Within a hold the gesture
// begins, then the button shows pushed, then the value changes; a release runs the other way.

#include "Vantry/Core/CEnable.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/ILightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

class CToggleSwitchUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget, public Core::CEnable
{
public:
    // The widget, the control and the state (not owned) must outlive the behaviour. The keys are
    // handled only while enabled.
    CToggleSwitchUserControl(GUI::ILightWidget& widget, Controls::CParamControl& control,
                             CPushableWidgetState& state);
    ~CToggleSwitchUserControl() override;
    CToggleSwitchUserControl(const CToggleSwitchUserControl&) = delete;
    CToggleSwitchUserControl& operator=(const CToggleSwitchUserControl&) = delete;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnMouseEnter(const GUI::IMouseEvent& event) override;
    void OnMouseLeave(const GUI::IEvent& event) override;
    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;

    // Holds or releases; nothing when held already is as asked.
    void SetHeld(bool held);
    bool IsHeld() const { return m_bHeld; }

private:
    static bool IsSwitchKey(const GUI::IKeyEvent& event);

    GUI::ILightWidget& m_Widget;
    bool m_bHeld = false;
    bool m_bHeldWhenLeft = false;
    Controls::CParamControl& m_Control;
    CPushableWidgetState& m_State;
};

} // namespace Vantry::DataModel::GUIWidgets

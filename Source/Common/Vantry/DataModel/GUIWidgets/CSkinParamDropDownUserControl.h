#pragma once

// The menu button's own input: the right click resets, the wheel and the keys step through the
// param's positions without opening the menu; everything else goes on to the action button's
// behaviour (a click opens the menu).

#include "Vantry/Core/CEnable.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/GUI/CInputTargets.h"

namespace Vantry::DataModel::GUIWidgets {

class CSkinParamDropDownUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget, public Core::CEnable
{
public:
    // The owner targets receive every event; the control (not owned) must outlive the behaviour.
    CSkinParamDropDownUserControl(Controls::CParamControl& control, GUI::IMouseTarget* pMouseOwner,
                                  GUI::IKeyboardTarget* pKeyboardOwner);
    ~CSkinParamDropDownUserControl() override;
    CSkinParamDropDownUserControl(const CSkinParamDropDownUserControl&) = delete;
    CSkinParamDropDownUserControl& operator=(const CSkinParamDropDownUserControl&) = delete;

    void OnRightClick(const GUI::IMouseEvent& event) override;
    void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;
    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;

    void SetReverseMouseWheel(bool reverse) { m_bReverseWheel = reverse; }
    bool IsReverseMouseWheel() const { return m_bReverseWheel; }

private:
    static bool IsClaimed(const GUI::IKeyEvent& event);
    void Reset();

    Controls::CParamControl& m_Control;
    bool m_bReverseWheel = false;
};

} // namespace Vantry::DataModel::GUIWidgets

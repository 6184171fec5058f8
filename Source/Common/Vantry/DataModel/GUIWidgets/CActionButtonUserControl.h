#pragma once

// The behaviour of the action buttons: a click runs the action on release over the button (or
// on press), leaving the button with the mouse held cancels it, coming back pushes it again;
// Enter clicks it from the keyboard. The action may destroy the button: nothing of the button
// is touched after an action that did.

#include "Vantry/Core/CEnable.h"
#include "Vantry/DataModel/Controls/CActionControl.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/ILightWidget.h"

#include <memory>

namespace Vantry::DataModel::GUIWidgets {

class CActionButtonUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget, public Core::CEnable
{
public:
    static constexpr int kLeftButton = 0;
    static constexpr int kRightButton = 1;

    // The chained targets receive the events after they were handled. The widget, the action
    // controls and the state (not owned) must outlive the behaviour.
    CActionButtonUserControl(GUI::IMouseTarget* pMouseChained, GUI::IKeyboardTarget* pKeyboardChained,
                             GUI::ILightWidget& widget, Controls::CActionControl& action,
                             Controls::CActionControl& rightAction, CPushableWidgetState& state);
    ~CActionButtonUserControl() override;
    CActionButtonUserControl(const CActionButtonUserControl&) = delete;
    CActionButtonUserControl& operator=(const CActionButtonUserControl&) = delete;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    void OnRightDoubleClick(const GUI::IMouseEvent& event) override;
    void OnMouseEnter(const GUI::IMouseEvent& event) override;
    void OnMouseLeave(const GUI::IEvent& event) override;

    // Enter, while the default keys are on.
    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;

    void SetExecuteOnMouseDown(bool onDown) { m_bExecuteOnMouseDown = onDown; }
    bool IsExecuteOnMouseDown() const { return m_bExecuteOnMouseDown; }

    // Button 0: the left button and the action; 1: the right button and the right-click action;
    // any other does nothing. A press acts only on a button not pushed, a release only on a
    // pushed one.
    void Press(bool down, bool run, int button);

private:
    // False when the step destroyed the behaviour (through the action it ran).
    bool PressStep(bool down, bool run, int button);
    bool Button(bool down, bool run, int button);
    void Unpush();
    static bool IsEnter(const GUI::IKeyEvent& event);

    GUI::ILightWidget& m_Widget;
    bool m_bPushedWhenLeft = false;
    bool m_bExecuteOnMouseDown = false;
    Controls::CActionControl& m_Action;
    Controls::CActionControl& m_RightAction;
    CPushableWidgetState& m_State;
    // Cleared by the destructor; a step holds a copy across the action it runs.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};

} // namespace Vantry::DataModel::GUIWidgets

#include "Vantry/DataModel/GUIWidgets/CActionButtonUserControl.h"

#include "Vantry/GUI/EVirtualKey.h"
#include "Vantry/GUI/IKeyEvent.h"

namespace Vantry::DataModel::GUIWidgets {

CActionButtonUserControl::CActionButtonUserControl(GUI::IMouseTarget* pMouseChained,
                                                   GUI::IKeyboardTarget* pKeyboardChained,
                                                   GUI::ILightWidget& widget, Controls::CActionControl& action,
                                                   Controls::CActionControl& rightAction, CPushableWidgetState& state)
    : CMouseTarget(pMouseChained)
    , CKeyboardTarget(pKeyboardChained)
    , m_Widget(widget)
    , m_Action(action)
    , m_RightAction(rightAction)
    , m_State(state)
{
}

CActionButtonUserControl::~CActionButtonUserControl()
{
    *m_pAlive = false;
}

void CActionButtonUserControl::Press(bool down, bool run, int button)
{
    PressStep(down, run, button);
}

void CActionButtonUserControl::Unpush()
{
    m_State.SetPushed(false);
    m_Action.EndCapture();
    m_RightAction.EndCapture();
}

bool CActionButtonUserControl::PressStep(bool down, bool run, int button)
{
    if (button < kLeftButton || button > kRightButton)
        return true;
    const bool pushed = m_State.GetValue() == PushableWidget::kPushed;
    if (down == pushed)
        return true;
    Controls::CActionControl& control = button == kLeftButton ? m_Action : m_RightAction;
    if (down)
    {
        m_Action.BeginCapture();
        m_RightAction.BeginCapture();
        m_State.SetPushed(true);
    }
    if (run && down == m_bExecuteOnMouseDown)
    {
        if (Objects::IConstAction* pAction = control.GetAction(); pAction && pAction->IsEnabled())
        {
            // The action may destroy the button (unload the skin, close its window).
            const std::shared_ptr<bool> pAlive = m_pAlive;
            pAction->Execute();
            if (!*pAlive)
                return false;
        }
    }
    if (!down)
        Unpush();
    return true;
}

bool CActionButtonUserControl::Button(bool down, bool run, int button)
{
    return PressStep(down, run, button);
}

void CActionButtonUserControl::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    if (!Button(true, true, kLeftButton))
        return;
    CMouseTarget::OnLeftButtonDown(event);
}

void CActionButtonUserControl::OnLeftButtonUp(const GUI::IMouseEvent& event)
{
    if (!Button(false, m_Widget.IsMouseOver(), kLeftButton))
        return;
    m_bPushedWhenLeft = false;
    CMouseTarget::OnLeftButtonUp(event);
}

void CActionButtonUserControl::OnLeftDoubleClick(const GUI::IMouseEvent& event)
{
    if (!Button(true, true, kLeftButton))
        return;
    CMouseTarget::OnLeftButtonDown(event);
    if (!Button(false, m_Widget.IsMouseOver(), kLeftButton))
        return;
    m_bPushedWhenLeft = false;
    CMouseTarget::OnLeftButtonUp(event);
    CMouseTarget::OnLeftDoubleClick(event);
}

void CActionButtonUserControl::OnRightButtonDown(const GUI::IMouseEvent& event)
{
    if (!Button(true, true, kRightButton))
        return;
    CMouseTarget::OnRightButtonDown(event);
}

void CActionButtonUserControl::OnRightButtonUp(const GUI::IMouseEvent& event)
{
    if (!Button(false, m_Widget.IsMouseOver(), kRightButton))
        return;
    m_bPushedWhenLeft = false;
    CMouseTarget::OnRightButtonUp(event);
}

void CActionButtonUserControl::OnRightDoubleClick(const GUI::IMouseEvent& event)
{
    if (!Button(true, true, kRightButton))
        return;
    CMouseTarget::OnRightButtonDown(event);
    if (!Button(false, m_Widget.IsMouseOver(), kRightButton))
        return;
    m_bPushedWhenLeft = false;
    CMouseTarget::OnRightButtonUp(event);
    CMouseTarget::OnRightDoubleClick(event);
}

void CActionButtonUserControl::OnMouseEnter(const GUI::IMouseEvent& event)
{
    // A button still held when coming back is shown pushed again; nothing runs.
    Press(m_bPushedWhenLeft, false, kLeftButton);
    CMouseTarget::OnMouseEnter(event);
}

void CActionButtonUserControl::OnMouseLeave(const GUI::IEvent& event)
{
    const bool pushed = m_State.GetValue() == PushableWidget::kPushed;
    m_bPushedWhenLeft = pushed;
    if (pushed)
        Unpush();
    CMouseTarget::OnMouseLeave(event);
}

bool CActionButtonUserControl::IsEnter(const GUI::IKeyEvent& event)
{
    return event.GetKey() == GUI::Keys::kEnter;
}

void CActionButtonUserControl::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsEnter(event) && !Button(true, true, kLeftButton))
        return;
    CKeyboardTarget::OnKeyDown(event);
}

void CActionButtonUserControl::OnKeyUp(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsEnter(event) && !Button(false, true, kLeftButton))
        return;
    CKeyboardTarget::OnKeyUp(event);
}

bool CActionButtonUserControl::WantsKey(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsEnter(event))
        return true;
    return CKeyboardTarget::WantsKey(event);
}

} // namespace Vantry::DataModel::GUIWidgets

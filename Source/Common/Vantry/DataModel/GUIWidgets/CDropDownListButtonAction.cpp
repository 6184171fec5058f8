/*
 * Builds a popup menu from the control's positions, item i standing for position i / (count - 1),
 * and writes the chosen item back as a position. Execute brackets ShowMenu with the running state,
 * and both keep a copy of the alive flag, because the action may be destroyed while the menu is
 * open.
 */
#include "Vantry/DataModel/GUIWidgets/CDropDownListButtonAction.h"

#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/GUI/CMenuBase.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/IWidget.h"

namespace Vantry::DataModel::GUIWidgets {

CDropDownListButtonAction::CDropDownListButtonAction() : m_TextViewer(&m_ScratchParam)
{
}

CDropDownListButtonAction::~CDropDownListButtonAction()
{
    *m_pAlive = false;
}

// Counts nested runs, so listeners hear only the change from idle to running and back.
void CDropDownListButtonAction::SetRunning(bool running)
{
    const bool was = IsRunning();
    m_nRunning += running ? 1 : -1;
    if (IsRunning() != was)
        m_RunningChangedEvent.Notify();
}

void CDropDownListButtonAction::Execute()
{
    const std::shared_ptr<bool> pAlive = m_pAlive;
    SetRunning(true);
    if (m_pWidget != nullptr)
        if (GUI::IWidget* pHost = m_pWidget->GetHostWidget())
            ShowMenu(*pHost);
    // The menu's choice may have destroyed the widget and this action with it.
    if (*pAlive)
        SetRunning(false);
}

void CDropDownListButtonAction::ShowMenu(GUI::IWidget& host)
{
    GUI::CPopupMenu menu;
    const int count = m_Control.GetEffectiveStepsCount();
    // Unlimited params and those with more positions than a menu can show get none.
    if (count <= 0 || count > kMaxMenuItems)
        return;
    // The scratch param takes the real description so that its texts match, while the real value
    // stays untouched.
    if (const Objects::IConstParamInfo* pInfo = m_Control.GetParamInfo())
        m_ScratchParam.GetDescription().CopyFrom(*pInfo);
    // A single position would otherwise divide by zero.
    const double last = count > 1 ? count - 1.0 : 1.0;
    for (int i = 0; i < count; ++i)
    {
        m_ScratchParam.SetValue(m_Control.PositionToValue(i / last));
        m_TextViewer.Update();
        auto* pItem = new Objects::CAction();
        pItem->GetDescription().SetName(m_TextViewer.GetValue());
        menu.AddActionItem(pItem, 1, nullptr);
    }
    // With 5 positions, position 0.5 gives 0.5 * 4 + 0.5 = 2.5, so item 2 is checked.
    menu.SetItemChecked(static_cast<int>(m_Control.GetPosition() * (count - 1) + 0.5), true);

    m_Control.BeginCapture();
    const Core::C2DPoint origin = m_pWidget->GetAbsolutePosition();
    const Core::C2DSize size = m_pWidget->GetSize();
    Core::C2DPoint point(origin.GetX() + size.GetWidth() / 2, origin.GetY() + size.GetHeight() / 2);
    GUI::NativeViewPointToScreen(host.GetNativeHandle(), point);
    const std::shared_ptr<bool> pAlive = m_pAlive;
    const int chosen = menu.Popup(host, point);
    // m_Control died with the action, so even EndCapture is out of reach.
    if (!*pAlive)
        return;
    if (chosen >= 0 && chosen < count)
        m_Control.SetPosition(count > 1 ? chosen / last : 0.0);
    m_Control.EndCapture();
}

} // namespace Vantry::DataModel::GUIWidgets

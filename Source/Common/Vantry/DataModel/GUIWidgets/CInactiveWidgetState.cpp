/*
 * Translates a widget's enabled flag into a state value, with one command member that listens to
 * the widget from constructor to destructor.
 */
#include "Vantry/DataModel/GUIWidgets/CInactiveWidgetState.h"

#include "Vantry/GUI/ILightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

CInactiveWidgetState::CInactiveWidgetState(GUI::ILightWidget* pWidget)
    : m_pWidget(pWidget), m_UpdateCommand(this, &CInactiveWidgetState::Update)
{
    SetValue(InactiveWidget::kActive);
    m_pWidget->GetStateValue().GetValueChangedEvent().AddListener(&m_UpdateCommand);
    // Takes over the present state, since the listener reports later changes only.
    Update();
}

CInactiveWidgetState::~CInactiveWidgetState()
{
    m_pWidget->GetStateValue().GetValueChangedEvent().RemoveAllListeners(&m_UpdateCommand);
}

void CInactiveWidgetState::Update()
{
    SetValue(m_pWidget->IsEnabled() ? InactiveWidget::kActive : InactiveWidget::kInactive);
}

} // namespace Vantry::DataModel::GUIWidgets

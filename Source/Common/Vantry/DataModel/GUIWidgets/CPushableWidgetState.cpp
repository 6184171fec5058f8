/*
 * Derives one display state from a light widget's own flags and a pushed flag set from outside,
 * and recomputes it whenever the widget's state value changes.
 */
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"

#include "Vantry/GUI/ILightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

CPushableWidgetState::CPushableWidgetState(GUI::ILightWidget* pWidget)
    : m_UpdateCommand(this, &CPushableWidgetState::Update), m_pWidget(pWidget)
{
    m_pWidget->GetStateValue().GetValueChangedEvent().AddListener(&m_UpdateCommand);
    Update();
}

CPushableWidgetState::~CPushableWidgetState()
{
    m_pWidget->GetStateValue().GetValueChangedEvent().RemoveAllListeners(&m_UpdateCommand);
}

void CPushableWidgetState::Update()
{
    // The order of the tests is the priority. A pushed widget that is disabled shows kDisabled,
    // but the flag is kept, so the next update after enabling shows kPushed again.
    PushableWidget::EStateValue state = PushableWidget::kNormal;
    if (!m_pWidget->IsEnabled())
        state = PushableWidget::kDisabled;
    else if (m_bPushed)
        state = PushableWidget::kPushed;
    else if (m_pWidget->IsMouseOver())
        state = PushableWidget::kMouseOver;
    else if (m_pWidget->HasFocus())
        state = PushableWidget::kFocused;
    SetValue(state);
}

void CPushableWidgetState::SetPushed(bool pushed)
{
    if (pushed == m_bPushed)
        return;
    // Stored before Update, which reads it; listeners of the pushed event then already find the
    // new state.
    m_bPushed = pushed;
    Update();
    m_PushedChangedEvent.Notify();
}

} // namespace Vantry::DataModel::GUIWidgets

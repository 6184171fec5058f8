/*
 * Ties a native check box to a param in both directions: a click writes the new state between
 * BeginCapture and EndCapture, and the control's value-changed event runs InvalidateAll, which
 * corrects the box.
 */
#include "Vantry/DataModel/GUIWidgets/CGUISysParamCheckBox.h"

namespace Vantry::DataModel::GUIWidgets {

void CGUISysParamCheckBoxEventsHandler::OnClick()
{
    Controls::CParamControl& control = m_Widget.GetControl();
    control.BeginCapture();
    control.SetPosition(control.GetPosition());
    control.SetPosition(m_Widget.IsChecked() ? 1.0 : 0.0);
    control.EndCapture();
}

CGUISysParamCheckBox::CGUISysParamCheckBox(Objects::ICaptureParam* pParam)
    : m_Control(pParam), m_UpdateCommand(this, &CGUISysParamCheckBox::InvalidateAll), m_EventsHandler(*this)
{
    m_Control.GetValueChangedEvent().AddListener(&m_UpdateCommand);
}

CGUISysParamCheckBox::~CGUISysParamCheckBox()
{
    // m_UpdateCommand is destroyed before m_Control, so the event must drop its pointer first.
    m_Control.GetValueChangedEvent().RemoveAllListeners(&m_UpdateCommand);
}

void CGUISysParamCheckBox::InvalidateAll()
{
    // A position of exactly 0.5 counts as off.
    const bool on = m_Control.GetPosition() > 0.5;
    if (IsChecked() != on)
        SetChecked(on);
    CCheckBoxBase::InvalidateAll();
}

} // namespace Vantry::DataModel::GUIWidgets

/*
 * Edits one param in a small window as a single gesture. OnOpen attaches the content, connects the
 * text box to the control's param and begins the capture; OnClose disconnects the box and ends it.
 * For as long as the dialog exists, OnParamChange moves the box to the param the control then has.
 */
#include "Vantry/DataModel/GUIWidgets/CGUISysParamFineEditDialog.h"

namespace Vantry::DataModel::GUIWidgets {

CGUISysParamFineEditDialog::CGUISysParamFineEditDialog(Controls::IParamControl& control)
    : m_ParamChangeCommand(this, &CGUISysParamFineEditDialog::OnParamChange),
      m_Control(control)
{
    m_Control.GetParamInfoConnectedEvent().AddListener(&m_ParamChangeCommand);
}

CGUISysParamFineEditDialog::~CGUISysParamFineEditDialog()
{
    // Needed in this destructor: in the base's, OnClose would no longer reach this class and
    // m_TextBox would be gone.
    CloseForDestruction();
    m_Control.GetParamInfoConnectedEvent().RemoveAllListeners(&m_ParamChangeCommand);
    SetContentWidget(nullptr, 0);
}

bool CGUISysParamFineEditDialog::OnOpen(const GUI::IWindowCreateEvent& event)
{
    Controls::CParamTextControl& text = m_TextBox.GetControl();
    GUI::IWidget* pContent = Private::AttachFineEditContent(*this, m_Content);
    if (!pContent)
    {
        text.Disconnect();
        return false;
    }
    if (Objects::ICaptureParam* pParam = m_Control.GetParam())
        text.Connect(*pParam);
    m_Control.BeginCapture();
    // Set before OpenEditing, because the close after a failed opening ends the gesture only if
    // this is true.
    m_bCapturing = true;
    if (!OpenEditing(event, *pContent))
        return false; // the closing that follows ends the gesture
    if (const Objects::IConstParamInfo* pInfo = m_Control.GetParamInfo())
        SetTitle(pInfo->GetName());
    Private::PlaceFineEditBox(*this, *pContent, m_TextBox);
    return true;
}

void CGUISysParamFineEditDialog::OnClose(const GUI::IEvent&)
{
    Unsubscribe();
    m_TextBox.GetControl().Disconnect();
    if (m_bCapturing)
    {
        // Cleared first, so that a repeated OnClose cannot end the gesture twice.
        m_bCapturing = false;
        m_Control.EndCapture();
    }
}

void CGUISysParamFineEditDialog::OnParamChange()
{
    Controls::CParamTextControl& text = m_TextBox.GetControl();
    if (Objects::ICaptureParam* pParam = m_Control.GetParam())
        text.Connect(*pParam);
    else
        text.Disconnect();
}

} // namespace Vantry::DataModel::GUIWidgets

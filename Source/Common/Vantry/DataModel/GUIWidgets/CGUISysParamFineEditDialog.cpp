#include "Vantry/DataModel/GUIWidgets/CGUISysParamFineEditDialog.h"

namespace Vantry::DataModel::GUIWidgets {

CGUISysParamFineEditDialog::CGUISysParamFineEditDialog(Controls::IParamControl& control)
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsTarget()),
      m_KeyChangeCommand(this, &CGUISysParamFineEditDialog::OnKeyChange),
      m_CloseCommand(this, &CGUISysParamFineEditDialog::OnCloseCommand),
      m_FocusCloseCommand(this, &CGUISysParamFineEditDialog::OnContentFocusChanged),
      m_ParamChangeCommand(this, &CGUISysParamFineEditDialog::OnParamChange),
      m_Control(control)
{
    m_Control.GetParamInfoConnectedEvent().AddListener(&m_ParamChangeCommand);
    m_Content.SetWidth(kContentWidth);
}

CGUISysParamFineEditDialog::~CGUISysParamFineEditDialog()
{
    Close();
    m_ThreadInvoker.ClearPending();
    Unsubscribe();
    m_Control.GetParamInfoConnectedEvent().RemoveAllListeners(&m_ParamChangeCommand);
    SetContentWidget(nullptr, 0);
}

bool CGUISysParamFineEditDialog::CreateNativeWindow(NSWindow* parent)
{
    return CreatePanel(parent);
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
    m_bCapturing = true;
    SetCloseOnEscape(true);
    if (!GUI::CWidgetEventsTarget::OnOpen(event))
        return false; // the closing that follows ends the gesture
    Subscribe(*pContent);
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
        m_bCapturing = false;
        m_Control.EndCapture();
    }
}

void CGUISysParamFineEditDialog::OnKeyChange()
{
    if (!IsCreated() || HasFocus())
        return;
    CDestroyWatch watch(*this);
    Close();
    if (!watch.IsDestroyed() && m_pOwner)
        m_pOwner->OnFineEditDialogClosed(*this);
}

void CGUISysParamFineEditDialog::OnParamChange()
{
    Controls::CParamTextControl& text = m_TextBox.GetControl();
    if (Objects::ICaptureParam* pParam = m_Control.GetParam())
        text.Connect(*pParam);
    else
        text.Disconnect();
}

void CGUISysParamFineEditDialog::Subscribe(GUI::IWidget& content)
{
    Unsubscribe();
    m_pFocusContent = &content;
    content.GetFocusChangedEvent().AddListener(&m_FocusCloseCommand);
    m_TextBox.m_EnterEvent.AddListener(&m_CloseCommand);
    GetFocusChangedEvent().AddListener(&m_KeyChangeCommand);
}

void CGUISysParamFineEditDialog::Unsubscribe()
{
    if (m_pFocusContent)
        m_pFocusContent->GetFocusChangedEvent().RemoveAllListeners(&m_FocusCloseCommand);
    m_pFocusContent = nullptr;
    m_TextBox.m_EnterEvent.RemoveAllListeners(&m_CloseCommand);
    GetFocusChangedEvent().RemoveAllListeners(&m_KeyChangeCommand);
}

} // namespace Vantry::DataModel::GUIWidgets

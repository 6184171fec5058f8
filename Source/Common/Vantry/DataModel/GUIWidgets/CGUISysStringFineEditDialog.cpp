#include "Vantry/DataModel/GUIWidgets/CGUISysStringFineEditDialog.h"

namespace Vantry::DataModel::GUIWidgets {

CGUISysStringFineEditDialog::CGUISysStringFineEditDialog(Objects::ICaptureString* pString)
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsTarget()),
      m_TextBox(pString),
      m_KeyChangeCommand(this, &CGUISysStringFineEditDialog::OnKeyChange),
      m_CloseCommand(this, &CGUISysStringFineEditDialog::OnCloseCommand),
      m_FocusCloseCommand(this, &CGUISysStringFineEditDialog::OnContentFocusChanged),
      m_pString(pString)
{
    m_Content.SetWidth(kContentWidth);
}

CGUISysStringFineEditDialog::~CGUISysStringFineEditDialog()
{
    Close();
    m_ThreadInvoker.ClearPending();
    Unsubscribe();
    SetContentWidget(nullptr, 0);
}

bool CGUISysStringFineEditDialog::CreateNativeWindow(NSWindow* parent)
{
    return CreatePanel(parent);
}

bool CGUISysStringFineEditDialog::OnOpen(const GUI::IWindowCreateEvent& event)
{
    GUI::IWidget* pContent = Private::AttachFineEditContent(*this, m_Content);
    if (!pContent)
        return false;
    if (m_pString)
    {
        m_pString->BeginCapture();
        m_bCapturing = true;
    }
    SetCloseOnEscape(true);
    if (!GUI::CWidgetEventsTarget::OnOpen(event))
        return false; // the closing that follows ends the gesture
    Subscribe(*pContent);
    if (m_pString)
        SetTitle(m_pString->GetInfo().GetName());
    Private::PlaceFineEditBox(*this, *pContent, m_TextBox);
    return true;
}

void CGUISysStringFineEditDialog::OnClose(const GUI::IEvent&)
{
    Unsubscribe();
    if (m_bCapturing)
    {
        m_bCapturing = false;
        m_pString->EndCapture();
    }
}

void CGUISysStringFineEditDialog::OnKeyChange()
{
    if (!IsCreated() || HasFocus())
        return;
    CDestroyWatch watch(*this);
    Close();
    if (!watch.IsDestroyed() && m_pOwner)
        m_pOwner->OnFineEditDialogClosed(*this);
}

void CGUISysStringFineEditDialog::Subscribe(GUI::IWidget& content)
{
    Unsubscribe();
    m_pFocusContent = &content;
    content.GetFocusChangedEvent().AddListener(&m_FocusCloseCommand);
    m_TextBox.m_EnterEvent.AddListener(&m_CloseCommand);
    GetFocusChangedEvent().AddListener(&m_KeyChangeCommand);
}

void CGUISysStringFineEditDialog::Unsubscribe()
{
    if (m_pFocusContent)
        m_pFocusContent->GetFocusChangedEvent().RemoveAllListeners(&m_FocusCloseCommand);
    m_pFocusContent = nullptr;
    m_TextBox.m_EnterEvent.RemoveAllListeners(&m_CloseCommand);
    GetFocusChangedEvent().RemoveAllListeners(&m_KeyChangeCommand);
}

} // namespace Vantry::DataModel::GUIWidgets

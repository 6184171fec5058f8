/*
 * Edits a string in a small window as one gesture: OnOpen attaches the content, begins the capture
 * and starts editing, and OnClose ends the capture.
 */
#include "Vantry/DataModel/GUIWidgets/CGUISysStringFineEditDialog.h"

namespace Vantry::DataModel::GUIWidgets {

CGUISysStringFineEditDialog::CGUISysStringFineEditDialog(Objects::ICaptureString* pString)
    : m_TextBox(pString),
      m_pString(pString)
{
}

CGUISysStringFineEditDialog::~CGUISysStringFineEditDialog()
{
    CloseForDestruction();
    SetContentWidget(nullptr, 0);
}

bool CGUISysStringFineEditDialog::OnOpen(const GUI::IWindowCreateEvent& event)
{
    GUI::IWidget* pContent = Private::AttachFineEditContent(*this, m_Content);
    if (!pContent)
        return false;
    if (m_pString)
    {
        m_pString->BeginCapture();
        // Set before OpenEditing, so that the close after a failed opening still ends the gesture.
        m_bCapturing = true;
    }
    if (!OpenEditing(event, *pContent))
        return false; // the closing that follows ends the gesture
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
        // m_pString cannot be null here, as m_bCapturing is set only after its null check.
        m_pString->EndCapture();
    }
}

} // namespace Vantry::DataModel::GUIWidgets

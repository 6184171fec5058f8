#pragma once

// The small window in which the user edits a string in place: a titled utility panel without
// minimise and zoom buttons, titled with the string's name, holding one text box that writes
// the string at every keystroke. Its whole life is one edit gesture of the string: begun when
// its window is made and ended, once, when the window closes (Return, Escape, the content
// losing the focus, the window no longer key, or the dialog deleted while open). The dialog
// never deletes itself: when its window stops being the key window it closes the window and
// tells its owner.

#include "Vantry/DataModel/GUIWidgets/CGUISysStringEditBox.h"
#include "Vantry/DataModel/GUIWidgets/FineEditDialogContent.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUISysStringFineEditDialog : public Private::CFineEditDialogBase
{
public:
    // The string (or null: nothing to edit) must outlive the dialog; the box edits it at once.
    explicit CGUISysStringFineEditDialog(Objects::ICaptureString* pString);
    // A window still open is closed first, which ends the gesture.
    ~CGUISysStringFineEditDialog() override;

    CGUISysStringFineEditDialog(const CGUISysStringFineEditDialog&) = delete;
    CGUISysStringFineEditDialog& operator=(const CGUISysStringFineEditDialog&) = delete;

    CGUISysStringEditBox& GetTextBox() { return m_TextBox; }
    // The width of the dialog's own content widget; its height stays.
    void SetEditWidth(int width) { m_Content.SetWidth(width); }

    // IWidgetEventsTarget: the string's gesture begins; false, with no gesture, when the window
    // has no content widget.
    bool OnOpen(const GUI::IWindowCreateEvent& event) override;
    // The string's gesture ends.
    void OnClose(const GUI::IEvent& event) override;

protected:
    GUI::CTextEditBoxBase& GetEditBox() override { return m_TextBox; }

private:
    CGUISysStringEditBox m_TextBox;
    Objects::ICaptureString* m_pString;
    // The gesture this dialog began and has not ended.
    bool m_bCapturing = false;
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// The small window in which the user edits a string in place: a titled utility panel without
// minimise and zoom buttons, titled with the string's name, holding one text box that writes
// the string at every keystroke. Its whole life is one edit gesture of the string: begun when
// its window is made and ended, once, when the window closes (Return, Escape, the content
// losing the focus, the window no longer key, or the dialog deleted while open). The dialog
// never deletes itself: when its window stops being the key window it closes the window and
// tells its owner.

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysStringEditBox.h"
#include "Vantry/DataModel/GUIWidgets/FineEditDialogContent.h"
#include "Vantry/DataModel/GUIWidgets/IGUISysFineEditDialogOwner.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CWindow.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUISysStringFineEditDialog : public GUI::CWindow, public GUI::CWidgetEventsTarget
{
public:
    static constexpr int kContentWidth = 110;

    // The string (or null: nothing to edit) must outlive the dialog; the box edits it at once.
    explicit CGUISysStringFineEditDialog(Objects::ICaptureString* pString);
    // A window still open is closed first, which ends the gesture.
    ~CGUISysStringFineEditDialog() override;

    CGUISysStringFineEditDialog(const CGUISysStringFineEditDialog&) = delete;
    CGUISysStringFineEditDialog& operator=(const CGUISysStringFineEditDialog&) = delete;

    // Told when the window stopped being key and was closed; null: nobody.
    void SetDialogOwner(IGUISysFineEditDialogOwner* pOwner) { m_pOwner = pOwner; }
    CGUISysStringEditBox& GetTextBox() { return m_TextBox; }
    // The width of the dialog's own content widget; its height stays.
    void SetEditWidth(int width) { m_Content.SetWidth(width); }

    // CWindow: a titled utility panel (style 17) whose minimise and zoom buttons are hidden.
    bool CreateNativeWindow(NSWindow* parent) override;
    GUI::IWidgetEventsTarget* GetEventsTarget() override { return static_cast<GUI::CWidgetEventsTarget*>(this); }

    // IWidgetEventsTarget: the string's gesture begins; false, with no gesture, when the window
    // has no content widget.
    bool OnOpen(const GUI::IWindowCreateEvent& event) override;
    // The string's gesture ends.
    void OnClose(const GUI::IEvent& event) override;

private:
    void OnKeyChange();
    void OnCloseCommand() { Close(); }
    // Posted: the focus changes inside the window's own calls, which must not see it closed.
    void OnContentFocusChanged() { GetThreadInvoker().InvokeAsync(&m_CloseCommand, false); }
    void Subscribe(GUI::IWidget& content);
    void Unsubscribe();

    Private::CFineEditContent m_Content;
    CGUISysStringEditBox m_TextBox;
    Core::TCommand<CGUISysStringFineEditDialog> m_KeyChangeCommand;
    Core::TCommand<CGUISysStringFineEditDialog> m_CloseCommand;
    Core::TCommand<CGUISysStringFineEditDialog> m_FocusCloseCommand;
    Objects::ICaptureString* m_pString;
    IGUISysFineEditDialogOwner* m_pOwner = nullptr;
    // The content whose focus closes the window, while subscribed.
    GUI::IWidget* m_pFocusContent = nullptr;
    // The gesture this dialog began and has not ended.
    bool m_bCapturing = false;
};

} // namespace Vantry::DataModel::GUIWidgets

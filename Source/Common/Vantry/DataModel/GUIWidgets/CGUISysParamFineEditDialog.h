#pragma once

// The small window in which the user types an exact value of the param of a knob, pad or text
// control: a titled utility panel without minimise and zoom buttons, titled with the param's
// name, holding one text box 110 pixels wide. Its whole life is one edit gesture of the param:
// begun when its window is made and ended, once, when the window closes (Return, Escape, the
// content losing the focus, the window no longer key, or the dialog deleted while open).
// The dialog never deletes itself: when its window stops being the key window it closes the
// window and tells its owner.

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/IParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTextEditBox.h"
#include "Vantry/DataModel/GUIWidgets/FineEditDialogContent.h"
#include "Vantry/DataModel/GUIWidgets/IGUISysFineEditDialogOwner.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CWindow.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUISysParamFineEditDialog : public GUI::CWindow, public GUI::CWidgetEventsTarget
{
public:
    static constexpr int kContentWidth = 110;

    // The control must outlive the dialog.
    explicit CGUISysParamFineEditDialog(Controls::IParamControl& control);
    // A window still open is closed first, which ends the gesture.
    ~CGUISysParamFineEditDialog() override;

    CGUISysParamFineEditDialog(const CGUISysParamFineEditDialog&) = delete;
    CGUISysParamFineEditDialog& operator=(const CGUISysParamFineEditDialog&) = delete;

    // Told when the window stopped being key and was closed; null: nobody.
    void SetDialogOwner(IGUISysFineEditDialogOwner* pOwner) { m_pOwner = pOwner; }
    CGUISysParamTextEditBox& GetTextBox() { return m_TextBox; }

    // CWindow: a titled utility panel (style 17) whose minimise and zoom buttons are hidden.
    bool CreateNativeWindow(NSWindow* parent) override;
    GUI::IWidgetEventsTarget* GetEventsTarget() override { return static_cast<GUI::CWidgetEventsTarget*>(this); }

    // IWidgetEventsTarget: the box edits the control's param and the gesture begins; false,
    // with the box disconnected and no gesture, when the window has no content widget.
    bool OnOpen(const GUI::IWindowCreateEvent& event) override;
    // The box lets the param go, then the gesture ends.
    void OnClose(const GUI::IEvent& event) override;

private:
    void OnKeyChange();
    void OnCloseCommand() { Close(); }
    // Posted: the focus changes inside the window's own calls, which must not see it closed.
    void OnContentFocusChanged() { GetThreadInvoker().InvokeAsync(&m_CloseCommand, false); }
    void OnParamChange();
    void Subscribe(GUI::IWidget& content);
    void Unsubscribe();

    Private::CFineEditContent m_Content;
    CGUISysParamTextEditBox m_TextBox;
    Core::TCommand<CGUISysParamFineEditDialog> m_KeyChangeCommand;
    Core::TCommand<CGUISysParamFineEditDialog> m_CloseCommand;
    Core::TCommand<CGUISysParamFineEditDialog> m_FocusCloseCommand;
    Core::TCommand<CGUISysParamFineEditDialog> m_ParamChangeCommand;
    Controls::IParamControl& m_Control;
    IGUISysFineEditDialogOwner* m_pOwner = nullptr;
    // The content whose focus closes the window, while subscribed.
    GUI::IWidget* m_pFocusContent = nullptr;
    // The gesture this dialog began and has not ended.
    bool m_bCapturing = false;
};

} // namespace Vantry::DataModel::GUIWidgets

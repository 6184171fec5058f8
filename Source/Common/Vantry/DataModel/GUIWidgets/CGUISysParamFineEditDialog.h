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

namespace Vantry::DataModel::GUIWidgets {

class CGUISysParamFineEditDialog : public Private::CFineEditDialogBase
{
public:
    // The control must outlive the dialog.
    explicit CGUISysParamFineEditDialog(Controls::IParamControl& control);
    // A window still open is closed first, which ends the gesture.
    ~CGUISysParamFineEditDialog() override;

    CGUISysParamFineEditDialog(const CGUISysParamFineEditDialog&) = delete;
    CGUISysParamFineEditDialog& operator=(const CGUISysParamFineEditDialog&) = delete;

    CGUISysParamTextEditBox& GetTextBox() { return m_TextBox; }

    // IWidgetEventsTarget: the box edits the control's param and the gesture begins; false,
    // with the box disconnected and no gesture, when the window has no content widget.
    bool OnOpen(const GUI::IWindowCreateEvent& event) override;
    // The box lets the param go, then the gesture ends.
    void OnClose(const GUI::IEvent& event) override;

protected:
    GUI::CTextEditBoxBase& GetEditBox() override { return m_TextBox; }

private:
    void OnParamChange();

    CGUISysParamTextEditBox m_TextBox;
    Core::TCommand<CGUISysParamFineEditDialog> m_ParamChangeCommand;
    Controls::IParamControl& m_Control;
    // The gesture this dialog began and has not ended.
    bool m_bCapturing = false;
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// What the two fine-edit dialogs share: the plain content widget they give their window, the
// placement of their text box in it, and the window side of the dialog itself.

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/GUIWidgets/IGUISysFineEditDialogOwner.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/GUI/Widgets/CTextEditBoxBase.h"

namespace Vantry::DataModel::GUIWidgets::Private {

class CFineEditContent : public GUI::CWidget
{
public:
    CFineEditContent();
    ~CFineEditContent() override;

    bool CreateNativeView(GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
    // Keeps the height.
    void SetWidth(int width);
};

// The window's content widget. A window without one gets the content given, made in its
// content view; null when that cannot be (no content view).
GUI::IWidget* AttachFineEditContent(GUI::CWindow& window, CFineEditContent& content);

// Makes the box in the content, as wide as the content, whose height becomes the box's, and
// makes it the first responder of the window. The window itself is not made key: it becomes
// key when its opener brings it to the top (a window made key while hidden would stop being
// key as soon as it is ordered out).
bool PlaceFineEditBox(GUI::CWindow& window, GUI::IWidget& content, GUI::CWidget& box);

// The window of a fine-edit dialog: a titled utility panel holding a content widget
// kContentWidth wide, closed by Return in its box, by its content losing the focus (posted) and,
// telling its owner, by no longer being the key window. The dialog gives the text box and
// begins and ends its gesture in OnOpen and OnClose.
class CFineEditDialogBase : public GUI::CWindow, public GUI::CWidgetEventsTarget
{
public:
    static constexpr int kContentWidth = 110;

    CFineEditDialogBase(const CFineEditDialogBase&) = delete;
    CFineEditDialogBase& operator=(const CFineEditDialogBase&) = delete;

    // Told when the window stopped being key and was closed; null: nobody.
    void SetDialogOwner(IGUISysFineEditDialogOwner* pOwner) { m_pOwner = pOwner; }

    // CWindow: a titled utility panel (style 17) whose minimise and zoom buttons are hidden.
    bool CreateNativeWindow(NSWindow* parent) override;
    GUI::IWidgetEventsTarget* GetEventsTarget() override { return static_cast<GUI::CWidgetEventsTarget*>(this); }

protected:
    CFineEditDialogBase();
    ~CFineEditDialogBase() override;

    // The dialog's text box; it lives as long as the dialog's own destructor runs.
    virtual GUI::CTextEditBoxBase& GetEditBox() = 0;

    // The first part of a dialog's destructor, while its box still lives: a window still open
    // is closed (which ends the gesture), posts still pending are dropped, and the dialog
    // stops listening.
    void CloseForDestruction();
    // After the gesture began: closes on Escape, opens the events target and listens to the
    // content, the box and the window; false when the events target refused (the closing that
    // follows ends the gesture).
    bool OpenEditing(const GUI::IWindowCreateEvent& event, GUI::IWidget& content);
    void Unsubscribe();

    CFineEditContent m_Content;

private:
    void OnKeyChange();
    void OnCloseCommand() { Close(); }
    // Posted: the focus changes inside the window's own calls, which must not see it closed.
    void OnContentFocusChanged() { GetThreadInvoker().InvokeAsync(&m_CloseCommand, false); }
    void Subscribe(GUI::IWidget& content);

    Core::TCommand<CFineEditDialogBase> m_KeyChangeCommand;
    Core::TCommand<CFineEditDialogBase> m_CloseCommand;
    Core::TCommand<CFineEditDialogBase> m_FocusCloseCommand;
    IGUISysFineEditDialogOwner* m_pOwner = nullptr;
    // The content whose focus closes the window, while subscribed.
    GUI::IWidget* m_pFocusContent = nullptr;
};

} // namespace Vantry::DataModel::GUIWidgets::Private

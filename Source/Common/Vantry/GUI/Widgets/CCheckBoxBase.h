#pragma once

// The native check box: an NSButton of a run-time class, a switch or, with the push-button
// look, a push-on/push-off button. A click goes to the derived class's handler first.

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/Widgets/IButton.h"
#include "Vantry/GUI/Widgets/NativeControl.h"

namespace Vantry::GUI {

class CCheckBoxBase : public CWidget
{
public:
    CCheckBoxBase();
    ~CCheckBoxBase() override;

    void SetText(const char* text);
    void SetPushButtonLook(bool pushButtonLook);
    bool IsPushButtonLook() const { return m_bPushButtonLook; }
    bool IsChecked() const;
    void SetChecked(bool checked);
    Core::IEventProvider& GetClickEvent() { return m_ClickEvent; }

    virtual IButtonEventsHandler& GetEventsHandler() = 0;

    // CWidget
    bool CreateNativeView(IWidget* pParent) override;
    IMouseTarget* GetMouseTarget() override { return &m_MouseTarget; }

private:
    void ApplyLook();
    void OnAction();

    bool m_bPushButtonLook = false;
    Core::CCharString m_Text;
    Core::CEventProvider m_ClickEvent;
    Core::TCommand<CCheckBoxBase> m_ClickCommand;
    id m_ActionTarget = nil;
    Private::CNativeControlMouseTarget m_MouseTarget;
};

} // namespace Vantry::GUI

#pragma once

// The native push button: an NSButton of a run-time class whose caption, font and default
// mark are kept until the button exists and applied when it is created.

#include <memory>

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/Widgets/IButton.h"
#include "Vantry/GUI/Widgets/NativeControl.h"
#include "Vantry/Graphics/CFont.h"

namespace Vantry::GUI {

class CButton : public CWidget, public virtual IButton
{
public:
    CButton();
    ~CButton() override;

    void SetText(const char* text);
    const char* GetText() const { return m_Text.GetString(); }
    // A copy of the font is kept; null goes back to the system's look.
    void SetFont(const Graphics::CSharedFont* pFont);
    Core::IEventProvider& GetClickEvent() { return m_ClickEvent; }

    // IButton
    void SetDefault(bool isDefault) override;
    void PerformClick() override;
    // The click hook, run before the click event; empty here.
    virtual void OnClicked() {}

    // CWidget
    bool CreateNativeView(IWidget* pParent) override;
    IMouseTarget* GetMouseTarget() override { return &m_MouseTarget; }
    bool IsDefault() const { return m_bDefault; }

private:
    void OnAction();

    Core::CCharString m_Text;
    std::unique_ptr<Graphics::CSharedFont> m_pFont;
    bool m_bDefault = false;
    Core::CEventProvider m_ClickEvent;
    Core::TCommand<CButton> m_ClickCommand;
    id m_ActionTarget = nil;
    Private::CNativeControlMouseTarget m_MouseTarget;
};

} // namespace Vantry::GUI

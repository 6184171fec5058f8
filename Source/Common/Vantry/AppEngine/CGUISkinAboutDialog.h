#pragma once

#include "Vantry/AppEngine/SkinUI/CGUISkinWidget.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/System/CLivenessToken.h"

namespace Vantry::AppEngine {

// The plain content widget of the About window, made in the window's content view.
class CAboutDialogContent : public GUI::CWidget
{
public:
    bool CreateNativeView(GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
};

// The About box of a product that ships an About skin: a closable utility panel whose content
// is the skin, with the product's texts as the defines "SOFTWARE_NAME", "SOFTWARE_VERSION",
// "SOFTWARE_COPYRIGHT" and "SOFTWARE_COMMENT" and the action "CloseWindow". The window takes
// the skin's size and follows it. GUI thread only.
class CGUISkinAboutDialog : public GUI::CWindow, public GUI::CWidgetEventsTarget
{
public:
    CGUISkinAboutDialog(const char* pSkinPath, double zoom);
    ~CGUISkinAboutDialog() override;
    CGUISkinAboutDialog(const CGUISkinAboutDialog&) = delete;
    CGUISkinAboutDialog& operator=(const CGUISkinAboutDialog&) = delete;

    void SetProductInfo(const Audio::DSP::IConstProductInfo& product);
    // A define of the About skin (added or replaced).
    void SetDefine(const char* pName, const char* pText);
    CGUISkinWidget& GetSkinWidget() { return m_SkinWidget; }

    // CWindow
    bool CreateNativeWindow(NSWindow* parent) override;
    GUI::IWidgetEventsTarget* GetEventsTarget() override { return static_cast<GUI::CWidgetEventsTarget*>(this); }
    // CWidgetEventsTarget
    bool OnOpen(const GUI::IWindowCreateEvent& event) override;

private:
    void OnSkinSizeChanged();

    Core::CCharString m_SkinPath;
    double m_Zoom;
    Audio::DSP::CProductInfo m_Product;
    Core::TCommand<CGUISkinAboutDialog> m_SizeFollow;
    CAboutDialogContent m_Content;
    CGUISkinWidget m_SkinWidget{nullptr};
    // Cleared first on destruction: a posted close that arrives later does nothing.
    System::CLivenessToken m_Alive;
};

} // namespace Vantry::AppEngine

#include "Vantry/AppEngine/CGUISkinAboutDialog.h"

#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIFactory.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/System/IThreadInvoker.h"

namespace Vantry::AppEngine {

namespace {

// The posted close of the dialog: owned by the invoker and run only while the dialog lives.
class CAboutClosePost : public virtual Core::ICommand
{
public:
    CAboutClosePost(System::CLivenessToken::CShare alive, GUI::CWindow& window)
        : m_Alive(std::move(alive)), m_Window(window)
    {
    }
    void Execute() override
    {
        // The dialog is destroyed on this same thread, so the answer still holds after the
        // check; closing runs the window's pending posts, so it is not done under the lock.
        if (m_Alive.RunIfAlive([] {}) && m_Window.GetOwnNativeWindow())
            m_Window.Close();
    }

private:
    System::CLivenessToken::CShare m_Alive;
    GUI::CWindow& m_Window;
};

// The skin's "CloseWindow": posts the close, since it runs inside the window's own events.
class CAboutCloseCommand : public virtual Core::ICommand
{
public:
    CAboutCloseCommand(System::CLivenessToken::CShare alive, GUI::CWindow& window)
        : m_Alive(std::move(alive)), m_Window(window)
    {
    }
    // Runs on the GUI thread inside the skin, which the dialog owns; the post is not made under
    // the token's lock, which the invoker's own lock would then follow.
    void Execute() override { m_Window.GetThreadInvoker().InvokeAsync(new CAboutClosePost(m_Alive, m_Window), true); }

private:
    System::CLivenessToken::CShare m_Alive;
    GUI::CWindow& m_Window;
};

} // namespace

CGUISkinAboutDialog::CGUISkinAboutDialog(const char* pSkinPath, double zoom)
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsTarget()),
      m_SkinPath(pSkinPath),
      m_Zoom(zoom),
      m_SizeFollow(this, &CGUISkinAboutDialog::OnSkinSizeChanged)
{
    m_SkinWidget.GetSizeEvent().AddListener(&m_SizeFollow);
}

CGUISkinAboutDialog::~CGUISkinAboutDialog()
{
    m_Alive.Kill();
    m_SkinWidget.GetSizeEvent().RemoveAllListeners(&m_SizeFollow);
    m_SkinWidget.UnloadSkin();
    Close();
    SetContentWidget(nullptr, 0);
}

void CGUISkinAboutDialog::SetProductInfo(const Audio::DSP::IConstProductInfo& product)
{
    m_Product.CopyFrom(product);
}

void CGUISkinAboutDialog::SetDefine(const char* pName, const char* pText)
{
    m_SkinWidget.GetFactory().GetElementsHandler().GetModelFactory().SetDefine(pName, pText);
}

bool CGUISkinAboutDialog::CreateNativeWindow(NSWindow* parent)
{
    // Titled, closable utility panel (style 19) without zoom and miniaturise buttons.
    return CreateClosablePanel(parent);
}

bool CGUISkinAboutDialog::OnOpen(const GUI::IWindowCreateEvent& event)
{
    SetCloseOnEscape(true);
    if (!GUI::CWidgetEventsTarget::OnOpen(event))
        return false;
    Core::CCharString title("About ");
    title.Append(m_Product.GetName());
    SetTitle(title.GetString());
    if (!GetContentWidget())
    {
        NSWindow* native = GetOwnNativeWindow();
        auto* view = native ? static_cast<NSView*>(GUI::ObjCSend<id>(native, sel_registerName("contentView")))
                            : nullptr;
        if (view && m_Content.CreateNativeNSView(view))
            SetContentWidget(&m_Content, 0);
    }
    GUI::IWidget* pContent = GetContentWidget();
    if (!pContent)
        return false;
    m_SkinWidget.UnloadSkin();
    SetDefine("SOFTWARE_NAME", m_Product.GetName());
    SetDefine("SOFTWARE_VERSION", m_Product.GetVersion());
    SetDefine("SOFTWARE_COPYRIGHT", m_Product.GetLegalNotice());
    SetDefine("SOFTWARE_COMMENT", m_Product.GetComment());
    m_SkinWidget.GetSkinData().GetSkinModel().AddAction(
        "CloseWindow", new DataModel::Objects::CAction(new CAboutCloseCommand(m_Alive.GetShare(), *this), true),
        nullptr, 1);
    if (!m_SkinWidget.LoadSkin(m_SkinPath.GetString(), m_Zoom))
        return false;
    return m_SkinWidget.CreateIn(pContent);
}

void CGUISkinAboutDialog::OnSkinSizeChanged()
{
    GUI::IWidget* pContent = GetContentWidget();
    if (!pContent)
        return;
    const Core::C2DSize size = m_SkinWidget.GetSize();
    pContent->SetSize(size);
    if (NSWindow* native = GetOwnNativeWindow())
        GUI::ObjCSend<void, CGSize>(native, sel_registerName("setContentSize:"),
                                    CGSizeMake(size.GetWidth(), size.GetHeight()));
}

} // namespace Vantry::AppEngine

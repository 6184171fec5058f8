/*
 * Shows a plug-in's editor inside a native window. SetEditor lets go of the former editor and
 * creates the window; when the open event arrives, CWindowEvents opens the editor in the content
 * view, fits the content to its size and starts a timer that drives the editor's Idle. Closing
 * closes the editor and stops that timer. The nested event handlers share the window's m_pEditor,
 * which is closed but not deleted here, so its owner must keep it alive until it is detached. Key
 * events can go to a forward widget instead of the usual target.
 */
#include "Vantry/Audio/PluginHost/CPluginEditorWindow.h"

#include "Vantry/GUI/CWidgetAdapter.h"
#include "Vantry/GUI/ObjCMessage.h"

namespace Vantry::Audio::PluginHost {

namespace {

constexpr const char* kLoadingTitle = "Loading...";
constexpr const char* kUnknownPluginName = "Plug-In";

} // namespace

// CPluginEditorWindow

CPluginEditorWindow::CPluginEditorWindow(GUI::IWidget* pForwardWidget)
    : m_SizeListener(this, &CPluginEditorWindow::OnEditorSizeChanged),
      m_WindowEvents(*this, CGenericWindow::GetEventsTarget()),
      m_KeyEvents(*this, CGenericWindow::GetKeyboardTarget(), pForwardWidget)
{
    SetStyleFlags(kStyleFlags);
}

CPluginEditorWindow::~CPluginEditorWindow()
{
    if (m_pEditor)
    {
        // Taken off before Close, so that a size change during closing does not reach a window
        // being destroyed.
        m_pEditor->GetSizeEvent().RemoveAllListeners(&m_SizeListener);
        m_pEditor->Close();
        m_pEditor = nullptr;
    }
    // Done while the window is still whole, since removing the timer asks it for its timer
    // provider; the later call from the destructor of m_WindowEvents then finds no timer.
    m_WindowEvents.RemoveIdleTimer();
}

bool CPluginEditorWindow::SetEditor(Plugin::IPluginEditor* pEditor, const DSP::IConstFilterProductInfo* pInfo,
                                    GUI::IWidget* pParent)
{
    NSWindow* parent = nullptr;
    if (pParent)
    {
        // No parent at all is fine and gives a null native parent. A parent that has no native
        // window yet is refused, but the former editor is let go all the same.
        parent = pParent->GetNativeWindow();
        if (!parent)
        {
            DetachEditor();
            return false;
        }
    }
    return OpenEditor(pEditor, pInfo, parent);
}

bool CPluginEditorWindow::OpenEditor(Plugin::IPluginEditor* pEditor, const DSP::IConstFilterProductInfo* pInfo,
                                     NSWindow* parent)
{
    // Runs before the null test, so passing a null editor detaches the current one and returns
    // false.
    DetachEditor();
    m_pEditor = pEditor;
    if (!m_pEditor)
        return false;
    const bool visible = IsVisible();
    // Hidden while the native window is built; the earlier visibility is put back at the end,
    // whether or not creation worked.
    SetVisible(false);
    m_pEditor->GetSizeEvent().AddListener(&m_SizeListener);
    SetTitle(kLoadingTitle);
    const bool created = CreateNativeWindow(parent);
    m_PluginName = pInfo ? pInfo->GetName() : kUnknownPluginName;
    UpdateTitle();
    SetVisible(visible);
    return created;
}

void CPluginEditorWindow::SetTitlePrefix(const char* prefix)
{
    if (!prefix)
        prefix = "";
    if (m_TitlePrefix == prefix)
        return;
    m_TitlePrefix = prefix;
    UpdateTitle();
}

void CPluginEditorWindow::Close()
{
    // The editor goes first because its view sits in the native window that closes next.
    if (m_pEditor)
        m_pEditor->Close();
    CGenericWindow::Close();
}

void CPluginEditorWindow::OnIdleTimer()
{
    if (m_pEditor)
        m_pEditor->Idle();
}

void CPluginEditorWindow::OnEditorSizeChanged()
{
    ApplyEditorSize();
}

void CPluginEditorWindow::DetachEditor()
{
    if (!m_pEditor)
        return;
    m_pEditor->GetSizeEvent().RemoveAllListeners(&m_SizeListener);
    m_pEditor->Close();
    Close();
    // Cleared last, so the window's Close, and OnClose if it fires, still see the editor. It can
    // therefore get several Close calls for one detach and has to accept them.
    m_pEditor = nullptr;
}

// Null until there is a native window, so callers have to test the result.
GUI::IWidget* CPluginEditorWindow::GetContentWidgetOnDemand()
{
    if (GUI::IWidget* pContent = GetContentWidget())
        return pContent;
    if (!m_NativeWindow)
        return nullptr;
    // The content view's adapter belongs to the view; the window follows its size until the
    // native window closes.
    auto* view = static_cast<NSView*>(GUI::ObjCSend<id>(m_NativeWindow, sel_registerName("contentView")));
    GUI::IWidget* pContent = GUI::GetWidgetForView(view);
    if (pContent && m_ContentWidget.Get() != pContent)
        SetContentWidget(pContent, 0);
    return pContent;
}

void CPluginEditorWindow::ApplyEditorSize()
{
    GUI::IWidget* pContent = GetContentWidgetOnDemand();
    if (pContent && m_pEditor)
        pContent->SetSize(m_pEditor->GetSize());
}

void CPluginEditorWindow::UpdateTitle()
{
    // Nothing is put between the parts: prefix "A: " and name "Plug-In" give "A: Plug-In", so the
    // prefix must bring its own separator.
    Core::CCharString title(m_TitlePrefix);
    title.Append(m_PluginName.GetString());
    SetTitle(title.GetString());
}

// CPluginEditorWindow::CWindowEvents

CPluginEditorWindow::CWindowEvents::CWindowEvents(CPluginEditorWindow& window, GUI::IWidgetEventsTarget* pNext)
    : GUI::CWidgetEventsTarget(pNext), m_Window(window)
{
}

CPluginEditorWindow::CWindowEvents::~CWindowEvents()
{
    RemoveIdleTimer();
}

bool CPluginEditorWindow::CWindowEvents::OnOpen(const GUI::IWindowCreateEvent&)
{
    bool opened = false;
    if (Plugin::IPluginEditor* pEditor = m_Window.m_pEditor)
    {
        GUI::IWidget* pContent = m_Window.GetContentWidgetOnDemand();
        opened = pEditor->Open(pContent ? pContent->GetNativeHandle() : nullptr);
        if (opened && pContent)
            m_Window.ApplyEditorSize();
    }
    // The timer starts even when the editor did not open; OnIdleTimer tests for a missing editor
    // itself.
    m_pIdleTimer = new Core::TCommand<CPluginEditorWindow>(&m_Window, &CPluginEditorWindow::OnIdleTimer);
    m_Window.GetTimerProvider().AddTimer(kIdlePeriodMs, m_pIdleTimer);
    return opened;
}

void CPluginEditorWindow::CWindowEvents::OnClose(const GUI::IEvent&)
{
    if (m_Window.m_pEditor)
        m_Window.m_pEditor->Close();
    RemoveIdleTimer();
}

void CPluginEditorWindow::CWindowEvents::RemoveIdleTimer()
{
    // OnClose and both destructors come here, so a repeated call must do nothing.
    if (!m_pIdleTimer)
        return;
    m_Window.GetTimerProvider().RemoveTimer(m_pIdleTimer, true);
    m_pIdleTimer = nullptr;
}

// CPluginEditorWindow::CWindowKeyEvents

CPluginEditorWindow::CWindowKeyEvents::CWindowKeyEvents(CPluginEditorWindow& window, GUI::IKeyboardTarget* pNext,
                                                        GUI::IWidget* pForwardWidget)
    : GUI::CKeyboardTarget(pNext), m_Window(window), m_pForwardWidget(pForwardWidget)
{
}

void CPluginEditorWindow::CWindowKeyEvents::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (!m_pForwardWidget)
    {
        GUI::CKeyboardTarget::OnKeyDown(event);
        return;
    }
    Forward(event, m_KeyDownNesting);
}

void CPluginEditorWindow::CWindowKeyEvents::OnKeyUp(const GUI::IKeyEvent& event)
{
    if (!m_pForwardWidget)
    {
        GUI::CKeyboardTarget::OnKeyUp(event);
        return;
    }
    Forward(event, m_KeyUpNesting);
}

bool CPluginEditorWindow::CWindowKeyEvents::WantsKey(const GUI::IKeyEvent&)
{
    return m_pForwardWidget != nullptr;
}

// Limits the recursion that arises when the forward widget sends the key back to this window. The
// first call passes with nesting 0 and a call inside it with 1; a third level finds 2 and stops.
// Key-down and key-up count separately, so a key-up handled inside a key-down has its own limit.
void CPluginEditorWindow::CWindowKeyEvents::Forward(const GUI::IKeyEvent& event, std::int32_t& nesting)
{
    if (nesting > 1)
        return;
    ++nesting;
    // The forward widget may delete the window while it handles the key.
    CDestroyWatch watch(m_Window);
    m_pForwardWidget->SendNativeEvent(event.GetNativeEvent().GetNSEvent());
    // The counter is a member of the window's key handler, so after the window's destruction the
    // decrement would write to freed memory.
    if (!watch.IsDestroyed())
        --nesting;
}

} // namespace Vantry::Audio::PluginHost

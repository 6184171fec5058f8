#pragma once

// For tests of hosted plug-in editors as Linux shows them: while it lives the native parents
// are made as on Linux (X11 child windows, not the views themselves); it shows a window whose
// content view takes the editor, on an X server of the test's own once presenting.

#include "AppKit/X11/X11Presenter.h"
#include "Support/AppKitTestSupport.h"
#include "Support/XvfbTestSupport.h"
#include "Vantry/Audio/Plugin/CHostedEditorParent.h"

#include <memory>

namespace HostedEditorOnXTest {

class CEditorHostOnX
{
public:
    CEditorHostOnX() { Vantry::Audio::Plugin::CHostedEditorParent::SetViewsAsParentsForTesting(false); }
    ~CEditorHostOnX()
    {
        Close();
        Vantry::Audio::Plugin::CHostedEditorParent::SetViewsAsParentsForTesting(true);
    }
    CEditorHostOnX(const CEditorHostOnX&) = delete;
    CEditorHostOnX& operator=(const CEditorHostOnX&) = delete;

    // The windows are shown on the server from now on; false when it could not be started.
    bool Present()
    {
        if (!xvfb.IsRunning())
            return false;
        m_pPresenter = std::make_unique<XvfbTest::CPresenterOnServer>(xvfb);
        return true;
    }
    // The content view of a new window, shown.
    NSView* ShownContent()
    {
        m_window = AppKitTest::NewWindow(CGRectMake(100, 100, 200, 150));
        AppKitTest::Msg(m_window, "makeKeyAndOrderFront:", nil);
        return reinterpret_cast<NSView*>(AppKitTest::Msg<id>(m_window, "contentView"));
    }
    NSWindow* Window() const { return static_cast<NSWindow*>(m_window); }
    // Returns once the server has handled what the presenter sent.
    static void Sync() { XSync(static_cast<Display*>(PlatformImpl::X11::PresenterDisplay()), False); }
    // Closes the window and stops presenting.
    void Close()
    {
        if (m_window)
            AppKitTest::Msg(m_window, "close");
        m_window = nil;
        m_pPresenter.reset();
    }

    XvfbTest::CXvfb xvfb{1280, 1024};

private:
    std::unique_ptr<XvfbTest::CPresenterOnServer> m_pPresenter;
    id m_window = nil;
};

} // namespace HostedEditorOnXTest

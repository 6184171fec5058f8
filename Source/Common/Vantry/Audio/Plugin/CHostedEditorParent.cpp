/*
 * Supplies the native handle for a plug-in's editor by one of two routes. Where views serve as
 * parents, Attach passes the view through and creates nothing; otherwise it makes an X11 child
 * window that this object resizes and destroys. m_Window is non-zero only on the second route, and
 * Resize and Detach test it so that a passed-through view is left alone.
 */
#include "Vantry/Audio/Plugin/CHostedEditorParent.h"

#if defined(__linux__)
#include <AppKit/NSViewX11.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace Vantry::Audio::Plugin {

namespace {

// Attach and PlatformType both read this flag and must see the same setting to agree.
std::atomic<bool> s_ViewsAsParents{false};

int ClampSide(int side)
{
    return std::clamp(side, 0, CHostedEditorParent::kMaxSide);
}

bool ViewsAsParents()
{
#if defined(__linux__)
    return s_ViewsAsParents.load(std::memory_order_relaxed);
#else
    return true;
#endif
}

} // namespace

bool CHostedEditorParent::Attach(NSView* pView, const Core::C2DSize& size)
{
    // A repeated call replaces the earlier parent, and a null view leaves none.
    Detach();
    if (pView == nullptr)
        return false;
    if (ViewsAsParents())
    {
        m_pParent = pView;
        return true;
    }
#if defined(__linux__)
    const Core::C2DSize clamped = Clamp(size);
    // X11 rejects zero-sized windows, while Clamp allows 0: a size of 0 x 10000 becomes 1 x 8192.
    m_Window = NSViewX11CreateChildWindow(pView, std::max(1, clamped.GetWidth()), std::max(1, clamped.GetHeight()));
    m_pParent = m_Window ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(m_Window)) : nullptr;
#endif
    return m_pParent != nullptr;
}

void CHostedEditorParent::Resize(const Core::C2DSize& size)
{
#if defined(__linux__)
    if (m_Window)
    {
        const Core::C2DSize clamped = Clamp(size);
        NSViewX11ResizeChildWindow(m_Window, std::max(1, clamped.GetWidth()), std::max(1, clamped.GetHeight()));
    }
#else
    (void)size;
#endif
}

void CHostedEditorParent::Detach()
{
#if defined(__linux__)
    if (m_Window)
        NSViewX11DestroyChildWindow(m_Window);
#endif
    m_Window = 0;
    m_pParent = nullptr;
}

const char* CHostedEditorParent::PlatformType()
{
    return ViewsAsParents() ? "NSView" : "X11EmbedWindowID";
}

Core::C2DSize CHostedEditorParent::Clamp(const Core::C2DSize& size)
{
    return Core::C2DSize(ClampSide(size.GetWidth()), ClampSide(size.GetHeight()));
}

void CHostedEditorParent::SetViewsAsParentsForTesting(bool views)
{
    s_ViewsAsParents.store(views, std::memory_order_relaxed);
}

} // namespace Vantry::Audio::Plugin

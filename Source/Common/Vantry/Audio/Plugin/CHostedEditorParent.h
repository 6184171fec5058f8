#pragma once

#include "Vantry/Core/C2DSize.h"

#include <AppKit/NSView.h>

namespace Vantry::Audio::Plugin {

// The native parent a hosted plug-in's editor is opened in, inside a view of ours. On macOS the
// view itself. On Linux the plug-in takes an X11 window: a child window of the view's window,
// made only while an X display shows the windows (VANTRY_PRESENTER=x11); headless there is
// none, and no editor of another toolkit can open. GUI thread only.
class CHostedEditorParent
{
public:
    // The size a plug-in's editor may take on either side; larger sizes are clamped.
    static constexpr int kMaxSide = 8192;

    CHostedEditorParent() = default;
    ~CHostedEditorParent() { Detach(); }
    CHostedEditorParent(const CHostedEditorParent&) = delete;
    CHostedEditorParent& operator=(const CHostedEditorParent&) = delete;

    // Makes the parent in the view at the size (at least 1 x 1); false when none can be made.
    bool Attach(NSView* pView, const Core::C2DSize& size);
    // Follows the editor's size.
    void Resize(const Core::C2DSize& size);
    // Destroys what Attach made.
    void Detach();
    bool IsAttached() const { return m_pParent != nullptr; }
    // What the plug-in is handed: the view, or the X window id as a pointer.
    void* Get() const { return m_pParent; }
    // The platform type a VST3 view is attached with here ("NSView" or "X11EmbedWindowID").
    static const char* PlatformType();

    // The size clamped to 0 ... kMaxSide on either side.
    static Core::C2DSize Clamp(const Core::C2DSize& size);

    // Tests of the adapters' protocol without an X display: parents are the views themselves,
    // as on macOS.
    static void SetViewsAsParentsForTesting(bool views);

private:
    void* m_pParent = nullptr;
    unsigned long m_Window = 0;
};

} // namespace Vantry::Audio::Plugin

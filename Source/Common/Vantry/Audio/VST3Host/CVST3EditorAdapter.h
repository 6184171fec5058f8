#pragma once

#include "Vantry/Audio/Plugin/CHostedEditorParent.h"
#include "Vantry/Audio/Plugin/CPluginEditor.h"
#include "Vantry/Audio/VST3Host/VST3FUnknown.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Core/CEventProvider.h"

#include <VST3/VST3Base.h>

namespace Vantry::Audio::VST3Host {

// The editor of a hosted VST3 plug-in: its view, attached to a native parent made in a view of
// ours (an "NSView" on macOS, an "X11EmbedWindowID" child window on Linux), and the view's
// frame, through which the plug-in asks for another size and, on Linux, for the host's run
// loop. The size follows the view and the plug-in's requests (clamped to the parent's largest
// size); the editor window follows the size event.
// Reference counted: the host keeps one reference, the view may keep others; the last
// release deletes the adapter. Used on the GUI thread.
class CVST3EditorAdapter : public virtual Plugin::IPluginEditor, public Steinberg::IPlugFrame, public VST3FUnknown
{
public:
    // Takes one reference on the view (which may be null) and becomes its frame.
    explicit CVST3EditorAdapter(Steinberg::IPlugView* pView);
    CVST3EditorAdapter(const CVST3EditorAdapter&) = delete;
    CVST3EditorAdapter& operator=(const CVST3EditorAdapter&) = delete;

    Core::C2DSize GetSize() const override { return m_Size; }
    Core::IEventProvider& GetSizeEvent() const override { return m_SizeEvent; }
    // Detaches the view first.
    ~CVST3EditorAdapter() override;
    // Closes the view if open, then attaches it to a native parent made in the view; true when
    // it attached. False without a view, without a parent, when the view does not
    // take the platform's parent type, when no native parent can be made (on Linux: no X
    // display shows the windows), or when the view did not attach.
    bool Open(NSView* pParentView) override;
    // Removes an attached view; the size becomes 0 x 0.
    void Close() override;
    // Zooming is not supported: nothing changes.
    void SetScaleFactor(double scale) override;
    // Nothing to do.
    void Idle() override;

    // IPlugFrame and FUnknown; Linux::IRunLoop is answered with the host's run loop.
    Steinberg::tresult queryInterface(const Steinberg::TUID interfaceId, void** obj) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;
    // The view's new size; kInvalidArgument without a rectangle or for another view. The
    // view's onSize is not called: the window resizes itself around the view.
    Steinberg::tresult resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // Closes the view and lets it go (before the plug-in is terminated).
    void DetachView();

private:
    // The size of the rectangle, each side at least 0; raises the size event on a change.
    void SetSize(const Steinberg::ViewRect& rect);
    void SetSize(const Core::C2DSize& size);
    // Reads the view's size; a failing getSize leaves the size as it is.
    void ReadViewSize();

    Steinberg::IPlugView* m_pView = nullptr;
    Core::C2DSize m_Size;
    mutable Core::CEventProvider m_SizeEvent;
    NSView* m_pParent = nullptr;
    Plugin::CHostedEditorParent m_NativeParent;
};

} // namespace Vantry::Audio::VST3Host

#pragma once

#include "Vantry/Audio/Plugin/CHostedEditorParent.h"
#include "Vantry/Audio/Plugin/CPluginEditor.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/GUI/COSXThreadInvoker.h"

#include <VST2/VST2.h>

#include <atomic>

namespace Vantry::Audio::VSTHost {

// The editor of a hosted VST 2 plug-in, over its editor opcodes: opened in a native parent
// made in a view of ours (an X11 child window on Linux), idled by the editor window's timer,
// and sized from the plug-in's rectangle (clamped to the parent's largest size). Until the
// plug-in shows that it reports its size itself (audioMasterCanDo "sizeWindow", or
// audioMasterSizeWindow), every idle call reads the rectangle again.
//
// The editor operations run on the main (GUI) thread. The host callback reaches
// SetPluginReportsSize and SetSize on whatever thread the plug-in calls it from: a size given
// off the main thread is posted to the main thread and applied there, so the size and its
// event only ever change on the main thread.
class CVSTEditorAdapter : public virtual Plugin::IPluginEditor
{
public:
    // The effect is not owned; it outlives the editor.
    explicit CVSTEditorAdapter(AEffect* pEffect);
    CVSTEditorAdapter(const CVSTEditorAdapter&) = delete;
    CVSTEditorAdapter& operator=(const CVSTEditorAdapter&) = delete;

    Core::C2DSize GetSize() const override { return m_Size; }
    Core::IEventProvider& GetSizeEvent() const override { return m_SizeEvent; }
    // Closes the editor first.
    ~CVSTEditorAdapter() override;
    // Closes an open editor, then opens it in a native parent made in the view (effEditOpen)
    // and reads its size before and after. False, with nothing left open, when no native
    // parent can be made (on Linux: no X display shows the windows; then no editor opcode is
    // sent) or when the plug-in made no view (no rectangle, or an empty one, once open).
    bool Open(NSView* pParentView) override;
    // effEditClose when open; the size becomes 0 x 0.
    void Close() override;
    // The host cannot zoom the editor: nothing changes.
    void SetScaleFactor(double scale) override;
    // effIdle, effEditIdle, and the rectangle read again while polling.
    void Idle() override;

    // Stores the size and fires the size event when it changed; off the main thread the
    // change is posted to the main thread.
    void SetSize(const Core::C2DSize& size);
    // Whether the plug-in reports its size itself: polling stops while it does.
    void SetPluginReportsSize(bool reports);
    bool IsPolling() const { return m_Polling.load(std::memory_order_acquire); }

private:
    std::intptr_t Dispatch(std::int32_t opcode, void* ptr = nullptr) const;
    // effEditGetRect; a rectangle the plug-in leaves null keeps the size.
    void ReadRect();
    void ApplySize(const Core::C2DSize& size);

    AEffect* m_pEffect;
    std::atomic<bool> m_Polling{true};
    mutable Core::CEventProvider m_SizeEvent;
    Core::C2DSize m_Size;
    NSView* m_pParent = nullptr;
    Plugin::CHostedEditorParent m_NativeParent;
    // Posts sizes to the main thread; dropped with the editor.
    GUI::COSXThreadInvoker m_MainThreadInvoker;
};

} // namespace Vantry::Audio::VSTHost

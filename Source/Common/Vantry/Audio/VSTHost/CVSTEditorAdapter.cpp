#include "Vantry/Audio/VSTHost/CVSTEditorAdapter.h"

#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/ObjCMessage.h"

namespace Vantry::Audio::VSTHost {

namespace {

NSThread* MainThread()
{
    return GUI::ObjCSendClass<NSThread*>(objc_getClass("NSThread"), sel_registerName("mainThread"));
}

// A size for the editor, applied on the main thread.
class CApplySizeCommand : public Core::ICommand
{
public:
    CApplySizeCommand(CVSTEditorAdapter& editor, const Core::C2DSize& size) : m_Editor(editor), m_Size(size) {}
    void Execute() override { m_Editor.SetSize(m_Size); }

private:
    CVSTEditorAdapter& m_Editor;
    Core::C2DSize m_Size;
};

} // namespace

CVSTEditorAdapter::CVSTEditorAdapter(AEffect* pEffect)
    : m_pEffect(pEffect)
    , m_MainThreadInvoker(MainThread())
{
}

CVSTEditorAdapter::~CVSTEditorAdapter()
{
    Close();
    m_MainThreadInvoker.ClearPending();
}

std::intptr_t CVSTEditorAdapter::Dispatch(std::int32_t opcode, void* ptr) const
{
    return m_pEffect->dispatcher(m_pEffect, opcode, 0, 0, ptr, 0.0f);
}

bool CVSTEditorAdapter::Open(NSView* pParentView)
{
    GUI::Private::CAutoreleasePoolGuard pool;
    Close();
    // Some plug-ins cannot answer even the rectangle without a display: nothing is asked of the
    // plug-in until its native parent exists (made at the smallest size, resized by the read).
    if (!m_NativeParent.Attach(pParentView, m_Size))
        return false;
    ReadRect();
    m_pParent = pParentView;
    Dispatch(effEditOpen, m_NativeParent.Get());
    // The plug-in may choose its size while opening.
    ReadRect();
    if (m_Size.GetWidth() <= 0 || m_Size.GetHeight() <= 0)
    {
        Close();
        return false;
    }
    return true;
}

void CVSTEditorAdapter::Close()
{
    GUI::Private::CAutoreleasePoolGuard pool;
    if (m_pParent != nullptr)
    {
        Dispatch(effEditClose);
        m_pParent = nullptr;
    }
    m_NativeParent.Detach();
    // Sizes still on their way belong to the view that is gone.
    m_MainThreadInvoker.ClearPending();
    ApplySize(Core::C2DSize(0, 0));
}

void CVSTEditorAdapter::SetScaleFactor(double) {}

void CVSTEditorAdapter::Idle()
{
    Dispatch(effIdle);
    Dispatch(effEditIdle);
    if (IsPolling())
        ReadRect();
}

void CVSTEditorAdapter::SetSize(const Core::C2DSize& size)
{
    if (m_MainThreadInvoker.IsInvokerThread())
        ApplySize(size);
    else
        m_MainThreadInvoker.InvokeAsync(new CApplySizeCommand(*this, size), true);
}

void CVSTEditorAdapter::SetPluginReportsSize(bool reports)
{
    m_Polling.store(!reports, std::memory_order_release);
}

void CVSTEditorAdapter::ReadRect()
{
    ERect* pRect = nullptr;
    Dispatch(effEditGetRect, &pRect);
    if (pRect != nullptr)
        ApplySize(Core::C2DSize(pRect->right - pRect->left, pRect->bottom - pRect->top));
}

void CVSTEditorAdapter::ApplySize(const Core::C2DSize& size)
{
    const Core::C2DSize clamped = Plugin::CHostedEditorParent::Clamp(size);
    if (clamped == m_Size)
        return;
    m_Size = clamped;
    m_NativeParent.Resize(m_Size);
    m_SizeEvent.Notify();
}

} // namespace Vantry::Audio::VSTHost

/*
 * Hosts the view of a VST3 plug-in inside a native parent and keeps one clamped size for both.
 * Open makes the parent, attaches the view and reads its size; Close undoes this in reverse, and
 * DetachView also gives up the reference on the view. Sizes from the view, from resizeView and
 * from Close all pass through SetSize, which updates the parent and raises the size event. After
 * DetachView the adapter stays usable as an object, but Open returns false.
 */
#include "Vantry/Audio/VST3Host/CVST3EditorAdapter.h"

#include "Vantry/Audio/VST3Host/CVST3RunLoop.h"

#include <algorithm>
#include <limits>

namespace Vantry::Audio::VST3Host {

using namespace Steinberg;

namespace {

// right - left (or bottom - top) without overflow, 0 when negative.
int SideLength(int32 from, int32 to)
{
    // Widened to 64 bits before subtracting: from -2000000000 to 2000000000 gives 4000000000,
    // clamped to 2147483647, while from 10 to 4 gives -6 and so 0.
    const int64 length = static_cast<int64>(to) - static_cast<int64>(from);
    return static_cast<int>(std::clamp<int64>(length, 0, std::numeric_limits<int32>::max()));
}

} // namespace

CVST3EditorAdapter::CVST3EditorAdapter(IPlugView* pView) : m_pView(pView)
{
    if (m_pView == nullptr)
        return;
    m_pView->addRef();
    m_pView->setFrame(this);
}

CVST3EditorAdapter::~CVST3EditorAdapter()
{
    // DetachView clears m_pView, so an earlier explicit call leaves nothing to release twice here.
    if (m_pView != nullptr)
        DetachView();
}

bool CVST3EditorAdapter::Open(NSView* pParentView)
{
    const char* type = Plugin::CHostedEditorParent::PlatformType();
    // Tested before Close, so a refused Open leaves a view that is already open as it was.
    if (m_pView == nullptr || pParentView == nullptr || m_pView->isPlatformTypeSupported(type) != kResultTrue)
        return false;
    Close();
    // Close has set the size to 0 x 0; the view's own size is needed before the native parent is
    // made with it.
    ReadViewSize();
    if (!m_NativeParent.Attach(pParentView, m_Size))
    {
        // Closed: no size.
        SetSize(Core::C2DSize(0, 0));
        return false;
    }
    // A non-null m_pParent is the mark that the view is owed a removed() call; Close tests it for
    // that.
    m_pParent = pParentView;
    const bool attached = m_pView->attached(m_NativeParent.Get(), type) == kResultOk;
    // A view that did not attach must not be told it was removed.
    if (!attached)
    {
        m_pParent = nullptr;
        m_NativeParent.Detach();
    }
    // A view may settle on another size while attaching; the event is raised again if it did.
    ReadViewSize();
    return attached;
}

void CVST3EditorAdapter::Close()
{
    if (m_pParent != nullptr && m_pView != nullptr)
    {
        // The view is told while its native parent still exists; clearing the mark keeps a second
        // Close from calling removed() again.
        m_pView->removed();
        m_pParent = nullptr;
    }
    m_NativeParent.Detach();
    SetSize(Core::C2DSize(0, 0));
}

void CVST3EditorAdapter::SetScaleFactor(double) {}

void CVST3EditorAdapter::Idle() {}

tresult CVST3EditorAdapter::queryInterface(const TUID interfaceId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    // The run loop branch returns before the addRef below, so it takes no reference on this
    // adapter.
    if (iidEqual(interfaceId, IPlugFrame::iid))
        *obj = static_cast<IPlugFrame*>(this);
    else if (iidEqual(interfaceId, FUnknown::iid))
        *obj = static_cast<FUnknown*>(static_cast<VST3FUnknown*>(this));
    else if (iidEqual(interfaceId, Linux::IRunLoop::iid))
        return CVST3RunLoop::Get().queryInterface(interfaceId, obj);
    if (*obj == nullptr)
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 CVST3EditorAdapter::addRef()
{
    return VST3FUnknown::addRef();
}

uint32 CVST3EditorAdapter::release()
{
    return VST3FUnknown::release();
}

tresult CVST3EditorAdapter::resizeView(IPlugView* view, ViewRect* newSize)
{
    // Once DetachView has cleared m_pView, no view matches, so late requests are refused.
    if (newSize == nullptr || view == nullptr || view != m_pView)
        return kInvalidArgument;
    SetSize(*newSize);
    return kResultOk;
}

void CVST3EditorAdapter::DetachView()
{
    Close();
    if (m_pView != nullptr)
    {
        m_pView->release();
        m_pView = nullptr;
    }
}

void CVST3EditorAdapter::SetSize(const ViewRect& rect)
{
    SetSize(Core::C2DSize(SideLength(rect.left, rect.right), SideLength(rect.top, rect.bottom)));
}

void CVST3EditorAdapter::SetSize(const Core::C2DSize& size)
{
    // Compared after clamping: a request above the largest size raises no event when the size is
    // already at that limit.
    const Core::C2DSize clamped = Plugin::CHostedEditorParent::Clamp(size);
    if (clamped.GetWidth() == m_Size.GetWidth() && clamped.GetHeight() == m_Size.GetHeight())
        return;
    m_Size = clamped;
    // The member and the native parent are updated before the event, so a listener that calls
    // GetSize reads the new size.
    m_NativeParent.Resize(m_Size);
    m_SizeEvent.Notify();
}

// Needs a view; Open has checked m_pView before calling it.
void CVST3EditorAdapter::ReadViewSize()
{
    ViewRect rect{};
    if (m_pView->getSize(&rect) == kResultOk)
        SetSize(rect);
}

} // namespace Vantry::Audio::VST3Host

/*
 * Hosts a tree of light widgets inside one native widget. Mouse, key, focus and drag calls arrive
 * at the adapter's targets, which pick the light widget concerned, by a walk from the top-most
 * child down or from stored focus, capture or hover, and pass the call on. The input manager holds
 * focus and capture and the mouse target holds hover, as plain pointers into the tree. Because
 * handlers may change the tree, a widget's removal has to be reported to OnWidgetRemoved, which
 * clears those pointers and marks the watches that handlers' callers consult.
 */
#include "Vantry/GUI/CLightWidgetAdapter.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "Vantry/Containers/TStdConstValueIterator.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/GUI/COSXGUIEvents.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/NativeViewOperations.h"

namespace Vantry::GUI {

namespace {

// a - b, saturated to the int range.
Core::C2DPoint Minus(const Core::C2DPoint& a, const Core::C2DPoint& b)
{
    // The subtraction runs in long long because int overflow is undefined: 2147483647 - (-1) gives
    // 2147483648 there and is clamped back to 2147483647.
    auto difference = [](int x, int y) {
        return static_cast<int>(std::clamp(static_cast<long long>(x) - y, static_cast<long long>(INT_MIN),
                                           static_cast<long long>(INT_MAX)));
    };
    return Core::C2DPoint(difference(a.GetX(), b.GetX()), difference(a.GetY(), b.GetY()));
}

// The point lies in the child's rectangle: left <= x < left + width, likewise for y.
bool IsInsideChild(const ILightWidget& child, const Core::C2DPoint& point)
{
    const Core::C2DPoint position = child.GetPosition();
    const Core::C2DSize size = child.GetSize();
    // Widened for the same reason as in Minus. The right and bottom edges are outside: a child at
    // x = 10 with width 20 holds 10 to 29, since 30 gives dx = 20. A child of zero width or height
    // holds no point.
    const long long dx = static_cast<long long>(point.GetX()) - position.GetX();
    const long long dy = static_cast<long long>(point.GetY()) - position.GetY();
    return dx >= 0 && dx < size.GetWidth() && dy >= 0 && dy < size.GetHeight();
}

// Asks the function for each child from the top-most down until it answers true; walks a light
// widget's own list so that the walk allocates nothing.
template <class F>
bool AnyChildFromTop(ILightWidget& widget, F function)
{
    if (const auto* pLight = dynamic_cast<const CLightWidget*>(&widget))
    {
        const CLightWidget::ChildList& children = pLight->GetChildList();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (function(*(*it)->Get()))
                return true;
        return false;
    }
    // The iterator is owned and freed here; a null one counts as having no children.
    std::unique_ptr<Containers::I2WaysIterator<ILightWidget>> pChildren(widget.GetChildren());
    if (!pChildren)
        return false;
    // Backwards, as in the loop above, because later children lie on top of earlier ones.
    for (pChildren->Last(); !pChildren->IsEnd(); pChildren->Previous())
        if (function(*pChildren->GetValue()))
            return true;
    return false;
}

// The walk below a shown widget: the top-most shown child holding the point first, then the
// widget itself when the test accepts it.
template <class Accept>
ILightWidget* FindShownAt(ILightWidget& widget, const Core::C2DPoint& point, Accept accept)
{
    ILightWidget* pFound = nullptr;
    // The walk stops at the first child whose subtree yields a widget. A child that holds the
    // point but accepts nothing does not block the siblings beneath it.
    AnyChildFromTop(widget, [&](ILightWidget& child) {
        // The point goes down in the child's coordinates: (50, 40) with a child at (30, 10)
        // becomes (20, 30). A subtree is entered only through its parent's rectangle, so a
        // grandchild reaching outside its parent is not found there.
        if (child.IsVisible() && IsInsideChild(child, point))
            pFound = FindShownAt(child, Minus(point, child.GetPosition()), accept);
        return pFound != nullptr;
    });
    if (pFound)
        return pFound;
    // Tested after the children, so a parent gets only the points that none of them took.
    return accept(widget, point) ? &widget : nullptr;
}

template <class Accept>
ILightWidget* FindAt(ILightWidget* pWidget, const Core::C2DPoint& point, Accept accept)
{
    // The point is taken to be in this widget's own coordinates already. Its rectangle is not
    // checked here; only the children's are, further down.
    if (!pWidget || !pWidget->IsShown())
        return nullptr;
    return FindShownAt(*pWidget, point, accept);
}

// The widget and its drag source (or drop target) under the point.
template <class T>
struct SWidgetPart
{
    ILightWidget* pWidget = nullptr;
    T* pPart = nullptr;
};

// Uses the accepting test to record the part as a side effect, so the widget returned by FindAt is
// not needed. A widget without a part at the point lets the search go on to its lower siblings and
// then its parent.
template <class T>
SWidgetPart<T> FindPartAt(ILightWidget* pRoot, const Core::C2DPoint& point,
                          T* (ILightWidget::*partAt)(const Core::C2DPoint&))
{
    SWidgetPart<T> found;
    FindAt(pRoot, point, [&](ILightWidget& widget, const Core::C2DPoint& inWidget) {
        // A disabled widget offers no part itself, but its children have been asked before it.
        if (!widget.IsEnabled())
            return false;
        found.pPart = (widget.*partAt)(inWidget);
        // Both pointers are set or both are null; callers rely on this when they test only one of
        // them.
        found.pWidget = found.pPart ? &widget : nullptr;
        return found.pPart != nullptr;
    });
    return found;
}

// A mouse event in the widget's own coordinates.
class CWidgetMouseEvent : public CTranslatedMouseEvent
{
public:
    CWidgetMouseEvent(const IMouseEvent& event, const ILightWidget& widget) : CTranslatedMouseEvent(event)
    {
        // The offset is the negated absolute position: a widget at (30, 10) gets (-30, -10), so
        // that an event at (50, 40) reads as (20, 30).
        SetOffset(Minus(Core::C2DPoint(), widget.GetAbsolutePosition()));
    }
};

// Asks this one widget alone, without regard to others lying over it. Used for the captured
// widget, which may no longer be the one a search would find.
bool HitsTranslated(ILightWidget& widget, const IMouseEvent& event)
{
    return widget.HitTest(CWidgetMouseEvent(event, widget).GetPosition());
}

} // namespace

// Finds the receiver of a mouse event. A widget that is disabled, insensitive or fails its own hit
// test lets the point through to what lies beneath it.
ILightWidget* FindLightWidgetAt(ILightWidget* pWidget, const Core::C2DPoint& point)
{
    return FindAt(pWidget, point, [](ILightWidget& widget, const Core::C2DPoint& inWidget) {
        return widget.IsEnabled() && widget.IsMouseSensitive() && widget.HitTest(inWidget);
    });
}

// With the extra test for focus, a point on a non-focusable child can yield its focusable parent,
// which is how a press on the child moves focus to the parent.
ILightWidget* FindFocusableWidgetAt(ILightWidget* pWidget, const Core::C2DPoint& point)
{
    return FindAt(pWidget, point, [](ILightWidget& widget, const Core::C2DPoint& inWidget) {
        return widget.IsEnabled() && widget.IsMouseSensitive() && widget.IsFocusable() && widget.HitTest(inWidget);
    });
}

// A hidden widget rules out its whole subtree, while a disabled or insensitive one still has its
// children examined. Stops at the first match.
bool HasMouseSensitiveWidget(ILightWidget* pWidget)
{
    if (!pWidget || !pWidget->IsShown())
        return false;
    if (pWidget->IsEnabled() && pWidget->IsMouseSensitive())
        return true;
    return AnyChildFromTop(*pWidget, [](ILightWidget& child) { return HasMouseSensitiveWidget(&child); });
}

} // namespace Vantry::GUI

using namespace Vantry;
using namespace Vantry::GUI;

// CLightWidgetAdapterDragSource

Containers::IConstValueIterator<const char*>* CLightWidgetAdapterDragSource::GetFormats() const
{
    // Null as long as no drag has been begun, or once its widget is gone.
    return m_pCurrentSource ? m_pCurrentSource->GetFormats() : nullptr;
}

bool CLightWidgetAdapterDragSource::SaveDataForType(System::IClipboard& clipboard, const char* format) const
{
    return m_pCurrentSource && m_pCurrentSource->SaveDataForType(clipboard, format);
}

// Searches the tree anew and leaves the source of a running drag untouched.
bool CLightWidgetAdapterDragSource::HitTest(const Core::C2DPoint& point) const
{
    return FindPartAt(m_pRoot, point, &ILightWidget::GetDragSourceAt).pPart != nullptr;
}

Graphics::I2DGraphics* CLightWidgetAdapterDragSource::GetDragImage() const
{
    return m_pCurrentSource ? m_pCurrentSource->GetDragImage() : nullptr;
}

// Adds the source's own offset to its widget's position in the adapter: a widget at (30, 10) and
// an offset of (5, -2) give (35, 8). Without a current drag the result is a default point.
Core::C2DPoint CLightWidgetAdapterDragSource::GetDragImageOffset() const
{
    Core::C2DPoint offset;
    if (m_pCurrentWidget)
        offset = m_pCurrentWidget->GetAbsolutePosition();
    if (m_pCurrentSource)
    {
        const Core::C2DPoint own = m_pCurrentSource->GetDragImageOffset();
        offset = Core::C2DPoint(offset.GetX() + own.GetX(), offset.GetY() + own.GetY());
    }
    return offset;
}

bool CLightWidgetAdapterDragSource::HasFormat(const char* format) const
{
    return m_pCurrentSource && m_pCurrentSource->HasFormat(format);
}

// Fixes the source for the whole drag: data, image and operation calls go to it until EndDrag or
// the widget's removal clears it, wherever the pointer moves. Returns 0 when no enabled widget
// offers a source at the point.
int CLightWidgetAdapterDragSource::BeginDrag(const IMouseEvent& event)
{
    const auto found = FindPartAt(m_pRoot, event.GetPosition(), &ILightWidget::GetDragSourceAt);
    m_pCurrentWidget = found.pWidget;
    m_pCurrentSource = found.pPart;
    if (!m_pCurrentWidget || !m_pCurrentSource)
        return 0;
    return m_pCurrentSource->BeginDrag(CWidgetMouseEvent(event, *m_pCurrentWidget));
}

void CLightWidgetAdapterDragSource::SetOperation(DragDropOperation operation)
{
    if (m_pCurrentSource)
        m_pCurrentSource->SetOperation(operation);
}

void CLightWidgetAdapterDragSource::EndDrag(DragDropOperation operation)
{
    if (m_pCurrentSource)
        m_pCurrentSource->EndDrag(operation);
    // Cleared only after the source has been told, since the call above needs the pointer.
    m_pCurrentSource = nullptr;
    m_pCurrentWidget = nullptr;
}

// The source was obtained from the widget, so both pointers are dropped together. Later calls then
// behave as if no drag had begun, and the source gets no EndDrag.
void CLightWidgetAdapterDragSource::OnWidgetRemoved(ILightWidget* pWidget)
{
    if (pWidget != m_pCurrentWidget)
        return;
    m_pCurrentWidget = nullptr;
    m_pCurrentSource = nullptr;
}

namespace Vantry::GUI {

// CLightWidgetAdapterDropTarget

bool CLightWidgetAdapterDropTarget::HitTest(const Core::C2DPoint& point) const
{
    return Lookup(point, false).pTarget != nullptr;
}

Containers::IConstValueIterator<const char*>* CLightWidgetAdapterDropTarget::BuildSupportedTypesIterator() const
{
    // Each call makes a new iterator, which is given the address of m_Formats and not a copy of
    // it.
    return new Containers::TStdConstValueIterator<const char*, std::map<Core::CCharString, int>>(&m_Formats);
}

DragDropOperation CLightWidgetAdapterDropTarget::OnDragEnter(System::IClipboard& clipboard, const IMouseEvent& event,
                                                             int allowed)
{
    // From here until Clear, Lookup may reuse its last hit.
    m_bDragging = true;
    // A forced search, so that a hit left from before this drag is not used.
    const SFound found = Lookup(event.GetPosition(), true);
    m_pCurrentTarget = found.pTarget;
    m_pCurrentWidget = found.pWidget;
    if (!m_pCurrentTarget)
        return DragDropOperationNone;
    return m_pCurrentTarget->OnDragEnter(clipboard, CWidgetMouseEvent(event, *m_pCurrentWidget), allowed);
}

// Keeps enter and leave calls paired: the old target is left before the new one is entered. With
// no new target the current pointers become null and the answer is none.
DragDropOperation CLightWidgetAdapterDropTarget::SwitchTo(const SFound& found, System::IClipboard& clipboard,
                                                          const IMouseEvent& event, int allowed)
{
    if (m_pCurrentTarget)
        m_pCurrentTarget->OnDragLeave();
    m_pCurrentTarget = found.pTarget;
    m_pCurrentWidget = found.pWidget;
    if (!m_pCurrentTarget)
        return DragDropOperationNone;
    return m_pCurrentTarget->OnDragEnter(clipboard, CWidgetMouseEvent(event, *m_pCurrentWidget), allowed);
}

DragDropOperation CLightWidgetAdapterDropTarget::OnDragOver(System::IClipboard& clipboard, const IMouseEvent& event,
                                                            int allowed)
{
    const SFound found = Lookup(event.GetPosition(), false);
    // The widget is compared as well as the target, since two widgets may answer with the same
    // target. Moving between them then counts as leaving and entering, with positions relative to
    // the new widget.
    if (found.pTarget != m_pCurrentTarget || found.pWidget != m_pCurrentWidget)
        return SwitchTo(found, clipboard, event, allowed);
    if (!m_pCurrentTarget)
        return DragDropOperationNone;
    return m_pCurrentTarget->OnDragOver(clipboard, CWidgetMouseEvent(event, *m_pCurrentWidget), allowed);
}

void CLightWidgetAdapterDropTarget::OnDragLeave()
{
    if (m_pCurrentTarget)
        m_pCurrentTarget->OnDragLeave();
    Clear();
}

DragDropOperation CLightWidgetAdapterDropTarget::OnPrepareDrop(System::IClipboard& clipboard,
                                                               const IMouseEvent& event, int allowed)
{
    // The pointer may have moved since the last OnDragOver. Switching first means that the target
    // asked to prepare has been entered; the answer to that entry is dropped in favour of the one
    // from OnPrepareDrop.
    const SFound found = Lookup(event.GetPosition(), false);
    if (found.pTarget != m_pCurrentTarget || found.pWidget != m_pCurrentWidget)
        SwitchTo(found, clipboard, event, allowed);
    if (!m_pCurrentTarget)
        return DragDropOperationNone;
    return m_pCurrentTarget->OnPrepareDrop(clipboard, CWidgetMouseEvent(event, *m_pCurrentWidget), allowed);
}

DragDropOperation CLightWidgetAdapterDropTarget::OnDrop(System::IClipboard& clipboard, const IMouseEvent& event,
                                                        int allowed)
{
    Lookup(event.GetPosition(), true);
    // Stays none when no target was entered or its widget has been removed in the meantime.
    DragDropOperation result = DragDropOperationNone;
    if (m_pCurrentTarget)
        result = m_pCurrentTarget->OnDrop(clipboard, CWidgetMouseEvent(event, *m_pCurrentWidget), allowed);
    // A drop ends the drag without an OnDragLeave, so the state is reset here as well.
    Clear();
    return result;
}

// Counts registrations per format: two widgets adding the same format make 2, and one withdrawal
// leaves 1, so the format stays on offer for the other. A null format and the withdrawal of an
// unknown one do nothing.
void CLightWidgetAdapterDropTarget::UpdateDropFormat(const char* format, bool add)
{
    if (!format)
        return;
    const Core::CCharString name(format);
    const auto found = m_Formats.find(name);
    if (found == m_Formats.end())
    {
        if (add)
            m_Formats.emplace(name, 1);
        return;
    }
    found->second += add ? 1 : -1;
    // A format is in the map only while its count is at least 1.
    if (found->second <= 0)
        m_Formats.erase(found);
}

// The current target and the last lookup are checked separately because they may belong to
// different widgets. The removed widget's target gets no OnDragLeave; the next OnDragOver simply
// searches again.
void CLightWidgetAdapterDropTarget::OnWidgetRemoved(ILightWidget* pWidget)
{
    if (pWidget == m_pCurrentWidget)
    {
        m_pCurrentWidget = nullptr;
        m_pCurrentTarget = nullptr;
    }
    if (pWidget == m_LookedUp.pWidget)
        m_LookedUp = SFound();
}

CLightWidgetAdapterDropTarget::SFound CLightWidgetAdapterDropTarget::Lookup(const Core::C2DPoint& point,
                                                                          bool fresh) const
{
    // A hit is reused only during a drag and for the very same point, which spares a tree walk
    // when HitTest and OnDragOver ask in turn. A miss is searched again each time.
    if (!fresh && m_bDragging && m_LookedUp.pTarget && m_LookedUp.pWidget && point == m_LookedUpPoint)
        return m_LookedUp;
    const auto found = FindPartAt(m_pRoot, point, &ILightWidget::GetDropTargetAt);
    m_LookedUp.pTarget = found.pPart;
    m_LookedUp.pWidget = found.pWidget;
    m_LookedUpPoint = point;
    return m_LookedUp;
}

// Resets what belongs to one drag. m_Formats stays, because registrations outlast it.
void CLightWidgetAdapterDropTarget::Clear()
{
    m_bDragging = false;
    m_LookedUp = SFound();
    m_pCurrentTarget = nullptr;
    m_pCurrentWidget = nullptr;
}

// CLightWidgetAdapter::CInputManager

CLightWidgetAdapter::CInputManager::CInputManager(CLightWidgetAdapter* pHost, ILightWidget* pRoot,
                                                  CMouseTarget* pMouseTarget)
    : m_pHost(pHost)
    , m_pRoot(pRoot)
    , m_pMouseTarget(pMouseTarget)
{
}

CLightWidgetAdapter::CInputManager::~CInputManager()
{
    // Does nothing if the adapter's destructor has already made this call, since the pointers are
    // null by then.
    DeleteDragDrop();
}

// Each object is taken off the host before it is deleted, so the host is not left holding a dead
// pointer. The registration counts keep their values, which is why later withdrawals test the
// pointers too.
void CLightWidgetAdapter::CInputManager::DeleteDragDrop()
{
    if (m_pDragSource)
    {
        m_pHost->RemoveDragSource(m_pDragSource);
        delete m_pDragSource;
        m_pDragSource = nullptr;
    }
    if (m_pDropTarget)
    {
        m_pHost->RemoveDropTarget(m_pDropTarget);
        delete m_pDropTarget;
        m_pDropTarget = nullptr;
    }
}

// Moves focus within the tree and brings the native focus in line with it. Null means that no
// light widget has focus. Returns the previous holder.
ILightWidget* CLightWidgetAdapter::CInputManager::SetFocus(ILightWidget* pWidget)
{
    // An explicit choice overrides a focus refresh that was still waiting.
    m_bRefreshPending = false;
    ILightWidget* pPrevious = m_pFocus;
    // Stored before any handler runs, so a handler that asks for the focus sees the new holder.
    m_pFocus = pWidget;
    if (pPrevious && pPrevious != pWidget)
    {
        Private::CDummyEvent placeholder;
        pPrevious->GetKeyboardTarget().OnFocusOut(placeholder);
    }
    const bool wanted = pWidget != nullptr;
    // The native focus change reports back through the keyboard target while it runs.
    if (!m_bChangingNativeFocus && m_pHost->HasFocus() != wanted)
    {
        // The flag keeps a nested call from starting another native change. When focus is given
        // up, the native report leads back here with m_pFocus already null, so the old widget is
        // not told a second time.
        m_bChangingNativeFocus = true;
        m_pHost->CWidget::SetFocus(wanted);
        m_bChangingNativeFocus = false;
    }
    else if (pWidget)
    {
        // With the native focus already in place, as when focus moves from one light widget to
        // another, no native report follows and the widget has to be told directly.
        Private::CDummyEvent placeholder;
        pWidget->GetKeyboardTarget().OnFocusIn(placeholder);
    }
    return pPrevious;
}

// More than a getter: a pending refresh is carried out first and may give focus to the widget
// under the mouse.
ILightWidget* CLightWidgetAdapter::CInputManager::GetFocus()
{
    if (m_bRefreshPending)
    {
        // Cleared before SetFocus is reached, so that a nested GetFocus does not start the refresh
        // again.
        m_bRefreshPending = false;
        if (Private::IsNativeWindowKey(m_pHost->GetNativeWindow()) && m_pHost->IsMouseOver())
        {
            // The mouse position is in screen coordinates, while the search expects those of the
            // native view.
            Core::C2DPoint point = GetMouseScreenPosition();
            ScreenToNativeViewPoint(m_pHost->GetNativeHandle(), point);
            ILightWidget* pWidget = FindFocusableWidgetAt(m_pRoot, point);
            if (pWidget && pWidget->IsFocusOnHover())
                pWidget->SetFocus(true);
        }
    }
    // Read after the refresh, so a change of focus made by it is what the caller gets.
    return m_pFocus;
}

// Clears the focus silently: neither the widget nor the native view is told, and the caller must
// do so, as ResetFocusAndHover does.
ILightWidget* CLightWidgetAdapter::CInputManager::TakeFocus()
{
    m_bRefreshPending = false;
    ILightWidget* pPrevious = m_pFocus;
    m_pFocus = nullptr;
    return pPrevious;
}

// Sends no event to either widget. Null releases the capture, and the previous holder is returned.
ILightWidget* CLightWidgetAdapter::CInputManager::SetCapture(ILightWidget* pWidget)
{
    ILightWidget* pPrevious = m_pCapture;
    m_pCapture = pWidget;
    return pPrevious;
}

void CLightWidgetAdapter::CInputManager::EnableDragSource(bool enable)
{
    if (enable)
    {
        // Only the step from 0 to 1 creates the source; further registrations just raise the
        // count.
        if (m_DragSourceCount++ == 0)
        {
            m_pDragSource = new CLightWidgetAdapterDragSource(m_pRoot);
            m_pHost->AddDragSource(m_pDragSource);
        }
        return;
    }
    // More withdrawals than registrations are ignored.
    if (m_DragSourceCount == 0)
        return;
    // The source goes with the last withdrawal: from 2 to 1 it stays, from 1 to 0 it is removed
    // and deleted.
    if (--m_DragSourceCount == 0 && m_pDragSource)
    {
        m_pHost->RemoveDragSource(m_pDragSource);
        delete m_pDragSource;
        m_pDragSource = nullptr;
    }
}

void CLightWidgetAdapter::CInputManager::RegisterDropFormat(const char* format, bool add)
{
    if (add)
    {
        // A target is made for the first registration, and also when DeleteDragDrop has taken the
        // earlier one while the count was above zero.
        if (m_DropFormatCount++ == 0 || !m_pDropTarget)
        {
            if (m_pDropTarget)
                m_pHost->RemoveDropTarget(m_pDropTarget);
            delete m_pDropTarget;
            m_pDropTarget = new CLightWidgetAdapterDropTarget(m_pRoot);
        }
        // The target is off the host while its formats change and is added again afterwards with
        // the new set.
        m_pHost->RemoveDropTarget(m_pDropTarget);
        m_pDropTarget->UpdateDropFormat(format, true);
        m_pHost->AddDropTarget(m_pDropTarget);
        return;
    }
    if (m_DropFormatCount == 0)
        return;
    // This counts registrations of all formats together, while the target's map counts them one by
    // one: one format added twice and another once make 3 here, and 2 and 1 there.
    --m_DropFormatCount;
    if (!m_pDropTarget)
        return;
    // Needed in both cases below: before the deletion and before the change of formats.
    m_pHost->RemoveDropTarget(m_pDropTarget);
    if (m_DropFormatCount == 0)
    {
        delete m_pDropTarget;
        m_pDropTarget = nullptr;
        return;
    }
    m_pDropTarget->UpdateDropFormat(format, false);
    m_pHost->AddDropTarget(m_pDropTarget);
}

CLightWidgetAdapter::CInputManager::CRemovalWatch::CRemovalWatch(CInputManager& manager, ILightWidget* pWidget)
    : m_Manager(manager), m_pWidget(pWidget)
{
    // The manager keeps this object's address, so the watch must stay where it was built until it
    // is destroyed. Callers hold it as a local around a handler call, then ask IsGone before they
    // use the widget again.
    m_Manager.m_Watches.push_back(this);
}

CLightWidgetAdapter::CInputManager::CRemovalWatch::~CRemovalWatch()
{
    std::erase(m_Manager.m_Watches, this);
}

// Drops the pointers to the widget without sending it a leave or focus-out event. Only this one
// address is compared, so a removed subtree needs a call for each of its widgets.
void CLightWidgetAdapter::CInputManager::OnWidgetRemoved(ILightWidget* pWidget)
{
    // Handler calls can nest, so several watches may be on the same widget and all of them are
    // marked.
    for (CRemovalWatch* pWatch : m_Watches)
        if (pWatch->m_pWidget == pWidget)
            pWatch->m_bGone = true;
    if (m_pFocus == pWidget)
        m_pFocus = nullptr;
    if (m_pCapture == pWidget)
        m_pCapture = nullptr;
    if (m_pMouseTarget->GetHover() == pWidget)
        m_pMouseTarget->SetHover(nullptr);
    if (m_pDragSource)
        m_pDragSource->OnWidgetRemoved(pWidget);
    if (m_pDropTarget)
        m_pDropTarget->OnWidgetRemoved(pWidget);
}

// CLightWidgetAdapter::CMouseTarget

void CLightWidgetAdapter::CMouseTarget::ButtonDown(void (IMouseTarget::*operation)(const IMouseEvent&),
                                                   const IMouseEvent& event)
{
    const Core::C2DPoint point = event.GetPosition();
    ILightWidget* pWidget = FindLightWidgetAt(m_pRoot, point);
    // Done even when nothing was hit, so a press on an empty spot releases an earlier capture. It
    // comes before the handler, which may then change the capture itself.
    m_pManager->SetCapture(pWidget);
    if (!pWidget)
        return;
    // Read before the handler runs, because the handler may remove the widget and the pointer must
    // not be used after that.
    const bool focusable = pWidget->IsFocusable();
    (pWidget->GetMouseTarget().*operation)(CWidgetMouseEvent(event, *pWidget));
    // For a focusable widget no focus is set here. Otherwise the search runs after the handler, on
    // the tree as the handler left it.
    if (!focusable)
        if (ILightWidget* pFocusable = FindFocusableWidgetAt(m_pRoot, point))
            pFocusable->SetFocus(true);
}

void CLightWidgetAdapter::CMouseTarget::ButtonUp(void (IMouseTarget::*operation)(const IMouseEvent&),
                                                 void (IMouseTarget::*click)(const IMouseEvent&),
                                                 const IMouseEvent& event)
{
    // The captured widget comes first, so the one that got the press also gets the release when
    // the pointer has moved off it.
    ILightWidget* pWidget = m_pManager->GetCapture();
    if (!pWidget)
        pWidget = FindLightWidgetAt(m_pRoot, event.GetPosition());
    if (pWidget)
    {
        const CInputManager::CRemovalWatch watch(*m_pManager, pWidget);
        (pWidget->GetMouseTarget().*operation)(CWidgetMouseEvent(event, *pWidget));
        // A widget removed by its own handler is no longer the capture.
        if (!watch.IsGone() && m_pManager->IsCapture(pWidget))
            (pWidget->GetMouseTarget().*click)(CWidgetMouseEvent(event, *pWidget));
    }
    // The capture lasts until the last button is up: releasing the left one while the right is
    // held keeps it.
    if (!event.IsAnyButtonDown())
        m_pManager->SetCapture(nullptr);
}

void CLightWidgetAdapter::CMouseTarget::OnLeftButtonDown(const IMouseEvent& event)
{
    ButtonDown(&IMouseTarget::OnLeftButtonDown, event);
}

void CLightWidgetAdapter::CMouseTarget::OnLeftButtonUp(const IMouseEvent& event)
{
    ButtonUp(&IMouseTarget::OnLeftButtonUp, &IMouseTarget::OnLeftClick, event);
}

void CLightWidgetAdapter::CMouseTarget::OnLeftDoubleClick(const IMouseEvent& event)
{
    if (ILightWidget* pWidget = FindLightWidgetAt(m_pRoot, event.GetPosition()))
        pWidget->GetMouseTarget().OnLeftDoubleClick(CWidgetMouseEvent(event, *pWidget));
}

void CLightWidgetAdapter::CMouseTarget::OnRightButtonDown(const IMouseEvent& event)
{
    ButtonDown(&IMouseTarget::OnRightButtonDown, event);
}

void CLightWidgetAdapter::CMouseTarget::OnRightButtonUp(const IMouseEvent& event)
{
    ButtonUp(&IMouseTarget::OnRightButtonUp, &IMouseTarget::OnRightClick, event);
}

void CLightWidgetAdapter::CMouseTarget::OnRightDoubleClick(const IMouseEvent& event)
{
    ILightWidget* pWidget = m_pManager->GetCapture();
    if (!pWidget)
        pWidget = FindLightWidgetAt(m_pRoot, event.GetPosition());
    if (pWidget)
        pWidget->GetMouseTarget().OnRightDoubleClick(CWidgetMouseEvent(event, *pWidget));
}

void CLightWidgetAdapter::CMouseTarget::OnMouseEnter(const IMouseEvent& event)
{
    // Entering the host starts with no hover; a leftover one is dropped without a leave event.
    m_pHover = nullptr;
    const Core::C2DPoint point = event.GetPosition();
    ILightWidget* pWidget = FindLightWidgetAt(m_pRoot, point);
    if (!pWidget)
        return;
    {
        const CInputManager::CRemovalWatch watch(*m_pManager, pWidget);
        pWidget->GetMouseTarget().OnMouseEnter(CWidgetMouseEvent(event, *pWidget));
        if (watch.IsGone())
            return;
    }
    // Set only once the handler has returned and the widget is known to be still there.
    m_pHover = pWidget;
    if (pWidget->IsFocusable())
        return;
    IWidget* pHost = m_pRoot->GetHostWidget();
    // Hovering moves focus only in the key window, and only to a widget that asks for focus on
    // hover.
    if (pHost && Private::IsNativeWindowKey(pHost->GetNativeWindow()))
        if (ILightWidget* pFocusable = FindFocusableWidgetAt(m_pRoot, point); pFocusable && pFocusable->IsFocusOnHover())
            pFocusable->SetFocus(true);
}

// Turns native moves into enter, move and leave calls for light widgets. A captured widget gets
// the moves even when the pointer is outside it; without a capture they go to the widget under the
// pointer.
void CLightWidgetAdapter::CMouseTarget::OnMouseMove(const IMouseEvent& event)
{
    ILightWidget* pCapture = m_pManager->GetCapture();
    ILightWidget* pWidget = pCapture ? pCapture : FindLightWidgetAt(m_pRoot, event.GetPosition());
    const bool captured = pWidget && pWidget == pCapture;
    // The handlers called before the last one may remove the widget the move goes to.
    const CInputManager::CRemovalWatch watch(*m_pManager, pWidget);
    // The pointer has just left the captured widget. It gets a leave here, hover becomes null, and
    // the code further down still sends it the move.
    if (captured && pWidget->IsMouseOver() && !HitsTranslated(*pWidget, event))
    {
        Private::CEvent leave(event.GetNativeEvent());
        pWidget->GetMouseTarget().OnMouseLeave(leave);
        m_pHover = nullptr;
        if (watch.IsGone())
            return;
    }
    if (ILightWidget* pOld = m_pHover)
    {
        if (pOld == pWidget)
        {
            pWidget->GetMouseTarget().OnMouseMove(CWidgetMouseEvent(event, *pWidget));
            return;
        }
        Private::CEvent leave(event.GetNativeEvent());
        // Cleared before the handler runs, so a nested call finds no hover and does not send the
        // leave twice.
        m_pHover = nullptr;
        pOld->GetMouseTarget().OnMouseLeave(leave);
        if (watch.IsGone())
            return;
    }
    if (!pWidget)
    {
        m_pHover = nullptr;
        return;
    }
    // Outside its area a captured widget gets the move but no enter, and hover stays empty until
    // the pointer comes back.
    if (captured && !HitsTranslated(*pWidget, event))
    {
        pWidget->GetMouseTarget().OnMouseMove(CWidgetMouseEvent(event, *pWidget));
        return;
    }
    // Set before the handler, so that if the handler removes the widget, OnWidgetRemoved resets
    // it.
    m_pHover = pWidget;
    pWidget->GetMouseTarget().OnMouseEnter(CWidgetMouseEvent(event, *pWidget));
}

void CLightWidgetAdapter::CMouseTarget::OnMouseHover(const IMouseEvent& event)
{
    if (ILightWidget* pWidget = FindLightWidgetAt(m_pRoot, event.GetPosition()))
        pWidget->GetMouseTarget().OnMouseHover(CWidgetMouseEvent(event, *pWidget));
}

void CLightWidgetAdapter::CMouseTarget::OnMouseLeave(const IEvent& event)
{
    // While the host holds the native capture, a press that began inside still belongs to its
    // widget, even with the pointer outside the host.
    if (!m_pHost->HasCapture())
        m_pManager->SetCapture(nullptr);
    if (ILightWidget* pHover = m_pHover)
    {
        // Cleared first for the same reason as in OnMouseMove.
        m_pHover = nullptr;
        pHover->GetMouseTarget().OnMouseLeave(event);
    }
}

bool CLightWidgetAdapter::CMouseTarget::OnMouseDrag(const IMouseEvent& event)
{
    ILightWidget* pCapture = m_pManager->GetCapture();
    // Without a captured widget nobody can take the drag, so it is reported as not consumed.
    if (!pCapture)
        return false;
    const CInputManager::CRemovalWatch watch(*m_pManager, pCapture);
    // The pointer has come back over the captured widget, so it gets an enter before the drag.
    if (!m_pHover && HitsTranslated(*pCapture, event))
    {
        m_pHover = pCapture;
        pCapture->GetMouseTarget().OnMouseEnter(CWidgetMouseEvent(event, *pCapture));
        // The widget went away before it saw the drag, so nothing was consumed.
        if (watch.IsGone())
            return false;
    }
    const bool consumed = pCapture->GetMouseTarget().OnMouseDrag(CWidgetMouseEvent(event, *pCapture));
    // The handler may have removed the widget.
    if (watch.IsGone() || !m_pManager->IsCapture(pCapture))
        return consumed;
    // The leave follows the drag, whose answer is returned unchanged. Hover is cleared first, as
    // in the other leave paths.
    if (m_pHover && pCapture->IsMouseOver() && !HitsTranslated(*pCapture, event))
    {
        Private::CEvent leave(event.GetNativeEvent());
        m_pHover = nullptr;
        pCapture->GetMouseTarget().OnMouseLeave(leave);
    }
    return consumed;
}

// The wheel goes to the focused widget and not to the one under the pointer, though GetFocus may
// first move focus there. The event is passed on without translation to the widget's coordinates.
void CLightWidgetAdapter::CMouseTarget::OnMouseWheel(const IMouseWheelEvent& event)
{
    if (ILightWidget* pFocus = m_pManager->GetFocus())
        pFocus->GetMouseTarget().OnMouseWheel(event);
}

// CLightWidgetAdapter::CKeyboardTarget

void CLightWidgetAdapter::CKeyboardTarget::OnKeyDown(const IKeyEvent& event)
{
    if (ILightWidget* pFocus = m_pManager->GetFocus())
        pFocus->GetKeyboardTarget().OnKeyDown(event);
}

void CLightWidgetAdapter::CKeyboardTarget::OnKeyUp(const IKeyEvent& event)
{
    if (ILightWidget* pFocus = m_pManager->GetFocus())
        pFocus->GetKeyboardTarget().OnKeyUp(event);
}

void CLightWidgetAdapter::CKeyboardTarget::OnOtherKeyEvent(const IKeyEvent& event)
{
    if (ILightWidget* pFocus = m_pManager->GetFocus())
        pFocus->GetKeyboardTarget().OnOtherKeyEvent(event);
}

bool CLightWidgetAdapter::CKeyboardTarget::WantsKey(const IKeyEvent& event)
{
    // Without a focused widget no key is wanted.
    ILightWidget* pFocus = m_pManager->GetFocus();
    return pFocus && pFocus->GetKeyboardTarget().WantsKey(event);
}

// Also the path by which a widget learns of its focus when SetFocus had to change the native focus
// first.
void CLightWidgetAdapter::CKeyboardTarget::OnFocusIn(const IEvent& event)
{
    if (ILightWidget* pFocus = m_pManager->GetFocus())
        pFocus->GetKeyboardTarget().OnFocusIn(event);
}

// Losing the native focus ends the capture too. If SetFocus itself caused the loss, the focus is
// already null and no widget is told again.
void CLightWidgetAdapter::CKeyboardTarget::OnFocusOut(const IEvent&)
{
    m_pManager->SetFocus(nullptr);
    m_pManager->SetCapture(nullptr);
}

// CLightWidgetAdapter

CLightWidgetAdapter::CLightWidgetAdapter(ILightWidget* pRoot, bool owned)
    : CWidgetEventsTarget(CWidget::GetWidgetEventsTarget())
    , m_Root(pRoot, owned ? 1 : 0)
    , m_InputManager(this, pRoot, &m_MouseTarget)
    , m_MouseTarget(this, pRoot, &m_InputManager)
    , m_KeyboardTarget(&m_InputManager)
    , m_RootResizedCommand(this, &CLightWidgetAdapter::OnRootResized)
    , m_RootEnableCommand(this, &CLightWidgetAdapter::OnRootEnableChanged)
{
    SetDrawMode(2);
    // An adapter without a root is allowed; the methods that reach for the root test it for null.
    if (!pRoot)
        return;
    pRoot->SetHost(this, &m_InputManager);
    pRoot->GetEnableChangedEvent().AddListener(&m_RootEnableCommand);
    pRoot->GetGraphics().GetSizeEvent().AddListener(&m_RootResizedCommand);
    // The listeners report later changes only, so the root's present size and enabled state are
    // copied once here.
    SetSize(pRoot->GetGraphics().GetSize());
    SetEnabled(pRoot->IsEnabled());
}

CLightWidgetAdapter::~CLightWidgetAdapter()
{
    if (ILightWidget* pRoot = m_Root.Get())
    {
        // The listeners come off first, so that detaching the root cannot call back into an
        // adapter that is being destroyed.
        pRoot->GetEnableChangedEvent().RemoveAllListeners(&m_RootEnableCommand);
        pRoot->GetGraphics().GetSizeEvent().RemoveAllListeners(&m_RootResizedCommand);
        pRoot->SetParent(nullptr, true, nullptr);
    }
    // The drag source and drop target keep a pointer to the root, so they are deleted before it is
    // let go.
    m_InputManager.DeleteDragDrop();
    m_Root.Reset();
}

void CLightWidgetAdapter::SetMouseSensitive(bool sensitive)
{
    if (ILightWidget* pRoot = m_Root.Get())
        pRoot->SetMouseSensitive(sensitive);
    CWidget::SetMouseSensitive(sensitive);
}

bool CLightWidgetAdapter::IsMouseSensitive() const
{
    if (m_bMouseSensitive)
        return true;
    // The adapter's own flag is off, so one enabled, sensitive and shown widget in the tree is
    // enough. The cast is needed because the walk takes a non-const widget.
    return HasMouseSensitiveWidget(const_cast<ILightWidget*>(m_Root.Get()));
}

void CLightWidgetAdapter::SetCursor(const ICursor* pCursor)
{
    if (ILightWidget* pRoot = m_Root.Get())
        pRoot->SetCursor(pCursor);
}

// The cursor comes from the hovered light widget; with no hover there is none, even if SetCursor
// has given the root one.
ICursor* CLightWidgetAdapter::GetCursor() const
{
    ILightWidget* pHover = m_MouseTarget.GetHover();
    return pHover ? pHover->GetCursor() : nullptr;
}

bool CLightWidgetAdapter::HitTestContent(const Core::C2DPoint& point) const
{
    if (!IsMouseSensitive())
        return false;
    // Inside the adapter's bounds, a point that no light widget accepts still counts as a miss.
    return FindLightWidgetAt(const_cast<ILightWidget*>(m_Root.Get()), point) != nullptr;
}

void CLightWidgetAdapter::OnDragStarted()
{
    CWidget::OnDragStarted();
    // The drag takes over from the press, so later mouse events are no longer bound to the widget
    // that was pressed.
    m_InputManager.SetCapture(nullptr);
}

bool CLightWidgetAdapter::CreateNativeView(IWidget* pParent)
{
    return CreateNativeNSView(pParent ? pParent->GetNativeHandle() : nullptr);
}

Graphics::I2DGraphics* CLightWidgetAdapter::GetGraphics() const
{
    ILightWidget* pRoot = const_cast<ILightWidget*>(m_Root.Get());
    return pRoot ? &pRoot->GetRecursiveGraphics() : nullptr;
}

// One half of the size link: the native size goes to the root here, and the root's own changes
// come back through OnRootResized.
void CLightWidgetAdapter::OnSize(const ISizeEvent& event)
{
    if (ILightWidget* pRoot = m_Root.Get())
        pRoot->GetGraphics().SetSize(event.GetSize());
    CWidgetEventsTarget::OnSize(event);
}

// The enabled state is linked in both directions as well, with OnRootEnableChanged as the way
// back.
void CLightWidgetAdapter::OnEnable(const IEnableEvent& event)
{
    if (ILightWidget* pRoot = m_Root.Get())
        pRoot->SetEnabled(event.IsEnabled());
    CWidgetEventsTarget::OnEnable(event);
}

void CLightWidgetAdapter::OnClose(const IEvent& event)
{
    // Done before the base class handles the close, so the focused widget gets its OnFocusOut
    // first.
    ResetFocusAndHover();
    CWidgetEventsTarget::OnClose(event);
}

void CLightWidgetAdapter::OnMovedToWindow(const IEvent& event)
{
    CWidgetEventsTarget::OnMovedToWindow(event);
}

void CLightWidgetAdapter::ResetInput()
{
    // Must precede the removal of the children, so that the focused one is told while it is still
    // in the tree.
    ResetFocusAndHover();
    if (ILightWidget* pRoot = m_Root.Get())
        pRoot->RemoveAllChildren();
}

// TakeFocus empties the stored focus first, so when the native change below reports back through
// the keyboard target, the widget does not get a second OnFocusOut. Hover is dropped without a
// leave event.
void CLightWidgetAdapter::ResetFocusAndHover()
{
    if (ILightWidget* pFocus = m_InputManager.TakeFocus())
    {
        Private::CDummyEvent placeholder;
        pFocus->GetKeyboardTarget().OnFocusOut(placeholder);
    }
    if (HasFocus())
        CWidget::SetFocus(false);
    m_MouseTarget.SetHover(nullptr);
}

void CLightWidgetAdapter::OnRootResized()
{
    if (ILightWidget* pRoot = m_Root.Get())
        SetSize(pRoot->GetGraphics().GetSize());
}

void CLightWidgetAdapter::OnRootEnableChanged()
{
    if (ILightWidget* pRoot = m_Root.Get())
        SetEnabled(pRoot->IsEnabled());
}

} // namespace Vantry::GUI

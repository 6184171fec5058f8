/*
 * Implements a widget that lives in a tree inside a native host widget: geometry, visibility,
 * focus, drag and drop lists, input dispatch and drawing. Host and input manager are stored at the
 * root and found by walking up the parents, so attaching or detaching a subtree moves its
 * registrations from one manager to the other. Invalidated areas climb from child to parent,
 * clipped at each level, until the root passes them to the host. Input arrives at the mouse and
 * keyboard entries, which call the listener and raise the events while checking that the widget
 * still lives. Drawing goes down the tree through the recursive graphics, directly or by way of an
 * off-screen bitmap.
 */
#include "Vantry/GUI/CLightWidget.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Vantry/Containers/TStd2WaysIterator.h"
#include "Vantry/GUI/CCursor.h"
#include "Vantry/GUI/IDragDropSource.h"
#include "Vantry/GUI/IDragDropTarget.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/GUI/NativeViewOperations.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/DrawOperations.h"
#include "Vantry/Graphics/IDrawSurface.h"

namespace Vantry::GUI {

namespace {

// Runs the steps of one input entry in order; a step that destroyed the widget ends the entry.
template <class... Steps>
void RunWhileAlive(const System::CLivenessToken::CShare& alive, Steps&&... steps)
{
    (void)((alive.IsAlive() && (steps(), true)) && ...);
}

// 0..1; NaN counts as fully opaque.
double ClampOpacity(double opacity)
{
    // std::clamp would hand NaN back unchanged, and as NaN equals nothing, SetOpacity would then
    // see a change on each call.
    return std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.0, 1.0);
}

// Narrows to int by pinning to the limits: 3000000000 becomes 2147483647 and does not wrap to a
// negative coordinate.
int Saturated(long long value)
{
    return static_cast<int>(std::clamp(value, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

// Adds in 64 bits, where two ints cannot overflow, and only then narrows.
int SaturatedSum(int a, int b)
{
    return Saturated(static_cast<long long>(a) + b);
}

// In the coordinates of the child's parent: a child of size 30 by 40 at (10, 20) gives the
// rectangle at (10, 20), not at the origin.
Core::C2DRectangle ChildRectangle(const ILightWidget& child)
{
    return Core::C2DRectangle(child.GetPosition(), child.GetSize());
}

// Calls the function on the widget and every widget below it, parents first.
// Whether the candidate is the widget or one of its ancestors.
bool IsSelfOrAncestor(const ILightWidget* pCandidate, const ILightWidget* pWidget)
{
    // Starts at the widget itself, so a widget counts as its own ancestor; a null widget gives
    // false.
    for (; pWidget; pWidget = pWidget->GetParent())
        if (pWidget == pCandidate)
            return true;
    return false;
}

// Recurses through the children, running the function on a widget before its children are fetched.
// The iterators stay open during the descent, so the function must not add or remove children.
template <class F>
void ForEachInSubtree(ILightWidget& widget, F function)
{
    function(widget);
    std::unique_ptr<Containers::I2WaysIterator<ILightWidget>> pChildren(widget.GetChildren());
    if (!pChildren)
        return;
    for (pChildren->Begin(); !pChildren->IsEnd(); pChildren->Next())
        ForEachInSubtree(*pChildren->GetValue(), function);
}

// Calls the function with every format name of the target.
template <class F>
void ForEachFormat(const IDragDropTarget& target, F function)
{
    // The target hands over a new iterator, which is deleted here; a null one means no formats.
    std::unique_ptr<Containers::IConstValueIterator<const char*>> pFormats(target.BuildSupportedTypesIterator());
    if (!pFormats)
        return;
    for (pFormats->Begin(); !pFormats->IsEnd(); pFormats->Next())
        function(pFormats->GetValue());
}

} // namespace

// CLightWidget

CLightWidget::CLightWidget()
    : m_BlendMode(Graphics::kDrawOpOver)
    , m_pCursor(CCursor::CreateSystemCursor(0))
    , m_DefaultKeyboardListener(nullptr)
    , m_DefaultMouseListener(nullptr)
    , m_MouseEntry(this)
    , m_KeyboardEntry(this)
    , m_RecursiveGraphics(this)
    , m_InvalidateCommand(this, &IWidgetBase::Invalidate)
    , m_ResizeCommand(this, &CLightWidget::OnGraphicsResized)
{
    m_StateValue.SetValue(kNormal);
}

CLightWidget::~CLightWidget()
{
    // Killed first, so that an input entry still on the stack stops after its current step. The
    // deleted event follows while the children and lists are still in place for its listeners.
    m_Liveness.Kill();
    m_DeletedEvent.Notify();
    RemoveAllChildren();
    delete m_pCursor;
    m_pCursor = nullptr;
    m_DropTargets.clear();
    m_DragSources.clear();
}

void CLightWidget::SetEnabled(bool enabled)
{
    if (enabled == m_bEnabled)
        return;
    m_bEnabled = enabled;
    // The state value and the manager's refresh request come before the event, so listeners of the
    // change see the new state.
    UpdateState();
    if (IInputManager* pManager = GetInputManager())
        pManager->RequestRefresh();
    m_EnableChangedEvent.Notify();
}

NSWindow* CLightWidget::GetNativeWindow() const
{
    IWidget* pHost = const_cast<CLightWidget*>(this)->GetHostWidget();
    return pHost ? pHost->GetNativeWindow() : nullptr;
}

void CLightWidget::SetVisible(bool visible)
{
    if (visible == m_bVisible)
        return;
    // InvalidateArea passes nothing up while the widget is hidden. Hiding must therefore
    // invalidate before the flag changes and showing after it, or the area would not be repainted.
    if (m_bVisible)
        InvalidateArea(GetOwnArea(), false);
    m_bVisible = visible;
    if (m_bVisible)
        InvalidateArea(GetOwnArea(), false);
    m_VisibleChangedEvent.Notify();
    NotifyShownChanged();
    if (IInputManager* pManager = GetInputManager())
        pManager->RequestRefresh();
}

// Shown means visible itself, with visible ancestors up to the root, under a host that is shown. A
// tree without a host is not shown.
bool CLightWidget::IsShown() const
{
    if (!m_bVisible)
        return false;
    if (m_pParent)
        return m_pParent->IsShown();
    return m_pHostWidget && m_pHostWidget->IsShown();
}

void CLightWidget::SetPosition(const Core::C2DPoint& position)
{
    if (position == m_Position)
        return;
    if (m_bVisible)
    {
        // The area is mapped to the parent through m_Position, so it is invalidated once before
        // and once after the change. A 20 by 20 widget moved from (0, 0) to (50, 0) marks both
        // squares in the parent.
        InvalidateArea(GetOwnArea(), false);
        m_Position = position;
        InvalidateArea(GetOwnArea(), false);
        if (IInputManager* pManager = GetInputManager())
            pManager->RequestRefresh();
    }
    else
        m_Position = position;
    m_PositionChangedEvent.Notify();
    // The descendants moved on the host as well, so the notice goes down the whole subtree, even
    // when the widget is hidden.
    NotifyAbsolutePositionChanged();
}

void CLightWidget::Move(const Core::C2DPoint& offset)
{
    if (offset == Core::C2DPoint())
        return;
    SetPosition(Core::C2DPoint(SaturatedSum(m_Position.GetX(), offset.GetX()),
                               SaturatedSum(m_Position.GetY(), offset.GetY())));
}

void CLightWidget::BringToFront()
{
    ILightWidget* pParent = m_pParent;
    if (!pParent)
        return;
    // Removing and adding again without a predecessor puts the widget at the end of the list,
    // which is drawn last. RemoveChild does not delete the child and returns who owned it, so
    // ownership survives. The parent was saved above because removal clears m_pParent.
    const bool owned = pParent->RemoveChild(this);
    pParent->AddChild(this, owned, nullptr);
}

bool CLightWidget::IsTransparent() const
{
    // Besides transparent graphics, reduced opacity or another blend mode lets the background take
    // part in the result.
    return GetGraphics().IsTransparent() || m_Opacity < 1.0 || m_BlendMode != Graphics::kDrawOpOver;
}

void CLightWidget::SetFocus(bool focus)
{
    IInputManager* pManager = GetInputManager();
    if (!m_bFocusable || !pManager)
        return;
    // Giving focus up must not take it from another widget, so it is cleared only when this one
    // holds it.
    if (focus)
        pManager->SetFocus(this);
    else if (pManager->GetFocus() == this)
        pManager->SetFocus(nullptr);
}

bool CLightWidget::HasFocus() const
{
    IInputManager* pManager = const_cast<CLightWidget*>(this)->GetInputManager();
    return pManager && pManager->GetFocus() == this;
}

void CLightWidget::SetOpacity(float opacity)
{
    const double clamped = ClampOpacity(opacity);
    if (clamped == m_Opacity)
        return;
    m_Opacity = clamped;
    InvalidateArea(GetOwnArea(), false);
    m_OpacityChangedEvent.Notify();
}

void CLightWidget::SetFocusOnHover(bool focusOnHover)
{
    m_MouseEntry.SetFocusOnHover(focusOnHover);
    // Hover focus is otherwise given on mouse enter, which will not come again for a pointer
    // already over the widget.
    if (focusOnHover && m_MouseEntry.IsMouseOver())
        SetFocus(true);
}

bool CLightWidget::HasCapture() const
{
    IInputManager* pManager = const_cast<CLightWidget*>(this)->GetInputManager();
    return pManager && pManager->IsCapture(const_cast<CLightWidget*>(this));
}

bool CLightWidget::HitTest(const Core::C2DPoint& point) const
{
    const Core::C2DSize size = GetSize();
    // The right and bottom edges lie outside: a width of 100 accepts x from 0 to 99. Points inside
    // the bounds are then left to the graphics, which may have a shape of its own.
    if (point.GetX() < 0 || point.GetY() < 0 || point.GetX() >= size.GetWidth() || point.GetY() >= size.GetHeight())
        return false;
    return GetGraphics().HitTest(point);
}

bool CLightWidget::AddDragSource(IDragDropSource* pSource)
{
    const bool wasEmpty = m_DragSources.empty();
    m_DragSources.push_back(pSource);
    // The manager hears about the widget once, when its first source arrives, and not once per
    // source. Register and RemoveDragSource follow the same rule, which keeps the enable and
    // disable calls paired.
    if (wasEmpty)
        if (IInputManager* pManager = GetInputManager())
            pManager->EnableDragSource(true);
    return true;
}

bool CLightWidget::RemoveDragSource(IDragDropSource* pSource)
{
    const auto found = std::find(m_DragSources.begin(), m_DragSources.end(), pSource);
    if (found == m_DragSources.end())
        return false;
    // Removes one entry; a source added twice stays in the list once and keeps dragging enabled.
    m_DragSources.erase(found);
    if (m_DragSources.empty())
        if (IInputManager* pManager = GetInputManager())
            pManager->EnableDragSource(false);
    return true;
}

bool CLightWidget::AddDropTarget(IDragDropTarget* pTarget)
{
    m_DropTargets.push_back(pTarget);
    // Without a manager nothing is registered now; Register does it when the widget gets attached.
    // A null target is kept in the list but has no formats to register.
    if (IInputManager* pManager = GetInputManager(); pManager && pTarget)
        ForEachFormat(*pTarget, [pManager](const char* pName) { pManager->RegisterDropFormat(pName, true); });
    return true;
}

bool CLightWidget::RemoveDropTarget(IDragDropTarget* pTarget)
{
    const auto found = std::find(m_DropTargets.begin(), m_DropTargets.end(), pTarget);
    if (found == m_DropTargets.end())
        return false;
    m_DropTargets.erase(found);
    // The formats are listed again here, so the target must still exist and give the same list as
    // when it was added for the calls to pair up.
    if (IInputManager* pManager = GetInputManager(); pManager && pTarget)
        ForEachFormat(*pTarget, [pManager](const char* pName) { pManager->RegisterDropFormat(pName, false); });
    return true;
}

void CLightWidget::Invalidate(const Core::C2DRectangle& rectangle)
{
    InvalidateArea(rectangle, true);
}

void CLightWidget::InvalidateAll()
{
    Invalidate(GetOwnArea());
}

void CLightWidget::SetCursor(const ICursor* pCursor)
{
    delete m_pCursor;
    m_pCursor = pCursor ? pCursor->Clone() : nullptr;
}

IWidget* CLightWidget::GetHostWidget()
{
    // A parent takes precedence over the widget's own field, so the stored host matters only at
    // the root.
    return m_pParent ? m_pParent->GetHostWidget() : m_pHostWidget;
}

Core::C2DPoint CLightWidget::GetAbsolutePosition() const
{
    if (!m_pParent)
        return m_Position;
    // Sums the positions up to the root with saturation at each level. A widget at (5, 5) in a
    // parent at (10, 20) is at (15, 25).
    const Core::C2DPoint parent = m_pParent->GetAbsolutePosition();
    return Core::C2DPoint(SaturatedSum(parent.GetX(), m_Position.GetX()), SaturatedSum(parent.GetY(), m_Position.GetY()));
}

IInputManager* CLightWidget::GetInputManager()
{
    return m_pParent ? m_pParent->GetInputManager() : m_pInputManager;
}

// Makes the widget a root under the given host. It may be called on a child, which then leaves its
// parent first; passing null for both detaches the widget from host and manager.
void CLightWidget::SetHost(IWidget* pHost, IInputManager* pManager)
{
    // Read before anything changes, because the manager is looked up through the parent that is
    // about to be dropped.
    IInputManager* pBefore = GetInputManager();
    // RemoveChild calls back into SetParent, whose EndAttach must not act on the half-finished
    // state; the raised depth holds it back until this method calls EndAttach itself.
    ++m_AttachDepth;
    if (pBefore)
        pBefore->OnWidgetRemoved(this);
    if (ILightWidget* pParent = m_pParent)
    {
        pParent->RemoveChild(this);
        m_pParent = nullptr;
    }
    // Set after the removal, since the nested SetParent clears both fields.
    m_pHostWidget = pHost;
    m_pInputManager = pManager;
    --m_AttachDepth;
    EndAttach(pBefore, false);
}

Core::C2DPoint CLightWidget::GetScreenPosition() const
{
    IWidget* pHost = const_cast<CLightWidget*>(this)->GetHostWidget();
    // Without a host there is no screen origin, and (0, 0) is returned, which a caller cannot tell
    // from a real position.
    if (!pHost)
        return Core::C2DPoint();
    const Core::C2DPoint origin = pHost->GetScreenPosition();
    const Core::C2DPoint absolute = GetAbsolutePosition();
    return Core::C2DPoint(SaturatedSum(origin.GetX(), absolute.GetX()), SaturatedSum(origin.GetY(), absolute.GetY()));
}

void CLightWidget::NotifyShownChanged()
{
    m_ShownChangedEvent.Notify();
    // Each child is told, including one that is hidden itself, so listeners should ask IsShown for
    // the actual state.
    for (ChildHolder* pHolder : m_Children)
        pHolder->Get()->NotifyShownChanged();
}

void CLightWidget::NotifyAbsolutePositionChanged()
{
    m_AbsolutePositionChangedEvent.Notify();
    for (ChildHolder* pHolder : m_Children)
        pHolder->Get()->NotifyAbsolutePositionChanged();
}

// Works together with AddChild and RemoveChild, which call each other through it, so that a link
// can be changed from either end. A null parent detaches the widget. The recursion ends because a
// nested call finds the parent already set or the holder already gone.
void CLightWidget::SetParent(ILightWidget* pParent, bool owned, ILightWidget* pAfter)
{
    // Refuses a parent that is the widget itself or lies below it, before any state is touched.
    if (IsSelfOrAncestor(this, pParent))
        return;
    IInputManager* pBefore = GetInputManager();
    ++m_AttachDepth;
    if (pBefore)
        pBefore->OnWidgetRemoved(this);
    if (pParent != m_pParent)
    {
        // The old parent drops its holder before the new one is stored. Its RemoveChild calls
        // SetParent with null, which clears m_pParent; the RemoveChild made from there finds no
        // holder and returns false.
        if (ILightWidget* pOld = m_pParent)
            pOld->RemoveChild(this);
        // Set before AddChild, so that the SetParent call made by AddChild sees the same parent
        // and does not recurse again.
        m_pParent = pParent;
        if (pParent)
            pParent->AddChild(this, owned, pAfter);
    }
    // Host and manager now come from the parent. For a null parent this also cuts a former root
    // off from its host.
    m_pHostWidget = nullptr;
    m_pInputManager = nullptr;
    --m_AttachDepth;
    EndAttach(pBefore, true);
}

void CLightWidget::EndAttach(IInputManager* pBefore, bool refresh)
{
    // Only the outermost call compares: the nested calls of RemoveChild and AddChild would
    // otherwise register with a manager the widget already had or keep the one it left.
    if (m_AttachDepth > 0)
        return;
    // Moving a widget between two parents under one manager gives the same pointer before and
    // after, so its registrations stay untouched.
    IInputManager* pAfter = GetInputManager();
    if (pAfter == pBefore)
        return;
    // The whole subtree changes manager with the widget, so the old one must forget each
    // descendant and the new one learn its sources and formats.
    ForEachInSubtree(*this, [pBefore, pAfter](ILightWidget& widget) {
        if (pBefore)
            pBefore->OnWidgetRemoved(&widget);
        // Registrations are kept in this class; another implementation of ILightWidget is skipped,
        // though its children are still visited.
        if (auto* pLight = dynamic_cast<CLightWidget*>(&widget))
        {
            pLight->Register(pBefore, false);
            pLight->Register(pAfter, true);
        }
    });
    if (pAfter && refresh)
        pAfter->RequestRefresh();
}

// Adds or withdraws all that the widget contributes to a manager: one drag-source call, however
// many sources there are, and one call per format of each target.
void CLightWidget::Register(IInputManager* pManager, bool add) const
{
    if (!pManager)
        return;
    if (!m_DragSources.empty())
        pManager->EnableDragSource(add);
    for (IDragDropTarget* pTarget : m_DropTargets)
        if (pTarget)
            ForEachFormat(*pTarget, [pManager, add](const char* pName) { pManager->RegisterDropFormat(pName, add); });
}

CLightWidget::ChildList::iterator CLightWidget::FindChild(const ILightWidget* pChild)
{
    return std::find_if(m_Children.begin(), m_Children.end(),
                        [pChild](const ChildHolder* pHolder) { return pHolder->Get() == pChild; });
}

void CLightWidget::AddChild(ILightWidget* pChild, bool owned, ILightWidget* pAfter)
{
    // A widget cannot hold itself or one of its own ancestors: that would make a cycle.
    if (!pChild || IsSelfOrAncestor(pChild, this))
        return;
    // For a child that is not yet here, SetParent calls AddChild again, and that nested call
    // inserts the holder. The outer call then finds it below and merely sets the ownership.
    pChild->SetParent(this, owned, pAfter);
    const auto existing = std::find_if(m_Children.rbegin(), m_Children.rend(),
                                       [pChild](const ChildHolder* pHolder) { return pHolder->Get() == pChild; });
    if (existing != m_Children.rend())
    {
        ChildHolder* pHolder = *existing;
        // The holder lets go of the child before it is filled again, so changing the ownership
        // flag does not delete the child. Its place in the list stays the same.
        pHolder->Detach();
        pHolder->Reset(pChild, owned ? 1 : 0);
        return;
    }
    auto place = m_Children.end();
    // The list order is the drawing order, so the child goes right after pAfter, just above it.
    // Without pAfter, or when it is not a child of this widget, the new child goes to the end.
    if (pAfter && pAfter != pChild)
    {
        place = FindChild(pAfter);
        if (place != m_Children.end())
            ++place;
    }
    m_Children.insert(place, new ChildHolder(pChild, owned ? 1 : 0));
    // Comes after the insertion and after the parent is set, as the area is passed up through the
    // parent.
    pChild->InvalidateAll();
}

// Takes the child out without deleting it and returns whether this widget owned it. On true the
// caller has to take over the ownership; false also stands for a child that was not found.
bool CLightWidget::RemoveChild(ILightWidget* pChild)
{
    const auto found = FindChild(pChild);
    if (found == m_Children.end())
        return false;
    ChildHolder* pHolder = *found;
    const bool owned = pHolder->GetOwned() == 1;
    // Detach first, so that deleting the holder below leaves the child alive. The erase comes
    // before SetParent, whose call back into RemoveChild must find nothing.
    pHolder->Detach();
    m_Children.erase(found);
    const Core::C2DRectangle area = ChildRectangle(*pChild);
    pChild->SetParent(nullptr, true, nullptr);
    // Invalidated on this widget, because the child has no parent any more through which its area
    // could travel.
    Invalidate(area);
    delete pHolder;
    return owned;
}

void CLightWidget::RemoveAllChildren()
{
    ChildList children;
    // With the list emptied up front, the RemoveChild calls made by SetParent find nothing, and
    // the loop runs over a list that no callback changes.
    children.swap(m_Children);
    for (ChildHolder* pHolder : children)
    {
        ILightWidget* pChild = pHolder->Get();
        Invalidate(ChildRectangle(*pChild));
        // Detached first, so that the input manager forgets the subtree and its registrations
        // before an owned child is deleted, and a surviving child keeps no parent.
        pChild->SetParent(nullptr, true, nullptr);
        // The holder was not detached, so an owned child is deleted with it.
        delete pHolder;
    }
}

Containers::I2WaysIterator<ILightWidget>* CLightWidget::GetChildren()
{
    // The caller owns the iterator, as ForEachInSubtree shows. It is given the address of the list
    // itself, so the widget must outlive it.
    return new Containers::TStd2WaysIterator<ILightWidget>(&m_Children);
}

const Graphics::I2DGraphics& CLightWidget::GetGraphics() const
{
    return const_cast<CLightWidget*>(this)->GetGraphics();
}

IDragDropSource* CLightWidget::GetDragSourceAt(const Core::C2DPoint& point)
{
    if (!HitTest(point))
        return nullptr;
    // Searched from the back, so where sources overlap the one added last wins.
    for (auto it = m_DragSources.rbegin(); it != m_DragSources.rend(); ++it)
        if (*it && (*it)->HitTest(point))
            return *it;
    return nullptr;
}

IDragDropTarget* CLightWidget::GetDropTargetAt(const Core::C2DPoint& point)
{
    if (!HitTest(point))
        return nullptr;
    // The same order as for drag sources: the last added target that accepts the point is taken,
    // and null entries are skipped.
    for (auto it = m_DropTargets.rbegin(); it != m_DropTargets.rend(); ++it)
        if (*it && (*it)->HitTest(point))
            return *it;
    return nullptr;
}

void CLightWidget::SetBlendMode(int mode)
{
    if (mode == m_BlendMode)
        return;
    m_BlendMode = mode;
    InvalidateAll();
}

void CLightWidget::SetSize(const Core::C2DSize& size)
{
    // The widget stores no size to return; its graphics holds it. The repaint and the size event
    // follow from the graphics' size event, so they need ConnectGraphics to have been called.
    GetGraphics().SetSize(size);
}

Core::C2DSize CLightWidget::GetSize() const
{
    return GetGraphics().GetSize();
}

// Passes a rectangle in widget coordinates up towards the host. With notifyOwn false the widget's
// own redraw event stays silent, which suits changes of position, visibility or opacity: they
// alter how the parent looks but not the cached content of this widget.
void CLightWidget::InvalidateArea(const Core::C2DRectangle& rectangle, bool notifyOwn)
{
    // Empty and negative rectangles cover nothing.
    if (rectangle.IsEmpty())
        return;
    if (m_bVisible)
    {
        if (m_pParent)
        {
            // In 64 bits: positions far off screen must not overflow on the way.
            const Core::C2DSize parentSize = m_pParent->GetSize();
            // Shifts into parent coordinates and cuts to the parent's bounds. A 50 by 50 rectangle
            // at the origin of a widget at (-20, 10), in a 100 by 100 parent, gives left 0, top
            // 10, right 30, bottom 60, so the parent invalidates 30 by 50 at (0, 10).
            const long long left = std::max(0LL, static_cast<long long>(rectangle.GetX()) + m_Position.GetX());
            const long long top = std::max(0LL, static_cast<long long>(rectangle.GetY()) + m_Position.GetY());
            const long long right = std::min(static_cast<long long>(parentSize.GetWidth()),
                                             static_cast<long long>(rectangle.GetX()) + m_Position.GetX() +
                                                 rectangle.GetWidth());
            const long long bottom = std::min(static_cast<long long>(parentSize.GetHeight()),
                                              static_cast<long long>(rectangle.GetY()) + m_Position.GetY() +
                                                  rectangle.GetHeight());
            // A part wholly outside the parent ends here. Otherwise the parent's Invalidate also
            // raises its redraw event, which marks the parent's own cached bitmap as stale.
            if (right > left && bottom > top)
                m_pParent->Invalidate(Core::C2DRectangle(static_cast<int>(left), static_cast<int>(top),
                                                         static_cast<int>(right - left), static_cast<int>(bottom - top)));
        }
        else if (m_pHostWidget)
            m_pHostWidget->Invalidate(rectangle);
    }
    // Raised for a hidden widget too, so its cached bitmap does not keep old content until it is
    // shown.
    if (notifyOwn)
    {
        m_RedrawEvent.Notify(rectangle);
        m_InvalidatedEvent.Notify();
    }
}

// Subscribes the widget to its graphics. The commands are members of the widget, so
// DisconnectGraphics must run while GetGraphics still returns the same object and before either of
// the two goes away.
void CLightWidget::ConnectGraphics()
{
    Graphics::I2DGraphics& graphics = GetGraphics();
    graphics.GetRedrawEvent().AddListener(&m_InvalidateCommand);
    graphics.GetSizeEvent().AddListener(&m_ResizeCommand);
}

void CLightWidget::DisconnectGraphics()
{
    Graphics::I2DGraphics& graphics = GetGraphics();
    graphics.GetRedrawEvent().RemoveAllListeners(&m_InvalidateCommand);
    graphics.GetSizeEvent().RemoveAllListeners(&m_ResizeCommand);
}

void CLightWidget::OnGraphicsResized()
{
    // First the old extent, then the new one. When a width of 100 shrinks to 60, the first call
    // covers the strip from 60 to 99 that the widget no longer reaches.
    Invalidate(Core::C2DRectangle(Core::C2DPoint(), m_LastSize));
    InvalidateAll();
    m_LastSize = GetSize();
    m_SizeChangedEvent.Notify();
}

void CLightWidget::UpdateState()
{
    // One state is chosen by priority: disabled hides mouse-over, and mouse-over hides focus. A
    // focused widget under the pointer therefore reports mouse-over until the pointer leaves.
    EWidgetState state = kNormal;
    if (!m_bEnabled)
        state = kDisabled;
    else if (m_MouseEntry.IsMouseOver())
        state = kMouseOver;
    else if (HasFocus())
        state = kFocused;
    m_StateValue.SetValue(state);
}


// CLightWidget::CLightMouseTarget
//
// A handler (the widget's listener or an event's listener) may destroy the widget, for one
// when a button's action unloads the skin holding it: after each call the entry goes on only
// while the widget lives.

void CLightWidget::CLightMouseTarget::SetMouseOver(bool mouseOver)
{
    m_bMouseOver = mouseOver;
    m_pWidget->UpdateState();
}

void CLightWidget::CLightMouseTarget::ButtonDown(void (IMouseTarget::*operation)(const IMouseEvent&),
                                                 const IMouseEvent& event)
{
    // This entry is a member of the widget and dies with it. The local pointer and the share stay
    // usable for the check made before each step.
    CLightWidget* pWidget = m_pWidget;
    // The widget takes focus before its listener runs, so the listener already acts on the focused
    // widget. The input event comes before the listener here, while the other buttons' events
    // raise it afterwards.
    RunWhileAlive(pWidget->m_Liveness.GetShare(),
                  [&] { SetMouseOver(true); },
                  [&] { pWidget->m_InputEvent.Notify(event); },
                  [&] { pWidget->SetFocus(true); },
                  [&] { (pWidget->GetMouseListener().*operation)(event); },
                  [&] { pWidget->m_MouseButtonEvent.Notify(event); });
}

void CLightWidget::CLightMouseTarget::Button(void (IMouseTarget::*operation)(const IMouseEvent&),
                                             const IMouseEvent& event)
{
    // Used for release, left click and left double click: neither focus nor the mouse-over state
    // changes.
    CLightWidget* pWidget = m_pWidget;
    RunWhileAlive(pWidget->m_Liveness.GetShare(),
                  [&] { (pWidget->GetMouseListener().*operation)(event); },
                  [&] { pWidget->m_InputEvent.Notify(event); },
                  [&] { pWidget->m_MouseButtonEvent.Notify(event); });
}

void CLightWidget::CLightMouseTarget::OnLeftButtonDown(const IMouseEvent& event)
{
    ButtonDown(&IMouseTarget::OnLeftButtonDown, event);
}

void CLightWidget::CLightMouseTarget::OnLeftButtonUp(const IMouseEvent& event)
{
    Button(&IMouseTarget::OnLeftButtonUp, event);
}

void CLightWidget::CLightMouseTarget::OnLeftClick(const IMouseEvent& event)
{
    Button(&IMouseTarget::OnLeftClick, event);
}

void CLightWidget::CLightMouseTarget::OnLeftDoubleClick(const IMouseEvent& event)
{
    Button(&IMouseTarget::OnLeftDoubleClick, event);
}

void CLightWidget::CLightMouseTarget::OnRightButtonDown(const IMouseEvent& event)
{
    ButtonDown(&IMouseTarget::OnRightButtonDown, event);
}

void CLightWidget::CLightMouseTarget::OnRightButtonUp(const IMouseEvent& event)
{
    Button(&IMouseTarget::OnRightButtonUp, event);
}

void CLightWidget::CLightMouseTarget::OnRightClick(const IMouseEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    // Unlike the left click, a right click raises no mouse button event; the same holds for the
    // right double click.
    RunWhileAlive(pWidget->m_Liveness.GetShare(),
                  [&] { pWidget->GetMouseListener().OnRightClick(event); },
                  [&] { pWidget->m_InputEvent.Notify(event); });
}

void CLightWidget::CLightMouseTarget::OnRightDoubleClick(const IMouseEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    RunWhileAlive(pWidget->m_Liveness.GetShare(),
                  [&] { pWidget->GetMouseListener().OnRightDoubleClick(event); },
                  [&] { pWidget->m_InputEvent.Notify(event); });
}

void CLightWidget::CLightMouseTarget::OnMouseEnter(const IMouseEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    const System::CLivenessToken::CShare alive = pWidget->m_Liveness.GetShare();
    SetMouseOver(true);
    if (!alive.IsAlive())
        return;
    pWidget->m_InputEvent.Notify(event);
    if (!alive.IsAlive())
        return;
    pWidget->m_MouseOverChangedEvent.Notify();
    if (!alive.IsAlive())
        return;
    // Read after the liveness check, since the flag belongs to the entry. Focus follows the
    // pointer only in the key window, so hovering over a background window does not move it.
    if (m_bFocusOnHover)
        if (IWidget* pHost = pWidget->GetHostWidget(); pHost && Private::IsNativeWindowKey(pHost->GetNativeWindow()))
        {
            pWidget->SetFocus(true);
            if (!alive.IsAlive())
                return;
        }
    // The listener comes last here, after the events, while on leaving it is called before them.
    pWidget->GetMouseListener().OnMouseEnter(event);
}

void CLightWidget::CLightMouseTarget::OnMouseMove(const IMouseEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    RunWhileAlive(pWidget->m_Liveness.GetShare(),
                  [&] { pWidget->GetMouseListener().OnMouseMove(event); },
                  [&] { pWidget->m_InputEvent.Notify(event); },
                  [&] { pWidget->m_MouseMoveEvent.Notify(event.GetPosition()); });
}

void CLightWidget::CLightMouseTarget::OnMouseHover(const IMouseEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    RunWhileAlive(pWidget->m_Liveness.GetShare(),
                  [&] { SetMouseOver(true); },
                  [&] { pWidget->GetMouseListener().OnMouseHover(event); },
                  [&] { pWidget->m_InputEvent.Notify(event); },
                  [&] { pWidget->m_MouseHoverEvent.Notify(event.GetPosition()); });
}

void CLightWidget::CLightMouseTarget::OnMouseLeave(const IEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    // The flag is cleared first, so the listener and the events see the state without the pointer.
    RunWhileAlive(pWidget->m_Liveness.GetShare(),
                  [&] { SetMouseOver(false); },
                  [&] { pWidget->GetMouseListener().OnMouseLeave(event); },
                  [&] { pWidget->m_InputEvent.Notify(event); },
                  [&] { pWidget->m_MouseOverChangedEvent.Notify(); });
}

bool CLightWidget::CLightMouseTarget::OnMouseDrag(const IMouseEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    const System::CLivenessToken::CShare alive = pWidget->m_Liveness.GetShare();
    // Kept in a local because the listener may destroy the widget; the answer must still reach the
    // caller.
    const bool consumed = pWidget->GetMouseListener().OnMouseDrag(event);
    if (alive.IsAlive())
        pWidget->m_InputEvent.Notify(event);
    return consumed;
}

void CLightWidget::CLightMouseTarget::OnMouseWheel(const IMouseWheelEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    RunWhileAlive(pWidget->m_Liveness.GetShare(),
                  [&] { pWidget->GetMouseListener().OnMouseWheel(event); },
                  [&] { pWidget->m_InputEvent.Notify(event); },
                  [&] { pWidget->m_MouseWheelEvent.Notify(event); });
}

// CLightWidget::CLightKeyboardTarget (the same care as the mouse entry)

void CLightWidget::CLightKeyboardTarget::OnKeyDown(const IKeyEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    // The listener goes first, then the general input event, then the table, which notifies the
    // subscribers whose filter accepts the key.
    RunWhileAlive(pWidget->m_Liveness.GetShare(),
                  [&] { pWidget->GetKeyboardListener().OnKeyDown(event); },
                  [&] { pWidget->m_InputEvent.Notify(event); },
                  [&] { pWidget->m_KeyDownTable.Notify(event); });
}

void CLightWidget::CLightKeyboardTarget::OnKeyUp(const IKeyEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    RunWhileAlive(pWidget->m_Liveness.GetShare(),
                  [&] { pWidget->GetKeyboardListener().OnKeyUp(event); },
                  [&] { pWidget->m_InputEvent.Notify(event); },
                  [&] { pWidget->m_KeyUpTable.Notify(event); });
}

void CLightWidget::CLightKeyboardTarget::OnOtherKeyEvent(const IKeyEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    RunWhileAlive(pWidget->m_Liveness.GetShare(),
                  [&] { pWidget->GetKeyboardListener().OnOtherKeyEvent(event); },
                  [&] { pWidget->m_InputEvent.Notify(event); });
}

bool CLightWidget::CLightKeyboardTarget::WantsKey(const IKeyEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    const System::CLivenessToken::CShare alive = pWidget->m_Liveness.GetShare();
    bool wanted = pWidget->GetKeyboardListener().WantsKey(event);
    if (!alive.IsAlive())
        return wanted;
    // The tables are asked only if the listener declined, and the key-up table only if the
    // key-down table did too. A key wanted just on release thus still counts as wanted.
    wanted = wanted || pWidget->m_KeyDownTable.Accepts(event) || pWidget->m_KeyUpTable.Accepts(event);
    pWidget->m_InputEvent.Notify(event);
    return wanted;
}

void CLightWidget::CLightKeyboardTarget::Focus(void (IKeyboardTarget::*operation)(const IEvent&), const IEvent& event)
{
    CLightWidget* pWidget = m_pWidget;
    // UpdateState asks the manager who has the focus, so the manager must have made the switch
    // before it reports it here.
    RunWhileAlive(pWidget->m_Liveness.GetShare(),
                  [&] { pWidget->UpdateState(); },
                  [&] { (pWidget->GetKeyboardListener().*operation)(event); },
                  [&] { pWidget->m_InputEvent.Notify(event); },
                  [&] { pWidget->m_FocusChangedEvent.Notify(); });
}

void CLightWidget::CLightKeyboardTarget::OnFocusIn(const IEvent& event)
{
    Focus(&IKeyboardTarget::OnFocusIn, event);
}

void CLightWidget::CLightKeyboardTarget::OnFocusOut(const IEvent& event)
{
    Focus(&IKeyboardTarget::OnFocusOut, event);
}

// CLightWidget::CRecursiveGraphics

CLightWidget::CRecursiveGraphics::CRecursiveGraphics(CLightWidget* pWidget)
    : m_pWidget(pWidget)
    , m_RedrawCommand(this, &CRecursiveGraphics::OnRedraw)
{
    // Uses the widget's redraw event at construction and again at destruction, so that member must
    // be declared before the recursive graphics.
    m_pWidget->m_RedrawEvent.AddListener(&m_RedrawCommand);
}

CLightWidget::CRecursiveGraphics::~CRecursiveGraphics()
{
    m_pWidget->m_RedrawEvent.RemoveAllListeners(&m_RedrawCommand);
}

// Draws the widget and its subtree in widget coordinates. A leaf whose graphics takes the opacity
// itself is drawn directly; a subtree with opacity below 1, another blend mode on a parent, or
// caching goes through a bitmap.
void CLightWidget::CRecursiveGraphics::Draw(Graphics::IDrawSurface& surface) const
{
    CLightWidget& widget = *m_pWidget;
    if (!widget.m_bVisible)
        return;
    Graphics::I2DGraphics& graphics = widget.GetGraphics();
    surface.SaveState();
    Graphics::ClipToRectangle(surface, widget.GetOwnArea());
    const double opacity = widget.m_Opacity;
    const bool hasChildren = !widget.m_Children.empty();
    bool applied = false;
    // In the other branch the graphics is put back to full opacity, since the opacity is applied
    // when the bitmap is drawn and would otherwise count twice.
    if (!hasChildren && !m_bCaching)
        applied = graphics.SetOpacity(opacity);
    else
        graphics.SetOpacity(1.0);
    // A parent with its own blend mode must be blended as one finished picture; drawn directly,
    // each overlapping part would be blended on its own.
    const bool group = widget.m_BlendMode != Graphics::kDrawOpOver && hasChildren;
    surface.GetSettings().SetBlendMode(widget.m_BlendMode);
    // With opacity 0.5 and children, nothing was applied, so the subtree is composed off screen
    // and drawn once at 0.5. At full opacity the direct way serves even if the graphics refused.
    if (!m_bCaching && !group && (applied || opacity >= 1.0))
        DrawContent(surface);
    else if (opacity > 0.0)
        DrawOffScreen(surface, opacity);
    surface.RestoreState();
}

void CLightWidget::CRecursiveGraphics::DrawOffScreen(Graphics::IDrawSurface& surface, double opacity) const
{
    const Core::C2DSize size = m_pWidget->GetSize();
    if (size.GetWidth() <= 0 || size.GetHeight() <= 0)
        return;
    Graphics::DrawXY scale = surface.GetPixelScale();
    // The bitmap is sized in device pixels, so the result stays sharp on scaled surfaces: 100 by
    // 40 at scale 2 needs 200 by 80.
    Core::C2DSize needed = size;
    // A zero scale would give an empty bitmap, so the plain widget size with scale 1 is used.
    if (scale.x != 0.0 && scale.y != 0.0)
        needed = Core::C2DSize(Graphics::SaturateToInt(size.GetWidth() * scale.x),
                               Graphics::SaturateToInt(size.GetHeight() * scale.y));
    else
        scale = Graphics::DrawXY {1.0, 1.0};
    if (!m_pBitmap || m_pBitmap->GetSize() != needed)
    {
        // Frees the old bitmap before the new one is allocated, so the two do not take memory at
        // once. The new one has no content yet and is marked stale.
        m_pBitmap.reset();
        m_pBitmap = std::make_unique<Graphics::CDIBBitmap>(needed, 32);
        m_bStale = true;
    }
    // Without caching the bitmap is reused merely as memory and drawn afresh each time; with
    // caching it is kept until OnRedraw marks it stale.
    if (m_bStale || !m_bCaching)
    {
        // Pixels from the previous drawing would show through a transparent widget; an opaque one
        // paints over them.
        if (m_pWidget->IsTransparent())
            m_pBitmap->Clear();
        std::unique_ptr<Graphics::IDrawSurface> pBitmapSurface(m_pBitmap->CreateDrawSurface());
        if (pBitmapSurface)
        {
            // The content draws in widget units, and the transform stretches it to the pixel size
            // of the bitmap.
            pBitmapSurface->GetTransform().Scale(scale.x, scale.y);
            DrawContent(*pBitmapSurface);
        }
        m_bStale = false;
    }
    // Shrinks the bitmap back to widget units and applies the opacity once to the whole picture.
    Graphics::DrawBitmap(surface, *m_pBitmap, Core::C2DRectangle(Core::C2DPoint(), m_pBitmap->GetSize()),
                         Core::C2DRectangle(Core::C2DPoint(), size), Graphics::kFilterBilinear, opacity);
}

// Paints the widget's graphics first and then the visible children in list order, so a later child
// covers an earlier one.
void CLightWidget::CRecursiveGraphics::DrawContent(Graphics::IDrawSurface& surface) const
{
    m_pWidget->GetGraphics().Draw(surface);
    for (const ChildHolder* pHolder : m_pWidget->m_Children)
    {
        const ILightWidget* pChild = pHolder->Get();
        if (!pChild->IsVisible())
            continue;
        surface.SaveState();
        const Core::C2DPoint position = pChild->GetPosition();
        // The clip is in this widget's coordinates, so it must be set before the translation moves
        // the origin to the child.
        Graphics::ClipToRectangle(surface, Core::C2DRectangle(position, pChild->GetSize()));
        // A child wholly outside the area being drawn is skipped together with its subtree.
        if (!Graphics::IsClipEmpty(surface))
        {
            surface.GetTransform().Translate(position.GetX(), position.GetY());
            pChild->GetRecursiveGraphics().Draw(surface);
        }
        surface.RestoreState();
    }
}

bool CLightWidget::CRecursiveGraphics::HitTest(const Core::C2DPoint& point) const
{
    if (m_pWidget->GetGraphics().HitTest(point))
        return true;
    for (const ChildHolder* pHolder : m_pWidget->m_Children)
    {
        const ILightWidget* pChild = pHolder->Get();
        const Core::C2DPoint position = pChild->GetPosition();
        // The point is shifted into the child's coordinates: (30, 30) becomes (10, 5) for a child
        // at (20, 25). The subtraction is done in 64 bits and saturated, as positions may lie near
        // the int limits.
        if (pChild->GetRecursiveGraphics().HitTest(Core::C2DPoint(Saturated(static_cast<long long>(point.GetX()) - position.GetX()),
                                                                  Saturated(static_cast<long long>(point.GetY()) - position.GetY()))))
            return true;
    }
    return false;
}

bool CLightWidget::CRecursiveGraphics::SetOpacity(double alpha)
{
    // False tells the caller that the opacity was not taken and must be applied by composing.
    // Children drawn directly cannot be faded as one, while a cached bitmap can, so caching
    // accepts any value.
    if (!m_bCaching && !m_pWidget->m_Children.empty())
        return false;
    if (!m_bCaching && !m_pWidget->GetGraphics().SetOpacity(alpha))
        return false;
    m_pWidget->m_Opacity = ClampOpacity(alpha);
    return true;
}

bool CLightWidget::CRecursiveGraphics::IsTransparent() const
{
    return m_pWidget->GetGraphics().IsTransparent();
}

void CLightWidget::CRecursiveGraphics::SetSize(const Core::C2DSize& size)
{
    m_pWidget->GetGraphics().SetSize(size);
}

Core::C2DSize CLightWidget::CRecursiveGraphics::GetSize() const
{
    return m_pWidget->GetGraphics().GetSize();
}

Core::IEventProvider& CLightWidget::CRecursiveGraphics::GetSizeEvent() const
{
    return m_pWidget->GetGraphics().GetSizeEvent();
}

void CLightWidget::CRecursiveGraphics::OnRedraw(const Core::C2DRectangle& rectangle)
{
    // The widget's redraw event also fires when a child invalidates an area inside it, so a change
    // deep in the tree makes the cached bitmap of each ancestor stale.
    m_bStale = true;
    m_RedrawEvent.Notify(rectangle);
}

void CLightWidget::CRecursiveGraphics::SetCaching(bool caching)
{
    m_bCaching = caching;
    // The bitmap is freed here, but DrawOffScreen makes a new one whenever the drawing still needs
    // it.
    if (!caching)
        m_pBitmap.reset();
}

} // namespace Vantry::GUI

/*
 * Implements native widgets in three layers: CWidgetRoot holds the state and works without a view,
 * CWidgetBase adds redraw requests, timers and dragging, and CWidget passes events to its targets
 * and creates the view. CreateNativeViewWithClass is the centre: it makes the view, adds it to the
 * parent, applies the stored state, binds the widget to the thread and runs OnOpen, whose refusal
 * closes the widget again. While a view exists, position and size are read from it and copied to
 * the members, which serve once it is gone. Closing may deallocate the view in the middle of the
 * call, so m_View is checked again afterwards.
 */
#include "Vantry/GUI/CWidget.h"

#include "Vantry/GUI/ApplicationActivation.h"
#include "Vantry/GUI/CCursor.h"
#include "Vantry/GUI/COSXGUIEvents.h"
#include "Vantry/GUI/CWidgetAdapter.h"
#include "Vantry/GUI/CWidgetIterator.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/Conversions.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/NativeViewOperations.h"
#include "Vantry/GUI/ObjCMessage.h"

#include <algorithm>
#include <cmath>

namespace Vantry::GUI {

using namespace Private;

namespace {

bool Responds(const void* object, const char* selector)
{
    // A null object responds to nothing.
    return object && ObjCSend<BOOL>(object, Sel("respondsToSelector:"), Sel(selector));
}

// A sign of 1 adds and -1 subtracts: (10, 5) by (3, 2) with -1 gives (7, 3).
Core::C2DPoint Offset(const Core::C2DPoint& point, const Core::C2DPoint& by, int sign)
{
    return Core::C2DPoint(point.GetX() + sign * by.GetX(), point.GetY() + sign * by.GetY());
}

// NaN gives 1.
float ClampOpacity(float opacity)
{
    return std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
}

} // namespace

// CWidgetRoot

CWidgetRoot::CWidgetRoot() = default;

CWidgetRoot::~CWidgetRoot()
{
    // The derived parts are destroyed by now, so a listener may use no more than the CWidgetRoot
    // part.
    m_DeletedEvent.Notify();
    m_View = nullptr;
    delete m_pCursor;
}

void CWidgetRoot::SetEnabled(bool enabled)
{
    if (enabled == m_bEnabled)
        return;
    // The flag is kept besides the view's state, because CreateNativeViewWithClass applies it to a
    // view made later.
    m_bEnabled = enabled;
    SetNativeViewEnabled(m_View, enabled);
    m_EnableChangedEvent.Notify();
}

NSWindow* CWidgetRoot::GetNativeWindow() const
{
    return GetNativeViewWindow(m_View);
}

void CWidgetRoot::SetVisible(bool visible)
{
    if (visible == m_bVisible)
        return;
    m_bVisible = visible;
    SetNativeViewVisible(m_View, visible);
    m_VisibleChangedEvent.Notify();
}

bool CWidgetRoot::IsShown() const
{
    // A widget without a view counts as shown. Otherwise a hidden ancestor hides it too, unlike
    // the flag of SetVisible.
    return !m_View || !ObjCSend<BOOL>(m_View, Sel("isHiddenOrHasHiddenAncestor"));
}

void CWidgetRoot::SetPosition(const Core::C2DPoint& position)
{
    if (position == GetPosition())
        return;
    if (!m_View)
    {
        m_Position = position;
        return;
    }
    Core::C2DPoint placed = position;
    // The position is relative to the light parent, but the view lies in the host. With the parent
    // at (30, 40), position (5, 5) puts the view at (35, 45); GetPosition subtracts the same
    // offset.
    if (m_pLightWidgetParent)
        placed = Offset(placed, m_pLightWidgetParent->GetAbsolutePosition(), 1);
    SetNativeViewPosition(m_View, placed);
}

void CWidgetRoot::Move(const Core::C2DPoint& offset)
{
    // An offset is the same relative to the light parent and to the host, so nothing is converted.
    if (!m_View)
        m_Position = Offset(m_Position, offset, 1);
    else
        MoveNativeViewBy(m_View, offset);
}

Core::C2DPoint CWidgetRoot::GetPosition() const
{
    if (m_View)
    {
        Core::C2DPoint position = GetNativeViewFrameworkPosition(m_View);
        if (m_pLightWidgetParent)
            position = Offset(position, m_pLightWidgetParent->GetAbsolutePosition(), -1);
        // Stored so that the last position read is still known when the view is gone.
        m_Position = position;
    }
    return m_Position;
}

void CWidgetRoot::BringToFront()
{
    BringNativeViewToFront(m_View);
}

bool CWidgetRoot::IsTransparent() const
{
    return !IsNativeViewOpaque(m_View);
}

void CWidgetRoot::SetFocus(bool focus)
{
    // Giving up the focus acts only when this widget has it; otherwise the call would take it from
    // another view of the window.
    if (focus)
        FocusNativeView(m_View);
    else if (HasFocus())
        ObjCSend<BOOL, id>(GetNativeWindow(), Sel("makeFirstResponder:"), nil);
}

bool CWidgetRoot::HasFocus() const
{
    return HasNativeFocus(m_View);
}

void CWidgetRoot::SetOpacity(float opacity)
{
    const float clamped = ClampOpacity(opacity);
    if (clamped == m_Opacity)
        return;
    m_Opacity = clamped;
    InvalidateAll();
    m_OpacityChangedEvent.Notify();
}

bool CWidgetRoot::HitTest(const Core::C2DPoint& point) const
{
    return HitTestNativeView(m_View, point);
}

void CWidgetRoot::InvalidateAll()
{
    if (m_View)
        Invalidate(GetNativeContentRect());
}

void CWidgetRoot::SetCursor(const ICursor* pCursor)
{
    delete m_pCursor;
    // The widget owns a clone, so the caller keeps its own cursor.
    m_pCursor = pCursor ? pCursor->Clone() : nullptr;
}

Core::C2DPoint CWidgetRoot::GetAbsolutePosition() const
{
    Core::C2DPoint position = GetPosition();
    if (m_pLightWidgetParent)
        position = Offset(position, m_pLightWidgetParent->GetAbsolutePosition(), 1);
    return position;
}

void CWidgetRoot::SetParentWidget(IWidget* pParent)
{
    NSView* parentView = pParent ? pParent->GetNativeHandle() : nullptr;
    if (!m_View || !parentView || GetNativeParentView(m_View) == parentView)
        return;
    // Read before the move, because it comes from the view's place in its old parent.
    const Core::C2DPoint position = GetPosition();
    NSView* oldParent = GetNativeParentView(m_View);
    // Removal drops the superview's reference, which may be the last one; this one keeps the view
    // alive until the new parent holds it.
    ObjCSend(m_View, Sel("retain"));
    ObjCSend(m_View, Sel("removeFromSuperview"));
    ObjCSend<void, id>(parentView, Sel("addSubview:"), m_View);
    ObjCSend(m_View, Sel("release"));
    SetNativeViewPosition(m_View, position);
    InvalidateNativeView(oldParent);
    InvalidateNativeView(parentView);
}

void CWidgetRoot::PlaceAbove(IWidget* pSibling)
{
    PlaceNativeViewAbove(m_View, pSibling ? pSibling->GetNativeHandle() : nullptr);
}

void CWidgetRoot::SendToBack()
{
    SendNativeViewToBack(m_View);
}

void CWidgetRoot::PlaceBelow(IWidget* pSibling)
{
    PlaceNativeViewBelow(m_View, pSibling ? pSibling->GetNativeHandle() : nullptr);
}

Core::C2DPoint CWidgetRoot::GetScreenPosition() const
{
    return GetNativeViewScreenPosition(m_View);
}

void CWidgetRoot::Close()
{
    if (!m_View)
        return;
    RemoveNativeView(m_View);
    m_View = nullptr;
}

void CWidgetRoot::SetSize(const Core::C2DSize& size)
{
    // Stored without a view too: CreateNativeViewWithClass takes the size of the new view from it.
    m_Size = size;
    if (m_View && GetNativeViewFrameSize(m_View) != size)
        SetNativeViewSize(m_View, size);
}

Core::C2DSize CWidgetRoot::GetSize() const
{
    if (m_View)
        m_Size = GetNativeViewFrameSize(m_View);
    return m_Size;
}

Core::C2DSize CWidgetRoot::GetContentSize() const
{
    return m_View ? GetNativeViewFrameSize(m_View) : m_Size;
}

Core::C2DRectangle CWidgetRoot::GetNativeContentRect() const
{
    return Core::C2DRectangle(Core::C2DPoint(), GetContentSize());
}

void CWidgetRoot::ApplyToNativeHandle(INativeHandleHandler* pHandler, void* pValue)
{
    if (m_View && pHandler)
        pHandler->ApplyToNativeHandle(m_View, pValue);
}

// CWidgetBase

CWidgetBase::CWidgetBase() : m_RedrawCommand(this, &CWidgetBase::DisplayIfNeeded), m_RecursiveDrawer(this)
{
    EnsureApplicationCanShowWindows();
    if (Class tracker = GetTrackerClass())
    {
        // The tracker finds its widget through this variable. The destructor clears it before the
        // release, in case something else still holds the tracker.
        m_Tracker = ObjCSend<id>(class_createInstance(tracker, 0), Sel("init"));
        object_setInstanceVariable(m_Tracker, "m_GUIWidgetBaseDataMember", this);
    }
}

CWidgetBase::~CWidgetBase()
{
    if (m_View)
    {
        NSView* view = m_View;
        // The link to the widget is cut and m_View cleared before the removal, so that messages
        // the removal causes do not reach a half-destroyed widget. No close event is sent on this
        // path.
        SetWidgetOfView(view, nullptr);
        DetachObservers();
        m_View = nullptr;
        CAutoreleasePoolGuard pool;
        ObjCSend(view, Sel("removeFromSuperview"));
    }
    ObjCSend(m_TrackingArea, Sel("release"));
    m_TrackingArea = nil;
    if (m_Tracker)
    {
        object_setInstanceVariable(m_Tracker, "m_GUIWidgetBaseDataMember", nullptr);
        ObjCSend(m_Tracker, Sel("release"));
    }
}

void CWidgetBase::SetOpacity(float opacity)
{
    const float clamped = ClampOpacity(opacity);
    // Set before the base class compares values: for a new view the stored opacity is unchanged,
    // the base class returns early, and this line alone gives the view its alpha.
    if (m_View)
        ObjCSend<void, CGFloat>(m_View, Sel("setAlphaValue:"), clamped);
    CWidgetRoot::SetOpacity(clamped);
}

bool CWidgetBase::AddDragSource(IDragDropSource* pSource)
{
    return m_DragDrop.AddDragSource(pSource);
}

bool CWidgetBase::RemoveDragSource(IDragDropSource* pSource)
{
    return m_DragDrop.RemoveDragSource(pSource);
}

bool CWidgetBase::AddDropTarget(IDragDropTarget* pTarget)
{
    return m_DragDrop.AddDropTarget(pTarget);
}

bool CWidgetBase::RemoveDropTarget(IDragDropTarget* pTarget)
{
    return m_DragDrop.RemoveDropTarget(pTarget);
}

void CWidgetBase::Invalidate(const Core::C2DRectangle& rectangle)
{
    if (!m_View)
        return;
    InvalidateNativeViewRect(m_View, rectangle);
    RequestRedraw();
}

void CWidgetBase::InvalidateAll()
{
    if (!m_View)
        return;
    ObjCSend<void, BOOL>(m_View, Sel("setNeedsDisplay:"), YES);
    RequestRedraw();
}

// Joins requests: ten invalidations before the command runs queue one redraw. With immediate
// redraw off the view is only marked, and AppKit draws it in its own time.
void CWidgetBase::RequestRedraw()
{
    // The flag takes the result of the call, so a request that could not be queued is tried again
    // with the next invalidation.
    if (!m_bRedrawPending && m_bImmediateRedraw)
        m_bRedrawPending = m_ThreadInvoker.InvokeAsync(&m_RedrawCommand, false);
}

void CWidgetBase::DisplayIfNeeded()
{
    // Cleared before the drawing, so an invalidation made while drawing can queue another redraw.
    m_bRedrawPending = false;
    ObjCSend(m_View, Sel("displayIfNeeded"));
}

IWidget* CWidgetBase::GetHostWidget()
{
    NSView* parent = GetNativeParentView(m_View);
    return GetWidgetForView(parent);
}

CWidgetIterator* CWidgetBase::CreateChildIterator(bool includeForeignViews)
{
    // Not kept here: the caller must delete it.
    return new CWidgetIterator(this, includeForeignViews);
}

bool CWidgetBase::CanBecomeKeyView() const
{
    return m_View && ObjCSend<BOOL>(m_View, Sel("canBecomeKeyView"));
}

bool CWidgetBase::SetImmediateRedraw(bool immediate)
{
    // The former setting is returned so that a caller can restore it.
    const bool previous = m_bImmediateRedraw;
    m_bImmediateRedraw = immediate;
    return previous;
}

Graphics::I2DDrawer* CWidgetBase::GetRecursiveDrawer()
{
    return &m_RecursiveDrawer;
}

void CWidgetBase::Close()
{
    if (!m_View)
        return;
    {
        // A scope of its own, so that the pool is drained, and a view it held is deallocated,
        // before m_View is checked below.
        CAutoreleasePoolGuard pool;
        ObjCSend(m_View, Sel("removeFromSuperview"));
    }
    // The removal may have deallocated the view, which ran OnDealloc.
    if (!m_View)
        return;
    // Listeners and OnNativeClose run while m_View is still set, so they can still ask the view;
    // only then is the link cut.
    m_CloseEvent.Notify();
    CDummyEvent closing;
    OnNativeClose(closing);
    SetWidgetOfView(m_View, nullptr);
    DetachObservers();
    ForgetView();
}

void CWidgetBase::ForgetView()
{
    m_View = nullptr;
    m_bShouldNotMoveWhileResize = false;
    m_Superclass = nullptr;
    // The light parent is forgotten as well; CreateInLightWidget sets it for a new view.
    m_pLightWidgetParent = nullptr;
}

void CWidgetBase::DefaultProc(INativeEvent& event)
{
    // Without a view or a superclass the event ends here.
    if (m_View && m_Superclass)
        event.CallSuper(m_Superclass);
}

void CWidgetBase::OnNativeClose(INativeEvent&)
{
    // The timers leave the run loop but are kept; binding to a thread for the next view starts
    // them again.
    m_TimerProvider.SetRunLoop(nullptr);
    // The queued redraw may not run any more, and a flag left set would block the requests of the
    // next view.
    m_bRedrawPending = false;
}

void CWidgetBase::HandleNativeEvent(INativeEvent& event)
{
    auto* pNSEvent = dynamic_cast<COSXNativeNSEvent*>(&event);
    NSEvent* nsEvent = event.GetNSEvent();
    // Only a drag with the left button can start a drag and drop. Once a source has taken it, the
    // superclass does not see the event.
    if (pNSEvent && nsEvent && ObjCSend<NSUInteger>(nsEvent, Sel("type")) == NSEventTypeLeftMouseDragged)
    {
        const COSXMouseEvent drag(*pNSEvent, true, false, false);
        if (m_DragDrop.StartDrag(drag))
        {
            OnDragStarted();
            return;
        }
    }
    DefaultProc(event);
}

// Called while a view is created, so redraws and timers run on the thread that created it.
void CWidgetBase::BindToCurrentThread()
{
    m_ThreadInvoker.SetTargetThread(static_cast<NSThread*>(ObjCSendClass<id>(objc_getClass("NSThread"), Sel("currentThread"))));
    id runLoop = ObjCSendClass<id>(objc_getClass("NSRunLoop"), Sel("currentRunLoop"));
    m_TimerProvider.SetRunLoop(ObjCSend<CFRunLoopRef>(runLoop, Sel("getCFRunLoop")));
}

void CWidgetBase::BindToMainThread()
{
    m_ThreadInvoker.SetTargetThread(static_cast<NSThread*>(ObjCSendClass<id>(objc_getClass("NSThread"), Sel("mainThread"))));
    m_TimerProvider.SetRunLoop(CFRunLoopGetMain());
}

// CWidget

CWidget::CWidget()
    : m_DefaultEventsTarget(this), m_DefaultMouseTarget(this), m_DefaultKeyboardTarget(this)
{
    // The arrow cursor is a shared object that the caller does not own, so a reference is taken
    // for the CCursor.
    m_pCursor = new CCursor(ObjCSend<NSCursor*>(ObjCSendClass<id>(objc_getClass("NSCursor"), Sel("arrowCursor")),
                                                Sel("retain")));
}

CWidget::~CWidget() = default;

bool CWidget::IsTransparent() const
{
    // The first answer counts: an opacity below 1 makes the widget transparent whatever it draws,
    // then the graphics decide, and without graphics the superclass.
    if (m_Opacity < 1.0f)
        return true;
    if (Graphics::I2DGraphics* pGraphics = GetGraphics())
        return pGraphics->IsTransparent();
    if (!m_View || !m_Superclass)
        return false;
    // CallSuper goes past an isOpaque of the run-time class and takes the answer of the class
    // beneath it.
    COSXNativeBoolReturnEvent opaque(m_View, Sel("isOpaque"));
    opaque.CallSuper(m_Superclass);
    return !opaque.GetResult();
}

bool CWidget::HasCapture() const
{
    return m_bPointerEngaged && (m_bLeftButtonDown || m_bMiddleButtonDown || m_bRightButtonDown);
}

void CWidget::SetSize(const Core::C2DSize& size)
{
    // Without a view the graphics are resized directly; with one, only the view is resized here.
    if (!m_View)
        if (Graphics::I2DGraphics* pGraphics = GetGraphics())
            pGraphics->SetSize(size);
    CWidgetRoot::SetSize(size);
}

Graphics::I2DDrawer* CWidget::GetDrawer() const
{
    return GetGraphics();
}

bool CWidget::HitTestContent(const Core::C2DPoint& point) const
{
    if (!m_bMouseSensitive)
        return false;
    // An opaque widget is hit everywhere. A transparent one leaves the answer to its drawer and
    // counts as hit when it has none.
    if (IsTransparent())
        if (Graphics::I2DDrawer* pDrawer = GetDrawer())
            return pDrawer->HitTest(point);
    return true;
}

void CWidget::OnNativeClose(INativeEvent& event)
{
    CEvent wrapper(event);
    // The target hears of the closing first, while the timers are still in their run loop.
    GetWidgetEventsTarget()->OnClose(wrapper);
    CWidgetBase::OnNativeClose(event);
}

void CWidget::NotifyFrameChanged()
{
    COSXSizeEvent sizeEvent(GetSize());
    GetWidgetEventsTarget()->OnSize(sizeEvent);
    // The position is the raw frame origin in the superview's coordinates, or (0, 0) without a
    // view.
    NSRect frame{};
    if (m_View)
        frame = ObjCSend<NSRect>(m_View, Sel("frame"));
    COSXPositionEvent positionEvent(frame.origin.x, frame.origin.y);
    GetWidgetEventsTarget()->OnMove(positionEvent);
}

void CWidget::OnSetEnabled(INativeEvent& event)
{
    auto* pBoolEvent = dynamic_cast<COSXNativeBoolEvent*>(&event);
    if (!pBoolEvent)
        return;
    COSXEnableEvent enableEvent(*pBoolEvent);
    GetWidgetEventsTarget()->OnEnable(enableEvent);
}

void CWidget::OnMovedToWindow(INativeEvent& event)
{
    CEvent wrapper(event);
    GetWidgetEventsTarget()->OnMovedToWindow(wrapper);
}

void CWidget::OnDragStarted()
{
    // AppKit's drag session takes the mouse-up event, so the buttons would stay marked as down and
    // HasCapture could go on answering true.
    m_bLeftButtonDown = false;
    m_bRightButtonDown = false;
    m_bMiddleButtonDown = false;
}

bool CWidget::CreateInLightWidget(ILightWidget* pParent)
{
    IWidget* pHost = pParent ? pParent->GetHostWidget() : nullptr;
    if (!pHost)
        return false;
    // Set before the creation, because GetAbsolutePosition adds the light parent's position to
    // place the new view.
    m_pLightWidgetParent = pParent;
    return CreateIn(pHost);
}

bool CWidget::CreateInWindow(IWindow* pParent)
{
    if (!pParent)
        return false;
    if (IWidget* pContent = pParent->GetContentWidget())
    {
        // The widget is to fill the content from its corner, so a position set earlier is dropped.
        SetPosition(Core::C2DPoint());
        CreateIn(pContent);
    }
    pParent->SetContentWidget(this, 0);
    // The window gets the widget whether or not CreateIn succeeded; the result depends on the view
    // alone.
    return m_View != nullptr;
}

bool CWidget::OnOpen(const IWindowCreateEvent& event)
{
    return GetWidgetEventsTarget()->OnOpen(event);
}

bool CWidget::CreateNativeNSView(NSView* parent)
{
    return CreateNativeViewWithClass(parent, reinterpret_cast<Class>(objc_getClass("NSView")), "CWidget");
}

bool CWidget::CreateInParentWidget(IWidget* pParent)
{
    return CreateNativeNSView(pParent ? pParent->GetNativeHandle() : nullptr);
}

bool CWidget::CreateNativeViewWithClass(NSView* parent, Class cocoaClass, const char* baseName)
{
    CAutoreleasePoolGuard pool;
    if (m_View)
        Close();
    // No view exists at this point, so position and size come from the stored members.
    const Core::C2DPoint position = GetAbsolutePosition();
    const Core::C2DSize size = GetSize();
    Class cls = GetNativeClass(cocoaClass, baseName);
    NSView* parentView = ToNSView(parent);
    const NSRect frame = FrameworkRectToView(parentView, Core::C2DRectangle(position, size));
    // Takes the place of alloc and gives a reference that is owned here until the release at the
    // end.
    id instance = cls ? class_createInstance(cls, 0) : nil;
    auto* view = static_cast<NSView*>(instance ? ObjCSend<id, NSRect>(instance, Sel("initWithFrame:"), frame) : nil);
    if (view)
    {
        // Linked before the messages below, so that the class's methods can find the widget when
        // these messages call them.
        SetWidgetOfView(view, this);
        ObjCSend<void, BOOL>(view, Sel("setWantsLayer:"), YES);
        id layer = ObjCSend<id>(view, Sel("layer"));
        if (Responds(layer, "setDrawsAsynchronously:"))
            ObjCSend<void, BOOL>(layer, Sel("setDrawsAsynchronously:"), YES);
        ObjCSend<void, BOOL>(view, Sel("setHidden:"), m_bVisible ? NO : YES);
        SetNativeViewEnabled(view, m_bEnabled);
        if (parentView)
        {
            ObjCSend<void, id>(parentView, Sel("addSubview:"), view);
        }
        else
        {
            // A view without a parent is not kept: it is unlinked and released, and the method
            // returns false.
            SetWidgetOfView(view, nullptr);
            ObjCSend(view, Sel("release"));
            view = nullptr;
        }
    }
    if (view)
    {
        // Set first, since the calls below work on m_View.
        m_View = view;
        m_LastWindow = GetNativeWindow();
        // Looks like a no-op but hands the stored opacity to the new view.
        SetOpacity(GetOpacity());
        BindToCurrentThread();
        AttachObservers();
        m_LastSize = GetSize();
        OnFrameChanged();
        m_SizeChangedEvent.Notify();
    }
    // The event carries the requested rectangle and is sent even when no view was made, so an
    // OnOpen must not take m_View for granted.
    COSXOpenEvent openEvent(Core::C2DRectangle(position, size));
    const bool open = OnOpen(openEvent);
    m_OpenEvent.Notify();
    if (!open && m_View)
    {
        Close();
        m_View = nullptr;
    }
    // Held until now so that the view outlives a Close during the opening; from here the parent's
    // reference keeps it.
    if (view)
        ObjCSend(view, Sel("release"));
    // False when there was no parent, when the initialisation failed, or when OnOpen refused or
    // closed the widget.
    return m_View != nullptr;
}

} // namespace Vantry::GUI

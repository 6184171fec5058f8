/*
 * Ties the life, state and input of one NSView to a framework object through m_View. A null m_View
 * means there is no view: IsCreated is false, while stored settings such as the enabled flag still
 * answer. Creation enters through the CreateIn overloads of CWidget, which forward to virtual
 * creators that derived classes fill in. View events arrive at virtual hooks of CWidgetBase, whose
 * defaults do nothing, answer from a flag or hand the event to DefaultProc, and CWidget overrides
 * many of them. CWidgetAdapter builds on CWidgetBase alone, so an adopted foreign view gets those
 * defaults.
 */
#pragma once

// The native widget: a framework object owning one Cocoa view of a class made at run time.
// CWidgetRoot keeps the state and applies it to the view when there is one; CWidgetBase makes
// the view's class, observes the view and binds the widget to its GUI thread; CWidget creates
// the view in a parent, dispatches input to its targets and draws through its graphics.

#include <AppKit/NSView.h>

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CKeyEventsManager.h"
#include "Vantry/GUI/COSXNativeEvents.h"
#include "Vantry/GUI/COSXThreadInvoker.h"
#include "Vantry/GUI/COSXTimerProvider.h"
#include "Vantry/GUI/CWidgetDragDrop.h"
#include "Vantry/GUI/CWidgetRecursiveDrawer.h"
#include "Vantry/GUI/ICursor.h"
#include "Vantry/GUI/ILightWidget.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/GUI/IWindow.h"
#include "Vantry/GUI/IWindowProc.h"
#include "Vantry/Graphics/I2DGraphics.h"

namespace Vantry::GUI {

namespace Private {

// The framework event over a native event.
class CEvent : public virtual IEvent
{
public:
    // Keeps only the address, so the native event must outlive this object. That holds when both
    // live for one dispatch, but a handler that stores the event for later would be left with a
    // dangling pointer.
    explicit CEvent(INativeEvent& nativeEvent) : m_pNativeEvent(&nativeEvent) {}

    // Const here covers the wrapper, not the event behind it: a listener holding a const IEvent&
    // still gets a native event it can modify.
    INativeEvent& GetNativeEvent() const override { return *m_pNativeEvent; }

private:
    INativeEvent* m_pNativeEvent;
};

} // namespace Private

// The base that works without a view. The plain getters answer from members, so a widget can be
// configured before its view exists and after it is gone. Virtual inheritance leaves one shared
// copy of each interface when a derived class brings the same one in again.
class CWidgetRoot : public virtual IWidget, public virtual IWindowProc
{
public:
    CWidgetRoot();
    ~CWidgetRoot() override;

    // A copy would hold the same m_View, and two objects would then each believe the view is
    // theirs to close.
    CWidgetRoot(const CWidgetRoot&) = delete;
    CWidgetRoot& operator=(const CWidgetRoot&) = delete;

    // IConstEnable, IEnable
    bool IsEnabled() const override { return m_bEnabled; }
    Core::IEventProvider& GetEnableChangedEvent() const override { return m_EnableChangedEvent; }
    void SetEnabled(bool enabled) override;

    // IObject
    NSWindow* GetNativeWindow() const override;
    void SetVisible(bool visible) override;
    // Returns the widget's own stored flag and asks neither the view nor a parent. IsShown is the
    // separate question, so a true result here does not prove that anything is on screen.
    bool IsVisible() const override { return m_bVisible; }
    bool IsShown() const override;
    Core::IEventProvider& GetVisibleChangedEvent() const override { return m_VisibleChangedEvent; }
    void SetPosition(const Core::C2DPoint& position) override;
    void Move(const Core::C2DPoint& offset) override;
    Core::C2DPoint GetPosition() const override;
    void BringToFront() override;
    bool IsTransparent() const override;
    void SetFocus(bool focus) override;
    bool HasFocus() const override;
    Core::IEventProvider& GetFocusChangedEvent() const override { return m_FocusChangedEvent; }
    void SetOpacity(float opacity) override;
    float GetOpacity() const override { return m_Opacity; }
    Core::IEventProvider& GetOpacityChangedEvent() const override { return m_OpacityChangedEvent; }
    Core::TIArgEventProvider<const IEvent&>& GetInputEvent() const override { return m_InputEvent; }

    // IWidgetBase
    void SetFocusable(bool focusable) override { m_bFocusable = focusable; }
    bool IsFocusable() const override { return m_bFocusable; }
    void SetFocusOnHover(bool focusOnHover) override { m_bFocusOnHover = focusOnHover; }
    bool IsFocusOnHover() const override { return m_bFocusOnHover; }
    bool IsMouseOver() const override { return m_bMouseOver; }
    // There is no capture at this level, and neither CWidgetBase nor CWidgetAdapter changes that,
    // so an adapter answers false. Only CWidget replaces it.
    bool HasCapture() const override { return false; }
    bool HitTest(const Core::C2DPoint& point) const override;
    Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseOverPointEvent() const override
    {
        return m_MouseOverPointEvent;
    }
    Core::IEventProvider& GetMouseOverChangedEvent() const override { return m_MouseOverChangedEvent; }
    Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseMoveEvent() const override { return m_MouseMoveEvent; }
    Core::TIArgEventProvider<const IMouseEvent&>& GetMouseButtonEvent() const override
    {
        return m_MouseButtonEvent;
    }
    Core::TIArgEventProvider<const IMouseWheelEvent&>& GetMouseWheelEvent() const override
    {
        return m_MouseWheelEvent;
    }
    void SetMouseSensitive(bool sensitive) override { m_bMouseSensitive = sensitive; }
    bool IsMouseSensitive() const override { return m_bMouseSensitive; }
    // The table picks the provider by filter, so a listener has to be removed through the same
    // filter it was added with. Key-up listeners live in a table of their own.
    Core::TIArgEventProvider<const IKeyEvent&>& GetKeyDownEvent(IKeyEventFilter* pFilter) override
    {
        return m_KeyDownTable.GetEventProvider(pFilter);
    }
    Core::TIArgEventProvider<const IKeyEvent&>& GetKeyUpEvent(IKeyEventFilter* pFilter) override
    {
        return m_KeyUpTable.GetEventProvider(pFilter);
    }
    void InvalidateAll() override;
    void SetCursor(const ICursor* pCursor) override;
    ICursor* GetCursor() const override { return m_pCursor; }
    Core::C2DPoint GetAbsolutePosition() const override;
    Core::IEventProvider& GetAbsolutePositionChangedEvent() const override
    {
        return m_AbsolutePositionChangedEvent;
    }

    // IWidget
    NSView* GetNativeHandle() const override { return m_View; }
    void ReservedOperationA() override {}
    void SetParentWidget(IWidget* pParent) override;
    void PlaceAbove(IWidget* pSibling) override;
    void SendToBack() override;
    void PlaceBelow(IWidget* pSibling) override;
    Core::C2DPoint GetScreenPosition() const override;
    Core::IEventProvider& GetWindowChangedEvent() const override { return m_WindowChangedEvent; }
    void ReservedOperationB() override {}

    // ISystemObject, I2DSize
    void Close() override;
    Core::IEventProvider& GetCloseEvent() const override { return m_CloseEvent; }
    bool IsCreated() const override { return m_View != nullptr; }
    void SetSize(const Core::C2DSize& size) override;
    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeEvent() const override { return m_SizeChangedEvent; }
    Core::C2DSize GetContentSize() const override;
    Core::C2DRectangle GetNativeContentRect() const override;
    void ApplyToNativeHandle(INativeHandleHandler* pHandler, void* pValue) override;
    Core::IEventProvider& GetOpenEvent() const override { return m_OpenEvent; }
    virtual Core::IEventProvider& GetDeletedEvent() const { return m_DeletedEvent; }

protected:
    // A plain pointer that keeps no reference by itself. Code that needs the view beyond a removal
    // must retain it first, as CWidgetAdapter::Close does, because leaving the superview can
    // deallocate the view.
    NSView* m_View = nullptr;
    ICursor* m_pCursor = nullptr;
    // The providers are mutable because their getters are const yet return a reference that
    // listeners can be added to.
    mutable Core::CEventProvider m_MouseOverChangedEvent;
    bool m_bMouseOver = false;
    mutable Core::CEventProvider m_OpenEvent;
    mutable Core::CEventProvider m_CloseEvent;
    mutable Core::CEventProvider m_DeletedEvent;
    mutable Core::CEventProvider m_SizeChangedEvent;
    mutable Core::CEventProvider m_FocusChangedEvent;
    mutable Core::TArgEventProvider<const Core::C2DPoint&> m_MouseOverPointEvent;
    mutable Core::TArgEventProvider<const Core::C2DPoint&> m_MouseMoveEvent;
    mutable Core::TArgEventProvider<const IMouseEvent&> m_MouseButtonEvent;
    mutable Core::TArgEventProvider<const IMouseWheelEvent&> m_MouseWheelEvent;
    mutable Core::TArgEventProvider<const IEvent&> m_InputEvent;
    mutable Core::CEventProvider m_OpacityChangedEvent;
    mutable Core::CEventProvider m_EnableChangedEvent;
    mutable Core::CEventProvider m_VisibleChangedEvent;
    mutable Core::CEventProvider m_AbsolutePositionChangedEvent;
    mutable Core::CEventProvider m_WindowChangedEvent;
    CKeyEventsManager m_KeyDownTable;
    CKeyEventsManager m_KeyUpTable;
    bool m_bEnabled = true;
    // Mutable, like m_Position, so that const members such as GetSize can refresh the stored
    // value.
    mutable Core::C2DSize m_Size;
    bool m_bVisible = true;
    mutable Core::C2DPoint m_Position;
    float m_Opacity = 1.0f;
    bool m_bMouseSensitive = true;
    bool m_bFocusOnHover = false;
    bool m_bFocusable = true;
    ILightWidget* m_pLightWidgetParent = nullptr;
};

// The layer shared by widgets that make their view and adapters that borrow one. A hook added here
// also takes effect on foreign views, so its default must not disturb a view whose behaviour
// belongs to another class.
class CWidgetBase : public CWidgetRoot
{
public:
    CWidgetBase();
    ~CWidgetBase() override;

    // IObject, IWidgetBase, IWidget
    bool HasFocus() const override { return m_bHasFocus; }
    void SetOpacity(float opacity) override;
    bool AddDragSource(IDragDropSource* pSource) override;
    bool RemoveDragSource(IDragDropSource* pSource) override;
    bool AddDropTarget(IDragDropTarget* pTarget) override;
    bool RemoveDropTarget(IDragDropTarget* pTarget) override;
    void Invalidate(const Core::C2DRectangle& rectangle) override;
    void InvalidateAll() override;
    IWidget* GetHostWidget() override;
    CWidgetIterator* CreateChildIterator(bool includeForeignViews) override;
    bool CanBecomeKeyView() const override;
    void SetCanBecomeKeyView(bool canBecomeKeyView) override { m_bCanBecomeKeyView = canBecomeKeyView; }
    void SetDrawMode(int) override {}
    bool SetImmediateRedraw(bool immediate) override;
    Graphics::I2DDrawer* GetRecursiveDrawer() override;
    void Close() override;
    // The reference points into the widget, as does the one from GetThreadInvoker, so neither may
    // be used after the widget is destroyed.
    System::ITimerProvider& GetTimerProvider() override { return m_TimerProvider; }
    System::IThreadInvoker& GetThreadInvoker() override { return m_ThreadInvoker; }
    void DefaultProc(INativeEvent& event) override;

    // Null means the widget has no drawing of its own, which is the case for an adapter; callers
    // must check.
    virtual Graphics::I2DDrawer* GetDrawer() const { return nullptr; }
    virtual Class MakeNativeClass(Class superclass, const char* className);
    // The CWidgetAdapter constructor calls this even when it adopted no view, so it has to accept
    // a null m_View. During that constructor the call cannot reach an override in a class derived
    // further.
    virtual void AttachObservers();
    // Must be harmless when nothing is attached: CWidgetAdapter::Detach calls it before testing
    // for a view. It runs while m_View is still set, since the pointer is cleared only afterwards.
    virtual void DetachObservers();
    // The point is ignored: with mouse sensitivity off every point is refused, otherwise every
    // point is accepted. CWidget overrides this.
    virtual bool HitTestContent(const Core::C2DPoint&) const { return m_bMouseSensitive; }
    // May end the widget's life. The CWidgetAdapter override restores the view's class, runs this
    // version and then deletes itself, so a caller must not touch the widget once the call
    // returns.
    virtual void OnDealloc(INativeEvent& event);
    virtual void HandleNativeEvent(INativeEvent& event);
    virtual void HandleMouseTracking(INativeEvent&) {}
    virtual void OnNativeClose(INativeEvent& event);
    virtual void NotifyFrameChanged() {}
    // This hook and the three responder hooks below go to DefaultProc because the native caller
    // expects an answer. An override that neither calls DefaultProc nor sets a result leaves that
    // question open.
    virtual void OnHitTest(INativeEvent& event) { DefaultProc(event); }
    virtual void OnAcceptsFirstResponder(INativeEvent& event) { DefaultProc(event); }
    virtual void OnBecomeFirstResponder(INativeEvent& event) { DefaultProc(event); }
    virtual void OnResignFirstResponder(INativeEvent& event) { DefaultProc(event); }
    virtual void OnSetEnabled(INativeEvent&) {}
    virtual void OnMovedToWindow(INativeEvent&) {}
    virtual void OnDragStarted() {}

    // The view's run-time class for the superclass and base name, made on first use.
    Class GetNativeClass(Class superclass, const char* baseName);
    // CWidgetAdapter calls this after switching the view's class, and only if it adopted a view.
    // The calling thread matters, so the adapter should be built on the thread that serves the
    // view.
    void BindToCurrentThread();
    // Posts and timers go to the main thread, whatever thread builds the widget.
    void BindToMainThread();
    // Keeps framework subviews at their distance from the top edge and raises the changes.
    void OnFrameChanged();
    void DispatchTrackingEvent(INativeEvent& event);
    void DispatchNativeEvent(INativeEvent& event);
    void NotifyInputListeners(INativeEvent& event);
    void DisplayIfNeeded();
    bool IsInvokerThread() const { return m_ThreadInvoker.IsInvokerThread(); }

    // The widget the view leads to, or null.
    static CWidgetBase* WidgetFromNativeView(NSView* view);
    // The tracker's run-time class, made on first use.
    static Class GetTrackerClass();
    CWidgetDragDrop& GetDragDrop() { return m_DragDrop; }

protected:
    friend struct CNativeViewMethods;

    // The redraw request after a view was marked for display.
    void RequestRedraw();
    // The shared part of Close, OnDealloc and the destructor: back to the no-view state.
    void ForgetView();

    // The class beneath the run-time class. For an adopted view it is the view's original class:
    // an adopted NSTextField has NSTextField here, and Detach sets the view back to it.
    // CWidgetAdapter::Close copies it before the base Close and restores from the copy. Null means
    // there is no class to give back.
    Class m_Superclass = nullptr;
    COSXTimerProvider m_TimerProvider;
    // Declared before m_RedrawCommand and therefore destroyed after it, as members go in reverse
    // order. Keep that order when adding fields.
    COSXThreadInvoker m_ThreadInvoker;
    id m_TrackingArea = nil;
    id m_Tracker = nil;
    bool m_bHasFocus = false;
    bool m_bObserversAttached = false;
    // CWidgetAdapter fills this from GetSize after adoption, so the starting value is the view's
    // actual size and not an empty one.
    Core::C2DSize m_LastSize;
    Core::C2DPoint m_LastAbsolutePosition;
    // For an adopted view this is the answer of its own class, asked before the class switch.
    // Asked later, the message could reach the widget's method instead of the original one.
    bool m_bCanBecomeKeyView = false;
    bool m_bShouldNotMoveWhileResize = false;
    bool m_bRedrawPending = false;
    bool m_bImmediateRedraw = false;
    Core::TCommand<CWidgetBase> m_RedrawCommand;
    NSWindow* m_LastWindow = nullptr;
    CWidgetRecursiveDrawer m_RecursiveDrawer;
    CWidgetDragDrop m_DragDrop;
};

// Abstract until a derived class supplies CreateNativeView.
class CWidget : public CWidgetBase, public virtual ICreatableWidget
{
public:
    CWidget();
    ~CWidget() override;

    // IObject, IWidgetBase
    bool IsTransparent() const override;
    bool HasCapture() const override;
    void SetSize(const Core::C2DSize& size) override;

    // IChildCreate
    bool CreateIn(ILightWidget* pParent) override { return CreateInLightWidget(pParent); }
    bool CreateIn(IWidget* pParent) override { return CreateNativeView(pParent); }
    bool CreateIn(IWindow* pParent) override { return CreateInWindow(pParent); }

    // CWidgetBase
    Graphics::I2DDrawer* GetDrawer() const override;
    Class MakeNativeClass(Class superclass, const char* className) override;
    bool HitTestContent(const Core::C2DPoint& point) const override;
    void HandleNativeEvent(INativeEvent& event) override;
    void HandleMouseTracking(INativeEvent& event) override;
    void OnNativeClose(INativeEvent& event) override;
    void NotifyFrameChanged() override;
    void OnHitTest(INativeEvent& event) override;
    void OnAcceptsFirstResponder(INativeEvent& event) override;
    void OnBecomeFirstResponder(INativeEvent& event) override;
    void OnResignFirstResponder(INativeEvent& event) override;
    void OnSetEnabled(INativeEvent& event) override;
    void OnMovedToWindow(INativeEvent& event) override;
    void OnDragStarted() override;

    virtual bool CreateInLightWidget(ILightWidget* pParent);
    virtual bool CreateInWindow(IWindow* pParent);
    // Each widget class makes its view here, normally with CreateNativeViewWithClass.
    virtual bool CreateNativeView(IWidget* pParent) = 0;
    virtual bool OnOpen(const IWindowCreateEvent& event);
    // The drawing road of "drawRect:".
    virtual void DrawRect(Private::COSXNativeDrawEvent& event);
    // Null unless a derived class provides graphics, so drawing code has to handle a widget
    // without any.
    virtual Graphics::I2DGraphics* GetGraphics() const { return nullptr; }
    // The default target is a member of the widget, as are the mouse and keyboard ones: it needs
    // no release and dies with the widget. An override that returns another object must keep that
    // object alive while events can arrive.
    virtual IWidgetEventsTarget* GetWidgetEventsTarget() { return &m_DefaultEventsTarget; }
    virtual IMouseTarget* GetMouseTarget() { return &m_DefaultMouseTarget; }
    virtual IKeyboardTarget* GetKeyboardTarget() { return &m_DefaultKeyboardTarget; }

    bool CreateNativeViewWithClass(NSView* parent, Class cocoaClass, const char* baseName);
    bool CreateNativeNSView(NSView* parent);
    bool CreateInParentWidget(IWidget* pParent);

private:
    // Modifier key events of a "flagsChanged:"; false when a handler destroyed the widget.
    bool HandleModifierFlags(Private::COSXNativeNSEvent& event);
    // Both targets are the widget's own defaults.
    bool HasDefaultTargets();

    CNativeWidgetEventsHandler m_DefaultEventsTarget;
    CNativeMouseTarget m_DefaultMouseTarget;
    CNativeKeyboardTarget m_DefaultKeyboardTarget;
    bool m_bRightButtonDown = false;
    bool m_bLeftButtonDown = false;
    bool m_bMiddleButtonDown = false;
    // A "flagsChanged:" event reports the modifier state after the change, so the earlier state is
    // needed to tell a press from a release. If Shift was clear here and is set in the event, it
    // went down.
    unsigned m_LastModifierFlags = 0;
    int m_DrawMode = 1;
    bool m_bPointerEngaged = false;

public:
    // Only stores the mode and asks for no redraw. CWidgetBase and CWidgetAdapter ignore the call,
    // so the mode matters only for widgets of this class.
    void SetDrawMode(int mode) override { m_DrawMode = mode; }
};

} // namespace Vantry::GUI

/*
 * Wraps an NSWindow as a framework window, from creation through events to closing. CWindowRoot
 * keeps position, size, title, opacity and visibility both as stored values and on the native
 * window, so they can be set before one exists. CWindowBase adds closing, modal loops, ownership
 * and notifications, and CWindow adds creation and key handling. CreateNative builds the window
 * from the stored values and links it to the object; OnWillClose undoes this when Cocoa announces
 * the closing. Listeners may destroy the object in the middle of a call, so code that goes on
 * after notifying them checks a CDestroyWatch first.
 */
#include "Vantry/GUI/CWindow.h"

#include "Vantry/GUI/ApplicationActivation.h"
#include "Vantry/GUI/COSXGUIEvents.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/Conversions.h"
#include "Vantry/GUI/NativeViewOperations.h"
#include "Vantry/GUI/ObjCMessage.h"

#include <algorithm>
#include <cmath>

namespace Vantry::GUI {

using namespace Private;

namespace {

id Application()
{
    return ObjCSendClass<id>(objc_getClass("NSApplication"), Sel("sharedApplication"));
}

id DefaultCenter()
{
    return ObjCSendClass<id>(objc_getClass("NSNotificationCenter"), Sel("defaultCenter"));
}

// The observer is the native window itself, so the selector names a method of its class.
void Observe(NSWindow* observer, const char* selector, NSString* name, NSWindow* object)
{
    ObjCSend<void, id, SEL, id, id>(DefaultCenter(), Sel("addObserver:selector:name:object:"), observer, Sel(selector),
                                    reinterpret_cast<id>(name), object);
}

// Removes one pairing of name and object. A window may observe the closing of both itself and its
// owner, and dropping one must leave the other in place.
void StopObserving(NSWindow* observer, NSString* name, NSWindow* object)
{
    ObjCSend<void, id, id, id>(DefaultCenter(), Sel("removeObserver:name:object:"), observer,
                               reinterpret_cast<id>(name), object);
}

// Values above 1 give 1, below 0 and NaN give 0.
float ClampWindowOpacity(float opacity)
{
    // NaN needs its own test: it compares false with both limits, so clamp would hand it back
    // unchanged.
    return std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
}

} // namespace

// CWindowRoot

CWindowRoot::CWindowRoot() : m_ContentSizeListener(this, &CWindowRoot::OnContentSizeChanged) {}

// The derived parts are already destroyed here, so listeners of the destroyed event can rely on no
// more than the root. The content widget is released after they have run.
CWindowRoot::~CWindowRoot()
{
    m_DefaultButtonManager.SetDefaultButton(nullptr);
    m_DefaultButtonManager.RemoveAllButtons();
    m_DestroyedEvent.Notify();
    // A content widget that is not owned may be gone already; an owned one is still here.
    if (m_ContentWidget.GetOwned() == 1)
        DetachContentListener();
    m_ContentWidget.Reset();
}

void CWindowRoot::SetEnabled(bool enabled)
{
    if (enabled == m_bEnabled)
        return;
    m_bEnabled = enabled;
    m_EnabledChangedEvent.Notify();
}

// Answers the owner of this window, not the window itself; ForwardKeyToOwner depends on that.
// CreateInWindow asks its parent for GetOwnNativeWindow instead.
NSWindow* CWindowRoot::GetNativeWindow() const
{
    return GetOwnerOfNativeWindow(m_NativeWindow);
}

// The wish is stored even without a native window, and CreateNative applies it as its last step.
// IsShown asks the native window and can therefore differ from it.
void CWindowRoot::SetVisible(bool visible)
{
    if (visible == m_bVisible)
        return;
    m_bVisible = visible;
    ShowNativeWindow(m_NativeWindow, visible);
    m_VisibilityChangedEvent.Notify();
}

bool CWindowRoot::IsShown() const
{
    return IsNativeWindowVisible(m_NativeWindow);
}

void CWindowRoot::SetPosition(const Core::C2DPoint& position)
{
    m_Position = position;
    if (m_NativeWindow && GetNativeWindowScreenPosition(m_NativeWindow) != position)
        SetNativeWindowTopLeft(m_NativeWindow, position);
}

// Without a native window the stored position moves: (10, 20) by (5, -3) gives (15, 17). With one,
// the stored value is refreshed by the next GetPosition.
void CWindowRoot::Move(const Core::C2DPoint& offset)
{
    if (m_NativeWindow)
        MoveNativeWindowBy(m_NativeWindow, offset);
    else
        m_Position = Core::C2DPoint(m_Position.GetX() + offset.GetX(), m_Position.GetY() + offset.GetY());
}

// Also refreshes the stored position, which outlives the native window and places the next one.
// OnMoved and OnResized call it for this effect alone.
Core::C2DPoint CWindowRoot::GetPosition() const
{
    if (m_NativeWindow)
        m_Position = GetNativeWindowScreenPosition(m_NativeWindow);
    return m_Position;
}

void CWindowRoot::BringToFront()
{
    ActivateNativeWindow(m_NativeWindow);
}

// Looks at the native window's alpha, so the answer is false before creation even if a lower
// opacity is stored.
bool CWindowRoot::IsTransparent() const
{
    return m_NativeWindow && ObjCSend<double>(m_NativeWindow, Sel("alphaValue")) != 1.0;
}

// Passing false does nothing: focus is not given up here.
void CWindowRoot::SetFocus(bool focus)
{
    if (focus)
        MakeNativeWindowKey(m_NativeWindow);
}

bool CWindowRoot::HasFocus() const
{
    return IsNativeWindowKey(m_NativeWindow);
}

// The comparison uses the clamped value: at opacity 1, a request for 1.5 becomes 1 and raises no
// event.
void CWindowRoot::SetOpacity(float opacity)
{
    const float clamped = ClampWindowOpacity(opacity);
    if (clamped == m_Opacity)
        return;
    m_Opacity = clamped;
    SetNativeWindowAlpha(m_NativeWindow, clamped);
    m_OpacityChangedEvent.Notify();
}

void CWindowRoot::ShowTopMost()
{
    ShowNativeWindowTopMost(m_NativeWindow);
}

// Without a native window the title is just stored, and the flag stays false so that GetTitle does
// not read a native title that was never set.
void CWindowRoot::SetTitle(const char* title)
{
    m_Title.AssignCString(title);
    SetNativeWindowTitle(m_NativeWindow, m_Title.GetString());
    m_bNativeTitleSet = m_NativeWindow != nullptr;
}

const char* CWindowRoot::GetTitle()
{
    // Until the native window carries the title (during the open event, for example) the stored
    // title is the one to answer.
    if (m_NativeWindow && m_bNativeTitleSet)
        GetNativeWindowTitle(m_NativeWindow, m_Title);
    return m_Title.GetString();
}

IWidget* CWindowRoot::GetContentWidget() const
{
    if (!m_NativeWindow)
        return nullptr;
    return GetWidgetOfView(static_cast<NSView*>(ObjCSend<id>(m_NativeWindow, Sel("contentView"))));
}

// The listener leaves the old widget before Reset, which may destroy that widget. From then on,
// size changes of the new widget reach the window through OnContentSizeChanged.
void CWindowRoot::SetContentWidget(IWidget* pWidget, int ownership)
{
    DetachContentListener();
    m_ContentWidget.Reset(pWidget, ownership);
    if (!pWidget)
        return;
    if (NSView* view = pWidget->GetNativeHandle(); m_NativeWindow && view)
    {
        const NSRect frame = ObjCSend<NSRect>(view, Sel("frame"));
        // Cocoa fits a content view to the window's content area, so the window takes the widget's
        // size first; otherwise the widget would be resized to the window.
        ObjCSend<void, NSSize>(m_NativeWindow, Sel("setContentSize:"), frame.size);
        ObjCSend<void, id>(m_NativeWindow, Sel("setContentView:"), view);
    }
    pWidget->GetSizeEvent().AddListener(&m_ContentSizeListener);
    m_bContentListenerAttached = true;
}

// May be called repeatedly: the flag lets the listener be removed once per attachment. Closing,
// destruction and a change of content all come through here.
void CWindowRoot::DetachContentListener()
{
    if (!m_bContentListenerAttached)
        return;
    m_bContentListenerAttached = false;
    if (IWidget* pWidget = m_ContentWidget.Get())
    {
        Core::ICommand* pListener = &m_ContentSizeListener;
        pWidget->GetSizeEvent().RemoveListener(pListener, false);
    }
}

void CWindowRoot::OnContentSizeChanged()
{
    if (IWidget* pWidget = m_ContentWidget.Get())
        ResizeNativeWindowToContent(m_NativeWindow, pWidget->GetSize());
}

void CWindowRoot::SetSize(const Core::C2DSize& size)
{
    m_Size = size;
    if (m_NativeWindow && GetNativeWindowFrameSize(m_NativeWindow) != size)
        SetNativeWindowFrameSize(m_NativeWindow, size);
}

// Like GetPosition, keeps the stored size up to date, so a window created again gets the last
// known size.
Core::C2DSize CWindowRoot::GetSize() const
{
    if (m_NativeWindow)
        m_Size = GetNativeWindowFrameSize(m_NativeWindow);
    return m_Size;
}

Core::C2DSize CWindowRoot::GetContentSize() const
{
    return GetNativeWindowContentSize(m_NativeWindow);
}

Core::C2DRectangle CWindowRoot::GetNativeContentRect() const
{
    return GetNativeWindowContentRect(m_NativeWindow);
}

void CWindowRoot::ApplyToNativeHandle(INativeHandleHandler* pHandler, void* pValue)
{
    if (m_NativeWindow && pHandler)
        pHandler->ApplyToNativeHandle(m_NativeWindow, pValue);
}

// CWindowBase

CWindowBase::CWindowBase()
{
    EnsureApplicationCanShowWindows();
}

// The flag is raised first so that calls still on the stack learn that the object is gone. The
// native window is then unlinked and its observers removed before it closes, so the close
// notification cannot reach a half-destroyed object. RemoveNotificationObservers needs
// m_NativeWindow, so the pointer is cleared after it.
CWindowBase::~CWindowBase()
{
    if (m_pDestroyed)
        *m_pDestroyed = true;
    CancelModalStart();
    if (m_NativeWindow)
    {
        StopModal();
        SetModal(false);
        NSWindow* window = m_NativeWindow;
        SetWindowOfNativeWindow(window, nullptr);
        RemoveNotificationObservers();
        m_NativeWindow = nullptr;
        m_bNativeTitleSet = false;
        m_Superclass = nullptr;
        CloseNativeWindow(window);
    }
}

// Blocks until the modal loop ends. The window is set to be released when closed, which may happen
// inside the loop, so it is retained for the duration and held in a local variable, as the member
// may be cleared meanwhile.
void CWindowBase::RunModal()
{
    CAutoreleasePoolGuard pool;
    if (!m_NativeWindow)
        return;
    NSWindow* window = m_NativeWindow;
    m_bInModalRun = true;
    ObjCSend(window, Sel("retain"));
    {
        CDestroyWatch watch(*this);
        ObjCSend<NSInteger, id>(Application(), Sel("runModalForWindow:"), window);
        if (!watch.IsDestroyed())
            m_bInModalRun = false;
    }
    ObjCSend(window, Sel("release"));
}

// Ends a loop begun by RunModal; one begun by StartDeferredModal is ended by SetModal(false).
// Clearing the flag first keeps a second call from stopping somebody else's loop.
void CWindowBase::StopModal()
{
    if (!m_bInModalRun)
        return;
    m_bInModalRun = false;
    ObjCSend(Application(), Sel("stopModal"));
}

// Switching on returns at once and leaves the loop to StartDeferredModal. Switching off cancels a
// start that is still waiting and stops a loop that already runs.
void CWindowBase::SetModal(bool modal)
{
    if (modal == m_bModal)
        return;
    m_bModal = modal;
    CancelModalStart();
    if (!modal)
    {
        // Only a loop of this window is stopped, never another one that happens to run.
        if (m_bInDeferredModal || m_bInModalRun)
        {
            m_bInDeferredModal = false;
            m_bInModalRun = false;
            ObjCSend(Application(), Sel("stopModal"));
        }
        return;
    }
    if (!m_NativeWindow)
        return;
    // The start runs from the main loop through a go-between that this window cancels when it
    // closes or goes, so that no modal loop starts on a window that nobody can see or stop.
    m_ModalStarter = NewModalStarter(this, m_NativeWindow);
    ObjCSend<void, SEL, id, BOOL>(m_ModalStarter, Sel("performSelectorOnMainThread:withObject:waitUntilDone:"),
                                  Sel("CWindowBase_StartModal:"), nil, NO);
}

// A queued perform keeps its receiver alive, so releasing the starter would not stop it: it has to
// be cancelled as well. The member is cleared first, so a nested call finds nothing left to
// release.
void CWindowBase::CancelModalStart()
{
    if (!m_ModalStarter)
        return;
    id starter = m_ModalStarter;
    m_ModalStarter = nil;
    CancelModalStarter(starter);
    ObjCSend(starter, Sel("release"));
}

// Time has passed since SetModal asked for this, so the request is checked again: the window may
// have stopped being modal, be closing, or have been replaced by another native window.
void CWindowBase::StartDeferredModal(NSWindow* window)
{
    CancelModalStart();
    if (!m_bModal || m_bClosing || !window || window != m_NativeWindow)
        return;
    m_bInDeferredModal = true;
    CDestroyWatch watch(*this);
    ObjCSend<NSInteger, id>(Application(), Sel("runModalForWindow:"), window);
    if (!watch.IsDestroyed())
        m_bInDeferredModal = false;
}

// Tells a running method whether its window was destroyed meanwhile. m_pDestroyed points to the
// flag of the innermost watch, and each watch remembers the one outside it. Watches must therefore
// end in reverse order of their creation, as local variables do.
CWindowBase::CDestroyWatch::CDestroyWatch(CWindowBase& window)
    : m_pWindow(&window), m_pOuter(window.m_pDestroyed)
{
    window.m_pDestroyed = &m_bDestroyed;
}

// The window's destructor marks the innermost watch, and the mark travels outwards as the watches
// end. If Close holds watch A and OnWillClose holds watch B, destruction sets B, and the end of B
// sets A before Close looks at it.
CWindowBase::CDestroyWatch::~CDestroyWatch()
{
    if (!m_bDestroyed)
        m_pWindow->m_pDestroyed = m_pOuter;
    else if (m_pOuter)
        *m_pOuter = true;
}

// Normally the close notification runs OnWillClose inside CloseNativeWindow, which clears
// m_NativeWindow, and nothing remains to be done. The rest is a shorter closing for the case where
// it did not run. m_bClosing makes a nested call from a listener return at once.
void CWindowBase::Close()
{
    if (!m_NativeWindow || m_bClosing)
        return;
    CDestroyWatch watch(*this);
    CloseNativeWindow(m_NativeWindow);
    if (watch.IsDestroyed() || !m_NativeWindow)
        return;
    // No observer ran.
    m_ClosedEvent.Notify();
    if (watch.IsDestroyed())
        return;
    COSXNativeEvent closing(nil, nullptr);
    OnDestroy(closing);
    SetWindowOfNativeWindow(m_NativeWindow, nullptr);
    RemoveNotificationObservers();
    ForgetNativeWindow();
}

// Drops the pointers without closing or releasing the window. DefaultProc does nothing from here
// on.
void CWindowBase::ForgetNativeWindow()
{
    m_NativeWindow = nullptr;
    m_bNativeTitleSet = false;
    m_Superclass = nullptr;
}

void CWindowBase::DefaultProc(INativeEvent& event)
{
    if (m_NativeWindow && m_Superclass && event.GetReceiver())
        event.CallSuper(m_Superclass);
}

void CWindowBase::AddNotificationObservers()
{
    if (!m_NativeWindow)
        return;
    Observe(m_NativeWindow, "CWindowBase_OnResized:", NSWindowDidResizeNotification, m_NativeWindow);
    Observe(m_NativeWindow, "CWindowBase_OnMoved:", NSWindowDidMoveNotification, m_NativeWindow);
    Observe(m_NativeWindow, "CWindowBase_OnWillClose:", NSWindowWillCloseNotification, m_NativeWindow);
}

// Needs m_NativeWindow, so it must run before ForgetNativeWindow. It also detaches the content
// listener and gives up the owner, so that neither calls into a closed window.
void CWindowBase::RemoveNotificationObservers()
{
    if (m_NativeWindow)
    {
        StopObserving(m_NativeWindow, NSWindowDidResizeNotification, m_NativeWindow);
        StopObserving(m_NativeWindow, NSWindowDidMoveNotification, m_NativeWindow);
        StopObserving(m_NativeWindow, NSWindowWillCloseNotification, m_NativeWindow);
    }
    DetachContentListener();
    SetOwner(nullptr, false);
}

// Runs on the window's own close notification. Listeners hear of the closing while the native
// window is still linked; unlinking, the superclass call and forgetting come last, in that order,
// because DefaultProc needs the window and its superclass.
void CWindowBase::OnWillClose(INativeEvent& event)
{
    m_bClosing = true;
    CancelModalStart();
    // A listener or a flushed command may destroy the window: its destructor then finishes the
    // closing, and nothing of it is touched here.
    CDestroyWatch watch(*this);
    // Set by OnShouldClose, so this event is left out when the program closes the window itself.
    if (m_bCloseRequested)
    {
        m_bCloseRequested = false;
        m_ClosedByUserEvent.Notify();
        if (watch.IsDestroyed())
            return;
    }
    // Waiting commands run now, since OnDestroy discards whatever is still queued.
    m_ThreadInvoker.ExecutePendingAndDetach();
    if (watch.IsDestroyed())
        return;
    m_ClosedEvent.Notify();
    if (watch.IsDestroyed())
        return;
    // Both calls are needed: SetModal(false) returns early if the window was not marked modal,
    // which can be the case for a loop begun by RunModal.
    StopModal();
    SetModal(false);
    OnDestroy(event);
    RemoveNotificationObservers();
    Private::CEvent closing(event);
    m_WindowChangeEvent.Notify(closing);
    if (watch.IsDestroyed())
        return;
    SetWindowOfNativeWindow(m_NativeWindow, nullptr);
    DefaultProc(event);
    ForgetNativeWindow();
    m_OwnerWindow = nullptr;
    // Lets the object be closed again after another CreateNative.
    m_bClosing = false;
}

void CWindowBase::HandleNativeEvent(INativeEvent& event)
{
    if (event.GetNSEvent())
        HandleNSEvent(event);
}

// Undoes AttachToCurrentThread: queued commands are dropped and the timers lose their run loop.
void CWindowBase::OnDestroy(INativeEvent&)
{
    m_ThreadInvoker.ClearPending();
    m_TimerProvider.SetRunLoop(nullptr);
}

// Binds queued commands and timers to the calling thread, which is the one that creates the
// window.
void CWindowBase::AttachToCurrentThread()
{
    m_ThreadInvoker.SetTargetThread(
        static_cast<NSThread*>(ObjCSendClass<id>(objc_getClass("NSThread"), Sel("currentThread"))));
    id runLoop = ObjCSendClass<id>(objc_getClass("NSRunLoop"), Sel("currentRunLoop"));
    m_TimerProvider.SetRunLoop(ObjCSend<CFRunLoopRef>(runLoop, Sel("getCFRunLoop")));
}

// Undoes the previous ownership, then sets up one of two kinds. A child window is tied by Cocoa
// and found through parentWindow, while m_OwnerWindow stays null; otherwise the owner is
// remembered and its closing observed. A null owner, or the window itself, leaves it without one.
void CWindowBase::SetOwner(NSWindow* pOwner, bool asChild)
{
    if (m_NativeWindow)
    {
        if (m_OwnerWindow)
            StopObserving(m_NativeWindow, NSWindowWillCloseNotification, m_OwnerWindow);
        if (id parent = ObjCSend<id>(m_NativeWindow, Sel("parentWindow")))
            ObjCSend<void, id>(parent, Sel("removeChildWindow:"), m_NativeWindow);
    }
    m_OwnerWindow = nullptr;
    NSWindow* owner = ToNSWindow(pOwner);
    if (!owner || !m_NativeWindow || owner == m_NativeWindow)
        return;
    if (asChild)
    {
        ObjCSend<void, id, NSInteger>(owner, Sel("addChildWindow:ordered:"), m_NativeWindow, 1);
    }
    else
    {
        m_OwnerWindow = owner;
        Observe(m_NativeWindow, "CWindowBase_OnParentWillClose:", NSWindowWillCloseNotification, owner);
    }
    // The level is raised to the owner's but never lowered: with an owner at 3, a window at 0 goes
    // to 3 and one at 5 stays at 5.
    const NSInteger ownerLevel = ObjCSend<NSInteger>(owner, Sel("level"));
    if (ObjCSend<NSInteger>(m_NativeWindow, Sel("level")) < ownerLevel)
        ObjCSend<void, NSInteger>(m_NativeWindow, Sel("setLevel:"), ownerLevel);
}

NSWindow* CWindowBase::GetOwner() const
{
    if (m_OwnerWindow)
        return m_OwnerWindow;
    return m_NativeWindow ? static_cast<NSWindow*>(ObjCSend<id>(m_NativeWindow, Sel("parentWindow"))) : nullptr;
}

// The result says whether closing may go on. With m_bHideOnClose the native window survives,
// merely hidden and no longer modal. Otherwise the request is noted for OnWillClose.
bool CWindowBase::OnShouldClose(INativeEvent& event)
{
    DefaultProc(event);
    if (m_bHideOnClose)
    {
        SetVisible(false);
        StopModal();
        SetModal(false);
        return false;
    }
    m_bCloseRequested = true;
    return true;
}

// The getters are called to refresh the stored values before the hook and the listeners run. The
// position is included because dragging the left or top edge moves the window too.
void CWindowBase::OnResized()
{
    GetSize();
    GetPosition();
    OnResizedHook();
    m_FrameChangedEvent.Notify();
    m_SizeChangedEvent.Notify();
    CDummyEvent changed;
    m_WindowChangeEvent.Notify(changed);
}

void CWindowBase::OnMoved()
{
    GetPosition();
    OnMovedHook();
    m_FrameChangedEvent.Notify();
    CDummyEvent changed;
    m_WindowChangeEvent.Notify(changed);
}

// CWindow

CWindow::CWindow() : m_DefaultEventsTarget(this), m_DefaultKeyboardTarget(this) {}

CWindow::~CWindow() = default;

// This and the next two methods need a parent with a native window and fail without one, whereas
// CreateNative accepts a null parent and makes a window without an owner.
bool CWindow::CreateInLightWidget(ILightWidget* pParent)
{
    IWidget* pHost = pParent ? pParent->GetHostWidget() : nullptr;
    return pHost && CreateInWidget(pHost);
}

bool CWindow::CreateInWindow(IWindow* pParent)
{
    NSWindow* parent = pParent ? pParent->GetOwnNativeWindow() : nullptr;
    return parent && Create(parent);
}

bool CWindow::CreateInWidget(IWidget* pParent)
{
    NSWindow* parent = pParent ? pParent->GetNativeWindow() : nullptr;
    return parent && Create(parent);
}

// The events target hears of the closing first, while timers and queued commands are still in
// place.
void CWindow::OnDestroy(INativeEvent& event)
{
    Private::CEvent closing(event);
    GetEventsTarget()->OnClose(closing);
    CWindowBase::OnDestroy(event);
}

// Cocoa by default refuses key status to a window with neither a title bar nor a resize bar; this
// answer allows it. Events of other kinds are left untouched.
void CWindow::OnCanBecomeKeyWindow(INativeEvent& event)
{
    if (auto* pAnswer = dynamic_cast<COSXNativeBoolReturnEvent*>(&event))
        pAnswer->SetResult(true);
}

// A key is offered in turn to the Escape rule, the keyboard target, the owner window and finally
// Cocoa; the first taker ends the search. Anything but key down and key up goes straight to Cocoa,
// including events that fail the cast, whose type counts as 0.
void CWindow::HandleNSEvent(INativeEvent& event)
{
    auto* pKeyEvent = dynamic_cast<COSXNativeNSEvent*>(&event);
    const NSUInteger type = pKeyEvent ? ObjCSend<NSUInteger>(event.GetNSEvent(), Sel("type")) : 0;
    if (type != NSEventTypeKeyDown && type != NSEventTypeKeyUp)
    {
        DefaultProc(event);
        return;
    }
    const bool down = type == NSEventTypeKeyDown;
    const COSXKeyEvent key(*pKeyEvent);
    if (down && key.GetKey() == Keys::kEsc && m_bCloseOnEscape)
    {
        // Closing may destroy this object, so nothing follows it but the return.
        Close();
        return;
    }
    IKeyboardTarget* pTarget = GetKeyboardTarget();
    if (pTarget && pTarget->WantsKey(key))
    {
        if (down)
            pTarget->OnKeyDown(key);
        else
            pTarget->OnKeyUp(key);
        return;
    }
    // Key down and key up have separate guards, so a key up that arrives while a key down is being
    // forwarded still gets through.
    if (!ForwardKeyToOwner(event, down ? m_bForwardingKeyDown : m_bForwardingKeyUp))
        DefaultProc(event);
}

// The guard stops an endless round if the owner sends the event back here. It refers to a member,
// so it is reset only if the window survived. True is returned even after destruction, which keeps
// the caller from touching the object through DefaultProc.
bool CWindow::ForwardKeyToOwner(INativeEvent& event, bool& guard)
{
    NSWindow* owner = GetNativeWindow();
    if (!owner || guard)
        return false;
    guard = true;
    CDestroyWatch watch(*this);
    ObjCSend<void, id>(owner, Sel("sendEvent:"), event.GetNSEvent());
    if (!watch.IsDestroyed())
        guard = false;
    return true;
}

bool CWindow::CreateTitledWindow(NSWindow* parent)
{
    return CreateNative(parent, objc_getClass("NSWindow"), "CWindow",
                        NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
}

bool CWindow::CreateTitledWindow(IWindow* pParent)
{
    return CreateTitledWindow(pParent ? pParent->GetOwnNativeWindow() : nullptr);
}

bool CWindow::CreateClosablePanel(NSWindow* parent)
{
    if (!CreateNative(parent, objc_getClass("NSPanel"), "CWindow",
                      NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskUtilityWindow))
        return false;
    HidePanelButtons();
    // Asked again because the window may have been closed since CreateNative made it.
    return IsCreated();
}

bool CWindow::CreatePanel(NSWindow* parent)
{
    if (!CreateNative(parent, objc_getClass("NSPanel"), "CWindow",
                      NSWindowStyleMaskTitled | NSWindowStyleMaskUtilityWindow))
        return false;
    HidePanelButtons();
    return IsCreated();
}

// A button that the style does not provide comes back as nil, and a message to nil does nothing.
void CWindow::HidePanelButtons()
{
    if (!m_NativeWindow)
        return;
    for (NSUInteger button : {NSUInteger(NSWindowZoomButton), NSUInteger(NSWindowMiniaturizeButton)})
        ObjCSend<void, BOOL>(ObjCSend<id, NSUInteger>(m_NativeWindow, Sel("standardWindowButton:"), button),
                             Sel("setHidden:"), YES);
}

void CWindow::Center()
{
    if (m_NativeWindow)
        ObjCSend(m_NativeWindow, Sel("center"));
}

// Closes an existing window first, then builds a new one from the stored values. The result is
// false if the parent is a null window, if the class or window cannot be made, if the events
// target refuses the open event, or if a listener closes the window during the opened event.
bool CWindow::CreateNative(NSWindow* parent, Class superclass, const char* baseName, NSUInteger styleMask)
{
    CAutoreleasePoolGuard pool;
    if (m_NativeWindow)
        Close();
    if (parent && IsNullWindow(parent))
        return false;
    const Core::C2DRectangle rect(m_Position, m_Size);
    Class cls = GetNativeClass(superclass, baseName);
    if (!cls)
        return false;
    const NSRect frame = FrameworkRectToScreen(rect);
    // m_Size is the size of the whole frame, but the initializer wants the content area. If the
    // title bar took 28 points, a frame of 300 by 200 would give a content of 300 by 172.
    const NSRect content = ObjCSendClass<NSRect, NSRect, NSUInteger>(
        objc_getClass("NSWindow"), Sel("contentRectForFrameRect:styleMask:"), frame, styleMask);
    id instance = class_createInstance(cls, 0);
    auto* window = static_cast<NSWindow*>(
        instance ? ObjCSend<id, NSRect, NSUInteger, NSUInteger, BOOL>(
                       instance, Sel("initWithContentRect:styleMask:backing:defer:"), content, styleMask,
                       NSUInteger(NSBackingStoreBuffered), YES)
                 : nil);
    if (!window)
        return false;
    SetNativeWindowTopLeft(window, m_Position);
    SetWindowOfNativeWindow(window, this);
    SetNullWindow(window, false);
    ObjCSend<void, BOOL>(window, Sel("setAutorecalculatesKeyViewLoop:"), YES);
    // Must be set before the observers and the owner, since AddNotificationObservers and SetOwner
    // attach nothing without it.
    m_NativeWindow = window;
    AttachToCurrentThread();
    AddNotificationObservers();
    // The instance made above belongs to this code; this setting gives that reference up when the
    // window closes.
    ObjCSend<void, BOOL>(window, Sel("setReleasedWhenClosed:"), YES);
    ObjCSend(window, Sel("recalculateKeyViewLoop"));
    ObjCSend(window, Sel("disableCursorRects"));
    if (IButton* pDefault = m_DefaultButtonManager.GetDefaultButton())
        m_DefaultButtonManager.SetDefaultButton(pDefault);
    SetOwner(parent, false);
    // Title, opacity and visibility are applied after the open event, so a handler can still
    // change them before the window appears.
    COSXOpenEvent openEvent(Core::C2DRectangle(m_Position, m_Size));
    if (!GetEventsTarget()->OnOpen(openEvent))
    {
        Close();
        ForgetNativeWindow();
        return false;
    }
    m_OpenedEvent.Notify();
    if (!m_NativeWindow)
        return false;
    SetNativeWindowTitle(m_NativeWindow, m_Title.GetString());
    m_bNativeTitleSet = true;
    SetNativeWindowAlpha(m_NativeWindow, m_Opacity);
    ShowNativeWindow(m_NativeWindow, m_bVisible);
    return true;
}

// CGenericWindow

bool CGenericWindow::CreateNativeWindow(NSWindow* parent)
{
    const std::uint32_t flags = m_StyleFlags;
    NSUInteger style = 0;
    if (flags & kTitleBar)
        style |= NSWindowStyleMaskTitled;
    if (flags & kClosable)
        style |= NSWindowStyleMaskClosable;
    if (flags & kMinimizable)
        style |= NSWindowStyleMaskMiniaturizable;
    // Zooming changes the window's size, so a maximizable window gets the resizable style as well.
    if (flags & (kMaximizable | kResizable))
        style |= NSWindowStyleMaskResizable;
    const bool panel = (flags & kFloating) != 0;
    if (panel)
        style |= NSWindowStyleMaskUtilityWindow;
    if (!CreateNative(parent, objc_getClass(panel ? "NSPanel" : "NSWindow"), "CWindow", style) || !m_NativeWindow)
        return false;
    auto button = [this](NSUInteger which) {
        return ObjCSend<id, NSUInteger>(m_NativeWindow, Sel("standardWindowButton:"), which);
    };
    if (panel)
    {
        // A maximizable panel keeps all three buttons, a minimizable one the close button.
        if (!(flags & kMaximizable))
        {
            // The tests are nested, so a button is hidden only if those before it are. With
            // kClosable alone, zoom and minimize go and close stays; with none of the three flags,
            // all the buttons go.
            ObjCSend<void, BOOL>(button(NSWindowZoomButton), Sel("setHidden:"), YES);
            if (!(flags & kMinimizable))
            {
                ObjCSend<void, BOOL>(button(NSWindowMiniaturizeButton), Sel("setHidden:"), YES);
                if (!(flags & kClosable))
                    ObjCSend<void, BOOL>(button(NSWindowCloseButton), Sel("setHidden:"), YES);
            }
        }
    }
    else if (!(flags & kMaximizable))
    {
        // An ordinary window keeps the zoom button in place but disabled. This matters for
        // kResizable without kMaximizable, where the resizable style alone would leave it active.
        id zoom = button(NSWindowZoomButton);
        if (zoom && ObjCSend<BOOL>(zoom, Sel("respondsToSelector:"), Sel("setEnabled:")))
            ObjCSend<void, BOOL>(zoom, Sel("setEnabled:"), NO);
    }
    return true;
}

} // namespace Vantry::GUI

#pragma once

// Framework windows: a top-level NSWindow or NSPanel of a class made at run time. CWindowRoot
// keeps the window's state and applies it to the native window when there is one;
// CWindowBase makes the window's class, observes the window, runs it modally, ties it to an
// owner and binds it to its GUI thread; CWindow creates the native window and dispatches its
// keys. CFrameWindow is a titled, closable window, CGenericWindow one made from style flags.

#include <AppKit/NSWindow.h>

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/COSXThreadInvoker.h"
#include "Vantry/GUI/COSXTimerProvider.h"
#include "Vantry/GUI/IWindow.h"
#include "Vantry/GUI/IWindowProc.h"
#include "Vantry/GUI/Widgets/CDefaultButtonManager.h"

#include <cstdint>

namespace Vantry::GUI {

class CWindowRoot : public virtual IWindow, public virtual IWindowProc
{
public:
    CWindowRoot();
    ~CWindowRoot() override;

    CWindowRoot(const CWindowRoot&) = delete;
    CWindowRoot& operator=(const CWindowRoot&) = delete;

    // IConstEnable, IEnable
    bool IsEnabled() const override { return m_bEnabled; }
    Core::IEventProvider& GetEnableChangedEvent() const override { return m_EnabledChangedEvent; }
    // The native window itself is not changed.
    void SetEnabled(bool enabled) override;

    // IObject
    NSWindow* GetNativeWindow() const override;
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return m_bVisible; }
    bool IsShown() const override;
    Core::IEventProvider& GetVisibleChangedEvent() const override { return m_VisibilityChangedEvent; }
    void SetPosition(const Core::C2DPoint& position) override;
    void Move(const Core::C2DPoint& offset) override;
    // The frame's top-left corner from the main screen's top-left corner.
    Core::C2DPoint GetPosition() const override;
    void BringToFront() override;
    bool IsTransparent() const override;
    // False changes nothing.
    void SetFocus(bool focus) override;
    bool HasFocus() const override;
    Core::IEventProvider& GetFocusChangedEvent() const override { return m_ActivationChangedEvent; }
    // Values above 1 give 1, below 0 and NaN give 0.
    void SetOpacity(float opacity) override;
    float GetOpacity() const override { return m_Opacity; }
    Core::IEventProvider& GetOpacityChangedEvent() const override { return m_OpacityChangedEvent; }
    Core::TIArgEventProvider<const IEvent&>& GetInputEvent() const override { return m_WindowChangeEvent; }

    // IWindow
    NSWindow* GetOwnNativeWindow() const override { return m_NativeWindow; }
    void ShowTopMost() override;
    Core::IEventProvider& GetUserCloseEvent() const override { return m_ClosedByUserEvent; }
    Core::IEventProvider& GetFrameChangedEvent() const override { return m_FrameChangedEvent; }
    // Null is the empty title.
    void SetTitle(const char* title) override;
    const char* GetTitle() override;
    // The framework widget of the native window's content view.
    IWidget* GetContentWidget() const override;
    void SetContentWidget(IWidget* pWidget, int ownership) override;
    CDefaultButtonManager& GetDefaultButtonManager() override { return m_DefaultButtonManager; }
    void SetCloseOnEscape(bool closeOnEscape) override { m_bCloseOnEscape = closeOnEscape; }
    void SetHideOnClose(bool hideOnClose) override { m_bHideOnClose = hideOnClose; }
    Core::IEventProvider& GetDestroyEvent() const override { return m_DestroyedEvent; }

    // I2DSize: the frame size; SetSize keeps the top edge.
    void SetSize(const Core::C2DSize& size) override;
    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeEvent() const override { return m_SizeChangedEvent; }

    // ISystemObject
    Core::IEventProvider& GetCloseEvent() const override { return m_ClosedEvent; }
    Core::IEventProvider& GetOpenEvent() const override { return m_OpenedEvent; }
    bool IsCreated() const override { return m_NativeWindow != nullptr; }
    Core::C2DSize GetContentSize() const override;
    // In Cocoa screen coordinates.
    Core::C2DRectangle GetNativeContentRect() const override;
    void ApplyToNativeHandle(INativeHandleHandler* pHandler, void* pValue) override;

    bool IsCloseOnEscape() const { return m_bCloseOnEscape; }
    bool IsHideOnClose() const { return m_bHideOnClose; }

protected:
    // The window's content area takes the content widget's size, keeping the top edge.
    void OnContentSizeChanged();
    void DetachContentListener();

    NSWindow* m_NativeWindow = nullptr;
    mutable Core::CEventProvider m_OpenedEvent;
    mutable Core::CEventProvider m_ClosedEvent;
    mutable Core::CEventProvider m_DestroyedEvent;
    mutable Core::CEventProvider m_SizeChangedEvent;
    mutable Core::CEventProvider m_ActivationChangedEvent;
    mutable Core::CEventProvider m_OpacityChangedEvent;
    mutable Core::CEventProvider m_EnabledChangedEvent;
    mutable Core::CEventProvider m_VisibilityChangedEvent;
    mutable Core::CEventProvider m_ClosedByUserEvent;
    mutable Core::CEventProvider m_FrameChangedEvent;
    mutable Core::TArgEventProvider<const IEvent&> m_WindowChangeEvent;
    Core::CCharString m_Title;
    // Whether the native window carries the title (it is given it after the open event).
    bool m_bNativeTitleSet = false;
    bool m_bEnabled = true;
    mutable Core::C2DSize m_Size;
    bool m_bVisible = true;
    mutable Core::C2DPoint m_Position;
    float m_Opacity = 1.0f;
    Core::TOwnership<IWidget> m_ContentWidget;
    Core::TCommand<CWindowRoot> m_ContentSizeListener;
    bool m_bContentListenerAttached = false;
    CDefaultButtonManager m_DefaultButtonManager;
    bool m_bCloseOnEscape = false;
    bool m_bCloseRequested = false;
    bool m_bHideOnClose = false;
};

class CWindowBase : public CWindowRoot
{
public:
    CWindowBase();
    ~CWindowBase() override;

    // IWindow, ISystemObject
    void SetOwnerWindow(NSWindow* pOwner) override { SetOwner(pOwner, false); }
    // Returns once the modal loop is stopped (StopModal, SetModal false, closing or hiding).
    void RunModal() override;
    void StopModal() override;
    // True starts a modal loop on the window later, from the main run loop.
    void SetModal(bool modal) override;
    // Nothing may touch the NSWindow afterwards: windows are released when closed.
    void Close() override;
    System::ITimerProvider& GetTimerProvider() override { return m_TimerProvider; }
    System::IThreadInvoker& GetThreadInvoker() override { return m_ThreadInvoker; }
    void DefaultProc(INativeEvent& event) override;

    virtual Class MakeNativeClass(Class superclass, const char* className);
    virtual void AddNotificationObservers();
    virtual void RemoveNotificationObservers();
    virtual void OnWillClose(INativeEvent& event);
    virtual void HandleNativeEvent(INativeEvent& event);
    virtual void OnDestroy(INativeEvent& event);
    virtual void HandleNSEvent(INativeEvent& event) { DefaultProc(event); }
    virtual void OnResizedHook() {}
    virtual void OnMovedHook() {}
    virtual void OnAcceptsFirstResponder(INativeEvent& event) { DefaultProc(event); }
    virtual void OnCanBecomeKeyWindow(INativeEvent& event) { DefaultProc(event); }
    virtual void OnBeforeWillClose() {}
    virtual void AttachToCurrentThread();
    // A child window is a Cocoa child window of the owner; otherwise the window closes when
    // its owner closes. Either way its level is raised to the owner's.
    virtual void SetOwner(NSWindow* pOwner, bool asChild);
    virtual NSWindow* GetOwner() const;

    // The window's run-time class for the superclass and base name, made on first use.
    Class GetNativeClass(Class superclass, const char* baseName);
    bool IsInModalRun() const { return m_bInModalRun; }
    bool IsModal() const { return m_bModal; }

    // The framework window of a native window made by a CWindowBase, or null.
    static CWindowBase* WindowFromNativeWindow(id window);

protected:
    friend struct CNativeWindowMethods;

    // Learns whether the window was destroyed while it was watched, so that a caller touches
    // nothing of it then. Watches nest.
    class CDestroyWatch
    {
    public:
        explicit CDestroyWatch(CWindowBase& window);
        ~CDestroyWatch();
        CDestroyWatch(const CDestroyWatch&) = delete;
        CDestroyWatch& operator=(const CDestroyWatch&) = delete;
        bool IsDestroyed() const { return m_bDestroyed; }

    private:
        CWindowBase* m_pWindow;
        bool* m_pOuter;
        bool m_bDestroyed = false;
    };

    // "windowShouldClose:": false keeps the window (hidden when it hides on close).
    bool OnShouldClose(INativeEvent& event);
    void OnResized();
    void OnMoved();
    // Back to the not-created state without the native window's help.
    void ForgetNativeWindow();
    // The deferred modal start made by SetModal no longer applies.
    void CancelModalStart();
    // Runs the modal loop when the deferred start still applies to this native window.
    void StartDeferredModal(NSWindow* window);
    // The go-between of a deferred modal start (retain count 1): "CWindowBase_StartModal:"
    // calls StartDeferredModal with the window unless it was cancelled.
    static id NewModalStarter(CWindowBase* pWindow, NSWindow* window);
    static void CancelModalStarter(id starter);

    Class m_Superclass = nullptr;
    COSXTimerProvider m_TimerProvider;
    COSXThreadInvoker m_ThreadInvoker;
    NSWindow* m_OwnerWindow = nullptr;
    bool m_bInModalRun = false;
    bool m_bModal = false;
    bool m_bClosing = false;
    // The modal loop of a deferred start is running.
    bool m_bInDeferredModal = false;
    // The pending deferred modal start (retained), or nil.
    id m_ModalStarter = nil;
    // Set by the destructor, for callers that must learn whether a call destroyed the window.
    bool* m_pDestroyed = nullptr;
};

class CWindow : public CWindowBase, public virtual ICreatableWindow
{
public:
    CWindow();
    ~CWindow() override;

    // IChildCreate
    bool CreateIn(ILightWidget* pParent) override { return CreateInLightWidget(pParent); }
    bool CreateIn(IWidget* pParent) override { return CreateInWidget(pParent); }
    bool CreateIn(IWindow* pParent) override { return CreateInWindow(pParent); }

    bool Create(ILightWidget* pParent) { return CreateInLightWidget(pParent); }
    bool Create(IWindow* pParent) { return CreateInWindow(pParent); }
    bool Create(IWidget* pParent) { return CreateInWidget(pParent); }
    // Null: no parent.
    bool Create(NSWindow* parent) { return CreateNativeWindow(parent); }

    // In the native window of the light widget's host widget.
    virtual bool CreateInLightWidget(ILightWidget* pParent);
    virtual bool CreateInWindow(IWindow* pParent);
    virtual bool CreateInWidget(IWidget* pParent);
    // Each window class makes its native window here with CreateNative or one of the
    // Create...Window and Create...Panel operations.
    virtual bool CreateNativeWindow(NSWindow* parent) = 0;
    virtual IWidgetEventsTarget* GetEventsTarget() { return &m_DefaultEventsTarget; }
    virtual IKeyboardTarget* GetKeyboardTarget() { return &m_DefaultKeyboardTarget; }

    // CWindowBase
    Class MakeNativeClass(Class superclass, const char* className) override;
    void OnDestroy(INativeEvent& event) override;
    // Escape closes a window that closes on Escape; keys nobody takes go to the owner.
    void HandleNSEvent(INativeEvent& event) override;
    void OnCanBecomeKeyWindow(INativeEvent& event) override;

    // Titled and closable NSWindow.
    bool CreateTitledWindow(NSWindow* parent);
    bool CreateTitledWindow(IWindow* pParent);
    // Titled, closable utility NSPanel without zoom and miniaturize buttons.
    bool CreateClosablePanel(NSWindow* parent);
    // Titled utility NSPanel without zoom and miniaturize buttons.
    bool CreatePanel(NSWindow* parent);
    void Center();

    // Makes the native window of the class, at the stored position and size, and applies the
    // stored state. False, with nothing made, for a null-window parent or when the events
    // target refuses to open.
    bool CreateNative(NSWindow* parent, Class superclass, const char* baseName, NSUInteger styleMask);

private:
    // Forwards a key nobody took to the owner window once; false when there is no owner or the
    // key is coming back.
    bool ForwardKeyToOwner(INativeEvent& event, bool& guard);
    void HidePanelButtons();

    CNativeWidgetEventsHandler m_DefaultEventsTarget;
    CNativeKeyboardTarget m_DefaultKeyboardTarget;
    bool m_bForwardingKeyDown = false;
    bool m_bForwardingKeyUp = false;
};

class CFrameWindow : public CWindow
{
public:
    bool CreateNativeWindow(NSWindow* parent) override { return CreateTitledWindow(parent); }
};

class CGenericWindow : public CWindow
{
public:
    enum : std::uint32_t
    {
        kClosable = 0x01,
        kMinimizable = 0x02,
        kMaximizable = 0x04,
        kBorderless = 0x08,
        kSystemMenu = 0x10,
        kTitleBar = 0x20,
        kFloating = 0x40,
        kResizable = 0x80
    };

    // Set before the window is created; unknown bits are ignored.
    void SetStyleFlags(std::uint32_t flags) { m_StyleFlags = flags; }
    std::uint32_t GetStyleFlags() const { return m_StyleFlags; }

    bool CreateNativeWindow(NSWindow* parent) override;

private:
    std::uint32_t m_StyleFlags = 0;
};

} // namespace Vantry::GUI

/*
 * Stands in for native widgets, light widgets and windows without creating a native view or
 * window. A test sets the public fields, hands the fake to the code it checks, then reads the
 * fields and the call log. Operations common to all fakes sit in one template, a second adds what
 * both widget kinds share, and the concrete classes fill in the rest, mostly with fixed answers.
 * Setters that keep a value just store it and raise no event. Many event getters return the same
 * provider, so a handler added through one of them is attached to the others as well.
 */
#pragma once

// Framework widgets and windows reduced to what the system services ask of them: sizes,
// positions, visibility and opacity, with the calls they got.

#include <cstdlib>
#include <string>
#include <vector>

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/Core/TValue.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/ICursor.h"
#include "Vantry/GUI/ILightWidget.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/GUI/IWindow.h"
#include "Vantry/Graphics/C2DGraphics.h"

namespace GUIFakes {

using namespace Vantry;
using namespace Vantry::GUI;

// Fills both the timer and the thread-invoker role, so one member can serve both getters of a
// fake. Commands are neither kept, run nor released; they stay entirely with the caller.
class CNoTimers : public System::ITimerProvider, public System::IThreadInvoker
{
public:
    void AddTimer(int, Core::ICommand*) override {}
    void RemoveTimer(Core::ICommand*, bool) override {}
    // False tells the caller that the command was not run. Code whose effect depends on an invoked
    // command will not see that effect with a fake.
    bool Invoke(Core::ICommand*, bool) override { return false; }
    bool InvokeAsync(Core::ICommand*, bool) override { return false; }
    // Whichever thread asks is told that it is already the invoker's thread.
    bool IsInvokerThread() const override { return true; }
};

// The operations shared by widgets and windows.
template <class Interface>
class TFakeObject : public virtual Interface
{
public:
    // Holds calls in order, but only from SetEnabled, SetSize, SetOpacity and, on native widgets,
    // SetParentWidget. Other setters leave no entry, so a missing name does not prove that a call
    // was not made.
    std::vector<std::string> calls;
    Core::C2DSize size;
    Core::C2DPoint position;
    bool visible = true;
    // Independent of visible: SetVisible(false) leaves IsShown answering true until the test
    // changes this field itself, which allows a widget that is visible but not shown.
    bool shown = true;
    float opacity = 1.0f;

    bool IsEnabled() const override { return true; }
    Core::IEventProvider& GetEnableChangedEvent() const override { return m_Event; }
    // The entry does not carry the argument, and IsEnabled goes on answering true even after
    // SetEnabled(false).
    void SetEnabled(bool) override { calls.push_back("SetEnabled"); }
    Core::C2DSize GetSize() const override { return size; }
    Core::IEventProvider& GetSizeEvent() const override { return m_Event; }
    // Logged even when the size does not change, so repeated calls can be counted.
    void SetSize(const Core::C2DSize& newSize) override
    {
        calls.push_back("SetSize");
        size = newSize;
    }
    NSWindow* GetNativeWindow() const override { return nullptr; }
    void SetVisible(bool value) override { visible = value; }
    bool IsVisible() const override { return visible; }
    bool IsShown() const override { return shown; }
    Core::IEventProvider& GetVisibleChangedEvent() const override { return m_Event; }
    void SetPosition(const Core::C2DPoint& value) override { position = value; }
    // Ignored, so position changes only through SetPosition or a direct write by the test.
    void Move(const Core::C2DPoint&) override {}
    Core::C2DPoint GetPosition() const override { return position; }
    void BringToFront() override {}
    bool IsTransparent() const override { return false; }
    void SetFocus(bool) override {}
    bool HasFocus() const override { return false; }
    Core::IEventProvider& GetFocusChangedEvent() const override { return m_Event; }
    void SetOpacity(float value) override
    {
        // The log gets the value as passed, before clamping, with the six decimals of
        // std::to_string: 0.5 becomes "SetOpacity 0.500000".
        calls.push_back("SetOpacity " + std::to_string(value));
        // Limits the stored value to 0 through 1: a call with 1.5 logs 1.500000 but stores 1, and
        // -0.2 stores 0. A NaN fails both comparisons and is stored as it is.
        opacity = value < 0 ? 0 : (value > 1 ? 1 : value);
    }
    float GetOpacity() const override { return opacity; }
    Core::IEventProvider& GetOpacityChangedEvent() const override { return m_Event; }
    Core::TIArgEventProvider<const IEvent&>& GetInputEvent() const override { return m_InputEvent; }
    // Has no effect and no log entry; IsCreated still answers true afterwards.
    void Close() override {}
    Core::IEventProvider& GetOpenEvent() const override { return m_Event; }
    Core::IEventProvider& GetCloseEvent() const override { return m_Event; }
    bool IsCreated() const override { return true; }
    // The content is as large as the whole object, as if there were no frame or title bar. The
    // native content rectangle uses the same size from a default point.
    Core::C2DSize GetContentSize() const override { return size; }
    Core::C2DRectangle GetNativeContentRect() const override { return Core::C2DRectangle(Core::C2DPoint(), size); }
    System::ITimerProvider& GetTimerProvider() override { return m_Timers; }
    System::IThreadInvoker& GetThreadInvoker() override { return m_Timers; }
    void ApplyToNativeHandle(INativeHandleHandler*, void*) override {}

protected:
    // Mutable because the const getters hand out a non-const reference to it.
    mutable Core::CEventProvider m_Event;
    mutable Core::TArgEventProvider<const IEvent&> m_InputEvent;
    CNoTimers m_Timers;
};

// The operations shared by native and light widgets.
template <class Interface>
class TFakeWidgetBase : public TFakeObject<Interface>
{
public:
    void SetFocusable(bool) override {}
    bool IsFocusable() const override { return true; }
    void SetFocusOnHover(bool) override {}
    bool IsFocusOnHover() const override { return false; }
    bool IsMouseOver() const override { return false; }
    bool HasCapture() const override { return false; }
    // True for any point, even one outside size, so tests cannot use it to tell inside from
    // outside.
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    // Shares its provider with the mouse-move event, so a handler added to both is registered
    // twice on the same object.
    Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseOverPointEvent() const override { return m_PointEvent; }
    // The base depends on the template parameter, so the inherited member is found only through
    // this->.
    Core::IEventProvider& GetMouseOverChangedEvent() const override { return this->m_Event; }
    Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseMoveEvent() const override { return m_PointEvent; }
    Core::TIArgEventProvider<const IMouseEvent&>& GetMouseButtonEvent() const override { return m_MouseEvent; }
    Core::TIArgEventProvider<const IMouseWheelEvent&>& GetMouseWheelEvent() const override { return m_WheelEvent; }
    void SetMouseSensitive(bool) override {}
    bool IsMouseSensitive() const override { return true; }
    // The filter is ignored, and key-down and key-up use one provider; a handler cannot tell from
    // the registration which of the two it was added for.
    Core::TIArgEventProvider<const IKeyEvent&>& GetKeyDownEvent(IKeyEventFilter*) override { return m_KeyEvent; }
    Core::TIArgEventProvider<const IKeyEvent&>& GetKeyUpEvent(IKeyEventFilter*) override { return m_KeyEvent; }
    // False reports that the source was not taken, and nothing is kept, so the matching remove
    // answers false too.
    bool AddDragSource(IDragDropSource*) override { return false; }
    bool RemoveDragSource(IDragDropSource*) override { return false; }
    bool AddDropTarget(IDragDropTarget*) override { return false; }
    bool RemoveDropTarget(IDragDropTarget*) override { return false; }
    void Invalidate(const Core::C2DRectangle&) override {}
    void InvalidateAll() override {}
    void SetCursor(const ICursor*) override {}
    ICursor* GetCursor() const override { return nullptr; }
    IWidget* GetHostWidget() override { return nullptr; }
    // Equals the plain position, as if no parent added an offset. CFakeLightWidget replaces this
    // with a separate field.
    Core::C2DPoint GetAbsolutePosition() const override { return this->position; }
    Core::IEventProvider& GetAbsolutePositionChangedEvent() const override { return this->m_Event; }

private:
    mutable Core::TArgEventProvider<const Core::C2DPoint&> m_PointEvent;
    mutable Core::TArgEventProvider<const IMouseEvent&> m_MouseEvent;
    mutable Core::TArgEventProvider<const IMouseWheelEvent&> m_WheelEvent;
    Core::TArgEventProvider<const IKeyEvent&> m_KeyEvent;
};

class CFakeWidget : public TFakeWidgetBase<IWidget>
{
public:
    // Not owned. Null until SetParentWidget is called or the test assigns it.
    IWidget* parentWidget = nullptr;

    NSView* GetNativeHandle() const override { return nullptr; }
    void ReservedOperationA() override {}
    // Records only this side of the link: the parent is not told and offers no child iterator, so
    // a test checks the parent through this field.
    void SetParentWidget(IWidget* pParent) override
    {
        calls.push_back("SetParentWidget");
        parentWidget = pParent;
    }
    CWidgetIterator* CreateChildIterator(bool) override { return nullptr; }
    void PlaceAbove(IWidget*) override {}
    void SendToBack() override {}
    void PlaceBelow(IWidget*) override {}
    bool CanBecomeKeyView() const override { return false; }
    void SetCanBecomeKeyView(bool) override {}
    // A default point whatever position holds, unlike GetAbsolutePosition, which follows it.
    Core::C2DPoint GetScreenPosition() const override { return Core::C2DPoint(); }
    Core::IEventProvider& GetWindowChangedEvent() const override { return m_Event; }
    void ReservedOperationB() override {}
    void SetDrawMode(int) override {}
    bool SetImmediateRedraw(bool) override { return false; }
    Graphics::I2DDrawer* GetRecursiveDrawer() override { return nullptr; }
};

// The fakes share the system-object operations too.
class ILightWidgetObject : public virtual ILightWidget, public virtual ISystemObject
{
};

// The light-widget operations the fakes do not use: no tree, no manager, no input.
class CFakeLightWidgetBase : public TFakeWidgetBase<ILightWidgetObject>
{
public:
    IInputManager* GetInputManager() override { return nullptr; }
    void SetHost(IWidget*, IInputManager*) override {}
    Core::C2DPoint GetScreenPosition() const override { return Core::C2DPoint(); }
    Core::IEventProvider& GetShownChangedEvent() const override { return m_Event; }
    void NotifyShownChanged() override {}
    void NotifyAbsolutePositionChanged() override {}
    void SetParent(ILightWidget*, bool, ILightWidget*) override {}
    void AddChild(ILightWidget*, bool, ILightWidget*) override {}
    bool RemoveChild(ILightWidget*) override { return false; }
    void RemoveAllChildren() override {}
    Containers::I2WaysIterator<ILightWidget>* GetChildren() override { return nullptr; }
    // Takes the object's own graphics instead of searching upwards, as these fakes have no parent.
    // GetGraphics is left to the derived class, so this class alone cannot be instantiated.
    Graphics::I2DGraphics& GetRecursiveGraphics() override { return GetGraphics(); }
    const Graphics::I2DGraphics& GetRecursiveGraphics() const override { return GetGraphics(); }
    IKeyboardTarget& GetKeyboardTarget() override { return m_KeyboardTarget; }
    IMouseTarget& GetMouseTarget() override { return m_MouseTarget; }
    IDragDropSource* GetDragSourceAt(const Core::C2DPoint&) override { return nullptr; }
    IDragDropTarget* GetDropTargetAt(const Core::C2DPoint&) override { return nullptr; }
    // Backed by a real value object with its own event provider, not by a fixed answer.
    Core::TIValue<EWidgetState>& GetStateValue() override { return m_State; }
    void SetCaching(bool) override {}
    bool IsCaching() const override { return false; }
    void SetBlendMode(int) override {}
    // A fixed answer: SetBlendMode does not change it.
    int GetBlendMode() const override { return 2; }
    Core::IEventProvider& GetInvalidatedEvent() const override { return m_Event; }
    // Has its own provider because it carries a rectangle; the invalidated event above uses the
    // shared one without arguments.
    Core::TArgEventProvider<const Core::C2DRectangle&>& GetRedrawEvent() const override { return m_RedrawEvent; }

private:
    // Both input targets exist only so that the getters can return a reference; they are built on
    // a null pointer.
    CKeyboardTarget m_KeyboardTarget {nullptr};
    CMouseTarget m_MouseTarget {nullptr};
    Core::TValue<EWidgetState, Core::CEventProvider> m_State;
    mutable Core::TArgEventProvider<const Core::C2DRectangle&> m_RedrawEvent;
};

// A light widget with a host widget and an absolute position set by the test.
class CFakeLightWidget : public CFakeLightWidgetBase
{
public:
    // Not owned, so the test must keep the host alive while the fake is in use.
    IWidget* hostWidget = nullptr;
    // Not linked to position: SetPosition leaves it alone, so a test that needs both to agree has
    // to set both.
    Core::C2DPoint absolutePosition;

    IWidget* GetHostWidget() override { return hostWidget; }
    Core::C2DPoint GetAbsolutePosition() const override { return absolutePosition; }
    ILightWidget* GetParent() const override { return nullptr; }
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_Graphics; }

private:
    // Returned by the const and non-const getters alike, and so by the recursive ones too.
    Graphics::C2DEmptyGraphics m_Graphics;
};

// A window that is never really open or modal: sizes, position, visibility and opacity work
// through the shared base, while the window operations themselves do nothing.
class CFakeWindow : public TFakeObject<IWindow>
{
public:
    NSWindow* GetOwnNativeWindow() const override { return nullptr; }
    void ShowTopMost() override {}
    Core::IEventProvider& GetUserCloseEvent() const override { return m_Event; }
    Core::IEventProvider& GetFrameChangedEvent() const override { return m_Event; }
    void SetTitle(const char*) override {}
    // Empty even after SetTitle, which does not store its text.
    const char* GetTitle() override { return ""; }
    IWidget* GetContentWidget() const override { return nullptr; }
    // The widget is neither kept nor deleted, so it stays with the caller, and GetContentWidget
    // still answers null.
    void SetContentWidget(IWidget*, int) override {}
    // A reference cannot be null and there is no manager to return, so reaching this call ends the
    // whole test process.
    CDefaultButtonManager& GetDefaultButtonManager() override { std::abort(); }
    void SetCloseOnEscape(bool) override {}
    void SetOwnerWindow(NSWindow*) override {}
    // Returns at once instead of waiting for StopModal, so code after a modal run continues
    // immediately.
    void RunModal() override {}
    void StopModal() override {}
    void SetModal(bool) override {}
    void SetHideOnClose(bool) override {}
    Core::IEventProvider& GetDestroyEvent() const override { return m_Event; }
};

} // namespace GUIFakes

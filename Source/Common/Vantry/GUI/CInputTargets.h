/*
 * Links input handlers into chains in which each handler either deals with an event or gives it to
 * the one behind. An event enters at the front target, moves along the m_pNext pointers by virtual
 * calls, and at a native default ends in the owner's default processing or is dropped. The
 * yes-or-no answers come back along the same chain. The pointers are set at construction, have no
 * setter and are not deleted here, so a chain is built from its end forward and each link must
 * outlive those in front of it.
 */
#pragma once

// Forwarding input targets: a custom target derives from one of these, is built with the target
// it sits in front of (normally the widget's native default), overrides what it cares about
// and forwards the rest. The native defaults hand what they get back to Cocoa through the
// widget's default processing.

#include "Vantry/GUI/IKeyboardTarget.h"
#include "Vantry/GUI/IMouseTarget.h"
#include "Vantry/GUI/IWidgetEventsTarget.h"
#include "Vantry/GUI/IWindowProc.h"

namespace Vantry::GUI {

// Every operation goes to the next target; without one it is ignored (OnMouseDrag: false).
class CMouseTarget : public IMouseTarget
{
public:
    explicit CMouseTarget(IMouseTarget* pNext) : m_pNext(pNext) {}

    void OnLeftButtonDown(const IMouseEvent& event) override { Next(&IMouseTarget::OnLeftButtonDown, event); }
    void OnLeftButtonUp(const IMouseEvent& event) override { Next(&IMouseTarget::OnLeftButtonUp, event); }
    void OnLeftClick(const IMouseEvent& event) override { Next(&IMouseTarget::OnLeftClick, event); }
    void OnLeftDoubleClick(const IMouseEvent& event) override { Next(&IMouseTarget::OnLeftDoubleClick, event); }
    void OnRightButtonDown(const IMouseEvent& event) override { Next(&IMouseTarget::OnRightButtonDown, event); }
    void OnRightButtonUp(const IMouseEvent& event) override { Next(&IMouseTarget::OnRightButtonUp, event); }
    void OnRightClick(const IMouseEvent& event) override { Next(&IMouseTarget::OnRightClick, event); }
    void OnRightDoubleClick(const IMouseEvent& event) override { Next(&IMouseTarget::OnRightDoubleClick, event); }
    void OnMouseEnter(const IMouseEvent& event) override { Next(&IMouseTarget::OnMouseEnter, event); }
    void OnMouseMove(const IMouseEvent& event) override { Next(&IMouseTarget::OnMouseMove, event); }
    void OnMouseHover(const IMouseEvent& event) override { Next(&IMouseTarget::OnMouseHover, event); }
    void OnMouseLeave(const IEvent& event) override { Next(&IMouseTarget::OnMouseLeave, event); }
    // Written out because Next takes operations that return void; with no next target the && gives
    // false without a call.
    bool OnMouseDrag(const IMouseEvent& event) override { return m_pNext && m_pNext->OnMouseDrag(event); }
    void OnMouseWheel(const IMouseWheelEvent& event) override { Next(&IMouseTarget::OnMouseWheel, event); }

private:
    // Event is deduced from both the operation and the argument, so the two must name the same
    // event type, as OnMouseLeave does with IEvent. The call through the member pointer is still
    // virtual and reaches the override of the next target.
    template <typename Event>
    void Next(void (IMouseTarget::*operation)(const Event&), const Event& event)
    {
        if (m_pNext)
            (m_pNext->*operation)(event);
    }

    IMouseTarget* m_pNext;
};

// Every operation goes to the next target; without one it is ignored (WantsKey: false).
class CKeyboardTarget : public IKeyboardTarget
{
public:
    explicit CKeyboardTarget(IKeyboardTarget* pNext) : m_pNext(pNext) {}

    void OnKeyDown(const IKeyEvent& event) override { Next(&IKeyboardTarget::OnKeyDown, event); }
    void OnKeyUp(const IKeyEvent& event) override { Next(&IKeyboardTarget::OnKeyUp, event); }
    void OnOtherKeyEvent(const IKeyEvent& event) override { Next(&IKeyboardTarget::OnOtherKeyEvent, event); }
    // The answer of the next target is returned unchanged, so a derived class that handles a key
    // itself must override this too, or the rest of the chain answers for it.
    bool WantsKey(const IKeyEvent& event) override { return m_pNext && m_pNext->WantsKey(event); }
    void OnFocusIn(const IEvent& event) override { Next(&IKeyboardTarget::OnFocusIn, event); }
    void OnFocusOut(const IEvent& event) override { Next(&IKeyboardTarget::OnFocusOut, event); }

private:
    // A template because key events and focus events differ in type; the answer of WantsKey does
    // not fit its void signature.
    template <typename Event>
    void Next(void (IKeyboardTarget::*operation)(const Event&), const Event& event)
    {
        if (m_pNext)
            (m_pNext->*operation)(event);
    }

    IKeyboardTarget* m_pNext;
};

// Every operation goes to the next target, which must not be null.
class CWidgetEventsTarget : public virtual IWidgetEventsTarget
{
public:
    // Stored without a check, and the operations call through it without one, so unlike the mouse
    // and keyboard targets this class cannot end a chain.
    explicit CWidgetEventsTarget(IWidgetEventsTarget* pNext) : m_pNext(pNext) {}

    void OnSize(const ISizeEvent& event) override { m_pNext->OnSize(event); }
    void OnMove(const IPositionEvent& event) override { m_pNext->OnMove(event); }
    void OnEnable(const IEnableEvent& event) override { m_pNext->OnEnable(event); }
    void OnOtherEvent(const IEvent& event) override { m_pNext->OnOtherEvent(event); }
    // The next target's answer is the result unless a derived class overrides this.
    bool OnOpen(const IWindowCreateEvent& event) override { return m_pNext->OnOpen(event); }
    void OnClose(const IEvent& event) override { m_pNext->OnClose(event); }
    void OnMovedToWindow(const IEvent& event) override { m_pNext->OnMovedToWindow(event); }

private:
    IWidgetEventsTarget* m_pNext;
};

// The native defaults: the owner is the widget's (or window's) default processing.

class CNativeMouseTarget : public IMouseTarget
{
public:
    // A null owner is accepted: PassToSuper then drops the event.
    explicit CNativeMouseTarget(IWindowProc* pOwner) : m_pOwner(pOwner) {}

    void OnLeftButtonDown(const IMouseEvent& event) override { PassToSuper(event); }
    void OnLeftButtonUp(const IMouseEvent& event) override { PassToSuper(event); }
    void OnLeftClick(const IMouseEvent& event) override { PassToSuper(event); }
    void OnLeftDoubleClick(const IMouseEvent& event) override { PassToSuper(event); }
    void OnRightButtonDown(const IMouseEvent& event) override { PassToSuper(event); }
    void OnRightButtonUp(const IMouseEvent& event) override { PassToSuper(event); }
    // Ends here without default processing, as do enter, move and leave below; button, left click,
    // double click, hover, drag and wheel events go on to the owner.
    void OnRightClick(const IMouseEvent&) override {}
    void OnRightDoubleClick(const IMouseEvent& event) override { PassToSuper(event); }
    void OnMouseEnter(const IMouseEvent&) override {}
    void OnMouseMove(const IMouseEvent&) override {}
    void OnMouseHover(const IMouseEvent& event) override { PassToSuper(event); }
    void OnMouseLeave(const IEvent&) override {}
    // Passes the event on and still returns false, so the caller sees the drag as not consumed.
    bool OnMouseDrag(const IMouseEvent& event) override;
    void OnMouseWheel(const IMouseWheelEvent& event) override { PassToSuper(event); }

private:
    void PassToSuper(const IEvent& event);

    IWindowProc* m_pOwner;
};

// Claims no key in WantsKey, yet passes the key and focus events it is given to the owner.
class CNativeKeyboardTarget : public IKeyboardTarget
{
public:
    explicit CNativeKeyboardTarget(IWindowProc* pOwner) : m_pOwner(pOwner) {}

    void OnKeyDown(const IKeyEvent& event) override { PassToSuper(event); }
    void OnKeyUp(const IKeyEvent& event) override { PassToSuper(event); }
    void OnOtherKeyEvent(const IKeyEvent& event) override { PassToSuper(event); }
    bool WantsKey(const IKeyEvent&) override { return false; }
    void OnFocusIn(const IEvent& event) override { PassToSuper(event); }
    void OnFocusOut(const IEvent& event) override { PassToSuper(event); }

private:
    void PassToSuper(const IEvent& event);

    IWindowProc* m_pOwner;
};

// Hears nothing and lets opening go ahead.
class CNativeWidgetEventsHandler : public virtual IWidgetEventsTarget
{
public:
    // The owner is used just by PassToSuper, which none of the operations here call; a derived
    // class or a holder of the object calls it for events that need default processing.
    explicit CNativeWidgetEventsHandler(IWindowProc* pOwner) : m_pOwner(pOwner) {}

    void OnSize(const ISizeEvent&) override {}
    void OnMove(const IPositionEvent&) override {}
    void OnEnable(const IEnableEvent&) override {}
    void OnOtherEvent(const IEvent&) override {}
    bool OnOpen(const IWindowCreateEvent&) override { return true; }
    void OnClose(const IEvent&) override {}
    void OnMovedToWindow(const IEvent&) override {}
    // Hands the event's native event to the owner's default processing.
    virtual void PassToSuper(const IEvent& event);

private:
    IWindowProc* m_pOwner;
};

} // namespace Vantry::GUI

/*
 * Forwards key-down and key-up events to the Cocoa object behind an ISystemObject, choosing the
 * selector by event type and dropping other events.
 */
#include "Vantry/GUI/ISystemObject.h"

#include "Vantry/GUI/ObjCMessage.h"

namespace Vantry::GUI {

namespace {

class CKeyEventSender : public INativeHandleHandler
{
public:
    explicit CKeyEventSender(SEL selector) : m_Selector(selector) {}

    void ApplyToNativeHandle(void* pNativeHandle, void* pValue) override
    {
        if (pNativeHandle &&
            ObjCSend<BOOL>(pNativeHandle, sel_registerName("respondsToSelector:"), m_Selector))
            ObjCSend<void>(pNativeHandle, m_Selector, static_cast<id>(pValue));
    }

private:
    SEL m_Selector;
};

} // namespace

void ISystemObject::SendNativeEvent(NSEvent* event)
{
    if (!event)
        return;
    const NSEventType type = ObjCSend<NSEventType>(event, sel_registerName("type"));
    if (type != NSEventTypeKeyDown && type != NSEventTypeKeyUp)
        return;
    // The sender lives on this stack frame, so an ApplyToNativeHandle implementation must call it
    // before returning and must not keep it.
    CKeyEventSender sender(sel_registerName(type == NSEventTypeKeyDown ? "keyDown:" : "keyUp:"));
    ApplyToNativeHandle(&sender, reinterpret_cast<void*>(event));
}

} // namespace Vantry::GUI

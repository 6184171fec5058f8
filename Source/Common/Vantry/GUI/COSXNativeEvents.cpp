/*
 * Forwards an intercepted Cocoa message to a superclass or another object, once a check shows that
 * the destination implements the selector.
 */
#include "Vantry/GUI/COSXNativeEvents.h"

#include "Vantry/GUI/ObjCMessage.h"

namespace Vantry::GUI::Private {

namespace {

// Turns an argument that is not an NSEvent into null, which COSXNativeNSEvent::CallSuper then
// declines to forward.
NSEvent* AsNSEvent(id argument)
{
    static const Class nsEventClass = objc_getClass("NSEvent");
    if (argument && ObjCSend<BOOL>(argument, sel_registerName("isKindOfClass:"), nsEventClass))
        return static_cast<NSEvent*>(argument);
    return nullptr;
}

} // namespace

COSXNativeEvent::COSXNativeEvent(id receiver, SEL selector) : m_Receiver(receiver), m_Selector(selector)
{
}

INativeEvent& COSXNativeEvent::GetNativeEvent() const
{
    // Handlers get a const event but need a mutable one, since CallSuper and SendTo are non-const.
    return const_cast<COSXNativeEvent&>(*this);
}

bool COSXNativeEvent::CanCallSuper(Class superclass) const
{
    // Asks the superclass, not the receiver, which may respond through its own override alone.
    return superclass && m_Selector && m_Receiver && class_respondsToSelector(superclass, m_Selector);
}

bool COSXNativeEvent::CanSendTo(id target) const
{
    static const SEL respondsToSelector = sel_registerName("respondsToSelector:");
    return m_Selector && target && ObjCSend<BOOL>(target, respondsToSelector, m_Selector);
}

void COSXNativeEvent::CallSuper(Class superclass)
{
    if (CanCallSuper(superclass))
        SendNativeMessageToSuper<void>(GetReceiver(), superclass, GetSelector());
}

void COSXNativeEvent::SendTo(id target)
{
    if (CanSendTo(target))
        SendNativeMessage<void>(target, GetSelector());
}

COSXNativeNSEvent::COSXNativeNSEvent(id receiver, SEL selector, id argument)
    : TOSXNativeArgumentEvent(receiver, selector, AsNSEvent(argument))
{
}

void COSXNativeNSEvent::CallSuper(Class superclass)
{
    // Only the superclass path skips a null event; the inherited SendTo still passes null to the
    // target.
    if (m_Valid && GetArgument())
        TOSXNativeArgumentEvent::CallSuper(superclass);
}

INativeEvent& CDummyEvent::GetNativeEvent() const
{
    return const_cast<CDummyEvent&>(*this);
}

} // namespace Vantry::GUI::Private

#pragma once

// Native events: an intercepted Cocoa message kept on the stack for one dispatch, one class
// per method shape. Nothing reaches the Cocoa superclass unless a handler calls CallSuper.

#include <AppKit/NSView.h>
#include <objc/message.h>

#include "Vantry/GUI/IEvent.h"
#include "Vantry/GUI/INativeEvent.h"

#include <tuple>
#include <type_traits>

namespace Vantry::GUI::Private {

// No argument, no result.
class COSXNativeEvent : public virtual IEvent, public virtual INativeEvent
{
public:
    COSXNativeEvent(id receiver, SEL selector);

    INativeEvent& GetNativeEvent() const override;
    void CallSuper(Class superclass) override;
    void SendTo(id target) override;
    id GetReceiver() const override { return m_Receiver; }
    SEL GetSelector() const override { return m_Selector; }
    NSEvent* GetNSEvent() const override { return nullptr; }
    const void* GetArguments() const override { return nullptr; }

protected:
    // The receiver and superclass when the superclass implements the selector, else false.
    bool CanCallSuper(Class superclass) const;
    // The target answers "respondsToSelector:" with true.
    bool CanSendTo(id target) const;

private:
    id m_Receiver;
    SEL m_Selector;
};

// The sender of messages with their real signature, for the event classes.
template <typename R, typename... A>
R SendNativeMessageToSuper(id receiver, Class superclass, SEL selector, A... arguments)
{
    objc_super record{receiver, superclass};
    return reinterpret_cast<R (*)(objc_super*, SEL, A...)>(objc_msgSendSuper)(&record, selector, arguments...);
}

template <typename R, typename... A>
R SendNativeMessage(id target, SEL selector, A... arguments)
{
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(target, selector, arguments...);
}

// One argument of type A, no result.
template <typename A>
class TOSXNativeArgumentEvent : public COSXNativeEvent
{
public:
    TOSXNativeArgumentEvent(id receiver, SEL selector, A argument)
        : COSXNativeEvent(receiver, selector), m_Argument(argument)
    {
    }

    void CallSuper(Class superclass) override
    {
        if (CanCallSuper(superclass))
            SendNativeMessageToSuper<void, A>(GetReceiver(), superclass, GetSelector(), m_Argument);
    }
    void SendTo(id target) override
    {
        if (CanSendTo(target))
            SendNativeMessage<void, A>(target, GetSelector(), m_Argument);
    }
    const void* GetArguments() const override { return &m_Argument; }
    const A& GetArgument() const { return m_Argument; }

private:
    A m_Argument;
};

// Arguments of types A (none or one) and a result of type R, received as the method's Raw.
template <typename R, typename Raw, typename... A>
class TOSXNativeAnswerEvent : public COSXNativeEvent
{
public:
    TOSXNativeAnswerEvent(id receiver, SEL selector, R initial, A... arguments)
        : COSXNativeEvent(receiver, selector), m_Arguments{arguments...}, m_Result(initial)
    {
    }

    void CallSuper(Class superclass) override
    {
        if (CanCallSuper(superclass))
            Answer(std::apply(
                [&](A... arguments) {
                    return SendNativeMessageToSuper<Raw, A...>(GetReceiver(), superclass, GetSelector(), arguments...);
                },
                m_Arguments));
    }
    void SendTo(id target) override
    {
        if (CanSendTo(target))
            Answer(std::apply(
                [&](A... arguments) { return SendNativeMessage<Raw, A...>(target, GetSelector(), arguments...); },
                m_Arguments));
    }
    const void* GetArguments() const override
    {
        if constexpr (sizeof...(A) == 0)
            return nullptr;
        else
            return &std::get<0>(m_Arguments);
    }
    R GetResult() const { return m_Result; }
    void SetResult(R result) { m_Result = result; }

private:
    void Answer(Raw raw)
    {
        if constexpr (std::is_same_v<R, bool>)
            m_Result = raw != 0;
        else
            m_Result = static_cast<R>(raw);
    }

    std::tuple<A...> m_Arguments;
    R m_Result;
};

// No argument, a BOOL result (false until answered).
class COSXNativeBoolReturnEvent : public TOSXNativeAnswerEvent<bool, BOOL>
{
public:
    COSXNativeBoolReturnEvent(id receiver, SEL selector) : TOSXNativeAnswerEvent(receiver, selector, false) {}
};

// One BOOL argument, no result.
class COSXNativeBoolEvent : public TOSXNativeArgumentEvent<BOOL>
{
public:
    COSXNativeBoolEvent(id receiver, SEL selector, bool argument)
        : TOSXNativeArgumentEvent(receiver, selector, argument ? YES : NO)
    {
    }

    bool IsArgumentSet() const { return GetArgument() != NO; }
};

// One object argument: kept as the event when it is an NSEvent, else null; only an event
// is passed on to the superclass.
class COSXNativeNSEvent : public TOSXNativeArgumentEvent<NSEvent*>
{
public:
    COSXNativeNSEvent(id receiver, SEL selector, id argument);

    void CallSuper(Class superclass) override;
    NSEvent* GetNSEvent() const override { return GetArgument(); }

private:
    bool m_Valid = true;
};

// "drawRect:".
class COSXNativeDrawEvent : public TOSXNativeArgumentEvent<NSRect>
{
public:
    using TOSXNativeArgumentEvent::TOSXNativeArgumentEvent;
};

// "hitTest:": a point, a view result (null until answered).
class COSXNativeHitTestEvent : public TOSXNativeAnswerEvent<NSView*, id, NSPoint>
{
public:
    COSXNativeHitTestEvent(id receiver, SEL selector, NSPoint point)
        : TOSXNativeAnswerEvent(receiver, selector, nullptr, point)
    {
    }
};

// A notification method (any one object argument).
class COSXNativeNotificationEvent : public TOSXNativeArgumentEvent<id>
{
public:
    using TOSXNativeArgumentEvent::TOSXNativeArgumentEvent;
};

// "windowShouldClose:": a sender and a BOOL result (true until answered).
class COSXNativeShouldCloseEvent : public TOSXNativeAnswerEvent<bool, BOOL, id>
{
public:
    COSXNativeShouldCloseEvent(id receiver, SEL selector, id sender)
        : TOSXNativeAnswerEvent(receiver, selector, true, sender)
    {
    }
};

// The native event of framework events without an intercepted message: passes nothing on.
class CDummyEvent : public virtual IEvent, public virtual INativeEvent
{
public:
    INativeEvent& GetNativeEvent() const override;
    void CallSuper(Class) override {}
    void SendTo(id) override {}
    id GetReceiver() const override { return nullptr; }
    SEL GetSelector() const override { return nullptr; }
    NSEvent* GetNSEvent() const override { return nullptr; }
    const void* GetArguments() const override { return nullptr; }
};

} // namespace Vantry::GUI::Private

#pragma once

#include <AppKit/NSEvent.h>
#include <objc/runtime.h>

namespace Vantry::GUI {

// An intercepted Cocoa message: receiver, selector and arguments, which can be passed on to
// the Cocoa superclass or to another object. Lives for one dispatch.
class INativeEvent
{
public:
    // Sends the message to the superclass's implementation; the answer is kept in the event.
    virtual void CallSuper(Class superclass) = 0;
    // Sends the message to the target when it responds to it; the answer is kept likewise.
    virtual void SendTo(id target) = 0;
    virtual id GetReceiver() const = 0;
    virtual SEL GetSelector() const = 0;
    // The message's NSEvent, or null.
    virtual NSEvent* GetNSEvent() const = 0;
    // The stored argument block, or null.
    virtual const void* GetArguments() const = 0;
    virtual ~INativeEvent() = default;
};

} // namespace Vantry::GUI

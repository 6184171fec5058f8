#pragma once

#include "Vantry/Core/IEventProvider.h"

namespace Vantry::Audio::Plugin {

// The last control-change message received. The three values are read one by one: they
// need not form one consistent message when another thread stores them.
class IConstMIDICCMessage
{
public:
    // 1 to 16.
    virtual int GetChannel() const = 0;
    virtual int GetNumber() const = 0;
    virtual int GetValue() const = 0;
    // Raised when a store changed channel, number or value, or was forced.
    virtual Core::IEventProvider& GetChangedEvent() const = 0;
    // Raised by every store, after the changed event.
    virtual Core::IEventProvider& GetReceivedEvent() const = 0;
    virtual ~IConstMIDICCMessage() = default;
};

} // namespace Vantry::Audio::Plugin

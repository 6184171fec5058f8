#pragma once

#include "Vantry/Core/ICommand.h"

namespace Vantry::System {

// A source of periodic ticks. Timers are identified by their command, which the provider
// does not own unless RemoveTimer is asked to destroy it.
class ITimerProvider
{
public:
    // Calls the command's Execute every period (ms) on the provider's thread.
    virtual void AddTimer(int periodMs, Core::ICommand* pCommand) = 0;
    // Stops calling it; with destroy set the command is deleted.
    virtual void RemoveTimer(Core::ICommand* pCommand, bool destroy) = 0;
    virtual ~ITimerProvider() = default;
};

} // namespace Vantry::System

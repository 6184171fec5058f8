#pragma once

#include "Vantry/Core/ICommand.h"

namespace Vantry::System {

// Runs commands on one thread. With owned set, the invoker deletes the command after it
// has run, or when it drops it unrun; the results are true when the command was accepted.
class IThreadInvoker
{
public:
    // Runs the command on the invoker's thread and returns after it has run; on that
    // thread it runs at once.
    virtual bool Invoke(Core::ICommand* pCommand, bool owned) = 0;
    // Queues the command for the invoker's thread and returns at once.
    virtual bool InvokeAsync(Core::ICommand* pCommand, bool owned) = 0;
    virtual bool IsInvokerThread() const = 0;
    virtual ~IThreadInvoker() = default;
};

} // namespace Vantry::System

#pragma once

#include "Vantry/Core/ICommand.h"

namespace Vantry::Core {

// A list of listener commands, not owned, run in registration order when the provider
// notifies.
class IEventProvider
{
public:
    static constexpr const char* kInterfaceId = "{BC06277B-720E-490E-A863-C52138618F0B}";

    // Appends a registration; the same command may be registered several times.
    virtual void AddListener(ICommand* pCommand) = 0;
    // The same, for a provider reached through a const path (an observer of a read-only object).
    virtual void AddListener(ICommand* pCommand) const = 0;
    // Removes the first registration of the command; with destroy, deletes the command
    // (registered or not) and nulls the caller's pointer. A null command does nothing.
    virtual void RemoveListener(ICommand*& pCommand, bool destroy) = 0;
    // Removes every registration of the command; never deletes it.
    virtual void RemoveAllListeners(ICommand* pCommand) = 0;
    virtual ~IEventProvider() = default;
};

} // namespace Vantry::Core

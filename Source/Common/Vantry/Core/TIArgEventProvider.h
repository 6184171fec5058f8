#pragma once

#include "Vantry/Core/TIArgCommand.h"

namespace Vantry::Core {

// A list of listener commands taking one argument, not owned.
template <class A>
class TIArgEventProvider
{
public:
    using Command = TIArgCommand<A>;

    virtual void AddListener(Command* pCommand) = 0;
    // The same, for a provider reached through a const path.
    virtual void AddListener(Command* pCommand) const = 0;
    // Removes every registration of the command; with destroy, deletes the command
    // (registered or not) and nulls the caller's pointer. A null command does nothing.
    virtual void RemoveListener(Command*& pCommand, bool destroy) = 0;
    // Removes every registration of the command; never deletes it.
    virtual void RemoveAllListeners(Command* pCommand) = 0;
    virtual ~TIArgEventProvider() = default;
};

} // namespace Vantry::Core

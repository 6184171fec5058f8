#pragma once

namespace Vantry::Core {

// A callback object. Whoever creates a command owns it.
class ICommand
{
public:
    virtual void Execute() = 0;
    virtual ~ICommand() = default;
};

} // namespace Vantry::Core

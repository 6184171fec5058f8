#pragma once

#include <type_traits>

#include "Vantry/Core/ICommand.h"

namespace Vantry::Core {

// Turns an argument command and a stored argument into a plain command. The argument
// command is held by value; a pointer argument marked owned is deleted with the wrapper.
template <class Cmd>
class TArgCommandWrapper : public virtual ICommand
{
public:
    using ArgumentType = typename Cmd::ArgumentType;

    TArgCommandWrapper(const Cmd& command, ArgumentType argument, bool owned)
        : m_Command(command), m_Argument(argument), m_bOwned(owned)
    {
    }
    ~TArgCommandWrapper() override
    {
        if constexpr (std::is_pointer_v<ArgumentType>) {
            if (m_bOwned)
                delete m_Argument;
        }
    }

    TArgCommandWrapper(const TArgCommandWrapper&) = delete;
    TArgCommandWrapper& operator=(const TArgCommandWrapper&) = delete;

    void Execute() override { m_Command.Execute(m_Argument); }

    ArgumentType GetArgument() const { return m_Argument; }
    bool IsOwned() const { return m_bOwned; }

private:
    Cmd m_Command;
    ArgumentType m_Argument;
    bool m_bOwned;
};

} // namespace Vantry::Core

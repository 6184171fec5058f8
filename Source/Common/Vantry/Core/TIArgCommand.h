#pragma once

namespace Vantry::Core {

// A callback object taking one argument.
template <class A>
class TIArgCommand
{
public:
    using ArgumentType = A;

    virtual void Execute(A argument) = 0;
    virtual ~TIArgCommand() = default;
};

} // namespace Vantry::Core

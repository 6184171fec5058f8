#pragma once

namespace Vantry::Core {

// A callback object taking one argument and returning a result.
template <class R, class A>
class TIArgReturnCommand
{
public:
    using ResultType = R;
    using ArgumentType = A;

    virtual R Execute(A argument) = 0;
    virtual ~TIArgReturnCommand() = default;
};

} // namespace Vantry::Core

#pragma once

namespace Vantry::Core {

// A callback object returning a result.
template <class R>
class TIReturnCommand
{
public:
    using ResultType = R;

    virtual R Execute() = 0;
    virtual ~TIReturnCommand() = default;
};

} // namespace Vantry::Core

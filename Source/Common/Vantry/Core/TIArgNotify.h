/*
 * Interface through which a caller passes one argument to an implementer.
 */
#pragma once

namespace Vantry::Core {

template <class A>
class TIArgNotify
{
public:
    virtual void Notify(A argument) = 0;
    virtual ~TIArgNotify() = default;
};

} // namespace Vantry::Core

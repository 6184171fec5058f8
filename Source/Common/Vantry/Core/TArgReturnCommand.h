#pragma once

#include "Vantry/Core/TIArgReturnCommand.h"

namespace Vantry::Core {

// Calls a member function of an object (not owned) with the argument and returns its result.
template <class T, class R, class A>
class TArgReturnCommand : public virtual TIArgReturnCommand<R, A>
{
public:
    using MemberFunction = R (T::*)(A);

    TArgReturnCommand(T* pObject, MemberFunction pFunction) : m_pObject(pObject), m_pFunction(pFunction) {}
    ~TArgReturnCommand() override = default;

    R Execute(A argument) override { return (m_pObject->*m_pFunction)(argument); }

private:
    T* m_pObject;
    MemberFunction m_pFunction;
};

} // namespace Vantry::Core

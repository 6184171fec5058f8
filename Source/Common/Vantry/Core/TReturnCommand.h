#pragma once

#include "Vantry/Core/TIReturnCommand.h"

namespace Vantry::Core {

// Calls a member function of an object (not owned) and returns its result.
template <class T, class R>
class TReturnCommand : public virtual TIReturnCommand<R>
{
public:
    using MemberFunction = R (T::*)();

    TReturnCommand(T* pObject, MemberFunction pFunction) : m_pObject(pObject), m_pFunction(pFunction) {}
    ~TReturnCommand() override = default;

    R Execute() override { return (m_pObject->*m_pFunction)(); }

private:
    T* m_pObject;
    MemberFunction m_pFunction;
};

} // namespace Vantry::Core

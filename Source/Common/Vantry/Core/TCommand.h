#pragma once

#include "Vantry/Core/ICommand.h"

namespace Vantry::Core {

// Calls a member function of an object (not owned).
template <class T>
class TCommand : public virtual ICommand
{
public:
    using MemberFunction = void (T::*)();

    TCommand(T* pObject, MemberFunction pFunction) : m_pObject(pObject), m_pFunction(pFunction) {}
    ~TCommand() override = default;

    void Execute() override { (m_pObject->*m_pFunction)(); }

private:
    T* m_pObject;
    MemberFunction m_pFunction;
};

} // namespace Vantry::Core

#pragma once

#include "Vantry/Core/ICommand.h"

namespace Vantry::Core {

// Calls a const member function of an object (not owned).
template <class T>
class TConstCommand : public virtual ICommand
{
public:
    using MemberFunction = void (T::*)() const;

    TConstCommand(const T* pObject, MemberFunction pFunction) : m_pObject(pObject), m_pFunction(pFunction) {}
    ~TConstCommand() override = default;

    void Execute() override { (m_pObject->*m_pFunction)(); }

private:
    const T* m_pObject;
    MemberFunction m_pFunction;
};

} // namespace Vantry::Core

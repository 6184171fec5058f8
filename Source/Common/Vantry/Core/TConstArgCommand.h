#pragma once

#include "Vantry/Core/TIArgCommand.h"

namespace Vantry::Core {

// Passes its argument to a const member function of an object (not owned).
template <class T, class A>
class TConstArgCommand : public virtual TIArgCommand<A>
{
public:
    using MemberFunction = void (T::*)(A) const;

    TConstArgCommand(const T* pObject, MemberFunction pFunction) : m_pObject(pObject), m_pFunction(pFunction) {}
    ~TConstArgCommand() override = default;

    void Execute(A argument) override { (m_pObject->*m_pFunction)(argument); }

private:
    const T* m_pObject;
    MemberFunction m_pFunction;
};

} // namespace Vantry::Core

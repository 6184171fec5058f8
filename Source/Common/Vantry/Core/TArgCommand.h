#pragma once

#include "Vantry/Core/TIArgCommand.h"

namespace Vantry::Core {

// Passes its argument to a member function of an object (not owned); does nothing
// when the object or the member function is null.
template <class T, class A>
class TArgCommand : public virtual TIArgCommand<A>
{
public:
    using MemberFunction = void (T::*)(A);

    TArgCommand(T* pObject, MemberFunction pFunction) : m_pObject(pObject), m_pFunction(pFunction) {}
    ~TArgCommand() override = default;

    void Execute(A argument) override
    {
        if (m_pObject && m_pFunction)
            (m_pObject->*m_pFunction)(argument);
    }

private:
    T* m_pObject;
    MemberFunction m_pFunction;
};

} // namespace Vantry::Core

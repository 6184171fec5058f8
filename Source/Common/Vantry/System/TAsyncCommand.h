#pragma once

#include "Vantry/Core/TCommand.h"
#include "Vantry/System/IThreadInvoker.h"

namespace Vantry::System {

// A command whose Execute only queues a member function of T on a thread invoker (not
// owned) and returns; the member function runs later on the invoker's thread. The object
// must outlive every queued run.
template <class T>
class TAsyncCommand : public virtual Core::ICommand
{
public:
    using MemberFunction = typename Core::TCommand<T>::MemberFunction;

    TAsyncCommand(T* pObject, MemberFunction pFunction, IThreadInvoker* pInvoker)
        : m_Command(pObject, pFunction), m_pInvoker(pInvoker)
    {
    }
    ~TAsyncCommand() override = default;

    // Without an invoker nothing runs.
    void Execute() override
    {
        if (m_pInvoker != nullptr)
            m_pInvoker->InvokeAsync(&m_Command, false);
    }

private:
    Core::TCommand<T> m_Command;
    IThreadInvoker* m_pInvoker;
};

} // namespace Vantry::System

#pragma once

#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/IThreadInvoker.h"

namespace Vantry::System {

// The invoker of objects that have a lock instead of a thread: every command runs at
// once, in the calling thread, under the lock (recursive, so a command may call the
// invoker again). Nothing is ever queued.
class CMutexThreadInvoker : public virtual IThreadInvoker
{
public:
    CMutexThreadInvoker() = default;
    ~CMutexThreadInvoker() override = default;

    CMutexThreadInvoker(const CMutexThreadInvoker&) = delete;
    CMutexThreadInvoker& operator=(const CMutexThreadInvoker&) = delete;

    // Runs the command under the lock, then deletes it when owned; false for a null command.
    bool Invoke(Core::ICommand* pCommand, bool owned) override;
    // The same as Invoke: the command has run when the call returns.
    bool InvokeAsync(Core::ICommand* pCommand, bool owned) override;
    // True on every thread.
    bool IsInvokerThread() const override;

    Core::ILock& GetLock() { return m_Lock; }

private:
    CCriticalSection m_Lock;
};

} // namespace Vantry::System

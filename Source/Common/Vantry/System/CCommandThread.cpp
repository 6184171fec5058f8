#include "Vantry/System/CCommandThread.h"

namespace Vantry::System {

CCommandThread::CCommandThread(Core::ICommand* pCommand, bool owned, bool start)
    : CThread(&CCommandThread::RunCommand, this, false), m_Command(pCommand, owned ? 1 : 0)
{
    if (start)
        Start(-1.0f);
}

CCommandThread::~CCommandThread() = default;

void* CCommandThread::RunCommand(void* pThread)
{
    // Nothing of the thread object is touched after Execute: the command may destroy
    // the object that owns this thread.
    Core::ICommand* pCommand = static_cast<CCommandThread*>(pThread)->m_Command.Get();
    if (pCommand)
        pCommand->Execute();
    return nullptr;
}

} // namespace Vantry::System

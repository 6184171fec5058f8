#pragma once

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/System/CThread.h"

namespace Vantry::System {

// A thread whose body is one command, executed once on the new thread.
class CCommandThread : public CThread
{
public:
    // With start set, Start(-1) is called at once. An owned command is deleted with
    // the thread object.
    CCommandThread(Core::ICommand* pCommand, bool owned, bool start);
    ~CCommandThread() override;

    Core::ICommand* GetCommand() { return m_Command.Get(); }

private:
    static void* RunCommand(void* pThread);

    Core::TOwnership<Core::ICommand> m_Command;
};

} // namespace Vantry::System

/*
 * Starts the loop during construction, blocking until it runs or thread creation fails.
 */
#include "Vantry/System/CMessageLoopThread.h"

namespace Vantry::System {

CMessageLoopThread::CMessageLoopThread()
{
    Start();
}

CMessageLoopThread::~CMessageLoopThread() = default;

} // namespace Vantry::System

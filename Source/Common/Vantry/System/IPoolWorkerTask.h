#pragma once

#include "Vantry/System/IWorkerTask.h"

namespace Vantry::System {

// A task registered in a worker pool; deleting it unregisters it.
class IPoolWorkerTask : public virtual IWorkerTask
{
public:
    ~IPoolWorkerTask() override = default;
    // Runs a scheduled run at once in the calling thread; false when none was owed.
    virtual bool RunIfPending() = 0;
    // Asks for a run without waking a worker: the run is taken by the worker that the task's
    // next Schedule wakes, or by RunIfPending; workers woken for other tasks pass it over.
    // Never blocks, allocates or calls the system.
    virtual void MarkPending() = 0;
};

} // namespace Vantry::System

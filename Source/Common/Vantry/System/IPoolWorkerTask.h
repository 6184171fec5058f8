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
};

} // namespace Vantry::System

#pragma once

#include "Vantry/System/IPoolWorkerTask.h"

namespace Vantry::System {

// A pool task whose runs can be waited for.
class IWaitablePoolWorkerTask : public virtual IPoolWorkerTask
{
public:
    ~IWaitablePoolWorkerTask() override = default;
    // Waits without limit for a completed run. The end of a run is one signal, not a
    // count: runs completed before the call let one Wait pass.
    virtual void Wait() = 0;
};

} // namespace Vantry::System

#pragma once

namespace Vantry::System {

// A unit of work that can be asked to run again and again.
class IWorkerTask
{
public:
    // Asks for one run; calls made before the run starts ask for the same run.
    virtual void Schedule() = 0;
    virtual ~IWorkerTask() = default;
};

} // namespace Vantry::System

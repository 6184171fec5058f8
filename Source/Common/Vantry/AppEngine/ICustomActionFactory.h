#pragma once

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::AppEngine {

class ICustomAction;

// Makes the custom actions of one type from the attributes of their ACTION elements.
class ICustomActionFactory
{
public:
    // The log (not owned, may be null) for what the factory reports.
    virtual void SetMessageLog(Core::IMessageLog* pLog) = 0;
    // A new action the caller owns, or null.
    virtual ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) = 0;
    virtual ~ICustomActionFactory() = default;
};

} // namespace Vantry::AppEngine

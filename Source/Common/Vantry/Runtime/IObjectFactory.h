#pragma once

namespace Vantry::Runtime {

// Makes objects by class id, handed out as a pointer to a requested interface.
class IObjectFactory
{
public:
    // A new object of the class as a pointer to the interface (the caller owns it), or
    // null when this factory does not serve the pair.
    virtual void* Create(const char* pClassId, const char* pInterfaceId) = 0;
    virtual ~IObjectFactory() = default;
};

} // namespace Vantry::Runtime

#pragma once

namespace Vantry::Core {

// Detaches an object from whatever it follows.
class IDisconnect
{
public:
    virtual void Disconnect() = 0;
    virtual ~IDisconnect() = default;
};

} // namespace Vantry::Core

#pragma once

namespace Vantry::Core {

// A request to bring an object up to date now.
class IUpdate
{
public:
    virtual void Update() = 0;
    virtual ~IUpdate() = default;
};

} // namespace Vantry::Core

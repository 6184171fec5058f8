#pragma once

namespace Vantry::Core {

// A refresh period in ms.
class IRefreshTime
{
public:
    virtual void SetRefreshTime(int periodMs) = 0;
    virtual int GetRefreshTime() const = 0;
    virtual ~IRefreshTime() = default;
};

} // namespace Vantry::Core

/*
 * Declares a single abstract call that makes an object notify.
 */
#pragma once

namespace Vantry::Core {

class INotify
{
public:
    virtual void Notify() = 0;
    virtual ~INotify() = default;
};

} // namespace Vantry::Core

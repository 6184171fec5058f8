#pragma once

namespace Vantry::Core {

// An owned handle whose only operation is destruction: deleting it releases what it holds.
class IDestroy
{
public:
    virtual ~IDestroy() = default;
};

} // namespace Vantry::Core

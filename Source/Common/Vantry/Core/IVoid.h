#pragma once

namespace Vantry::Core {

// A type-erased owned handle: its only operation is destruction, which releases
// whatever the handle holds.
class IVoid
{
public:
    virtual ~IVoid() = default;
};

} // namespace Vantry::Core

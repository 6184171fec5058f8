#pragma once

namespace Vantry::System {

// An object that adopts a foreign native object and can let it go.
class IObjectAdapter
{
public:
    // Releases the adopted native object; the adapter stays alive.
    virtual void Detach() = 0;
    virtual ~IObjectAdapter() = default;
};

} // namespace Vantry::System

/*
 * Reads, sets and clears a dirty flag through an abstract interface.
 */
#pragma once

namespace Vantry::Core {

class IDirty
{
public:
    virtual bool IsDirty() const = 0;
    virtual void ClearDirty() = 0;
    virtual void SetDirty() = 0;
    virtual ~IDirty() = default;
};

} // namespace Vantry::Core

#pragma once

#include "Vantry/Core/TBaseRefCountItem.h"

namespace Vantry::Core {

// Reference-counted holder for objects shared between threads: the count changes only by
// atomic additions with a full barrier, and whichever thread releases the last reference
// destroys the holder and the object.
template <class T, class Holder>
class MTRefCountItem final : public TBaseRefCountItem<T, Holder, CAtomicRefCount>
{
public:
    using TBaseRefCountItem<T, Holder, CAtomicRefCount>::TBaseRefCountItem;

private:
    ~MTRefCountItem() override = default;
};

} // namespace Vantry::Core

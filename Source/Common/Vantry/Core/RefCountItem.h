#pragma once

#include "Vantry/Core/TBaseRefCountItem.h"

namespace Vantry::Core {

// Reference-counted holder for objects used by one thread.
template <class T, class Holder>
class RefCountItem final : public TBaseRefCountItem<T, Holder, CPlainRefCount>
{
public:
    using TBaseRefCountItem<T, Holder, CPlainRefCount>::TBaseRefCountItem;

private:
    ~RefCountItem() override = default;
};

} // namespace Vantry::Core

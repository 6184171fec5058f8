#pragma once

#include "Vantry/Containers/IConstIterator.h"

namespace Vantry::Containers {

// Iterator handing out mutable elements.
template <class I>
class IIterator : public virtual IConstIterator<I> {
public:
    using IConstIterator<I>::GetValue;
    virtual I* GetValue() = 0;
};

} // namespace Vantry::Containers

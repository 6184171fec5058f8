#pragma once

#include "Vantry/Containers/IIterator.h"

namespace Vantry::Containers {

// Iterator that also walks backwards: Last positions on the last element (at the end when
// there is none); Previous from the first element reaches the end.
template <class I>
class I2WaysIterator : public virtual IIterator<I> {
public:
    virtual void Last() = 0;
    virtual void Previous() = 0;
};

} // namespace Vantry::Containers

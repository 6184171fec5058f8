#pragma once

#include "Vantry/Containers/IConstValueVector.h"

namespace Vantry::Containers {

// Value vector whose elements and count can be changed.
template <class V>
class IValueVector : public virtual IConstValueVector<V> {
public:
    virtual void SetAt(int index, V value) = 0;
    virtual void SetCount(int count) = 0;
};

} // namespace Vantry::Containers

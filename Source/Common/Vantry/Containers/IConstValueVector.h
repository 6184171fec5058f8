#pragma once

#include "Vantry/Containers/IConstCount.h"

namespace Vantry::Containers {

// Indexed access handing out V (a value, or a reference handed out by value).
template <class V>
class IConstValueVector : public virtual IConstCount {
public:
    virtual V GetAt(int index) const = 0;
};

} // namespace Vantry::Containers

#pragma once

#include "Vantry/Containers/IConstVector.h"

namespace Vantry::Containers {

// Indexed mutable access to elements seen as the interface I; index within 0..count - 1.
template <class I>
class IVector : public virtual IConstVector<I> {
public:
    using IConstVector<I>::GetAt;
    virtual I& GetAt(int index) = 0;
};

} // namespace Vantry::Containers

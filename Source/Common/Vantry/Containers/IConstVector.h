#pragma once

#include "Vantry/Containers/IConstCount.h"

namespace Vantry::Containers {

// Indexed read access to elements seen as the interface I; index within 0..count - 1.
template <class I>
class IConstVector : public virtual IConstCount {
public:
    virtual const I& GetAt(int index) const = 0;
};

} // namespace Vantry::Containers

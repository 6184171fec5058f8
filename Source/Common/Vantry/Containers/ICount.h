#pragma once

#include "Vantry/Containers/IConstCount.h"

namespace Vantry::Containers {

// A sequence whose element count can be changed.
class ICount : public virtual IConstCount {
public:
    virtual void SetCount(int count) = 0;
};

} // namespace Vantry::Containers

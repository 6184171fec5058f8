#pragma once

#include "Vantry/Core/TIConstValue.h"

namespace Vantry::Core {

// A writable observable value.
template <class T>
class TIValue : public virtual TIConstValue<T>
{
public:
    virtual void SetValue(T value) = 0;
};

} // namespace Vantry::Core

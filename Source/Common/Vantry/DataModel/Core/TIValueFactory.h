#pragma once

#include "Vantry/DataModel/Core/TIConstValueFactory.h"

namespace Vantry::Core {

// A writable value factory: SetValue stores the factory's own copy; the caller keeps its value.
template <class T>
class TIValueFactory : public virtual TIConstValueFactory<T>
{
public:
    virtual void SetValue(const T& value) = 0;
};

} // namespace Vantry::Core

#pragma once

#include "Vantry/Core/IValueChangedEventProvider.h"

namespace Vantry::Core {

// A read-only observable value; T is the type the value is passed as (double, const char*,
// a const reference to an object).
template <class T>
class TIConstValue : public virtual IValueChangedEventProvider
{
public:
    virtual T GetValue() const = 0;
};

} // namespace Vantry::Core

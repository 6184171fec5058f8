#pragma once

#include "Vantry/Core/IValueChangedEventProvider.h"

namespace Vantry::Core {

// A value source whose reads hand out copies: GetValue returns a new copy that the caller
// owns (a text as a new char array, freed with delete[]; an object freed with delete).
template <class T>
class TIConstValueFactory : public virtual IValueChangedEventProvider
{
public:
    virtual T GetValue() const = 0;
};

} // namespace Vantry::Core

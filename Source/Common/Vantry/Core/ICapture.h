#pragma once

#include "Vantry/Core/IConstCapture.h"

namespace Vantry::Core {

// The edit-gesture state of an object, writable.
class ICapture : public virtual IConstCapture
{
public:
    ~ICapture() override = default;
    virtual void BeginCapture() = 0;
    virtual void EndCapture() = 0;
};

} // namespace Vantry::Core

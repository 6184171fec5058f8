#pragma once

#include "Vantry/Graphics/IConst2DSize.h"

namespace Vantry::Graphics {

// A size that can also be set.
class I2DSize : public virtual IConst2DSize
{
public:
    ~I2DSize() override = default;
    virtual void SetSize(const Core::C2DSize& size) = 0;
};

} // namespace Vantry::Graphics

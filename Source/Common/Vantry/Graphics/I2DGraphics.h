#pragma once

#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/Graphics/I2DDrawer.h"
#include "Vantry/Graphics/I2DSize.h"

namespace Vantry::Graphics {

// A picture: a drawer with a size that tells its listeners when its size changes and which
// part of it must be repainted.
class I2DGraphics : public virtual I2DDrawer, public virtual I2DSize
{
public:
    ~I2DGraphics() override = default;
    // Raised with the rectangle, in the object's own coordinates, that must be repainted.
    virtual Core::TArgEventProvider<const Core::C2DRectangle&>& GetRedrawEvent() const = 0;
    // True when the object does not cover every pixel of its rectangle.
    virtual bool IsTransparent() const = 0;
    void SetSize(const Core::C2DSize& size) override = 0;
    Core::C2DSize GetSize() const override = 0;
    Core::IEventProvider& GetSizeEvent() const override = 0;
};

} // namespace Vantry::Graphics

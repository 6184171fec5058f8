#pragma once

#include "Vantry/Core/C2DPoint.h"

namespace Vantry::Graphics {

class IDrawSurface;

// Something that paints itself into a surface.
class I2DDrawer
{
public:
    // Paints into the rectangle from (0, 0) to the object's size, in the surface's current
    // user space; the caller translates and clips.
    virtual void Draw(IDrawSurface& surface) const = 0;
    virtual bool HitTest(const Core::C2DPoint& point) const = 0;
    // Stores the opacity; answers whether the object will apply it.
    virtual bool SetOpacity(double alpha) = 0;
    virtual ~I2DDrawer() = default;
};

} // namespace Vantry::Graphics

#pragma once

#include "Vantry/GUI/IWidgetBase.h"

namespace Vantry::Graphics {
class I2DGraphics;
}

namespace Vantry::GUI {

// A windowless widget drawn into its parent's graphics and hosted by one native widget. The
// operations native widgets use are IWidgetBase's: GetHostWidget and GetAbsolutePosition.
class ILightWidget : public virtual IWidgetBase
{
public:
    // Null for the root of a tree.
    virtual ILightWidget* GetParent() const = 0;
    // What the widget draws; its size is the widget's size.
    virtual Graphics::I2DGraphics& GetGraphics() = 0;
    virtual const Graphics::I2DGraphics& GetGraphics() const = 0;
};

} // namespace Vantry::GUI

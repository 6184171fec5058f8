#pragma once

#include "Vantry/GUI/IWidgetBase.h"

namespace Vantry::GUI {

// A windowless widget drawn into its parent's graphics and hosted by one native widget. The
// operations native widgets use are IWidgetBase's: GetHostWidget and GetAbsolutePosition.
class ILightWidget : public virtual IWidgetBase
{
};

} // namespace Vantry::GUI

#pragma once

#include "Vantry/GUI/IKeyEvent.h"

namespace Vantry::GUI {

class IKeyEventFilter
{
public:
    // True when the filter matches the event.
    virtual bool Accepts(const IKeyEvent& event) = 0;
    virtual ~IKeyEventFilter() = default;
};

} // namespace Vantry::GUI

/*
 * Extends the common event interface with a size, answered by value.
 */
#pragma once

#include "Vantry/Core/C2DSize.h"
#include "Vantry/GUI/IEvent.h"

namespace Vantry::GUI {

class ISizeEvent : public virtual IEvent
{
public:
    virtual Core::C2DSize GetSize() const = 0;
};

} // namespace Vantry::GUI

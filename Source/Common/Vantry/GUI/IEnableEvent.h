/*
 * An event that carries an enabled flag beside its native message.
 */
#pragma once

#include "Vantry/GUI/IEvent.h"

namespace Vantry::GUI {

class IEnableEvent : public virtual IEvent
{
public:
    virtual bool IsEnabled() const = 0;
};

} // namespace Vantry::GUI

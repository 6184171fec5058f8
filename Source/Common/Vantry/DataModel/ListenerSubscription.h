#pragma once

#include "Vantry/Core/IEventProvider.h"

namespace Vantry::DataModel {

// Registers the listener exactly once, whatever registrations it had before.
inline void SubscribeOnce(Core::IEventProvider& event, Core::ICommand* pListener)
{
    event.RemoveAllListeners(pListener);
    event.AddListener(pListener);
}

} // namespace Vantry::DataModel

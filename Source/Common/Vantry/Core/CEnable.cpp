/*
 * Keeps an on/off state and stores it before notifying, so a listener that sets the same value
 * again causes no further event.
 */
#include "Vantry/Core/CEnable.h"

namespace Vantry::Core {

CEnable::CEnable() = default;

CEnable::~CEnable() = default;

bool CEnable::IsEnabled() const
{
    return m_bEnabled;
}

IEventProvider& CEnable::GetEnableChangedEvent() const
{
    return m_EnableChangedEvent;
}

void CEnable::SetEnabled(bool enabled)
{
    if (enabled == m_bEnabled)
        return;
    m_bEnabled = enabled;
    m_EnableChangedEvent.Notify();
}

} // namespace Vantry::Core

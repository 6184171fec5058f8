#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IEnable.h"

namespace Vantry::Core {

// An enable state: a flag, true at construction, and the event fired when it changes.
class CEnable : public virtual IEnable
{
public:
    CEnable();
    ~CEnable() override;
    CEnable(const CEnable&) = delete;
    CEnable& operator=(const CEnable&) = delete;

    bool IsEnabled() const override;
    IEventProvider& GetEnableChangedEvent() const override;
    // Fires the enable-changed event only when the state changes.
    void SetEnabled(bool enabled) override;

private:
    bool m_bEnabled = true;
    // Observers subscribe through const paths; the list is not part of the state.
    mutable CEventProvider m_EnableChangedEvent;
};

} // namespace Vantry::Core

#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/System/CCriticalSection.h"

namespace Vantry::System {

// CEventProvider with every operation, the whole notification included, under its own
// recursive lock. Listeners run in the notifying thread with the lock held, so they may
// add, remove or notify on the same provider; they must not wait for another thread
// that uses it.
class CMTEventProvider : public Core::CEventProvider
{
public:
    CMTEventProvider();
    ~CMTEventProvider() override;

    void AddListener(Core::ICommand* pCommand) override;
    void AddListener(Core::ICommand* pCommand) const override;
    void RemoveListener(Core::ICommand*& pCommand, bool destroy) override;
    void RemoveAllListeners(Core::ICommand* pCommand) override;
    void Notify() override;

    bool EnableNotifications(bool enable);
    bool AreNotificationsEnabled() const;
    int GetSwallowedCount() const;
    int GetListenersCount() const;

    // The provider's lock, for callers that must combine several operations.
    Core::ILock& GetLock() const { return m_Lock; }

private:
    mutable CCriticalSection m_Lock;
};

} // namespace Vantry::System

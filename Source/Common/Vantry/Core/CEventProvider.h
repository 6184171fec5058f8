#pragma once

#include "Vantry/Core/IEventProvider.h"
#include "Vantry/Core/INotify.h"

namespace Vantry::Core {

// The observer list: listeners run in registration order in the notifying thread; a
// listener still running is not re-entered; a notification made from inside a listener
// walks the list itself and ends the outer walk; listeners may add or remove themselves
// or others during a walk, or destroy the provider, which ends every walk; a disabled
// provider only counts what it swallowed.
// Not thread-safe: it belongs to the thread of its owner.
class CEventProvider : public virtual IEventProvider, public virtual INotify
{
public:
    CEventProvider();
    ~CEventProvider() override;

    CEventProvider(const CEventProvider&) = delete;
    CEventProvider& operator=(const CEventProvider&) = delete;

    void AddListener(ICommand* pCommand) override;
    void AddListener(ICommand* pCommand) const override;
    void RemoveListener(ICommand*& pCommand, bool destroy) override;
    void RemoveAllListeners(ICommand* pCommand) override;

    // Runs every listener once, in registration order; allocates nothing.
    void Notify() override;

    // Returns the previous state. Switching on clears the swallowed count; swallowed
    // notifications are never replayed.
    bool EnableNotifications(bool enable);
    bool AreNotificationsEnabled() const;
    // Notifications swallowed while disabled.
    int GetSwallowedCount() const;
    // Registrations currently in the list.
    int GetListenersCount() const;

private:
    struct SEntry
    {
        ICommand* pCommand;
        SEntry* pPrevious;
        SEntry* pNext;
        bool bRunning;
        // Removed while running: the walk running it unlinks it when the command returns.
        bool bRemoved;
    };

    struct SWalk;

    void Append(ICommand* pCommand) const;
    void RemoveEntry(SEntry* pEntry);
    void Unlink(SEntry* pEntry);

    // Const AddListener appends too: the list itself is not part of the provider's value.
    mutable SEntry* m_pFirst = nullptr;
    mutable SEntry* m_pLast = nullptr;
    // The entry the current walk visits next; shared by nested walks.
    SEntry* m_pWalkNext = nullptr;
    // The innermost walk running, told when a listener destroys the provider.
    SWalk* m_pWalk = nullptr;
    int m_nSwallowed = 0;
    bool m_bEnabled = true;
};

} // namespace Vantry::Core

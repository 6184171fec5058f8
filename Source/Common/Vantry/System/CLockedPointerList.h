#pragma once

#include <vector>

#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/IObjectAdapter.h"

namespace Vantry::System {

// Process-wide list of live adapters (not owned), guarded by its own lock. At module exit
// ReleaseAll detaches every adapter still listed and closes the list; the lock stays
// usable, so adapters that leave the list later (during static destruction) are safe.
class CLockedPointerList
{
public:
    CLockedPointerList();
    // Releases what is still listed, as ReleaseAll.
    ~CLockedPointerList();

    CLockedPointerList(const CLockedPointerList&) = delete;
    CLockedPointerList& operator=(const CLockedPointerList&) = delete;

    // Appends the adapter; nothing once the list is closed.
    void Add(IObjectAdapter* pAdapter);
    // Removes every occurrence of the adapter; nothing once the list is closed.
    void Remove(IObjectAdapter* pAdapter);
    // Calls Detach on every listed adapter, in order, without deleting it, then empties
    // and closes the list. Runs once; later calls do nothing.
    void ReleaseAll();

    bool IsClosed() const;
    int GetCount() const;

private:
    mutable CCriticalSection m_Lock;
    std::vector<IObjectAdapter*> m_Entries;
    bool m_bClosed = false;
};

} // namespace Vantry::System

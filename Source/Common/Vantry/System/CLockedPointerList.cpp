#include "Vantry/System/CLockedPointerList.h"

#include <algorithm>

#include "Vantry/Core/CAutoLock.h"

namespace Vantry::System {

CLockedPointerList::CLockedPointerList() = default;

CLockedPointerList::~CLockedPointerList()
{
    ReleaseAll();
}

void CLockedPointerList::Add(IObjectAdapter* pAdapter)
{
    Core::CAutoLock lock(m_Lock);
    if (!m_bClosed)
        m_Entries.push_back(pAdapter);
}

void CLockedPointerList::Remove(IObjectAdapter* pAdapter)
{
    Core::CAutoLock lock(m_Lock);
    if (!m_bClosed)
        m_Entries.erase(std::remove(m_Entries.begin(), m_Entries.end(), pAdapter), m_Entries.end());
}

void CLockedPointerList::ReleaseAll()
{
    Core::CAutoLock lock(m_Lock);
    if (m_bClosed)
        return;
    m_bClosed = true;
    // Taken out first: an adapter that leaves the list while it detaches (same thread,
    // recursive lock) finds it closed and cannot disturb this walk.
    std::vector<IObjectAdapter*> entries;
    entries.swap(m_Entries);
    for (IObjectAdapter* pAdapter : entries)
        if (pAdapter)
            pAdapter->Detach();
}

bool CLockedPointerList::IsClosed() const
{
    Core::CAutoLock lock(m_Lock);
    return m_bClosed;
}

int CLockedPointerList::GetCount() const
{
    Core::CAutoLock lock(m_Lock);
    return static_cast<int>(m_Entries.size());
}

} // namespace Vantry::System

#include "Vantry/Core/CEventProvider.h"

namespace Vantry::Core {

// One walk of Notify, on the notifying thread's stack; walks nest through pOuter.
struct CEventProvider::SWalk
{
    SWalk* pOuter;
    // Set by the destructor: a listener destroyed the provider during the walk.
    bool bDestroyed;
};

CEventProvider::CEventProvider() = default;

CEventProvider::~CEventProvider()
{
    for (SWalk* pWalk = m_pWalk; pWalk; pWalk = pWalk->pOuter)
        pWalk->bDestroyed = true;
    SEntry* pEntry = m_pFirst;
    while (pEntry) {
        SEntry* pNext = pEntry->pNext;
        delete pEntry;
        pEntry = pNext;
    }
}

void CEventProvider::AddListener(ICommand* pCommand)
{
    Append(pCommand);
}

void CEventProvider::AddListener(ICommand* pCommand) const
{
    Append(pCommand);
}

void CEventProvider::RemoveListener(ICommand*& pCommand, bool destroy)
{
    if (!pCommand)
        return;
    for (SEntry* pEntry = m_pFirst; pEntry; pEntry = pEntry->pNext) {
        if (pEntry->pCommand == pCommand && !pEntry->bRemoved) {
            RemoveEntry(pEntry);
            break;
        }
    }
    if (destroy) {
        delete pCommand;
        pCommand = nullptr;
    }
}

void CEventProvider::RemoveAllListeners(ICommand* pCommand)
{
    SEntry* pEntry = m_pFirst;
    while (pEntry) {
        SEntry* pNext = pEntry->pNext;
        if (pEntry->pCommand == pCommand && !pEntry->bRemoved)
            RemoveEntry(pEntry);
        pEntry = pNext;
    }
}

void CEventProvider::Notify()
{
    if (!m_bEnabled) {
        ++m_nSwallowed;
        return;
    }
    // A nested walk restarts from the first entry and leaves the walk position at the end,
    // which ends the outer walk once the running listener returns.
    SWalk walk{m_pWalk, false};
    m_pWalk = &walk;
    m_pWalkNext = m_pFirst;
    while (m_pWalkNext) {
        SEntry* pEntry = m_pWalkNext;
        m_pWalkNext = pEntry->pNext;
        if (pEntry->bRunning || pEntry->bRemoved)
            continue;
        pEntry->bRunning = true;
        pEntry->pCommand->Execute();
        // A listener that destroyed the provider ends the walk; nothing of it is touched.
        if (walk.bDestroyed)
            return;
        // A running entry is never freed otherwise, so it is still valid here.
        pEntry->bRunning = false;
        if (pEntry->bRemoved)
            Unlink(pEntry);
    }
    m_pWalk = walk.pOuter;
}

bool CEventProvider::EnableNotifications(bool enable)
{
    const bool previous = m_bEnabled;
    m_bEnabled = enable;
    if (enable && !previous)
        m_nSwallowed = 0;
    return previous;
}

bool CEventProvider::AreNotificationsEnabled() const
{
    return m_bEnabled;
}

int CEventProvider::GetSwallowedCount() const
{
    return m_nSwallowed;
}

int CEventProvider::GetListenersCount() const
{
    int count = 0;
    for (const SEntry* pEntry = m_pFirst; pEntry; pEntry = pEntry->pNext)
        if (!pEntry->bRemoved)
            ++count;
    return count;
}

void CEventProvider::Append(ICommand* pCommand) const
{
    SEntry* pEntry = new SEntry{pCommand, m_pLast, nullptr, false, false};
    if (m_pLast)
        m_pLast->pNext = pEntry;
    else
        m_pFirst = pEntry;
    m_pLast = pEntry;
}

void CEventProvider::RemoveEntry(SEntry* pEntry)
{
    // The walk running this entry unlinks it when its command returns.
    if (pEntry->bRunning)
        pEntry->bRemoved = true;
    else
        Unlink(pEntry);
}

void CEventProvider::Unlink(SEntry* pEntry)
{
    if (m_pWalkNext == pEntry)
        m_pWalkNext = pEntry->pNext;
    if (pEntry->pPrevious)
        pEntry->pPrevious->pNext = pEntry->pNext;
    else
        m_pFirst = pEntry->pNext;
    if (pEntry->pNext)
        pEntry->pNext->pPrevious = pEntry->pPrevious;
    else
        m_pLast = pEntry->pPrevious;
    delete pEntry;
}

} // namespace Vantry::Core

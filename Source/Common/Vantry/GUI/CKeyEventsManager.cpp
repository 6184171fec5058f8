/*
 * Dispatches key events to the listeners of each filter that accepts them. Accepts and Notify
 * share Walk, which works on a snapshot; a nested walk leaves cleanup to the outermost one, so a
 * provider in use is not deleted under it.
 */
#include "Vantry/GUI/CKeyEventsManager.h"

#include <utility>
#include <vector>

namespace Vantry::GUI {

namespace {

bool IsLive(const CKeyEventsManager::Provider* pProvider)
{
    return pProvider && pProvider->GetListenersCount() > 0;
}

} // namespace

CKeyEventsManager::~CKeyEventsManager()
{
    for (auto& entry : m_Entries)
        delete entry.second;
}

bool CKeyEventsManager::Accepts(const IKeyEvent& event)
{
    return Walk(event, false);
}

void CKeyEventsManager::Notify(const IKeyEvent& event)
{
    Walk(event, true);
}

// A new provider has no listeners and so counts as dead: subscribe before the next walk ends, or
// the purge may delete it and leave the reference dangling.
Core::TIArgEventProvider<const IKeyEvent&>& CKeyEventsManager::GetEventProvider(IKeyEventFilter* pFilter)
{
    Provider*& pProvider = m_Entries[pFilter];
    if (!pProvider)
        pProvider = new Provider;
    return *pProvider;
}

bool CKeyEventsManager::Walk(const IKeyEvent& event, bool notify)
{
    // Listeners may change the table while they run: the walk goes over a copy, and providers
    // are only destroyed once no walk of this table runs.
    std::vector<std::pair<IKeyEventFilter*, Provider*>> snapshot(m_Entries.begin(), m_Entries.end());
    ++m_nWalks;
    bool accepted = false;
    for (const auto& [pFilter, pProvider] : snapshot)
    {
        // Checked here and not while copying, since an earlier listener in this walk may have
        // removed the last listener of this entry.
        if (!IsLive(pProvider))
        {
            m_bDeadMet = true;
            continue;
        }
        if (pFilter && !pFilter->Accepts(event))
            continue;
        accepted = true;
        if (!notify)
            break;
        pProvider->Notify(event);
    }
    if (--m_nWalks == 0 && m_bDeadMet)
        PurgeDeadEntries();
    return accepted;
}

void CKeyEventsManager::PurgeDeadEntries()
{
    m_bDeadMet = false;
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (IsLive(it->second))
        {
            ++it;
            continue;
        }
        delete it->second;
        it = m_Entries.erase(it);
    }
}

} // namespace Vantry::GUI

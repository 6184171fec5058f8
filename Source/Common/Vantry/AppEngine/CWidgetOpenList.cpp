/*
 * Runs a list of open actions, each an owned command or a nested list, and remembers which have
 * succeeded. Execute and OpenNext pass over the entries marked opened and send the others through
 * Run, which stores the result. An entry that failed stays waiting and is tried again on the next
 * call, until ResetOpened makes all of them wait anew.
 */
#include "Vantry/AppEngine/CWidgetOpenList.h"

namespace Vantry::AppEngine {

CWidgetOpenList::~CWidgetOpenList()
{
    Clear();
}

bool CWidgetOpenList::Run(std::size_t index)
{
    SEntry& entry = m_Entries[index];
    Core::TIReturnCommand<bool>* pCommand = entry.pCommand;
    ISkinWidgetOpenList* pList = entry.pList;
    // The entry may move while its command runs (entries added meanwhile): it is found again
    // by what it holds.
    const bool result = pCommand ? pCommand->Execute() : pList->Execute();
    // The command may have removed entries, so both the range and the identity are checked; if the
    // entry has shifted or gone, the result is returned but not stored.
    if (index < m_Entries.size() && m_Entries[index].pCommand == pCommand && m_Entries[index].pList == pList)
        m_Entries[index].bOpened = result;
    return result;
}

bool CWidgetOpenList::Execute()
{
    if (!m_bOpen)
        return false;
    bool all = true;
    // Walks by index and reads the size on each pass, because a running entry may grow the vector
    // and invalidate iterators.
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].bOpened)
            continue;
        if (!Run(i))
            all = false;
    }
    return all;
}

bool CWidgetOpenList::OpenNext()
{
    if (!m_bOpen)
        return false;
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].bOpened)
            return Run(i);
    return true;
}

void CWidgetOpenList::Add(Core::TIReturnCommand<bool>* pCommand)
{
    if (pCommand)
        m_Entries.push_back(SEntry{pCommand, nullptr, false});
}

void CWidgetOpenList::AddList(ISkinWidgetOpenList* pList)
{
    if (!pList)
        return;
    m_Entries.push_back(SEntry{nullptr, pList, false});
    // A nested list is run at once when this list is open, whereas a command from Add waits for
    // Execute or OpenNext.
    if (m_bOpen)
    {
        const std::size_t index = m_Entries.size() - 1;
        Run(index);
    }
}

void CWidgetOpenList::RemoveList(ISkinWidgetOpenList* pList)
{
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->pList == pList && !it->pCommand)
        {
            m_Entries.erase(it);
            return;
        }
    }
}

void CWidgetOpenList::ResetOpened()
{
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
    {
        m_Entries[i].bOpened = false;
        if (ISkinWidgetOpenList* pList = m_Entries[i].pList)
            pList->ResetOpened();
    }
}

void CWidgetOpenList::SetOpen(bool open)
{
    m_bOpen = open;
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
        if (ISkinWidgetOpenList* pList = m_Entries[i].pList)
            pList->SetOpen(open);
}

void CWidgetOpenList::Clear()
{
    std::vector<SEntry> entries;
    // Emptied before the deletes, so a command's destructor that reaches this list finds no entry
    // pointing to a deleted command.
    entries.swap(m_Entries);
    for (const SEntry& entry : entries)
        delete entry.pCommand;
}

} // namespace Vantry::AppEngine

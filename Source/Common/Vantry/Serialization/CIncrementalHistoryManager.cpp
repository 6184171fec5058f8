#include "Vantry/Serialization/CIncrementalHistoryManager.h"

#include "Vantry/Serialization/ApplicativeContext.h"
#include "Vantry/Serialization/CIncrementalMemDataObject.h"
#include "Vantry/Serialization/ISerializable.h"

#include <iterator>

namespace Vantry::Serialization {

CIncrementalHistoryManager::CIncrementalHistoryManager(ISerializable* pTarget)
    : m_cursor(m_snapshots.end()), m_pTarget(pTarget)
{
    m_context.SetValue(kApplicativeContextKey, kApplicativeContextUndo);
}

CIncrementalHistoryManager::~CIncrementalHistoryManager()
{
    Clear();
}

void CIncrementalHistoryManager::SetMaximumCount(int32_t maximum)
{
    m_maximum = maximum;
}

void CIncrementalHistoryManager::SetIncrementalRestore(bool incremental)
{
    m_incrementalRestore = incremental;
}

bool CIncrementalHistoryManager::CanRedo() const
{
    return HasCursor() && std::next(Snapshots::const_iterator(m_cursor)) != m_snapshots.end();
}

bool CIncrementalHistoryManager::CanUndo() const
{
    return HasCursor() && Snapshots::const_iterator(m_cursor) != m_snapshots.begin();
}

void CIncrementalHistoryManager::Restore(const CIncrementalMemDataObject& from, CIncrementalMemDataObject& to)
{
    if (m_incrementalRestore)
    {
        CIncrementalMemDataObject difference(&m_context);
        if (CIncrementalMemDataObject::DiffSnapshots(from, to, difference))
        {
            m_pTarget->DeSerialize(difference);
            return;
        }
        // The two are no longer neighbours (a detached snapshot): read the whole state.
    }
    m_pTarget->DeSerialize(to);
}

void CIncrementalHistoryManager::Undo()
{
    Step(false);
}

void CIncrementalHistoryManager::Redo()
{
    Step(true);
}

void CIncrementalHistoryManager::Step(bool forward)
{
    const auto canGoOn = [this, forward] { return forward ? CanRedo() : CanUndo(); };
    const auto canGoBack = [this, forward] { return forward ? CanUndo() : CanRedo(); };
    if (!canGoOn() || m_pTarget == nullptr)
        return;
    const bool couldGoBack = canGoBack();
    m_restoring = true;
    const CIncrementalMemDataObject& left = **m_cursor;
    if (forward)
        ++m_cursor;
    else
        --m_cursor;
    Restore(left, **m_cursor);
    // Undo notifies the undo state first, redo the redo state.
    if (!canGoOn())
        (forward ? m_redoStateEvent : m_undoStateEvent).Notify();
    if (!couldGoBack)
        (forward ? m_undoStateEvent : m_redoStateEvent).Notify();
    m_restoring = false;
}

void CIncrementalHistoryManager::PushState()
{
    const bool wasRedo = CanRedo();
    const bool wasUndo = CanUndo();
    if (m_pTarget == nullptr || m_maximum == 0)
        return;

    const CIncrementalMemDataObject* pBase = HasCursor() ? m_cursor->get() : nullptr;
    auto pSnapshot = std::make_unique<CIncrementalMemDataObject>(pBase, false, &m_context);
    pSnapshot->Fill(*m_pTarget);
    if (pSnapshot->IsUnchanged())
        return;

    if (HasCursor())
    {
        while (std::next(m_cursor) != m_snapshots.end())
        {
            m_snapshots.pop_back();
            --m_count;
        }
    }
    m_snapshots.push_back(std::move(pSnapshot));
    m_cursor = std::prev(m_snapshots.end());
    const int32_t old = m_count++;

    // Here old >= 1, so the list holds at least two snapshots and the cursor is not the oldest.
    if (m_maximum > 0 && old >= m_maximum)
    {
        m_snapshots.pop_front();
        --m_count;
        m_snapshots.front()->SetBase(nullptr);
    }

    m_historyChangedEvent.Notify();
    if (!wasUndo && CanUndo())
        m_undoStateEvent.Notify();
    if (wasRedo)
        m_redoStateEvent.Notify();
}

void CIncrementalHistoryManager::UpdateState()
{
    if (m_pTarget == nullptr)
        return;
    if (m_snapshots.empty())
    {
        PushState();
        return;
    }
    // The redo branch must not compare against the rewritten snapshot: the next one becomes
    // complete on its own.
    const auto next = std::next(m_cursor);
    if (next != m_snapshots.end())
        (*next)->SetBase(nullptr);
    CIncrementalMemDataObject& snapshot = **m_cursor;
    snapshot.Clear();
    snapshot.ResetUnchanged();
    snapshot.Fill(*m_pTarget);
}

void CIncrementalHistoryManager::Clear()
{
    const bool wasRedo = CanRedo();
    const bool wasUndo = CanUndo();
    while (!m_snapshots.empty())
    {
        m_snapshots.pop_back();
        --m_count;
    }
    m_cursor = m_snapshots.end();
    if (wasRedo)
        m_redoStateEvent.Notify();
    if (wasUndo)
        m_undoStateEvent.Notify();
}

bool CIncrementalHistoryManager::IsRestoring() const
{
    return m_restoring;
}

Core::IEventProvider& CIncrementalHistoryManager::GetRedoStateChangedEvent()
{
    return m_redoStateEvent;
}

Core::IEventProvider& CIncrementalHistoryManager::GetUndoStateChangedEvent()
{
    return m_undoStateEvent;
}

Core::IEventProvider& CIncrementalHistoryManager::GetHistoryChangedEvent()
{
    return m_historyChangedEvent;
}

const CIncrementalMemDataObject* CIncrementalHistoryManager::GetSnapshot(int32_t index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return std::next(m_snapshots.begin(), index)->get();
}

int32_t CIncrementalHistoryManager::GetCursorIndex() const
{
    return HasCursor() ? static_cast<int32_t>(std::distance(m_snapshots.begin(), Snapshots::const_iterator(m_cursor)))
                       : -1;
}

} // namespace Vantry::Serialization

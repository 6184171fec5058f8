#pragma once

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Serialization/IHistoryManager.h"

#include <cstdint>
#include <list>
#include <memory>

namespace Vantry::Serialization {

class CIncrementalMemDataObject;
class ISerializable;

// Undo history of a target's whole state: a list of snapshots, each built over the one
// before it so that only changed values cost memory, and a cursor on the snapshot that
// matches the target. Snapshots carry the context "ApplicativeContext" = "Undo". With
// incremental restore, undo and redo read only the difference between the snapshot left
// and the snapshot reached. No lock: callers serialise every call.
class CIncrementalHistoryManager : public virtual IHistoryManager
{
public:
    // The target (not owned) may be null: recording, undo and redo then do nothing.
    explicit CIncrementalHistoryManager(ISerializable* pTarget);
    CIncrementalHistoryManager(const CIncrementalHistoryManager&) = delete;
    CIncrementalHistoryManager& operator=(const CIncrementalHistoryManager&) = delete;

    // -1 (or any negative count): no limit; 0: no recording; n: at most n snapshots. A lower
    // maximum drops nothing at once: each later push drops one oldest snapshot.
    void SetMaximumCount(int32_t maximum);
    void SetIncrementalRestore(bool incremental);

    bool CanRedo() const override;
    bool CanUndo() const override;
    void Redo() override;
    void Undo() override;
    void PushState() override;
    void UpdateState() override;
    void Clear() override;
    bool IsRestoring() const override;
    Core::IEventProvider& GetRedoStateChangedEvent() override;
    Core::IEventProvider& GetUndoStateChangedEvent() override;
    ~CIncrementalHistoryManager() override;
    Core::IEventProvider& GetHistoryChangedEvent() override;

    int32_t GetCount() const { return m_count; }
    int32_t GetMaximumCount() const { return m_maximum; }
    // The snapshot at the index, oldest first, or null.
    const CIncrementalMemDataObject* GetSnapshot(int32_t index) const;
    // The cursor's index, or -1 for an empty history.
    int32_t GetCursorIndex() const;

private:
    using Snapshots = std::list<std::unique_ptr<CIncrementalMemDataObject>>;

    bool HasCursor() const { return m_cursor != m_snapshots.end(); }
    // Undo (back) or redo (forward): moves the cursor, restores and notifies.
    void Step(bool forward);
    // Reads to's state into the target, whose state is from's.
    void Restore(const CIncrementalMemDataObject& from, CIncrementalMemDataObject& to);

    Snapshots m_snapshots;
    Snapshots::iterator m_cursor;
    ISerializable* m_pTarget;
    Core::CEventProvider m_undoStateEvent;
    Core::CEventProvider m_redoStateEvent;
    Core::CEventProvider m_historyChangedEvent;
    Containers::CNamedAttributes m_context;
    int32_t m_count = 0;
    int32_t m_maximum = -1;
    bool m_incrementalRestore = false;
    bool m_restoring = false;
};

} // namespace Vantry::Serialization

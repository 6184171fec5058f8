#pragma once

namespace Vantry::Core {
class IEventProvider;
}

namespace Vantry::Serialization {

// Undo and redo history of an object's whole state.
class IHistoryManager
{
public:
    virtual bool CanRedo() const = 0;
    virtual bool CanUndo() const = 0;
    virtual void Redo() = 0;
    virtual void Undo() = 0;
    // Records the target's present state as a new step, unless it equals the current one.
    virtual void PushState() = 0;
    // Rewrites the current step from the target's present state.
    virtual void UpdateState() = 0;
    virtual void Clear() = 0;
    // True while Undo or Redo runs.
    virtual bool IsRestoring() const = 0;
    // Notified when the answer of CanRedo may have changed.
    virtual Core::IEventProvider& GetRedoStateChangedEvent() = 0;
    // Notified when the answer of CanUndo may have changed.
    virtual Core::IEventProvider& GetUndoStateChangedEvent() = 0;
    virtual ~IHistoryManager() = default;
    // Notified after every recorded step.
    virtual Core::IEventProvider& GetHistoryChangedEvent() = 0;
};

} // namespace Vantry::Serialization

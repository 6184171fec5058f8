#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/GUI/DragDropOperation.h"

namespace Vantry::GUI {

// The operation and active flag of a drag source or drop target, each raising its event
// when it changes.
class CDragDropState
{
public:
    bool IsActive() const { return m_bActive; }
    Core::IEventProvider& GetActiveEvent() const { return m_ActiveEvent; }
    DragDropOperation GetOperation() const { return m_Operation; }
    Core::IEventProvider& GetOperationEvent() const { return m_OperationEvent; }

protected:
    void StoreOperation(DragDropOperation operation)
    {
        if (operation == m_Operation)
            return;
        m_Operation = operation;
        m_OperationEvent.Notify();
    }
    void StoreActive(bool active)
    {
        if (active == m_bActive)
            return;
        m_bActive = active;
        m_ActiveEvent.Notify();
    }

private:
    DragDropOperation m_Operation = DragDropOperationNone;
    bool m_bActive = false;
    mutable Core::CEventProvider m_ActiveEvent;
    mutable Core::CEventProvider m_OperationEvent;
};

} // namespace Vantry::GUI

#pragma once

#include "Vantry/Core/CEnable.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/DataModel/Objects/CActionInfo.h"
#include "Vantry/DataModel/Objects/IAction.h"

namespace Vantry::DataModel::Objects {

// The model's action: runs its command on Execute while enabled. A nesting count reports it
// running from the start to the end of the outermost execution, with one running-changed
// event at each end.
class CAction : public virtual IConstActionWrapper
{
public:
    // The command (null: none) is deleted with the action when owned. Enabled, not running,
    // an empty description.
    explicit CAction(Core::ICommand* pCommand = nullptr, bool owned = true);
    CAction(const CAction&) = delete;
    CAction& operator=(const CAction&) = delete;
    ~CAction() override;

    bool IsEnabled() const override;
    Core::IEventProvider& GetEnableChangedEvent() const override;
    bool IsRunning() const override;
    Core::IEventProvider& GetRunningChangedEvent() const override;
    const IConstActionInfo& GetInfo() const override;
    // Fires the enable-changed event on a change only.
    void SetEnabled(bool enabled) override;
    // Nothing while disabled or without a command; else the command runs in this thread.
    void Execute() override;
    // Deletes the command when owned; afterwards Execute does nothing.
    void Disconnect() override;

    // The current command is deleted when owned and not the new one.
    void SetCommand(Core::ICommand* pCommand, bool owned);
    Core::ICommand* GetCommand() { return m_Command.Get(); }
    // The description, for its owner to fill.
    CActionInfo& GetDescription() { return m_Info; }

private:
    CActionInfo m_Info;
    Core::TOwnership<Core::ICommand> m_Command;
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_RunningChangedEvent;
    Core::CEnable m_Enable;
    int m_nRunning = 0;
};

} // namespace Vantry::DataModel::Objects

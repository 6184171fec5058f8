/*
 * Runs a held command on request and counts nested executions, so that the running state and its
 * event follow the outermost one. Enabling is left to a separate enable object, which Execute asks
 * before it touches the count.
 */
#include "Vantry/DataModel/Objects/CAction.h"

namespace Vantry::DataModel::Objects {

CAction::CAction(Core::ICommand* pCommand, bool owned) : m_Command(pCommand, owned ? 1 : 0)
{
}

CAction::~CAction() = default;

bool CAction::IsEnabled() const
{
    return m_Enable.IsEnabled();
}

Core::IEventProvider& CAction::GetEnableChangedEvent() const
{
    return m_Enable.GetEnableChangedEvent();
}

bool CAction::IsRunning() const
{
    return m_nRunning != 0;
}

Core::IEventProvider& CAction::GetRunningChangedEvent() const
{
    return m_RunningChangedEvent;
}

const IConstActionInfo& CAction::GetInfo() const
{
    return m_Info;
}

void CAction::SetEnabled(bool enabled)
{
    m_Enable.SetEnabled(enabled);
}

void CAction::Execute()
{
    Core::ICommand* pCommand = m_Command.Get();
    if (!m_Enable.IsEnabled() || pCommand == nullptr)
        return;
    // A command that executes this action again takes the count from 1 to 2 and back to 1, so
    // neither inner step notifies.
    if (m_nRunning++ == 0)
        m_RunningChangedEvent.Notify();
    pCommand->Execute();
    if (--m_nRunning == 0)
        m_RunningChangedEvent.Notify();
}

void CAction::Disconnect()
{
    m_Command.Reset();
}

void CAction::SetCommand(Core::ICommand* pCommand, bool owned)
{
    m_Command.Reset(pCommand, owned ? 1 : 0);
}

} // namespace Vantry::DataModel::Objects

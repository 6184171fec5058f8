/*
 * Splits a command into arming and running: Execute only sets a flag, and a tick registered with
 * the provider takes the flag and runs the command. AddTick and RemoveTick manage the one tick
 * command between them.
 */
#include "Vantry/System/CTimerCommandAdapter.h"

#include "Vantry/Core/TCommand.h"

namespace Vantry::System {

CTimerCommandAdapter::CTimerCommandAdapter(ITimerProvider* pTimerProvider, Core::ICommand* pCommand, bool owned)
    : m_pTimerProvider(pTimerProvider), m_Command(pCommand, owned ? 1 : 0)
{
    AddTick();
}

CTimerCommandAdapter::~CTimerCommandAdapter()
{
    RemoveTick();
}

void CTimerCommandAdapter::Execute()
{
    m_bArmed.store(true, std::memory_order_release);
}

void CTimerCommandAdapter::SetRefreshTime(int periodMs)
{
    // The old tick goes first, because AddTick overwrites the pointer needed to unregister it. The
    // armed flag is kept, so a run still owed happens at a new tick.
    RemoveTick();
    m_nRefreshTime.store(periodMs, std::memory_order_release);
    AddTick();
}

int CTimerCommandAdapter::GetRefreshTime() const
{
    return m_nRefreshTime.load(std::memory_order_acquire);
}

void CTimerCommandAdapter::OnTimer()
{
    // An arming that races with this tick is seen by the next one at the latest.
    if (!m_bArmed.exchange(false, std::memory_order_acq_rel))
        return;
    // The flag is already cleared here, so a command that arms the adapter again gets another run
    // at a later tick.
    if (Core::ICommand* pCommand = m_Command.Get())
        pCommand->Execute();
}

void CTimerCommandAdapter::AddTick()
{
    if (!m_pTimerProvider)
        return;
    m_pTickCommand = new Core::TCommand<CTimerCommandAdapter>(this, &CTimerCommandAdapter::OnTimer);
    m_pTimerProvider->AddTimer(m_nRefreshTime.load(std::memory_order_acquire), m_pTickCommand);
}

void CTimerCommandAdapter::RemoveTick()
{
    if (!m_pTimerProvider || !m_pTickCommand)
        return;
    // The provider deletes the tick command.
    m_pTimerProvider->RemoveTimer(m_pTickCommand, true);
    m_pTickCommand = nullptr;
}

} // namespace Vantry::System

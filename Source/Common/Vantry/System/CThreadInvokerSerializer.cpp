#include "Vantry/System/CThreadInvokerSerializer.h"

#include <utility>

#include "Vantry/Core/CAutoLock.h"

namespace Vantry::System {

using Core::CAutoLock;
using Core::ICommand;

CThreadInvokerSerializer::CThreadInvokerSerializer(IThreadInvoker* pTarget, ITimerProvider* pTimerProvider,
                                                   int refreshPeriodMs)
    : m_pTimerProvider(pTimerProvider), m_pTarget(pTarget), m_nRefreshPeriod(refreshPeriodMs)
{
}

CThreadInvokerSerializer::~CThreadInvokerSerializer()
{
    // Waits for a posted drain that is running now; later ones do nothing.
    m_Liveness.Kill();
    ClearPending();
}

bool CThreadInvokerSerializer::Invoke(ICommand* pCommand, bool owned)
{
    if (!m_pTarget)
    {
        if (owned)
            delete pCommand;
        return false;
    }
    return m_pTarget->Invoke(pCommand, owned);
}

bool CThreadInvokerSerializer::InvokeAsync(ICommand* pCommand, bool owned)
{
    if (!pCommand)
        return false;
    {
        CAutoLock lock(m_QueueLock);
        if (!m_bAccepting)
        {
            if (owned)
                delete pCommand;
            return false;
        }
        const bool wasEmpty = m_Queue.empty();
        m_Queue.emplace_back(pCommand, owned ? 1 : 0);
        if (!wasEmpty || UsesTimer())
            return true; // a drain is on its way, or the next tick drains
    }
    PostDrain();
    return true;
}

bool CThreadInvokerSerializer::IsInvokerThread() const
{
    return m_pTarget && m_pTarget->IsInvokerThread();
}

void CThreadInvokerSerializer::Execute()
{
    CAutoLock runLock(m_RunLock);
    while (m_bRunning)
    {
        Core::TOwnership<ICommand> post;
        {
            CAutoLock lock(m_QueueLock);
            if (m_Queue.empty())
                break;
            post = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        post.Get()->Execute();
    }
}

void CThreadInvokerSerializer::SetRefreshTime(int periodMs)
{
    CAutoLock runLock(m_RunLock);
    if (periodMs == m_nRefreshPeriod)
        return;
    if (!m_bRunning)
    {
        m_nRefreshPeriod = periodMs;
        return;
    }
    if (UsesTimer())
        m_pTimerProvider->RemoveTimer(this, false);
    m_nRefreshPeriod = periodMs;
    Start();
}

int CThreadInvokerSerializer::GetRefreshTime() const
{
    return m_nRefreshPeriod;
}

void CThreadInvokerSerializer::Start()
{
    CAutoLock runLock(m_RunLock);
    m_bRunning = true;
    if (UsesTimer())
    {
        m_pTimerProvider->AddTimer(m_nRefreshPeriod, this);
        return;
    }
    bool pending = false;
    {
        CAutoLock lock(m_QueueLock);
        pending = !m_Queue.empty();
    }
    if (pending)
        PostDrain();
}

void CThreadInvokerSerializer::Stop()
{
    CAutoLock runLock(m_RunLock);
    m_bRunning = false;
    if (UsesTimer())
        m_pTimerProvider->RemoveTimer(this, false);
}

bool CThreadInvokerSerializer::IsStarted() const
{
    return m_bRunning;
}

void CThreadInvokerSerializer::FlushPending()
{
    {
        CAutoLock lock(m_QueueLock);
        m_bAccepting = false;
    }
    Execute();
    ClearPending();
    CAutoLock lock(m_QueueLock);
    m_bAccepting = true;
}

void CThreadInvokerSerializer::ClearPending()
{
    CAutoLock runLock(m_RunLock);
    std::deque<Core::TOwnership<ICommand>> dropped;
    {
        CAutoLock lock(m_QueueLock);
        dropped.swap(m_Queue);
    }
    // Owned commands are deleted here, outside the queue lock.
}

void CThreadInvokerSerializer::PostDrain()
{
    if (m_pTarget)
        m_pTarget->InvokeAsync(m_Liveness.CreateGuardedCommand(this), true);
}

} // namespace Vantry::System

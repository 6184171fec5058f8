#include "Vantry/System/CThreadInvokerSerializer.h"

#include <utility>

#include "Vantry/Core/CAutoLock.h"

namespace Vantry::System {

using Core::CAutoLock;
using Core::ICommand;

// The drain posted to the target, owned by the target; does nothing once the serializer is gone.
class CThreadInvokerSerializer::CDrainPost : public virtual ICommand
{
public:
    CDrainPost(CLivenessToken::CShare liveness, CThreadInvokerSerializer* pOwner)
        : m_Liveness(std::move(liveness)), m_pOwner(pOwner)
    {
    }

    void Execute() override { m_Liveness.RunIfAlive([this] { m_pOwner->Drain(true); }); }

private:
    CLivenessToken::CShare m_Liveness;
    CThreadInvokerSerializer* m_pOwner;
};

CThreadInvokerSerializer::CThreadInvokerSerializer(IThreadInvoker* pTarget, ITimerProvider* pTimerProvider,
                                                   int refreshPeriodMs)
    : m_pTimerProvider(pTimerProvider), m_pTarget(pTarget), m_nRefreshPeriod(refreshPeriodMs)
{
}

CThreadInvokerSerializer::~CThreadInvokerSerializer()
{
    // Waits for a posted drain that is running now; later ones do nothing.
    m_Liveness.Kill();
    // Waits for a drain of another thread; drains of this thread (a drained command
    // destroys the serializer) hold the lock already.
    m_RunLock.Lock();
    ClearPending();
    // Those drains leave without touching this object: their holds of the lock end here.
    for (SDrainFrame* pFrame = m_pDrainFrame; pFrame; pFrame = pFrame->pOuter)
    {
        pFrame->destroyed = true;
        m_RunLock.Unlock();
    }
    m_RunLock.Unlock();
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
    Drain(false);
}

void CThreadInvokerSerializer::Drain(bool wait)
{
    if (wait)
        m_RunLock.Lock();
    else if (!m_RunLock.TryLock())
        return;
    SDrainFrame frame{false, m_pDrainFrame};
    m_pDrainFrame = &frame;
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
        if (frame.destroyed)
            return; // the command destroyed the serializer, and the run lock with it
    }
    m_pDrainFrame = frame.pOuter;
    m_RunLock.Unlock();
}

void CThreadInvokerSerializer::SetRefreshTime(int periodMs)
{
    {
        CAutoLock runLock(m_RunLock);
        if (periodMs == m_nRefreshPeriod)
            return;
        m_nRefreshPeriod = periodMs;
        if (!m_bRunning)
            return;
    }
    SyncTimer();
    PostDrainIfPending();
}

int CThreadInvokerSerializer::GetRefreshTime() const
{
    return m_nRefreshPeriod;
}

void CThreadInvokerSerializer::Start()
{
    {
        CAutoLock runLock(m_RunLock);
        m_bRunning = true;
    }
    SyncTimer();
    PostDrainIfPending();
}

void CThreadInvokerSerializer::Stop()
{
    {
        CAutoLock runLock(m_RunLock);
        m_bRunning = false;
    }
    SyncTimer();
}

void CThreadInvokerSerializer::SyncTimer()
{
    if (!m_pTimerProvider)
        return;
    for (;;)
    {
        bool remove = false;
        bool add = false;
        int period = 0;
        {
            CAutoLock lock(m_TimerLock);
            if (m_bTimerSyncing)
                return; // that thread sees this change when it checks again
            period = m_nRefreshPeriod;
            add = m_bRunning && period != 0;
            if (add == m_bTimerAdded && (!add || period == m_nTimerPeriod))
                return;
            remove = m_bTimerAdded;
            m_bTimerSyncing = true;
        }
        if (remove)
            m_pTimerProvider->RemoveTimer(this, false);
        if (add)
            m_pTimerProvider->AddTimer(period, this);
        CAutoLock lock(m_TimerLock);
        m_bTimerAdded = add;
        m_nTimerPeriod = period;
        m_bTimerSyncing = false;
    }
}

void CThreadInvokerSerializer::PostDrainIfPending()
{
    if (!m_bRunning || UsesTimer())
        return;
    bool pending = false;
    {
        CAutoLock lock(m_QueueLock);
        pending = !m_Queue.empty();
    }
    if (pending)
        PostDrain();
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
    Drain(true);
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
        m_pTarget->InvokeAsync(new CDrainPost(m_Liveness.GetShare(), this), true);
}

} // namespace Vantry::System

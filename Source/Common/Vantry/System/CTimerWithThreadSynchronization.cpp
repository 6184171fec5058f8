#include "Vantry/System/CTimerWithThreadSynchronization.h"

#include <utility>

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/System/CCriticalSection.h"

namespace Vantry::System {

using Core::CAutoLock;
using Core::ICommand;

// The source's timer command of one real timer.
class CTimerWithThreadSynchronization::CThreadSyncCommandAdapter : public virtual ICommand
{
public:
    CThreadSyncCommandAdapter(ICommand* pCommand, CTimerWithThreadSynchronization* pOwner, uint64_t generation)
        : m_pCommand(pCommand), m_pOwner(pOwner), m_nGeneration(generation)
    {
    }

    CThreadSyncCommandAdapter(const CThreadSyncCommandAdapter&) = delete;
    CThreadSyncCommandAdapter& operator=(const CThreadSyncCommandAdapter&) = delete;

    // The tick, on the source's thread.
    void Execute() override
    {
        {
            CAutoLock lock(m_Lock);
            if (!m_bDelivered && m_nSkipped < kMaxSkippedTicks)
            {
                ++m_nSkipped;
                return;
            }
            m_bDelivered = false;
        }
        m_nSkipped = 0;
        m_pOwner->Post(this);
    }

    // On the target's thread, before the command runs: the next tick may post again.
    void SetDelivered()
    {
        CAutoLock lock(m_Lock);
        m_bDelivered = true;
    }

    ICommand* GetCommand() const { return m_pCommand; }
    uint64_t GetGeneration() const { return m_nGeneration; }

private:
    ICommand* m_pCommand;
    CTimerWithThreadSynchronization* m_pOwner;
    const uint64_t m_nGeneration;
    bool m_bDelivered = true;
    CCriticalSection m_Lock;
    // Used by the source's thread alone.
    int m_nSkipped = 0;
};

// One delivery, owned by the target.
class CTimerWithThreadSynchronization::CDeliveryPost : public virtual ICommand
{
public:
    CDeliveryPost(CLivenessToken::CShare liveness, CTimerWithThreadSynchronization* pOwner,
        CThreadSyncCommandAdapter* pAdapter)
        : m_Liveness(std::move(liveness)), m_pOwner(pOwner), m_pCommand(pAdapter->GetCommand()),
          m_nGeneration(pAdapter->GetGeneration())
    {
    }

    void Execute() override
    {
        m_Liveness.RunIfAlive([this] { m_pOwner->Deliver(m_pCommand, m_nGeneration); });
    }

private:
    CLivenessToken::CShare m_Liveness;
    CTimerWithThreadSynchronization* m_pOwner;
    // Looked up, never touched: the command's timer may be gone.
    ICommand* m_pCommand;
    uint64_t m_nGeneration;
};

CTimerWithThreadSynchronization::CTimerWithThreadSynchronization(ITimerProvider* pSource, IThreadInvoker* pTarget)
    : m_pSource(pSource), m_pTarget(pTarget)
{
}

CTimerWithThreadSynchronization::~CTimerWithThreadSynchronization()
{
    // Waits for a delivery running on another thread; later ones do nothing.
    m_Liveness.Kill();
    std::unordered_map<ICommand*, CThreadSyncCommandAdapter*> adapters;
    adapters.swap(m_Adapters);
    for (auto& [pCommand, pAdapter] : adapters)
    {
        // The source waits for a running tick before it deletes the adapter.
        if (m_pSource)
            m_pSource->RemoveTimer(pAdapter, true);
        else
            delete pAdapter;
    }
}

void CTimerWithThreadSynchronization::AddTimer(int periodMs, ICommand* pCommand)
{
    if (!pCommand)
        return;
    CThreadSyncCommandAdapter*& pAdapter = m_Adapters[pCommand];
    if (!pAdapter)
        pAdapter = new CThreadSyncCommandAdapter(pCommand, this, m_nNextGeneration++);
    if (m_pSource)
        m_pSource->AddTimer(periodMs, pAdapter);
}

void CTimerWithThreadSynchronization::RemoveTimer(ICommand* pCommand, bool destroy)
{
    auto found = m_Adapters.find(pCommand);
    if (found != m_Adapters.end())
    {
        CThreadSyncCommandAdapter* pAdapter = found->second;
        m_Adapters.erase(found);
        if (m_pSource)
            m_pSource->RemoveTimer(pAdapter, true);
        else
            delete pAdapter;
    }
    if (destroy && pCommand)
        delete pCommand;
}

void CTimerWithThreadSynchronization::Post(CThreadSyncCommandAdapter* pAdapter)
{
    if (m_pTarget)
        m_pTarget->InvokeAsync(new CDeliveryPost(m_Liveness.GetShare(), this, pAdapter), true);
}

void CTimerWithThreadSynchronization::Deliver(ICommand* pCommand, uint64_t generation)
{
    auto found = m_Adapters.find(pCommand);
    if (found == m_Adapters.end() || found->second->GetGeneration() != generation)
        return; // the timer was removed after this post
    found->second->SetDelivered();
    // Nothing of this object is touched after the command: it may remove its timer or
    // destroy the synchronizer.
    pCommand->Execute();
}

} // namespace Vantry::System

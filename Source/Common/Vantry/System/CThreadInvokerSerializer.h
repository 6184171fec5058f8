#pragma once

#include <atomic>
#include <deque>

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IRefreshTime.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CLivenessToken.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/ITimerProvider.h"

namespace Vantry::System {

// Decorates an invoker: synchronous calls go straight to the target; posts are queued and
// one drain runs every queued post in order. Drains come from a timer of the timer
// provider every refresh period when there is one and the period is not 0, otherwise
// from one drain posted to the target when the queue goes from empty to non-empty.
// Posted drains hold a liveness token, so that one still queued on the target when the
// serializer is destroyed does nothing. The owner stops the serializer before destroying it;
// a drained command may do both.
// The timer provider is never called under the run lock: a provider's RemoveTimer waits
// for a running tick, and the tick drains.
class CThreadInvokerSerializer : public virtual IThreadInvoker,
                                 public virtual Core::ICommand,
                                 public virtual Core::IRefreshTime
{
public:
    // Stopped and accepting, with an empty queue.
    CThreadInvokerSerializer(IThreadInvoker* pTarget, ITimerProvider* pTimerProvider, int refreshPeriodMs);

    CThreadInvokerSerializer(const CThreadInvokerSerializer&) = delete;
    CThreadInvokerSerializer& operator=(const CThreadInvokerSerializer&) = delete;

    // Straight to the target's Invoke, running or not.
    bool Invoke(Core::ICommand* pCommand, bool owned) override;
    // Queues the post; false (an owned command deleted) while not accepting.
    bool InvokeAsync(Core::ICommand* pCommand, bool owned) override;
    bool IsInvokerThread() const override;
    // Drops whatever is still queued.
    ~CThreadInvokerSerializer() override;
    // The timer's tick: drains as below, unless another drain (or Start, Stop, ClearPending)
    // holds the run lock; a drain runs the posts made meanwhile, and the next tick runs the
    // rest.
    void Execute() override;
    void SetRefreshTime(int periodMs) override;
    int GetRefreshTime() const override;

    void Start();
    void Stop();
    bool IsStarted() const;
    // Refuses posts, drains (runs everything queued when running), drops the rest, and
    // accepts again.
    void FlushPending();
    // Drops every queued post unrun; owned commands are deleted.
    void ClearPending();

private:
    class CDrainPost;
    // One drain on the stack of the thread holding the run lock.
    struct SDrainFrame
    {
        bool destroyed = false;
        SDrainFrame* pOuter = nullptr;
    };

    bool UsesTimer() const { return m_nRefreshPeriod != 0 && m_pTimerProvider; }
    // Runs the queued posts in order while running, posts made meanwhile included. Without
    // wait it gives up at once when the run lock is held by another thread.
    void Drain(bool wait);
    // Registers or removes the timer so that it matches the running state and the period.
    void SyncTimer();
    // Posts a drain when the queue is not empty and no timer drains it.
    void PostDrainIfPending();
    void PostDrain();

    std::deque<Core::TOwnership<Core::ICommand>> m_Queue;
    ITimerProvider* m_pTimerProvider;
    IThreadInvoker* m_pTarget;
    CCriticalSection m_QueueLock;
    // Serializes drains, Start, Stop and the running flag; taken before the queue lock.
    CCriticalSection m_RunLock;
    std::atomic<int> m_nRefreshPeriod;
    std::atomic<bool> m_bRunning{false};
    bool m_bAccepting = true;
    CLivenessToken m_Liveness;
    // The innermost running drain; under the run lock.
    SDrainFrame* m_pDrainFrame = nullptr;
    // Guards the timer's registration state; never held while the provider is called.
    CCriticalSection m_TimerLock;
    bool m_bTimerAdded = false;
    int m_nTimerPeriod = 0;
    // A thread is calling the provider; it checks the state again when done.
    bool m_bTimerSyncing = false;
};

} // namespace Vantry::System

#include "Vantry/System/CMessageLoop.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <string>
#include <utility>

#include "Vantry/Core/CAutoLock.h"

namespace Vantry::System {

using Core::CAutoLock;
using Core::ICommand;

namespace {

class CNameThreadCommand : public virtual ICommand
{
public:
    explicit CNameThreadCommand(const char* pName) : m_Name(pName != nullptr ? pName : "") {}
    void Execute() override { SetCurrentThreadName(m_Name.c_str()); }

private:
    std::string m_Name;
};

} // namespace

void CMessageLoop::SetThreadName(const char* pName)
{
    InvokeAsync(new CNameThreadCommand(pName), true);
}

CMessageLoop::CMessageLoop()
    : m_Thread(new CLoopBody(this), true, false), m_TimerSerializer(this, true)
{
}

CMessageLoop::~CMessageLoop()
{
    const bool onLoopThread = IsInvokerThread();
    if (m_bLooping.load(std::memory_order_acquire))
    {
        m_bRunning.store(false, std::memory_order_release);
        m_WakeEvent.Set();
    }
    if (onLoopThread)
    {
        // The loop body sees the flag when the running command returns and leaves
        // without touching this object; nobody joins the thread.
        if (m_pDestroyed)
            *m_pDestroyed = true;
        pthread_detach(pthread_self());
    }
    else if (m_bJoinPending.exchange(false, std::memory_order_acq_rel))
    {
        CThread::JoinThread(m_LoopThreadHandle);
    }

    std::deque<SQueuedCommand> dropped;
    {
        CAutoLock lock(m_QueueLock);
        dropped.swap(m_Queue);
    }
    Release(dropped);

    std::unordered_map<ICommand*, TimerEntryPtr> timers;
    {
        CAutoLock lock(m_TimerLock);
        timers.swap(m_Timers);
        m_DueList.clear();
    }
    for (auto& [pCommand, pEntry] : timers)
    {
        // Waits for a running tick (on the loop thread the lock is already ours).
        CAutoLock entryLock(pEntry->lock);
    }
}

bool CMessageLoop::Invoke(ICommand* pCommand, bool owned)
{
    if (!pCommand)
        return false;
    if (IsInvokerThread())
    {
        pCommand->Execute();
        if (owned)
            delete pCommand;
        return true;
    }

    SSyncCall call;
    {
        CAutoLock lock(m_QueueLock);
        if (m_bStarted && !m_bRunning.load(std::memory_order_acquire))
        {
            if (owned)
                delete pCommand;
            return false;
        }
        m_Queue.push_front(SQueuedCommand{Core::TOwnership<ICommand>(pCommand, owned ? 1 : 0), &call});
        // Woken under the queue lock: a destructor that releases this call cannot free the
        // loop before the lock is ours no more, and nothing of the loop is touched after.
        m_WakeEvent.Set();
    }
    call.done.Wait(-1);
    return call.ran;
}

bool CMessageLoop::InvokeAsync(ICommand* pCommand, bool owned)
{
    if (!pCommand)
        return false;
    {
        CAutoLock lock(m_QueueLock);
        m_Queue.push_back(SQueuedCommand{Core::TOwnership<ICommand>(pCommand, owned ? 1 : 0), nullptr});
        m_WakeEvent.Set();
    }
    return true;
}

bool CMessageLoop::IsInvokerThread() const
{
    // A joined thread's id may be reused by another thread: only a looping thread counts.
    return m_bLooping.load(std::memory_order_acquire) && m_Thread.IsCurrentThread();
}

void CMessageLoop::AddTimer(int periodMs, ICommand* pCommand)
{
    if (!pCommand)
        return;
    {
        CAutoLock lock(m_TimerLock);
        const uint64_t now = CPreciseCPUWatch::GetTicks();
        auto found = m_Timers.find(pCommand);
        if (found != m_Timers.end())
        {
            // Period and stopwatch change only under the timer lock, so a running tick
            // of this timer needs no waiting for.
            STimerEntry& entry = *found->second;
            entry.periodTicks = entry.watch.MillisecondsToTicks(periodMs);
            entry.watch.Start(now);
            RemoveFromDueList(&entry);
        }
        else
        {
            auto pEntry = std::make_shared<STimerEntry>();
            pEntry->periodTicks = pEntry->watch.MillisecondsToTicks(periodMs);
            pEntry->pCommand = pCommand;
            pEntry->watch.Start(now);
            m_Timers.emplace(pCommand, std::move(pEntry));
        }
    }
    m_WakeEvent.Set();
}

void CMessageLoop::RemoveTimer(ICommand* pCommand, bool destroy)
{
    TimerEntryPtr pEntry;
    {
        CAutoLock lock(m_TimerLock);
        auto found = m_Timers.find(pCommand);
        if (found != m_Timers.end())
        {
            pEntry = std::move(found->second);
            pEntry->removed.store(true, std::memory_order_release);
            m_Timers.erase(found);
            RemoveFromDueList(pEntry.get());
        }
    }
    if (pEntry)
    {
        // Waits for a running tick, without the timer lock, so that the running command
        // can still add or remove timers. On the loop thread the running tick keeps its
        // own reference: the entry goes when that tick has returned.
        CAutoLock entryLock(pEntry->lock);
    }
    pEntry.reset();
    if (destroy && pCommand)
        delete pCommand;
}

bool CMessageLoop::Start()
{
    {
        CAutoLock lock(m_QueueLock);
        if (m_bRunning.load(std::memory_order_acquire) || m_bLooping.load(std::memory_order_acquire))
            return false;
        m_bRunning.store(true, std::memory_order_release);
        m_bStarted = true;
    }
    // A thread that was stopped from inside has left its loop but is not joined yet.
    if (m_bJoinPending.exchange(false, std::memory_order_acq_rel))
        CThread::JoinThread(m_LoopThreadHandle);

    // The looping event is reset here rather than when a thread ends, so that a loop
    // stopped by its first command cannot leave Start waiting. The wake event makes the
    // new thread look at the queue and the timers at once: after a restart its first
    // wait would otherwise be without limit.
    m_LoopingEvent.Reset();
    m_WakeEvent.Set();
    if (m_Thread.Start(-1.0f) != 0)
    {
        std::deque<SQueuedCommand> released;
        {
            CAutoLock lock(m_QueueLock);
            m_bRunning.store(false, std::memory_order_release);
            released = TakeSynchronousCalls();
        }
        Release(released);
        return false;
    }
    m_bJoinPending.store(true, std::memory_order_release);
    m_LoopingEvent.Wait(-1);
    return true;
}

void CMessageLoop::Stop()
{
    if (!m_bLooping.load(std::memory_order_acquire))
        return;
    std::deque<SQueuedCommand> released;
    {
        CAutoLock lock(m_QueueLock);
        m_bRunning.store(false, std::memory_order_release);
        released = TakeSynchronousCalls();
    }
    Release(released);
    m_WakeEvent.Set();
    if (!IsInvokerThread() && m_bJoinPending.exchange(false, std::memory_order_acq_rel))
        CThread::JoinThread(m_LoopThreadHandle);
}

bool CMessageLoop::IsRunning() const
{
    return m_bLooping.load(std::memory_order_acquire);
}

size_t CMessageLoop::GetQueuedCommandsCount() const
{
    CAutoLock lock(m_QueueLock);
    return m_Queue.size();
}

void CMessageLoop::Loop()
{
    bool destroyed = false;
    m_pDestroyed = &destroyed;
    m_LoopThreadHandle = CThread::GetCurrentThreadHandle();
    m_bLooping.store(true, std::memory_order_release);
    m_LoopingEvent.Set();
    m_nNextWaitNs = -1;

    for (;;)
    {
        m_WakeEvent.WaitNanoseconds(m_nNextWaitNs);
        m_nWakeUps.fetch_add(1, std::memory_order_relaxed);

        // One queued command, then one due timer, while either is found.
        bool found = true;
        while (found)
        {
            if (!m_bRunning.load(std::memory_order_acquire))
                break;
            found = false;

            SQueuedCommand queued;
            bool haveCommand = false;
            {
                CAutoLock lock(m_QueueLock);
                if (!m_Queue.empty())
                {
                    queued = std::move(m_Queue.front());
                    m_Queue.pop_front();
                    haveCommand = true;
                }
            }
            if (haveCommand)
            {
                found = true;
                queued.command.Get()->Execute();
                // An owned command is gone before its synchronous caller goes on.
                queued.command.Reset();
                if (queued.pCaller)
                {
                    queued.pCaller->ran = true;
                    queued.pCaller->done.Set();
                }
                if (destroyed)
                    return;
            }

            TimerEntryPtr pEntry;
            {
                CAutoLock lock(m_TimerLock);
                if (!m_DueList.empty())
                {
                    pEntry = std::move(m_DueList.front());
                    m_DueList.pop_front();
                    // The next period runs from this moment: a late tick shifts the following ones.
                    pEntry->watch.Start(CPreciseCPUWatch::GetTicks());
                }
            }
            if (pEntry)
            {
                found = true;
                // A RemoveTimer from another thread marks the entry before it takes the
                // entry lock: either it waits for this tick, or the tick does not run.
                pEntry->lock.Lock();
                if (!pEntry->removed.load(std::memory_order_acquire))
                    pEntry->pCommand->Execute();
                pEntry->lock.Unlock();
                pEntry.reset();
                if (destroyed)
                    return;
            }
        }

        if (!m_bRunning.load(std::memory_order_acquire))
            break;
        m_nNextWaitNs = ComputeNextWait();
    }

    m_pDestroyed = nullptr;
    m_bLooping.store(false, std::memory_order_release);
}

long long CMessageLoop::ComputeNextWait()
{
    CAutoLock lock(m_TimerLock);
    if (m_Timers.empty())
        return -1;

    // Read under the timer lock, so that no timer added after this moment is measured
    // against an earlier one.
    const uint64_t now = CPreciseCPUWatch::GetTicks();
    uint64_t nearest = UINT64_MAX;
    for (auto& [pCommand, pEntry] : m_Timers)
    {
        STimerEntry& entry = *pEntry;
        if (!entry.watch.IsRunning())
            continue; // already due, not run yet
        const uint64_t elapsed = entry.watch.GetElapsedTicks(now);
        uint64_t remaining = 0;
        if (elapsed >= entry.periodTicks)
        {
            entry.watch.Reset(now);
            m_DueList.push_back(pEntry);
        }
        else
        {
            remaining = entry.periodTicks - elapsed;
        }
        nearest = std::min(nearest, remaining);
    }

    if (!m_DueList.empty() || nearest == UINT64_MAX)
        return 0;
    // The loop sleeps until the deadline however near it is, rounded up so that it never
    // wakes before the timer is due.
    const double ns = std::ceil(m_Timers.begin()->second->watch.TicksToNanoseconds(nearest));
    constexpr double kLongest = 1e18;
    return ns > kLongest ? static_cast<long long>(kLongest) : static_cast<long long>(ns);
}

void CMessageLoop::RemoveFromDueList(const STimerEntry* pEntry)
{
    auto found = std::find_if(m_DueList.begin(), m_DueList.end(),
                              [pEntry](const TimerEntryPtr& pDue) { return pDue.get() == pEntry; });
    if (found != m_DueList.end())
        m_DueList.erase(found);
}

std::deque<CMessageLoop::SQueuedCommand> CMessageLoop::TakeSynchronousCalls()
{
    std::deque<SQueuedCommand> taken;
    for (auto it = m_Queue.begin(); it != m_Queue.end();)
    {
        if (it->pCaller)
        {
            taken.push_back(std::move(*it));
            it = m_Queue.erase(it);
        }
        else
        {
            ++it;
        }
    }
    return taken;
}

void CMessageLoop::Release(std::deque<SQueuedCommand>& commands)
{
    for (SQueuedCommand& queued : commands)
    {
        queued.command.Reset(); // an owned command is deleted unrun
        if (queued.pCaller)
        {
            queued.pCaller->ran = false;
            queued.pCaller->done.Set();
        }
    }
    commands.clear();
}

} // namespace Vantry::System

#include "Vantry/System/CWorkerThreadsPool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/System/CCommandThread.h"
#include "Vantry/System/CWaitableEvent.h"

namespace Vantry::System {

using Core::CAutoLock;
using Core::ICommand;

// The registered tasks; workers read it under the list lock.
struct CWorkerThreadsPool::STaskList
{
    explicit STaskList(int capacity) : nCapacity(capacity), pTasks(new CWorkerTask*[static_cast<size_t>(capacity)]) {}

    int nCapacity;
    int nCount = 0;
    std::unique_ptr<CWorkerTask*[]> pTasks;
};

// One worker: a thread running the worker loop until its running flag is cleared.
class CWorkerThreadsPool::CPoolWorkerThread : public virtual ICommand
{
public:
    explicit CPoolWorkerThread(CWorkerThreadsPool* pPool) : m_Thread(this, false, false), m_pPool(pPool) {}

    // Joins the thread; the pool has cleared the flag and woken it.
    ~CPoolWorkerThread() override { m_Thread.Join(-1); }

    CPoolWorkerThread(const CPoolWorkerThread&) = delete;
    CPoolWorkerThread& operator=(const CPoolWorkerThread&) = delete;

    int Start(float priority) { return m_Thread.Start(priority); }
    void Stop() { m_bRunning.store(false, std::memory_order_release); }

    // The worker loop.
    void Execute() override
    {
        SetCurrentThreadName("vantry worker");
        for (;;)
        {
            m_pPool->TakeWakeUnit();
            if (!m_bRunning.load(std::memory_order_acquire))
                return;
            m_pPool->RunNextPendingTask();
        }
    }

private:
    CCommandThread m_Thread;
    CWorkerThreadsPool* m_pPool;
    std::atomic<bool> m_bRunning{true};
};

class CWorkerThreadsPool::CWorkerTask : public virtual IPoolWorkerTask, public virtual ICommand
{
    friend class CWorkerThreadsPool;

public:
    CWorkerTask(CWorkerThreadsPool* pPool, ICommand* pCommand, bool owned)
        : m_pPool(pPool), m_Command(pCommand, owned ? 1 : 0)
    {
    }

    CWorkerTask(const CWorkerTask&) = delete;
    CWorkerTask& operator=(const CWorkerTask&) = delete;

    void Schedule() override
    {
        // One run is owed however often this is called before it starts; a run marked
        // without a wake-up gets its wake-up now.
        if (m_nPending.exchange(kPendingWoken, std::memory_order_acq_rel) == kPendingWoken)
            return;
        if (m_pPool)
        {
            m_pPool->m_nWakeRequests.fetch_add(1, std::memory_order_relaxed);
            m_pPool->PostWakeUnits(1);
        }
    }

    void MarkPending() override
    {
        int32_t expected = kNotPending;
        m_nPending.compare_exchange_strong(expected, kPendingQuiet, std::memory_order_acq_rel);
    }

    ~CWorkerTask() override { Unregister(); }

    bool RunIfPending() override
    {
        // A worker still running the previous run holds the task lock: the run owed stays
        // pending and that worker's pool takes it afterwards.
        if (!m_TaskLock.TryLock())
            return false;
        bool ran = false;
        if (m_nPending.exchange(kNotPending, std::memory_order_acq_rel) != kNotPending)
        {
            Run();
            ran = true;
        }
        UnlockAfterRun();
        return ran;
    }

    virtual void Run()
    {
        if (ICommand* pCommand = m_Command.Get())
            pCommand->Execute();
    }

    void Execute() override { Run(); }

protected:
    // Leaves the pool once, waiting for a worker's run of this task; the derived task calls
    // it first so that no run reaches its members while they go.
    void Unregister()
    {
        if (m_bUnregistered)
            return;
        m_bUnregistered = true;
        if (m_pPool)
            m_pPool->Unregister(this);
        m_Command.Reset();
    }

private:
    // A run owed with a wake-up posted for it, or marked quietly.
    static constexpr int32_t kNotPending = 0;
    static constexpr int32_t kPendingWoken = 1;
    static constexpr int32_t kPendingQuiet = 2;

    // Workers take only runs that a wake-up was posted for: a worker that took a run marked
    // quietly would use up the wake-up of another task's run, which would then wait for good.
    bool IsPending() const { return m_nPending.load(std::memory_order_acquire) == kPendingWoken; }
    bool TakePending()
    {
        int32_t expected = kPendingWoken;
        return m_nPending.compare_exchange_strong(expected, kNotPending, std::memory_order_acq_rel);
    }

    // Lets the task lock go; the task may be deleted from then on.
    void UnlockAfterRun()
    {
        CWorkerThreadsPool* pPool = m_pPool;
        m_TaskLock.Unlock();
        if (pPool)
            pPool->WakeForPassedOverTask();
    }

    CWorkerThreadsPool* m_pPool;
    int m_nIndex = -1;
    std::atomic<int32_t> m_nPending{0};
    Core::TOwnership<ICommand> m_Command;
    CCriticalSection m_TaskLock;
    bool m_bUnregistered = false;
};

class CWorkerThreadsPool::CWaitableWorkerTask : public virtual IWaitablePoolWorkerTask, public CWorkerTask
{
public:
    CWaitableWorkerTask(CWorkerThreadsPool* pPool, ICommand* pCommand, bool owned)
        : CWorkerTask(pPool, pCommand, owned)
    {
    }

    ~CWaitableWorkerTask() override { Unregister(); }

    void Run() override
    {
        CWorkerTask::Run();
        m_Done.Set();
    }

    void Wait() override { m_Done.Wait(-1); }

private:
    CWaitableEvent m_Done{false};
};

CWorkerThreadsPool::CWorkerThreadsPool(int maxThreads, float priority)
    : m_nMaxThreads(maxThreads < 0 ? std::max(1, CThread::GetLogicalCPUCount()) : maxThreads),
      m_fPriority(priority)
{
    sem_init(&m_WakeUnits, 0, 0);
    m_Threads.reserve(static_cast<size_t>(m_nMaxThreads));
}

CWorkerThreadsPool::~CWorkerThreadsPool()
{
    {
        CAutoLock registrationLock(m_RegistrationLock);
        StopThreads();
        if (m_pTaskList)
        {
            for (int i = 0; i < m_pTaskList->nCount; ++i)
            {
                m_pTaskList->pTasks[i]->m_pPool = nullptr;
                m_pTaskList->pTasks[i]->m_nIndex = -1;
            }
        }
    }
    delete m_pTaskList;
    sem_destroy(&m_WakeUnits);
}

template <class TTask>
TTask* CWorkerThreadsPool::MakeTask(ICommand* pCommand, bool owned)
{
    if (!pCommand)
        return nullptr;
    auto* pTask = new TTask(this, pCommand, owned);
    Register(pTask);
    return pTask;
}

IPoolWorkerTask* CWorkerThreadsPool::AddTask(ICommand* pCommand, bool owned)
{
    return MakeTask<CWorkerTask>(pCommand, owned);
}

IWaitablePoolWorkerTask* CWorkerThreadsPool::AddWaitableTask(ICommand* pCommand, bool owned)
{
    return MakeTask<CWaitableWorkerTask>(pCommand, owned);
}

int CWorkerThreadsPool::GetThreadsCount() const
{
    CAutoLock registrationLock(m_RegistrationLock);
    return static_cast<int>(m_Threads.size());
}

void CWorkerThreadsPool::Register(CWorkerTask* pTask)
{
    STaskList* pReplaced = nullptr;
    {
        CAutoLock registrationLock(m_RegistrationLock);
        const int count = m_pTaskList ? m_pTaskList->nCount : 0;
        pTask->m_nIndex = count;
        if (m_pTaskList && count < m_pTaskList->nCapacity)
        {
            CAutoLock listLock(m_ListLock);
            m_pTaskList->pTasks[count] = pTask;
            ++m_pTaskList->nCount;
        }
        else
        {
            // Workers always see a whole array: the new one is published complete.
            auto* pList = new STaskList(2 * count + 2);
            if (m_pTaskList)
                std::copy(m_pTaskList->pTasks.get(), m_pTaskList->pTasks.get() + count, pList->pTasks.get());
            pList->pTasks[count] = pTask;
            pList->nCount = count + 1;
            CAutoLock listLock(m_ListLock);
            pReplaced = m_pTaskList;
            m_pTaskList = pList;
        }

        const int tasks = count + 1;
        if (static_cast<int>(m_Threads.size()) < tasks && tasks <= m_nMaxThreads)
        {
            // Kept also when a scheduling call fails: the thread may be running.
            auto pThread = std::make_unique<CPoolWorkerThread>(this);
            pThread->Start(m_fPriority);
            m_Threads.push_back(std::move(pThread));
        }
    }
    delete pReplaced;
}

void CWorkerThreadsPool::Unregister(CWorkerTask* pTask)
{
    STaskList* pDetached = nullptr;
    {
        CAutoLock registrationLock(m_RegistrationLock);
        {
            CAutoLock listLock(m_ListLock);
            const int index = pTask->m_nIndex;
            if (m_pTaskList && index >= 0 && index < m_pTaskList->nCount && m_pTaskList->pTasks[index] == pTask)
            {
                if (m_pTaskList->nCount > 1)
                {
                    for (int i = index + 1; i < m_pTaskList->nCount; ++i)
                    {
                        m_pTaskList->pTasks[i - 1] = m_pTaskList->pTasks[i];
                        --m_pTaskList->pTasks[i - 1]->m_nIndex;
                    }
                    --m_pTaskList->nCount;
                }
                else
                {
                    pDetached = m_pTaskList;
                    m_pTaskList = nullptr;
                }
            }
            pTask->m_nIndex = -1;
        }
        {
            // Waits until a worker that runs this task has finished.
            CAutoLock taskLock(pTask->m_TaskLock);
        }
        if (!m_pTaskList)
            StopThreads();
    }
    delete pDetached;
}

void CWorkerThreadsPool::StopThreads()
{
    if (m_Threads.empty())
        return;
    for (auto& pThread : m_Threads)
        pThread->Stop();
    PostWakeUnits(static_cast<int>(m_Threads.size()));
    m_Threads.clear();
}

void CWorkerThreadsPool::PostWakeUnits(int count)
{
    // Without workers nobody takes the units: the count would only grow.
    if (m_nMaxThreads <= 0)
        return;
    for (int i = 0; i < count; ++i)
        sem_post(&m_WakeUnits);
}

void CWorkerThreadsPool::TakeWakeUnit()
{
    while (sem_wait(&m_WakeUnits) != 0 && errno == EINTR)
    {
    }
}

void CWorkerThreadsPool::RunNextPendingTask()
{
    CWorkerTask* pFound = nullptr;
    // This scan took one wake-up; it owes back at most one, so wake-ups never multiply.
    bool passedOver = false;
    m_ListLock.Lock();
    if (m_pTaskList)
    {
        const int count = m_pTaskList->nCount;
        for (int probe = 0; probe < count && !pFound; ++probe)
        {
            m_nCursor = m_nCursor + 1 >= count ? 0 : m_nCursor + 1;
            CWorkerTask* pTask = m_pTaskList->pTasks[m_nCursor];
            if (!pTask->IsPending())
                continue;
            // Never waits for a task lock under the list lock: a task that runs elsewhere
            // (a long RunIfPending, say) stays pending. The pass-over is counted before the
            // second try, so a holder still holding the lock then sees it once it lets go.
            if (!pTask->m_TaskLock.TryLock())
            {
                if (!passedOver)
                {
                    passedOver = true;
                    m_nPassedOver.fetch_add(1);
                }
                if (!pTask->m_TaskLock.TryLock())
                    continue;
            }
            // The task lock is taken before the list lock goes, so a deletion of the task
            // waits for this run.
            if (pTask->TakePending())
            {
                pFound = pTask;
            }
            else
            {
                // Its run was taken elsewhere. A worker may have passed over it while this
                // scan held its lock, after a new Schedule: that worker's wake-up is owed.
                pTask->m_TaskLock.Unlock();
                WakeForPassedOverTask();
            }
        }
    }
    m_ListLock.Unlock();
    if (!pFound)
        return;
    pFound->Run();
    pFound->UnlockAfterRun();
}

void CWorkerThreadsPool::WakeForPassedOverTask()
{
    if (const int owed = m_nPassedOver.exchange(0); owed > 0)
        PostWakeUnits(owed);
}

CWorkerThreadsPool& GetGlobalWorkerThreadsPool()
{
    static CWorkerThreadsPool pool(-1, 0.5f);
    return pool;
}

} // namespace Vantry::System

#pragma once

#include <semaphore.h>

#include <atomic>
#include <memory>
#include <vector>

#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/IPoolWorkerTask.h"
#include "Vantry/System/IWaitablePoolWorkerTask.h"

namespace Vantry::System {

// Runs persistent tasks on worker threads. A task is registered once and scheduled again
// and again; a worker takes each scheduled task round-robin and runs it under the task's
// lock, so a task never runs on two threads at once. There is one thread per registered
// task up to the maximum; all threads end when the last task is deleted and are created
// again with the next one. Lock order: registration lock, list lock, task lock.
class CWorkerThreadsPool final
{
public:
    // A negative maximum means one thread per logical processor; with 0 no thread is ever
    // created and tasks run only through RunIfPending. Threads start at the given
    // scheduling priority (0 lowest, 1 highest).
    CWorkerThreadsPool(int maxThreads, float priority);
    // Stops and joins the workers. Owners delete their tasks first; a task still
    // registered is detached from the pool and its later deletion touches nothing of it.
    ~CWorkerThreadsPool();

    CWorkerThreadsPool(const CWorkerThreadsPool&) = delete;
    CWorkerThreadsPool& operator=(const CWorkerThreadsPool&) = delete;

    // Registers a task running the command; null for a null command. The caller owns the
    // task: deleting it unregisters it and waits for a run in progress on a worker (so a
    // task is not deleted from inside its own run). An owned command goes with the task.
    virtual IPoolWorkerTask* AddTask(Core::ICommand* pCommand, bool owned);
    // The same with a task that signals the end of each run to Wait.
    virtual IWaitablePoolWorkerTask* AddWaitableTask(Core::ICommand* pCommand, bool owned);

    int GetMaxThreadsCount() const { return m_nMaxThreads; }
    // Worker threads that exist now.
    int GetThreadsCount() const;
    // Schedules that asked for a worker to be woken, since construction; for tests and
    // benchmarks.
    long long GetWakeRequestCount() const { return m_nWakeRequests.load(std::memory_order_relaxed); }

private:
    class CPoolWorkerThread;
    class CWorkerTask;
    class CWaitableWorkerTask;
    struct STaskList;

    template <class TTask>
    TTask* MakeTask(Core::ICommand* pCommand, bool owned);
    void Register(CWorkerTask* pTask);
    void Unregister(CWorkerTask* pTask);
    // Under the registration lock: ends and joins every worker.
    void StopThreads();
    // Adds wake-up units and wakes as many waiting workers; never blocks nor allocates, so
    // the audio thread may schedule a task.
    void PostWakeUnits(int count);
    // Waits for a wake-up unit and takes it.
    void TakeWakeUnit();
    // Runs the next pending task after the cursor, if any. A pending task whose lock is
    // held (it runs elsewhere) is passed over, never waited for under the list lock.
    void RunNextPendingTask();
    // After a task lock was let go: wakes a worker for each pass-over counted meanwhile.
    void WakeForPassedOverTask();

    int m_nCursor = -1;
    STaskList* m_pTaskList = nullptr;
    CCriticalSection m_ListLock;
    mutable CCriticalSection m_RegistrationLock;
    std::vector<std::unique_ptr<CPoolWorkerThread>> m_Threads;
    int m_nMaxThreads;
    sem_t m_WakeUnits;
    float m_fPriority;
    // Scans that passed over a pending task whose lock was held, each owed a wake-up: one
    // flag would answer only one of several such scans and strand the others' tasks.
    std::atomic<int> m_nPassedOver{0};
    std::atomic<long long> m_nWakeRequests{0};
};

// The process-wide pool, made on first use with one thread per logical processor at most
// and priority 0.5, and destroyed at exit.
CWorkerThreadsPool& GetGlobalWorkerThreadsPool();

} // namespace Vantry::System

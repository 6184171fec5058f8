#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/System/CCommandThread.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CEvent.h"
#include "Vantry/System/CPreciseCPUWatch.h"
#include "Vantry/System/CTimerSerializer.h"
#include "Vantry/System/CWaitableEvent.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/ITimerProvider.h"

namespace Vantry::System {

// A thread with a mailbox and a clock. Synchronous calls go to the front of the queue,
// posts to the back; the loop runs one queued command, then one due timer, and repeats;
// with nothing ready it sleeps on its wake event until the next timer is due. No lock is
// held while a command or timer runs. Timer periods are measured on the host's monotonic
// clock (mach_absolute_time).
class CMessageLoop : public virtual IThreadInvoker, public virtual ITimerProvider
{
public:
    CMessageLoop();
    // Stops and joins the thread (unless called on it), drops queued commands unrun
    // (owned ones deleted, waiting synchronous callers released with false) and releases
    // the timers without deleting their commands.
    ~CMessageLoop() override;

    CMessageLoop(const CMessageLoop&) = delete;
    CMessageLoop& operator=(const CMessageLoop&) = delete;

    // Runs the command on the loop thread and waits for it; on the loop thread it runs at
    // once. An owned command is deleted before the call returns. False (an owned command
    // deleted) for a null command, on a stopped loop, and when the loop is stopped or
    // destroyed before the command ran. On a loop that was never started the call waits
    // for Start.
    bool Invoke(Core::ICommand* pCommand, bool owned) override;
    // Queues the command; false only for a null command. Posts to a stopped loop wait for
    // the next Start.
    bool InvokeAsync(Core::ICommand* pCommand, bool owned) override;
    bool IsInvokerThread() const override;

    // A command already registered has its period replaced and its interval restarted;
    // a due tick not yet run is cancelled. The first tick comes one period after the call.
    void AddTimer(int periodMs, Core::ICommand* pCommand) override;
    // Waits for a running tick of the timer when called from another thread. On the loop
    // thread the entry is released only after a running tick has returned.
    void RemoveTimer(Core::ICommand* pCommand, bool destroy) override;

    // Starts the loop thread and returns once it loops; false when already looping or
    // when the thread cannot be created.
    bool Start();
    // Ends the loop and joins its thread; on the loop thread it returns at once and the
    // loop ends after the running command. Waiting synchronous callers are released with
    // false; posts stay queued for a later Start.
    void Stop();
    // The loop thread is inside its loop.
    bool IsRunning() const;
    // Commands queued and not yet taken by the loop.
    size_t GetQueuedCommandsCount() const;
    // Names the loop thread for the system's tools (at most 15 bytes are kept); the name is
    // set by a queued command, so also before Start.
    void SetThreadName(const char* pName);

    // Timers registered here share one timer of this loop at 10 ms granularity.
    CTimerSerializer& GetTimerSerializer() { return m_TimerSerializer; }
    // Times the loop thread has come out of its wait since construction; for tests.
    long long GetWakeUpCount() const { return m_nWakeUps.load(std::memory_order_relaxed); }

private:
    // A synchronous caller waiting for its command.
    struct SSyncCall
    {
        CEvent done{false};
        bool ran = false;
    };

    struct SQueuedCommand
    {
        Core::TOwnership<Core::ICommand> command;
        SSyncCall* pCaller = nullptr;
    };

    struct STimerEntry
    {
        CPreciseCPUWatch watch;
        uint64_t periodTicks = 0;
        Core::ICommand* pCommand = nullptr;
        // Set by RemoveTimer: a tick taken from the due list does not run.
        std::atomic<bool> removed{false};
        // Held while the command runs.
        CCriticalSection lock;
    };
    using TimerEntryPtr = std::shared_ptr<STimerEntry>;

    class CLoopBody : public virtual Core::ICommand
    {
    public:
        explicit CLoopBody(CMessageLoop* pLoop) : m_pLoop(pLoop) {}
        void Execute() override { m_pLoop->Loop(); }

    private:
        CMessageLoop* m_pLoop;
    };

    void Loop();
    // Scans the timers, appends the due ones to the due list and answers the next wait in
    // nanoseconds (-1: no limit, 0: work is due).
    long long ComputeNextWait();
    void RemoveFromDueList(const STimerEntry* pEntry);
    // Under the queue lock: takes the synchronous calls out of the queue.
    std::deque<SQueuedCommand> TakeSynchronousCalls();
    static void Release(std::deque<SQueuedCommand>& commands);

    mutable CCriticalSection m_QueueLock;
    std::deque<SQueuedCommand> m_Queue;
    std::unordered_map<Core::ICommand*, TimerEntryPtr> m_Timers;
    std::deque<TimerEntryPtr> m_DueList;
    CCriticalSection m_TimerLock;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bLooping{false};
    CWaitableEvent m_WakeEvent{false};
    CEvent m_LoopingEvent{false};
    CCommandThread m_Thread;
    long long m_nNextWaitNs = -1;
    std::atomic<long long> m_nWakeUps{0};
    CTimerSerializer m_TimerSerializer;
    CThread::Handle m_LoopThreadHandle{};

    // Set once Start has succeeded: a later clear running flag means stopped.
    bool m_bStarted = false;
    // A loop thread that ended without being joined yet.
    std::atomic<bool> m_bJoinPending{false};
    // Points at the running loop body's flag, set when the loop is destroyed on its own thread.
    bool* m_pDestroyed = nullptr;
};

} // namespace Vantry::System

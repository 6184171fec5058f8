#include <gtest/gtest.h>

#include <errno.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Darwin/DarwinTestHooks.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CEvent.h"
#include "Vantry/System/CThread.h"
#include "Vantry/System/CWorkerThreadsPool.h"

using Vantry::Core::ICommand;
using Vantry::System::CEvent;
using Vantry::System::CThread;
using Vantry::System::CWorkerThreadsPool;
using Vantry::System::GetGlobalWorkerThreadsPool;
using Vantry::System::IPoolWorkerTask;
using Vantry::System::IWaitablePoolWorkerTask;

namespace {

// Counts its runs and how many run at once; records whether a run was on the test's thread.
class CTaskCommand : public ICommand
{
public:
    explicit CTaskCommand(std::function<void(int run)> function = {}, std::atomic<bool>* pDeleted = nullptr)
        : m_Function(std::move(function)), m_pDeleted(pDeleted), m_Caller(CThread::GetCurrentThreadHandle())
    {
    }
    ~CTaskCommand() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    void Execute() override
    {
        const int active = ++m_nActive;
        int most = m_nMostActive.load();
        while (active > most && !m_nMostActive.compare_exchange_weak(most, active))
        {
        }
        if (CThread::IsSameThread(CThread::GetCurrentThreadHandle(), m_Caller))
            ++m_nCallerRuns;
        const int run = ++m_nRuns;
        if (m_Function)
            m_Function(run);
        --m_nActive;
    }
    int GetRuns() const { return m_nRuns; }
    int GetCallerRuns() const { return m_nCallerRuns; }
    int GetMostActive() const { return m_nMostActive; }

private:
    std::function<void(int)> m_Function;
    std::atomic<bool>* m_pDeleted;
    CThread::Handle m_Caller;
    std::atomic<int> m_nRuns{0};
    std::atomic<int> m_nCallerRuns{0};
    std::atomic<int> m_nActive{0};
    std::atomic<int> m_nMostActive{0};
};

// A command whose first run holds its worker until released.
struct SGate
{
    CEvent entered{false};
    CEvent release{false};
    void Hold(int run)
    {
        if (run == 1)
        {
            entered.Set();
            release.Wait(-1);
        }
    }
};

TEST(WorkerPool, NullCommandsGiveNoTask)
{
    CWorkerThreadsPool pool(1, 0.5f);
    EXPECT_EQ(nullptr, pool.AddTask(nullptr, true));
    EXPECT_EQ(nullptr, pool.AddWaitableTask(nullptr, true));
    EXPECT_EQ(0, pool.GetThreadsCount());
}

TEST(WorkerPool, SchedulesBeforeTheRunGiveOneRun)
{
    CWorkerThreadsPool pool(1, 0.5f);
    SGate gate;
    CTaskCommand blocker([&](int run) { gate.Hold(run); });
    CTaskCommand counted;
    std::unique_ptr<IPoolWorkerTask> pBlocker(pool.AddTask(&blocker, false));
    std::unique_ptr<IWaitablePoolWorkerTask> pTask(pool.AddWaitableTask(&counted, false));
    pBlocker->Schedule();
    gate.entered.Wait(-1); // the one worker is busy
    for (int i = 0; i < 10; ++i)
        pTask->Schedule();
    gate.release.Set();
    pTask->Wait();
    EXPECT_EQ(1, counted.GetRuns());
    EXPECT_EQ(0, counted.GetCallerRuns());
    EXPECT_FALSE(pTask->RunIfPending()) << "no second run is owed";
}

// RunIfPending while a worker still runs the previous run leaves the new run to the
// workers: the task never runs on two threads at once.
TEST(WorkerPool, RunIfPendingLeavesATaskRunningOnAWorkerPending)
{
    CWorkerThreadsPool pool(1, 0.5f);
    SGate gate;
    CEvent secondRun(false);
    CTaskCommand command([&](int run) {
        gate.Hold(run);
        if (run == 2)
            secondRun.Set();
    });
    std::unique_ptr<IPoolWorkerTask> pTask(pool.AddTask(&command, false));
    pTask->Schedule();
    gate.entered.Wait(-1);
    pTask->Schedule();
    EXPECT_FALSE(pTask->RunIfPending());
    gate.release.Set();
    secondRun.Wait(-1);
    EXPECT_EQ(2, command.GetRuns());
    EXPECT_EQ(0, command.GetCallerRuns()) << "both runs on the worker";
    EXPECT_EQ(1, command.GetMostActive());
}

// A worker that finds a pending task running elsewhere (a long RunIfPending on the audio
// thread) passes it over instead of waiting for it, so other tasks still run; the task's
// owed run follows once the running one returns.
TEST(WorkerPool, AWorkerPassesOverATaskThatRunsElsewhere)
{
    CWorkerThreadsPool pool(1, 0.5f);
    SGate gateA;
    SGate gateB;
    CEvent secondRunA(false);
    CEvent secondRunB(false);
    CTaskCommand commandA([&](int run) {
        gateA.Hold(run);
        if (run == 2)
            secondRunA.Set();
    });
    CTaskCommand commandB([&](int run) {
        gateB.Hold(run);
        if (run == 2)
            secondRunB.Set();
    });
    std::unique_ptr<IPoolWorkerTask> pTaskA(pool.AddTask(&commandA, false));
    std::unique_ptr<IPoolWorkerTask> pTaskB(pool.AddTask(&commandB, false));

    // The one worker holds B's first run; the next task it looks at is A.
    pTaskB->Schedule();
    gateB.entered.Wait(-1);
    pTaskA->Schedule();
    std::thread audio([&] { EXPECT_TRUE(pTaskA->RunIfPending()); });
    gateA.entered.Wait(-1);
    pTaskA->Schedule();
    pTaskB->Schedule();
    gateB.release.Set();

    secondRunB.Wait(10000); // a limit only so that the failure shows
    const bool ranB = commandB.GetRuns() == 2;
    EXPECT_TRUE(ranB) << "the worker waited for A";
    gateA.release.Set();
    audio.join();
    secondRunA.Wait(-1);
    if (!ranB)
        secondRunB.Wait(-1);
    EXPECT_EQ(2, commandA.GetRuns());
    EXPECT_EQ(2, commandB.GetRuns());
    EXPECT_EQ(1, commandA.GetMostActive());
}

TEST(WorkerPool, EveryPassOverIsAnsweredWhenTheTasksRunElsewhereEnd)
{
    CWorkerThreadsPool pool(1, 0.5f);
    SGate gates[3];
    CEvent secondRuns[3] = {CEvent(false), CEvent(false), CEvent(false)};
    std::vector<std::unique_ptr<CTaskCommand>> commands;
    std::vector<std::unique_ptr<IPoolWorkerTask>> tasks;
    for (int i = 0; i < 3; ++i)
    {
        commands.push_back(std::make_unique<CTaskCommand>([&, i](int run) {
            gates[i].Hold(run);
            if (run == 2)
                secondRuns[i].Set();
        }));
        tasks.emplace_back(pool.AddTask(commands.back().get(), false));
    }
    IPoolWorkerTask& a = *tasks[0];
    IPoolWorkerTask& b = *tasks[1];
    IPoolWorkerTask& c = *tasks[2];

    // The one worker holds C's first run; two other threads hold A's and B's.
    c.Schedule();
    gates[2].entered.Wait(-1);
    a.Schedule();
    std::thread holdA([&] { EXPECT_TRUE(a.RunIfPending()); });
    gates[0].entered.Wait(-1);
    b.Schedule();
    std::thread holdB([&] { EXPECT_TRUE(b.RunIfPending()); });
    gates[1].entered.Wait(-1);
    // Runs owed to all three; the worker's first look after C passes over A and B, then runs C.
    a.Schedule();
    b.Schedule();
    c.Schedule();
    gates[2].release.Set();
    secondRuns[2].Wait(-1);

    // A's holder lets go: its wake-up runs A. B's holder lets go later: B's owed run needs a
    // wake-up of its own.
    gates[0].release.Set();
    holdA.join();
    secondRuns[0].Wait(-1);
    gates[1].release.Set();
    holdB.join();
    secondRuns[1].Wait(10000); // a limit only so that the failure shows
    EXPECT_EQ(2, commands[1]->GetRuns()) << "B's owed run was stranded";
    tasks.clear();
}

TEST(WorkerPool, ThreadsFollowTheTasksUpToTheMaximum)
{
    CWorkerThreadsPool pool(2, 0.5f);
    EXPECT_EQ(0, pool.GetThreadsCount()) << "no thread before a task";
    CTaskCommand command;
    std::vector<std::unique_ptr<IPoolWorkerTask>> tasks;
    for (const int threads : {1, 2, 2})
    {
        tasks.emplace_back(pool.AddTask(&command, false));
        EXPECT_EQ(threads, pool.GetThreadsCount());
    }
    for (const int threads : {2, 2, 0})
    {
        tasks.erase(tasks.begin());
        EXPECT_EQ(threads, pool.GetThreadsCount()) << "all threads end with the last task";
    }

    std::unique_ptr<IWaitablePoolWorkerTask> pTask(pool.AddWaitableTask(&command, false));
    EXPECT_EQ(1, pool.GetThreadsCount());
    pTask->Schedule();
    pTask->Wait();
    EXPECT_EQ(1, command.GetRuns()) << "the new thread runs the task";
    EXPECT_EQ(0, command.GetCallerRuns());
}

TEST(WorkerPool, ANegativeMaximumIsTheLogicalProcessorCount)
{
    struct SCase
    {
        bool fails;
        int32_t cpus;
        int expected;
    };
    for (const SCase& c : {SCase{false, 3, 3}, SCase{true, 0, 1}, SCase{false, 0, 1}})
    {
        if (c.fails)
            DarwinSysctlOverrideError("hw.logicalcpu", ENOENT);
        else
            DarwinSysctlOverrideInt32("hw.logicalcpu", c.cpus);
        CWorkerThreadsPool pool(-1, 0.5f);
        DarwinSysctlClearOverrides();
        EXPECT_EQ(c.expected, pool.GetMaxThreadsCount()) << c.cpus;
        CTaskCommand command;
        std::vector<std::unique_ptr<IPoolWorkerTask>> tasks;
        for (int i = 0; i < 4; ++i)
            tasks.emplace_back(pool.AddTask(&command, false));
        EXPECT_EQ(c.expected, pool.GetThreadsCount());
    }
}

TEST(WorkerPool, WithoutThreadsTasksRunOnlyThroughRunIfPending)
{
    CWorkerThreadsPool pool(0, 0.5f);
    CTaskCommand command;
    std::unique_ptr<IWaitablePoolWorkerTask> pTask(pool.AddWaitableTask(&command, false));
    EXPECT_EQ(0, pool.GetThreadsCount());
    EXPECT_FALSE(pTask->RunIfPending()) << "nothing scheduled";
    pTask->Schedule();
    pTask->Schedule();
    EXPECT_TRUE(pTask->RunIfPending());
    EXPECT_FALSE(pTask->RunIfPending());
    EXPECT_EQ(1, command.GetCallerRuns());

    // Two completed runs leave one signal: the first Wait passes, the second waits for a
    // further run.
    pTask->Schedule();
    EXPECT_TRUE(pTask->RunIfPending());
    pTask->Wait();
    std::atomic<int> runsSeen{-1};
    std::thread waiter([&] {
        pTask->Wait();
        runsSeen = command.GetRuns();
    });
    std::this_thread::yield();
    pTask->Schedule();
    EXPECT_TRUE(pTask->RunIfPending());
    waiter.join();
    EXPECT_EQ(3, runsSeen.load());
}

TEST(WorkerPool, AWorkerTakesPendingTasksRoundRobin)
{
    CWorkerThreadsPool pool(1, 0.5f);
    std::mutex traceLock;
    std::string trace;
    CEvent done(false);
    SGate gate;
    auto step = [&](const char* name) {
        std::lock_guard<std::mutex> guard(traceLock);
        trace += name;
        if (trace.size() == 4)
            done.Set();
    };
    CTaskCommand a([&](int) { step("A"); });
    CTaskCommand b([&](int run) {
        step("B");
        gate.Hold(run);
    });
    CTaskCommand c([&](int) { step("C"); });
    std::unique_ptr<IPoolWorkerTask> pA(pool.AddTask(&a, false));
    std::unique_ptr<IPoolWorkerTask> pB(pool.AddTask(&b, false));
    std::unique_ptr<IPoolWorkerTask> pC(pool.AddTask(&c, false));
    pB->Schedule();
    gate.entered.Wait(-1);
    pA->Schedule();
    pB->Schedule();
    pC->Schedule();
    gate.release.Set();
    done.Wait(-1);
    EXPECT_EQ("BCAB", trace) << "the search starts after the task run last";
}

TEST(WorkerPool, DeletingATaskWaitsForItsRunAndDeletesAnOwnedCommand)
{
    CWorkerThreadsPool pool(1, 0.5f);
    SGate gate;
    std::atomic<bool> runEnded{false};
    std::atomic<bool> deleted{false};
    IPoolWorkerTask* pTask = pool.AddTask(new CTaskCommand(
                                              [&](int run) {
                                                  gate.Hold(run);
                                                  runEnded = true;
                                              },
                                              &deleted),
                                          true);
    pTask->Schedule();
    gate.entered.Wait(-1);
    std::thread deleter([&] {
        delete pTask;
        EXPECT_TRUE(runEnded.load()) << "deletion waits for the run";
        EXPECT_TRUE(deleted.load());
    });
    gate.release.Set();
    deleter.join();
    EXPECT_EQ(0, pool.GetThreadsCount());
}

// Tasks scheduled from several threads while another thread takes runs through
// RunIfPending: every task runs on one thread at a time and no owed run is lost.
TEST(WorkerPool, ConcurrentSchedulesAndRunIfPending)
{
    constexpr int kTasks = 3;
    constexpr int kRounds = 2000;
    CWorkerThreadsPool pool(2, 0.5f);
    std::vector<std::unique_ptr<CTaskCommand>> commands;
    std::vector<std::unique_ptr<IWaitablePoolWorkerTask>> tasks;
    for (int i = 0; i < kTasks; ++i)
    {
        commands.push_back(std::make_unique<CTaskCommand>());
        tasks.emplace_back(pool.AddWaitableTask(commands.back().get(), false));
    }
    auto scheduler = [&] {
        for (int round = 0; round < kRounds; ++round)
            for (auto& pTask : tasks)
                pTask->Schedule();
    };
    std::thread first(scheduler);
    std::thread second(scheduler);
    std::thread taker([&] {
        for (int round = 0; round < kRounds; ++round)
            for (auto& pTask : tasks)
                pTask->RunIfPending();
    });
    first.join();
    second.join();
    taker.join();
    for (int i = 0; i < kTasks; ++i)
    {
        // A run that starts after this Schedule proves no owed run was stranded.
        const int before = commands[static_cast<size_t>(i)]->GetRuns();
        tasks[static_cast<size_t>(i)]->Schedule();
        while (commands[static_cast<size_t>(i)]->GetRuns() == before)
            tasks[static_cast<size_t>(i)]->Wait();
        EXPECT_EQ(1, commands[static_cast<size_t>(i)]->GetMostActive()) << "task " << i;
    }
}

// Each task is scheduled again as soon as its run starts, with as many workers as tasks, so
// scans keep meeting tasks that run or are being looked at elsewhere and pass over them; every
// pass-over must be answered by a wake-up once that lock goes, or the owed run is stranded and
// the task never runs again.
TEST(WorkerPool, RunsOwedWhileTasksRunElsewhereAreNeverStranded)
{
    constexpr int kTasks = 8;
    constexpr int kRounds = 5000;
    CWorkerThreadsPool pool(kTasks, 0.5f);
    std::vector<std::unique_ptr<CTaskCommand>> commands;
    std::vector<std::unique_ptr<IPoolWorkerTask>> tasks;
    for (int i = 0; i < kTasks; ++i)
    {
        commands.push_back(std::make_unique<CTaskCommand>());
        tasks.emplace_back(pool.AddTask(commands.back().get(), false));
    }
    std::atomic<int> stranded{0};
    std::vector<std::thread> producers;
    for (int i = 0; i < kTasks; ++i)
    {
        producers.emplace_back([&, i] {
            CTaskCommand& command = *commands[static_cast<size_t>(i)];
            for (int round = 0; round < kRounds; ++round)
            {
                const int before = command.GetRuns();
                tasks[static_cast<size_t>(i)]->Schedule();
                // A limit only so that the failure shows.
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (command.GetRuns() == before)
                {
                    if (std::chrono::steady_clock::now() > limit)
                    {
                        ++stranded;
                        return;
                    }
                    std::this_thread::yield();
                }
            }
        });
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(0, stranded.load());
}

TEST(WorkerPool, TheGlobalPoolRunsTasksOnItsWorkers)
{
    CWorkerThreadsPool& pool = GetGlobalWorkerThreadsPool();
    EXPECT_EQ(&pool, &GetGlobalWorkerThreadsPool());
    EXPECT_EQ(CThread::GetLogicalCPUCount(), pool.GetMaxThreadsCount());
    CTaskCommand command;
    std::unique_ptr<IWaitablePoolWorkerTask> pTask(pool.AddWaitableTask(&command, false));
    pTask->Schedule();
    pTask->Wait();
    EXPECT_EQ(1, command.GetRuns());
    EXPECT_EQ(0, command.GetCallerRuns());
}

} // namespace

namespace {

TEST(WorkerPool, AQuietlyMarkedRunIsOwedAndAScheduleStillWakesAWorker)
{
    {
        CWorkerThreadsPool pool(0, 0.5f);
        CTaskCommand command;
        std::unique_ptr<IPoolWorkerTask> pTask(pool.AddTask(&command, false));
        pTask->MarkPending();
        pTask->MarkPending();
        pTask->Schedule();
        pTask->MarkPending();
        EXPECT_TRUE(pTask->RunIfPending());
        EXPECT_FALSE(pTask->RunIfPending()) << "one run owed";
        EXPECT_EQ(1, command.GetRuns());
    }
    // On a worker: the run marked without a wake-up gets one from the Schedule after it.
    CWorkerThreadsPool pool(1, 0.5f);
    CTaskCommand command;
    std::unique_ptr<IWaitablePoolWorkerTask> pTask(pool.AddWaitableTask(&command, false));
    for (int round = 0; round < 20; ++round)
    {
        pTask->MarkPending();
        pTask->Schedule();
        pTask->Wait();
    }
    EXPECT_GE(command.GetRuns(), 20);
}

// A worker woken for one task passes over a run that another task only marked: taking it
// would use up the wake-up, and the woken task's run would wait for good.
TEST(WorkerPool, AWorkerWokenForOneTaskLeavesAQuietlyMarkedOne)
{
    CWorkerThreadsPool pool(1, 0.5f);
    CTaskCommand quiet;
    std::promise<void> ran;
    CTaskCommand woken([&ran](int run) {
        if (run == 1)
            ran.set_value();
    });
    // The quiet task comes first in the worker's round.
    std::unique_ptr<IPoolWorkerTask> pQuiet(pool.AddTask(&quiet, false));
    std::unique_ptr<IPoolWorkerTask> pWoken(pool.AddTask(&woken, false));
    pQuiet->MarkPending();
    pWoken->Schedule();
    ASSERT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(quiet.GetRuns(), 0);
    EXPECT_TRUE(pQuiet->RunIfPending());
}

} // namespace

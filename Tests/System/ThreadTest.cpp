/*
 * Runs commands on threads of their own and checks start, join, ownership of the command and
 * identity of the thread. Priorities are tested twice: as plain arithmetic, and by reading the
 * scheduling of a live thread that an event holds back until it has been read. The processor count
 * is tested by overriding the system value it comes from.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <functional>

#include "Darwin/DarwinTestHooks.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CCommandThread.h"
#include "Vantry/System/CEvent.h"
#include "Vantry/System/CThread.h"

using Vantry::System::CCommandThread;
using Vantry::System::CEvent;
using Vantry::System::CThread;

namespace {

class CFunctionCommand : public Vantry::Core::ICommand
{
public:
    explicit CFunctionCommand(std::function<void()> function, bool* pDeleted = nullptr)
        : m_Function(std::move(function)), m_pDeleted(pDeleted)
    {
    }
    ~CFunctionCommand() override
    {
        // The flag must outlive the command, as it is written from the destructor.
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    void Execute() override { m_Function(); }

private:
    std::function<void()> m_Function;
    bool* m_pDeleted;
};

TEST(CommandThread, RunsItsCommandOnceOnTheNewThread)
{
    // Atomic because the new thread writes what the test's thread reads.
    std::atomic<int> runs{0};
    std::atomic<bool> onItself{false};
    // The command is built before its thread, so it reaches the thread through this pointer, which
    // must be set before Start.
    CCommandThread* pThread = nullptr;
    CFunctionCommand command([&] {
        ++runs;
        onItself = pThread->IsCurrentThread();
    });
    CCommandThread thread(&command, false, false);
    pThread = &thread;
    EXPECT_FALSE(thread.IsCurrentThread()) << "never started";

    ASSERT_EQ(0, thread.Start(-1.0f));
    EXPECT_FALSE(thread.IsCurrentThread()) << "asked from the creating thread";
    EXPECT_FALSE(CThread::IsSameThread(thread.GetHandle(), CThread::GetCurrentThreadHandle()));
    thread.Join(-1);
    // Joining a second time must return without harm and must not run the command again.
    thread.Join(-1);
    EXPECT_EQ(1, runs.load());
    EXPECT_TRUE(onItself.load());
}

TEST(CommandThread, OwnedFlagDecidesWhoDeletesTheCommand)
{
    for (const bool owned : {true, false})
    {
        bool deleted = false;
        auto* pCommand = new CFunctionCommand([] {}, &deleted);
        {
            // The last argument starts the thread in the constructor, so Join follows without
            // Start. The middle one hands over the command, which is then deleted by the end of
            // this scope.
            CCommandThread thread(pCommand, owned, true);
            thread.Join(-1);
        }
        EXPECT_EQ(owned, deleted) << "owned " << owned;
        if (!owned)
            delete pCommand;
    }
}

TEST(CommandThread, ANeverStartedThreadJoinsAtOnce)
{
    CFunctionCommand command([] {});
    CCommandThread thread(&command, false, false);
    thread.Join(-1);
    EXPECT_FALSE(thread.IsCurrentThread());
}

TEST(Thread, PriorityIsScaledIntoThePolicyRange)
{
    struct SCase
    {
        int min, max;
        float priority;
        int expected;
    };
    // The result is min + (max - min) * priority without its fraction: 15 + 32 * 0.5 = 31, and 10
    // * 0.99 = 9.9 gives 9. An empty range gives its one value.
    const SCase cases[] = {
        {15, 47, 0.5f, 31}, {15, 47, 0.0f, 15}, {15, 47, 1.0f, 47},
        {1, 99, 0.5f, 50},  {0, 10, 0.99f, 9},  {0, 0, 0.5f, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.expected, CThread::ScalePriority(c.min, c.max, c.priority))
            << c.min << ".." << c.max << " at " << c.priority;
}

// Starts a thread that waits until released, and reads its scheduling while it lives.
struct SScheduling
{
    // The -1 values show up in a failed check if nothing was read.
    int error = -1;
    int policy = -1;
    int priority = -1;
};

SScheduling StartAndReadScheduling(float priority)
{
    CEvent release(false);
    // Keeps the thread alive until its scheduling has been read; once it ended, its handle might
    // no longer be valid to ask about.
    CFunctionCommand command([&] { release.Wait(-1); });
    CCommandThread thread(&command, false, false);
    SScheduling result;
    result.error = thread.Start(priority);
    sched_param parameters{};
    pthread_getschedparam(thread.GetHandle(), &result.policy, &parameters);
    result.priority = parameters.sched_priority;
    // Must come before Join, which would otherwise wait for a thread that waits for this event.
    release.Set();
    thread.Join(-1);
    return result;
}

TEST(Thread, StartMapsPriorityIntoTheThreadsPolicy)
{
    int ownPolicy = 0;
    sched_param own{};
    pthread_getschedparam(pthread_self(), &ownPolicy, &own);

    // A negative priority means leave it alone: the thread keeps the policy and priority of the
    // thread that created it.
    const SScheduling untouched = StartAndReadScheduling(-1.0f);
    EXPECT_EQ(0, untouched.error);
    EXPECT_EQ(ownPolicy, untouched.policy);
    EXPECT_EQ(own.sched_priority, untouched.priority);

    for (const float priority : {0.0f, 0.5f, 1.0f})
    {
        const SScheduling mapped = StartAndReadScheduling(priority);
        ASSERT_EQ(0, mapped.error) << priority;
        EXPECT_EQ(ownPolicy, mapped.policy);
        // The expected value comes from the range of the policy the thread really has, so no
        // system's limits are written into the test.
        EXPECT_EQ(CThread::ScalePriority(sched_get_priority_min(mapped.policy),
                                         sched_get_priority_max(mapped.policy), priority),
                  mapped.priority);
    }
}

TEST(Thread, LogicalCpuCountComesFromTheSystemAndFallsBackToOne)
{
    EXPECT_EQ(sysconf(_SC_NPROCESSORS_ONLN), CThread::GetLogicalCPUCount());
    // A value unlike the usual counts shows that the number is read anew on each call and not
    // remembered from the one above.
    DarwinSysctlOverrideInt32("hw.logicalcpu", 3);
    EXPECT_EQ(3, CThread::GetLogicalCPUCount());
    DarwinSysctlOverrideError("hw.logicalcpu", ENOENT);
    EXPECT_EQ(1, CThread::GetLogicalCPUCount());
    // The override would otherwise stay in force for the tests that follow in the same process.
    DarwinSysctlClearOverrides();
}

TEST(Thread, StaticJoinWaitsForTheThread)
{
    std::atomic<bool> done{false};
    CFunctionCommand command([&] { done = true; });
    CCommandThread thread(&command, false, true);
    CThread::JoinThread(thread.GetHandle());
    EXPECT_TRUE(done.load());
    EXPECT_TRUE(CThread::IsSameThread(CThread::GetCurrentThreadHandle(), pthread_self()));
}

} // namespace

/*
 * Checks that the mutex invoker runs a command on the calling thread, inside the call, whether it
 * is asked to run it at once or asynchronously. Ownership is passed with the second argument: true
 * has the command deleted before the call returns, false leaves it to the caller. A lock inside
 * the invoker keeps commands from different threads apart, and a running command may call the same
 * invoker again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Support/CommandTestSupport.h"
#include "Vantry/System/CMutexThreadInvoker.h"

using Vantry::System::CMutexThreadInvoker;
using TestSupport::CFunctionCommand;

TEST(MutexThreadInvokerTest, BothCallsRunAtOnceAndDeleteAnOwnedCommand)
{
    CMutexThreadInvoker invoker;
    for (bool async : {false, true})
    {
        bool deleted = false;
        const std::thread::id caller = std::this_thread::get_id();
        std::thread::id ranOn;
        auto* pCommand = new CFunctionCommand([&] { ranOn = std::this_thread::get_id(); }, &deleted);
        EXPECT_TRUE(async ? invoker.InvokeAsync(pCommand, true) : invoker.Invoke(pCommand, true));
        EXPECT_EQ(caller, ranOn) << "async " << async;
        EXPECT_TRUE(deleted) << "async " << async;

        CFunctionCommand kept;
        EXPECT_TRUE(async ? invoker.InvokeAsync(&kept, false) : invoker.Invoke(&kept, false));
        EXPECT_EQ(1, kept.GetRuns());
    }
    // With no command to run, the call reports failure.
    EXPECT_FALSE(invoker.Invoke(nullptr, true));
}

TEST(MutexThreadInvokerTest, IsTheInvokerThreadOnEveryThread)
{
    CMutexThreadInvoker invoker;
    EXPECT_TRUE(invoker.IsInvokerThread());
    bool other = false;
    std::thread([&] { other = invoker.IsInvokerThread(); }).join();
    EXPECT_TRUE(other);
}

TEST(MutexThreadInvokerTest, SerialisesCommandsAndLetsThemCallTheInvokerAgain)
{
    CMutexThreadInvoker invoker;
    int counter = 0; // guarded by the invoker's lock alone
    int nested = 0;
    CFunctionCommand inner([&] { ++nested; });
    CFunctionCommand add([&] { ++counter; });
    // Two threads add 2000 each, so a lost update would leave the sum below 4000.
    auto work = [&] {
        for (int i = 0; i < 2000; ++i)
            invoker.Invoke(&add, false);
    };
    std::thread a(work);
    std::thread b(work);
    // The inner call comes from a thread that already holds the lock, so a lock that is not
    // recursive would hang here.
    CFunctionCommand outer([&] { invoker.Invoke(&inner, false); });
    invoker.InvokeAsync(&outer, false);
    a.join();
    b.join();
    EXPECT_EQ(4000, counter);
    EXPECT_EQ(1, nested);
}

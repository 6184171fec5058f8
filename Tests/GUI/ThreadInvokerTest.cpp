// The main-thread invoker: commands performed on a Cocoa thread's run loop.

#include <gtest/gtest.h>

#include <AppKit/AppKit.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "GUI/GUITestSupport.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/GUI/COSXThreadInvoker.h"
#include "Vantry/GUI/CRuntimeClassRegistry.h"
#include "Vantry/GUI/RuntimeClasses.h"

using namespace GUITest;
using Vantry::GUI::COSXThreadInvoker;

namespace {

NSThread* Main()
{
    return static_cast<NSThread*>(MainThread());
}

class ThreadInvoker : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Clearing drops the commands but leaves their performs queued on the main run loop. Both
        // modes are then run empty, so that no leftover perform is counted or awaited by the next
        // test.
        m_Invoker.ClearPending();
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        CFRunLoopTestRunUntilIdle(Mode(NSModalPanelRunLoopMode));
    }

    // An owned command that adds step to the trace.
    CFunctionCommand* Step(const char* step, std::atomic<bool>* pDeleted = nullptr)
    {
        // The command captures the fixture, so it must be run or dropped while the fixture lives.
        // pDeleted, when given, turns true once the command is deleted.
        return new CFunctionCommand([this, step] { m_Trace.Add(step); }, pDeleted);
    }

    // Declared before the invoker and so destroyed after it, since pending steps write to this
    // trace.
    CTrace m_Trace;
    COSXThreadInvoker m_Invoker{Main()};
};

TEST_F(ThreadInvoker, PostsWithoutATargetThreadFailAndDeleteOwnedCommands)
{
    // A plain object that is no thread, passed off as one below. objc_msgSend has to be cast to
    // the signature of the method it calls.
    id notAThread = reinterpret_cast<id (*)(id, SEL)>(objc_msgSend)(reinterpret_cast<id>(objc_getClass("NSObject")),
                                                                     sel_registerName("new"));
    for (NSThread* target : {static_cast<NSThread*>(nil), static_cast<NSThread*>(notAThread)})
    {
        COSXThreadInvoker invoker(target);
        EXPECT_FALSE(invoker.IsInvokerThread());
        std::atomic<bool> asyncDeleted{false};
        std::atomic<bool> syncDeleted{false};
        // A post that passes true hands over the command even when it fails: the invoker deletes
        // it unrun, and the caller must not touch it again.
        EXPECT_FALSE(invoker.InvokeAsync(Step("a", &asyncDeleted), true));
        EXPECT_FALSE(invoker.Invoke(Step("s", &syncDeleted), true));
        EXPECT_TRUE(asyncDeleted);
        EXPECT_TRUE(syncDeleted);
        std::atomic<bool> keptDeleted{false};
        CFunctionCommand kept({}, &keptDeleted);
        // With false the caller keeps the command, on failure too. This one lives on the stack and
        // must not be deleted.
        EXPECT_FALSE(invoker.InvokeAsync(&kept, false));
        EXPECT_FALSE(keptDeleted);

        // A failed post does no lasting harm: the same invoker works as soon as it has a real
        // target.
        invoker.SetTargetThread(Main());
        EXPECT_TRUE(invoker.IsInvokerThread());
        EXPECT_TRUE(invoker.InvokeAsync(Step("p"), true));
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    }
    // One "p" for each of the two targets; none of the failed commands has left a step.
    EXPECT_EQ("pp", m_Trace.Get());
    reinterpret_cast<void (*)(id, SEL)>(objc_msgSend)(notAThread, sel_registerName("release"));
}

TEST_F(ThreadInvoker, PostsRunOnTheTargetLoopInPostingOrder)
{
    std::atomic<bool> deleted{false};
    EXPECT_TRUE(m_Invoker.InvokeAsync(Step("a", &deleted), true));
    // The thread is joined at once, so "b" is certain to be posted between "a" and "c".
    std::thread([&] {
        EXPECT_FALSE(m_Invoker.IsInvokerThread());
        EXPECT_TRUE(m_Invoker.InvokeAsync(Step("b"), true));
    }).join();
    EXPECT_TRUE(m_Invoker.InvokeAsync(Step("c"), true));
    // Even a post from the target thread itself waits for the run loop; InvokeAsync does not run
    // it on the spot.
    EXPECT_EQ("", m_Trace.Get());
    EXPECT_FALSE(deleted);
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ("abc", m_Trace.Get());
    EXPECT_TRUE(deleted);
}

// Posts of the main thread to itself run in the default and modal-panel modes; those of
// other threads in every common mode.
TEST_F(ThreadInvoker, MainThreadPostsToItselfSkipTheTrackingMode)
{
    m_Invoker.InvokeAsync(Step("m"), true);
    std::thread([&] { m_Invoker.InvokeAsync(Step("w"), true); }).join();
    CFRunLoopTestRunUntilIdle(Mode(NSEventTrackingRunLoopMode));
    // "m" was posted first but is not served in this mode, so the worker's "w" overtakes it.
    // Posting order holds only among posts that the running mode serves.
    EXPECT_EQ("w", m_Trace.Get());
    CFRunLoopTestRunUntilIdle(Mode(NSModalPanelRunLoopMode));
    EXPECT_EQ("wm", m_Trace.Get());
}

TEST_F(ThreadInvoker, InvokeOnTheTargetThreadRunsAtOnce)
{
    std::atomic<bool> deleted{false};
    EXPECT_TRUE(m_Invoker.Invoke(Step("s", &deleted), true));
    EXPECT_EQ("s", m_Trace.Get());
    EXPECT_TRUE(deleted);
    // The command ran inside the call, so no perform was queued for it.
    EXPECT_EQ(0, CFRunLoopTestCountPendingPerforms(CFRunLoopGetMain()));
}

TEST_F(ThreadInvoker, InvokeFromAnotherThreadReturnsOnceTheMainLoopRanIt)
{
    std::atomic<bool> deleted{false};
    std::atomic<bool> onTarget{false};
    // -1 stands for a call that has not returned, which keeps it apart from the answers 0 and 1.
    std::atomic<int> result{-1};
    std::thread caller([&] {
        auto* pCommand = new CFunctionCommand([&] { onTarget = m_Invoker.IsInvokerThread(); }, &deleted);
        result = m_Invoker.Invoke(pCommand, true) ? 1 : 0;
    });
    // The caller is blocked until the main loop has run its command. Joining first would leave
    // both threads waiting for each other.
    RunUntilOnePerformRan();
    caller.join();
    EXPECT_EQ(1, result.load());
    EXPECT_TRUE(onTarget);
    EXPECT_TRUE(deleted);
}

TEST_F(ThreadInvoker, ClearedCommandsDoNotRunWhenTheirPerformsArrive)
{
    std::atomic<bool> firstDeleted{false};
    CFunctionCommand kept([this] { m_Trace.Add("k"); });
    m_Invoker.InvokeAsync(Step("a", &firstDeleted), true);
    m_Invoker.InvokeAsync(&kept, false);
    m_Invoker.ClearPending();
    EXPECT_TRUE(firstDeleted);
    // ClearPending removes the commands, not the performs already queued. Those still arrive and
    // must find nothing to run.
    EXPECT_EQ(2, CFRunLoopTestCountPendingPerforms(CFRunLoopGetMain()));
    EXPECT_EQ(2, CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode)) << "the performs arrive";
    EXPECT_EQ("", m_Trace.Get());
    // The kept command is dropped from the queue without being run; it still belongs to the test.
    EXPECT_EQ(0, kept.GetRuns());
}

// A synchronous caller whose command was dropped before it ran is told so.
TEST_F(ThreadInvoker, InvokeAnswersFalseWhenItsCommandWasCleared)
{
    std::atomic<bool> deleted{false};
    std::atomic<int> result{-1};
    std::thread caller([&] { result = m_Invoker.Invoke(Step("s", &deleted), true) ? 1 : 0; });
    // Waits until the other thread has posted. Clearing earlier would find nothing to drop, and
    // the command would run after all.
    WaitForPendingPerforms(1);
    m_Invoker.ClearPending();
    EXPECT_TRUE(deleted);
    // The command is gone but its perform is still queued, so it is let through before the join.
    RunUntilOnePerformRan();
    caller.join();
    EXPECT_EQ(0, result.load());
    EXPECT_EQ("", m_Trace.Get());
}

TEST_F(ThreadInvoker, ExecutePendingAndDetachRunsCommandsInPostingOrder)
{
    // Freed records leave holes, so the new records' addresses need not follow the posts.
    for (int i = 0; i < 5; ++i)
        m_Invoker.InvokeAsync(Step("x"), true);
    m_Invoker.ClearPending();
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);

    std::atomic<bool> lastDeleted{false};
    m_Invoker.InvokeAsync(Step("a"), true);
    m_Invoker.InvokeAsync(Step("b"), true);
    m_Invoker.InvokeAsync(Step("c", &lastDeleted), true);
    // Runs the commands inside the call, without the run loop, and then leaves the invoker with no
    // target thread.
    m_Invoker.ExecutePendingAndDetach();
    EXPECT_EQ("abc", m_Trace.Get());
    EXPECT_TRUE(lastDeleted);
    EXPECT_FALSE(m_Invoker.IsInvokerThread());

    std::atomic<bool> lateDeleted{false};
    // A detached invoker behaves like one made without a thread: the post fails and the owned
    // command is deleted.
    EXPECT_FALSE(m_Invoker.InvokeAsync(Step("l", &lateDeleted), true));
    EXPECT_TRUE(lateDeleted);
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ("abc", m_Trace.Get()) << "the arriving performs find nothing to run";

    // Detaching is not final; a new target makes the invoker usable again.
    m_Invoker.SetTargetThread(Main());
    EXPECT_TRUE(m_Invoker.InvokeAsync(Step("d"), true));
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ("abcd", m_Trace.Get());
}

TEST_F(ThreadInvoker, InvokeRunByExecutePendingAndDetachAnswersTrue)
{
    std::atomic<int> result{-1};
    std::thread caller([&] { result = m_Invoker.Invoke(Step("s"), true) ? 1 : 0; });
    WaitForPendingPerforms(1);
    m_Invoker.ExecutePendingAndDetach();
    EXPECT_EQ("s", m_Trace.Get());
    // The command has run already, but the perform posted for it is still queued and is let
    // through before the join.
    RunUntilOnePerformRan();
    caller.join();
    EXPECT_EQ(1, result.load());
}

TEST_F(ThreadInvoker, DestructionDropsPendingCommands)
{
    std::atomic<bool> deleted{false};
    auto pInvoker = std::make_unique<COSXThreadInvoker>(Main());
    pInvoker->InvokeAsync(Step("a", &deleted), true);
    pInvoker.reset();
    EXPECT_TRUE(deleted);
    // The perform outlives the invoker, so its arrival must not reach the destroyed object.
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ("", m_Trace.Get());
}

// An object that embeds an invoker, as windows and widgets do.
struct SInvokerOwner
{
    COSXThreadInvoker invoker{Main()};
};

// A posted command that destroys the invoker's owner ends the run without touching the
// invoker again; the commands still pending are dropped unrun.
TEST_F(ThreadInvoker, ACommandMayDestroyItsInvokersOwnerOnBothPaths)
{
    for (const bool detach : {false, true})
    {
        SCOPED_TRACE(detach ? "ExecutePendingAndDetach" : "Run");
        // The trace runs on through both rounds, so each one compares against what stood there
        // before: "aclose" after the first, "acloseaclose" after the second.
        const std::string before = m_Trace.Get();
        auto* pOwner = new SInvokerOwner;
        std::atomic<bool> lastDeleted{false};
        ASSERT_TRUE(pOwner->invoker.InvokeAsync(Step("a"), true));
        // The function still assigns pOwner after the delete. Destroying the invoker may therefore
        // drop the commands that wait, but must leave the running one intact until it returns.
        ASSERT_TRUE(pOwner->invoker.InvokeAsync(new CFunctionCommand([&] {
            m_Trace.Add("close");
            delete pOwner;
            pOwner = nullptr;
        }), true));
        ASSERT_TRUE(pOwner->invoker.InvokeAsync(Step("b", &lastDeleted), true));
        if (detach)
            pOwner->invoker.ExecutePendingAndDetach();
        // On the first path this runs the commands; on the detach path it lets the leftover
        // performs arrive after the owner is gone.
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        EXPECT_EQ(pOwner, nullptr);
        EXPECT_EQ(before + "aclose", m_Trace.Get());
        EXPECT_TRUE(lastDeleted);
    }
}

// A no-op that counts its runs and deletions.
class CCountedCommand : public Vantry::Core::ICommand
{
public:
    // Both counters are shared by commands that run and die on different threads, hence atomic
    // references, and they must outlive all the commands.
    CCountedCommand(std::atomic<int>& runs, std::atomic<int>& deletions) : m_Runs(runs), m_Deletions(deletions) {}
    ~CCountedCommand() override { ++m_Deletions; }
    void Execute() override { ++m_Runs; }

private:
    std::atomic<int>& m_Runs;
    std::atomic<int>& m_Deletions;
};

constexpr int kPosters = 3;
constexpr int kPostsPerPoster = 3000;

// Posters on three threads while the main loop runs the performs; returns once every
// poster and the extra work (run on a thread of its own) have finished.
void RunMainLoopWhile(COSXThreadInvoker* pInvoker, std::atomic<int>& runs, std::atomic<int>& deletions,
                      const std::function<void(std::atomic<bool>& postersDone)>& extra)
{
    std::atomic<int> postersLeft{kPosters};
    std::atomic<bool> postersDone{false};
    std::atomic<bool> extraDone{false};
    std::vector<std::thread> threads;
    for (int poster = 0; poster < kPosters; ++poster)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < kPostsPerPoster; ++i)
                pInvoker->InvokeAsync(new CCountedCommand(runs, deletions), true);
            // The decrement is atomic, so exactly one poster sees 0 and sets the flag.
            if (--postersLeft == 0)
                postersDone = true;
        });
    }
    threads.emplace_back([&] {
        extra(postersDone);
        extraDone = true;
    });
    // A time limit of 0 makes each turn return at once, so the flag is looked at again between
    // turns.
    while (!extraDone)
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    // The threads use the local flags by reference, so all must end before this function returns.
    for (std::thread& thread : threads)
        thread.join();
    // Serves the performs that were still queued when the loop above stopped.
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
}

// The callbacks arriving on the main thread never reach a record that another thread
// has dropped meanwhile.
TEST(ThreadInvokerStress, ClearPendingOnAnotherThreadWhileTheMainLoopRunsPerforms)
{
    std::atomic<int> runs{0};
    std::atomic<int> deletions{0};
    {
        COSXThreadInvoker invoker(Main());
        RunMainLoopWhile(&invoker, runs, deletions, [&](std::atomic<bool>& postersDone) {
            while (!postersDone)
                invoker.ClearPending();
        });
        // Run or cleared, each of the 3 * 3000 = 9000 commands is deleted exactly once. The count
        // is taken while the invoker still exists, so its destructor has no part in it.
        EXPECT_EQ(kPosters * kPostsPerPoster, deletions.load());
    }
    EXPECT_EQ(0, CFRunLoopTestCountPendingPerforms(CFRunLoopGetMain()));
    // How many commands ran and how many were cleared depends on the timing, so there is only an
    // upper bound.
    EXPECT_LE(runs.load(), kPosters * kPostsPerPoster);
}

// Destroyed on another thread while its performs are arriving: a callback running then
// ends first, later ones find no invoker.
TEST(ThreadInvokerStress, DestructionOnAnotherThreadWhilePerformsAreInFlight)
{
    std::atomic<int> runs{0};
    std::atomic<int> deletions{0};
    auto pInvoker = std::make_unique<COSXThreadInvoker>(Main());
    RunMainLoopWhile(pInvoker.get(), runs, deletions, [&](std::atomic<bool>& postersDone) {
        // The posters use the raw pointer, so the invoker may go only after the last of them has
        // finished posting.
        while (!postersDone)
            std::this_thread::yield();
        pInvoker.reset();
    });
    // Commands that never ran must have been deleted by the destruction.
    EXPECT_EQ(kPosters * kPostsPerPoster, deletions.load());
    EXPECT_LE(runs.load(), kPosters * kPostsPerPoster);
    EXPECT_EQ(0, CFRunLoopTestCountPendingPerforms(CFRunLoopGetMain()));
}

TEST(ThreadInvokerCallbackClass, IsMadeOncePerModuleWithTheModuleSuffix)
{
    Vantry::Core::CCharString name;
    name.Attach(Vantry::GUI::MakeModuleClassName("COSXThreadInvoker_ObjCCallback"));
    Class cls = COSXThreadInvoker::GetCallbackClass();
    ASSERT_NE(nullptr, cls);
    EXPECT_EQ(cls, COSXThreadInvoker::GetCallbackClass());
    EXPECT_STREQ(name.GetString(), class_getName(cls));
    // The getter, the Objective-C runtime and the registry must all lead to the same class.
    EXPECT_EQ(cls, objc_getClass(name.GetString()));
    EXPECT_EQ(cls, Vantry::GUI::CRuntimeClassRegistry::GetInstance().Find(name.GetString()));
    EXPECT_EQ(objc_getClass("NSObject"), class_getSuperclass(cls));
    // The encoding of a method that returns void and takes nothing beyond self and _cmd.
    EXPECT_STREQ("v@:", method_getTypeEncoding(class_getInstanceMethod(cls, sel_registerName("OnCallback"))));
    Ivar data = class_getInstanceVariable(cls, "ObjCCallbackClass_callbackData");
    ASSERT_NE(nullptr, data);
    EXPECT_STREQ("^v", ivar_getTypeEncoding(data));
    // The variable holds a pointer, so its offset has to be a multiple of 8.
    EXPECT_EQ(0, ivar_getOffset(data) % 8);
}

} // namespace

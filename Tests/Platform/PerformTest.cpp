// performSelector:onThread:withObject:waitUntilDone: and its modes: form.

#include <gtest/gtest.h>

#include <AppKit/AppKit.h>
#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ObjcTestSupport.h"

using namespace ObjcTest;

namespace {

// Guards g_log, since messages may be performed on the main thread or on a worker while another
// thread reads the log.
std::mutex g_logLock;
std::vector<std::string> g_log;

// Each performed message logs "label@mode", with "+" for a thread other than the main one.
void RecordMessage(id, SEL, id label)
{
    std::string entry = CFStringGetCStringPtr(reinterpret_cast<CFStringRef>(label), kCFStringEncodingUTF8);
    // The copied mode is owned here and must be released. It is null when the thread's run loop is
    // not running, and the entry then gets "-" as its mode.
    CFStringRef mode = CFRunLoopCopyCurrentMode(CFRunLoopGetCurrent());
    entry += "@";
    entry += mode ? CFStringGetCStringPtr(mode, kCFStringEncodingUTF8) : "-";
    if (mode)
        CFRelease(mode);
    if (!Msg<BOOL>(ClassObject("NSThread"), "isMainThread"))
        entry += "+";
    // The entry is built before the lock is taken, so the lock covers just the append.
    std::lock_guard<std::mutex> guard(g_logLock);
    g_log.push_back(entry);
}

// Runs on the thread the message was posted to, so the current loop is that thread's own. This is
// how a test ends CFRunLoopRun on a worker.
void StopLoop(id, SEL)
{
    CFRunLoopStop(CFRunLoopGetCurrent());
}

Class ProbeClass()
{
    // The static initialiser makes and registers the class once per process, on first use, and the
    // tests share it afterwards.
    static Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), UniqueName("PerformProbe").c_str(), 0);
        Add(made, "record:", RecordMessage, "v@:@");
        Add(made, "stopLoop", StopLoop, "v@:");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

// Swaps the log out under the lock and so empties it: a test sees in each call just what was
// performed since the call before.
std::vector<std::string> TakeLog()
{
    std::lock_guard<std::mutex> guard(g_logLock);
    std::vector<std::string> log;
    log.swap(g_log);
    return log;
}

// Returns an owned string, which the fixture releases in TearDown.
id Label(const char* text)
{
    return reinterpret_cast<id>(const_cast<__CFString*>(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8)));
}

id MainThread()
{
    return Msg<id>(ClassObject("NSThread"), "mainThread");
}

// The array retains its modes through the type callbacks, and the caller must release the array.
// An empty list gives an empty array, not null.
CFArrayRef Modes(std::initializer_list<NSString*> modes)
{
    std::vector<const void*> values(modes.begin(), modes.end());
    return CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks);
}

CFStringRef Mode(NSString* mode)
{
    return reinterpret_cast<CFStringRef>(mode);
}

// Owns one probe and three labels per test, as a new fixture object is made for each. SetUp drops
// log entries left by an earlier test, and TearDown drains the main loop before it gives up the
// references.
class PerformTest : public ::testing::Test
{
protected:
    void SetUp() override { TakeLog(); }
    void TearDown() override
    {
        // Performs still pending hold references and would otherwise run during a later test. The
        // default mode does not reach those posted for the modal mode alone, so that mode is run
        // as well.
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        CFRunLoopTestRunUntilIdle(Mode(NSModalPanelRunLoopMode));
        CFRelease(m_Label1);
        CFRelease(m_Label2);
        CFRelease(m_Label3);
        Msg(m_Probe, "release");
    }

    // Uses the form without modes, which posts in the common modes.
    void Post(id thread, id label, bool wait) const
    {
        Msg(m_Probe, "performSelector:onThread:withObject:waitUntilDone:", sel_registerName("record:"), thread, label,
            wait ? YES : NO);
    }
    void PostIn(CFArrayRef modes, id label) const
    {
        Msg(m_Probe, "performSelector:onThread:withObject:waitUntilDone:modes:", sel_registerName("record:"),
            MainThread(), label, NO, modes);
    }

    id m_Probe = Msg<id>(Msg<id>(AsObject(ProbeClass()), "alloc"), "init");
    id m_Label1 = Label("1");
    id m_Label2 = Label("2");
    id m_Label3 = Label("3");
};

TEST_F(PerformTest, PostsRunInPostingOrderWhenTheLoopRuns)
{
    Post(MainThread(), m_Label1, false);
    // The thread is joined before the loop runs, so 2 and 3 are surely queued after 1 and the
    // expected order is fixed although two threads post.
    std::thread([&] {
        Post(MainThread(), m_Label2, false);
        Post(MainThread(), m_Label3, false);
    }).join();
    EXPECT_TRUE(TakeLog().empty()) << "nothing runs before the loop does";
    EXPECT_EQ(3, CFRunLoopTestCountPendingPerforms(CFRunLoopGetMain()));
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    const std::vector<std::string> expected{"1@kCFRunLoopDefaultMode", "2@kCFRunLoopDefaultMode",
                                            "3@kCFRunLoopDefaultMode"};
    EXPECT_EQ(expected, TakeLog());
}

TEST_F(PerformTest, ReturnAfterSourceHandledRunsOnePerform)
{
    Post(MainThread(), m_Label1, false);
    Post(MainThread(), m_Label2, false);
    // The last argument makes the run return after one handled source, so 2 stays queued and the
    // ten seconds are not used up.
    EXPECT_EQ(kCFRunLoopRunHandledSource, CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, true));
    EXPECT_EQ(std::vector<std::string>{"1@kCFRunLoopDefaultMode"}, TakeLog());
    // With zero seconds the loop makes a single pass. It still performs 2, yet reports a timeout
    // because it was not told to return after a source.
    EXPECT_EQ(kCFRunLoopRunTimedOut, CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false));
    EXPECT_EQ(std::vector<std::string>{"2@kCFRunLoopDefaultMode"}, TakeLog());
}

TEST_F(PerformTest, ModesSelectTheRunsThatPerform)
{
    CFArrayRef modal = Modes({NSModalPanelRunLoopMode});
    PostIn(modal, m_Label1);
    Post(MainThread(), m_Label2, false); // common modes
    // Label 1 waits for the modal mode alone, so this run passes over it and performs 2. It stays
    // queued through the event tracking run too, and is performed once the loop runs in the modal
    // mode.
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(std::vector<std::string>{"2@kCFRunLoopDefaultMode"}, TakeLog());
    Post(MainThread(), m_Label3, false);
    CFRunLoopTestRunUntilIdle(Mode(NSEventTrackingRunLoopMode));
    EXPECT_EQ(std::vector<std::string>{"3@NSEventTrackingRunLoopMode"}, TakeLog());
    CFRunLoopTestRunUntilIdle(Mode(NSModalPanelRunLoopMode));
    EXPECT_EQ(std::vector<std::string>{"1@NSModalPanelRunLoopMode"}, TakeLog());

    // No mode: nothing is queued.
    CFArrayRef none = Modes({});
    // Both an empty array and a null one must leave the queue empty, since a perform without a
    // mode could not run.
    PostIn(none, m_Label1);
    PostIn(nullptr, m_Label1);
    EXPECT_EQ(0, CFRunLoopTestCountPendingPerforms(CFRunLoopGetMain()));
    CFRelease(none);
    CFRelease(modal);
}

TEST_F(PerformTest, WaitingPerformOnTheTargetThreadRunsAtOnce)
{
    Post(MainThread(), m_Label1, true);
    // The message is sent directly inside the call. No loop is running then, hence "-" as the
    // mode. Queueing it would block for good, because the waiting thread is the one that would
    // have to run the loop.
    EXPECT_EQ(std::vector<std::string>{"1@-"}, TakeLog());
    EXPECT_EQ(0, CFRunLoopTestCountPendingPerforms(CFRunLoopGetMain()));
}

TEST_F(PerformTest, WaitingPerformFromAnotherThreadReturnsOnceItRan)
{
    size_t loggedAtReturn = 0;
    std::thread poster([&] {
        Post(MainThread(), m_Label1, true);
        std::lock_guard<std::mutex> guard(g_logLock);
        // Read as soon as the waiting call returns: a size of 1 proves that the message had run by
        // then.
        loggedAtReturn = g_log.size();
    });
    // Waits for the perform without a time limit of its own.
    while (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, true) != kCFRunLoopRunHandledSource)
    {
    }
    // Joining must come after the loop has handled the perform, since the poster is blocked until
    // then. After the join, loggedAtReturn can be read without a lock.
    poster.join();
    EXPECT_EQ(1u, loggedAtReturn);
    EXPECT_EQ(std::vector<std::string>{"1@kCFRunLoopDefaultMode"}, TakeLog());
}

TEST_F(PerformTest, ReceiverAndArgumentAreRetainedUntilThePerformRan)
{
    // Counts are compared with this starting point, because their absolute values are no part of
    // the contract.
    const CFIndex probeCount = CFGetRetainCount(m_Probe);
    const CFIndex labelCount = CFGetRetainCount(m_Label1);
    Post(MainThread(), m_Label1, false);
    // The queued perform holds one reference to the receiver and one to the argument, so the
    // caller could release both right after posting.
    EXPECT_EQ(probeCount + 1, CFGetRetainCount(m_Probe));
    EXPECT_EQ(labelCount + 1, CFGetRetainCount(m_Label1));
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(probeCount, CFGetRetainCount(m_Probe));
    EXPECT_EQ(labelCount, CFGetRetainCount(m_Label1));
}

TEST_F(PerformTest, PerformsReachASecondaryThreadRunningItsLoop)
{
    std::promise<id> threadObject;
    std::thread worker([&] {
        // The reference keeps the thread object valid for the main thread, which goes on using it
        // until after the join.
        threadObject.set_value(Msg<id>(Msg<id>(ClassObject("NSThread"), "currentThread"), "retain"));
        // A timer far away keeps the loop from finishing before the performs arrive.
        CFRunLoopTimerRef keepAlive = CFRunLoopTimerCreate(nullptr, 1.0e12, 0, 0, 0, nullptr, nullptr);
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), keepAlive, kCFRunLoopDefaultMode);
        // Returns when stopLoop is performed, after which the timer can be taken down.
        CFRunLoopRun();
        CFRunLoopTimerInvalidate(keepAlive);
        CFRelease(keepAlive);
    });
    id thread = threadObject.get_future().get();
    Post(thread, m_Label1, false);
    // Waiting here covers a blocked poster on the main thread. Label 1 was queued first and so is
    // performed first.
    Post(thread, m_Label2, true);
    // Posted last, so both records are made before the loop stops, and the join below can finish.
    Msg(m_Probe, "performSelector:onThread:withObject:waitUntilDone:", sel_registerName("stopLoop"), thread, nil, NO);
    worker.join();
    const std::vector<std::string> expected{"1@kCFRunLoopDefaultMode+", "2@kCFRunLoopDefaultMode+"};
    EXPECT_EQ(expected, TakeLog());
    Msg(thread, "release");
}

TEST_F(PerformTest, PerformsForAnEndedThreadAreDropped)
{
    id thread = nil;
    std::thread([&] {
        thread = Msg<id>(Msg<id>(ClassObject("NSThread"), "currentThread"), "retain");
        // Asking for the loop creates it, so the thread ends as one that did have a run loop.
        CFRunLoopGetCurrent();
    }).join();
    const CFIndex labelCount = CFGetRetainCount(m_Label1);
    Post(thread, m_Label1, false);
    // No loop is left to perform this, so waiting for it would block forever unless the message is
    // dropped.
    Post(thread, m_Label1, true); // returns at once
    // An unchanged count shows that a dropped perform keeps no reference to its argument.
    EXPECT_EQ(labelCount, CFGetRetainCount(m_Label1));
    EXPECT_TRUE(TakeLog().empty());
    Msg(thread, "release");
}

TEST(PerformModes, ModeNamesAreTheSystemTexts)
{
    const std::pair<NSString*, const char*> names[] = {
        {NSDefaultRunLoopMode, "kCFRunLoopDefaultMode"},
        {NSRunLoopCommonModes, "kCFRunLoopCommonModes"},
        {NSModalPanelRunLoopMode, "NSModalPanelRunLoopMode"},
        {NSEventTrackingRunLoopMode, "NSEventTrackingRunLoopMode"},
    };
    for (const auto& [mode, text] : names)
        EXPECT_STREQ(text, CFStringGetCStringPtr(Mode(mode), kCFStringEncodingUTF8));
    // Equality is by content, so AppKit's constant and Core Foundation's may be distinct objects.
    EXPECT_TRUE(CFEqual(Mode(NSDefaultRunLoopMode), kCFRunLoopDefaultMode));
}

} // namespace

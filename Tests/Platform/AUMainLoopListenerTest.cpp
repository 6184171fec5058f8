// Event listeners on the main event loop's run loop, as hosts make them: notices arrive when
// the main run loop runs, changes from other threads coalesce, and none arrives after
// dispose has returned.

#include <gtest/gtest.h>

#include <Carbon/Carbon.h>

#include "Platform/AUTestUnits.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct SMainLoopNotice
{
    AudioUnitEventType type;
    AudioUnitParameterValue value;
    bool onMainThread;
};

// The callback writes here through its refCon, so a record must outlive its listener. The optional
// function lets a test act from within the callback.
struct SMainLoopRecord
{
    std::mutex lock;
    std::vector<SMainLoopNotice> notices;
    std::function<void()> during;
};

// Stores the notice under the lock and releases it before calling during, which may sleep or
// dispose the listener; neither should happen with the lock held.
void MainLoopRecordEvent(void* refCon, void*, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value)
{
    auto* record = static_cast<SMainLoopRecord*>(refCon);
    {
        std::lock_guard<std::mutex> guard(record->lock);
        // Each thread has its own run loop, so comparing the current one with the main one tells
        // whether this is the main thread.
        record->notices.push_back({event->mEventType, value, CFRunLoopGetCurrent() == CFRunLoopGetMain()});
    }
    // Calling an empty std::function throws, so a record without an action skips this.
    if (record->during)
        record->during();
}

AudioUnitEvent MainLoopEvent(AudioUnitEventType type, AudioUnit unit)
{
    AudioUnitEvent event{};
    event.mEventType = type;
    event.mArgument.mParameter = {unit, AUTest::kMix, kAudioUnitScope_Global, 0};
    return event;
}

// A listener as a hosted parameter makes it: the main event loop's run loop, the default
// mode, 0.05 s interval and granularity, the three parameter events.
AUEventListenerRef MainLoopListener(SMainLoopRecord& record, AudioUnit unit)
{
    AUEventListenerRef listener = nullptr;
    // The Carbon call returns a general CFTypeRef, hence the cast to the run loop type.
    auto runLoop = (CFRunLoopRef)GetCFRunLoopFromEventLoop(GetMainEventLoop());
    EXPECT_EQ(AUEventListenerCreate(MainLoopRecordEvent, &record, runLoop, kCFRunLoopDefaultMode, 0.05f, 0.05f,
                                    &listener),
              noErr);
    for (AudioUnitEventType type : {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                                    kAudioUnitEvent_EndParameterChangeGesture})
    {
        const AudioUnitEvent event = MainLoopEvent(type, unit);
        EXPECT_EQ(AUEventListenerAddEventType(listener, nullptr, &event), noErr);
    }
    return listener;
}

// Sets the value and also sends a change event explicitly. AudioUnitSetParameter raises a change
// of its own as well, so one call here can queue two events for one value; the tests rely on them
// being merged.
void MainLoopSetValue(AudioUnit unit, float value)
{
    AudioUnitSetParameter(unit, AUTest::kMix, kAudioUnitScope_Global, 0, value, 0);
    const AudioUnitEvent change = MainLoopEvent(kAudioUnitEvent_ParameterValueChange, unit);
    AUEventListenerNotify(nullptr, nullptr, &change);
}

// The worker is joined before the loop runs, so all its changes are pending at once. The hundred
// values end at 100 / 100 = 1.0 and give one notice. In the second half 0.25 and 0.75 merge to
// 0.75, with the gestures still on either side.
TEST(AUMainLoopListenerTest, ChangesFromAnotherThreadArriveOnTheMainLoopCoalescedAndInOrder)
{
    AUTest::CDrivenMainLoop loop;
    AUTest::CUnit unit(AUTest::GainComponent());
    SMainLoopRecord record;
    AUEventListenerRef listener = MainLoopListener(record, unit);
    AudioUnit target = unit;
    std::thread([target] {
        for (int i = 1; i <= 100; ++i)
            MainLoopSetValue(target, static_cast<float>(i) / 100.0f);
    }).join();
    // Nothing may be delivered on the sending thread; with the worker joined and the loop not yet
    // run, the vector can be read without the lock.
    EXPECT_TRUE(record.notices.empty());
    loop.Run(0.05);
    ASSERT_EQ(record.notices.size(), 1u);
    EXPECT_EQ(record.notices[0].type, static_cast<AudioUnitEventType>(kAudioUnitEvent_ParameterValueChange));
    EXPECT_EQ(record.notices[0].value, 1.0f);
    EXPECT_TRUE(record.notices[0].onMainThread);

    record.notices.clear();
    std::thread([target] {
        const AudioUnitEvent begin = MainLoopEvent(kAudioUnitEvent_BeginParameterChangeGesture, target);
        const AudioUnitEvent end = MainLoopEvent(kAudioUnitEvent_EndParameterChangeGesture, target);
        AUEventListenerNotify(nullptr, nullptr, &begin);
        MainLoopSetValue(target, 0.25f);
        MainLoopSetValue(target, 0.75f);
        AUEventListenerNotify(nullptr, nullptr, &end);
    }).join();
    loop.Run(0.05);
    ASSERT_EQ(record.notices.size(), 3u);
    EXPECT_EQ(record.notices[0].type, static_cast<AudioUnitEventType>(kAudioUnitEvent_BeginParameterChangeGesture));
    EXPECT_EQ(record.notices[1].type, static_cast<AudioUnitEventType>(kAudioUnitEvent_ParameterValueChange));
    EXPECT_EQ(record.notices[1].value, 0.75f);
    EXPECT_EQ(record.notices[2].type, static_cast<AudioUnitEventType>(kAudioUnitEvent_EndParameterChangeGesture));
    EXPECT_EQ(AUListenerDispose(listener), noErr);
}

TEST(AUMainLoopListenerTest, NoNoticeArrivesAfterDisposeReturns)
{
    AUTest::CDrivenMainLoop loop;
    AUTest::CUnit unit(AUTest::GainComponent());
    AudioUnit target = unit;

    // Disposed from within its own callback: the notices still queued are dropped.
    SMainLoopRecord own;
    AUEventListenerRef ownListener = MainLoopListener(own, unit);
    // Two gesture events are queued, and these do not merge. The first callback disposes the
    // listener, so a size of 1 afterwards shows that the second one was dropped.
    own.during = [&] { EXPECT_EQ(AUListenerDispose(ownListener), noErr); };
    const AudioUnitEvent begin = MainLoopEvent(kAudioUnitEvent_BeginParameterChangeGesture, target);
    const AudioUnitEvent end = MainLoopEvent(kAudioUnitEvent_EndParameterChangeGesture, target);
    AUEventListenerNotify(nullptr, nullptr, &begin);
    AUEventListenerNotify(nullptr, nullptr, &end);
    loop.Run(0.05);
    EXPECT_EQ(own.notices.size(), 1u);

    // Disposed from another thread while a callback runs: dispose waits for it to end.
    SMainLoopRecord record;
    AUEventListenerRef listener = MainLoopListener(record, unit);
    std::atomic<bool> entered{false};
    std::atomic<bool> disposed{false};
    // Starts as true, so the check fails unless the callback really ran and saw the flag still
    // unset.
    bool disposedDuringCallback = true;
    record.during = [&] {
        entered = true;
        // Gives the other thread time to reach dispose.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Read as the callback's last step: a true here would mean that dispose had returned while
        // the callback was still running.
        disposedDuringCallback = disposed.load();
    };
    // Waits until the callback has been entered, so the dispose call falls inside it. The flag is
    // set only after dispose returns, which makes it a marker of the return and not of the call.
    std::thread disposer([&] {
        while (!entered.load())
            std::this_thread::yield();
        AUListenerDispose(listener);
        disposed = true;
    });
    AUEventListenerNotify(nullptr, nullptr, &begin);
    loop.Run(0.05);
    // The joined thread has finished with the listener, so what follows is certain to happen after
    // the disposal.
    disposer.join();
    EXPECT_FALSE(disposedDuringCallback);
    ASSERT_EQ(record.notices.size(), 1u);
    // An event sent after the disposal finds no registration, and the count stays at 1.
    AUEventListenerNotify(nullptr, nullptr, &end);
    loop.Run(0.05);
    EXPECT_EQ(record.notices.size(), 1u);
}

} // namespace

// Parameters and listeners: AudioUnitSetParameter on the calling thread, property
// listeners called at once or (from a render) later on the main run loop, event
// listeners that coalesce value changes and keep gestures in order, and a render path
// that neither allocates nor waits while other threads change the listeners.

#include <gtest/gtest.h>

#include <AudioToolbox/AudioToolboxTestHooks.h>

#include "Platform/AUTestUnits.h"

#include <atomic>
#include <thread>

// The sanitizers' allocator hook (weak: absent from builds without a sanitizer).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*))
    __attribute__((weak));

using namespace AUTest;

namespace {

// Block length of CRenderedGain: its output buffers are sized by it and its sample time advances
// by it, so both must keep using the same constant.
constexpr UInt32 kFrames = 64;

// Counts the calls of NoteProperty and keeps the arguments of the latest one only. Scope and
// element start at 99, so a test that expects the global scope and element 0 cannot pass on
// untouched defaults.
struct SPropertyNotices
{
    int count = 0;
    AudioUnitPropertyID id = 0;
    AudioUnitScope scope = 99;
    AudioUnitElement element = 99;
};

// The refCon must be the SPropertyNotices given at registration. Nothing is locked here, so a test
// may read the counts only when no delivery can be running, such as after the main loop has
// returned.
void NoteProperty(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    auto* notices = static_cast<SPropertyNotices*>(refCon);
    ++notices->count;
    notices->id = id;
    notices->scope = scope;
    notices->element = element;
}

// Stands in for listeners whose calls do not matter; the allocation test adds and removes it with
// different refCons while rendering goes on.
void IgnoreProperty(void*, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement)
{
}

// The object is kept because it names the registration that led to the call: a listener can
// register the same event for several objects.
struct SEventNotice
{
    AudioUnitEventType type;
    AudioUnitParameterValue value;
    void* object;
};

// The refCon is the vector itself. Its push_back may allocate, which is acceptable because these
// calls come from the main run loop and not from the counted render thread.
void RecordEvent(void* refCon, void* object, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value)
{
    static_cast<std::vector<SEventNotice>*>(refCon)->push_back({event->mEventType, value, object});
}

// The braces fill the unit, parameter, scope and element in their declared order. The same
// description serves to register, to notify and to remove, so the fields must match between those
// calls.
AudioUnitEvent ParameterEvent(AudioUnitEventType type, AudioUnit unit, AudioUnitParameterID id)
{
    AudioUnitEvent event{};
    event.mEventType = type;
    event.mArgument.mParameter = {unit, id, kAudioUnitScope_Global, 0};
    return event;
}

// A gain unit fed with ones, initialised, rendered block after block.
class CRenderedGain
{
public:
    // The input callback has to be in place before the first render, and it is handed the address
    // of the member "one". The object must therefore stay where it was built for as long as it
    // renders.
    CRenderedGain() : unit(GainComponent()), out(2, kFrames, false)
    {
        SetInputCallback(unit, FillInput, &one);
        AudioUnitInitialize(unit);
    }

    // Steps the sample time by one block per call, so the stamps run 0, 64, 128 and no two blocks
    // share one. The time advances even if the render fails.
    OSStatus Render()
    {
        AudioUnitRenderActionFlags flags = 0;
        const AudioTimeStamp ts = TimeStamp(sampleTime);
        sampleTime += kFrames;
        return AudioUnitRender(unit, &flags, &ts, 0, kFrames, out.list());
    }

    CTestGain* object() { return Object<CTestGain>(unit); }

    CUnit unit;
    CBuffers out;
    float one = 1.0f;
    Float64 sampleTime = 0;
};

// An event listener on the main run loop with registrations for a parameter's events.
class CParameterListener
{
public:
    // Registers the address of notices as the refCon and this as the object, which is how a test
    // recognises its own registration in SEventNotice::object. Both addresses are held by the
    // listener until it is disposed.
    CParameterListener(AudioUnit unit, AudioUnitParameterID id)
    {
        AUEventListenerCreate(RecordEvent, &notices, CFRunLoopGetMain(), kCFRunLoopDefaultMode, 0.01f, 0.0f,
                              &listener);
        for (AudioUnitEventType type : {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                                        kAudioUnitEvent_EndParameterChangeGesture})
        {
            const AudioUnitEvent event = ParameterEvent(type, unit, id);
            AUEventListenerAddEventType(listener, this, &event);
        }
    }
    // The destructor's body runs before the members are destroyed, so the listener is gone while
    // notices still exists and no callback can write to a dead vector.
    ~CParameterListener() { AUListenerDispose(listener); }
    // A copy would dispose the same listener twice, and its registration would still point at the
    // source object's notices.
    CParameterListener(const CParameterListener&) = delete;
    CParameterListener& operator=(const CParameterListener&) = delete;

    AUEventListenerRef listener = nullptr;
    std::vector<SEventNotice> notices;
};

// The onSetParameter hook receives only an id and a value, so the unit for the nested call has to
// come from here. It must be set before the hook is installed.
AudioUnit s_reentrantUnit = nullptr;

// Sets kMix to half of a new kGain from inside the set of kGain. The nested set enters this hook
// again with kMix, and the test of the id ends the recursion there.
void SetMixFromGain(AudioUnitParameterID id, AudioUnitParameterValue value)
{
    if (id == kGain)
        AudioUnitSetParameter(s_reentrantUnit, kMix, kAudioUnitScope_Global, 0, value / 2, 0);
}

// Allocations of the counting thread, seen through the sanitizer's allocator hook.
thread_local bool t_counting = false;
// Per thread, so that allocations by the main thread and the run loop while it delivers do not
// count against the renderer.
thread_local long t_allocations = 0;

// Runs inside the allocator on the allocating thread. It must not allocate itself, as that would
// call it again; it touches only two thread-local variables.
void CountMalloc(const volatile void*, size_t)
{
    if (t_counting)
        ++t_allocations;
}

void IgnoreFree(const volatile void*)
{
}

// The function-local static installs the hook once per process, however often this is called. The
// weak symbol has a null address without a sanitizer, so it is tested before the call; a result of
// 0 also counts as not installed.
bool InstallAllocationHook()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                  __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree) != 0;
    return installed;
}

} // namespace

TEST(AUListenerTest, SetParameterRunsOnTheCallingThreadAndReenters)
{
    CUnit gain(GainComponent());
    s_reentrantUnit = gain;
    CTestGain* au = Object<CTestGain>(gain);
    au->onSetParameter = SetMixFromGain;
    std::thread::id worker;
    std::thread setter([&] {
        worker = std::this_thread::get_id();
        EXPECT_EQ(AudioUnitSetParameter(gain, kGain, kAudioUnitScope_Global, 0, 0.8f, 0), noErr);
    });
    // Joining first makes the worker's id and the unit's recorded state visible to this thread
    // before they are compared.
    setter.join();
    EXPECT_EQ(au->setParameterThread, worker);
    // One call for kGain from the worker and one nested call for kMix from the hook.
    EXPECT_EQ(au->setParameterCalls, 2);
    AudioUnitParameterValue value = 0;
    ASSERT_EQ(AudioUnitGetParameter(gain, kGain, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, 0.8f);
    ASSERT_EQ(AudioUnitGetParameter(gain, kMix, kAudioUnitScope_Global, 0, &value), noErr);
    // An exact comparison is right here: halving a float changes only its exponent, so 0.8f / 2 is
    // 0.4f.
    EXPECT_EQ(value, 0.4f);
}

// The loop is never run, so a count of 1 straight after PropertyChanged can only come from a
// direct call. The later steps leave the count at 1: first for a property without a listener, then
// after the listener is removed with the same function and refCon.
TEST(AUListenerTest, PropertyChangedOutsideARenderCallsListenersAtOnce)
{
    CDrivenMainLoop loop;
    CUnit gain(GainComponent());
    SPropertyNotices notices;
    ASSERT_EQ(AudioUnitAddPropertyListener(gain, kAudioUnitProperty_Latency, NoteProperty, &notices), noErr);
    Object<CTestGain>(gain)->PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    EXPECT_EQ(notices.count, 1);
    Object<CTestGain>(gain)->PropertyChanged(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0);
    EXPECT_EQ(notices.count, 1);
    ASSERT_EQ(AudioUnitRemovePropertyListenerWithUserData(gain, kAudioUnitProperty_Latency, NoteProperty, &notices),
              noErr);
    Object<CTestGain>(gain)->PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    EXPECT_EQ(notices.count, 1);
}

// The render itself must leave the count at 0, since a listener is free to block or allocate. The
// two identical changes made in one block then arrive as a single call, and the second run of the
// loop shows that nothing was left pending.
TEST(AUListenerTest, PropertyChangedInsideARenderIsDeliveredOnTheMainRunLoop)
{
    CDrivenMainLoop loop;
    CRenderedGain gain;
    SPropertyNotices notices;
    ASSERT_EQ(AudioUnitAddPropertyListener(gain.unit, kAudioUnitProperty_Latency, NoteProperty, &notices), noErr);
    CTestGain* au = gain.object();
    au->onProcess = [au] {
        au->PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
        au->PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    };
    ASSERT_EQ(gain.Render(), noErr);
    EXPECT_EQ(notices.count, 0);
    loop.Run();
    EXPECT_EQ(notices.count, 1);
    EXPECT_EQ(notices.id, static_cast<AudioUnitPropertyID>(kAudioUnitProperty_Latency));
    EXPECT_EQ(notices.scope, static_cast<AudioUnitScope>(kAudioUnitScope_Global));
    EXPECT_EQ(notices.element, 0u);
    loop.Run();
    EXPECT_EQ(notices.count, 1);
}

// One render sets kMix 1000 times, from 0.001 up to 1000 / 1000 = 1.0. AudioUnitSetParameter
// raises the change events by itself, and the listener is told only the final value.
TEST(AUListenerTest, ValueChangesDuringARenderCoalesceToTheLastValue)
{
    CDrivenMainLoop loop;
    CRenderedGain gain;
    CParameterListener listener(gain.unit, kMix);
    AudioUnit unit = gain.unit;
    gain.object()->onProcess = [unit] {
        for (int i = 1; i <= 1000; ++i)
            AudioUnitSetParameter(unit, kMix, kAudioUnitScope_Global, 0, static_cast<float>(i) / 1000.0f, 0);
    };
    ASSERT_EQ(gain.Render(), noErr);
    EXPECT_TRUE(listener.notices.empty());
    loop.Run();
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.notices[0].type, static_cast<AudioUnitEventType>(kAudioUnitEvent_ParameterValueChange));
    EXPECT_EQ(listener.notices[0].value, 1.0f);
    // CParameterListener registers itself as the object, so this identifies the registration as
    // well as the value.
    EXPECT_EQ(listener.notices[0].object, &listener);
}

// Twelve events go in: begin, ten values and end. Three come out, because only the run of values
// between the two gestures is merged, to its last value of 10. A change must not move past a
// gesture, or a host would see it outside the touch it belongs to.
TEST(AUListenerTest, GesturesKeepTheirOrderAroundCoalescedChanges)
{
    CDrivenMainLoop loop;
    CRenderedGain gain;
    CParameterListener listener(gain.unit, kMix);
    AudioUnit unit = gain.unit;
    gain.object()->onProcess = [unit] {
        const AudioUnitEvent begin = ParameterEvent(kAudioUnitEvent_BeginParameterChangeGesture, unit, kMix);
        const AudioUnitEvent end = ParameterEvent(kAudioUnitEvent_EndParameterChangeGesture, unit, kMix);
        AUEventListenerNotify(nullptr, nullptr, &begin);
        for (int i = 1; i <= 10; ++i)
            AudioUnitSetParameter(unit, kMix, kAudioUnitScope_Global, 0, static_cast<float>(i), 0);
        AUEventListenerNotify(nullptr, nullptr, &end);
    };
    ASSERT_EQ(gain.Render(), noErr);
    loop.Run();
    ASSERT_EQ(listener.notices.size(), 3u);
    EXPECT_EQ(listener.notices[0].type, static_cast<AudioUnitEventType>(kAudioUnitEvent_BeginParameterChangeGesture));
    EXPECT_EQ(listener.notices[1].type, static_cast<AudioUnitEventType>(kAudioUnitEvent_ParameterValueChange));
    EXPECT_EQ(listener.notices[1].value, 10.0f);
    EXPECT_EQ(listener.notices[2].type, static_cast<AudioUnitEventType>(kAudioUnitEvent_EndParameterChangeGesture));
}

TEST(AUListenerTest, AFullQueueCountsWhatItDrops)
{
    CDrivenMainLoop loop;
    CUnit gain(GainComponent());
    CParameterListener listener(gain, kGain);
    // The overflow count may already hold drops from earlier tests in the process, so only the
    // difference is compared.
    const UInt64 before = AUEventListenerTestOverflowCount();
    const UInt32 capacity = AUEventListenerTestQueueCapacity();
    const AudioUnitEvent begin = ParameterEvent(kAudioUnitEvent_BeginParameterChangeGesture, gain, kGain);
    // Begin gestures are used because each is delivered separately, so the notices can be counted
    // against the queue's entries. The loop does not run meanwhile, so nothing drains: with
    // capacity places, the 10 extra events are dropped and counted.
    for (UInt32 i = 0; i < capacity + 10; ++i)
        AUEventListenerNotify(nullptr, nullptr, &begin);
    EXPECT_EQ(AUEventListenerTestOverflowCount() - before, 10u);
    loop.Run();
    EXPECT_EQ(listener.notices.size(), capacity);
}

TEST(AUListenerTest, SenderAndRemovedRegistrationsGetNothing)
{
    CDrivenMainLoop loop;
    CUnit gain(GainComponent());
    CParameterListener listener(gain, kGain);
    const AudioUnitEvent begin = ParameterEvent(kAudioUnitEvent_BeginParameterChangeGesture, gain, kGain);
    // Naming the listener as the sender keeps the event from coming back to it; the next step
    // sends the same event with no sender.
    AUEventListenerNotify(listener.listener, nullptr, &begin);
    loop.Run();
    EXPECT_TRUE(listener.notices.empty());

    AUEventListenerNotify(nullptr, nullptr, &begin);
    // The event is already queued when its registration is removed. The empty result after the run
    // shows that registrations are also checked at delivery, not only when the event is sent.
    ASSERT_EQ(AUEventListenerRemoveEventType(listener.listener, &listener, &begin), noErr);
    loop.Run();
    EXPECT_TRUE(listener.notices.empty());
    // The registration is already gone, and removing it again is reported as an error.
    EXPECT_EQ(AUEventListenerRemoveEventType(listener.listener, &listener, &begin), paramErr);

    // Another parameter's changes are not this registration's.
    AudioUnitSetParameter(gain, kMix, kAudioUnitScope_Global, 0, 0.1f, 0);
    loop.Run();
    EXPECT_TRUE(listener.notices.empty());
}

TEST(AUListenerTest, RenderPathAllocatesNothingWhileListenersChange)
{
    if (!InstallAllocationHook())
        GTEST_SKIP() << "no sanitizer allocator hook";
    CDrivenMainLoop loop;
    CRenderedGain gain;
    CParameterListener listener(gain.unit, kMix);
    SPropertyNotices notices;
    ASSERT_EQ(AudioUnitAddPropertyListener(gain.unit, kAudioUnitProperty_Latency, NoteProperty, &notices), noErr);
    // A render notification is added so that its calls are part of the measured path too.
    ASSERT_EQ(AudioUnitAddRenderNotify(gain.unit, [](void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*,
                                                     UInt32, UInt32, AudioBufferList*) -> OSStatus { return noErr; },
                                       nullptr),
              noErr);
    AudioUnit unit = gain.unit;
    CTestGain* au = gain.object();
    // Each block sends a gesture pair, eight value changes and a property change, so every kind of
    // notice used in these tests passes through the counted render.
    au->onProcess = [unit, au] {
        const AudioUnitEvent begin = ParameterEvent(kAudioUnitEvent_BeginParameterChangeGesture, unit, kMix);
        const AudioUnitEvent end = ParameterEvent(kAudioUnitEvent_EndParameterChangeGesture, unit, kMix);
        AUEventListenerNotify(nullptr, nullptr, &begin);
        for (int i = 0; i < 8; ++i)
            AudioUnitSetParameter(unit, kMix, kAudioUnitScope_Global, 0, static_cast<float>(i), 0);
        AUEventListenerNotify(nullptr, nullptr, &end);
        au->PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    };

    // Results are carried out of the renderer by reference. allocations starts at -1, so the final
    // check for 0 cannot pass unless the thread has stored its count.
    std::atomic<bool> done{false};
    long allocations = -1;
    bool hookWorks = false;
    OSStatus renderStatus = noErr;
    std::thread renderer([&] {
        // The hook sees this thread's allocations.
        t_counting = true;
        // The volatile pointer keeps the compiler from removing the unused new and delete, which
        // it is otherwise allowed to do.
        int* volatile probe = new int(1);
        delete probe;
        t_counting = false;
        // Exactly one allocation must have been seen. Without this check a hook that does nothing
        // would make the zero at the end meaningless.
        hookWorks = t_allocations == 1;
        t_allocations = 0;
        gain.Render(); // warms up what a first call may make
        t_counting = true;
        // Stops at the first failing block, so the status checked at the end is that of the
        // failure and not of a later block.
        for (int block = 0; block < 500 && renderStatus == noErr; ++block)
            renderStatus = gain.Render();
        t_counting = false;
        // The counter is thread-local and the main thread would read its own copy, so it is passed
        // on through a captured variable.
        allocations = t_allocations;
        done = true;
    });
    // Meanwhile listeners come and go and the main loop delivers.
    std::vector<int> refs(8);
    // Only the renderer calls Render; this thread changes the listener lists and runs the loop.
    // Each pass adds eight property registrations, told apart by the address of each int, and one
    // event registration under another object, then takes all of them away.
    while (!done)
    {
        for (int& ref : refs)
            AudioUnitAddPropertyListener(gain.unit, kAudioUnitProperty_Latency, IgnoreProperty, &ref);
        const AudioUnitEvent change = ParameterEvent(kAudioUnitEvent_ParameterValueChange, gain.unit, kMix);
        AUEventListenerAddEventType(listener.listener, &refs, &change);
        loop.Run(0.02);
        for (int& ref : refs)
            AudioUnitRemovePropertyListenerWithUserData(gain.unit, kAudioUnitProperty_Latency, IgnoreProperty, &ref);
        AUEventListenerRemoveEventType(listener.listener, &refs, &change);
    }
    renderer.join();
    // Delivers what the last blocks queued after the loop above had ended.
    loop.Run();
    EXPECT_EQ(renderStatus, noErr);
    EXPECT_TRUE(hookWorks);
    EXPECT_EQ(allocations, 0);
    // Together with the next check this proves that notices really flowed, so the count of zero
    // was not measured on an idle path.
    EXPECT_GT(notices.count, 0);
    EXPECT_FALSE(listener.notices.empty());
}

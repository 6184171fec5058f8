/*
 * Carries parameter and property events from a notifying thread to listener callbacks on their run
 * loops. A notification walks the process-wide listener list, matches the event against the
 * registrations of each listener except the sender, and pushes a notice into that listener's
 * queue; the listener's timer pops the notices and calls its procedure. Notifiers take no lock
 * here, so slot fields are atomics that are read first and trusted only if the slot's generation
 * is still valid afterwards. A listener takes registrations from creation until disposal, which
 * stops delivery before its record goes back to the pool.
 */
#include <AudioToolbox/AUEventListenerInternal.h>
#include <AudioToolbox/AudioToolboxTestHooks.h>
#include <AudioUnit/AURecordPool.h>
#include <AudioUnit/AUSlotList.h>
#include <CoreAudio/HostTime.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

// Notifying never allocates or waits: each registration has a slot that holds the latest
// parameter value (or property element), and each listener a bounded queue that keeps
// the order of notices; the queue is drained on the listener's run loop by a timer.

namespace {

// The queue finds a cell by masking a position with capacity - 1, which works for powers of two
// alone: position 259 & 255 is cell 3.
constexpr UInt32 kQueueCapacity = 256; // a power of two
// Wildcard for a registration's id or element; scope and type have none.
constexpr UInt32 kAny = 0xFFFFFFFF;
// Lies above the element (bits 0-31) and the scope (bits 32-39) of a pending word, so that a
// change at scope 0, element 0 still differs from "nothing pending".
constexpr UInt64 kPendingFlag = 1ULL << 63;

std::atomic<UInt64> s_overflows{0};

struct SRegistration
{
    std::atomic<AudioUnitEventType> type{0};
    std::atomic<AudioUnit> unit{nullptr};
    std::atomic<UInt32> id{0};
    std::atomic<AudioUnitScope> scope{0};
    std::atomic<AudioUnitElement> element{0};
    std::atomic<void*> object{nullptr};
    std::atomic<AudioUnitParameterValue> value{0.0f};
    // A value change or property change waits for delivery (the latest one).
    std::atomic<UInt64> pending{0};
};

using Registrations = TAUSlotList<SRegistration>;

// The generation is the slot's at the time of the notice, so Deliver can tell when the
// registration was removed in the meantime.
struct SNotice
{
    Registrations::SNode* registration;
    uint32_t generation;
    AudioUnitEventType type;
    UInt64 hostTime;
};

// Bounded multi-producer queue (sequence numbers per cell).
class CNoticeQueue
{
public:
    // Sequence i in cell i means "free for the push at position i".
    CNoticeQueue()
    {
        for (UInt32 i = 0; i < kQueueCapacity; ++i)
            mCells[i].sequence.store(i, std::memory_order_relaxed);
    }

    // Claims a tail position, fills its cell, then publishes it; returns false at once when the
    // queue is full. With 256 unread notices the tail is 256 and maps to cell 0, whose sequence is
    // still 1, so the difference is -255.
    bool Push(const SNotice& notice)
    {
        size_t position = mTail.load(std::memory_order_relaxed);
        for (;;)
        {
            SCell& cell = mCells[position & (kQueueCapacity - 1)];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const intptr_t difference = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position);
            if (difference == 0)
            {
                // A failed exchange reloads position with the current tail, and the loop tries
                // again with that cell.
                if (mTail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    cell.notice = notice;
                    // The release store pairs with Pop's acquire load: a reader that sees position
                    // + 1 also sees the whole notice, so the notice must be written first.
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                // Another producer already took this position; start again from the current tail.
                position = mTail.load(std::memory_order_relaxed);
            }
        }
    }

    // Mirror of Push: a cell is readable when its sequence is position + 1. In a new queue,
    // position 0 finds sequence 0, a difference of -1, and reports empty. A cell that is claimed
    // but not yet published reads as empty too, and waits for a later call.
    bool Pop(SNotice& notice)
    {
        size_t position = mHead.load(std::memory_order_relaxed);
        for (;;)
        {
            SCell& cell = mCells[position & (kQueueCapacity - 1)];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const intptr_t difference = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position + 1);
            if (difference == 0)
            {
                if (mHead.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    notice = cell.notice;
                    // Frees the cell for the push one lap later: popping position 3 stores 259,
                    // the sequence that Push at position 259 expects in cell 3.
                    cell.sequence.store(position + kQueueCapacity, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                position = mHead.load(std::memory_order_relaxed);
            }
        }
    }

private:
    struct SCell
    {
        std::atomic<size_t> sequence{0};
        SNotice notice{};
    };
    SCell mCells[kQueueCapacity];
    std::atomic<size_t> mTail{0};
    std::atomic<size_t> mHead{0};
};

} // namespace

// Listener records are kept for reuse after dispose: a notifier that still holds one
// pushes notices whose registrations are no longer valid, and they are dropped.
struct AUListenerBase
{
    std::atomic<bool> live{false};
    std::atomic<AUEventListenerProc> proc{nullptr};
    std::atomic<void*> userData{nullptr};
    // Held while notices are delivered, and by dispose and create around the timer, so
    // that no callback runs once dispose has returned. Recursive: a callback may dispose
    // of its own listener, or make a new one.
    std::recursive_mutex deliverLock;
    CFRunLoopTimerRef timer = nullptr; // guarded by deliverLock
    Registrations registrations;
    CNoticeQueue queue;
    AUListenerBase* nextFree = nullptr;
};

namespace {

struct SListenerEntry
{
    std::atomic<AUListenerBase*> listener{nullptr};
};

struct SListeners
{
    TAUSlotList<SListenerEntry> list;
    TAURecordPool<AUListenerBase> records;
};

SListeners& Listeners()
{
    static SListeners* listeners = new SListeners; // outlives every static destructor
    return *listeners;
}

// Relies on the parameter events having the lowest enum values, with the end of a gesture as the
// last of them.
bool IsParameterEvent(AudioUnitEventType type)
{
    return type <= kAudioUnitEvent_EndParameterChangeGesture;
}

// What an event is about: unit, parameter or property id, scope, element.
struct STarget
{
    AudioUnit unit;
    UInt32 id;
    AudioUnitScope scope;
    AudioUnitElement element;
};

// The event's argument is a union, so the type decides which member may be read.
STarget TargetOf(const AudioUnitEvent& event)
{
    if (IsParameterEvent(event.mEventType))
    {
        const AudioUnitParameter& p = event.mArgument.mParameter;
        return {p.mAudioUnit, p.mParameterID, p.mScope, p.mElement};
    }
    const AudioUnitProperty& p = event.mArgument.mProperty;
    return {p.mAudioUnit, p.mPropertyID, p.mScope, p.mElement};
}

AudioUnitEvent MakeEvent(AudioUnitEventType type, AudioUnit unit, UInt32 id, AudioUnitScope scope,
                         AudioUnitElement element)
{
    AudioUnitEvent event{};
    event.mEventType = type;
    if (IsParameterEvent(type))
        event.mArgument.mParameter = {unit, id, scope, element};
    else
        event.mArgument.mProperty = {unit, id, scope, element};
    return event;
}

void Enqueue(AUListenerBase& listener, const SNotice& notice)
{
    if (!listener.queue.Push(notice))
        s_overflows.fetch_add(1, std::memory_order_relaxed);
}

// Timer callback that drains the queue under deliverLock. The loop condition is tested again after
// each callback, because a callback may dispose of this listener, or dispose and create so that
// the record returns with another timer; in both cases the rest of the queue is left alone.
void Deliver(CFRunLoopTimerRef timer, void* info)
{
    auto* listener = static_cast<AUListenerBase*>(info);
    std::lock_guard<std::recursive_mutex> guard(listener->deliverLock);
    SNotice notice{};
    // A disposed listener (or a fire of the timer of a record since reused) delivers nothing.
    while (listener->live.load(std::memory_order_acquire) && listener->timer == timer &&
           listener->queue.Pop(notice))
    {
        SRegistration& r = notice.registration->payload;
        UInt64 pending = 0;
        // Taken before the value is read. A notifier stores the value first and the pending word
        // second, so this exchange sees a value at least as new as the word. A change that arrives
        // after it finds the flag clear and queues a new notice; reading the value first could
        // lose that change.
        if (notice.type == kAudioUnitEvent_ParameterValueChange || notice.type == kAudioUnitEvent_PropertyChange)
            pending = r.pending.exchange(0, std::memory_order_acq_rel);
        const AudioUnitParameterValue value = r.value.load(std::memory_order_acquire);
        AudioUnit unit = r.unit.load(std::memory_order_acquire);
        const UInt32 id = r.id.load(std::memory_order_acquire);
        AudioUnitScope scope = r.scope.load(std::memory_order_acquire);
        AudioUnitElement element = r.element.load(std::memory_order_acquire);
        void* object = r.object.load(std::memory_order_acquire);
        // Checked after the fields are copied: if the slot was given up while they were being
        // read, the mix of old and new values is dropped here.
        if (!Registrations::IsValid(*notice.registration, notice.generation))
            continue;
        // The registration's element may be the wildcard, so the callback gets the scope and
        // element of the change itself, unpacked from the pending word.
        if (pending & kPendingFlag)
        {
            scope = static_cast<AudioUnitScope>((pending >> 32) & 0xFF);
            element = static_cast<AudioUnitElement>(pending & 0xFFFFFFFF);
        }
        const AudioUnitEvent event = MakeEvent(notice.type, unit, id, scope, element);
        if (AUEventListenerProc proc = listener->proc.load(std::memory_order_acquire))
            proc(listener->userData.load(std::memory_order_acquire), object, &event, notice.hostTime, value);
    }
}

// Tests a registration against a concrete event. The fields are read one by one without a lock, so
// the caller must check the slot's generation afterwards before using a match.
bool Matches(const SRegistration& r, AudioUnitEventType type, AudioUnit unit, UInt32 id, AudioUnitScope scope,
             AudioUnitElement element)
{
    const UInt32 rid = r.id.load(std::memory_order_acquire);
    const AudioUnitElement relement = r.element.load(std::memory_order_acquire);
    return r.type.load(std::memory_order_acquire) == type && r.unit.load(std::memory_order_acquire) == unit &&
           (rid == id || rid == kAny) && r.scope.load(std::memory_order_acquire) == scope &&
           (relement == element || relement == kAny);
}

} // namespace

// Takes a record from the pool and sets it up under deliverLock, so a timer that fires at once on
// another thread waits until the record is complete. A null mode means the default mode; the last
// Float32 is ignored.
extern "C" OSStatus AUEventListenerCreate(AUEventListenerProc inProc, void* inUserData, CFRunLoopRef inRunLoop,
                                          CFStringRef inRunLoopMode, Float32 inNotificationInterval, Float32,
                                          AUEventListenerRef* outListener)
{
    if (!inProc || !outListener || !inRunLoop)
        return paramErr;
    SListeners& listeners = Listeners();
    AUListenerBase* listener = listeners.records.Take();
    {
        std::lock_guard<std::recursive_mutex> guard(listener->deliverLock);
        listener->proc.store(inProc, std::memory_order_release);
        listener->userData.store(inUserData, std::memory_order_release);
        // At least one millisecond: a timer with interval 0 would fire once and then be
        // invalidated, so an interval of 0 becomes 0.001.
        const CFTimeInterval interval = std::max(0.001, static_cast<double>(inNotificationInterval));
        // No retain or release callbacks: the timer doesn't own the record, so dispose must
        // invalidate the timer before giving the record back.
        CFRunLoopTimerContext context{0, listener, nullptr, nullptr, nullptr};
        listener->timer =
            CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + interval, interval, 0, 0, Deliver, &context);
        CFRunLoopAddTimer(inRunLoop, listener->timer, inRunLoopMode ? inRunLoopMode : kCFRunLoopDefaultMode);
        listener->live.store(true, std::memory_order_release);
    }
    // Listed last, so notifiers can't find the listener before its timer and procedure are set.
    listeners.list.Add([&](SListenerEntry& entry) { entry.listener.store(listener, std::memory_order_relaxed); });
    *outListener = listener;
    return noErr;
}

// Adds a registration without looking for an equal one. The id and element may be the wildcard;
// types above property change are refused.
extern "C" OSStatus AUEventListenerAddEventType(AUEventListenerRef inListener, void* inObject,
                                                const AudioUnitEvent* inEvent)
{
    if (!inListener || !inEvent || !inListener->live.load(std::memory_order_acquire) ||
        inEvent->mEventType > kAudioUnitEvent_PropertyChange)
        return paramErr;
    const STarget target = TargetOf(*inEvent);
    inListener->registrations.Add([&](SRegistration& r) {
        // A flag left over from an earlier use of the slot would make the first change look
        // already queued, and no notice would be pushed.
        r.pending.store(0, std::memory_order_relaxed);
        r.type.store(inEvent->mEventType, std::memory_order_relaxed);
        r.unit.store(target.unit, std::memory_order_relaxed);
        r.id.store(target.id, std::memory_order_relaxed);
        r.scope.store(target.scope, std::memory_order_relaxed);
        r.element.store(target.element, std::memory_order_relaxed);
        r.object.store(inObject, std::memory_order_relaxed);
        r.value.store(0.0f, std::memory_order_relaxed);
    });
    return noErr;
}

// Compares for equality, without wildcards: a registration made with the wildcard element is
// removed by passing the wildcard again, not by naming element 0. Returns paramErr when nothing
// matches.
extern "C" OSStatus AUEventListenerRemoveEventType(AUEventListenerRef inListener, void* inObject,
                                                   const AudioUnitEvent* inEvent)
{
    if (!inListener || !inEvent || !inListener->live.load(std::memory_order_acquire))
        return paramErr;
    const STarget target = TargetOf(*inEvent);
    const bool removed = inListener->registrations.Remove([&](const SRegistration& r) {
        return r.object.load(std::memory_order_relaxed) == inObject &&
               r.type.load(std::memory_order_relaxed) == inEvent->mEventType &&
               r.unit.load(std::memory_order_relaxed) == target.unit &&
               r.id.load(std::memory_order_relaxed) == target.id &&
               r.scope.load(std::memory_order_relaxed) == target.scope &&
               r.element.load(std::memory_order_relaxed) == target.element;
    });
    return removed ? noErr : paramErr;
}

extern "C" OSStatus AUListenerDispose(AUEventListenerRef inListener)
{
    // The exchange lets one caller through; a second dispose of the same listener gets paramErr.
    // Clearing live first also ends a running delivery before its next notice.
    if (!inListener || !inListener->live.exchange(false, std::memory_order_acq_rel))
        return paramErr;
    SListeners& listeners = Listeners();
    listeners.list.Remove([&](const SListenerEntry& entry) {
        return entry.listener.load(std::memory_order_relaxed) == inListener;
    });
    // Repeats until Remove finds nothing more, which makes the notices still queued for these
    // registrations invalid.
    while (inListener->registrations.Remove([](const SRegistration&) { return true; }))
    {
    }
    {
        // Waits for a delivery running on another thread to end.
        std::lock_guard<std::recursive_mutex> guard(inListener->deliverLock);
        CFRunLoopTimerInvalidate(inListener->timer);
        CFRelease(inListener->timer);
        inListener->timer = nullptr;
    }
    // Last step, since from here on a create may take the record again.
    listeners.records.Give(inListener);
    return noErr;
}

// Queues the event for the matching registrations of the listeners, except the sending one; a null
// sender excludes nobody. The host time is read once, so all notices of one call carry the same
// time.
extern "C" OSStatus AUEventListenerNotifyValue(AUEventListenerRef inSendingListener, void*,
                                               const AudioUnitEvent* inEvent, AudioUnitParameterValue inValue)
{
    if (!inEvent || inEvent->mEventType > kAudioUnitEvent_PropertyChange)
        return paramErr;
    const STarget target = TargetOf(*inEvent);
    const AudioUnitEventType type = inEvent->mEventType;
    const UInt64 hostTime = AudioGetCurrentHostTime();
    Listeners().list.ForEach([&](auto& entryNode, uint32_t entryGeneration) {
        AUListenerBase* listener = entryNode.payload.listener.load(std::memory_order_acquire);
        if (!listener || listener == inSendingListener ||
            !TAUSlotList<SListenerEntry>::IsValid(entryNode, entryGeneration))
            return;
        listener->registrations.ForEach([&](Registrations::SNode& node, uint32_t generation) {
            SRegistration& r = node.payload;
            if (!Matches(r, type, target.unit, target.id, target.scope, target.element) ||
                !Registrations::IsValid(node, generation))
                return;
            const SNotice notice{&node, generation, type, hostTime};
            if (type == kAudioUnitEvent_ParameterValueChange || type == kAudioUnitEvent_PropertyChange)
            {
                // Changes between two deliveries coalesce into the one queued notice.
                r.value.store(inValue, std::memory_order_release);
                // Scope 1, element 5 gives 0x8000000100000005. The scope keeps its low 8 bits.
                const UInt64 word = kPendingFlag | (static_cast<UInt64>(target.scope & 0xFF) << 32) | target.element;
                // The notifier that finds the flag clear pushes the notice; later ones just
                // replace value and word. Changes to 0.1, 0.2 and 0.3 before the timer fires give
                // one callback with 0.3 and the host time of the first.
                if (!(r.pending.exchange(word, std::memory_order_acq_rel) & kPendingFlag))
                {
                    if (!listener->queue.Push(notice))
                    {
                        // With the queue full no notice is on its way, so the flag must be
                        // cleared; otherwise later changes would count on one and this
                        // registration would stay silent.
                        r.pending.store(0, std::memory_order_release);
                        s_overflows.fetch_add(1, std::memory_order_relaxed);
                    }
                }
                return;
            }
            // Gesture events aren't merged: each takes its own place in the queue, so a begin and
            // its end both arrive, in order.
            Enqueue(*listener, notice);
        });
    });
    return noErr;
}

// For a value change, reads the parameter's current value from the unit and passes it on; other
// events carry 0.
extern "C" OSStatus AUEventListenerNotify(AUEventListenerRef inSendingListener, void* inSendingObject,
                                          const AudioUnitEvent* inEvent)
{
    if (!inEvent)
        return paramErr;
    AudioUnitParameterValue value = 0.0f;
    if (inEvent->mEventType == kAudioUnitEvent_ParameterValueChange)
    {
        const AudioUnitParameter& p = inEvent->mArgument.mParameter;
        AudioUnitGetParameter(p.mAudioUnit, p.mParameterID, p.mScope, p.mElement, &value);
    }
    return AUEventListenerNotifyValue(inSendingListener, inSendingObject, inEvent, value);
}

// Notices dropped on full queues, summed over all listeners since the process started.
extern "C" UInt64 AUEventListenerTestOverflowCount(void)
{
    return s_overflows.load(std::memory_order_relaxed);
}

extern "C" UInt32 AUEventListenerTestQueueCapacity(void)
{
    return kQueueCapacity;
}

// Run loops and run-loop timers.
//
// One lock guards every loop, timer and queued perform. Nothing runs user code with it
// held: callouts, performed selectors and the releases of objects (which may send
// "dealloc" or call a timer's release callback) happen after it is let go.

#include "CoreFoundation/CFRunLoopInternal.h"

#include "CoreFoundation/CFInternal.h"
#include "DarwinTestHooks.h"

#include <CoreFoundation/CFRunLoopTestHooks.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace PlatformImpl {
// Runs queued performs and timers on per-thread loops, each loop made on first use and kept in a
// map by thread object. PerformOnThread and the timer calls change a loop's state under the lock
// and wake it. Run, on the loop's own thread, repeats a pass: performs, due timers, the pass
// observer, the checks for stop, timeout and emptiness, then a sleep until the next date or wake.
// A run pushes a frame and pops it on return, so runs nest. Objects losing a reference under the
// lock go through DeferredReleases, because their dealloc may need the same lock.
struct RunLoopState;
struct TimerState;
} // namespace PlatformImpl

// The object handed out as a CFRunLoopRef. Its state is a separate C++ allocation, made in
// NewRunLoop and deleted in RunLoopDealloc, so a reference to it is good only while the object is
// retained.
struct __CFRunLoop
{
    Class isa;
    PlatformImpl::RunLoopState* state;
};

// Same layout as the loop object: CFRunLoopTimerCreate allocates the state and TimerDealloc
// deletes it.
struct __CFRunLoopTimer
{
    Class isa;
    PlatformImpl::TimerState* state;
};

namespace PlatformImpl {

OBJC_BUILTIN_CLASS(CFRunLoop, "__CFRunLoop", NSObject, NSObject, sizeof(__CFRunLoop), kRunLoopTypeID);
OBJC_BUILTIN_CLASS(CFRunLoopTimer, "__CFRunLoopTimer", NSObject, NSObject, sizeof(__CFRunLoopTimer),
                   kRunLoopTimerTypeID);

namespace {

// The text must be a literal, since its length is taken with sizeof less the terminator:
// "kCFRunLoopDefaultMode" has a sizeof of 22 and a length of 21. constinit has the object ready
// before any dynamic initializer runs.
#define MODE_NAME_OBJECT(var, text)                                                                             \
    constinit objc_static_object<__CFString> var{                                                               \
        {kObjcImmortal, 0}, {&NSString_class, text, sizeof(text) - 1, sizeof(text) - 1, false}}

MODE_NAME_OBJECT(s_defaultMode, "kCFRunLoopDefaultMode");
MODE_NAME_OBJECT(s_commonModes, "kCFRunLoopCommonModes");

// Mode names are interned: each name has one number for the life of the process, and
// loops, timers and performs hold and compare numbers.
using ModeId = std::uint32_t;
// These four numbers must equal the places of the names in kWellKnownModeNames, because Globals
// interns that array in order before any other name.
constexpr ModeId kDefaultModeId = 0;
constexpr ModeId kCommonModesId = 1;
constexpr ModeId kModalPanelModeId = 2;
constexpr ModeId kEventTrackingModeId = 3;
// The first two texts must also match s_defaultMode and s_commonModes: a mode passed in as a
// string is recognised only by interning its text.
const char* const kWellKnownModeNames[] = {"kCFRunLoopDefaultMode", "kCFRunLoopCommonModes",
                                           "NSModalPanelRunLoopMode", "NSEventTrackingRunLoopMode"};

// A synchronous perform's caller.
struct PerformWaiter
{
    // Set under the global lock, and tested as the wait's predicate so that a spurious wakeup does
    // not let the caller go early.
    bool done = false;
    std::condition_variable signal;
};

// A message waiting to be sent on the loop's thread. It owns one reference to target and one to
// arg, taken in PerformOnThread and given back by RunPerforms or DropPerforms. It has no
// destructor, so erasing an entry without one of those two leaks them.
struct PerformEntry
{
    id target = nullptr;
    SEL sel = nullptr;
    id arg = nullptr;
    std::vector<ModeId> modes;
    // Points into the stack of the blocked caller, or is null when nobody waits.
    PerformWaiter* waiter = nullptr;
    // Rises by one for each perform queued on the loop, which lets a pass leave alone what was
    // queued after it began.
    uint64_t sequence = 0;
};

// One run of a loop (runs nest).
struct RunFrame
{
    ModeId mode = kDefaultModeId;
    // Set by CFRunLoopStop for the innermost run and read once per pass; it goes away with the
    // frame, so a stop never carries over to an outer or later run.
    bool stopped = false;
};

} // namespace

// loop and modes change together under the lock: a timer with a loop has at least one mode, and
// one without a loop has none.
struct TimerState
{
    CFAbsoluteTime fireDate = 0;
    // Zero for a one-shot timer, never negative. Like order, it is set only at creation, which is
    // why the getters read both without the lock.
    CFTimeInterval interval = 0;
    CFIndex order = 0;
    CFRunLoopTimerCallBack callout = nullptr;
    CFRunLoopTimerContext context{};
    // Goes from true to false once and never back. While it is true, the context's release
    // callback is still owed.
    bool valid = true;
    // True while the callout runs, so that a nested run started from the callout does not fire the
    // same timer again.
    bool firing = false;
    // Counts SetNextFireDate calls, so a fire date set by the callout is kept.
    uint64_t dateChanges = 0;
    __CFRunLoop* loop = nullptr; // the loop whose modes hold the timer
    // May hold kCommonModesId, which stands for whatever modes are common at the moment of
    // matching.
    std::vector<PlatformImpl::ModeId> modes;
};

struct RunLoopState
{
    bool isMain = false;
    bool finished = false; // the thread has ended
    bool waiting = false;
    // Remembers a wake that comes while the loop is busy; the next Wait then returns at once
    // instead of sleeping through it.
    bool wakePending = false;
    std::condition_variable wake;
    // The last frame belongs to the innermost run.
    std::vector<RunFrame> frames;
    // Never holds kCommonModesId itself; CFRunLoopAddCommonMode refuses it.
    std::vector<PlatformImpl::ModeId> commonModes;
    std::vector<__CFRunLoopTimer*> timers; // each retained once
    // In order of sequence, since numbering and appending happen under one hold of the lock.
    std::deque<PerformEntry> performs;
    uint64_t nextSequence = 0;
    id runLoopObject = nullptr; // owned
};

namespace {

struct Globals
{
    // Not recursive: a function that takes it must not be called with it held. The condition
    // variables of loops and waiters are used with this same mutex.
    std::mutex lock;
    // By thread object (not retained: a loop goes when its thread object does); each
    // loop retained once.
    std::unordered_map<id, __CFRunLoop*> loops;
    Class threadClass = nullptr;
    // Interned mode names: a name's number is its place in names (which keeps references).
    std::unordered_map<std::string, ModeId> modeIds;
    // A deque, because appending to it does not move existing strings; Run keeps a pointer to a
    // name after letting the lock go.
    std::deque<std::string> modeNames;

    Globals()
    {
        for (const char* name : kWellKnownModeNames)
            Intern(name);
    }
    // Under the lock.
    ModeId Intern(const std::string& name)
    {
        auto found = modeIds.find(name);
        if (found != modeIds.end())
            return found->second;
        // The new number is the index the name is about to get, so it must be read before the
        // push. With the four known names in place, the first new mode becomes 4.
        const auto modeId = static_cast<ModeId>(modeNames.size());
        modeNames.push_back(name);
        modeIds.emplace(name, modeId);
        return modeId;
    }
};

// Never destroyed: threads and loops may still be released while the process exits.
Globals& State()
{
    static Globals* globals = new Globals;
    return *globals;
}

using Guard = std::unique_lock<std::mutex>;

// Objects and timer infos to release once the lock is let go. Declare it before the guard.
class DeferredReleases
{
public:
    DeferredReleases() = default;
    DeferredReleases(const DeferredReleases&) = delete;
    DeferredReleases& operator=(const DeferredReleases&) = delete;
    // Locals are destroyed in reverse order, so an instance declared before the guard gets here
    // after the unlock. Declared after it, the releases would run with the lock held, and a
    // dealloc that takes the lock would deadlock.
    ~DeferredReleases()
    {
        for (const auto& [release, info] : m_Infos)
            release(info);
        for (id obj : m_Objects)
            Send(obj, Sel("release"));
    }

    void Object(id obj)
    {
        if (obj)
            m_Objects.push_back(obj);
    }
    void Info(void (*release)(const void*), const void* info)
    {
        if (release)
            m_Infos.emplace_back(release, info);
    }

private:
    std::vector<id> m_Objects;
    std::vector<std::pair<void (*)(const void*), const void*>> m_Infos;
};

CFAbsoluteTime Now()
{
    return CFAbsoluteTimeGetCurrent();
}

// Absolute times near the present keep about 0.1 µs: a timer is due within a microsecond
// of its date, so that one made for now + interval fires when the clock has moved on by
// the interval.
constexpr CFTimeInterval kDueTolerance = 1.0e-6;

// Run, RunTimers and NextDate share this one test, so a date that ends a sleep also counts as due
// when the timers are looked at. With now at 100, a date of 100.0000005 is due and 100.000002 is
// not. HUGE_VAL is never due.
bool IsDue(CFAbsoluteTime fireDate, CFAbsoluteTime now)
{
    return fireDate <= now + kDueTolerance;
}

// The reference is taken without the lock, as the state pointer stays the same until dealloc; the
// fields that can change still need the lock.
TimerState& StateOf(CFRunLoopTimerRef timer, const char* function)
{
    return *Checked<__CFRunLoopTimer>(timer, kRunLoopTimerTypeID, function)->state;
}

RunLoopState& StateOf(CFRunLoopRef rl, const char* function)
{
    return *Checked<__CFRunLoop>(rl, kRunLoopTypeID, function)->state;
}

void Retain(const void* obj)
{
    if (obj)
        Send<id>(obj, Sel("retain"));
}

// Not under the lock.
void Release(const void* obj)
{
    if (obj)
        Send(obj, Sel("release"));
}

// Under the lock.
ModeId InternMode(const std::string& name)
{
    return State().Intern(name);
}

// Under the lock; the reference stays valid.
const std::string& ModeName(ModeId mode)
{
    return State().modeNames[mode];
}

bool IsCommon(const RunLoopState& loop, ModeId mode)
{
    return std::find(loop.commonModes.begin(), loop.commonModes.end(), mode) != loop.commonModes.end();
}

// An entry filed under the common modes matches any mode in the loop's common set at the time of
// the call. With default and modal panel common, it matches runs in either of them but not one in
// a private mode. Call it under the lock.
bool MatchesMode(const std::vector<ModeId>& modes, const RunLoopState& loop, ModeId mode)
{
    for (const ModeId m : modes)
        if (m == mode || (m == kCommonModesId && IsCommon(loop, mode)))
            return true;
    return false;
}

// Under the lock.
void Wake(RunLoopState& loop)
{
    // The flag is set before notifying because it is the predicate of the sleep; a notify alone
    // would put the loop back to sleep.
    loop.wakePending = true;
    loop.wake.notify_all();
}

bool TimerInMode(const __CFRunLoopTimer* timer, const RunLoopState& loop, ModeId mode)
{
    const TimerState& t = *timer->state;
    return t.valid && MatchesMode(t.modes, loop, mode);
}

// Under the lock: the timer leaves every mode of its loop.
void DetachTimer(__CFRunLoopTimer* timer, DeferredReleases& releases)
{
    TimerState& t = *timer->state;
    if (!t.loop)
        return;
    auto& timers = t.loop->state->timers;
    timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
    // A sleeping loop has to look again, as its mode may now be empty or its next date later. This
    // must come before t.loop is cleared.
    Wake(*t.loop->state);
    t.loop = nullptr;
    t.modes.clear();
    // Gives back the reference CFRunLoopAddTimer took when the timer joined the loop.
    releases.Object(reinterpret_cast<id>(timer));
}

// Under the lock.
void InvalidateTimer(__CFRunLoopTimer* timer, DeferredReleases& releases)
{
    TimerState& t = *timer->state;
    // Makes a second invalidation do nothing, so the context's release callback is queued at most
    // once.
    if (!t.valid)
        return;
    t.valid = false;
    DetachTimer(timer, releases);
    releases.Info(t.context.release, t.context.info);
}

// Under the lock: the queued performs go unrun; their callers are released.
void DropPerforms(RunLoopState& loop, DeferredReleases& releases)
{
    for (PerformEntry& entry : loop.performs)
    {
        releases.Object(entry.target);
        releases.Object(entry.arg);
        // A waiting caller returns just as it would after a run; nothing tells it that its perform
        // was dropped.
        if (entry.waiter)
        {
            entry.waiter->done = true;
            entry.waiter->signal.notify_all();
        }
    }
    loop.performs.clear();
}

bool HasPerform(const RunLoopState& loop, ModeId mode)
{
    for (const PerformEntry& entry : loop.performs)
        if (MatchesMode(entry.modes, loop, mode))
            return true;
    return false;
}

// Earliest fire date of the timers in the mode (HUGE_VAL without one).
CFAbsoluteTime NextFireDate(const RunLoopState& loop, ModeId mode)
{
    CFAbsoluteTime next = HUGE_VAL;
    // A firing timer is left out: its date is still the one that has just come due, and would keep
    // a nested run spinning without sleep.
    for (const __CFRunLoopTimer* timer : loop.timers)
        if (!timer->state->firing && TimerInMode(timer, loop, mode))
            next = std::min(next, timer->state->fireDate);
    return next;
}

// The main loop never counts as empty, so a run on it ends only by stop, timeout or a handled
// perform. Unlike in NextFireDate, a timer that is firing still counts here. Call it under the
// lock.
bool ModeIsEmpty(const RunLoopState& loop, ModeId mode)
{
    if (loop.isMain || HasPerform(loop, mode))
        return false;
    for (const __CFRunLoopTimer* timer : loop.timers)
        if (TimerInMode(timer, loop, mode))
            return false;
    return true;
}

// Under the lock.
__CFRunLoop* NewRunLoop(bool isMain)
{
    // The object's first reference passes to the loops map and is released by ThreadDealloc.
    auto* rl = reinterpret_cast<__CFRunLoop*>(class_createInstance(&CFRunLoop_class, 0));
    if (!rl)
        _objc_fatal("CFRunLoop: out of memory");
    rl->state = new RunLoopState;
    rl->state->isMain = isMain;
    rl->state->commonModes.push_back(kDefaultModeId);
    if (isMain)
    {
        // As the application kit sets them up on the main thread.
        rl->state->commonModes.push_back(kModalPanelModeId);
        rl->state->commonModes.push_back(kEventTrackingModeId);
    }
    return rl;
}

id MainThread()
{
    return Send<id>(State().threadClass, Sel("mainThread"));
}

id CurrentThread()
{
    return Send<id>(State().threadClass, Sel("currentThread"));
}

// Under the lock: the thread's loop, made on first use.
__CFRunLoop* LoopOf(id thread)
{
    // The thread need not be the current one: PerformOnThread may make the loop of a thread that
    // has not asked for it yet, and the performs wait there until it runs.
    Globals& globals = State();
    auto found = globals.loops.find(thread);
    if (found != globals.loops.end())
        return found->second;
    __CFRunLoop* rl = NewRunLoop(thread == MainThread());
    globals.loops.emplace(thread, rl);
    return rl;
}

// Ends the loop of a secondary thread with the thread: what is queued is dropped, and
// later performs for it are refused.
struct ThreadLoopGuard
{
    __CFRunLoop* loop = nullptr;

    ThreadLoopGuard() = default;
    ThreadLoopGuard(const ThreadLoopGuard&) = delete;
    ThreadLoopGuard& operator=(const ThreadLoopGuard&) = delete;
    ~ThreadLoopGuard()
    {
        if (!loop)
            return;
        DeferredReleases releases;
        Guard guard(State().lock);
        // Set in the same hold of the lock that drops the queue, so PerformOnThread either queues
        // before the drop or sees the flag; no synchronous caller is left waiting on an ended
        // thread.
        loop->state->finished = true;
        DropPerforms(*loop->state, releases);
        // Matches the retain in CFRunLoopGetCurrent, which kept the loop alive until this point.
        releases.Object(reinterpret_cast<id>(loop));
    }
};

// A loop lives as long as its thread object.
void ThreadDealloc(id self, SEL sel)
{
    Globals& globals = State();
    __CFRunLoop* rl = nullptr;
    {
        Guard guard(globals.lock);
        auto found = globals.loops.find(self);
        if (found != globals.loops.end())
        {
            rl = found->second;
            // The key is a bare address, so the entry must go before the memory can be reused by
            // another thread object, which would otherwise inherit this loop.
            globals.loops.erase(found);
        }
    }
    // Outside the lock, because the last release runs RunLoopDealloc, which takes it.
    Release(rl);
    SendSuper(self, globals.threadClass, sel);
}

void RunLoopDealloc(id self, SEL sel)
{
    auto* rl = reinterpret_cast<__CFRunLoop*>(self);
    {
        DeferredReleases releases;
        Guard guard(State().lock);
        RunLoopState& loop = *rl->state;
        DropPerforms(loop, releases);
        // Walks a copy, since DetachTimer erases from loop.timers. The timers stay valid and can
        // be added to another loop.
        for (__CFRunLoopTimer* timer : std::vector<__CFRunLoopTimer*>(loop.timers))
            DetachTimer(timer, releases);
        releases.Object(loop.runLoopObject);
        loop.runLoopObject = nullptr;
    }
    // Only after the block above has ended: the deferred releases have run by then and the lock is
    // free.
    delete rl->state;
    rl->state = nullptr;
    SendSuper(self, &CFRunLoop_class, sel);
}

void TimerDealloc(id self, SEL sel)
{
    auto* timer = reinterpret_cast<__CFRunLoopTimer*>(self);
    TimerState* t = timer->state;
    // An invalidated timer has already had its release callback queued, so only a still valid one
    // owes it here. No lock is needed: a loop retains its timers, so one being deallocated is in
    // no loop.
    if (t->valid && t->context.release)
        t->context.release(t->context.info);
    delete t;
    timer->state = nullptr;
    SendSuper(self, &CFRunLoopTimer_class, sel);
}

// A move of the driven clock may make timers due: every waiting loop looks again.
void ClockMoved(void*)
{
    Globals& globals = State();
    Guard guard(globals.lock);
    for (auto& entry : globals.loops)
        Wake(*entry.second->state);
}

// Runs the performs of the mode queued before the pass began, one by one, in order.
CFIndex RunPerforms(RunLoopState& loop, ModeId mode, bool justOne)
{
    Globals& globals = State();
    uint64_t end = 0;
    {
        Guard guard(globals.lock);
        // Performs queued from here on get this number or a higher one and wait for the next pass,
        // so a perform that queues itself again cannot keep this pass from ending. If nextSequence
        // is 5, entries 0 to 4 may run now.
        end = loop.nextSequence;
    }
    CFIndex ran = 0;
    for (;;)
    {
        PerformEntry entry;
        {
            Guard guard(globals.lock);
            // Searches from the front each time, because the message sent last may have queued
            // performs or run them in a nested run, which leaves old iterators invalid.
            auto found = std::find_if(loop.performs.begin(), loop.performs.end(), [&](const PerformEntry& e) {
                return e.sequence < end && MatchesMode(e.modes, loop, mode);
            });
            if (found == loop.performs.end())
                break;
            entry = std::move(*found);
            // Taken out before it is sent, so a nested run inside the target does not send it
            // again.
            loop.performs.erase(found);
        }
        Send(entry.target, entry.sel, entry.arg);
        Release(entry.target);
        Release(entry.arg);
        if (entry.waiter)
        {
            Guard guard(globals.lock);
            // Done and notify stay under one hold of the lock: the waiter is on the caller's stack
            // and may be gone as soon as the caller sees done.
            entry.waiter->done = true;
            entry.waiter->signal.notify_all();
        }
        ++ran;
        if (justOne)
            break;
    }
    return ran;
}

// The first date on the timer's own grid that is not yet due; missed dates are skipped, not made
// up. Fired at 10 with interval 2 and now 15: 12 is past, floor(2.5) + 1 is 3, so the next date is
// 16. The interval must be above zero.
CFAbsoluteTime NextDate(CFAbsoluteTime fired, CFTimeInterval interval, CFAbsoluteTime now)
{
    CFAbsoluteTime next = fired + interval;
    if (IsDue(next, now))
        next = fired + interval * (std::floor((now - fired) / interval) + 1.0);
    // Covers a result that falls within the tolerance. With now at 13.9999995 the formula gives
    // 14, which already counts as due, so it moves on to 16.
    while (IsDue(next, now))
        next += interval;
    return next;
}

// Fires each timer of the mode that is due now, earliest first, once.
CFIndex RunTimers(__CFRunLoop* rl, ModeId mode)
{
    Globals& globals = State();
    RunLoopState& loop = *rl->state;
    // One reading serves the whole pass, so a timer that comes due during the callouts waits for
    // the next pass.
    const CFAbsoluteTime now = Now();
    std::vector<__CFRunLoopTimer*> due;
    {
        Guard guard(globals.lock);
        for (__CFRunLoopTimer* timer : loop.timers)
            if (!timer->state->firing && TimerInMode(timer, loop, mode) && IsDue(timer->state->fireDate, now))
            {
                // Keeps the timer alive through the callouts before its own, any of which may
                // remove it from the loop.
                Retain(timer);
                due.push_back(timer);
            }
        // Equal dates go by order, and equal orders keep the sequence in which the timers joined
        // the loop.
        std::stable_sort(due.begin(), due.end(), [](const __CFRunLoopTimer* a, const __CFRunLoopTimer* b) {
            if (a->state->fireDate != b->state->fireDate)
                return a->state->fireDate < b->state->fireDate;
            return a->state->order < b->state->order;
        });
    }
    CFIndex fired = 0;
    for (__CFRunLoopTimer* timer : due)
    {
        DeferredReleases releases;
        // Hands over the reference taken while collecting, so it is given back on each way out of
        // this iteration, the early continue included.
        releases.Object(reinterpret_cast<id>(timer));
        TimerState& t = *timer->state;
        CFRunLoopTimerCallBack callout = nullptr;
        void* info = nullptr;
        CFAbsoluteTime fireDate = 0;
        uint64_t dateChanges = 0;
        {
            Guard guard(globals.lock);
            // Checked again because an earlier callout may have invalidated, removed or postponed
            // this timer, or a nested run may have fired it.
            if (t.loop != rl || t.firing || !TimerInMode(timer, loop, mode) || !IsDue(t.fireDate, now))
                continue;
            t.firing = true;
            callout = t.callout;
            info = t.context.info;
            fireDate = t.fireDate;
            // Compared after the callout. If the callout calls CFRunLoopTimerSetNextFireDate, the
            // count goes from, say, 3 to 4 and its date is kept; otherwise the next date is worked
            // out from the interval.
            dateChanges = t.dateChanges;
        }
        if (callout)
            callout(timer, info);
        ++fired;
        Guard guard(globals.lock);
        t.firing = false;
        // The callout invalidated the timer, which has already detached it.
        if (!t.valid)
            continue;
        // A one-shot timer ends here even when its callout set a new date.
        if (t.interval <= 0)
            InvalidateTimer(timer, releases);
        else if (t.dateChanges == dateChanges)
            t.fireDate = NextDate(fireDate, t.interval, Now());
    }
    return fired;
}

// Under the lock: sleeps until woken or until the given date.
void Wait(Guard& guard, RunLoopState& loop, CFAbsoluteTime until)
{
    // Uses up a wake that came during the pass and returns, so the caller makes another pass
    // rather than sleep on stale checks.
    if (loop.wakePending)
    {
        loop.wakePending = false;
        return;
    }
    double seconds = until - Now();
    if (seconds <= 0)
        return;
    // Moves of a driven clock wake the loop; the limit covers the clock being released.
    seconds = DarwinIsClockDriven() ? 0.1 : std::min(seconds, 3600.0);
    loop.waiting = true;
    // The lock is let go while sleeping and held again on return, so the caller's guard is still
    // good.
    loop.wake.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return loop.wakePending; });
    loop.waiting = false;
    loop.wakePending = false;
}

// Atomic rather than guarded, so the observer can be read and called without the lock.
constinit std::atomic<MainRunLoopPassObserver> s_passObserver{nullptr};

// The name is the mode's, taken under the lock.
void EndPass(__CFRunLoop* rl, const std::string& name)
{
    if (!rl->state->isMain)
        return;
    if (MainRunLoopPassObserver observer = s_passObserver.load())
        observer(name);
}

// One run in one mode, on the loop's own thread. The lock is dropped for performs, timers and the
// observer, then held from the checks into the sleep, so a wake cannot slip in between them.
CFRunLoopRunResult Run(__CFRunLoop* rl, const std::string& modeName, CFTimeInterval seconds, bool returnAfterSource)
{
    Globals& globals = State();
    RunLoopState& loop = *rl->state;
    ModeId mode = kDefaultModeId;
    const std::string* pName = nullptr;
    {
        Guard guard(globals.lock);
        mode = InternMode(modeName);
        pName = &ModeName(mode);
    }
    // The common modes are a set to file entries under, not a mode a loop can run in.
    if (mode == kCommonModesId)
        return kCFRunLoopRunFinished;
    {
        Guard guard(globals.lock);
        // Returns before any frame is pushed, so an empty mode makes no pass and calls no
        // observer.
        if (ModeIsEmpty(loop, mode))
            return kCFRunLoopRunFinished;
        loop.frames.push_back(RunFrame{mode, false});
    }
    const CFAbsoluteTime deadline = Now() + std::max(seconds, 0.0);
    CFRunLoopRunResult result = kCFRunLoopRunTimedOut;
    for (;;)
    {
        // With returnAfterSource one perform is run and the run ends at once, without firing
        // timers or telling the observer. Firing a timer does not end the run this way.
        if (RunPerforms(loop, mode, returnAfterSource) > 0 && returnAfterSource)
        {
            result = kCFRunLoopRunHandledSource;
            break;
        }
        RunTimers(rl, mode);
        EndPass(rl, *pName);
        Guard guard(globals.lock);
        // The last frame is this run's own, as nested runs have popped theirs. Stop is tested
        // first, so it wins over a timeout or an emptied mode.
        if (loop.frames.back().stopped)
        {
            result = kCFRunLoopRunStopped;
            break;
        }
        const CFAbsoluteTime now = Now();
        // Tested after the work, so a run of zero seconds still makes one full pass.
        if (seconds <= 0 || now >= deadline)
        {
            result = kCFRunLoopRunTimedOut;
            break;
        }
        if (ModeIsEmpty(loop, mode))
        {
            result = kCFRunLoopRunFinished;
            break;
        }
        const CFAbsoluteTime next = NextFireDate(loop, mode);
        // Something came in during the pass, such as a perform queued by a callout, so go round
        // again without sleeping.
        if (HasPerform(loop, mode) || IsDue(next, now))
            continue;
        // Without timers next is HUGE_VAL and the deadline alone limits the sleep.
        Wait(guard, loop, std::min(deadline, next));
    }
    Guard guard(globals.lock);
    loop.frames.pop_back();
    return result;
}

void RegisterRunLoopClasses()
{
    // Also builds the globals, so they exist before any of the dealloc methods added below can
    // run.
    Globals& globals = State();
    objc_getClass("NSObject"); // the built-in classes first
    _objc_registerBuiltinClass(&CFRunLoop_class);
    AddMethod(&CFRunLoop_class, "dealloc", RunLoopDealloc, "v@:");
    _objc_registerBuiltinClass(&CFRunLoopTimer_class);
    AddMethod(&CFRunLoopTimer_class, "dealloc", TimerDealloc, "v@:");
    globals.threadClass = objc_getClass("NSThread");
    AddMethod(globals.threadClass, "dealloc", ThreadDealloc, "v@:");
    DarwinAddClockObserver(ClockMoved, nullptr);
}

// At load, before any thread object can go.
[[maybe_unused]] const bool s_registered = (RegisterRunLoopClasses(), true);

} // namespace

void PerformOnThread(id thread, id target, SEL sel, id arg, bool wait, const std::vector<std::string>& modes)
{
    if (!thread || !target || !sel || modes.empty())
        return;
    // Waiting for one's own loop would never end, so the message is sent at once, whatever the
    // modes.
    if (wait && thread == CurrentThread())
    {
        Send(target, sel, arg);
        return;
    }
    Retain(target);
    Retain(arg);
    DeferredReleases releases;
    PerformWaiter waiter;
    Guard guard(State().lock);
    RunLoopState& loop = *LoopOf(thread)->state;
    if (loop.finished)
    {
        // The thread has ended and nothing would run the entry, so the two references just taken
        // are given back and even a waiting caller returns at once.
        releases.Object(target);
        releases.Object(arg);
        return;
    }
    std::vector<ModeId> ids;
    ids.reserve(modes.size());
    for (const std::string& mode : modes)
        ids.push_back(InternMode(mode));
    loop.performs.push_back(PerformEntry{target, sel, arg, std::move(ids), wait ? &waiter : nullptr,
                                         loop.nextSequence++});
    // The loop may be asleep on a date far off and has to see the new entry.
    Wake(loop);
    if (wait)
        waiter.signal.wait(guard, [&] { return waiter.done; });
}

// make runs with the lock held, so it must not call anything here that takes it. The loop owns the
// result until RunLoopDealloc; a null result is not kept and make is called again next time.
id RunLoopObject(CFRunLoopRef rl, id (*make)(CFRunLoopRef rl))
{
    RunLoopState& loop = StateOf(rl, "RunLoopObject");
    Guard guard(State().lock);
    if (!loop.runLoopObject)
        loop.runLoopObject = make(rl);
    return loop.runLoopObject;
}

void SetMainRunLoopPassObserver(MainRunLoopPassObserver observer)
{
    s_passObserver.store(observer);
}

std::string RunLoopModeName(CFStringRef mode)
{
    if (!mode)
        _objc_fatal("CFRunLoop: NULL mode");
    if (const char* text = CFStringGetCStringPtr(mode, kCFStringEncodingUTF8))
        return text;
    _objc_fatal("CFRunLoop: the mode is not a string");
}

} // namespace PlatformImpl

using namespace PlatformImpl;

const CFStringRef kCFRunLoopDefaultMode = &s_defaultMode.object;
const CFStringRef kCFRunLoopCommonModes = &s_commonModes.object;

extern "C" CFTypeID CFRunLoopGetTypeID(void)
{
    return kRunLoopTypeID;
}

extern "C" CFTypeID CFRunLoopTimerGetTypeID(void)
{
    return kRunLoopTimerTypeID;
}

extern "C" CFRunLoopRef CFRunLoopGetCurrent(void)
{
    id thread = CurrentThread();
    __CFRunLoop* rl = nullptr;
    {
        Guard guard(State().lock);
        rl = LoopOf(thread);
    }
    if (!rl->state->isMain)
    {
        // Its destructor runs as the thread ends. Only the first call on a thread takes the extra
        // reference. The main loop has no such guard and is never marked finished.
        thread_local ThreadLoopGuard ending;
        if (!ending.loop)
        {
            Retain(rl);
            ending.loop = rl;
        }
    }
    return rl;
}

extern "C" CFRunLoopRef CFRunLoopGetMain(void)
{
    id thread = MainThread();
    Guard guard(State().lock);
    return LoopOf(thread);
}

// Gives the innermost run's mode as a new string the caller must release, or NULL when the loop is
// not running.
extern "C" CFStringRef CFRunLoopCopyCurrentMode(CFRunLoopRef rl)
{
    RunLoopState& loop = StateOf(rl, "CFRunLoopCopyCurrentMode");
    std::string mode;
    {
        Guard guard(State().lock);
        if (loop.frames.empty())
            return nullptr;
        mode = ModeName(loop.frames.back().mode);
    }
    return CFStringCreateWithCString(nullptr, mode.c_str(), kCFStringEncodingUTF8);
}

extern "C" void CFRunLoopAddCommonMode(CFRunLoopRef rl, CFStringRef mode)
{
    RunLoopState& loop = StateOf(rl, "CFRunLoopAddCommonMode");
    std::string name = RunLoopModeName(mode);
    Guard guard(State().lock);
    const ModeId modeId = InternMode(name);
    if (modeId != kCommonModesId && !IsCommon(loop, modeId))
    {
        // Takes effect at once for timers and performs already filed under the common modes, since
        // matching reads this set each time; hence the wake.
        loop.commonModes.push_back(modeId);
        Wake(loop);
    }
}

extern "C" void CFRunLoopRun(void)
{
    // 1.0e10 seconds is over 300 years, and a timeout merely starts another run. An empty default
    // mode ends it at once on a secondary thread; on the main thread only a stop does.
    CFRunLoopRunResult result;
    do
        result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0e10, false);
    while (result != kCFRunLoopRunStopped && result != kCFRunLoopRunFinished);
}

extern "C" CFRunLoopRunResult CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds,
                                                 Boolean returnAfterSourceHandled)
{
    std::string name = RunLoopModeName(mode);
    return Run(CFRunLoopGetCurrent(), name, seconds, returnAfterSourceHandled != 0);
}

// May be called from any thread. It ends the innermost run after its current pass; with no run in
// progress nothing is remembered but the wake.
extern "C" void CFRunLoopStop(CFRunLoopRef rl)
{
    RunLoopState& loop = StateOf(rl, "CFRunLoopStop");
    Guard guard(State().lock);
    if (!loop.frames.empty())
        loop.frames.back().stopped = true;
    Wake(loop);
}

extern "C" void CFRunLoopWakeUp(CFRunLoopRef rl)
{
    RunLoopState& loop = StateOf(rl, "CFRunLoopWakeUp");
    Guard guard(State().lock);
    Wake(loop);
}

extern "C" Boolean CFRunLoopIsWaiting(CFRunLoopRef rl)
{
    RunLoopState& loop = StateOf(rl, "CFRunLoopIsWaiting");
    Guard guard(State().lock);
    return loop.waiting;
}

extern "C" Boolean CFRunLoopContainsTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode)
{
    RunLoopState& loop = StateOf(rl, "CFRunLoopContainsTimer");
    TimerState& t = StateOf(timer, "CFRunLoopContainsTimer");
    std::string name = RunLoopModeName(mode);
    Guard guard(State().lock);
    if (t.loop != rl || !t.valid)
        return false;
    const ModeId modeId = InternMode(name);
    // Asks whether the timer was filed under the common modes by name. For another mode, a timer
    // filed under the common modes counts too when that mode is common.
    if (modeId == kCommonModesId)
        return std::find(t.modes.begin(), t.modes.end(), modeId) != t.modes.end();
    return MatchesMode(t.modes, loop, modeId);
}

extern "C" void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode)
{
    RunLoopState& loop = StateOf(rl, "CFRunLoopAddTimer");
    TimerState& t = StateOf(timer, "CFRunLoopAddTimer");
    std::string name = RunLoopModeName(mode);
    Guard guard(State().lock);
    // A timer belongs to one loop at a time; adding it to a second is ignored until it has left
    // the first.
    if (!t.valid || (t.loop && t.loop != rl))
        return;
    const ModeId modeId = InternMode(name);
    if (std::find(t.modes.begin(), t.modes.end(), modeId) != t.modes.end())
        return;
    // One reference covers the timer however many modes it is in.
    if (!t.loop)
    {
        Retain(timer);
        t.loop = rl;
        loop.timers.push_back(timer);
    }
    t.modes.push_back(modeId);
    Wake(loop);
}

extern "C" void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode)
{
    StateOf(rl, "CFRunLoopRemoveTimer");
    TimerState& t = StateOf(timer, "CFRunLoopRemoveTimer");
    std::string name = RunLoopModeName(mode);
    DeferredReleases releases;
    Guard guard(State().lock);
    if (t.loop != rl)
        return;
    // Looks for the exact name: removing a timer from the default mode does nothing when it was
    // added under the common modes.
    auto found = std::find(t.modes.begin(), t.modes.end(), InternMode(name));
    if (found == t.modes.end())
        return;
    t.modes.erase(found);
    // Leaving the last mode takes the timer off the loop but keeps it valid, so it can be added
    // again.
    if (t.modes.empty())
        DetachTimer(timer, releases);
}

extern "C" CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                                  CFOptionFlags, CFIndex order, CFRunLoopTimerCallBack callout,
                                                  CFRunLoopTimerContext* context)
{
    auto* timer = reinterpret_cast<__CFRunLoopTimer*>(class_createInstance(&CFRunLoopTimer_class, 0));
    if (!timer)
        return nullptr;
    auto* t = new TimerState;
    t->fireDate = fireDate;
    // A zero or negative interval makes a one-shot timer.
    t->interval = interval > 0 ? interval : 0;
    t->order = order;
    t->callout = callout;
    if (context)
    {
        t->context = *context;
        // The pointer the retain callback returns replaces the one passed in; that is what the
        // callout and the release callback get.
        if (context->retain)
            t->context.info = const_cast<void*>(context->retain(context->info));
    }
    timer->state = t;
    return timer;
}

extern "C" CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer)
{
    TimerState& t = StateOf(timer, "CFRunLoopTimerGetNextFireDate");
    Guard guard(State().lock);
    return t.fireDate;
}

extern "C" void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate)
{
    TimerState& t = StateOf(timer, "CFRunLoopTimerSetNextFireDate");
    Guard guard(State().lock);
    t.fireDate = fireDate;
    // Tells RunTimers that the date was set during a callout, even if it is set to the same value.
    ++t.dateChanges;
    if (t.loop)
        Wake(*t.loop->state);
}

extern "C" CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer)
{
    return StateOf(timer, "CFRunLoopTimerGetInterval").interval;
}

extern "C" Boolean CFRunLoopTimerDoesRepeat(CFRunLoopTimerRef timer)
{
    return StateOf(timer, "CFRunLoopTimerDoesRepeat").interval > 0;
}

extern "C" CFIndex CFRunLoopTimerGetOrder(CFRunLoopTimerRef timer)
{
    return StateOf(timer, "CFRunLoopTimerGetOrder").order;
}

extern "C" void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer)
{
    StateOf(timer, "CFRunLoopTimerInvalidate");
    DeferredReleases releases;
    Guard guard(State().lock);
    InvalidateTimer(timer, releases);
}

extern "C" Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer)
{
    TimerState& t = StateOf(timer, "CFRunLoopTimerIsValid");
    Guard guard(State().lock);
    return t.valid;
}

// ---- Test hooks ------------------------------------------------------------------------

CFIndex PlatformImpl::RunLoopUntilIdle(CFStringRef mode, bool (*stop)(void* context), void* context)
{
    std::string name = RunLoopModeName(mode);
    __CFRunLoop* rl = CFRunLoopGetCurrent();
    ModeId modeId = kDefaultModeId;
    const std::string* pName = nullptr;
    {
        Guard guard(State().lock);
        modeId = InternMode(name);
        pName = &ModeName(modeId);
        // Lets callouts read the current mode, and keeps a CFRunLoopStop they make from marking an
        // outer run.
        rl->state->frames.push_back(RunFrame{modeId, false});
    }
    CFIndex total = 0;
    for (;;)
    {
        CFIndex ran = RunPerforms(*rl->state, modeId, false);
        ran += RunTimers(rl, modeId);
        EndPass(rl, *pName);
        total += ran;
        if (ran == 0 || (stop && stop(context)))
            break;
    }
    Guard guard(State().lock);
    rl->state->frames.pop_back();
    return total;
}

extern "C" CFIndex CFRunLoopTestRunUntilIdle(CFStringRef mode)
{
    return RunLoopUntilIdle(mode, nullptr, nullptr);
}

extern "C" CFIndex CFRunLoopTestCountPendingPerforms(CFRunLoopRef rl)
{
    RunLoopState& loop = StateOf(rl, "CFRunLoopTestCountPendingPerforms");
    Guard guard(State().lock);
    // Counts the performs of all modes; one being sent right now has already left the queue.
    return static_cast<CFIndex>(loop.performs.size());
}

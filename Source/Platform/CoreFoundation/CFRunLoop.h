#pragma once

// Run loops: one per thread, made on first use, with named modes, timers and the
// selectors performed on the thread (performSelector:onThread:...). The main thread's
// loop is that of the process's first thread. Time is CFAbsoluteTimeGetCurrent, so a
// driven Darwin clock drives the timers too.

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDate.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopTimer* CFRunLoopTimerRef;
typedef CFStringRef CFRunLoopMode;

extern const CFStringRef kCFRunLoopDefaultMode;
// Stands for every common mode of a loop: the default mode, and on the main thread's
// loop also the modal-panel and event-tracking modes.
extern const CFStringRef kCFRunLoopCommonModes;

typedef SInt32 CFRunLoopRunResult;
enum
{
    kCFRunLoopRunFinished = 1,     // the mode has no timers and no performs to wait for
    kCFRunLoopRunStopped = 2,      // CFRunLoopStop
    kCFRunLoopRunTimedOut = 3,     // the time given has passed
    kCFRunLoopRunHandledSource = 4 // a perform ran and returnAfterSourceHandled was set
};

CFTypeID CFRunLoopGetTypeID(void);
CFRunLoopRef CFRunLoopGetCurrent(void);
CFRunLoopRef CFRunLoopGetMain(void);

// The mode of the innermost run of the loop (a new string), or NULL when it is not running.
CFStringRef CFRunLoopCopyCurrentMode(CFRunLoopRef rl);
void CFRunLoopAddCommonMode(CFRunLoopRef rl, CFStringRef mode);

// Runs the current thread's loop in the default mode until it is stopped or finished.
void CFRunLoopRun(void);
// Runs the current thread's loop in the mode: performs in posting order, then the due
// timers, then waits for the next one until the time has passed (seconds <= 0: one pass).
// The main thread's loop is never finished: it waits even with nothing in the mode.
CFRunLoopRunResult CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
// Ends the innermost run of the loop.
void CFRunLoopStop(CFRunLoopRef rl);
void CFRunLoopWakeUp(CFRunLoopRef rl);
Boolean CFRunLoopIsWaiting(CFRunLoopRef rl);

// A timer belongs to one loop at a time, in any of its modes (kCFRunLoopCommonModes
// included); the loop retains it while it is in a mode. Adding it to another loop is
// ignored until it has been removed from every mode of the first.
Boolean CFRunLoopContainsTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);
void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);
void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);

typedef struct
{
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
} CFRunLoopTimerContext;

typedef void (*CFRunLoopTimerCallBack)(CFRunLoopTimerRef timer, void* info);

CFTypeID CFRunLoopTimerGetTypeID(void);
// Fires first at fireDate, then every interval seconds (missed fire dates are skipped);
// with an interval <= 0 it fires once and is invalidated. The context is copied and its
// info retained with its retain callback; it is released when the timer is invalidated.
// flags are unused.
CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags flags, CFIndex order, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context);
CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate);
CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);
Boolean CFRunLoopTimerDoesRepeat(CFRunLoopTimerRef timer);
CFIndex CFRunLoopTimerGetOrder(CFRunLoopTimerRef timer);
// Takes the timer out of its loop for good.
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);

#ifdef __cplusplus
}
#endif

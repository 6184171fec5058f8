#pragma once

// What Foundation's run-loop classes use of the Core Foundation run loops. Not for code
// above the layer.

#include <CoreFoundation/CFRunLoop.h>
#include <objc/objc.h>

#include <string>
#include <vector>

namespace PlatformImpl {

// Type ids of the run-loop objects, apart from the sequential ids of CFInternal.h.
enum : CFTypeID
{
    kRunLoopTypeID = 0x100,
    kRunLoopTimerTypeID = 0x101,
};

// Queues [target sel:arg] on the loop of the thread's run loop for the modes (names;
// kCFRunLoopCommonModes included), first in, first out. Target and argument are retained
// until the perform has run or is dropped. With wait, returns once it has run or was
// dropped; on the target thread itself it runs at once. Nothing is queued without a
// thread, a selector or a mode, nor for a thread whose run loop has ended.
void PerformOnThread(id thread, id target, SEL sel, id arg, bool wait, const std::vector<std::string>& modes);

// The NSRunLoop object of a loop, made by make on first use and owned by the loop.
id RunLoopObject(CFRunLoopRef rl, id (*make)(CFRunLoopRef rl));

// The text of a mode name.
std::string RunLoopModeName(CFStringRef mode);

// Called at the end of every pass of the main thread's loop (after its performs and timers),
// on the main thread, with the mode of the pass; the application kit displays its windows
// there. One observer; NULL removes it.
using MainRunLoopPassObserver = void (*)(const std::string& mode);
void SetMainRunLoopPassObserver(MainRunLoopPassObserver observer);

// Runs the current thread's loop in the mode, pass after pass, until a pass runs nothing
// or stop (when given) answers true after a pass. Answers how many performs and timer
// fires ran. Never waits.
CFIndex RunLoopUntilIdle(CFStringRef mode, bool (*stop)(void* context), void* context);

} // namespace PlatformImpl

#pragma once

// Test hooks of the run loops. Production code never calls them.

#include <CoreFoundation/CFRunLoop.h>

#ifdef __cplusplus
extern "C" {
#endif

// Runs the current thread's loop in the mode, pass after pass, until a pass finds no
// perform to run and no timer due; never waits. Answers how many performs and timer
// fires ran. Meant for the driven clock: on the real clock a short-period timer may keep
// it busy.
CFIndex CFRunLoopTestRunUntilIdle(CFStringRef mode);
// Performs queued on the loop and not yet run, whatever their modes.
CFIndex CFRunLoopTestCountPendingPerforms(CFRunLoopRef rl);

#ifdef __cplusplus
}
#endif

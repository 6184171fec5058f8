#pragma once

// SIGINT and SIGTERM: blocked in every thread from the start of main and taken by a thread of
// their own, which tells the session (its render stops at the next block and the main thread
// is woken); the run then removes what it left and ends by the same signal. A second signal
// removes the leftovers at once and ends the process.

#include "Options.h"

#include <functional>

namespace AUHost {

// First thing in main, before any other thread exists.
void StartSignalWatch();

// The signal taken, 0 while none was.
int InterruptSignal();

// The failure that ends a run interrupted by the signal: status 128 + the signal.
CFailure InterruptFailure(int signal);

// Throws InterruptFailure when a signal was taken.
void ThrowIfInterrupted();

// Run on the watch thread when a signal comes while it is set (pass an empty function to
// clear it); the session sets it while it runs.
void SetInterruptHandler(std::function<void(int)> handler);

// Removes the leftovers, restores the signal's default action and raises it: the process ends
// with the signal's status. Returns only when there was no signal.
void EndByTheSignal();

} // namespace AUHost

#pragma once

// Test hooks of the event listeners. Production code never calls them.

#include <AudioToolbox/AudioUnitUtilities.h>

#ifdef __cplusplus
extern "C" {
#endif

// Notices dropped because a listener's queue was full, since the process started.
UInt64 AUEventListenerTestOverflowCount(void);
// The capacity of a listener's queue of ordered notices.
UInt32 AUEventListenerTestQueueCapacity(void);

#ifdef __cplusplus
}
#endif

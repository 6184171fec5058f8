#pragma once

// The main event loop: the main thread's run loop seen as an event loop.

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OpaqueEventLoopRef* EventLoopRef;

// The event loop of the main thread (the process's first thread).
EventLoopRef GetMainEventLoop(void);
// The run loop of an event loop (a CFRunLoopRef, not retained for the caller); NULL for
// NULL or an event loop this layer did not give.
CFTypeRef GetCFRunLoopFromEventLoop(EventLoopRef inEventLoop);

#ifdef __cplusplus
}
#endif

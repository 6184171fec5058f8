// The main event loop: one object standing for the main thread's run loop.

#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFRunLoop.h>

struct OpaqueEventLoopRef
{
    int unused;
};

namespace {

OpaqueEventLoopRef s_mainEventLoop{0};

} // namespace

extern "C" EventLoopRef GetMainEventLoop(void)
{
    return &s_mainEventLoop;
}

extern "C" CFTypeRef GetCFRunLoopFromEventLoop(EventLoopRef inEventLoop)
{
    return inEventLoop == &s_mainEventLoop ? static_cast<CFTypeRef>(CFRunLoopGetMain()) : nullptr;
}

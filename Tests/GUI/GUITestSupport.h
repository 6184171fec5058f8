#pragma once

// Commands and run-loop helpers of the GUI tests (which run on the main thread).

#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Foundation/Foundation.h>

#include <thread>

#include "Support/CommandTestSupport.h"

namespace GUITest {

using TestSupport::CFunctionCommand;
using TestSupport::CTrace;

inline CFStringRef Mode(NSString* mode)
{
    return reinterpret_cast<CFStringRef>(mode);
}

inline id MainThread()
{
    return reinterpret_cast<id (*)(id, SEL)>(objc_msgSend)(reinterpret_cast<id>(objc_getClass("NSThread")),
                                                            sel_registerName("mainThread"));
}

// Runs the main loop until one perform has run (the loop waits for it without a limit).
inline void RunUntilOnePerformRan()
{
    while (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, true) != kCFRunLoopRunHandledSource)
    {
    }
}

// Waits, without sleeping, until the main loop holds count performs.
inline void WaitForPendingPerforms(CFIndex count)
{
    while (CFRunLoopTestCountPendingPerforms(CFRunLoopGetMain()) < count)
        std::this_thread::yield();
}

} // namespace GUITest

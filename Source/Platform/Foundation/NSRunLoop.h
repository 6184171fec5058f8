#pragma once

// Run loops of Foundation, over the Core Foundation ones, and the performs that queue a
// message on another thread's run loop.
//
// NSRunLoop                +currentRunLoop +mainRunLoop -getCFRunLoop
// NSObject (performs)      -performSelector:onThread:withObject:waitUntilDone:
//                              (in the common modes)
//                          -performSelector:onThread:withObject:waitUntilDone:modes:
//                              (an NSArray of mode names; nil or empty: nothing is done)
//                          -performSelectorOnMainThread:withObject:waitUntilDone:
//                              (in the common modes)
//
// Performs run on the target thread when its run loop runs in one of their modes, first
// in, first out; receiver and argument are retained until then. A waiting perform
// returns once the message has run; sent on the target thread itself it runs at once.
// Performs for a thread whose run loop ended with the thread are dropped.

#include <CoreFoundation/CFRunLoop.h>
#include <Foundation/Foundation.h>

struct NSRunLoop : NSObject
{
};

typedef NSString* NSRunLoopMode;

extern "C" {
extern NSString* const NSDefaultRunLoopMode; // the text of kCFRunLoopDefaultMode
extern NSString* const NSRunLoopCommonModes; // the text of kCFRunLoopCommonModes
}

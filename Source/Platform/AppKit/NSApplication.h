#pragma once

// The application object and the run-loop modes of the application kit.
//
// NSApplication            +sharedApplication -activationPolicy -setActivationPolicy:
//
// The process is an application without a bundle, so its activation policy starts as
// NSApplicationActivationPolicyProhibited. setActivationPolicy: answers NO (and changes
// nothing) for a value that is not a policy.

#include <Foundation/Foundation.h>
#include <Foundation/NSRunLoop.h>

struct NSApplication : NSObject
{
};

typedef NSInteger NSApplicationActivationPolicy;
enum
{
    NSApplicationActivationPolicyRegular = 0,    // windows, menu bar, Dock icon
    NSApplicationActivationPolicyAccessory = 1,  // windows, no menu bar
    NSApplicationActivationPolicyProhibited = 2  // no windows, no menu bar
};

extern "C" {
extern NSString* const NSModalPanelRunLoopMode;    // "NSModalPanelRunLoopMode"
extern NSString* const NSEventTrackingRunLoopMode; // "NSEventTrackingRunLoopMode"
}

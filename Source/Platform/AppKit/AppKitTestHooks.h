#pragma once

// Test hooks of the application kit. Production code never calls them.

#include <AppKit/NSApplication.h>

extern "C" {

// Sets the activation policy, clears the refused policies and the request count.
void NSApplicationTestResetActivationPolicy(NSApplicationActivationPolicy policy);
// From now on setActivationPolicy: answers NO for that policy.
void NSApplicationTestRefuseActivationPolicy(NSApplicationActivationPolicy policy);
// setActivationPolicy: messages received since the last reset.
unsigned NSApplicationTestActivationPolicyRequests(void);
}

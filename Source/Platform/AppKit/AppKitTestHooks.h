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

#include <AppKit/NSPasteboard.h>

#include <stddef.h>
#include <string>

extern "C" {
// Empties every named pasteboard (the general one included); change counts keep running.
void NSPasteboardTestResetAll(void);
// Puts bytes under one type as another application would: declares that type alone,
// stores the bytes and returns the new change count (-1 for bad arguments).
NSInteger NSPasteboardTestPutForeign(NSPasteboard* pasteboard, const char* type, const void* bytes, size_t length);
// The pasteboard's types in order.
size_t NSPasteboardTestTypeCount(NSPasteboard* pasteboard);
const char* NSPasteboardTestTypeAt(NSPasteboard* pasteboard, size_t index);
}

// The bytes stored under the type; false when none are.
bool NSPasteboardTestBytesForType(NSPasteboard* pasteboard, const char* type, std::string* out);

#pragma once

// Key state of the event source, answered from the application kit's injected modifiers.
//
// Virtual key codes answered: command 55, shift 56, caps lock 57, option 58, control 59,
// right shift 60, right option 61, right control 62; every other key is up.

#include <CoreFoundation/CoreFoundation.h>

typedef uint16_t CGKeyCode;
typedef int32_t CGEventSourceStateID;
enum
{
    kCGEventSourceStatePrivate = -1,
    kCGEventSourceStateCombinedSessionState = 0,
    kCGEventSourceStateHIDSystemState = 1
};

extern "C" {
bool CGEventSourceKeyState(CGEventSourceStateID stateID, CGKeyCode key);
}

#pragma once

// Input events and their routing.
//
// NSEvent                  -type -modifierFlags -characters -charactersIgnoringModifiers
//                          -keyCode -clickCount -buttonNumber -locationInWindow -window
//                          -deltaX -deltaY -scrollingDeltaX -scrollingDeltaY
//                          -hasPreciseScrollingDeltas -timestamp
//                          +mouseLocation +pressedMouseButtons +modifierFlags
// NSApplication            -sendEvent: (to the event's window)
// NSWindow                 -sendEvent: (routes the event, see below) -keyDown: (Escape becomes
//                          "cancelOperation:", Return clicks the default button)
// NSResponder              mouse, scroll, key and tracking messages and "cancelOperation:"
//                          pass to the next responder; -performKeyEquivalent: (NO)
// NSView                   -performKeyEquivalent: (offered to the subviews, front to back)
//
// Events are injected by the test hooks and delivered synchronously. A mouse down goes to the
// deepest view hit in the window's content (the window becomes key first when it can, a view
// accepting first responder becomes it); that button's drags and up go to the same view. A
// scroll goes to the view under the pointer. Keys go to the first responder (the window when
// there is none); with Command held, "performKeyEquivalent:" is offered down the view tree
// first. Key-only accessors answer nil or 0 for other events. Locations are in window base
// coordinates; +mouseLocation is in screen coordinates (bottom-left origin).

#include <AppKit/NSResponder.h>

struct NSEvent : NSObject
{
};

typedef NSUInteger NSEventType;
enum
{
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeLeftMouseDragged = 6,
    NSEventTypeRightMouseDragged = 7,
    NSEventTypeMouseEntered = 8,
    NSEventTypeMouseExited = 9,
    NSEventTypeKeyDown = 10,
    NSEventTypeKeyUp = 11,
    NSEventTypeFlagsChanged = 12,
    NSEventTypeCursorUpdate = 17,
    NSEventTypeScrollWheel = 22,
    NSEventTypeOtherMouseDown = 25,
    NSEventTypeOtherMouseUp = 26,
    NSEventTypeOtherMouseDragged = 27
};

typedef NSUInteger NSEventModifierFlags;
enum : NSUInteger
{
    NSEventModifierFlagCapsLock = 1 << 16,
    NSEventModifierFlagShift = 1 << 17,
    NSEventModifierFlagControl = 1 << 18,
    NSEventModifierFlagOption = 1 << 19,
    NSEventModifierFlagCommand = 1 << 20,
    NSEventModifierFlagFunction = 1 << 23,
    NSEventModifierFlagDeviceIndependentFlagsMask = 0xffff0000UL
};

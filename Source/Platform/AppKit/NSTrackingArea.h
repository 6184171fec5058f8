#pragma once

// Tracking areas and cursors.
//
// NSTrackingArea           -initWithRect:options:owner:userInfo: -rect -options -owner -userInfo
// NSView                   -addTrackingArea: -removeTrackingArea: -trackingAreas
// NSCursor                 +arrowCursor +pointingHandCursor +crosshairCursor +resizeUpCursor
//                          +resizeLeftRightCursor +resizeUpDownCursor +operationNotAllowedCursor
//                          +IBeamCursor +openHandCursor +currentCursor -set
//
// An area's rectangle is in its view's coordinates. Pointer moves (and, with
// NSTrackingEnabledDuringMouseDrag, drags) crossing it send the owner (not retained)
// "mouseEntered:" and "mouseExited:" (NSTrackingMouseEnteredAndExited), "cursorUpdate:" on
// entry (NSTrackingCursorUpdate) and "mouseMoved:" inside (NSTrackingMouseMoved). Areas of
// hidden views are inactive, and so are areas whose activity option does not hold:
// NSTrackingActiveInKeyWindow tracks only while the view's window is key,
// NSTrackingActiveWhenFirstResponder only while the view is also its first responder. The
// application is always active here, so NSTrackingActiveInActiveApp (and an area naming no
// activity option) behaves as NSTrackingActiveAlways. The class cursors are immortal singletons.

#include <AppKit/NSView.h>

struct NSTrackingArea : NSObject
{
};
struct NSCursor : NSObject
{
};

typedef NSUInteger NSTrackingAreaOptions;
enum : NSUInteger
{
    NSTrackingMouseEnteredAndExited = 0x01,
    NSTrackingMouseMoved = 0x02,
    NSTrackingCursorUpdate = 0x04,
    NSTrackingActiveWhenFirstResponder = 0x10,
    NSTrackingActiveInKeyWindow = 0x20,
    NSTrackingActiveInActiveApp = 0x40,
    NSTrackingActiveAlways = 0x80,
    NSTrackingAssumeInside = 0x100,
    NSTrackingInVisibleRect = 0x200,
    NSTrackingEnabledDuringMouseDrag = 0x400
};

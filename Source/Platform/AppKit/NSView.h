#pragma once

// Views: rectangles in a tree, drawn into their window's backing store.
//
// NSView (NSResponder)     -initWithFrame: -init (zero frame) -frame -bounds -setFrame:
//                          -setFrameOrigin: -setFrameSize: -setPostsFrameChangedNotifications:
//                          -postsFrameChangedNotifications -isFlipped (NO) -superview
//                          -subviews -window -addSubview: -addSubview:positioned:relativeTo:
//                          -removeFromSuperview -isDescendantOf: -setHidden: -isHidden
//                          -isHiddenOrHasHiddenAncestor -hitTest: -convertPoint:fromView:
//                          -convertPoint:toView: -convertRect:fromView: -convertRect:toView:
//                          -setNeedsDisplay: -setNeedsDisplayInRect: -needsDisplay -display
//                          -displayIfNeeded -drawRect: (draws nothing) -getRectsBeingDrawn:count:
//                          -isOpaque (NO) -canBecomeKeyView (NO) -visibleRect
//                          -setWantsLayer: -wantsLayer -layer (nil) -setDrawsAsynchronously:
//                          -setAlphaValue: -alphaValue (1; kept, not applied to drawing)
//                          -setAutoresizesSubviews: -autoresizesSubviews (YES; kept, subviews
//                          are never resized)
//                          -bitmapImageRepForCachingDisplayInRect: (NSImage.h)
//                          -cacheDisplayInRect:toBitmapImageRep: (the view and its shown
//                          subviews drawn as the display cycle would, whatever their window)
//                          sent to the view: "viewDidMoveToWindow", "viewDidHide",
//                          "viewDidUnhide", "dealloc"
//
// Frames are in the superview's coordinates (points, bottom-left origin unless the
// superview is flipped); bounds are (0, 0, frame size). The superview retains its subviews,
// last added frontmost; removeFromSuperview releases. A hidden view and its subviews are not
// drawn and not hit. Adding a view to itself or to one of its own subviews aborts.
// The rectangle structs are returned in memory: on x86_64 send "frame", "bounds",
// "visibleRect" and "convertRect:..." with objc_msgSend_stret.

#include <AppKit/NSResponder.h>

struct NSView : NSResponder
{
};
struct NSWindow;

typedef NSInteger NSWindowOrderingMode;
enum
{
    NSWindowAbove = 1,
    NSWindowOut = 0,
    NSWindowBelow = -1
};

extern "C" {
extern NSString* const NSViewFrameDidChangeNotification; // "NSViewFrameDidChangeNotification"
}

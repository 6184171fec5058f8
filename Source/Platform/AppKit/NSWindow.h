#pragma once

// Windows, headless: each keeps its content in an offscreen backing store.
//
// NSWindow (NSResponder)   +contentRectForFrameRect:styleMask: +frameRectForContentRect:styleMask:
//                          -initWithContentRect:styleMask:backing:defer: -frameRectForContentRect:
//                          -contentRectForFrameRect: -frame -setFrame:display: -setFrameOrigin:
//                          -setFrameTopLeftPoint: -center -setContentSize: -contentView
//                          -setContentView: -orderFront: -orderOut: -makeKeyAndOrderFront:
//                          -isVisible -makeKeyWindow -isKeyWindow -canBecomeKeyWindow (YES)
//                          -becomeKeyWindow -resignKeyWindow -makeFirstResponder:
//                          -firstResponder -level -setLevel: -alphaValue -setAlphaValue:
//                          -title -setTitle: -addChildWindow:ordered: -removeChildWindow:
//                          -parentWindow -childWindows -close -setReleasedWhenClosed:
//                          -isReleasedWhenClosed -styleMask -standardWindowButton:
//                          -convertBaseToScreen: -convertScreenToBase: -backingScaleFactor
//                          -colorSpace -display -displayIfNeeded -viewsNeedDisplay
//                          -disableCursorRects -recalculateKeyViewLoop
//                          -setAutorecalculatesKeyViewLoop: (accepted, no effect)
//                          -setDefaultButtonCell: -defaultButtonCell (retained)
// NSPanel (NSWindow)
// NSColorSpace             -CGColorSpace
//
// A titled window's frame is its content rectangle with a 22-point title bar on top.
// There is one key window in the process. close posts NSWindowWillCloseNotification,
// orders the window out and, when it is released when closed (the default), releases it.
// Frame changes post NSWindowDidResizeNotification and NSWindowDidMoveNotification.
// Return that nobody in the window took performs a click on the control of the default
// button cell, when it is enabled and shown. The display cycle: windows whose views need display are displayed by -display,
// -displayIfNeeded and once per pass of the main thread's run loop in the default,
// modal-panel and event-tracking modes. The content is drawn at the screen's backing scale.

#include <AppKit/NSView.h>

struct NSWindow : NSResponder
{
};
struct NSPanel : NSWindow
{
};
struct NSColorSpace : NSObject
{
};

typedef NSUInteger NSWindowStyleMask;
enum
{
    NSWindowStyleMaskBorderless = 0,
    NSWindowStyleMaskTitled = 1 << 0,
    NSWindowStyleMaskClosable = 1 << 1,
    NSWindowStyleMaskMiniaturizable = 1 << 2,
    NSWindowStyleMaskResizable = 1 << 3,
    NSWindowStyleMaskUtilityWindow = 1 << 4
};

typedef NSUInteger NSBackingStoreType;
enum
{
    NSBackingStoreBuffered = 2
};

typedef NSUInteger NSWindowButton;
enum
{
    NSWindowCloseButton = 0,
    NSWindowMiniaturizeButton = 1,
    NSWindowZoomButton = 2
};

typedef NSInteger NSWindowLevel;
enum
{
    NSNormalWindowLevel = 0,
    NSFloatingWindowLevel = 3
};

extern "C" {
extern NSString* const NSWindowWillCloseNotification; // "NSWindowWillCloseNotification"
extern NSString* const NSWindowDidResizeNotification; // "NSWindowDidResizeNotification"
extern NSString* const NSWindowDidMoveNotification;   // "NSWindowDidMoveNotification"
}

#pragma once

// Modal sessions, actions and alerts.
//
// NSApplication            -runModalForWindow: -stopModal -stopModalWithCode: -abortModal
//                          -endSheet:returnCode: -sendAction:to:from:
// NSAlert                  -init -setMessageText: -setInformativeText: -setAlertStyle:
//                          -addButtonWithTitle: -runModal -window -layout
//
// A modal session runs the main loop in NSModalPanelRunLoopMode until it is stopped; its
// answer comes from the scripted responder of the test hooks (AppKitTestHooks.h): a scripted
// answer ends it at once, a scripted action runs inside it and then the loop runs until a
// stop or until idle. A session that goes idle without a stop is abandoned with the default
// answer, so nothing blocks; without a script the default answer is given at once:
// NSModalResponseCancel for windows, the first button for alerts. stopModal with no session
// running is reported and ignored. There are no sheets: endSheet:returnCode: leaves the
// window alone. sendAction:to:from: sends to the target, or with nil along the key window's
// responder chain and then to the application; YES when someone took it.
// The first button of an alert answers NSAlertFirstButtonReturn, the next ones count up; an
// alert given no button shows "OK". During a modal window's (or alert's) session, mouse and
// key events of the other windows are dropped. The alert's panel wraps its texts, grows to
// hold them (up to a height, beyond which the informative text is cut) and sizes its buttons
// to their centred titles, clipped to the panel.

#include <AppKit/NSApplication.h>
#include <AppKit/NSWindow.h>

struct NSAlert : NSObject
{
};

typedef NSInteger NSModalResponse;
enum : NSInteger
{
    NSModalResponseCancel = 0,
    NSModalResponseOK = 1,
    NSModalResponseStop = -1000,
    NSModalResponseAbort = -1001,
    NSModalResponseContinue = -1002,
    NSAlertFirstButtonReturn = 1000,
    NSAlertSecondButtonReturn = 1001,
    NSAlertThirdButtonReturn = 1002
};

typedef NSUInteger NSAlertStyle;
enum : NSUInteger
{
    NSAlertStyleWarning = 0,
    NSAlertStyleInformational = 1,
    NSAlertStyleCritical = 2
};

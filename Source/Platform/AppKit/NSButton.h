#pragma once

// Push buttons, check boxes and radio buttons.
//
// NSButtonCell (NSActionCell)  -setButtonType: -setBezelStyle: -bezelStyle
//                              -setAllowsMixedState: -allowsMixedState -setState: -state
//                              -setObjectValue: -objectValue (the state as an NSNumber)
// NSButton (NSControl)         -initWithFrame: (title "Button") -setTitle: -title
//                              -setButtonType: -setBezelStyle: -bezelStyle
//                              -setAllowsMixedState: -allowsMixedState -setState: -state
//                              -performClick: -mouseDown: -mouseDragged: -mouseUp: -drawRect:
//
// A click (a press and a release inside the button, or performClick:) of an enabled button
// moves the state on for the toggling types (push on/off, toggle, switch: on and off, with
// mixed between them when allowed; a radio button turns on) and then sends the action to
// the target with the button as sender. A press released outside sends nothing; a disabled
// button ignores clicks. A mixed state set on a button that does not allow it becomes on.

#include <AppKit/NSControl.h>

struct NSButtonCell : NSActionCell
{
};
struct NSButton : NSControl
{
};

typedef NSUInteger NSButtonType;
enum : NSUInteger
{
    NSButtonTypeMomentaryLight = 0,
    NSButtonTypePushOnPushOff = 1,
    NSButtonTypeToggle = 2,
    NSButtonTypeSwitch = 3,
    NSButtonTypeRadio = 4,
    NSButtonTypeMomentaryChange = 5,
    NSButtonTypeOnOff = 6,
    NSButtonTypeMomentaryPushIn = 7
};

typedef NSUInteger NSBezelStyle;
enum : NSUInteger
{
    NSBezelStyleRounded = 1,
    NSBezelStyleRegularSquare = 2
};

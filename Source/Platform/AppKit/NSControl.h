#pragma once

// Controls and their cells: the values a control shows and the action it sends.
//
// NSCell                   -initTextCell: -init -setEnabled: -isEnabled -setFont: -font
//                          -setTitle: -title -setAction: -action -setTarget: -target
//                          -setObjectValue: -objectValue -setState: -state -controlView
//                          -setControlView:
// NSControl (NSView)       +cellClass -initWithFrame: -cell -setCell: and, passed to the cell:
//                          -setEnabled: -isEnabled -setFont: -font -setAction: -action
//                          -setTarget: -target -setObjectValue: -objectValue
//                          -sendAction:to: (through NSApplication -sendAction:to:from:)
//
// A control makes its cell of +cellClass when it is made and keeps it (retained); the cell
// knows its control (not retained). The target is not retained. A cell without a font set
// answers the system font (13 points). A control redraws when a value of its cell changes
// through it.

#include <AppKit/NSFont.h>
#include <AppKit/NSView.h>

struct NSCell : NSObject
{
};
struct NSActionCell : NSCell
{
};
struct NSControl : NSView
{
};

typedef NSInteger NSControlStateValue;
enum : NSInteger
{
    NSControlStateValueMixed = -1,
    NSControlStateValueOff = 0,
    NSControlStateValueOn = 1,
    NSMixedState = NSControlStateValueMixed,
    NSOffState = NSControlStateValueOff,
    NSOnState = NSControlStateValueOn
};

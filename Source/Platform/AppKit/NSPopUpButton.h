#pragma once

// Pop-up buttons: a button showing the selected item of its menu, which it presents when
// clicked.
//
// NSPopUpButtonCell (NSButtonCell)  -initTextCell:pullsDown: -initTextCell: -setPullsDown:
//                          -pullsDown -setAutoenablesItems: -autoenablesItems
//                          -setAltersStateOfSelectedItem: -altersStateOfSelectedItem -menu
//                          -setMenu: -setArrowPosition: -arrowPosition -selectItemAtIndex:
//                          -selectItem: -indexOfSelectedItem -selectedItem -numberOfItems
//                          -itemAtIndex: -addItemWithTitle: -removeAllItems
//                          -titleOfSelectedItem -synchronizeTitleAndSelectedItem
//                          -setObjectValue: -objectValue (the selected index as an NSNumber)
//                          -performClickWithFrame:inView:
// NSPopUpButton (NSButton) -initWithFrame:pullsDown: -initWithFrame: and the cell's messages
//                          above but the arrow position and performClickWithFrame:inView:;
//                          -mouseDown: presents the menu
//
// The cell owns its menu (retained). Presenting the menu (a click on an enabled pop-up button,
// or performClickWithFrame:inView:) asks the scripted responder of the test hooks, and
// before the call returns a choice of an enabled item selects it (a pop-up button that does
// not pull down, for an item of its own menu) and sends the item's action to its target with
// the item as sender, or, when the item has no action, the control's action with the control
// as sender. A dismissal, a refused choice (a disabled item, a separator or a sub-menu's item)
// or no script sends nothing. Selecting an item turns its state on and the previous one's
// off while the cell alters the state of the selected item (the default).
// indexOfSelectedItem answers -1 when nothing is selected or the selected item has left the
// menu; selectItemAtIndex: -1 selects nothing, an index outside the menu is reported and
// changes nothing. addItemWithTitle: selects the item when nothing is selected.

#include <AppKit/NSButton.h>
#include <AppKit/NSMenu.h>

struct NSPopUpButtonCell : NSButtonCell
{
};
struct NSPopUpButton : NSButton
{
};

typedef NSUInteger NSPopUpArrowPosition;
enum : NSUInteger
{
    NSPopUpNoArrow = 0,
    NSPopUpArrowAtCenter = 1,
    NSPopUpArrowAtBottom = 2
};

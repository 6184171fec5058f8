#pragma once

// Menus and their items.
//
// NSMenu                   -initWithTitle: -init -setTitle: -title -setAutoenablesItems:
//                          -autoenablesItems -addItem: -insertItem:atIndex:
//                          -addItemWithTitle:action:keyEquivalent: (answers the item)
//                          -removeItemAtIndex: -removeItem: -removeAllItems -numberOfItems
//                          -itemAtIndex: -indexOfItem: -setSubmenu:forItem: -supermenu
// NSMenuItem               +separatorItem -initWithTitle:action:keyEquivalent: -init
//                          -setTitle: -title -keyEquivalent -setTarget: -target -setAction:
//                          -action -setTag: -tag -setState: -state -setEnabled: -isEnabled
//                          -setSubmenu: -submenu -hasSubmenu -isSeparatorItem -menu
//
// A menu retains its items and an item its sub-menu; an item knows its menu and a sub-menu
// its super-menu (not retained); the target is not retained. Indices count from 0,
// separators included; indexOfItem: answers -1 for an item of another menu. Programming
// errors are reported on standard error and change nothing: an index outside the menu
// (itemAtIndex: then answers nil), an item that is already in a menu. The autoenabling flag is
// kept; the items' enabled flags are what they were set to.

#include <Foundation/Foundation.h>

struct NSMenu : NSObject
{
};
struct NSMenuItem : NSObject
{
};

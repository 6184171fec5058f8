#pragma once

// Tab views: a row of labelled tabs over a content area that shows the selected item's view.
//
// NSTabViewItem            -initWithIdentifier: -init -identifier -setLabel: -label -setView:
//                          -view -tabView
// NSTabView (NSView)       -addTabViewItem: -insertTabViewItem:atIndex: -removeTabViewItem:
//                          -selectTabViewItemAtIndex: -selectTabViewItem: -selectedTabViewItem
//                          -indexOfTabViewItem: (NSNotFound when absent) -numberOfTabViewItems
//                          -tabViewItemAtIndex: -setDelegate: -delegate -contentRect
//                          -mouseDown: -drawRect:
//
// The tab view retains its items and an item its view and identifier; the delegate is not
// retained. The first item added is selected; removing the selected item selects the one
// that takes its place (the one before it when it was the last). Only the selected item's
// view is a subview, filling the content area: the bounds below the tab row (24 points
// high, at the top). The tabs run from the left, each 100 points wide, or an equal share
// of the width when they do not fit; a press on a tab's label selects it. Every change of
// the selection, by a call or a click, sends "tabView:didSelectTabViewItem:" to the delegate
// when it answers it. Programming errors are reported on standard error and change nothing:
// an index outside the items, an item that is already in a tab view.

#include <AppKit/NSView.h>

struct NSTabViewItem : NSObject
{
};
struct NSTabView : NSView
{
};

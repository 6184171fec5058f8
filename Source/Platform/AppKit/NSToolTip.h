#pragma once

// Tooltip rectangles of views.
//
// NSView                   -addToolTipRect:owner:userData: -removeToolTip:
//                          -removeAllToolTips
//
// A view keeps its tooltip rectangles (view coordinates) with their owner (not retained)
// and user data under tags that count up from 1 per process. When the pointer rests on a
// rectangle, the owner is asked "view:stringForToolTip:point:userData:" (the point in the
// view's coordinates) when it answers it; an NSString owner is the text itself. The last
// rectangle added that holds the point wins. An owner that answers "isBalloonToolTip" YES
// gets a balloon: a rounded box with a pointer towards the mouse pointer. A view's rectangles go with the view; a shown
// tooltip goes when its view leaves its window (removed from its superview, moved elsewhere)
// or the window closes.

#include <AppKit/NSView.h>

typedef NSInteger NSToolTipTag;

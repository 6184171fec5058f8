#pragma once

// Scroll views: a clip view showing part of a document view, scrolled by the wheel.
//
// NSClipView (NSView)      -documentView -setDocumentView: -scrollToPoint: -documentVisibleRect
// NSScrollView (NSView)    -contentView -setContentView: -documentView -setDocumentView:
//                          -setHasVerticalScroller: -hasVerticalScroller
//                          -setHasHorizontalScroller: -hasHorizontalScroller
//                          -setAutohidesScrollers: -autohidesScrollers
//                          -setVerticalLineScroll: -verticalLineScroll
//                          -setHorizontalLineScroll: -horizontalLineScroll (10 by default)
//                          -scrollWheel: -setFrame: -setFrameSize:
//
// A scroll view makes a clip view filling its bounds; setContentView: puts another in its
// place (the scroll view retains it, it keeps its frame), and the document view moves into it.
// The clip view retains its document view as its only subview. Its scroll position is the
// document point shown at its origin corner (top-left when the clip view is flipped, as a
// run-time subclass answering "isFlipped" makes it; bottom-left otherwise), kept between 0
// and the part of the document that does not fit; the document view's frame origin is the
// position negated, so a document shorter than a flipped clip view shows at its top.
// A wheel event scrolls by its delta times the line scroll (the delta in points for precise
// deltas); upward deltas move towards the document's top. Scrollers are flags only: nothing
// is drawn for them and they take no room.

#include <AppKit/NSView.h>

struct NSClipView : NSView
{
};
struct NSScrollView : NSView
{
};

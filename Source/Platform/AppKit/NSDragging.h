#pragma once

// Drag and drop, in-process only: drag sessions started by a view, the drag pasteboard, and
// the dragging-destination messages sent to the views that registered a type the drag offers.
//
// NSView (dragging)        -registerForDraggedTypes: (adds to the view's set, in order)
//                          -unregisterDraggedTypes -registeredDraggedTypes
//                          -beginDraggingSessionWithItems:event:source:
// NSPasteboardItem         -init -setDataProvider:forTypes: -types
// NSDraggingItem           -initWithPasteboardWriter: -item -setDraggingFrame:contents:
//                          -draggingFrame -imageComponentsProvider (nil)
// NSDraggingSession        -draggingPasteboard -draggingLocation
// dragging info            -draggingLocation (window base coordinates) -draggingPasteboard
//                          -draggingSourceOperationMask -draggingSource
//
// A session writes its items' types to the drag pasteboard (NSDragPboard) and keeps their
// data providers: the first read of a type asks its provider through
// "pasteboard:item:provideDataForType:"; the providers hear
// "pasteboardFinishedWithDataProvider:" when the drag pasteboard is next declared. The
// source is asked "draggingSession:sourceOperationMaskForDraggingContext:" and told
// "draggingSession:willBeginAtPoint:", "draggingSession:movedToPoint:" and
// "draggingSession:endedAtPoint:operation:" (screen points), when it responds. Destinations
// get "draggingEntered:", "draggingUpdated:", "draggingExited:", "prepareForDragOperation:"
// and "performDragOperation:", when they respond. The session is driven by the test hooks.

#include <AppKit/NSPasteboard.h>
#include <AppKit/NSView.h>

typedef NSUInteger NSDragOperation;
enum : NSUInteger
{
    NSDragOperationNone = 0,
    NSDragOperationCopy = 1,
    NSDragOperationLink = 2,
    NSDragOperationGeneric = 4,
    NSDragOperationPrivate = 8,
    NSDragOperationMove = 16,
    NSDragOperationDelete = 32,
    NSDragOperationEvery = ~NSUInteger(0)
};

typedef NSInteger NSDraggingContext;
enum : NSInteger
{
    NSDraggingContextOutsideApplication = 0,
    NSDraggingContextWithinApplication = 1
};

struct NSPasteboardItem : NSObject
{
};
struct NSDraggingItem : NSObject
{
};
struct NSDraggingSession : NSObject
{
};

extern "C" {
extern NSString* const NSDragPboard; // "Apple CFPasteboard drag"
}

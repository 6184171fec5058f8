#pragma once

// Images and bitmap image representations, as far as caching a view's drawing needs.
//
// NSBitmapImageRep         -pixelsWide -pixelsHigh -size (points); made by NSView
//                          -bitmapImageRepForCachingDisplayInRect: (ARGB pixels at the
//                          window's backing scale, transparent) and filled by
//                          -cacheDisplayInRect:toBitmapImageRep:
// NSImage                  +alloc -init -addRepresentation: (retained) -representations
//                          -size (of the first representation)
//                          -drawAtPoint:fromRect:operation:fraction: into the current graphics
//                          context: the image upright in y-up user space with its bottom-left
//                          corner at the point, whatever the context's flipped state; NSZeroRect
//                          takes the whole image; operation 1 copies, any other is source over;
//                          the fraction (0..1) scales the alpha.

#include <AppKit/NSGraphicsContext.h>
#include <Foundation/Foundation.h>

struct NSImageRep : NSObject
{
};
struct NSBitmapImageRep : NSImageRep
{
};
struct NSImage : NSObject
{
};

typedef NSUInteger NSCompositingOperation;
enum
{
    NSCompositingOperationCopy = 1,
    NSCompositingOperationSourceOver = 2
};

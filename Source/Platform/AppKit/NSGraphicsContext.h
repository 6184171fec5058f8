#pragma once

// Graphics contexts of the application kit: a Core Graphics context and whether it is
// flipped. The current context is per thread; the display cycle sets it around "drawRect:".
//
// NSGraphicsContext        +currentContext +setCurrentContext: +saveGraphicsState
//                          +restoreGraphicsState +graphicsContextWithGraphicsPort:flipped:
//                          +graphicsContextWithCGContext:flipped: -graphicsPort -CGContext
//                          -isFlipped -saveGraphicsState -restoreGraphicsState
//
// NSRectFill fills with the current context's fill colour (NSColor -setFill).

#include <CoreGraphics/CoreGraphics.h>
#include <Foundation/Foundation.h>

struct NSGraphicsContext : NSObject
{
};

extern "C" {
void NSRectFill(NSRect rect);
}

#pragma once

// Window contexts, made by the AppKit stand-in over a window's backing store. Not for code
// above the layer.

#include <CoreGraphics/CGContext.h>
#include <cairo.h>

// A context drawing into the backing store (an ARGB32 image surface of the window's pixel
// size), with the device scale (1 or 2) as its base transform; it holds a reference to the
// surface. NULL for another surface or scale.
CGContextRef CGWindowContextCreate(cairo_surface_t* backingStore, int scale);

#pragma once

// Views that show OpenGL pictures.
//
// NSOpenGLView (NSView)    -initWithFrame:pixelFormat: (a nil format is kept: the view then
//                          has no context) -pixelFormat -openGLContext (made on first use
//                          from the pixel format and attached to the view) -reshape (does
//                          nothing)
//                          sent to the view: "reshape", with its context current when it
//                          has one, after every frame change and, before it is drawn, when
//                          its size in pixels changed since the last one
//
// Before "drawRect:" the display cycle makes the view's context current.

#include <AppKit/NSOpenGL.h>
#include <AppKit/NSView.h>

struct NSOpenGLView : NSView
{
};

#pragma once

// OpenGL pixel formats and contexts, over Mesa's EGL on the surfaceless platform with a
// desktop OpenGL (compatibility profile) context; nothing needs a display server.
//
// NSOpenGLPixelFormat       -initWithAttributes: (a 0-terminated list of the attributes
//                          below; nil when no configuration matches)
// NSOpenGLContext           -initWithFormat:shareContext: (nil for a nil format)
//                          -makeCurrentContext +clearCurrentContext +currentContext
//                          -flushBuffer -view -setView: -clearDrawable
//
// A context attached to a view renders into an offscreen buffer of the view's size at its
// window's backing scale, made anew when that size changes ("makeCurrentContext"); a view
// of size 0 gets no buffer (the context is made current without one) and shows nothing.
// "flushBuffer" copies the finished frame into the window's backing store where the view
// is, so the window's pictures show it. Contexts belong to the main thread: making one
// current elsewhere is reported.

#include <Foundation/Foundation.h>

#include <stdint.h>

typedef uint32_t NSOpenGLPixelFormatAttribute;

enum : NSOpenGLPixelFormatAttribute
{
    NSOpenGLPFADoubleBuffer = 5,
    NSOpenGLPFADepthSize = 12, // followed by the size in bits
    NSOpenGLPFASampleBuffers = 55, // followed by the count (0 or 1)
    NSOpenGLPFASamples = 56, // followed by the samples per pixel
    NSOpenGLPFANoRecovery = 72,
    NSOpenGLPFAAccelerated = 73
};

struct NSOpenGLPixelFormat : NSObject
{
};

struct NSOpenGLContext : NSObject
{
};

#pragma once

// Test hooks of OpenGL pixel formats, contexts and views. Production code never calls them.

#include <AppKit/NSOpenGL.h>

#include <vector>

extern "C" {
// From now on "initWithAttributes:" answers nil for lists asking for that many samples per
// pixel (0: lists without multisampling).
void NSOpenGLPixelFormatTestRefuseSamples(int samples);
// Refuses nothing again and forgets the attribute lists received.
void NSOpenGLPixelFormatTestReset(void);
// "flushBuffer" messages received so far.
unsigned long NSOpenGLContextTestFlushCount(void);
// Runs of NSOpenGLView's own "reshape" so far.
unsigned long NSOpenGLViewTestReshapeCount(void);
}

// The attribute lists "initWithAttributes:" received since the last reset, in order, each
// without its terminating 0.
std::vector<std::vector<NSOpenGLPixelFormatAttribute>> NSOpenGLPixelFormatTestAttempts();

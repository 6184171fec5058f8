#pragma once

// OpenGL itself: Mesa's, through the system's headers and library.

#include <GL/gl.h>

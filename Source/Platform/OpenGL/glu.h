#pragma once

// The OpenGL utility library: Mesa's GLU, through the system's headers and library.

#include <OpenGL/gl.h>

#include <GL/glu.h>

#pragma once

// An OpenGL widget for tests and scenes: clears to red and draws a green triangle pointing
// up, counting its reshapes and draws.

#include <OpenGL/OpenGLTestHooks.h>
#include <OpenGL/gl.h>

#include "Vantry/GUI/COpenGLWidgetBase.h"
#include "Vantry/GUI/ObjCMessage.h"

namespace TestSupport {

class CTriangleWidget : public Vantry::GUI::COpenGLWidgetBase
{
public:
    int reshapes = 0;
    int draws = 0;
    unsigned long flushesBeforeDraw = 0;  // the flush count when the last draw began
    unsigned long viewReshapesSeen = 0;   // the runs of the view's own "reshape" by the last reshape

    void OnReshape() override
    {
        ++reshapes;
        viewReshapesSeen = NSOpenGLViewTestReshapeCount();
        using Vantry::GUI::ObjCSend;
        id window = ObjCSend<id>(GetNativeHandle(), sel_registerName("window"));
        const double scale = window ? ObjCSend<double>(window, sel_registerName("backingScaleFactor")) : 1;
        const Vantry::Core::C2DSize size = GetSize();
        glViewport(0, 0, static_cast<GLsizei>(size.GetWidth() * scale), static_cast<GLsizei>(size.GetHeight() * scale));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void OnDraw() override
    {
        ++draws;
        flushesBeforeDraw = NSOpenGLContextTestFlushCount();
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(0, 1, 0);
        glBegin(GL_TRIANGLES);
        glVertex2f(-0.5f, -0.5f);
        glVertex2f(0.5f, -0.5f);
        glVertex2f(0.0f, 0.5f);
        glEnd();
    }
};

} // namespace TestSupport

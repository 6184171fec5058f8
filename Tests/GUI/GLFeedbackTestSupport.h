#pragma once

// What OpenGL draws, as Mesa's feedback mode reports it: every point, line and polygon with the
// colour and the position of each vertex, mapped back to object coordinates.
//
//   GLFeedbackTest::CContext context;            // a context current without a drawable
//   auto primitives = context.Record([&] { object.Render(); });
//
// The recording context shows object coordinates in [-4, 4] on each axis (nothing there is
// clipped) with identity matrices otherwise.

#include <AppKit/NSOpenGL.h>
#include <EGL/egl.h>
#include <OpenGL/gl.h>
#include <gtest/gtest.h>

#include "Vantry/GUI/ObjCMessage.h"

#include <functional>
#include <vector>

namespace GLFeedbackTest {

struct SVertex
{
    double x, y, z;
    double red, green, blue, alpha;
};

enum class EKind
{
    kPoint,
    kLine,
    kPolygon
};

struct SPrimitive
{
    EKind kind;
    std::vector<SVertex> vertices;
};

constexpr double kBox = 4.0;  // object coordinates shown on each side of 0
constexpr int kWindow = 4096; // viewport pixels

// Makes the process's recording context current (made on first use and kept: Mesa does not
// give back what its feedback mode allocated when a context goes) with the state above.
class CContext
{
public:
    explicit CContext(size_t capacity = 1 << 22) : m_Buffer(capacity)
    {
        using Vantry::GUI::ObjCSend;
        id context = SharedContext();
        EXPECT_NE(context, nullptr);
        ObjCSend(context, sel_registerName("makeCurrentContext"));
        glViewport(0, 0, kWindow, kWindow);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScaled(1 / kBox, 1 / kBox, 1 / kBox);
    }
    ~CContext()
    {
        using Vantry::GUI::ObjCSend;
        ObjCSend(objc_getClass("NSOpenGLContext"), sel_registerName("clearCurrentContext"));
    }
    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;

    // The primitives the drawing made, in order; the feedback entries used are kept in
    // LastEntries (-1 when the buffer overflowed).
    std::vector<SPrimitive> Record(const std::function<void()>& draw)
    {
        glFeedbackBuffer(static_cast<GLsizei>(m_Buffer.size()), GL_3D_COLOR, m_Buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        m_Entries = glRenderMode(GL_RENDER);
        std::vector<SPrimitive> primitives;
        if (m_Entries < 0)
            return primitives;
        const float* p = m_Buffer.data();
        const float* end = p + m_Entries;
        auto vertex = [&p]() {
            SVertex v{};
            v.x = (static_cast<double>(p[0]) / (kWindow / 2.0) - 1) * kBox;
            v.y = (static_cast<double>(p[1]) / (kWindow / 2.0) - 1) * kBox;
            v.z = (2.0 * static_cast<double>(p[2]) - 1) * kBox;
            v.red = p[3];
            v.green = p[4];
            v.blue = p[5];
            v.alpha = p[6];
            p += 7;
            return v;
        };
        while (p < end)
        {
            const auto token = static_cast<GLenum>(*p++);
            if (token == GL_POINT_TOKEN)
                primitives.push_back({EKind::kPoint, {vertex()}});
            else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)
            {
                SVertex a = vertex();
                primitives.push_back({EKind::kLine, {a, vertex()}});
            }
            else if (token == GL_POLYGON_TOKEN)
            {
                const int n = static_cast<int>(*p++);
                SPrimitive polygon{EKind::kPolygon, {}};
                for (int i = 0; i < n; ++i)
                    polygon.vertices.push_back(vertex());
                primitives.push_back(polygon);
            }
            else if (token == GL_PASS_THROUGH_TOKEN)
                ++p;
            else
            {
                ADD_FAILURE() << "unexpected feedback token " << token;
                break;
            }
        }
        return primitives;
    }
    GLint LastEntries() const { return m_Entries; }

private:
    static id SharedContext()
    {
        static const id s_context = [] {
            using Vantry::GUI::ObjCSend;
            const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFADepthSize, 24, 0};
            id format = ObjCSend<id>(objc_getClass("NSOpenGLPixelFormat"), sel_registerName("alloc"));
            format = ObjCSend<id, const NSOpenGLPixelFormatAttribute*>(format, sel_registerName("initWithAttributes:"),
                                                                       attributes);
            id context = ObjCSend<id>(objc_getClass("NSOpenGLContext"), sel_registerName("alloc"));
            context = ObjCSend<id, id, id>(context, sel_registerName("initWithFormat:shareContext:"), format, nullptr);
            ObjCSend(format, sel_registerName("release"));
            if (!context)
                return context;
            ObjCSend(context, sel_registerName("makeCurrentContext"));
            // Nothing is drawn without a framebuffer, feedback included: a small one of its own.
            using GenFunction = void (*)(GLsizei, GLuint*);
            using BindFunction = void (*)(GLenum, GLuint);
            using StorageFunction = void (*)(GLenum, GLenum, GLsizei, GLsizei);
            using AttachFunction = void (*)(GLenum, GLenum, GLenum, GLuint);
            const auto genFramebuffers = reinterpret_cast<GenFunction>(eglGetProcAddress("glGenFramebuffers"));
            const auto bindFramebuffer = reinterpret_cast<BindFunction>(eglGetProcAddress("glBindFramebuffer"));
            const auto genRenderbuffers = reinterpret_cast<GenFunction>(eglGetProcAddress("glGenRenderbuffers"));
            const auto bindRenderbuffer = reinterpret_cast<BindFunction>(eglGetProcAddress("glBindRenderbuffer"));
            const auto storage = reinterpret_cast<StorageFunction>(eglGetProcAddress("glRenderbufferStorage"));
            const auto attach = reinterpret_cast<AttachFunction>(eglGetProcAddress("glFramebufferRenderbuffer"));
            constexpr GLenum kFramebuffer = 0x8D40, kRenderbuffer = 0x8D41, kColorAttachment0 = 0x8CE0;
            GLuint framebuffer = 0, renderbuffer = 0;
            genFramebuffers(1, &framebuffer);
            bindFramebuffer(kFramebuffer, framebuffer);
            genRenderbuffers(1, &renderbuffer);
            bindRenderbuffer(kRenderbuffer, renderbuffer);
            storage(kRenderbuffer, GL_RGBA8, 4, 4);
            attach(kFramebuffer, kColorAttachment0, kRenderbuffer, renderbuffer);
            return context;
        }();
        return s_context;
    }

    std::vector<GLfloat> m_Buffer;
    GLint m_Entries = 0;
};

inline size_t CountOf(const std::vector<SPrimitive>& primitives, EKind kind)
{
    size_t count = 0;
    for (const SPrimitive& p : primitives)
        count += p.kind == kind ? 1 : 0;
    return count;
}

} // namespace GLFeedbackTest

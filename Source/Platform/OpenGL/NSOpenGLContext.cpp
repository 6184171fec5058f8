// OpenGL pixel formats and contexts over Mesa's EGL on the surfaceless platform: a pixel
// format is an EGL configuration with pbuffer and desktop OpenGL support, a context an EGL
// context whose drawable is a pbuffer of its view's size in pixels.

#include <AppKit/AppKitTestHooks.h>
#include <OpenGL/OpenGLTestHooks.h>

#include "AppKit/AppKitInternal.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <OpenGL/gl.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace PlatformImpl {

namespace {

// Lets Objective-C code render with OpenGL off screen and shows each finished frame in a window. A
// pixel format picks a configuration, a context is created from it, and making the context current
// sizes its drawable to the attached view. Flushing reads the drawable back into a cairo picture
// and paints it into the view's window, clipped to what may be drawn. Making current must
// therefore come before flushing, and again after the view changes size. The display is shared by
// the whole process, the current context is kept per thread, and the test hooks share a locked
// record of pixel format requests.
struct PixelFormatState
{
    EGLConfig config = nullptr;
    std::vector<NSOpenGLPixelFormatAttribute> attributes;
};

// The object holds just a pointer to its C++ state, because the runtime zero-fills instances and
// runs no constructor for the vector inside. A null state marks an object whose init has not
// succeeded.
struct PixelFormatObject
{
    Class isa;
    PixelFormatState* state;
};

// The surface, width and height change together: without a surface both sizes are 0.
struct ContextState
{
    EGLContext context = EGL_NO_CONTEXT;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    int width = 0; // pixels of the drawable
    int height = 0;
    double scale = 1;
    id format = nullptr; // retained
    id view = nullptr;   // not retained: the view lets go of its context before it goes
};

struct ContextObject
{
    Class isa;
    ContextState* state;
};

} // namespace

OBJC_BUILTIN_CLASS(NSOpenGLPixelFormat, "NSOpenGLPixelFormat", NSObject, NSObject, sizeof(PixelFormatObject), 0);
OBJC_BUILTIN_CLASS(NSOpenGLContext, "NSOpenGLContext", NSObject, NSObject, sizeof(ContextObject), 0);

namespace {

// Atomic, so the test hook can read it without a lock.
constinit std::atomic<unsigned long> s_flushes{0};

struct Refusals
{
    std::mutex lock;
    std::set<int> samples;
    std::vector<std::vector<NSOpenGLPixelFormatAttribute>> attempts;
};

// Created on first use and never destroyed, so it stays usable while static objects are torn down
// at exit.
Refusals& Hooks()
{
    static auto* hooks = new Refusals;
    return *hooks;
}

// The context current on this thread (not retained; a context going away clears it).
thread_local id t_current = nullptr;

// The process's EGL display on the surfaceless platform, initialised on first use;
// EGL_NO_DISPLAY when Mesa is not there.
EGLDisplay Display()
{
    // The static is initialised once, even with several threads calling. A failure is kept as
    // well, so the message appears once and later calls answer EGL_NO_DISPLAY without trying
    // again.
    static const EGLDisplay s_display = [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay display =
            getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                               : EGL_NO_DISPLAY;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        {
            fprintf(stderr, "OpenGL: no EGL display on the surfaceless platform; OpenGL views stay empty\n");
            return EGL_NO_DISPLAY;
        }
        return display;
    }();
    return s_display;
}

// Answers 0 when the attribute cannot be queried.
EGLint ConfigValue(EGLDisplay display, EGLConfig config, EGLint attribute)
{
    EGLint value = 0;
    eglGetConfigAttrib(display, config, attribute, &value);
    return value;
}

// The 8-bit RGBA configuration closest to the request: depth and samples at least those
// asked for, the fewest beyond them. Null when there is none.
EGLConfig ChooseConfig(EGLint depth, EGLint sampleBuffers, EGLint samples)
{
    EGLDisplay display = Display();
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                             EGL_DEPTH_SIZE, depth, EGL_SAMPLE_BUFFERS, sampleBuffers, EGL_SAMPLES, samples,
                             EGL_NONE};
    EGLint count = 0;
    // The first call, without an array, just counts the matches, so that the vector can be sized
    // for the second.
    if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count <= 0)
        return nullptr;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    eglChooseConfig(display, wanted, configs.data(), count, &count);
    EGLConfig best = nullptr;
    EGLint bestDepth = 0, bestSamples = 0;
    for (EGLint i = 0; i < count; ++i)
    {
        EGLConfig config = configs[static_cast<size_t>(i)];
        // EGL treats the requested sizes as minimums and may offer deeper colours, so exactly 8
        // bits are enforced here. Alpha is not part of the request and is tested only at this
        // point.
        if (ConfigValue(display, config, EGL_RED_SIZE) != 8 || ConfigValue(display, config, EGL_GREEN_SIZE) != 8 ||
            ConfigValue(display, config, EGL_BLUE_SIZE) != 8 || ConfigValue(display, config, EGL_ALPHA_SIZE) != 8)
            continue;
        const EGLint d = ConfigValue(display, config, EGL_DEPTH_SIZE);
        const EGLint s = ConfigValue(display, config, EGL_SAMPLES);
        // Fewer samples win first, then less depth; on a tie the earlier one stays. For 4 samples
        // and depth 24, a configuration with 4 samples and depth 32 beats one with 8 and 24, but
        // loses to one with 4 and 24.
        if (!best || s < bestSamples || (s == bestSamples && d < bestDepth))
        {
            best = config;
            bestDepth = d;
            bestSamples = s;
        }
    }
    return best;
}

// Answers a reference to the state pointer, so that callers can also set or clear it.
PixelFormatState*& F(id format)
{
    return reinterpret_cast<PixelFormatObject*>(format)->state;
}

ContextState*& C(id context)
{
    return reinterpret_cast<ContextObject*>(context)->state;
}

// ---- NSOpenGLPixelFormat --------------------------------------------------------------------

id Fail(id self)
{
    Send(self, Sel("release"));
    return nullptr;
}

// Walks a list of names, some followed by a value, up to a 0 in the place of a name. Depth 24,
// sample buffers 1, samples 4, 0 gives depth 24 and asked 4. An attribute given twice keeps its
// last value.
id InitWithAttributes(id self, SEL cmd, const NSOpenGLPixelFormatAttribute* attributes)
{
    if (!attributes)
    {
        ReportMisuse(self, cmd, "no attribute list");
        return Fail(self);
    }
    std::vector<NSOpenGLPixelFormatAttribute> list;
    EGLint depth = 0, sampleBuffers = 0, samples = 0;
    bool known = true;
    for (const NSOpenGLPixelFormatAttribute* a = attributes; *a != 0; ++a)
    {
        const NSOpenGLPixelFormatAttribute name = *a;
        list.push_back(name);
        if (name == NSOpenGLPFAAccelerated || name == NSOpenGLPFADoubleBuffer || name == NSOpenGLPFANoRecovery)
            continue; // the one renderer there is; flushBuffer shows the frame
        if (name != NSOpenGLPFADepthSize && name != NSOpenGLPFASampleBuffers && name != NSOpenGLPFASamples)
        {
            // It is not known whether a value follows an unknown name, so the walk cannot go on
            // past it.
            known = false;
            break;
        }
        const auto value = static_cast<EGLint>(*++a); // a value, even 0, is not the end of the list
        list.push_back(*a);
        (name == NSOpenGLPFADepthSize ? depth : name == NSOpenGLPFASamples ? samples : sampleBuffers) = value;
    }
    if (!known)
    {
        ReportMisuse(self, cmd, "an attribute this platform does not provide");
        return Fail(self);
    }
    // Samples count only when sample buffers are requested: buffers 0 with samples 4 asks for 0.
    const int asked = sampleBuffers > 0 ? samples : 0;
    bool refused = false;
    {
        Refusals& hooks = Hooks();
        std::lock_guard<std::mutex> guard(hooks.lock);
        // The list is recorded before the refusal is decided, so the test hook also sees refused
        // lists. Lists with unknown attributes have returned earlier and are not recorded.
        hooks.attempts.push_back(list);
        refused = hooks.samples.count(asked) != 0;
    }
    EGLConfig config = refused ? nullptr : ChooseConfig(depth, sampleBuffers > 0 ? 1 : 0, asked);
    if (!config)
        return Fail(self);
    F(self) = new PixelFormatState{config, std::move(list)};
    return self;
}

void PixelFormatDealloc(id self, SEL sel)
{
    delete F(self);
    F(self) = nullptr;
    SendSuper(self, &NSOpenGLPixelFormat_class, sel);
}

// ---- NSOpenGLContext ------------------------------------------------------------------------

id InitWithFormat(id self, SEL, id format, id share)
{
    EGLDisplay display = Display();
    if (!format || !F(format) || display == EGL_NO_DISPLAY)
        return Fail(self);
    // The bound API is a per-thread setting that decides what kind of context eglCreateContext
    // makes; EGL's default is OpenGL ES.
    eglBindAPI(EGL_OPENGL_API);
    EGLContext shared = share && C(share) ? C(share)->context : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, F(format)->config, shared, nullptr);
    if (context == EGL_NO_CONTEXT)
        return Fail(self);
    auto* state = new ContextState;
    state->context = context;
    state->config = F(format)->config;
    state->format = format;
    // The format is retained until ContextDealloc, which gives back this reference.
    RetainObject(format);
    C(self) = state;
    return self;
}

// Clearing the sizes too makes the next UpdateDrawable build a new surface even for a view of
// unchanged size.
void DestroySurface(ContextState& s)
{
    if (s.surface != EGL_NO_SURFACE)
        eglDestroySurface(Display(), s.surface);
    s.surface = EGL_NO_SURFACE;
    s.width = 0;
    s.height = 0;
}

void ClearCurrent()
{
    if (Display() != EGL_NO_DISPLAY)
        eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    t_current = nullptr;
}

void ContextDealloc(id self, SEL sel)
{
    if (ContextState* s = C(self))
    {
        // EGL puts off destroying a context while it is current, so it is released first. Both
        // records are checked because the context may be current in EGL without having gone
        // through makeCurrentContext.
        if (t_current == self || eglGetCurrentContext() == s->context)
            ClearCurrent();
        DestroySurface(*s);
        eglDestroyContext(Display(), s->context);
        ReleaseObject(s->format);
        delete s;
        C(self) = nullptr;
    }
    SendSuper(self, &NSOpenGLContext_class, sel);
}

// The drawable follows the view's size in pixels.
void UpdateDrawable(id context)
{
    ContextState& s = *C(context);
    int width = 0, height = 0;
    double scale = 1;
    if (s.view)
        OpenGLViewPixelSize(s.view, width, height, scale);
    // Stored before the early return, because the scale can change while the pixel size stays: 200
    // by 100 points at scale 2 and 400 by 200 at scale 1 both need 400 by 200 pixels.
    s.scale = scale;
    if (s.surface != EGL_NO_SURFACE && width == s.width && height == s.height)
        return;
    DestroySurface(s);
    // An empty view, or none, leaves the context without a surface, and FlushBuffer then paints
    // nothing.
    if (width <= 0 || height <= 0)
        return;
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    s.surface = eglCreatePbufferSurface(Display(), s.config, size);
    // The sizes stay 0 after a failure, so the next call tries again.
    if (s.surface == EGL_NO_SURFACE)
        return;
    s.width = width;
    s.height = height;
}

void MakeCurrentContext(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    ContextState& s = *C(self);
    // Resizing comes before binding, so that the surface bound is the one matching the view now.
    // If binding fails, the context recorded as current stays the same.
    UpdateDrawable(self);
    eglBindAPI(EGL_OPENGL_API);
    if (eglMakeCurrent(Display(), s.surface, s.surface, s.context))
        t_current = self;
}

void ClassClearCurrentContext(id, SEL)
{
    ClearCurrent();
}

id ClassCurrentContext(id, SEL)
{
    return t_current;
}

id View(id self, SEL)
{
    return C(self)->view;
}

void SetView(id self, SEL, id view)
{
    ContextState& s = *C(self);
    if (s.view == view)
        return;
    s.view = view;
    // The old surface belongs to the former view's size; a new one is made at the next
    // makeCurrentContext.
    DestroySurface(s);
}

void ClearDrawable(id self, SEL)
{
    SetView(self, nullptr, nullptr);
}

// Runs the function with the context current on its drawable, then puts back what was
// current before.
template <typename F>
void WithContextCurrent(ContextState& s, F function)
{
    // In this template F is the type of the callable, not the accessor above. t_current is left
    // alone, since the switch is undone before returning.
    EGLDisplay display = Display();
    const EGLContext previous = eglGetCurrentContext();
    const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
    const EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
    const bool switching = previous != s.context || previousDraw != s.surface;
    // When the switch fails the function does not run, so callers need a result that starts out as
    // failure, as read does in ReadFrame.
    if (switching && !eglMakeCurrent(display, s.surface, s.surface, s.context))
        return;
    function();
    if (switching)
        eglMakeCurrent(display, previousDraw, previousRead, previous);
}

using BindFunction = void (*)(GLenum, GLuint);

// The frame of the drawable, rows from the top, in a new RGB24 image surface; null when it
// could not be read.
cairo_surface_t* ReadFrame(ContextState& s)
{
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width, s.height);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(picture);
        return nullptr;
    }
    const size_t row = static_cast<size_t>(s.width) * 4;
    std::vector<unsigned char> pixels(row * static_cast<size_t>(s.height));
    bool read = false;
    WithContextCurrent(s, [&] {
        // These entry points are newer than OpenGL 1.1, so they are looked up at run time, once,
        // with a context current.
        static const auto bindFramebuffer = reinterpret_cast<BindFunction>(eglGetProcAddress("glBindFramebuffer"));
        static const auto bindBuffer = reinterpret_cast<BindFunction>(eglGetProcAddress("glBindBuffer"));
        constexpr GLenum kReadFramebuffer = 0x8CA8, kReadFramebufferBinding = 0x8CAA;
        constexpr GLenum kPixelPackBuffer = 0x88EB, kPixelPackBufferBinding = 0x88ED;
        GLint framebuffer = 0, packBuffer = 0;
        glGetIntegerv(kReadFramebufferBinding, &framebuffer);
        glGetIntegerv(kPixelPackBufferBinding, &packBuffer);
        // The program may have its own framebuffer bound; the frame to show is in the default one,
        // number 0. With a pack buffer bound, glReadPixels would take the pointer as an offset
        // into that buffer. Both bindings are restored below.
        if (framebuffer && bindFramebuffer)
            bindFramebuffer(kReadFramebuffer, 0);
        if (packBuffer && bindBuffer)
            bindBuffer(kPixelPackBuffer, 0);
        // Errors left by earlier calls are discarded, so that the check after the read reports on
        // this read alone.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        // Saves the program's pixel store settings; the pop below restores them, so the packing
        // set here does not leak into its own reads.
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        // This format and type yield native 32-bit words with blue in the lowest byte, the layout
        // of cairo's RGB24, so rows can be copied unchanged.
        glReadPixels(0, 0, s.width, s.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        glPopClientAttrib();
        read = glGetError() == GL_NO_ERROR;
        if (framebuffer && bindFramebuffer)
            bindFramebuffer(kReadFramebuffer, static_cast<GLuint>(framebuffer));
        if (packBuffer && bindBuffer)
            bindBuffer(kPixelPackBuffer, static_cast<GLuint>(packBuffer));
    });
    if (!read)
    {
        cairo_surface_destroy(picture);
        return nullptr;
    }
    // cairo needs the flush before its memory is written directly and the dirty mark afterwards,
    // or it may use outdated contents.
    cairo_surface_flush(picture);
    unsigned char* data = cairo_image_surface_get_data(picture);
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(picture));
    // With height 3, rows 0, 1 and 2 of the picture come from rows 2, 1 and 0. The two strides are
    // kept apart because cairo chooses its own.
    for (int y = 0; y < s.height; ++y) // OpenGL rows run from the bottom
        memcpy(data + static_cast<size_t>(y) * stride, pixels.data() + static_cast<size_t>(s.height - 1 - y) * row, row);
    cairo_surface_mark_dirty(picture);
    return picture;
}

void FlushBuffer(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    // Counted before the checks below, so a flush that shows nothing counts too.
    ++s_flushes;
    ContextState& s = *C(self);
    id window = s.view ? WindowOfView(s.view) : nullptr;
    if (!window || s.surface == EGL_NO_SURFACE)
        return;
    cairo_surface_t* picture = ReadFrame(s);
    if (!picture)
        return;
    // Only the view's visible part, and while it is being drawn only the rectangles drawn.
    const CGAffineTransform toWindow = ViewToWindowTransform(s.view);
    const CGRect visible = VisibleRectInWindow(s.view);
    std::vector<CGRect> clip;
    const CGRect* rects = nullptr;
    NSInteger count = 0;
    // The rectangles come in view coordinates and are mapped to the window before being cut to the
    // visible part. A count of 0 means no drawing is under way, and the whole visible part is
    // painted.
    Send(s.view, Sel("getRectsBeingDrawn:count:"), &rects, &count);
    for (NSInteger i = 0; i < count; ++i)
        clip.push_back(CGRectIntersection(CGRectApplyAffineTransform(rects[i], toWindow), visible));
    if (count == 0)
        clip.push_back(visible);
    const CGRect frame = CGRectApplyAffineTransform(ViewBounds(s.view), toWindow);
    // The picture is placed by the corner with the least x and the greatest y, since its rows
    // start at the top.
    WindowPaintPicture(window, picture, s.scale, CGPointMake(CGRectGetMinX(frame), CGRectGetMaxY(frame)), clip);
    cairo_surface_destroy(picture);
}

void RegisterOpenGLClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class cls = &NSOpenGLPixelFormat_class;
    _objc_registerBuiltinClass(cls);
    // The string encodes the method's signature: an id result, then self, the selector and a
    // pointer to unsigned int. It has to agree with the C++ function.
    AddMethod(cls, "initWithAttributes:", InitWithAttributes, "@@:^I");
    AddMethod(cls, "dealloc", PixelFormatDealloc, "v@:");

    cls = &NSOpenGLContext_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "initWithFormat:shareContext:", InitWithFormat, "@@:@@");
    AddMethod(cls, "dealloc", ContextDealloc, "v@:");
    AddMethod(cls, "makeCurrentContext", MakeCurrentContext, "v@:");
    AddMethod(cls, "flushBuffer", FlushBuffer, "v@:");
    AddMethod(cls, "view", View, "@@:");
    AddMethod(cls, "setView:", SetView, "v@:@");
    AddMethod(cls, "clearDrawable", ClearDrawable, "v@:");
    // Class methods are looked up on the metaclass, so these two are added there.
    Class meta = &NSOpenGLContext_meta;
    AddMethod(meta, "clearCurrentContext", ClassClearCurrentContext, "v@:");
    AddMethod(meta, "currentContext", ClassCurrentContext, "@@:");
}

// Runs the registration during static initialisation; the value itself has no use.
[[maybe_unused]] const bool s_registered = (RegisterOpenGLClasses(), true);

} // namespace

} // namespace PlatformImpl

using namespace PlatformImpl;

// Refused counts add up over several calls until the reset.
extern "C" void NSOpenGLPixelFormatTestRefuseSamples(int samples)
{
    Refusals& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.lock);
    hooks.samples.insert(samples);
}

// The flush count is not reset, so tests have to compare it before and after.
extern "C" void NSOpenGLPixelFormatTestReset(void)
{
    Refusals& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.lock);
    hooks.samples.clear();
    hooks.attempts.clear();
}

extern "C" unsigned long NSOpenGLContextTestFlushCount(void)
{
    return s_flushes.load();
}

// The result is a copy made under the lock, so later requests do not alter it.
std::vector<std::vector<NSOpenGLPixelFormatAttribute>> NSOpenGLPixelFormatTestAttempts()
{
    Refusals& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.lock);
    return hooks.attempts;
}

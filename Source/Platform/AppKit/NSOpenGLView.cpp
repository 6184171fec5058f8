// Views that show OpenGL pictures: a pixel format, a context made from it on first use, and
// "reshape" when the view's geometry changes.

#include <OpenGL/OpenGLTestHooks.h>

#include "AppKit/AppKitInternal.h"

#include <atomic>
#include <cmath>

namespace PlatformImpl {

namespace {

// Kept outside the instance and made by GL() on first need. width and height record the size at
// the last "reshape". reshaped tells a view that was really measured as 0 by 0 from one that has
// never been sent "reshape".
struct OpenGLViewState
{
    id pixelFormat = nullptr; // retained
    id context = nullptr;     // retained
    bool reshaped = false;    // "reshape" was sent for the geometry below
    int width = 0;            // pixels
    int height = 0;
};

// The ViewObject has to stay the first member, since the same pointer is also used as a plain view
// by the NSView code.
struct OpenGLViewObject
{
    ViewObject view;
    OpenGLViewState* gl;
};

} // namespace

OBJC_BUILTIN_CLASS(NSOpenGLView, "NSOpenGLView", NSView, NSObject, sizeof(OpenGLViewObject), 0);

namespace {

constinit std::atomic<unsigned long> s_reshapes{0};

OpenGLViewState& GL(id view)
{
    // A new instance starts zero-filled, so a null pointer here means that no state was made yet.
    OpenGLViewState*& state = reinterpret_cast<OpenGLViewObject*>(view)->gl;
    if (!state)
        state = new OpenGLViewState;
    return *state;
}

id InitWithFramePixelFormat(id self, SEL, CGRect frame, id format)
{
    self = SendSuper<id>(self, &NSOpenGLView_class, Sel("initWithFrame:"), frame);
    if (self)
        Assign(GL(self).pixelFormat, format);
    return self;
}

id PixelFormat(id self, SEL)
{
    return GL(self).pixelFormat;
}

id OpenGLContext(id self, SEL)
{
    OpenGLViewState& s = GL(self);
    // Without a pixel format the answer is nil. If the context can't be made, s.context stays null
    // and the next call tries again.
    if (!s.context && s.pixelFormat)
    {
        id context = Send<id>(objc_getClass("NSOpenGLContext"), Sel("alloc"));
        s.context = Send<id>(context, Sel("initWithFormat:shareContext:"), s.pixelFormat, nullptr);
        if (s.context)
            Send(s.context, Sel("setView:"), self);
    }
    return s.context;
}

// Counts only the calls that reach this base version; an override that doesn't call super is not
// counted.
void Reshape(id, SEL)
{
    ++s_reshapes;
}

void Dealloc(id self, SEL sel)
{
    // Reads the pointer directly, because GL() would allocate a state only for it to be deleted.
    OpenGLViewState*& state = reinterpret_cast<OpenGLViewObject*>(self)->gl;
    if (state)
    {
        // Another owner may keep the context alive, so it is detached before the view goes away.
        if (state->context)
            Send(state->context, Sel("clearDrawable"));
        ReleaseObject(state->context);
        ReleaseObject(state->pixelFormat);
        delete state;
        state = nullptr;
    }
    SendSuper(self, &NSOpenGLView_class, sel);
}

// "reshape" with the view's context (when it has one) current.
void SendReshape(id view, id context)
{
    OpenGLViewState& s = GL(view);
    double scale = 1;
    // The size is stored before "reshape" is sent, so a draw started from inside an override finds
    // it up to date and doesn't send the message again.
    OpenGLViewPixelSize(view, s.width, s.height, scale);
    s.reshaped = true;
    if (context)
        Send(context, Sel("makeCurrentContext"));
    Send(view, Sel("reshape"));
}

void RegisterOpenGLViewClass()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class cls = &NSOpenGLView_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "initWithFrame:pixelFormat:", InitWithFramePixelFormat, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}@");
    AddMethod(cls, "pixelFormat", PixelFormat, "@@:");
    AddMethod(cls, "openGLContext", OpenGLContext, "@@:");
    AddMethod(cls, "reshape", Reshape, "v@:");
    AddMethod(cls, "dealloc", Dealloc, "v@:");
}

[[maybe_unused]] const bool s_registered = (RegisterOpenGLViewClass(), true);

} // namespace

void OpenGLViewPixelSize(id view, int& width, int& height, double& scale)
{
    id window = WindowOfView(view);
    scale = window ? Send<double>(window, Sel("backingScaleFactor")) : ScreenScale();
    const CGRect bounds = ViewBounds(view);
    // Rounded up so that a partly covered pixel is included: a width of 33.3 at scale 2 gives 66.6
    // and so 67 pixels. Negative sizes count as 0.
    width = static_cast<int>(std::ceil(std::fmax(0.0, bounds.size.width) * scale));
    height = static_cast<int>(std::ceil(std::fmax(0.0, bounds.size.height) * scale));
}

void OpenGLViewFrameChanged(id view)
{
    if (!IsKindOf(view, &NSOpenGLView_class))
        return;
    // An override of "reshape" may drop the last other reference to the view; this one keeps it
    // alive until the call is over.
    Send(view, Sel("retain"));
    // Passes the context as it is, null before first use: a frame change doesn't create one.
    SendReshape(view, GL(view).context);
    Send(view, Sel("release"));
}

void OpenGLViewWillDraw(id view)
{
    if (!IsKindOf(view, &NSOpenGLView_class))
        return;
    // Sent as a message, so an override is respected and the context is made here if need be.
    id context = Send<id>(view, Sel("openGLContext"));
    OpenGLViewState& s = GL(view);
    int width = 0, height = 0;
    double scale = 1;
    OpenGLViewPixelSize(view, width, height, scale);
    // A change of backing scale counts too: 100 points going from scale 1 to 2 turn 100 pixels
    // into 200.
    if (!s.reshaped || width != s.width || height != s.height)
        SendReshape(view, context);
    // Repeated after SendReshape, since an override may have made another context current.
    if (context)
        Send(context, Sel("makeCurrentContext"));
}

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" unsigned long NSOpenGLViewTestReshapeCount(void)
{
    return s_reshapes.load();
}

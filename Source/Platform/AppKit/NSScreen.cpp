// The one screen.

#include <AppKit/AppKitTestHooks.h>

#include "AppKit/AppKitInternal.h"
#include "AppKit/X11/X11Presenter.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace PlatformImpl {

namespace {

// Hands out one static screen object and answers its size and scale from a single geometry record
// guarded by a mutex. The record starts from the environment or the built-in default; a display
// may replace it, and a test may replace either. The source stored beside the geometry decides
// which of them may overwrite it. A frame query asks the presenter before it takes the lock, since
// ScreenFollowsDisplay locks the same non-recursive mutex.
struct ScreenObject
{
    Class isa;
};

} // namespace

OBJC_BUILTIN_CLASS(NSScreen, "NSScreen", NSObject, NSObject, sizeof(ScreenObject), 0);

namespace {

// Constant-initialised, so its address and class pointer hold before any static initialiser runs.
constinit objc_static_object<ScreenObject> s_screen{{kObjcImmortal, 0}, {&NSScreen_class}};

struct ScreenGeometry
{
    double width = 1920;
    double height = 1080;
    double scale = 1;
};

// Where the geometry came from: the environment (VANTRY_SCREEN or the default), the X display
// shown on (while VANTRY_SCREEN is not set), or a test.
enum class ScreenSource
{
    Environment,
    Display,
    Test
};

struct ScreenState
{
    std::mutex lock;
    ScreenGeometry geometry;
    ScreenSource source = ScreenSource::Environment;
};

// A malformed value still counts as set: the screen then stays at the default and a display does
// not replace it.
bool ScreenSetInEnvironment()
{
    const char* text = getenv("VANTRY_SCREEN");
    return text && *text;
}

// "WIDTHxHEIGHT" or "WIDTHxHEIGHT@SCALE" with a scale of 1 or 2; false for anything else.
bool ParseScreen(const char* text, ScreenGeometry* out)
{
    double width = 0, height = 0, scale = 1;
    int used = 0;
    // %n stores how much text has matched and does not count as a field. "1440x900" gives 2 fields
    // with used = 8, "1440x900@2" gives 3 with used = 10; for "1440x900@" used stays 8, where '@'
    // is left over, so it is refused.
    int fields = sscanf(text, "%lfx%lf%n@%lf%n", &width, &height, &used, &scale, &used);
    if (fields < 2 || text[used] != '\0' || !(width > 0 && height > 0 && width < 1e6 && height < 1e6) ||
        (scale != 1 && scale != 2))
        return false;
    *out = ScreenGeometry{width, height, scale};
    return true;
}

ScreenGeometry FromEnvironment()
{
    ScreenGeometry geometry;
    if (const char* text = getenv("VANTRY_SCREEN"); text && *text && !ParseScreen(text, &geometry))
        fprintf(stderr, "AppKit: VANTRY_SCREEN=\"%s\" is not WIDTHxHEIGHT[@1|@2]; using 1920x1080@1\n", text);
    return geometry;
}

ScreenState& State()
{
    // The first call reads the environment. The object is never deleted, so it stays usable while
    // other statics are destroyed at exit.
    static ScreenState* state = [] {
        auto* s = new ScreenState;
        s->geometry = FromEnvironment();
        return s;
    }();
    return *state;
}

ScreenGeometry Geometry()
{
    ScreenState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.geometry;
}

id Screens(id, SEL)
{
    id screen = reinterpret_cast<id>(&s_screen.object);
    return Send<id>(objc_getClass("NSArray"), Sel("arrayWithObject:"), screen);
}

id MainScreen(id, SEL)
{
    return reinterpret_cast<id>(&s_screen.object);
}

CGRect Frame(id, SEL)
{
    return ScreenFrame();
}

// The X display, when windows are shown on one, gives the screen its size (asked on the main
// thread, where the presenter lives).
void FollowPresenter()
{
    if (OnMainThread())
        X11::IsPresenting();
}

double BackingScaleFactor(id, SEL)
{
    return ScreenScale();
}

void RegisterScreenClass()
{
    objc_getClass("NSObject"); // the built-in classes first
    _objc_registerBuiltinClass(&NSScreen_class);
    AddMethod(&NSScreen_class, "frame", Frame, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    // Shares Frame with the line above: nothing is taken off for menu bars or docks.
    AddMethod(&NSScreen_class, "visibleFrame", Frame, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    AddMethod(&NSScreen_class, "backingScaleFactor", BackingScaleFactor, "d@:");
    AddMethod(&NSScreen_meta, "screens", Screens, "@@:");
    AddMethod(&NSScreen_meta, "mainScreen", MainScreen, "@@:");
}

// The comma expression registers the class during static initialisation.
[[maybe_unused]] const bool s_registered = (RegisterScreenClass(), true);

} // namespace

double ScreenScale()
{
    // The presenter need not be asked here: a display brings scale 1, the same as the default it
    // replaces.
    return Geometry().scale;
}

CGRect ScreenFrame()
{
    FollowPresenter();
    ScreenGeometry geometry = Geometry();
    return CGRectMake(0, 0, geometry.width, geometry.height);
}

void ScreenFollowsDisplay(int width, int height)
{
    ScreenState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // A test's geometry and a set VANTRY_SCREEN both win over the display, and an empty display
    // size is ignored.
    if (state.source == ScreenSource::Test || ScreenSetInEnvironment() || width <= 0 || height <= 0)
        return;
    state.geometry = ScreenGeometry{double(width), double(height), 1};
    state.source = ScreenSource::Display;
}

void ScreenLeavesDisplay()
{
    ScreenState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Geometry set by a test outlives the display; only what the display itself supplied is
    // undone.
    if (state.source != ScreenSource::Display)
        return;
    state.geometry = FromEnvironment();
    state.source = ScreenSource::Environment;
}

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" bool NSScreenTestSetScreen(double width, double height, double scale)
{
    ScreenGeometry geometry{width, height, scale};
    // Written as a negated comparison so that NaN is refused too.
    if (!(width > 0 && height > 0) || (scale != 1 && scale != 2))
        return false;
    ScreenState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.geometry = geometry;
    state.source = ScreenSource::Test;
    return true;
}

extern "C" void NSScreenTestResetScreen(void)
{
    ScreenGeometry geometry = FromEnvironment();
    ScreenState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.geometry = geometry;
    // Leaving the Test source lets a display set the geometry again.
    state.source = ScreenSource::Environment;
}

extern "C" bool NSScreenTestParse(const char* text, double* width, double* height, double* scale)
{
    ScreenGeometry geometry;
    if (!text || !ParseScreen(text, &geometry))
        return false;
    *width = geometry.width;
    *height = geometry.height;
    *scale = geometry.scale;
    return true;
}

#include <benchmark/benchmark.h>

#include "Tests/Support/AppKitTestSupport.h"
#include "Tests/Support/XvfbTestSupport.h"

#include "AppKit/X11/X11Presenter.h"

#include <cstdlib>
#include <memory>
#include <vector>

// Presenting a 1200 x 800 window of 200 plain views on an X server started here (Xvfb): the
// time to copy a full update and a one-view update of the backing store to the X window and
// have the server take it, at backing scale 1 and 2; and a display pass that draws the whole
// window and presents it, beside the drawing alone (AppKitDisplayBench).
using namespace AppKitTest;

namespace {

constexpr int kPresentViews = 200;
constexpr double kPresentWidth = 1200;
constexpr double kPresentHeight = 800;

XvfbTest::CXvfb& Server()
{
    // Room for the window at scale 2.
    static XvfbTest::CXvfb server(2560, 1700);
    return server;
}

struct PresentedScene
{
    std::vector<std::unique_ptr<Probe>> probes;
    id window = nullptr;
    std::vector<id> views;
    cairo_surface_t* content = nullptr;

    explicit PresentedScene(double scale)
    {
        setenv("DISPLAY", Server().Name().c_str(), 1);
        setenv("VANTRY_PRESENTER", "x11", 1);
        NSWindowTestResetPresenter();
        NSScreenTestSetScreen(1920, 1080, scale);
        window = NewWindow(CGRectMake(0, 0, kPresentWidth, kPresentHeight), NSWindowStyleMaskBorderless);
        id contentView = Msg<id>(window, "contentView");
        for (int i = 0; i < kPresentViews; ++i)
        {
            double x = (i % 20) * 60.0, y = (i / 20) * 80.0;
            Color fill{(i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0, 1};
            probes.push_back(std::make_unique<Probe>(Filled("", fill)));
            id view = NewView(CGRectMake(x + 2, y + 2, 56, 76), probes.back().get());
            Msg(contentView, "addSubview:", view);
            Msg(view, "release");
            views.push_back(view);
        }
        Msg(window, "orderFront:", nil);
        Msg(window, "display");
        content = NSWindowTestCopyContent(static_cast<NSWindow*>(window));
        PlatformImpl::X11::Sync();
    }
    ~PresentedScene()
    {
        if (content)
            cairo_surface_destroy(content);
        Msg(window, "close");
        NSWindowTestResetPresenter();
        NSScreenTestResetScreen();
        unsetenv("VANTRY_PRESENTER");
    }
    bool Presented() const { return NSWindowTestXWindow(static_cast<NSWindow*>(window)) != 0 && content; }
};

void Copy(benchmark::State& state, bool full)
{
    if (!Server().IsRunning())
    {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    Pool pool;
    const double scale = static_cast<double>(state.range(0));
    PresentedScene scene(scale);
    if (!scene.Presented())
    {
        state.SkipWithError("the window is not presented");
        return;
    }
    // One view's rectangle in backing-store pixels (top-left origin).
    const CGRect one = CGRectMake(602 * scale, (kPresentHeight - 402 - 76) * scale, 56 * scale, 76 * scale);
    const std::vector<CGRect> rects{full ? CGRectMake(0, 0, kPresentWidth * scale, kPresentHeight * scale) : one};
    for (auto _ : state)
    {
        PlatformImpl::X11::CopyToScreen(scene.window, scene.content, rects);
        PlatformImpl::X11::Sync();
    }
    state.counters["scale"] = scale;
    state.counters["pixels"] = rects[0].size.width * rects[0].size.height;
}

void BM_PresentCopyFull(benchmark::State& state)
{
    Copy(state, true);
}

void BM_PresentCopyOneView(benchmark::State& state)
{
    Copy(state, false);
}

// A full redraw as the display pass does it with the presenter on: drawing, then the copy.
void BM_PresentDisplayFull(benchmark::State& state)
{
    if (!Server().IsRunning())
    {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    Pool pool;
    PresentedScene scene(static_cast<double>(state.range(0)));
    id contentView = Msg<id>(scene.window, "contentView");
    for (auto _ : state)
    {
        Pool inner;
        Msg(contentView, "setNeedsDisplay:", YES);
        Msg(scene.window, "displayIfNeeded");
        PlatformImpl::X11::Sync();
    }
    state.counters["scale"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(BM_PresentCopyFull)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentCopyOneView)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentDisplayFull)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

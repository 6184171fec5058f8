#include <benchmark/benchmark.h>

#include "Tests/Support/AppKitTestSupport.h"

#include <memory>
#include <vector>

// One display pass of a 1200 x 800 window holding 200 plain views that each fill their
// rectangle, at backing scale 1 and 2: the whole window dirty, and one view dirty. This is
// the floor under the toolkit's own redraw figures.
using namespace AppKitTest;

namespace {

constexpr int kViews = 200;
constexpr double kWidth = 1200;
constexpr double kHeight = 800;

struct Scene
{
    std::vector<std::unique_ptr<Probe>> probes;
    id window = nullptr;
    std::vector<id> views;

    explicit Scene(double scale)
    {
        NSScreenTestSetScreen(1920, 1080, scale);
        window = NewWindow(CGRectMake(0, 0, kWidth, kHeight), NSWindowStyleMaskBorderless);
        id content = Msg<id>(window, "contentView");
        // A 20 x 10 grid of 60 x 80 cells, each view inset by 2 points.
        for (int i = 0; i < kViews; ++i)
        {
            double x = (i % 20) * 60.0, y = (i / 20) * 80.0;
            Color fill{(i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0, 1};
            probes.push_back(std::make_unique<Probe>(Filled("", fill)));
            id view = NewView(CGRectMake(x + 2, y + 2, 56, 76), probes.back().get());
            Msg(content, "addSubview:", view);
            Msg(view, "release");
            views.push_back(view);
        }
        Msg(window, "display");
    }
    ~Scene()
    {
        Msg(window, "close");
        NSScreenTestResetScreen();
    }
};

void Display(benchmark::State& state, bool full)
{
    Pool pool;
    Scene scene(static_cast<double>(state.range(0)));
    id content = Msg<id>(scene.window, "contentView");
    id one = scene.views[kViews / 2];
    for (auto _ : state)
    {
        Pool inner;
        Msg(full ? content : one, "setNeedsDisplay:", YES);
        Msg(scene.window, "displayIfNeeded");
    }
    state.counters["views"] = kViews;
    state.counters["scale"] = static_cast<double>(state.range(0));
}

void BM_DisplayFull(benchmark::State& state)
{
    Display(state, true);
}

void BM_DisplayOneView(benchmark::State& state)
{
    Display(state, false);
}

} // namespace

BENCHMARK(BM_DisplayFull)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayOneView)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

/*
 * Compares stroking one path of 1,000 segments from a compiled script with the same calls made in
 * C++, and separately times the registration of optional script modules. The script finds its
 * target through the shared current surface, which is swapped in around each run, while the native
 * version holds the surface directly. The registration benchmarks go through one helper that
 * prepares a new engine for each pass with the clock stopped.
 */
#include <benchmark/benchmark.h>

#include "Vantry/AngelScriptEngine/CASEngine.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CurrentDrawSurface.h"
#include "Vantry/Graphics/IDrawSurface.h"

#include <memory>

namespace {

using Vantry::AngelScriptEngine::CASEngine;

// A canvas frame: a path of 1,000 segments stroked on the current surface.
constexpr const char* kScriptFrame = "Vn::Graphics::Context@ c = Vn::Graphics::GetCurrentContext();\n"
                                     "Vn::Graphics::DrawPath@ p = c.path;\n"
                                     "p.Clear(); p.MoveTo(0, 0);\n"
                                     "for (int i = 1; i <= 1000; i++) p.LineTo(i % 400, (i * 7) % 400);\n"
                                     "c.source.SetRGB(1, 0, 0); c.StrokePath();\n";

struct SDrawingTarget
{
    // Declared before the surface that is created from it: members are destroyed in reverse order,
    // so the surface goes first.
    Vantry::Graphics::CDIBBitmap bitmap{Vantry::Core::C2DSize(400, 400), 32};
    std::unique_ptr<Vantry::Graphics::IDrawSurface> surface{bitmap.CreateDrawSurface()};
};

void BM_CanvasScriptStrokes1000Segments(benchmark::State& state)
{
    Vantry::CoreUtilities::CMemMessageLog log;
    CASEngine engine(CASEngine::EProfile::kSandboxed);
    engine.Init(&log);
    // The frame script names types of this module, so it has to be registered before CreateScript
    // compiles the text.
    engine.LoadScriptAPIModule("Vn::Graphics");
    std::unique_ptr<CASEngine::CASScript> script(engine.CreateScript(kScriptFrame, &log, "frame", 0));
    SDrawingTarget target;
    if (!script)
    {
        state.SkipWithError("the frame script does not compile");
        return;
    }
    for (auto _ : state)
    {
        // The earlier surface is put back after each run, so the shared pointer never outlasts
        // target. Both swaps count in the measured time.
        Vantry::Graphics::IDrawSurface* pPrevious = Vantry::Graphics::SetSharedDrawSurface(target.surface.get());
        benchmark::DoNotOptimize(script->Execute(&log));
        Vantry::Graphics::SetSharedDrawSurface(pPrevious);
    }
}
BENCHMARK(BM_CanvasScriptStrokes1000Segments)->Unit(benchmark::kMicrosecond);

// The same frame drawn through the surface's interface in C++.
void BM_CanvasNativeStrokes1000Segments(benchmark::State& state)
{
    SDrawingTarget target;
    Vantry::Graphics::IDrawSurface& surface = *target.surface;
    for (auto _ : state)
    {
        Vantry::Graphics::IDrawPath& path = surface.GetPath();
        // The surface hands out its own path by reference, so it is emptied first to keep each
        // pass at 1,000 segments.
        path.Clear();
        path.MoveTo(0, 0);
        // Both coordinates wrap to stay within the 400 by 400 bitmap: i = 58 gives (58, 6), as 406
        // % 400 is 6.
        for (int i = 1; i <= 1000; i++)
            path.LineTo(i % 400, (i * 7) % 400);
        surface.GetSource().SetRGB(1, 0, 0);
        surface.StrokePath();
    }
}
BENCHMARK(BM_CanvasNativeStrokes1000Segments)->Unit(benchmark::kMicrosecond);

// Registration of one optional module into a fresh engine.
void RegisterModule(benchmark::State& state, const char* pName)
{
    Vantry::CoreUtilities::CMemMessageLog log;
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new engine for each pass means the module is not yet registered when the clock runs;
        // only LoadScriptAPIModule is timed.
        auto engine = std::make_unique<CASEngine>(CASEngine::EProfile::kFull);
        engine->Init(&log);
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine->LoadScriptAPIModule(pName));
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}

void BM_RegisterGraphicsModule(benchmark::State& state)
{
    RegisterModule(state, "Vn::Graphics");
}
BENCHMARK(BM_RegisterGraphicsModule)->Unit(benchmark::kMicrosecond);

void BM_RegisterOpenGLModule(benchmark::State& state)
{
    RegisterModule(state, "OpenGL");
}
BENCHMARK(BM_RegisterOpenGLModule)->Unit(benchmark::kMicrosecond);

} // namespace

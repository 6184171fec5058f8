// Loading a skin-like set of pictures through the graphic resources manager, cold and warm, beside
// cairo's own PNG decoder on the same files; and an SVG icon rasterised at scale 2.

#include "BenchSupport.h"

#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/GraphicResourcesManager.h"
#include "Vantry/Graphics/ImageFiles.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::Graphics;

namespace {

// The paths of the generated pictures. The strings are filled once by Files() and then only read,
// so the benchmarks share one set on disk.
struct SSkinFiles
{
    std::string strip;
    std::string background;
    std::vector<std::pair<std::string, std::string>> buttons; // image, mask
    std::string icon;
    // Pixels of the 82 PNG files in millions, 2.336 for the sizes below; the SVG icon is not
    // counted.
    double megapixels = 0;
};

// Draws a diagonal gradient with translucent circles over it, so the pixels vary across the whole
// picture. Without alpha the surface is RGB24 and cairo writes a PNG with no alpha channel; with
// alpha the gradient fades from opaque to 0.4.
void WritePNG(const std::string& path, int width, int height, bool alpha)
{
    cairo_surface_t* pSurface = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
    cairo_t* pCairo = cairo_create(pSurface);
    cairo_pattern_t* pGradient = cairo_pattern_create_linear(0, 0, width, height);
    cairo_pattern_add_color_stop_rgba(pGradient, 0, 0.9, 0.2, 0.1, 1.0);
    cairo_pattern_add_color_stop_rgba(pGradient, 1, 0.1, 0.3, 0.8, alpha ? 0.4 : 1.0);
    cairo_set_source(pCairo, pGradient);
    cairo_paint(pCairo);
    // One circle for every 64 rows started: 128 on the strip, 13 on the background, one on a
    // button. The fill clears the path, so the next arc is not joined to this one.
    for (int y = 0; y < height; y += 64)
    {
        cairo_set_source_rgba(pCairo, 1, 1, 1, 0.7);
        cairo_arc(pCairo, width / 2.0, y + 32, width / 3.0, 0, 6.28318);
        cairo_fill(pCairo);
    }
    cairo_pattern_destroy(pGradient);
    cairo_destroy(pCairo);
    cairo_surface_write_to_png(pSurface, path.c_str());
    cairo_surface_destroy(pSurface);
}

// The first call writes the files and later calls return the same object. A benchmark therefore
// has to reach this once outside its timed part, or the writing would be measured too.
const SSkinFiles& Files()
{
    static const SSkinFiles files = [] {
        // This comes before the environment is read: the path below is built straight from
        // VANTRY_HOME, which must be set by then because a null pointer cannot make a path.
        BenchSupport::UseBenchHome("vantry-image-bench");
        const std::filesystem::path dir = std::filesystem::path(std::getenv("VANTRY_HOME")) / "skin";
        std::filesystem::create_directories(dir);
        SSkinFiles f;
        f.strip = (dir / "knob.png").string();
        WritePNG(f.strip, 128, 8192, true);
        f.background = (dir / "background.png").string();
        WritePNG(f.background, 1200, 800, false);
        for (int i = 0; i < 40; ++i)
        {
            const std::string image = (dir / ("button" + std::to_string(i) + ".png")).string();
            const std::string mask = (dir / ("button" + std::to_string(i) + "_mask.png")).string();
            WritePNG(image, 64, 64, false);
            WritePNG(mask, 64, 64, false);
            f.buttons.emplace_back(image, mask);
        }
        // 1,048,576 + 960,000 + 327,680 pixels; the 80 is 40 button images and their 40 masks.
        f.megapixels = (128.0 * 8192 + 1200.0 * 800 + 80.0 * 64 * 64) / 1e6;
        f.icon = (dir / "icon.svg").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the icon is complete before anyone loads it.
        std::ofstream(f.icon) << "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'>"
                                 "<defs><radialGradient id='g'><stop offset='0' stop-color='#fff'/>"
                                 "<stop offset='1' stop-color='#345'/></radialGradient></defs>"
                                 "<circle cx='24' cy='24' r='22' fill='url(#g)' stroke='#000' stroke-width='2'/>"
                                 "<path d='M24 24 L24 6' stroke='#f80' stroke-width='3' stroke-linecap='round'/></svg>";
        return f;
    }();
    return files;
}

// Makes 42 requests for 82 files, as each masked image names two. The handles go to the caller's
// vector, which decides how long the bitmaps stay in use; the warm and purge cases depend on that.
void LoadSet(IGraphicResourcesManager& manager, std::vector<std::unique_ptr<ISharedBitmap>>& held)
{
    const SSkinFiles& f = Files();
    held.emplace_back(manager.GetImage(f.strip.c_str(), nullptr, 1.0));
    held.emplace_back(manager.GetImage(f.background.c_str(), nullptr, 1.0));
    for (const auto& [image, mask] : f.buttons)
        held.emplace_back(manager.GetMaskedImage(image.c_str(), mask.c_str(), nullptr, 1.0));
}

// Rates inverted: elapsed seconds over the value, so the value scales them to milliseconds.
void SetCounters(benchmark::State& state)
{
    // For example, 100 iterations in 2 s give the value 0.1, and 2 / 0.1 reads as 20 ms per set.
    state.counters["ms_per_set"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1e3,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The same 100 iterations in 2 s give 0.2336 here, so about 8.6 ms per megapixel.
    state.counters["ms_per_megapixel"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * Files().megapixels / 1e3,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The main figure: a cold load decodes every file.
void CatalogLoadCold(benchmark::State& state)
{
    // Writes the files before timing starts.
    Files();
    for (auto _ : state)
    {
        // A new manager for each iteration, so nothing loaded by the previous one can be reused.
        // The handles are declared after it and so are released before it goes.
        CGraphicResourcesManager manager;
        std::vector<std::unique_ptr<ISharedBitmap>> held;
        LoadSet(manager, held);
        benchmark::DoNotOptimize(held.data());
    }
    SetCounters(state);
}
BENCHMARK(CatalogLoadCold)->Unit(benchmark::kMillisecond);

// Decodes the same 82 files one by one and drops each surface at once. No mask is applied to its
// image, so this is the cost of decoding without the work of combining the two.
void CatalogLoadWithCairo(benchmark::State& state)
{
    const SSkinFiles& f = Files();
    for (auto _ : state)
    {
        std::vector<std::string> paths{f.strip, f.background};
        for (const auto& [image, mask] : f.buttons)
        {
            paths.push_back(image);
            paths.push_back(mask);
        }
        for (const std::string& path : paths)
            cairo_surface_destroy(cairo_image_surface_create_from_png(path.c_str()));
    }
    SetCounters(state);
}
BENCHMARK(CatalogLoadWithCairo)->Unit(benchmark::kMillisecond);

// The first set stays held during the whole loop, so each later request repeats a path, mask and
// scale whose bitmap is still in use.
void CatalogLoadWarm(benchmark::State& state)
{
    CGraphicResourcesManager manager;
    std::vector<std::unique_ptr<ISharedBitmap>> held;
    LoadSet(manager, held);
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<ISharedBitmap>> again;
        LoadSet(manager, again);
        benchmark::DoNotOptimize(again.data());
    }
    // 42 is the number of requests in LoadSet. 1000 iterations in 0.42 ms give 0.00042 / 0.000042,
    // which reads as 10 ns per request.
    state.counters["ns_per_get"] = benchmark::Counter(static_cast<double>(state.iterations()) * 42 / 1e9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CatalogLoadWarm)->Unit(benchmark::kMicrosecond);

// Times only the purge. The iteration count is fixed at 20 because each one needs a full untimed
// load first.
void PurgeUnused(benchmark::State& state)
{
    std::unique_ptr<CGraphicResourcesManager> pManager;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The manager of the previous iteration is destroyed here, while the clock is stopped.
        pManager = std::make_unique<CGraphicResourcesManager>();
        {
            // The inner scope releases every handle before the purge; bitmaps still held would not
            // be unused.
            std::vector<std::unique_ptr<ISharedBitmap>> held;
            LoadSet(*pManager, held);
        }
        state.ResumeTiming();
        pManager->Purge(false);
    }
}
BENCHMARK(PurgeUnused)->Unit(benchmark::kMicrosecond)->Iterations(20);

void SVGIconAtScale2(benchmark::State& state)
{
    // Fetched ahead of the loop, so writing the files is not timed; the loop then loads the icon
    // from its path each time.
    const std::string& icon = Files().icon;
    for (auto _ : state)
    {
        CGContextRef context = LoadSVGFile(icon.c_str(), nullptr, 2.0);
        CBitmapAdapter adapter(context);
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(SVGIconAtScale2)->Unit(benchmark::kMillisecond);

} // namespace

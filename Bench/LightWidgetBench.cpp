/*
 * Measures what the light-widget layer costs when drawing and when searching for the widget under
 * a point. SScene puts a root and a grid of CBenchWidget cells in a window through an adapter, and
 * Redraw invalidates part of it and lets the window display. The plain cairo case draws the same
 * CCellGraphics with no widgets or window, so the difference between the two is the cost of the
 * layers. The last two cases bypass the window's display cycle: one searches a nested tree, the
 * other draws the root's recursive graphics onto an image surface. Each scene draws once before
 * its loop, which keeps first-time work out of the figures.
 */
#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"
#include "Tests/Support/AppKitTestSupport.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Graphics/CFontDescription.h"
#include "Vantry/Graphics/CTextDrawer.h"
#include "Vantry/Graphics/CairoDrawSurface.h"
#include "Vantry/Graphics/DrawOperations.h"

#include <cairo.h>

#include <memory>
#include <vector>

// Redraw of a 1200 x 800 window whose content is a light-widget adapter holding 200 light
// widgets (a colour fill, a pixel frame and a label each) through the stand-in's display
// cycle: the whole window and one widget invalidated, at backing scale 1 and 2, with the
// cells' caching off and on; beside it the same cells drawn straight on a cairo image surface.
// Then the hit-test walk of a mouse move through a 10-deep tree of 500 widgets, and the
// allocations of drawing an unchanged cached tree.
using namespace AppKitTest;
using namespace Vantry;

namespace {

// The size in points, not pixels. It matches the grid of CellRectangle exactly: 20 columns of 60
// and 10 rows of 80 hold the 200 cells.
constexpr int kWidth = 1200;
constexpr int kHeight = 800;
constexpr int kCells = 200;

// One text shared by the labels of all the cells, which receive its address, so it has to outlive
// them. The value is constant and nothing here raises the event, so the text causes no redraw of
// its own.
struct SLabel : Core::TIConstValue<const char*>
{
    const char* GetValue() const override { return "Gain -12.5 dB"; }
    Core::IEventProvider& GetValueChangedEvent() const override { return event; }
    mutable Core::CEventProvider event;
};

// A colour fill, a one-pixel frame and a label.
class CCellGraphics : public Graphics::C2DGraphicsBase
{
public:
    // The drawer for the label is given no automatic size; its size comes from SetSize below.
    CCellGraphics(const Graphics::RGBColor& color, SLabel& label, const Graphics::CFont& font)
        : m_Fill(color, true), m_Label(&label)
    {
        m_Label.SetFont(font);
        m_Label.SetAutoSize(false);
        m_Label.SetTextColor(Graphics::RGBColor(250, 250, 250));
        m_Label.SetTransparent(true);
    }
    // The fill and the label keep sizes of their own, so both must be updated along with the base;
    // otherwise they would no longer match the frame, which uses GetSize().
    void SetSize(const Core::C2DSize& size) override
    {
        C2DGraphicsBase::SetSize(size);
        m_Fill.SetSize(size);
        m_Label.SetSize(size);
    }
    // The order matters: the frame goes over the edge of the fill, and the text comes last so that
    // neither covers it.
    void Draw(Graphics::IDrawSurface& surface) const override
    {
        m_Fill.Draw(surface);
        surface.GetSource().SetRGB(0, 0, 0);
        Graphics::DrawPixelRectangle(surface, Core::C2DRectangle(Core::C2DPoint(), GetSize()));
        m_Label.Draw(surface);
    }
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    bool SetOpacity(double) override { return true; }
    // The cell counts as opaque although its label is transparent, because the fill has the full
    // size of the cell.
    bool IsTransparent() const override { return false; }

private:
    Graphics::CColorDrawer m_Fill;
    Graphics::CTextDrawer m_Label;
};

// Gives a light widget graphics that it owns, so one class serves as the root, the cells and the
// empty widgets of the search tree.
class CBenchWidget : public GUI::CLightWidget
{
public:
    explicit CBenchWidget(std::unique_ptr<Graphics::I2DGraphics> pGraphics) : m_pGraphics(std::move(pGraphics))
    {
        // Done in this body because the graphics are a member and GetGraphics is virtual: while
        // the base constructor runs, neither is ready.
        ConnectGraphics();
    }
    // Must happen here for the same reason in reverse: once the base destructor runs, the graphics
    // are already gone.
    ~CBenchWidget() override { DisconnectGraphics(); }
    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return *m_pGraphics; }

private:
    std::unique_ptr<Graphics::I2DGraphics> m_pGraphics;
};

Graphics::CFont LabelFont()
{
    Graphics::CFontDescription description;
    description.SetFace("DejaVu Sans");
    description.SetSize(11, Graphics::kFontSizeCharacter);
    return Graphics::CFont(description);
}

// The three remainders give a pattern that repeats only after 105 cells. Cell 100 gives (100, 40,
// 100). The largest components are 220, 200 and 160, so the casts lose nothing.
Graphics::RGBColor CellColor(int i)
{
    return Graphics::RGBColor(static_cast<unsigned char>(40 + (i % 7) * 30), static_cast<unsigned char>(40 + (i % 5) * 40),
                              static_cast<unsigned char>(40 + (i % 3) * 60));
}

// A 20 x 10 grid of 60 x 80 cells, each inset by 2 points.
Core::C2DRectangle CellRectangle(int i)
{
    // Cell 100 is in column 0 of row 5, so its corner is at (2, 402).
    return Core::C2DRectangle((i % 20) * 60 + 2, (i / 20) * 80 + 2, 56, 76);
}

// A window with the full widget tree, drawn once and ready for timing. The root and cell pointers
// are plain references into the tree handed to the adapter, so use them only while the adapter
// lives.
struct SScene
{
    SLabel label;
    Graphics::CFont font = LabelFont();
    id window = nullptr;
    CBenchWidget* pRoot = nullptr;
    std::vector<CBenchWidget*> cells;
    std::unique_ptr<GUI::CLightWidgetAdapter> pAdapter;

    SScene(double scale, bool caching)
    {
        // The screen gets its scale before the window is created, so the window starts out at that
        // scale.
        NSScreenTestSetScreen(1920, 1080, scale);
        window = NewWindow(CGRectMake(0, 0, kWidth, kHeight), NSWindowStyleMaskBorderless);
        Msg(window, "orderFront:", nil);
        pRoot = new CBenchWidget(std::make_unique<Graphics::CColorDrawer>(Graphics::RGBColor(200, 200, 200), true));
        pRoot->SetSize(Core::C2DSize(kWidth, kHeight));
        for (int i = 0; i < kCells; ++i)
        {
            auto* pCell = new CBenchWidget(std::make_unique<CCellGraphics>(CellColor(i), label, font));
            pCell->SetPosition(CellRectangle(i).GetTopLeft());
            pCell->SetSize(CellRectangle(i).GetSize());
            // Set on the cells only; the root is left as it was constructed.
            pCell->SetCaching(caching);
            pRoot->AddChild(pCell, true, nullptr);
            cells.push_back(pCell);
        }
        pAdapter = std::make_unique<GUI::CLightWidgetAdapter>(pRoot, true);
        pAdapter->CreateNativeNSView(static_cast<NSView*>(Msg<id>(window, "contentView")));
        // Draws everything once, so the timed loop begins with a window that has no first drawing
        // left to do.
        Msg(window, "display");
    }
    // The adapter is closed and destroyed while its window still exists, and the screen is reset
    // last so the scale does not carry over to the next benchmark.
    ~SScene()
    {
        pAdapter->Close();
        pAdapter.reset();
        Msg(window, "close");
        NSScreenTestResetScreen();
    }
};

// The first argument is the backing scale, the second turns the cells' caching on when it is not
// 0. The scene is built once per run, outside the loop.
void Redraw(benchmark::State& state, bool full)
{
    // Declared before the scene, so it outlives the scene's teardown and also takes the objects
    // released there.
    Pool pool;
    SScene scene(static_cast<double>(state.range(0)), state.range(1) != 0);
    // Cell 100, at the left edge of the sixth row.
    CBenchWidget* pOne = scene.cells[kCells / 2];
    for (auto _ : state)
    {
        // Drained in every iteration, so autoreleased objects do not pile up over the loop;
        // draining is part of the measured time.
        Pool inner;
        if (full)
            scene.pRoot->InvalidateAll();
        else
            pOne->InvalidateAll();
        // Displays only what has been marked as needing it, so without the invalidation above an
        // iteration would draw nothing.
        Msg(scene.window, "displayIfNeeded");
    }
    state.counters["scale"] = static_cast<double>(state.range(0));
    state.counters["caching"] = static_cast<double>(state.range(1));
}

void BM_LightWidgetFullRedraw(benchmark::State& state)
{
    Redraw(state, true);
}

void BM_LightWidgetOneWidgetRedraw(benchmark::State& state)
{
    Redraw(state, false);
}

void BM_PlainCairoCells(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    SLabel label;
    const Graphics::CFont font = LabelFont();
    std::vector<std::unique_ptr<CCellGraphics>> cells;
    for (int i = 0; i < kCells; ++i)
    {
        cells.push_back(std::make_unique<CCellGraphics>(CellColor(i), label, font));
        cells.back()->SetSize(CellRectangle(i).GetSize());
    }
    // The surface has the real pixel size, 2400 x 1600 at scale 2, and the device scale lets the
    // cells be drawn in the same points at either scale.
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * scale, kHeight * scale);
    cairo_surface_set_device_scale(target, scale, scale);
    for (auto _ : state)
    {
        cairo_t* cairo = cairo_create(target);
        {
            // The wrapper lives in an inner scope and ends before its cairo context is destroyed.
            Graphics::CairoDrawSurface surface(cairo);
            // The same grey as the scene's root, so both cases paint an equal background.
            surface.GetSource().SetRGB(200 / 255.0, 200 / 255.0, 200 / 255.0);
            surface.Paint();
            for (int i = 0; i < kCells; ++i)
            {
                const Core::C2DRectangle rectangle = CellRectangle(i);
                surface.SaveState();
                // A cell draws from its own origin, so it is moved into place here; restoring the
                // state undoes the move before the next cell.
                surface.GetTransform().Translate(rectangle.GetX(), rectangle.GetY());
                cells[static_cast<size_t>(i)]->Draw(surface);
                surface.RestoreState();
            }
        }
        cairo_destroy(cairo);
        // Completes any pending drawing within the timed iteration.
        cairo_surface_flush(target);
    }
    cairo_surface_destroy(target);
    state.counters["scale"] = scale;
}

std::unique_ptr<CBenchWidget> EmptyWidget(const Core::C2DSize& size)
{
    auto pWidget = std::make_unique<CBenchWidget>(std::make_unique<Graphics::C2DEmptyGraphics>(false, true));
    pWidget->SetSize(size);
    return pWidget;
}

// 50 chains of 10 nested widgets under one root: 500 widgets, 10 deep.
void BM_FindLightWidgetAt(benchmark::State& state)
{
    Pool pool;
    id window = NewWindow(CGRectMake(0, 0, kWidth, kHeight), NSWindowStyleMaskBorderless);
    auto* pRoot = EmptyWidget(Core::C2DSize(kWidth, kHeight)).release();
    for (int chain = 0; chain < 50; ++chain)
    {
        GUI::ILightWidget* pParent = pRoot;
        for (int depth = 0; depth < 10; ++depth)
        {
            // Each level is 2 points smaller both ways and, from the second on, sits at (1, 1) in
            // its parent, so it lies one point inside on every side. The deepest is 6 x 142.
            CBenchWidget* pChild = EmptyWidget(Core::C2DSize(24 - 2 * depth, 160 - 2 * depth)).release();
            // With 50 chains the row term is 0, so they stand side by side and fill the width: 50
            // x 24 = 1200.
            pChild->SetPosition(depth == 0 ? Core::C2DPoint((chain % 50) * 24, (chain / 50) * 160) : Core::C2DPoint(1, 1));
            pParent->AddChild(pChild, true, nullptr);
            pParent = pChild;
        }
    }
    GUI::CLightWidgetAdapter adapter(pRoot, true);
    adapter.CreateNativeNSView(static_cast<NSView*>(Msg<id>(window, "contentView")));
    int x = 0;
    long found = 0;
    const long before = TestSupport::g_nAllocations;
    for (auto _ : state)
    {
        // 7 and 1200 share no factor, so the points pass through every x before repeating and
        // reach different depths. At x = 7 the point is inside the first eight widgets of chain 0,
        // at x = 14 inside all ten. The height of 80 crosses every chain.
        x = (x + 7) % kWidth;
        found += GUI::FindLightWidgetAt(pRoot, Core::C2DPoint(x, 80)) != pRoot;
    }
    state.counters["allocations/move"] = benchmark::Counter(
        static_cast<double>(TestSupport::g_nAllocations - before) / static_cast<double>(state.iterations()));
    // Uses the result, so the compiler cannot drop the search.
    benchmark::DoNotOptimize(found);
    adapter.Close();
    Msg(window, "close");
}

// Runs at scale 1 with caching on, and draws the tree directly rather than through the window.
void BM_CachedTreeDrawing(benchmark::State& state)
{
    Pool pool;
    SScene scene(1, true);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cairo = cairo_create(target);
    Graphics::CairoDrawSurface surface(cairo);
    // A first draw onto this surface before timing; the tree does not change afterwards, so the
    // loop repeats the same drawing.
    scene.pRoot->GetRecursiveGraphics().Draw(surface);
    const long before = TestSupport::g_nAllocations;
    for (auto _ : state)
        scene.pRoot->GetRecursiveGraphics().Draw(surface);
    state.counters["allocations/draw"] = benchmark::Counter(
        static_cast<double>(TestSupport::g_nAllocations - before) / static_cast<double>(state.iterations()));
    cairo_destroy(cairo);
    cairo_surface_destroy(target);
}

} // namespace

// The products give four runs each: scale 1 and 2, each with caching off and on. The plain cairo
// case takes only the scale.
BENCHMARK(BM_LightWidgetFullRedraw)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightWidgetOneWidgetRedraw)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCairoCells)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLightWidgetAt)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_CachedTreeDrawing)->Unit(benchmark::kMillisecond);

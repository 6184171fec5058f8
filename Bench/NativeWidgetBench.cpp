/*
 * Measures how long a native widget takes to redraw and to pass on a mouse move, using the AppKit
 * test support for the screen, window and events. CPage is the drawing content for both drawing
 * benchmarks, so the two differ in what surrounds its Draw and not in what is drawn. SScene opens
 * a window and puts a CBenchWidget in its content view. The widget only points at its graphics, so
 * a page has to be created before the scene that shows it. The mouse benchmark first captures a
 * real event, then sends that one event again and again.
 */
#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"
#include "Tests/Support/AppKitTestSupport.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Graphics/CFontDescription.h"
#include "Vantry/Graphics/CTextDrawer.h"
#include "Vantry/Graphics/CairoDrawSurface.h"

#include <cairo.h>

#include <memory>
#include <vector>

// The native widget's drawing road: a full redraw of a 1200 x 800 view (surface made per
// "drawRect:", clip, a colour fill and 20 lines of text) at backing scale 1 and 2, beside the
// same drawing on a plain cairo image surface of the same pixel size; and a mouse move
// through the tracker, the widget's targets and its listeners.
using namespace AppKitTest;
using namespace Vantry;

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 800;
constexpr int kLines = 20;

struct STextValue : Core::TIConstValue<const char*>
{
    const char* GetValue() const override { return "Frequency Range  -12.5 dB  Resonance 0.70"; }
    Core::IEventProvider& GetValueChangedEvent() const override { return event; }
    // Mutable because the const accessor has to hand out a non-const reference.
    mutable Core::CEventProvider event;
};

// A colour fill and lines of text.
class CPage : public Graphics::C2DGraphicsBase
{
public:
    CPage() : m_Fill(Graphics::RGBColor(30, 60, 90), true)
    {
        Graphics::CFontDescription description;
        description.SetFace("DejaVu Sans");
        description.SetSize(13, Graphics::kFontSizeCharacter);
        const Graphics::CFont font(description);
        for (int i = 0; i < kLines; ++i)
        {
            m_Lines.push_back(std::make_unique<Graphics::CTextDrawer>(&m_Text));
            m_Lines.back()->SetFont(font);
            m_Lines.back()->SetAutoSize(false);
            m_Lines.back()->SetSize(Core::C2DSize(kWidth, 30));
            m_Lines.back()->SetTextColor(Graphics::RGBColor(240, 240, 240));
        }
        SetSize(Core::C2DSize(kWidth, kHeight));
        m_Fill.SetSize(Core::C2DSize(kWidth, kHeight));
    }

    void Draw(Graphics::IDrawSurface& surface) const override
    {
        m_Fill.Draw(surface);
        for (int i = 0; i < kLines; ++i)
        {
            // Saving and restoring makes each offset count from the page's origin. Without them
            // the translations would add up, and the second line would land at 10 + 48 = 58
            // instead of 48. The last line starts at 10 + 19 * 38 = 732 and, being 30 high, ends
            // at 762, inside the 800 of the page.
            surface.SaveState();
            surface.GetTransform().Translate(0, 10 + i * 38);
            m_Lines[static_cast<size_t>(i)]->Draw(surface);
            surface.RestoreState();
        }
    }
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    bool SetOpacity(double) override { return false; }
    bool IsTransparent() const override { return false; }

private:
    Graphics::CColorDrawer m_Fill;
    // Declared before m_Lines because each drawer is given its address: members are destroyed in
    // reverse order, so the drawers go first.
    STextValue m_Text;
    std::vector<std::unique_ptr<Graphics::CTextDrawer>> m_Lines;
};

class CBenchWidget : public GUI::CWidget
{
public:
    // Not owned. It is null in the mouse benchmark, which has nothing to draw.
    Graphics::I2DGraphics* pGraphics = nullptr;
    bool CreateNativeView(GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
    Graphics::I2DGraphics* GetGraphics() const override { return pGraphics; }
};

struct SScene
{
    id window = nullptr;
    CBenchWidget widget;

    SScene(double scale, Graphics::I2DGraphics* pGraphics)
    {
        // The screen comes first, so that the window is created with the wanted scale already in
        // place.
        NSScreenTestSetScreen(1920, 1080, scale);
        window = NewWindow(CGRectMake(0, 0, kWidth, kHeight), NSWindowStyleMaskBorderless);
        Msg(window, "orderFront:", nil);
        // Set before the native view exists, so the first display below already finds the page.
        // That display also keeps the first draw out of the timed loops.
        widget.pGraphics = pGraphics;
        widget.SetSize(Core::C2DSize(kWidth, kHeight));
        widget.CreateNativeNSView(static_cast<NSView*>(Msg<id>(window, "contentView")));
        Msg(window, "display");
    }
    ~SScene()
    {
        // The widget is closed while its window still exists, and the screen is reset last, so the
        // next benchmark does not inherit this scale.
        widget.Close();
        Msg(window, "close");
        NSScreenTestResetScreen();
    }
};

void BM_WidgetFullRedraw(benchmark::State& state)
{
    Pool pool;
    CPage page;
    SScene scene(static_cast<double>(state.range(0)), &page);
    for (auto _ : state)
    {
        // Ends with each iteration, so its cleanup is part of the measured time.
        Pool inner;
        // Needed in every iteration: displayIfNeeded draws only what is marked as needing display.
        scene.widget.InvalidateAll();
        Msg(scene.window, "displayIfNeeded");
    }
    state.counters["scale"] = static_cast<double>(state.range(0));
}

void BM_PlainCairoDrawing(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    CPage page;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * scale, kHeight * scale);
    // Lets the page keep drawing in 1200 x 800 units: at scale 2 the target has 2400 x 1600 pixels
    // and each unit covers two of them each way.
    cairo_surface_set_device_scale(target, scale, scale);
    for (auto _ : state)
    {
        // The context is new in each iteration while the target is reused. The inner block ends
        // the CairoDrawSurface before the context it draws on is destroyed.
        cairo_t* cairo = cairo_create(target);
        {
            Graphics::CairoDrawSurface surface(cairo);
            surface.GetPath().Rectangle(0, 0, kWidth, kHeight);
            surface.ClipWithPath();
            page.Draw(surface);
        }
        cairo_destroy(cairo);
        cairo_surface_flush(target);
    }
    cairo_surface_destroy(target);
    state.counters["scale"] = scale;
}

// Keeps the NSEvent of the first tracking message it hears.
struct SCapture : Core::TIArgCommand<const GUI::IEvent&>
{
    id event = nil;
    void Execute(const GUI::IEvent& e) override
    {
        // The first event that carries an NSEvent is kept and later ones are ignored. The retain
        // lets it outlive its own dispatch; BM_MouseMoveDispatch releases it at the end.
        if (!event)
            if (NSEvent* nsEvent = e.GetNativeEvent().GetNSEvent())
                event = Msg<id>(nsEvent, "retain");
    }
};

struct SMoveCount : Core::TIArgCommand<const Core::C2DPoint&>
{
    int moves = 0;
    void Execute(const Core::C2DPoint&) override { ++moves; }
};

void BM_MouseMoveDispatch(benchmark::State& state)
{
    Pool pool;
    SScene scene(1, nullptr);
    SCapture capture;
    scene.widget.GetInputEvent().AddListener(&capture);
    NSEventTestInjectMouse(static_cast<NSWindow*>(scene.window), NSEventTypeMouseMoved, CGPointMake(100, 100), 0, 0);
    NSEventTestInjectMouse(static_cast<NSWindow*>(scene.window), NSEventTypeMouseMoved, CGPointMake(110, 100), 0, 0);
    SMoveCount moves;
    // Added after the injected moves, so those are not counted.
    scene.widget.GetMouseMoveEvent().AddListener(&moves);
    // The tracker is the owner of the view's first tracking area, so at least one area must exist
    // by now. Sending mouseMoved: straight to it leaves the window's own event routing out of the
    // timing.
    id area = Msg<id>(Msg<id>(scene.widget.GetNativeHandle(), "trackingAreas"), "objectAtIndex:", NSUInteger(0));
    id tracker = Msg<id>(area, "owner");
    const long before = TestSupport::g_nAllocations;
    for (auto _ : state)
        Msg(tracker, "mouseMoved:", capture.event);
    state.counters["allocations/event"] = benchmark::Counter(
        static_cast<double>(TestSupport::g_nAllocations - before) / static_cast<double>(state.iterations()));
    // Both listeners are locals declared after the scene and are destroyed before it, so they must
    // be detached here, before the widget closes.
    Core::TIArgCommand<const GUI::IEvent&>* pCapture = &capture;
    scene.widget.GetInputEvent().RemoveListener(pCapture, false);
    Core::TIArgCommand<const Core::C2DPoint&>* pMoves = &moves;
    scene.widget.GetMouseMoveEvent().RemoveListener(pMoves, false);
    Msg(capture.event, "release");
}

} // namespace

// The argument is the backing scale read through state.range(0); 2 means four times the pixels of
// 1.
BENCHMARK(BM_WidgetFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCairoDrawing)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouseMoveDispatch)->Unit(benchmark::kNanosecond);

// The drawing road of native widgets, read back from the window's backing store.

#include "WidgetTestSupport.h"

#include <cairo.h>

#include "Support/FontTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SnapshotScenes.h"

#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/DrawOperations.h"

using namespace Vantry;
using namespace Vantry::GUI;
using namespace WidgetTest;
using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;
using Graphics::RGBColor;

namespace {

// Fills one rectangle of its own coordinates with its colour.
class CRectDrawer : public Graphics::C2DGraphicsBase
{
public:
    CRectDrawer(const C2DRectangle& rect, const RGBColor& color) : m_Rect(rect), m_Color(color) {}

    void Draw(Graphics::IDrawSurface& surface) const override
    {
        // The colour is set on every draw, so a change through SetColor shows the next time the
        // widget is painted.
        Graphics::SetSourceColor(surface, m_Color, 1.0);
        Graphics::FillRectangle(surface, m_Rect);
    }
    bool HitTest(const C2DPoint&) const override { return true; }
    bool SetOpacity(double) override { return true; }
    bool IsTransparent() const override { return true; }
    // This changes no pixels by itself; the test has to invalidate the area that should show the
    // new colour.
    void SetColor(const RGBColor& color) { m_Color = color; }

private:
    C2DRectangle m_Rect;
    RGBColor m_Color;
};

// A copy of the window's content, pixels read at device coordinates from the top left.
class CPicture
{
public:
    // The copied surface belongs to this object and is destroyed with it. It is a snapshot, so
    // anything drawn later needs a new picture.
    explicit CPicture(id window) : m_Surface(NSWindowTestCopyContent(static_cast<NSWindow*>(window))) {}
    ~CPicture() { cairo_surface_destroy(m_Surface); }
    // Two copies would destroy the same surface twice.
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    // 0xRRGGBB.
    uint32_t At(int x, int y) const
    {
        // Cairo asks for a flush before the pixels are read directly, so that pending drawing has
        // reached memory.
        cairo_surface_flush(m_Surface);
        const unsigned char* data = cairo_image_surface_get_data(m_Surface);
        const int stride = cairo_image_surface_get_stride(m_Surface);
        // Rows are stride bytes apart, which can be more than width times 4. The mask drops the
        // top byte and keeps the colour.
        return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
    }
    int Width() const { return cairo_image_surface_get_width(m_Surface); }

private:
    cairo_surface_t* m_Surface;
};

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

class WidgetDrawingTest : public WidgetWindowTest
{
};

} // namespace

TEST_F(WidgetDrawingTest, AnUnflippedViewDrawsFromTheTopLeft)
{
    CRectDrawer drawer(C2DRectangle(0, 0, 10, 5), RGBColor(255, 0, 0));
    CTestWidget widget;
    widget.pGraphics = &drawer;
    widget.SetSize(C2DSize(200, 100));
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    Msg(window, "display");
    CPicture picture(window);
    EXPECT_EQ(picture.At(0, 0), kRed);
    // A 10 x 5 rectangle from the origin ends at pixel (9, 4); column 10 and row 5 are the first
    // ones outside.
    EXPECT_EQ(picture.At(9, 4), kRed);
    EXPECT_NE(picture.At(10, 4), kRed);
    EXPECT_NE(picture.At(0, 5), kRed);
    // If the flip were missing, the rectangle would sit at the bottom left and this pixel would be
    // red.
    EXPECT_NE(picture.At(0, 99), kRed);
}

TEST_F(WidgetDrawingTest, AScaleTwoWindowDrawsInDevicePixels)
{
    // The scale is set before the window is made, so that its backing store gets two pixels per
    // unit.
    NSScreenTestSetScreen(1920, 1080, 2);
    id retina = AppKitTest::NewWindow(CGRectMake(0, 0, 40, 20));
    Msg(retina, "orderFront:", nil);
    // One unit wide at x 3, it covers device columns 6 and 7 at scale two; columns 5 and 8 must
    // stay free.
    CRectDrawer drawer(C2DRectangle(3, 0, 1, 20), RGBColor(255, 0, 0));
    CTestWidget widget;
    widget.pGraphics = &drawer;
    widget.SetSize(C2DSize(40, 20));
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(Msg<id>(retina, "contentView"))));
    Msg(retina, "display");
    {
        CPicture picture(retina);
        ASSERT_EQ(picture.Width(), 80);
        EXPECT_NE(picture.At(5, 10), kRed);
        EXPECT_EQ(picture.At(6, 10), kRed);
        EXPECT_EQ(picture.At(7, 10), kRed);
        EXPECT_NE(picture.At(8, 10), kRed);
    }
    // The widget leaves the window before the window itself is closed.
    widget.Close();
    Msg(retina, "close");
}

TEST_F(WidgetDrawingTest, DrawingIsClippedToTheDirtyRectangles)
{
    CRectDrawer drawer(C2DRectangle(0, 0, 200, 100), RGBColor(255, 0, 0));
    CTestWidget widget;
    widget.pGraphics = &drawer;
    widget.SetSize(C2DSize(200, 100));
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    Msg(window, "display");
    drawer.SetColor(RGBColor(0, 0, 255));
    // The drawer still fills the whole 200 x 100 area, so only the clip can keep columns 50 to 199
    // red.
    widget.Invalidate(C2DRectangle(0, 0, 50, 100));
    // The display message would repaint everything and hide a missing clip; this one draws only
    // what was invalidated.
    Msg(window, "displayIfNeeded");
    CPicture picture(window);
    EXPECT_EQ(picture.At(0, 0), kBlue);
    EXPECT_EQ(picture.At(49, 99), kBlue);
    EXPECT_EQ(picture.At(50, 0), kRed);
    EXPECT_EQ(picture.At(199, 99), kRed);
}

TEST_F(WidgetDrawingTest, AWidgetWithoutGraphicsLetsCocoaDraw)
{
    // The view's Cocoa superclass is a probe view that fills itself.
    AppKitTest::Probe probe = AppKitTest::Filled("probe", {1, 0, 0, 1});
    CTestWidget widget;
    widget.SetSize(C2DSize(200, 100));
    ASSERT_TRUE(widget.CreateNativeViewWithClass(static_cast<NSView*>(content), AppKitTest::Impl::ViewClass(),
                                                 "CWidgetDrawingTest"));
    // The widget creates the view itself, so the probe is put into its instance variable
    // afterwards, before the first drawing.
    object_setInstanceVariable(widget.GetNativeHandle(), "probe", &probe);
    Msg(window, "display");
    EXPECT_EQ(probe.draws, 1);
    CPicture picture(window);
    EXPECT_EQ(picture.At(0, 0), kRed);
    // The probe is a local of this test, so the view lets go of it before it ends.
    object_setInstanceVariable(widget.GetNativeHandle(), "probe", nullptr);
}

TEST_F(WidgetDrawingTest, OpaqueAnswerFollowsTheGraphics)
{
    Graphics::CColorDrawer opaque(RGBColor(0, 255, 0), true);
    CTestWidget widget;
    widget.pGraphics = &opaque;
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    EXPECT_EQ(Msg<BOOL>(widget.GetNativeHandle(), "isOpaque"), opaque.IsTransparent() ? NO : YES);
    // At half opacity whatever lies behind shows through, so the view may not claim to be opaque,
    // whatever its graphics say.
    widget.SetOpacity(0.5f);
    EXPECT_FALSE(Msg<BOOL>(widget.GetNativeHandle(), "isOpaque"));
}

// Every widget scene against its reference picture; text edges may round differently between
// cairo builds.
TEST_F(WidgetDrawingTest, WidgetScenesMatchTheirReferences)
{
    int seen = 0;
    for (const SnapshotScenes::Scene& scene : SnapshotScenes::All())
    {
        if (scene.name.rfind("widget-", 0) != 0)
            continue;
        SCOPED_TRACE(scene.name);
        ++seen;
        // The screen takes each scene's scale before the scene builds its window, as the window's
        // pixels depend on it.
        ASSERT_TRUE(NSScreenTestSetScreen(1920, 1080, scene.scale));
        NSWindow* sceneWindow = scene.build({});
        ASSERT_NE(sceneWindow, nullptr);
        EXPECT_TRUE(PictureCompare::MatchesReference(sceneWindow, "GUI", scene.name, {8, 0}));
        Msg(sceneWindow, "close");
    }
    // Without this count the test would pass if no scene had the prefix. It has to change whenever
    // a widget scene is added or removed.
    EXPECT_EQ(seen, 2);
}

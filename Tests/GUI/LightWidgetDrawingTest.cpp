// Drawing light-widget trees: direct drawing, opacity groups, blend modes, the off-screen
// bitmap at the surface's pixel scale, caching, and the scenes against their references.

#include "LightWidgetTestSupport.h"

#include <cairo.h>

#include <memory>

#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CairoDrawSurface.h"

using namespace ::LightWidgets;

namespace {

// A 20 x 20 point image surface at a pixel scale, cleared to transparent.
class CSurface
{
public:
    explicit CSurface(int scale = 1)
        : m_Scale(scale), m_pImage(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20 * scale, 20 * scale))
    {
        // With the device scale set, callers draw in points: at scale 2 the image is 40 x 40
        // pixels and point (10, 10) lands on pixel (20, 20).
        cairo_surface_set_device_scale(m_pImage, scale, scale);
        m_pCairo = cairo_create(m_pImage);
        m_pSurface = std::make_unique<Graphics::CairoDrawSurface>(m_pCairo);
    }
    ~CSurface()
    {
        // The draw surface was built on the cairo context, so it goes first. Left to the member's
        // own destruction, it would go after this body, when the context has already been
        // released.
        m_pSurface.reset();
        cairo_destroy(m_pCairo);
        cairo_surface_destroy(m_pImage);
    }
    // A copy would release the same cairo handles a second time.
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    Graphics::IDrawSurface& Get() { return *m_pSurface; }
    // B, G, R, A of the point's top-left device pixel.
    uint32_t At(int x, int y)
    {
        // Pending drawing must reach the image memory before it is read directly.
        cairo_surface_flush(m_pImage);
        const unsigned char* data = cairo_image_surface_get_data(m_pImage);
        const int stride = cairo_image_surface_get_stride(m_pImage);
        // The stride is in bytes and may exceed the row's pixels. At scale 2, At(3, 3) reads row
        // 6, byte 24. As an integer the pixel holds alpha in its top eight bits.
        return *reinterpret_cast<const uint32_t*>(data + y * m_Scale * stride + x * m_Scale * 4);
    }

private:
    int m_Scale;
    cairo_surface_t* m_pImage;
    cairo_t* m_pCairo = nullptr;
    std::unique_ptr<Graphics::CairoDrawSurface> m_pSurface;
};

constexpr uint32_t kNothing = 0x00000000;
constexpr uint32_t kRed = 0xFFFF0000;
// ARGB32 stores colours multiplied by alpha, so red at half opacity has 0x80 in both the alpha and
// the red byte.
constexpr uint32_t kHalfRed = 0x80800000;

class LightWidgetDrawingTest : public ::testing::Test
{
protected:
    // widget (10 x 10) > child (at 2,2, 4 x 4, blue)
    void AddChild()
    {
        child.graphics.color = Graphics::RGBColor(0, 0, 255);
        child.SetPosition(C2DPoint(2, 2));
        widget.AddChild(&child, false, nullptr);
    }
    // The child is not owned and is destroyed before the widget, so the link is cut while both
    // still exist.
    void TearDown() override { widget.RemoveAllChildren(); }
    const Graphics::CDIBBitmap* Bitmap()
    {
        return dynamic_cast<CLightWidget::CRecursiveGraphics&>(widget.GetRecursiveGraphics()).GetBitmap();
    }

    CTestLightWidget widget {C2DSize(10, 10)};
    CTestLightWidget child {C2DSize(4, 4)};
};

} // namespace

// A bitmap is expected when an opacity between 0 and 1 meets children or graphics that cannot
// apply it, and when XOR meets children. At opacity 0 those same conditions skip drawing
// altogether, while graphics that apply opacity themselves are still called once.
TEST_F(LightWidgetDrawingTest, OpacityChoosesDirectDrawingOrTheBitmap)
{
    const struct
    {
        const char* name;
        float opacity;
        bool applies;
        bool children;
        int blend;
        int draws;
        bool bitmap;
        uint32_t pixel;
    } cases[] = {
        {"opaque", 1.0f, true, false, Graphics::kDrawOpOver, 1, false, kRed},
        {"0.5 applied by the graphics", 0.5f, true, false, Graphics::kDrawOpOver, 1, false, kHalfRed},
        {"0.5 the graphics cannot apply", 0.5f, false, false, Graphics::kDrawOpOver, 1, true, kHalfRed},
        {"0.5 with children", 0.5f, true, true, Graphics::kDrawOpOver, 1, true, kHalfRed},
        {"0 with children", 0.0f, true, true, Graphics::kDrawOpOver, 0, false, kNothing},
        {"0 the graphics cannot apply", 0.0f, false, false, Graphics::kDrawOpOver, 0, false, kNothing},
        {"0 applied by the graphics", 0.0f, true, false, Graphics::kDrawOpOver, 1, false, kNothing},
        {"XOR without children", 1.0f, true, false, Graphics::kDrawOpXor, 1, false, kRed},
        {"XOR with children", 1.0f, true, true, Graphics::kDrawOpXor, 1, true, kRed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        widget.graphics.appliesOpacity = c.applies;
        // The widget is shared by the cases, so its counter starts again for each.
        widget.graphics.draws = 0;
        widget.SetOpacity(c.opacity);
        widget.SetBlendMode(c.blend);
        if (c.children)
            AddChild();
        // With caching off, a bitmap found after the draw can be put down to opacity, blend mode
        // and children.
        widget.SetCaching(false);
        CSurface surface;
        widget.GetRecursiveGraphics().Draw(surface.Get());
        EXPECT_EQ(c.draws, widget.graphics.draws);
        EXPECT_EQ(c.bitmap, Bitmap() != nullptr);
        // Half of 255 is 127.5, so the tolerance of 1 accepts rounding either way.
        EXPECT_NEAR(c.pixel >> 24, surface.At(0, 0) >> 24, 1) << "alpha";
        EXPECT_NEAR((c.pixel >> 16) & 0xFF, (surface.At(0, 0) >> 16) & 0xFF, 1) << "red";
        // The child covers points 2 to 5, so (3, 3) is inside it and (0, 0) shows the widget
        // alone. With nothing drawn both would be transparent and equal.
        if (c.children && c.draws > 0)
        {
            EXPECT_NE(surface.At(0, 0), surface.At(3, 3)) << "the child is drawn too";
        }
        widget.RemoveAllChildren();
    }
}

TEST_F(LightWidgetDrawingTest, TheBitmapFollowsThePixelScale)
{
    AddChild();
    widget.SetOpacity(0.5f);
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        CSurface surface(scale);
        widget.GetRecursiveGraphics().Draw(surface.Get());
        // An assertion that stops the test, because the next line dereferences the pointer.
        ASSERT_NE(nullptr, Bitmap());
        // The same widget serves both passes, so the 10 x 10 bitmap of the first must give way to
        // a 20 x 20 one in the second.
        EXPECT_EQ(C2DSize(10 * scale, 10 * scale), Bitmap()->GetSize());
        EXPECT_NEAR(0x80, surface.At(9, 9) >> 24, 1) << "drawn into the graphics' rectangle";
        EXPECT_EQ(kNothing, surface.At(10, 10));
    }
}

TEST_F(LightWidgetDrawingTest, ACachedBitmapIsRepaintedOnlyAfterAnInvalidation)
{
    AddChild();
    widget.SetCaching(true);
    CSurface surface;
    widget.GetRecursiveGraphics().Draw(surface.Get());
    widget.GetRecursiveGraphics().Draw(surface.Get());
    EXPECT_EQ(1, widget.graphics.draws);
    EXPECT_EQ(1, child.graphics.draws);
    // One point redrawn in the child is enough to make the ancestor's bitmap stale, and the
    // repaint then runs through both widgets.
    child.graphics.Redraw(C2DRectangle(0, 0, 1, 1));
    widget.GetRecursiveGraphics().Draw(surface.Get());
    EXPECT_EQ(2, widget.graphics.draws);
    EXPECT_EQ(2, child.graphics.draws);
    widget.SetCaching(false);
    EXPECT_EQ(nullptr, Bitmap());
}

TEST_F(LightWidgetDrawingTest, HiddenAndClippedChildrenAreNotDrawn)
{
    AddChild();
    CTestLightWidget outside(C2DSize(4, 4));
    outside.SetPosition(C2DPoint(30, 30));
    widget.AddChild(&outside, false, nullptr);
    child.SetVisible(false);
    CSurface surface;
    widget.GetRecursiveGraphics().Draw(surface.Get());
    EXPECT_EQ(0, child.graphics.draws);
    EXPECT_EQ(0, outside.graphics.draws);
    widget.SetVisible(false);
    widget.GetRecursiveGraphics().Draw(surface.Get());
    // The count is still the 1 from the first draw: hiding the widget stops its own graphics too.
    EXPECT_EQ(1, widget.graphics.draws);
    // The local widget dies before TearDown runs, so it has to be unlinked here.
    widget.RemoveChild(&outside);
}

TEST(LightWidgetSceneTest, TreeScenesMatchTheirReferences)
{
    const int seen = SceneChecks::CheckScenes("light-widget-", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        cairo_surface_t* picture = NSWindowTestCopyContent(window);
        // A failure here leaves only the lambda, not the whole test.
        ASSERT_NE(picture, nullptr);
        auto at = [&](int x, int y) { return SceneChecks::PointColor(picture, scene.scale, x, y); };
        // The adapter sits at (8, 8).
        EXPECT_EQ(0xDCDCDCu, at(9, 9)) << "the root";
        EXPECT_EQ(0xFF0000u, at(20, 20)) << "a";
        EXPECT_EQ(0x0000FFu, at(55, 45)) << "b above a";
        EXPECT_EQ(0x000000u, at(140, 90)) << "the cached subtree's child";
        cairo_surface_destroy(picture);
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "GUI", scene.name));
    });
    // Checks inside the lambda prove nothing if it is not run, so the number of scenes is checked
    // as well.
    EXPECT_EQ(2, seen);
}

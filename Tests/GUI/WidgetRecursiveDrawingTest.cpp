// Drawing a widget's view tree into a drawing surface: framework widgets through their drawers,
// foreign views and translucent widgets with subviews through a bitmap that Cocoa fills.

#include "WidgetTestSupport.h"

#include <CoreGraphics/CGBitmapContext.h>
#include <cairo.h>

#include "Support/PictureCompare.h"

#include "Vantry/GUI/CWidgetRecursiveDrawer.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CairoSurfaces.h"
#include "Vantry/Graphics/DrawOperations.h"

#include <memory>
#include <vector>

using namespace Vantry;
using namespace Vantry::GUI;
using namespace WidgetTest;
using AppKitTest::Probe;
using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;
using Graphics::RGBColor;

namespace {

// Written as 0xRRGGBB, the form PixelOf returns. The grey matches the root drawer's colour, as 200
// is 0xC8.
constexpr uint32_t kGrey = 0xC8C8C8;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// Fills a rectangle of its own coordinates; records what it was asked.
class CRecordingDrawer : public Graphics::C2DGraphicsBase
{
public:
    CRecordingDrawer(const C2DRectangle& rect, const RGBColor& color) : m_Rect(rect), m_Color(color) {}

    void Draw(Graphics::IDrawSurface& surface) const override
    {
        // Draw is const, so the counter is mutable.
        ++draws;
        Graphics::SetSourceColor(surface, m_Color, 1.0);
        Graphics::FillRectangle(surface, m_Rect);
    }
    bool HitTest(const C2DPoint&) const override { return true; }
    // Only notes the value and accepts it; Draw keeps painting at full strength. Tests can thus
    // tell that an opacity was passed without the colours changing.
    bool SetOpacity(double alpha) override
    {
        opacities.push_back(alpha);
        return true;
    }
    bool IsTransparent() const override { return false; }

    mutable int draws = 0;
    std::vector<double> opacities;

private:
    C2DRectangle m_Rect;
    RGBColor m_Color;
};

// A grey root widget of 100 x 60 holding a red widget at (10, 10) whose drawer paints beyond
// its 20 x 20, a hidden blue one, and a green foreign view at (40, 10) of 30 x 30 with a black
// mark in its bottom-left corner and a yellow subview in its top-right corner.
struct CScene
{
    // Drawers and probes come before the widgets because widgets and views point to them, and
    // members are destroyed in reverse order.
    CRecordingDrawer rootDrawer{C2DRectangle(0, 0, 100, 60), RGBColor(200, 200, 200)};
    // Deliberately larger than its 20 x 20 widget, so that a missing clip would show as red at
    // (35, 15).
    CRecordingDrawer childDrawer{C2DRectangle(0, 0, 60, 60), RGBColor(255, 0, 0)};
    CRecordingDrawer hiddenDrawer{C2DRectangle(0, 0, 20, 20), RGBColor(0, 0, 255)};
    Probe foreignProbe = AppKitTest::Filled("foreign", {0, 1, 0, 1});
    Probe innerProbe = AppKitTest::Filled("inner", {1, 1, 0, 1});
    CTestWidget root;
    CTestWidget child;
    CTestWidget hidden;

    CScene() { foreignProbe.marker = CGRectMake(0, 0, 10, 10); }
    // The body runs before any member is destroyed, so the view tree is closed while the drawers,
    // probes and child widgets still exist.
    ~CScene() { root.Close(); }
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    bool Build(id parent)
    {
        root.pGraphics = &rootDrawer;
        root.SetSize(C2DSize(100, 60));
        child.pGraphics = &childDrawer;
        child.SetPosition(C2DPoint(10, 10));
        child.SetSize(C2DSize(20, 20));
        hidden.pGraphics = &hiddenDrawer;
        hidden.SetPosition(C2DPoint(5, 35));
        hidden.SetSize(C2DSize(20, 20));
        hidden.SetVisible(false);
        // The root needs its view before the children can be created in it; the operators are
        // evaluated left to right and stop at the first failure.
        if (!root.CreateNativeNSView(static_cast<NSView*>(parent)) || !child.CreateIn(static_cast<IWidget*>(&root)) ||
            !hidden.CreateIn(static_cast<IWidget*>(&root)))
            return false;
        // Native frames count from the bottom: in a root 60 high, y = 20 with a height of 30 puts
        // the top edge at 60 - 20 - 30 = 10. The inner view at (20, 20) likewise ends up in the
        // top-right corner, covering x 60 to 70 and y 10 to 20 of the root.
        id foreign = AppKitTest::NewView(CGRectMake(40, 20, 30, 30), &foreignProbe);
        id inner = AppKitTest::NewView(CGRectMake(20, 20, 10, 10), &innerProbe);
        Msg(foreign, "addSubview:", inner);
        Msg(root.GetNativeHandle(), "addSubview:", foreign);
        // addSubview: retains the view, so after these releases the parent views alone keep the
        // two alive.
        Msg(inner, "release");
        Msg(foreign, "release");
        return true;
    }
};

// A 32-bit picture read at pixel coordinates from the top left, as 0xRRGGBB.
uint32_t PixelOf(const unsigned char* data, size_t stride, int x, int y)
{
    // The row offset uses the stride in bytes, since rows may be padded beyond four bytes a pixel.
    // The mask drops the alpha byte.
    return *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4) &
           0xFFFFFF;
}

uint32_t BitmapPixel(CGContextRef bitmap, int x, int y)
{
    // Drawing may still be pending in the context; flushing brings it into memory before the pixel
    // is read.
    CGContextFlush(bitmap);
    return PixelOf(static_cast<const unsigned char*>(CGBitmapContextGetData(bitmap)),
                   CGBitmapContextGetBytesPerRow(bitmap), x, y);
}

// Draws the widget's view tree into a 100 x 60 bitmap with a CoreGraphics context.
void DrawIntoBitmap(IWidget& widget, Graphics::CDIBBitmap& bitmap)
{
    std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    ASSERT_NE(surface, nullptr);
    // Confirms that the surface offers a CoreGraphics context, which the drawing of foreign views
    // depends on; CPlainSurface stands for the opposite case.
    ASSERT_NE(surface->QueryInterface(Graphics::kCGContextInterfaceId), nullptr);
    widget.GetRecursiveDrawer()->Draw(*surface);
    surface->Flush();
}

// A plain image surface without CoreGraphics context.
class CPlainSurface
{
public:
    CPlainSurface() : m_pImage(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 60))
    {
        // The wrapper gets a reference of its own, so m_pImage stays valid for reading the pixels.
        m_Surface.reset(Graphics::NewDrawSurfaceOver(cairo_surface_reference(m_pImage)));
    }
    ~CPlainSurface()
    {
        // Reset by hand because members are destroyed only after this body, when the image's own
        // reference would already be gone.
        m_Surface.reset();
        cairo_surface_destroy(m_pImage);
    }
    CPlainSurface(const CPlainSurface&) = delete;
    CPlainSurface& operator=(const CPlainSurface&) = delete;

    Graphics::IDrawSurface& Get() { return *m_Surface; }
    // 0xAARRGGBB, premultiplied.
    uint32_t At(int x, int y)
    {
        // Both layers may hold back drawing: first the wrapper is flushed into cairo, then cairo
        // into the memory read below.
        m_Surface->Flush();
        cairo_surface_flush(m_pImage);
        const unsigned char* data = cairo_image_surface_get_data(m_pImage);
        return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(m_pImage) + x * 4);
    }

private:
    cairo_surface_t* m_pImage;
    std::unique_ptr<Graphics::IDrawSurface> m_Surface;
};

// Fills white, then draws the widget's view tree at (20, 20) clipped to 60 x 40.
class CViewerDrawer : public Graphics::C2DGraphicsBase
{
public:
    explicit CViewerDrawer(IWidget& shown) : m_pShown(&shown) {}

    void Draw(Graphics::IDrawSurface& surface) const override
    {
        Graphics::SetSourceColor(surface, RGBColor(255, 255, 255), 1.0);
        Graphics::FillRectangle(surface, C2DRectangle(0, 0, 200, 100));
        surface.SaveState();
        // Moved before clipping, so the clip rectangle is in the tree's coordinates and covers x
        // 20 to 80 and y 20 to 60 of the viewer. The saved state keeps both away from later
        // drawing.
        surface.GetTransform().Translate(20, 20);
        Graphics::ClipToRectangle(surface, C2DRectangle(0, 0, 60, 40));
        m_pShown->GetRecursiveDrawer()->Draw(surface);
        surface.RestoreState();
    }
    bool HitTest(const C2DPoint&) const override { return true; }
    bool SetOpacity(double) override { return true; }
    bool IsTransparent() const override { return false; }

private:
    IWidget* m_pShown;
};

class WidgetRecursiveDrawingTest : public WidgetWindowTest
{
};

} // namespace

// Both ways must give the same pixels, in full colour even at 0.5. Each sample point tests one
// rule. (35, 15) lies in the red drawer's reach but outside its widget, (10, 45) inside the hidden
// widget. (45, 35) is in the foreign view's bottom-left mark, which would be elsewhere if the view
// were drawn upside down.
TEST_F(WidgetRecursiveDrawingTest, OpaqueAndTranslucentTreesDrawTheSamePicture)
{
    // Opacity 1: the drawers and each shown subview clipped to its rectangle; 0.5 with
    // subviews: the whole tree through Cocoa's bitmap, the drawer never asked for its opacity.
    struct Case
    {
        float opacity;
        std::vector<double> opacities;
    };
    for (const Case& c : {Case{1.0f, {1.0}}, Case{0.5f, {}}})
    {
        SCOPED_TRACE(c.opacity);
        CScene scene;
        ASSERT_TRUE(scene.Build(content));
        scene.root.SetOpacity(c.opacity);
        Graphics::CDIBBitmap bitmap(C2DSize(100, 60), 32);
        DrawIntoBitmap(scene.root, bitmap);
        CGContextRef pixels = bitmap.GetNativeContext();
        EXPECT_EQ(scene.rootDrawer.opacities, c.opacities);
        EXPECT_EQ(scene.rootDrawer.draws, 1);
        EXPECT_EQ(scene.hiddenDrawer.draws, 0);
        EXPECT_EQ(BitmapPixel(pixels, 5, 5), kGrey);
        EXPECT_EQ(BitmapPixel(pixels, 15, 15), kRed);
        EXPECT_EQ(BitmapPixel(pixels, 35, 15), kGrey) << "the red drawer is clipped to its widget";
        EXPECT_EQ(BitmapPixel(pixels, 10, 45), kGrey) << "the hidden widget is skipped";
        EXPECT_EQ(BitmapPixel(pixels, 55, 25), kGreen);
        EXPECT_EQ(BitmapPixel(pixels, 45, 35), kBlack) << "the foreign view is upright";
        EXPECT_EQ(BitmapPixel(pixels, 65, 15), kYellow) << "with its own subview";
        // The samples cover single points; the stored picture checks the rest, and one reference
        // serves both opacities.
        EXPECT_TRUE(PictureCompare::MatchesReference(pixels, "GUI", "recursive-drawing-bitmap"));
    }
}

// The child has no subviews, so no bitmap is needed and its drawer is handed the 0.5. It is drawn
// as the top of its own tree, so (5, 5) is a point in the child's coordinates. The pixel is full
// red because the recording drawer does not apply the opacity.
TEST_F(WidgetRecursiveDrawingTest, ATranslucentWidgetWithoutSubviewsDrawsThroughItsDrawer)
{
    CScene scene;
    ASSERT_TRUE(scene.Build(content));
    scene.child.SetOpacity(0.5f);
    Graphics::CDIBBitmap bitmap(C2DSize(100, 60), 32);
    DrawIntoBitmap(scene.child, bitmap);
    EXPECT_EQ(scene.childDrawer.opacities, std::vector<double>{0.5});
    EXPECT_EQ(BitmapPixel(bitmap.GetNativeContext(), 5, 5), kRed);
}

// Framework widgets still draw through their drawers, while the places of the foreign view and its
// subview show the root's grey. A translucent root with subviews depends on Cocoa's bitmap as a
// whole, so then nothing at all is drawn.
TEST_F(WidgetRecursiveDrawingTest, WithoutCoreGraphicsContextForeignViewsDrawNothing)
{
    CScene scene;
    ASSERT_TRUE(scene.Build(content));
    {
        CPlainSurface plain;
        scene.root.GetRecursiveDrawer()->Draw(plain.Get());
        EXPECT_EQ(plain.At(5, 5) & 0xFFFFFF, kGrey);
        EXPECT_EQ(plain.At(15, 15) & 0xFFFFFF, kRed);
        EXPECT_EQ(plain.At(55, 25) & 0xFFFFFF, kGrey);
        EXPECT_EQ(plain.At(65, 15) & 0xFFFFFF, kGrey);
    }
    scene.root.SetOpacity(0.5f);
    // A fresh image starts fully transparent, so any drawing would show.
    CPlainSurface plain;
    scene.root.GetRecursiveDrawer()->Draw(plain.Get());
    // Compared without a mask: 0 means that the alpha is untouched too.
    for (const C2DPoint& p : {C2DPoint(5, 5), C2DPoint(15, 15), C2DPoint(55, 25)})
        EXPECT_EQ(plain.At(p.GetX(), p.GetY()), 0u);
}

TEST_F(WidgetRecursiveDrawingTest, ATreeDrawnIntoAViewSurfaceIsPlacedAndClipped)
{
    // At the window's backing scale: the foreign view's bitmap too. The tree lies in the window
    // under the viewer, which covers it.
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        // Set before the window is made, so that the window opens on a screen of this scale.
        ASSERT_TRUE(NSScreenTestSetScreen(1920, 1080, scale));
        id shown = AppKitTest::NewWindow(CGRectMake(0, 0, 200, 100));
        Msg(shown, "orderFront:", nil);
        id shownContent = Msg<id>(shown, "contentView");
        {
            CScene scene;
            ASSERT_TRUE(scene.Build(shownContent));
            CViewerDrawer viewerDrawer(scene.root);
            CTestWidget viewer;
            viewer.pGraphics = &viewerDrawer;
            viewer.SetSize(C2DSize(200, 100));
            ASSERT_TRUE(viewer.CreateNativeNSView(static_cast<NSView*>(shownContent)));
            // Draws the window at once, so the copy taken next holds the finished picture.
            Msg(shown, "display");
            auto* surface = NSWindowTestCopyContent(static_cast<NSWindow*>(shown));
            ASSERT_NE(surface, nullptr);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
            // Takes points and reads pixels: at scale 2 the point (25, 25) is read at pixel (50,
            // 50), so the same expectations serve both scales.
            auto at = [&](int x, int y) { return PixelOf(data, stride, x * scale, y * scale); };
            // Taking off the shift of 20 gives the place in the tree: (35, 35) is the red child at
            // (15, 15), and (65, 55) the black mark at (45, 35). (85, 35) would be the yellow
            // subview at (65, 15), but the clip ends at x = 80; (65, 65) lies below its end at y =
            // 60.
            EXPECT_EQ(at(10, 10), kWhite);
            EXPECT_EQ(at(25, 25), kGrey);
            EXPECT_EQ(at(35, 35), kRed);
            EXPECT_EQ(at(70, 45), kGreen);
            EXPECT_EQ(at(65, 55), kBlack) << "upright";
            EXPECT_EQ(at(85, 35), kWhite) << "the yellow subview lies outside the clip";
            EXPECT_EQ(at(65, 65), kWhite) << "below the clip";
            cairo_surface_destroy(surface);
            // Each scale has its own reference, as the pictures differ in their number of pixels.
            EXPECT_TRUE(PictureCompare::MatchesReference(static_cast<NSWindow*>(shown), "GUI",
                                                         scale == 1 ? "recursive-drawing-view"
                                                                    : "recursive-drawing-view-scale-2"));
            viewer.Close();
        }
        Msg(shown, "close");
    }
}

// The ready-made light widgets: graphics given owned or borrowed, an image graphics member and a
// text drawer over a text value, drawn into a bitmap and invalidating a counting host.

#include "LightWidgetTestSupport.h"

#include <memory>

#include "Graphics/ImageTestSupport.h"
#include "Support/FontTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/LightWidgets/CBitmapLightWidget.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/GUI/LightWidgets/CTextLightWidget.h"
#include "Vantry/Graphics/CBitmap.h"

using namespace ::LightWidgets;
using namespace Vantry::GUI::LightWidgets;
using GraphicsTest::Pixel;

namespace {

// Counts its deletions.
class CDeletedGraphics : public CTestGraphics
{
public:
    // The counter must outlive the graphics, since the destructor increments it.
    explicit CDeletedGraphics(int* pDeletions) : m_pDeletions(pDeletions) { SetSize(C2DSize(6, 4)); }
    ~CDeletedGraphics() override { ++*m_pDeletions; }

private:
    int* m_pDeletions;
};

// The widget with its subtree drawn into a new 32-bit bitmap of the size, cleared to transparent.
std::unique_ptr<Graphics::CDIBBitmap> Drawn(CLightWidget& widget, const C2DSize& size)
{
    auto pBitmap = GraphicsTest::NewFilledBitmap(size.GetWidth(), size.GetHeight(), GraphicsTest::kClear);
    std::unique_ptr<Graphics::IDrawSurface> pSurface(pBitmap->CreateDrawSurface());
    // A fatal assertion cannot be used in a function that returns a value, so the failure is noted
    // here and the drawing below is skipped.
    EXPECT_TRUE(pSurface);
    if (pSurface)
        widget.GetRecursiveGraphics().Draw(*pSurface);
    // The surface was declared after the bitmap and is destroyed on return, before the caller
    // reads any pixels.
    return pBitmap;
}

Pixel Opaque(int bits)
{
    // Bits 16 to 23 become the first component and the low byte the third, with alpha fixed at
    // 255. So 0x102030 gives 16, 32, 48, 255.
    return Pixel{unsigned(bits >> 16) & 0xFF, unsigned(bits >> 8) & 0xFF, unsigned(bits) & 0xFF, 255};
}

// A host widget that notes its invalidations and an input manager, for widgets hosted while a
// hosting lives.
class SimpleLightWidgetsTest : public ::testing::Test
{
protected:
    class CHosting
    {
    public:
        // Hosts the widget for the lifetime of this object. It must be declared after the widget,
        // so that it is destroyed first and the destructor still has a widget to detach.
        CHosting(SimpleLightWidgetsTest& test, CLightWidget& widget) : m_Widget(widget)
        {
            widget.SetHost(&test.host, &test.manager);
            // Attaching may itself invalidate, so the list is emptied and a test sees only what it
            // causes afterwards.
            test.host.invalidated.clear();
        }
        ~CHosting() { m_Widget.SetHost(nullptr, nullptr); }
        // A copy would detach the same widget a second time.
        CHosting(const CHosting&) = delete;
        CHosting& operator=(const CHosting&) = delete;

    private:
        CLightWidget& m_Widget;
    };

    CHostWidget host;
    CCountingManager manager;
};

TEST_F(SimpleLightWidgetsTest, OwnedGraphicsGoWithTheWidgetBorrowedOnesStay)
{
    int deletions = 0;
    {
        CGraphicsLightWidget widget(new CDeletedGraphics(&deletions), true);
        EXPECT_EQ(C2DSize(6, 4), widget.GetSize());
    }
    // The count is read after the scope, so the single deletion was made by the widget that owned
    // the graphics.
    EXPECT_EQ(1, deletions);

    CDeletedGraphics borrowed(&deletions);
    {
        CGraphicsLightWidget widget(&borrowed, false);
        EXPECT_EQ(&borrowed, &widget.GetGraphics());
        CHosting hosting(*this, widget);
        // A redraw raised by the graphics travels through the widget to the host, with its
        // rectangle unchanged.
        borrowed.Redraw(C2DRectangle(1, 1, 2, 2));
        EXPECT_EQ(std::vector<C2DRectangle>({C2DRectangle(1, 1, 2, 2)}), host.invalidated);
    }
    EXPECT_EQ(1, deletions) << "borrowed graphics outlive the widget";
    host.invalidated.clear();
    // The graphics are used after the widget has gone. If the widget had stayed registered for
    // their events, these calls would reach a destroyed object.
    borrowed.Redraw(C2DRectangle(0, 0, 6, 4));
    borrowed.SetSize(C2DSize(8, 8));
    EXPECT_TRUE(host.invalidated.empty()) << "the widget left the graphics' events";
}

TEST_F(SimpleLightWidgetsTest, GraphicsWidgetDrawsAndSizesThroughItsGraphics)
{
    auto* pGraphics = new CTestGraphics;
    pGraphics->SetSize(C2DSize(3, 2));
    CGraphicsLightWidget widget(pGraphics, true);
    CHosting hosting(*this, widget);
    widget.SetSize(C2DSize(4, 3));
    // The widget passes its new size on to the graphics it draws with.
    EXPECT_EQ(C2DSize(4, 3), pGraphics->GetSize());
    EXPECT_FALSE(host.invalidated.empty()) << "a size change invalidates";
    auto pBitmap = Drawn(widget, C2DSize(6, 6));
    // At 4 by 3 the last pixel inside is (3, 2), and (4, 3) lies just past the corner. The old
    // size of 3 by 2 would have left (3, 2) clear.
    EXPECT_EQ(GraphicsTest::kRed, GraphicsTest::PixelAt(*pBitmap, 3, 2));
    EXPECT_EQ(GraphicsTest::kClear, GraphicsTest::PixelAt(*pBitmap, 4, 3));
}

TEST_F(SimpleLightWidgetsTest, NullGraphicsDrawAndHitNothing)
{
    // Null graphics are accepted. GetGraphics still returns a usable reference, the widget keeps
    // the size it is given, and it counts as transparent.
    CGraphicsLightWidget widget(nullptr, false);
    widget.SetSize(C2DSize(4, 4));
    EXPECT_EQ(C2DSize(4, 4), widget.GetSize());
    EXPECT_FALSE(widget.GetGraphics().HitTest(C2DPoint(1, 1)));
    EXPECT_TRUE(widget.IsTransparent());
    auto pBitmap = Drawn(widget, C2DSize(4, 4));
    EXPECT_EQ(GraphicsTest::kClear, GraphicsTest::PixelAt(*pBitmap, 1, 1));
}

TEST_F(SimpleLightWidgetsTest, BitmapWidgetShowsTheImageSetOnItsMember)
{
    CBitmapLightWidget widget;
    CHosting hosting(*this, widget);
    auto pImage = GraphicsTest::NewFilledBitmap(3, 2, GraphicsTest::kBlue);
    Graphics::CImageGraphics& graphics = widget.GetGraphics();
    graphics.SetImage(*pImage, nullptr);
    // The image alone is not relied on to set the size; this call takes 3 by 2 from it, and the
    // widget follows its graphics member.
    graphics.SizeToImage();
    EXPECT_EQ(C2DSize(3, 2), widget.GetSize());
    EXPECT_FALSE(host.invalidated.empty());
    auto pBitmap = Drawn(widget, C2DSize(8, 4));
    // (2, 1) is the last pixel of the image and (3, 1) the first one to its right.
    EXPECT_EQ(GraphicsTest::kBlue, GraphicsTest::PixelAt(*pBitmap, 2, 1));
    EXPECT_EQ(GraphicsTest::kClear, GraphicsTest::PixelAt(*pBitmap, 3, 1));

    graphics.SetDrawMode(Graphics::CImageGraphics::kDrawRepeat);
    // Copies 3 pixels wide start at x = 0, 3 and 6. The last is cut to one column by the width of
    // 7, so pixel 6 is blue and pixel 7 stays clear.
    widget.SetSize(C2DSize(7, 2));
    pBitmap = Drawn(widget, C2DSize(8, 4));
    EXPECT_EQ(GraphicsTest::kBlue, GraphicsTest::PixelAt(*pBitmap, 6, 1)) << "tiled";
    EXPECT_EQ(GraphicsTest::kClear, GraphicsTest::PixelAt(*pBitmap, 7, 1));
}

TEST_F(SimpleLightWidgetsTest, TextWidgetStartsEmptyInTheSystemColours)
{
    for (const bool transparent : {false, true})
    {
        // Names the pass of the loop in any failure message.
        SCOPED_TRACE(transparent);
        CTextLightWidget widget(transparent);
        EXPECT_STREQ("", widget.GetText().GetValue());
        EXPECT_EQ(GetSystemColor(0), widget.GetGraphics().GetTextColorBits());
        EXPECT_EQ(transparent, widget.GetGraphics().IsTransparent());
        // With automatic sizing on, the drawer would fit itself to its text, so it is switched off
        // before a fixed 6 by 6 is set.
        widget.GetGraphics().SetAutoSize(false);
        widget.SetSize(C2DSize(6, 6));
        auto pBitmap = Drawn(widget, C2DSize(6, 6));
        EXPECT_EQ(transparent ? GraphicsTest::kClear : Opaque(GetSystemColor(3)), GraphicsTest::PixelAt(*pBitmap, 3, 3))
            << "the control background";
        widget.SetOpacity(0.5f);
        pBitmap = Drawn(widget, C2DSize(6, 6));
        // Half of 255 is 127.5, hence 128 with a tolerance of 1 for rounding. The transparent
        // widget has no text and no background, so its alpha stays 0.
        EXPECT_NEAR(transparent ? 0 : 128, int(GraphicsTest::PixelAt(*pBitmap, 3, 3)[3]), 1)
            << "an opaque box at half opacity goes through the off-screen bitmap";
    }
}

TEST_F(SimpleLightWidgetsTest, SettingTheTextReachesTheDrawerAndTheHost)
{
    CTextLightWidget widget(false);
    CHosting hosting(*this, widget);
    // The counter is attached after construction and hosting, so it sees only what SetValue
    // causes.
    GraphicsTest::CRedrawCounter redraws(widget.GetGraphics());
    const int emptyWidth = widget.GetSize().GetWidth();
    widget.GetText().SetValue("Label");
    // One redraw is expected in all, although both the text and the size change.
    EXPECT_EQ(1, redraws.count);
    EXPECT_GT(widget.GetSize().GetWidth(), emptyWidth) << "the drawer sized itself to the text";
    EXPECT_FALSE(host.invalidated.empty());
    // The last invalidation covers the whole widget at its new size, counted from its own origin.
    EXPECT_EQ(C2DRectangle(C2DPoint(), widget.GetSize()), host.invalidated.back());
}

TEST(TextLightWidgetSceneTest, SceneMatchesItsReference)
{
    const auto check = [](const SnapshotScenes::Scene& scene, NSWindow* window)
    {
        cairo_surface_t* picture = NSWindowTestCopyContent(window);
        ASSERT_NE(picture, nullptr);
        auto at = [&](int x, int y) { return SceneChecks::PointColor(picture, scene.scale, x, y); };
        // The adapter sits at (8, 8), the labels at (10, 8) and (10, 34) in it.
        const int background = GetSystemColor(3);
        // The system colour keeps red in its low byte while PointColor answers red in the high
        // one, so the outer bytes are swapped and green stays. For example, 0x302010 becomes
        // 0x102030.
        const uint32_t controlBackground =
            uint32_t(background & 0xFF) << 16 | uint32_t(background & 0xFF00) | uint32_t(background >> 16 & 0xFF);
        // The point is the first one of the opaque label: 8 + 10 across and 8 + 8 down. The
        // transparent label begins at 8 + 34 = 42 down.
        EXPECT_EQ(controlBackground, at(18, 16)) << "the opaque label's background";
        EXPECT_EQ(0xC8C8C8u, at(18, 42)) << "the ground through the transparent label";
        cairo_surface_destroy(picture);
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "GUI", scene.name, {8, 0}));
    };
    EXPECT_EQ(1, SceneChecks::CheckScenes("text-light-widget", check));
}

} // namespace

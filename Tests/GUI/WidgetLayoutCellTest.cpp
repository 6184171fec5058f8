// Cells carrying native and light widgets: requested sizes from the widget, scaling, the
// offset, visibility, follow-resize and the applying-size guard; the light-widget geometry.

#include "WidgetTestSupport.h"

#include <memory>

#include "FakeFrameworkObjects.h"
#include "Layout/LayoutTestSupport.h"
#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/Graphics/C2DGraphics.h"

using namespace Vantry;
using namespace Vantry::GUI;
using namespace Vantry::Layout;
using Core::C2DDoublePoint;
using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;
using Core::C2DVector;
using LayoutTest::AddLeaf;
using LayoutTest::CProbeGroup;
using WidgetTest::CTestWidget;

namespace {

// A light widget whose size is its graphics' size, raising its own size event when the
// graphics resize, as light widgets do.
class CTestLightWidget : public GUIFakes::CFakeLightWidgetBase
{
public:
    // SetSize only changes the graphics; their size event runs m_Resized, which raises the
    // widget's own event. Resizing the graphics directly therefore notifies in the same way.
    CTestLightWidget() { m_Graphics.GetSizeEvent().AddListener(&m_Resized); }
    // m_Resized is declared last and so destroyed first. It is taken out here so that the graphics
    // never hold a listener that is gone.
    ~CTestLightWidget() override { m_Graphics.GetSizeEvent().RemoveAllListeners(&m_Resized); }

    ILightWidget* GetParent() const override { return parent; }
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_Graphics; }
    C2DSize GetSize() const override { return m_Graphics.GetSize(); }
    Core::IEventProvider& GetSizeEvent() const override { return m_SizeEvent; }
    void SetSize(const C2DSize& newSize) override { m_Graphics.SetSize(newSize); }
    IWidget* GetHostWidget() override { return host; }

    ILightWidget* parent = nullptr;
    IWidget* host = nullptr;

private:
    Graphics::C2DEmptyGraphics m_Graphics;
    mutable Core::CEventProvider m_SizeEvent;
    // The command captures this, so a copied or moved widget would notify through the old object.
    TestSupport::CFunctionCommand m_Resized{[this] { m_SizeEvent.Notify(); }};
};

// A native widget whose content rectangle lies inside a border.
class CFramedWidget : public GUIFakes::CFakeWidget
{
public:
    int border = 0;
    C2DRectangle GetNativeContentRect() const override
    {
        // With a border of 2 and a size of 50 x 50 this gives (2, 2) with 46 x 46, so the far
        // edges stop at 48.
        return C2DRectangle(border, border, size.GetWidth() - 2 * border, size.GetHeight() - 2 * border);
    }
};

class WidgetLayoutCellTest : public WidgetTest::WidgetWindowTest
{
protected:
    // Gives the placed widget a view of the size and puts it in a cell of a root group that
    // fits its content, with layout enabled.
    CWidgetLayoutCell* PlaceWithView(const C2DSize& size, bool followResize)
    {
        placed.SetSize(size);
        // A failed ASSERT returns without a value, which this function cannot do as it returns the
        // cell, so the check is an EXPECT.
        EXPECT_TRUE(placed.CreateNativeNSView(static_cast<NSView*>(content)));
        pPlacedRoot = std::make_unique<CProbeGroup>(0, 0, 0, 0, 0, kLayoutHorizontal);
        auto* pCell = new CWidgetLayoutCell(&placed, 0, 0, 0, kLayoutHorizontal);
        // Set before layout is enabled, so the first layout already runs in the wanted mode.
        pCell->SetFollowResize(followResize);
        pPlacedRoot->AddCell(pCell, CLayoutOptions(), 1);
        pPlacedRoot->EnableLayout(true, true);
        return pCell;
    }

    // The widget outlives the tree.
    CTestWidget placed;
    // Declared after the widget, so that it is destroyed first and the cell can still reach its
    // widget.
    std::unique_ptr<CProbeGroup> pPlacedRoot;
};

// The cell works in unscaled units: 120 x 40 at a scaling of 2 is requested as 60 x 20. Arranging
// multiplies by 2 again, which brings the widget back to exactly 120 x 40.
TEST_F(WidgetLayoutCellTest, ScalingDividesTheRequestedSizeAndArrangingRestoresTheWidget)
{
    CTestWidget widget;
    widget.SetSize(C2DSize(120, 40));
    auto pRoot = std::make_unique<CGroupLayoutCell>(0, 0, 0, 0, 0, kLayoutHorizontal);
    pRoot->SetScaling(2.0);
    auto* pCell = new CWidgetLayoutCell(&widget, 0, 0, 0, kLayoutVertical);
    pRoot->AddCell(pCell, CLayoutOptions(), 1);
    pRoot->EnableLayout(true, true);
    EXPECT_EQ(pCell->GetRequestedSize(), C2DSize(60, 20));
    EXPECT_EQ(pCell->GetSize(), C2DSize(60, 20));
    EXPECT_EQ(widget.GetSize(), C2DSize(120, 40));

    // A total scaling of 0 gives the widget no size.
    pRoot->SetScaling(0.0);
    EXPECT_EQ(widget.GetSize(), C2DSize(0, 0));
}

// The offset is added only when the widget is placed: 10.4 + 5 = 15.4, which becomes 15 in whole
// pixels. The cell keeps its fractional origin of 10.4, and the child stays at the 3 given to the
// constructor.
TEST_F(WidgetLayoutCellTest, OffsetMovesTheWidgetNotItsChildren)
{
    CTestWidget widget;
    widget.SetSize(C2DSize(50, 20));
    CWidgetLayoutCell cell(&widget, 3, 0, 0, kLayoutHorizontal);
    CGroupLayoutCell* pChild = AddLeaf(cell, 10, 10);
    cell.SetOffset(C2DVector(5, 0));
    cell.LayoutAt(C2DDoublePoint(10.4, 0.0));
    EXPECT_EQ(widget.GetPosition(), C2DPoint(15, 0));
    EXPECT_DOUBLE_EQ(pChild->GetOrigin().GetX(), 3.0);
    EXPECT_EQ(cell.GetOrigin(), C2DDoublePoint(10.4, 0.0));
    EXPECT_EQ(widget.GetSize(), C2DSize(50, 20));
}

// A widget shows only when its own visible setting is on and its cell and every ancestor are
// displayed. The steps switch one condition at a time to show that none overrides another.
TEST_F(WidgetLayoutCellTest, VisibilityFollowsTheDisplayInTheHierarchy)
{
    CTestWidget outerWidget;
    CTestWidget widget;
    auto pRoot = LayoutTest::MakeGroup(kLayoutHorizontal, 100, 100);
    auto* pOuter = new CWidgetLayoutCell(&outerWidget, 0, 0, 0, kLayoutHorizontal);
    auto* pCell = new CWidgetLayoutCell(&widget, 0, 0, 0, kLayoutHorizontal);
    pRoot->AddCell(pOuter, CLayoutOptions(), 1);
    pOuter->AddCell(pCell, CLayoutOptions(), 1);
    pRoot->EnableLayout(true, true);
    EXPECT_TRUE(pCell->IsWidgetVisible());

    pCell->SetDisplay(false);
    EXPECT_FALSE(widget.IsVisible());
    // The setting is stored but cannot show the widget while the display is off; it takes effect
    // when the display returns.
    pCell->SetWidgetVisible(true);
    EXPECT_FALSE(widget.IsVisible());
    pCell->SetDisplay(true);
    EXPECT_TRUE(widget.IsVisible());
    pCell->SetWidgetVisible(false);
    EXPECT_FALSE(widget.IsVisible());
    // A new arrangement must not bring back a widget that was hidden through its setting.
    pRoot->Relayout();
    EXPECT_FALSE(widget.IsVisible());
    // Turned on again so that the hiding below can come only from the outer cell.
    pCell->SetWidgetVisible(true);

    // Hiding an ancestor hides the widget through the arrangement and through UpdateVisibility.
    pOuter->SetDisplay(false);
    EXPECT_FALSE(outerWidget.IsVisible());
    EXPECT_FALSE(widget.IsVisible());
    // Shows the widget without the cell knowing. UpdateVisibility on the outer cell must reach
    // down to the inner one and hide it again.
    widget.SetVisible(true);
    pOuter->UpdateVisibility();
    EXPECT_FALSE(widget.IsVisible());
}

TEST_F(WidgetLayoutCellTest, FollowResizeFixesTheCellAndIgnoresItsOwnResizing)
{
    CWidgetLayoutCell* pCell = PlaceWithView(C2DSize(100, 50), true);
    CTestWidget& widget = placed;
    std::unique_ptr<CProbeGroup>& pRoot = pPlacedRoot;
    EXPECT_EQ(pCell->GetSize(), C2DSize(100, 50));

    // Enabling layout has already arranged the group, so only the difference from this count
    // matters.
    int arranges = pRoot->arranges;
    // The new size becomes the cell's fixed size, and the root, which fits its content, grows with
    // it in a single arrangement.
    widget.SetSize(C2DSize(300, 200));
    EXPECT_EQ(pCell->GetSize(), C2DSize(300, 200));
    EXPECT_EQ(pRoot->GetSize(), C2DSize(300, 200));
    EXPECT_EQ(pRoot->arranges, arranges + 1);

    // The cell's own arrangement resizes the widget; that changes nothing more.
    arranges = pRoot->arranges;
    // Sizing the widget raises its size event in the middle of the arrangement. If the cell took
    // that for an outside resize, the count would rise by more than 1.
    pCell->SetFixedSize(C2DSize(250, 100));
    EXPECT_EQ(widget.GetSize(), C2DSize(250, 100));
    EXPECT_EQ(pCell->GetSize(), C2DSize(250, 100));
    EXPECT_EQ(pRoot->arranges, arranges + 1);
}

// Until a size is set on the cell, a resized widget changes the request and the root follows.
// SetRequestedSize ends that: the widget going to 90 x 90 leaves the cell at 50 x 20 and starts no
// arrangement.
TEST_F(WidgetLayoutCellTest, RequestedSizeFollowsTheWidgetUntilSet)
{
    CWidgetLayoutCell* pCell = PlaceWithView(C2DSize(40, 10), false);
    CTestWidget& widget = placed;
    std::unique_ptr<CProbeGroup>& pRoot = pPlacedRoot;

    widget.SetSize(C2DSize(80, 30));
    EXPECT_EQ(pCell->GetRequestedSize(), C2DSize(80, 30));
    EXPECT_EQ(pRoot->GetSize(), C2DSize(80, 30));

    pCell->SetRequestedSize(C2DSize(50, 20));
    EXPECT_EQ(widget.GetSize(), C2DSize(50, 20));
    const int arranges = pRoot->arranges;
    widget.SetSize(C2DSize(90, 90));
    EXPECT_EQ(pCell->GetSize(), C2DSize(50, 20));
    EXPECT_EQ(pRoot->arranges, arranges);

    // Without layout there is no listener: a cell destroyed later leaves nothing behind.
    pRoot->EnableLayout(false, false);
    widget.SetSize(C2DSize(10, 10));
    pRoot.reset();
    widget.SetSize(C2DSize(11, 11));
}

// Layout is still enabled when the cell dies, so its destructor has to take the listener out of
// the size event. The resize afterwards would otherwise call into a destroyed cell.
TEST_F(WidgetLayoutCellTest, DestroyedCellLeavesTheWidgetsSizeEvent)
{
    CTestWidget widget;
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    auto pCell = std::make_unique<CWidgetLayoutCell>(&widget, 0, 0, 0, kLayoutHorizontal);
    pCell->EnableLayout(true, true);
    pCell.reset();
    widget.SetSize(C2DSize(33, 33));
    EXPECT_EQ(widget.GetSize(), C2DSize(33, 33));
}

// The leaf needs 20 x 10. The frame adds only the part beyond the far edges, 2 each way, which
// makes 22 x 12; the near border is not added.
TEST_F(WidgetLayoutCellTest, FitAddsTheFrameBeyondTheContentRectangle)
{
    CFramedWidget widget;
    widget.size = C2DSize(50, 50);
    widget.border = 2;
    CWidgetLayoutCell cell(&widget, 0, 0, 0, kLayoutHorizontal);
    AddLeaf(cell, 20, 10);
    cell.SetFitSize(true, true);
    cell.EnableLayout(true, true);
    // The widget reaches 2 beyond its content rectangle's far edges.
    EXPECT_EQ(cell.GetSize(), C2DSize(22, 12));
    EXPECT_EQ(widget.size, C2DSize(22, 12));
    // Fitting again must be stable. Adding the frame to the size already reached would give 24 x
    // 14.
    cell.Update();
    EXPECT_EQ(cell.GetSize(), C2DSize(22, 12));
}

// The group's padding of 2 goes on both sides: 2 + 30 + 2 = 34 and 2 + 10 + 2 = 14. After the
// resize to 40 x 12 the same sum gives 44 x 16.
TEST_F(WidgetLayoutCellTest, LightWidgetCellMeasuresAndSizesTheGraphics)
{
    CTestLightWidget widget;
    widget.SetSize(C2DSize(30, 10));
    auto pRoot = std::make_unique<CProbeGroup>(0, 0, 2, 2, 0, kLayoutHorizontal);
    auto* pCell = new CLightWidgetLayoutCell(&widget, 0, 0, 0, kLayoutHorizontal);
    pRoot->AddCell(pCell, CLayoutOptions(), 1);
    pRoot->EnableLayout(true, true);
    EXPECT_EQ(pRoot->GetSize(), C2DSize(34, 14));
    EXPECT_EQ(widget.position, C2DPoint(2, 2));

    // The widget resizes itself: the cell is laid out again.
    widget.SetSize(C2DSize(40, 12));
    EXPECT_EQ(pRoot->GetSize(), C2DSize(44, 16));

    // Relative width: the cell's arrangement sizes the graphics, which feeds back only the
    // stored requested size.
    pRoot->SetFitSize(false, false);
    pRoot->SetRequestedSize(C2DSize(104, 20));
    pRoot->SetFitSize(false, false);
    const int arranges = pRoot->arranges;
    ILayoutOptions* pOptions = nullptr;
    // The same cell is added again on the next line, so it has to survive its removal. Adding it
    // anew yields the options object needed for the relative width.
    pRoot->RemoveCell(pCell, false);
    pOptions = pRoot->AddCell(pCell, CLayoutOptions(), 1);
    // Half of the inner width: 104 less 2 on each side is 100, so the widget becomes 50 wide. The
    // height has no relative setting and stays at 12.
    pOptions->SetWidth(0.5f);
    EXPECT_EQ(widget.GetSize(), C2DSize(50, 12));
    EXPECT_EQ(pCell->GetRequestedSize(), C2DSize(50, 12));
    EXPECT_GT(pRoot->arranges, arranges);
}

// The parent cuts the widget: starting at 10 inside a parent of 40, only 30 of its 50 remain each
// way. The grandparent is large enough to cut nothing.
TEST_F(WidgetLayoutCellTest, LightWidgetVisibleRect)
{
    CTestLightWidget grandparent;
    CTestLightWidget parent;
    CTestLightWidget widget;
    widget.parent = &parent;
    parent.parent = &grandparent;
    widget.position = C2DPoint(10, 10);
    widget.SetSize(C2DSize(50, 50));
    parent.SetSize(C2DSize(40, 40));
    grandparent.SetSize(C2DSize(200, 200));
    EXPECT_EQ(GetLightWidgetVisibleRect(&widget), C2DRectangle(10, 10, 30, 30));

    // Every ancestor's position is added, the topmost one's included: 5 + 1 + 10 = 16 and 7 + 1 +
    // 10 = 18. Moving the chain leaves the visible size alone.
    grandparent.position = C2DPoint(5, 7);
    parent.position = C2DPoint(1, 1);
    EXPECT_EQ(GetLightWidgetVisibleRect(&widget), C2DRectangle(16, 18, 30, 30));

    // A hidden parent empties the result just as a hidden widget does; each is tried with the
    // other visible.
    parent.visible = false;
    EXPECT_TRUE(GetLightWidgetVisibleRect(&widget).IsEmpty());
    parent.visible = true;
    widget.visible = false;
    EXPECT_TRUE(GetLightWidgetVisibleRect(&widget).IsEmpty());
}

// Without a host there is no way to the screen: the origin is (0, 0) despite the widget's
// position, and a point comes back unchanged. With a host, its screen position and the widget's
// (5, 6) are added, so the point (3, 4) lands at 8 and 10 from the host's origin.
TEST_F(WidgetLayoutCellTest, LightWidgetPointsOnTheScreen)
{
    CTestLightWidget widget;
    widget.position = C2DPoint(5, 6);
    EXPECT_EQ(LightWidgetOriginToScreen(&widget), C2DPoint(0, 0));
    EXPECT_EQ(LightWidgetToScreen(&widget, C2DPoint(3, 4)), C2DPoint(3, 4));

    CTestWidget host;
    host.SetPosition(C2DPoint(20, 30));
    host.SetSize(C2DSize(100, 50));
    ASSERT_TRUE(host.CreateNativeNSView(static_cast<NSView*>(content)));
    widget.host = &host;
    // Asked of the host rather than written as numbers, because it depends on where the window
    // lies.
    const C2DPoint hostOnScreen = host.GetScreenPosition();
    EXPECT_EQ(LightWidgetOriginToScreen(&widget), C2DPoint(hostOnScreen.GetX() + 5, hostOnScreen.GetY() + 6));
    EXPECT_EQ(LightWidgetToScreen(&widget, C2DPoint(3, 4)), C2DPoint(hostOnScreen.GetX() + 8, hostOnScreen.GetY() + 10));
}

} // namespace

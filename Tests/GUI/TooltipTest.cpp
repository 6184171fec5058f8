// Tooltips over native and light widgets: the registered rectangle, its geometry and the
// text answered on hover.

#include "LightWidgetTestSupport.h"
#include "WidgetTestSupport.h"

#include <memory>
#include <string>

#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/CTooltip.h"

using namespace ::LightWidgets;
using WidgetTest::WidgetWindowTest;

namespace {

class TooltipTest : public WidgetWindowTest
{
protected:
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        root.AddChild(&light, false, nullptr);
        // The light widget covers 10 to 50 across and 30 to 70 down, which the hover points below
        // rely on.
        light.SetPosition(C2DPoint(10, 30));
        adapter = std::make_unique<CLightWidgetAdapter>(&root, false);
        ASSERT_TRUE(adapter->CreateNativeNSView(static_cast<NSView*>(content)));
    }
    void TearDown() override
    {
        // The adapter holds a pointer to the root, so it goes first, while the root and its child
        // are still intact.
        adapter.reset();
        root.RemoveAllChildren();
        WidgetWindowTest::TearDown();
    }
    NSView* Host() { return adapter->GetNativeHandle(); }
    // Hovers a point given top-left in the host; the text, or "(none)".
    std::string Hover(int x, int y)
    {
        std::string text;
        // For example, 40 from the top becomes 60 from the bottom in a host 100 high.
        const CGPoint point = CGPointMake(x, 100 - y); // the host's view coordinates run up
        return NSViewTestHoverToolTip(Host(), point, &text) ? text : "(none)";
    }

    CTestLightWidget root {C2DSize(200, 100)};
    CTestLightWidget light {C2DSize(40, 40)};
    std::unique_ptr<CLightWidgetAdapter> adapter;
};

} // namespace

TEST_F(TooltipTest, ALightOwnerRegistersItsRectangleAndAnswersTheCurrentText)
{
    CTooltip tooltip;
    tooltip.SetText("first");
    ASSERT_TRUE(tooltip.CreateIn(static_cast<ILightWidget*>(&light)));
    ASSERT_EQ(NSViewTestToolTipCount(Host()), 1u);
    CGRect rect{};
    ASSERT_TRUE(NSViewTestToolTipRect(Host(), 0, &rect));
    // The widget lies 30 below the top and 100 - 30 - 40 = 30 above the bottom, so the rectangle
    // reads the same in either direction of y.
    EXPECT_TRUE(CGRectEqualToRect(rect, CGRectMake(10, 30, 40, 40)));
    EXPECT_EQ(Hover(20, 40), "first");
    // The text is asked for on hover, so a new one shows without a second registration.
    tooltip.SetText("second");
    EXPECT_EQ(Hover(20, 40), "second");
    EXPECT_EQ(NSViewTestToolTipCount(Host()), 1u);
    // The owner moved away from the rectangle still registered there: no text.
    light.SetPosition(C2DPoint(100, 30));
    EXPECT_EQ(Hover(20, 40), "(none)");
    EXPECT_EQ(Hover(110, 40), "second");
}

TEST_F(TooltipTest, HidingTheLightOwnerRemovesTheRectangleAndASizeFromZeroRegistersIt)
{
    CTooltip tooltip;
    light.SetSize(C2DSize(0, 0));
    // Creation succeeds for an owner of size zero, but there is no area to register yet.
    ASSERT_TRUE(tooltip.CreateIn(static_cast<ILightWidget*>(&light)));
    EXPECT_EQ(NSViewTestToolTipCount(Host()), 0u);
    light.SetSize(C2DSize(10, 10));
    EXPECT_EQ(NSViewTestToolTipCount(Host()), 1u);
    light.SetVisible(false);
    EXPECT_EQ(NSViewTestToolTipCount(Host()), 0u);
}

TEST_F(TooltipTest, WithoutAHostNothingIsRegisteredButTheGeometryIsFollowed)
{
    CTestLightWidget orphan {C2DSize(20, 20)};
    CTooltip tooltip;
    // Creation fails without a host, yet the tooltip keeps following its owner, which the later
    // registration depends on.
    EXPECT_FALSE(tooltip.CreateIn(static_cast<ILightWidget*>(&orphan)));
    orphan.SetSize(C2DSize(30, 30));
    EXPECT_EQ(NSViewTestToolTipCount(Host()), 0u);
    // Attached under the host, the next geometry change registers it there.
    root.AddChild(&orphan, false, nullptr);
    orphan.SetPosition(C2DPoint(60, 10));
    EXPECT_EQ(NSViewTestToolTipCount(Host()), 1u);
    // The root outlives this local widget, so it must be taken out before the test body ends.
    root.RemoveChild(&orphan);
    tooltip.DestroyNativeView();
}

TEST_F(TooltipTest, DestroyingOrRecreatingRemovesTheOldRectangle)
{
    auto pTooltip = std::make_unique<CTooltip>();
    pTooltip->SetText("gone");
    ASSERT_TRUE(pTooltip->CreateIn(static_cast<ILightWidget*>(&light)));
    // Created again without being destroyed first: the rectangle of the light widget must go,
    // leaving a count of 1. The casts choose between the two kinds of owner.
    ASSERT_TRUE(pTooltip->CreateIn(static_cast<IWidget*>(adapter.get())));
    ASSERT_EQ(NSViewTestToolTipCount(Host()), 1u);
    CGRect rect{};
    ASSERT_TRUE(NSViewTestToolTipRect(Host(), 0, &rect));
    EXPECT_TRUE(CGRectEqualToRect(rect, CGRectMake(0, 0, 200, 100)));
    // This point lies outside the light widget, so the answer can come only from the new owner's
    // rectangle.
    EXPECT_EQ(Hover(150, 90), "gone");
    pTooltip.reset();
    EXPECT_EQ(NSViewTestToolTipCount(Host()), 0u);
    EXPECT_EQ(Hover(150, 90), "(none)");
}

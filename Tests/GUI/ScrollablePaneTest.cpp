// The scroll pane: owned content, the flipped clip view and wheel scrolling.

#include "WidgetTestSupport.h"

#include "Support/EventTestSupport.h"
#include "Support/SceneChecks.h"
#include "Vantry/GUI/Widgets/CScrollablePane.h"

using namespace Vantry::GUI;
using namespace WidgetTest;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;

namespace {

// Content that reports its destruction.
class CDestroyedWidget : public CTestWidget
{
public:
    // The counter is only pointed to, so it must outlive the widget, whose destructor writes to
    // it.
    explicit CDestroyedWidget(int* pDestroyed) : m_pDestroyed(pDestroyed) {}
    ~CDestroyedWidget() override { ++*m_pDestroyed; }

private:
    int* m_pDestroyed;
};

class ScrollablePaneTest : public WidgetWindowTest
{
protected:
    // Only the host gets a native view here. The pane is just sized, so a test can choose line
    // scrolls before creating it and see them applied at creation.
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        pane.SetSize(C2DSize(100, 80));
        host.SetSize(C2DSize(200, 100));
        ASSERT_TRUE(host.CreateNativeNSView(static_cast<NSView*>(content)));
    }

    id ScrollView() { return reinterpret_cast<id>(pane.GetNativeHandle()); }
    id Clip() { return Msg<id>(ScrollView(), "contentView"); }
    // The rectangle is in the document's coordinates, so its origin.y is the distance scrolled
    // from the top.
    CGRect Visible() { return AppKitTest::MsgRect(Clip(), "documentVisibleRect"); }
    // New content of the size made in the pane.
    void MakeContent(CTestWidget& widget, double height)
    {
        // The content is as wide as the pane, so only its height, against the pane's 80, decides
        // whether there is anything to scroll. It needs its native view before SetContent can make
        // that the document view.
        widget.SetSize(C2DSize(100, height));
        ASSERT_TRUE(widget.CreateIn(static_cast<IWidget*>(&pane)));
    }

    CTestWidget host;
    CScrollablePane pane;
};

} // namespace

TEST_F(ScrollablePaneTest, CreationPutsAFlippedClipViewAndHidesScrollersAutomatically)
{
    pane.SetVerticalLineScroll(12);
    ASSERT_TRUE(pane.CreateIn(static_cast<IWidget*>(&host)));
    EXPECT_TRUE(Msg<BOOL>(ScrollView(), "isKindOfClass:", reinterpret_cast<id>(objc_getClass("NSScrollView"))));
    EXPECT_TRUE(Msg<BOOL>(Clip(), "isKindOfClass:", reinterpret_cast<id>(objc_getClass("NSClipView"))));
    EXPECT_TRUE(Msg<BOOL>(Clip(), "isFlipped"));
    EXPECT_TRUE(Msg<BOOL>(ScrollView(), "autohidesScrollers"));
    EXPECT_EQ(Msg<double>(ScrollView(), "verticalLineScroll"), 12);
    // Only the vertical step was set; the horizontal one stays at 1.
    EXPECT_EQ(Msg<double>(ScrollView(), "horizontalLineScroll"), 1);
    // Set after creation, so this has to reach the existing scroll view.
    pane.SetHasVerticalScroller(true);
    EXPECT_TRUE(Msg<BOOL>(ScrollView(), "hasVerticalScroller"));
    EXPECT_FALSE(Msg<BOOL>(ScrollView(), "hasHorizontalScroller"));
}

TEST_F(ScrollablePaneTest, NewOwnedContentDestroysThePreviousTheSameObjectKeepsIt)
{
    ASSERT_TRUE(pane.CreateIn(static_cast<IWidget*>(&host)));
    int destroyed = 0;
    auto* pFirst = new CDestroyedWidget(&destroyed);
    MakeContent(*pFirst, 40);
    pane.SetContent(pFirst, true);
    EXPECT_EQ(Msg<id>(ScrollView(), "documentView"), reinterpret_cast<id>(pFirst->GetNativeHandle()));
    // Setting the same object again must not count as a replacement, or the pane would delete the
    // content it is about to show.
    pane.SetContent(pFirst, true);
    EXPECT_EQ(destroyed, 0);
    auto* pSecond = new CDestroyedWidget(&destroyed);
    MakeContent(*pSecond, 40);
    pane.SetContent(pSecond, true);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Msg<id>(ScrollView(), "documentView"), reinterpret_cast<id>(pSecond->GetNativeHandle()));
    CDestroyedWidget borrowed(&destroyed);
    // Replacing owned content with borrowed content still destroys the owned one, which brings the
    // count to 2.
    pane.SetContent(&borrowed, false);
    EXPECT_EQ(destroyed, 2);
    // The pane is a member of the fixture and outlives the local widget, so borrowed content is
    // taken out before the test ends. The count stays at 2 because the pane does not delete it.
    pane.SetContent(nullptr, false);
    EXPECT_EQ(Msg<id>(ScrollView(), "documentView"), nil);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(ScrollablePaneTest, ShortContentShowsAtTheTop)
{
    ASSERT_TRUE(pane.CreateIn(static_cast<IWidget*>(&host)));
    CTestWidget inner;
    MakeContent(inner, 30);
    pane.SetContent(&inner, false);
    EXPECT_EQ(inner.GetPosition(), C2DPoint(0, 0));
    // A nil view converts to window coordinates. The pane covers y from 20 to 100 there; in a clip
    // view that is not flipped, content 30 high would rest at the bottom with its top edge at 50.
    const CGRect inWindow = AppKitTest::MsgRect(reinterpret_cast<id>(inner.GetNativeHandle()), "convertRect:toView:",
                                    CGRectMake(0, 0, 100, 30), nil);
    // The window's base coordinates run up: the content's top edge is the pane's top edge.
    EXPECT_EQ(CGRectGetMaxY(inWindow), 100);
    pane.SetContent(nullptr, false);
}

TEST_F(ScrollablePaneTest, WheelEventsScrollByTheLineScrollWithinTheDocument)
{
    pane.SetVerticalLineScroll(10);
    ASSERT_TRUE(pane.CreateIn(static_cast<IWidget*>(&host)));
    CTestWidget inner;
    // Content 200 high in a pane of 80 can scroll by at most 200 - 80 = 120.
    MakeContent(inner, 200);
    pane.SetContent(&inner, false);
    // The middle of the pane, over the content wherever it scrolled.
    const CGPoint point = CGPointMake(50, 40);
    EXPECT_EQ(Visible().origin.y, 0);
    // A negative delta moves down: 3 lines of 10 give 30. The next event asks for 300 more and is
    // held at 120, and one line back up gives 110.
    EventTest::Scroll(ScrollView(), point, 0, -3);
    EXPECT_EQ(Visible().origin.y, 30);
    EventTest::Scroll(ScrollView(), point, 0, -30);
    EXPECT_EQ(Visible().origin.y, 120);
    EventTest::Scroll(ScrollView(), point, 0, 1);
    EXPECT_EQ(Visible().origin.y, 110);
    pane.SetContent(nullptr, false);
}

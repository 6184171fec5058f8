// The states of pressable and display widgets, the image-per-state graphics and the rectangle
// outline graphics.

#include "DataModel/GUIWidgets/ColorMapsTestSupport.h"
#include "GUI/DragDropTestSupport.h"
#include "GUI/LightWidgetTestSupport.h"
#include "Graphics/ImageTestSupport.h"
#include "Graphics/RecordingDrawSurface.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/GUIWidgets/CInactiveWidgetState.h"
#include "Vantry/DataModel/GUIWidgets/CPushableImageWidgetGraphics.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/Graphics/C2DRectangleGraphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace WidgetStatesGUI = Vantry::GUI;
namespace WidgetStatesWidgets = Vantry::DataModel::GUIWidgets;
using WidgetStatesWidgets::CInactiveWidgetState;
using WidgetStatesWidgets::CPushableImageWidgetGraphics;
using WidgetStatesWidgets::CPushableWidgetState;
namespace PushableState = WidgetStatesWidgets::PushableWidget;

// Counts the notifications of an event.
class CWidgetStatesCounter
{
public:
    // The event is handed the address of m_Command, so the counter must not move or be copied
    // while it listens, and the event has to outlive it because the destructor calls back into it.
    explicit CWidgetStatesCounter(Vantry::Core::IEventProvider& event) : m_Event(event) { m_Event.AddListener(&m_Command); }
    ~CWidgetStatesCounter() { m_Event.RemoveAllListeners(&m_Command); }
    CWidgetStatesCounter(const CWidgetStatesCounter&) = delete;
    CWidgetStatesCounter& operator=(const CWidgetStatesCounter&) = delete;

    int count = 0;
    // Runs inside the notification, after count has gone up, so a test can read an object as a
    // listener sees it at that moment. It may stay empty.
    std::function<void()> onNotify;

private:
    void Count()
    {
        ++count;
        if (onNotify)
            onNotify();
    }

    Vantry::Core::IEventProvider& m_Event;
    Vantry::Core::TCommand<CWidgetStatesCounter> m_Command{this, &CWidgetStatesCounter::Count};
};

// A hosted widget whose focus and mouse-over the test drives.
class WidgetStates : public ::testing::Test
{
protected:
    WidgetStates() { widget.SetHost(&host, &manager); }
    // Detaches the widget while host and manager are still alive; the members are destroyed only
    // after this body has run.
    ~WidgetStates() override { widget.SetHost(nullptr, nullptr); }

    // Delivers the focus-in to the keyboard target by hand, after the widget has been made
    // focusable and given the focus.
    void Focus()
    {
        widget.SetFocusable(true);
        widget.SetFocus(true);
        widget.GetKeyboardTarget().OnFocusIn(placeholder);
    }

    LightWidgets::CHostWidget host;
    LightWidgets::CCountingManager manager;
    LightWidgets::CTestLightWidget widget;
    const DragDropTest::CTestMouseEvent mouseEvent;
    WidgetStatesGUI::Private::CDummyEvent placeholder;
};

// The counter is attached after the state is built, so it counts changes alone: disabling gives 1,
// disabling again leaves it at 1, enabling gives 2.
TEST_F(WidgetStates, InactiveStateFollowsTheEnabledFlag)
{
    CInactiveWidgetState state(&widget);
    EXPECT_EQ(state.GetValue(), WidgetStatesWidgets::InactiveWidget::kActive);
    CWidgetStatesCounter changes(state.GetValueChangedEvent());
    widget.SetEnabled(false);
    EXPECT_EQ(state.GetValue(), WidgetStatesWidgets::InactiveWidget::kInactive);
    EXPECT_EQ(changes.count, 1);
    widget.SetEnabled(false);
    EXPECT_EQ(changes.count, 1) << "disabling again fires nothing";
    widget.SetEnabled(true);
    EXPECT_EQ(state.GetValue(), WidgetStatesWidgets::InactiveWidget::kActive);
    EXPECT_EQ(changes.count, 2);
}

// Both states are built after the widget was disabled, so no change event will tell them; they
// have to read the flag while being constructed.
TEST_F(WidgetStates, AWidgetBuiltDisabledIsInactiveAtOnce)
{
    widget.SetEnabled(false);
    CInactiveWidgetState inactive(&widget);
    CPushableWidgetState pushable(&widget);
    EXPECT_EQ(inactive.GetValue(), WidgetStatesWidgets::InactiveWidget::kInactive);
    EXPECT_EQ(pushable.GetValue(), PushableState::kDisabled);
}

// Checks the order in which conditions win: disabled over pushed, pushed over mouse over, mouse
// over over focused, and focused over normal.
TEST_F(WidgetStates, PushableStatePriority)
{
    CPushableWidgetState state(&widget);
    EXPECT_EQ(state.GetValue(), PushableState::kNormal);
    // The steps build on each other and must keep their order. Enabling the widget gives kPushed
    // again because the push was never released, and the last step falls back to kFocused because
    // the focus was never taken away.
    const struct
    {
        const char* step;
        std::function<void()> action;
        PushableState::EStateValue expected;
    } steps[] = {
        {"focused", [&] { Focus(); }, PushableState::kFocused},
        {"mouse over a focused widget", [&] { widget.GetMouseTarget().OnMouseEnter(mouseEvent); }, PushableState::kMouseOver},
        {"pushed under the mouse", [&] { state.SetPushed(true); }, PushableState::kPushed},
        {"disabled while pushed", [&] { widget.SetEnabled(false); }, PushableState::kDisabled},
        {"enabled again", [&] { widget.SetEnabled(true); }, PushableState::kPushed},
        {"released", [&] { state.SetPushed(false); }, PushableState::kMouseOver},
        {"the mouse leaves", [&] { widget.GetMouseTarget().OnMouseLeave(placeholder); }, PushableState::kFocused},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.step);
        step.action();
        EXPECT_EQ(state.GetValue(), step.expected);
    }
}

TEST_F(WidgetStates, SetPushedUpdatesTheStateBeforeItsEvent)
{
    CPushableWidgetState state(&widget);
    CWidgetStatesCounter pushed(state.GetPushedChangedEvent());
    std::vector<int> seen;
    // Reads the value during the event; a state that notified first and updated afterwards would
    // record the old value here.
    pushed.onNotify = [&] { seen.push_back(state.GetValue()); };
    state.SetPushed(true);
    // A repeated push must not notify, which is why seen ends up with two entries for three calls.
    state.SetPushed(true);
    state.SetPushed(false);
    EXPECT_EQ(seen, (std::vector<int>{PushableState::kPushed, PushableState::kNormal}));
    EXPECT_FALSE(state.IsPushed());
}

// A one pixel line along pixel centres fills whole pixels, so the rectangle starts at 0.5 and is
// one less than the size each way: 10 x 4 gives 9 x 3. It paints the rows 0 and 3 with 10 pixels
// each, plus 2 pixels in each of the two rows between, 24 in all. An empty size strokes nothing,
// and 1 x 1 strokes a rectangle without extent that paints no full pixel.
TEST(WidgetStatesRectangle, StrokesOnPixelCentres)
{
    const struct
    {
        int width;
        int height;
        std::vector<std::string> strokes;
        int paintedPixels;
    } cases[] = {
        {0, 0, {}, 0},
        {1, 1, {"Rectangle 0.5 0.5 0 0"}, 0},
        {10, 4, {"Rectangle 0.5 0.5 9 3"}, 2 * 10 + 2 * 2},
    };
    for (const auto& entry : cases)
    {
        Vantry::Graphics::C2DRectangleGraphics graphics;
        graphics.SetSize(Vantry::Core::C2DSize(entry.width, entry.height));
        // Larger than the largest case, so white pixels outside the 10 x 4 outline would be
        // counted too.
        ColorMapsTest::SCairoImage image(12, 6);
        GraphicsTest::RecordingDrawSurface recorder(*image.surface);
        graphics.Draw(recorder);
        EXPECT_EQ(recorder.CallsStartingWith("Rectangle"), entry.strokes) << entry.width << " x " << entry.height;
        // Counts fully white, opaque pixels only. A line lying across two pixel rows would be
        // blended over both and leave the count short.
        int painted = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 12; ++x)
                painted += image.Pixel(x, y) == 0xFFFFFFFFu ? 1 : 0;
        EXPECT_EQ(painted, entry.paintedPixels) << entry.width << " x " << entry.height;
        // The point (0, 0) lies on the painted outline of the 10 x 4 case and still does not hit.
        EXPECT_FALSE(graphics.HitTest(Vantry::Core::C2DPoint(0, 0)));
        EXPECT_TRUE(graphics.IsTransparent());
    }
}

TEST(WidgetStatesRectangle, ColourAndOpacityReachTheSurface)
{
    Vantry::Graphics::C2DRectangleGraphics graphics;
    graphics.SetSize(Vantry::Core::C2DSize(4, 4));
    GraphicsTest::CRedrawCounter redraws(graphics);
    // White is the colour the graphics start with, so setting it is no change and asks for no
    // redraw.
    graphics.SetColor(255, 255, 255);
    EXPECT_EQ(redraws.count, 0) << "the colour did not change";
    graphics.SetColor(255, 0, 51);
    EXPECT_EQ(redraws.count, 1);
    EXPECT_TRUE(graphics.SetOpacity(0.5));
    ColorMapsTest::SCairoImage image(4, 4);
    GraphicsTest::RecordingDrawSurface recorder(*image.surface);
    graphics.Draw(recorder);
    // The components are scaled from 0..255 to 0..1, so 51 becomes 51 / 255 = 0.2, and the opacity
    // arrives as the alpha.
    EXPECT_EQ(recorder.CallsStartingWith("Source."), std::vector<std::string>{"Source.SetRGBA 1 0 0.2 0.5"});
}

TEST_F(WidgetStates, ImageGraphicsShowTheImageOfTheState)
{
    CPushableWidgetState state(&widget);
    CPushableImageWidgetGraphics graphics(&state);
    std::vector<std::unique_ptr<Vantry::Graphics::CDIBBitmap>> images;
    // The widths run from 4 to 8 at a height of 3, so each image can be told apart by size and the
    // largest gives the 8 x 3 expected below.
    for (int i = 0; i < 5; ++i)
    {
        images.push_back(GraphicsTest::NewGreyBitmap(4 + i, 3, 40u * static_cast<unsigned>(i)));
        graphics.SetStateImage(i, *images.back(), nullptr);
    }
    // One index past the loop's 0 to 4; the checks that follow have to hold in spite of this call.
    graphics.SetStateImage(5, *images[0], nullptr);
    graphics.SizeToImages();
    EXPECT_EQ(graphics.GetSize(), Vantry::Core::C2DSize(8, 3));
    EXPECT_EQ(graphics.GetDrawer().GetImageIndex(), PushableState::kNormal);
    // Attached after the images and the size are set, so the one redraw counted comes from the
    // push.
    GraphicsTest::CRedrawCounter redraws(graphics);
    state.SetPushed(true);
    EXPECT_EQ(graphics.GetDrawer().GetImageIndex(), PushableState::kPushed);
    EXPECT_EQ(redraws.count, 1) << "the drawer's redraw reaches the graphics' event";
    widget.SetEnabled(false);
    EXPECT_EQ(graphics.GetDrawer().GetImageIndex(), PushableState::kDisabled);

    // The graphics grow to 20 x 20 while their drawer stays at 8 x 3, so the images are not
    // stretched.
    graphics.SetSize(Vantry::Core::C2DSize(20, 20));
    EXPECT_EQ(graphics.GetDrawer().GetSize(), Vantry::Core::C2DSize(8, 3)) << "resizing keeps the images' size";
}

} // namespace

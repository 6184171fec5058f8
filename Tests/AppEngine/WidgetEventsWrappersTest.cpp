// The trackers of a skin widget's mouse and keyboard input, fed through a light widget's input
// entries, and their lifetimes against the widget's.

#include "Platform/AppKitTestFixture.h"
#include "Support/CommandTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Vantry/AppEngine/WidgetEventsWrappers.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/COSXNativeEvents.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"

namespace {

using Vantry::Core::C2DPoint;
namespace WEWGUI = Vantry::GUI;
using WEWLog = std::vector<std::string>;

// A mouse event with fixed contents. The set holds the buttons the event reports as down,
// whichever handler it is passed to, so a test can send a button-up whose event still lists that
// button.
class CWEWMouseEvent : public virtual WEWGUI::IMouseEvent
{
public:
    explicit CWEWMouseEvent(std::set<int> buttons, C2DPoint position = C2DPoint())
        : m_Buttons(std::move(buttons)), m_Position(position)
    {
    }
    WEWGUI::INativeEvent& GetNativeEvent() const override { return m_Dummy.GetNativeEvent(); }
    C2DPoint GetPosition() const override { return m_Position; }
    bool IsModifierKeyDown(int) const override { return false; }
    bool IsButtonDown(int button) const override { return m_Buttons.count(button) != 0; }
    bool IsAnyButtonDown() const override { return !m_Buttons.empty(); }

private:
    std::set<int> m_Buttons;
    C2DPoint m_Position;
    WEWGUI::Private::CDummyEvent m_Dummy;
};

class CWEWWheelEvent : public virtual WEWGUI::IMouseWheelEvent
{
public:
    explicit CWEWWheelEvent(int steps) : m_Steps(steps) {}
    WEWGUI::INativeEvent& GetNativeEvent() const override { return m_Dummy.GetNativeEvent(); }
    int GetDelta() const override { return m_Steps; }
    bool IsModifierKeyDown(int) const override { return false; }

private:
    int m_Steps;
    WEWGUI::Private::CDummyEvent m_Dummy;
};

class CWEWKeyEvent : public virtual WEWGUI::IKeyEvent
{
public:
    // Keys that produce no text, such as arrows and function keys, are given the character -1.
    CWEWKeyEvent(int key, int character) : m_Key(key), m_Character(character) {}
    WEWGUI::INativeEvent& GetNativeEvent() const override { return m_Dummy.GetNativeEvent(); }
    WEWGUI::Keys::EVirtualKey GetKey() const override { return static_cast<WEWGUI::Keys::EVirtualKey>(m_Key); }
    int GetCharacter() const override { return m_Character; }
    bool IsModifierKeyDown(int) const override { return false; }
    int GetRepeatCount() const override { return 1; }

private:
    int m_Key;
    int m_Character;
    WEWGUI::Private::CDummyEvent m_Dummy;
};

// A light widget that holds the mouse capture when told to.
class CWEWLightWidget : public WEWGUI::LightWidgets::CGraphicsLightWidget
{
public:
    CWEWLightWidget() : CGraphicsLightWidget(nullptr, true) {}
    bool HasCapture() const override { return holdsCapture; }
    // The answer HasCapture gives; it decides whether a mouse leave clears the pressed buttons.
    bool holdsCapture = false;
};

// Gives the lifetime test a second kind of IWidgetBase beside the light widget. That test does not
// create a native view for it.
class CWEWNativeWidget : public WEWGUI::CWidget
{
public:
    bool CreateNativeView(WEWGUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
};

// Counts an event's notifications, noting each under a name when given a log.
class CWEWCounter
{
public:
    // The provider is given the address of the member command and is used again in the destructor,
    // so a counter has to be destroyed before the provider it listens to.
    CWEWCounter(Vantry::Core::IEventProvider& provider, WEWLog* pLog = nullptr, std::string name = {})
        : m_Provider(provider), m_Command([pLog, name] { if (pLog) pLog->push_back(name); })
    {
        provider.AddListener(&m_Command);
    }
    ~CWEWCounter() { m_Provider.RemoveAllListeners(&m_Command); }
    // A copy would hold a command that was never added to the provider, so copying is ruled out.
    CWEWCounter(const CWEWCounter&) = delete;
    CWEWCounter& operator=(const CWEWCounter&) = delete;
    int Count() const { return m_Command.GetRuns(); }

private:
    Vantry::Core::IEventProvider& m_Provider;
    TestSupport::CFunctionCommand m_Command;
};

template <class A>
int WEWListeners(Vantry::Core::TIArgEventProvider<A>& provider)
{
    // The listener count belongs to the concrete provider class and not to the interface the
    // widget returns. Casting a reference means that a provider of another class throws
    // std::bad_cast instead of giving a null pointer.
    return dynamic_cast<Vantry::Core::TArgEventProvider<A>&>(provider).GetListenersCount();
}

// Sends one half of a key press through the widget's keyboard target: the key-up if release is
// set, otherwise the key-down.
void WEWPress(WEWGUI::ILightWidget& widget, int key, int character, bool release)
{
    const CWEWKeyEvent event(key, character);
    if (release)
        widget.GetKeyboardTarget().OnKeyUp(event);
    else
        widget.GetKeyboardTarget().OnKeyDown(event);
}

} // namespace

TEST(WidgetKeyEventsWrapperTest, HandledKeysNameTheKeysThatRaiseTheEvents)
{
    using namespace Vantry::GUI::Keys;
    const struct
    {
        // A list separated by semicolons, matched with regard to case: "a" does not take 'A', and
        // "enter" does not take the Enter key. "all" takes each key tried here, even kUnknown.
        // Null and empty lists take nothing, and neither do the names "unknown" and "character",
        // although both are in the list of key names.
        const char* handledKeys;
        bool release;
        int key;
        // A code point, or -1 for none. 0xD800 is a lone surrogate with no UTF-8 form, so it is
        // treated as U+FFFD, whose bytes are EF BF BD. The single byte E9 is not valid UTF-8 and
        // does not match U+00E9, which is written C3 A9.
        int character;
        bool raised;
        // The published key code: 0 for a character key, 1 for Enter, and 38, the code named
        // "unknown", as long as no key has been handled.
        int code;
        // The published text is filled for character keys and empty for the others, so Enter gives
        // an empty string even though its event carries 13.
        const char* characters;
    } cases[] = {
        {"a;Enter", false, kCharacter, 'a', true, 0, "a"},
        {"a;Enter", false, kCharacter, 'A', false, 38, ""},
        {"a;Enter", false, kEnter, 13, true, 1, ""},
        {"a;Enter", true, kEnter, 13, true, 1, ""},
        {"a;Enter", false, kTab, 9, false, 38, ""},
        {"Enter;F5;ArrowLeft", false, kF1 + 4, -1, true, kF1 + 4, ""},
        {"Enter;F5;ArrowLeft", false, kArrowLeft, -1, true, kArrowLeft, ""},
        {"all", false, kF1 + 4, -1, true, kF1 + 4, ""},
        {"all", true, kCharacter, 'x', true, 0, "x"},
        {"all", false, kUnknown, -1, true, kUnknown, ""},
        {nullptr, false, kCharacter, 'a', false, 38, ""},
        {"", false, kCharacter, 'a', false, 38, ""},
        {"unknown", false, kUnknown, -1, false, 38, ""},
        {"character", false, kCharacter, 'a', false, 38, ""},
        {"All", false, kCharacter, 'a', false, 38, ""},
        {"enter", false, kEnter, 13, false, 38, ""},
        // Characters beyond ASCII are UTF-8 text, in the filter and in the published characters.
        {"\xC3\xA9", false, kCharacter, 0xE9, true, 0, "\xC3\xA9"},
        {"\xE2\x82\xAC;a", true, kCharacter, 0x20AC, true, 0, "\xE2\x82\xAC"},
        {"\xEF\xBF\xBD", false, kCharacter, 0xD800, true, 0, "\xEF\xBF\xBD"},
        {"\xE9", false, kCharacter, 0xE9, false, 38, ""},
        {"all", false, kCharacter, -1, true, 0, ""},
    };
    for (const auto& c : cases)
    {
        // Built anew for each row, so that the code and the text start from 38 and empty.
        CWEWLightWidget widget;
        std::unique_ptr<CWidgetKeyEventsWrapper> pWrapper;
        if (c.release)
            pWrapper = std::make_unique<CWidgetKeyUpEventsWrapper>(&widget, c.handledKeys);
        else
            pWrapper = std::make_unique<CWidgetKeyDownEventsWrapper>(&widget, c.handledKeys);
        CWEWCounter keys(pWrapper->GetKeyEvent());
        const std::string what = std::string(c.handledKeys ? c.handledKeys : "(none)") + " key " +
                                 std::to_string(c.key) + " character " + std::to_string(c.character);
        // The other direction never reaches the wrapper.
        WEWPress(widget, c.key, c.character, !c.release);
        EXPECT_EQ(keys.Count(), 0) << what;
        const CWEWKeyEvent event(c.key, c.character);
        // The question carries no direction, so a wrapper that listens just for key-up also makes
        // the widget want its keys.
        EXPECT_EQ(widget.GetKeyboardTarget().WantsKey(event), c.raised) << what;
        WEWPress(widget, c.key, c.character, c.release);
        EXPECT_EQ(keys.Count(), c.raised ? 1 : 0) << what;
        // A key outside the filter leaves both values alone, which is why those rows still expect
        // 38 and an empty text.
        EXPECT_EQ(pWrapper->GetKey(), c.code) << what;
        EXPECT_STREQ(pWrapper->GetCharacters(), c.characters) << what;
    }
}

TEST(WidgetKeyEventsWrapperTest, ARepeatedKeyRaisesTheKeyEventEachTimeAndTheChangesOnce)
{
    CWEWLightWidget widget;
    CWidgetKeyDownEventsWrapper wrapper(&widget, "a;Enter");
    WEWLog log;
    CWEWCounter keys(wrapper.GetKeyEvent(), &log, "key");
    CWEWCounter codes(wrapper.GetKeyChangedEvent(), &log, "code");
    CWEWCounter characters(wrapper.GetCharactersChangedEvent(), &log, "characters");
    WEWPress(widget, Vantry::GUI::Keys::kCharacter, 'a', false);
    WEWPress(widget, Vantry::GUI::Keys::kCharacter, 'a', false);
    // The first press changes the code from 38 to 0 and the text from empty to "a". Both changes
    // are announced before the key event. The second press changes neither, so it adds one more
    // "key".
    EXPECT_EQ(log, (WEWLog{"code", "characters", "key", "key"}));
    log.clear();
    WEWPress(widget, Vantry::GUI::Keys::kEnter, 13, false);
    // Enter changes both again: the code goes from 0 to 1 and the text from "a" back to empty.
    EXPECT_EQ(log, (WEWLog{"code", "characters", "key"}));
}

TEST(WidgetKeyEventsWrapperTest, TheKeyNamesInCodeOrder)
{
    EXPECT_STREQ(CWidgetKeyEventsWrapper::GetKeyName(0), "character");
    EXPECT_STREQ(CWidgetKeyEventsWrapper::GetKeyName(1), "Enter");
    EXPECT_STREQ(CWidgetKeyEventsWrapper::GetKeyName(17), "Backspace");
    EXPECT_STREQ(CWidgetKeyEventsWrapper::GetKeyName(18), "F1");
    EXPECT_STREQ(CWidgetKeyEventsWrapper::GetKeyName(37), "F20");
    EXPECT_STREQ(CWidgetKeyEventsWrapper::GetKeyName(38), "unknown");
    // Codes on either side of the range give null and not a placeholder name.
    EXPECT_EQ(CWidgetKeyEventsWrapper::GetKeyName(39), nullptr);
    EXPECT_EQ(CWidgetKeyEventsWrapper::GetKeyName(-1), nullptr);
    // The same list as the key codes' own.
    std::string joined;
    // The count has to bound the loop, because GetKeyName returns null past the last name and a
    // null pointer must not be appended to a std::string.
    for (int code = 0; code < CWidgetKeyEventsWrapper::kKeyNamesCount; ++code)
        joined += std::string(code ? ";" : "") + CWidgetKeyEventsWrapper::GetKeyName(code);
    EXPECT_EQ(joined, Vantry::GUI::Keys::kKeyNames);
}

// The state is a bit mask in which bit n stands for button n: {0} gives 1, {0, 2} gives 1 + 4 = 5,
// and {1} gives 2.
TEST(WidgetMouseButtonsStateTest, PressedButtonsAndALeaveWithoutCapture)
{
    for (bool capture : {false, true})
    {
        CWEWLightWidget widget;
        CWidgetMouseButtonsState buttons(&widget);
        CWEWCounter changes(buttons.GetStateChangedEvent());
        widget.GetMouseTarget().OnLeftButtonDown(CWEWMouseEvent({0}));
        EXPECT_EQ(buttons.GetState(), 1);
        widget.GetMouseTarget().OnRightButtonDown(CWEWMouseEvent({0, 2}));
        EXPECT_EQ(buttons.GetState(), 5);
        // The event still lists buttons 0 and 2, so the state remains 5 and no change is raised.
        // The mask follows the buttons in the event, not the handler that was called.
        widget.GetMouseTarget().OnLeftButtonUp(CWEWMouseEvent({0, 2}));
        EXPECT_EQ(changes.Count(), 2);
        // Without capture, a release outside the widget would not be reported to it, so leaving
        // clears the state and raises a third change. With capture the releases still arrive, and
        // the 5 is kept.
        widget.holdsCapture = capture;
        widget.GetMouseTarget().OnMouseLeave(Vantry::GUI::Private::CDummyEvent());
        EXPECT_EQ(buttons.GetState(), capture ? 5 : 0) << capture;
        EXPECT_EQ(changes.Count(), capture ? 2 : 3) << capture;
        // Over the widget again, a release is reported by the widget.
        widget.GetMouseTarget().OnMouseEnter(CWEWMouseEvent({}));
        widget.GetMouseTarget().OnLeftButtonUp(CWEWMouseEvent({1}));
        EXPECT_EQ(buttons.GetState(), 2);
    }
}

// The delta is a number of steps, and its sign gives the direction: -3 raises three down events, 2
// raises two up events.
TEST(WidgetMouseWheelEventsWrapperTest, OneEventPerStep)
{
    CWEWLightWidget widget;
    CWidgetMouseWheelEventsWrapper wheel(&widget);
    CWEWCounter ups(wheel.GetWheelUpEvent());
    CWEWCounter downs(wheel.GetWheelDownEvent());
    // The expected counts are running totals, because the same two counters serve each row. After
    // -3 and 2 they stand at 2 up and 3 down, 0 adds nothing, and 1 brings up to 3.
    const struct
    {
        int steps;
        int ups;
        int downs;
    } cases[] = {{-3, 0, 3}, {2, 2, 3}, {0, 2, 3}, {1, 3, 3}};
    for (const auto& c : cases)
    {
        widget.GetMouseTarget().OnMouseWheel(CWEWWheelEvent(c.steps));
        EXPECT_EQ(ups.Count(), c.ups) << c.steps;
        EXPECT_EQ(downs.Count(), c.downs) << c.steps;
    }
}

TEST(WidgetMousePositionWrapperTest, ThePositionInUnscaledUnitsXChangedFirst)
{
    // The point is divided by the scale, so (150, 30) at 1.5 becomes (100, 20). With a scale of
    // zero or below it is taken as it is, as if the scale were 1.
    const struct
    {
        double scale;
        double x;
        double y;
    } cases[] = {{1.5, 100.0, 20.0}, {1.0, 150.0, 30.0}, {-2.0, 150.0, 30.0}, {0.0, 150.0, 30.0}};
    for (const auto& c : cases)
    {
        CWEWLightWidget widget;
        CWidgetMousePositionWrapper position(&widget, c.scale);
        WEWLog log;
        CWEWCounter xs(position.GetXChangedEvent(), &log, "x");
        CWEWCounter ys(position.GetYChangedEvent(), &log, "y");
        widget.GetMouseTarget().OnMouseMove(CWEWMouseEvent({}, C2DPoint(150, 30)));
        EXPECT_DOUBLE_EQ(position.GetX(), c.x) << c.scale;
        EXPECT_DOUBLE_EQ(position.GetY(), c.y) << c.scale;
        EXPECT_EQ(log, (WEWLog{"x", "y"})) << c.scale;
        // Just y moves, from 30 to 31, so one "y" is added. Sending the same point again adds
        // nothing.
        widget.GetMouseTarget().OnMouseMove(CWEWMouseEvent({}, C2DPoint(150, 31)));
        widget.GetMouseTarget().OnMouseMove(CWEWMouseEvent({}, C2DPoint(150, 31)));
        EXPECT_EQ(log, (WEWLog{"x", "y", "y"})) << c.scale;
    }
}

namespace {

// A light widget at (10, 20) in a root shown by an adapter in a window.
class WidgetMousePositionScreenTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        window = AppKitTest::NewWindow(CGRectMake(300, 200, 200, 100));
        ObjcTest::Msg(window, "makeKeyAndOrderFront:", nil);
        root.AddChild(&child, false, nullptr);
        // Away from the root's corner, so that a screen position which left out the widget's own
        // offset would be noticed.
        child.SetPosition(C2DPoint(10, 20));
        adapter = std::make_unique<WEWGUI::CLightWidgetAdapter>(&root, false);
        ASSERT_TRUE(adapter->CreateNativeNSView(static_cast<NSView*>(ObjcTest::Msg<id>(window, "contentView"))));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The adapter was built over the root and placed in the window,
        // so it goes first. The child is detached while both widgets still exist, and the window
        // is closed after that.
        adapter.reset();
        root.RemoveAllChildren();
        ObjcTest::Msg(window, "close");
        AppKitTestBase::TearDown();
    }

    id window = nil;
    CWEWLightWidget root;
    CWEWLightWidget child;
    std::unique_ptr<WEWGUI::CLightWidgetAdapter> adapter;
};

} // namespace

TEST_F(WidgetMousePositionScreenTest, TheScreenPositionIsTheWidgetsOriginOnTheScreenPlusThePointUnscaled)
{
    CWidgetMousePositionWrapper position(&child, 2.0);
    WEWLog log;
    CWEWCounter xs(position.GetXChangedEvent(), &log, "x");
    child.GetMouseTarget().OnMouseMove(CWEWMouseEvent({}, C2DPoint(7, 5)));
    // Computed from the live window and not written as a number, since the result depends on where
    // the window ends up on the screen.
    const C2DPoint origin = WEWGUI::LightWidgetOriginToScreen(&child);
    EXPECT_NE(origin, C2DPoint(10, 20)) << "the window is not at the screen's corner";
    // The screen position adds the raw 7 and 5 to the origin, while the scale applies to the
    // widget position alone: 7 / 2 = 3.5.
    EXPECT_EQ(position.GetScreenX(), origin.GetX() + 7);
    EXPECT_EQ(position.GetScreenY(), origin.GetY() + 5);
    EXPECT_DOUBLE_EQ(position.GetX(), 3.5);
    // Both coordinates changed, but the log has a single entry because no counter listens to the y
    // event.
    EXPECT_EQ(log, WEWLog{"x"});
}

namespace {

// One tracker of each kind over a widget.
struct SWEWTrackers
{
    // One key filter is "all" and the other a short list, so both forms are attached to the same
    // widget.
    explicit SWEWTrackers(WEWGUI::IWidgetBase* pWidget)
        : position(pWidget, 1.0), buttons(pWidget), wheel(pWidget), keysDown(pWidget, "all"),
          keysUp(pWidget, "a;Enter")
    {
    }
    CWidgetMousePositionWrapper position;
    CWidgetMouseButtonsState buttons;
    CWidgetMouseWheelEventsWrapper wheel;
    CWidgetKeyDownEventsWrapper keysDown;
    CWidgetKeyUpEventsWrapper keysUp;
};

} // namespace

TEST(WidgetEventsWrappersLifetimeTest, TrackersDestroyedFirstLeaveNoListenerBehind)
{
    CWEWLightWidget widget;
    // Held by pointer so that the trackers can be destroyed while the widget lives on.
    auto pTrackers = std::make_unique<SWEWTrackers>(&widget);
    EXPECT_EQ(WEWListeners(widget.GetMouseMoveEvent()), 1);
    EXPECT_EQ(WEWListeners(widget.GetMouseButtonEvent()), 1);
    EXPECT_EQ(WEWListeners(widget.GetMouseWheelEvent()), 1);
    // Each destructor has to take its listener off the widget's events, or the input sent below
    // would call into a destroyed tracker.
    pTrackers.reset();
    EXPECT_EQ(WEWListeners(widget.GetMouseMoveEvent()), 0);
    EXPECT_EQ(WEWListeners(widget.GetMouseButtonEvent()), 0);
    EXPECT_EQ(WEWListeners(widget.GetMouseWheelEvent()), 0);
    EXPECT_EQ(WEWListeners(widget.GetKeyDownEvent(nullptr)), 0);
    // Every kind of input reaches nobody.
    widget.GetMouseTarget().OnMouseMove(CWEWMouseEvent({}, C2DPoint(3, 4)));
    widget.GetMouseTarget().OnLeftButtonDown(CWEWMouseEvent({0}));
    widget.GetMouseTarget().OnMouseLeave(Vantry::GUI::Private::CDummyEvent());
    widget.GetMouseTarget().OnMouseWheel(CWEWWheelEvent(2));
    WEWPress(widget, Vantry::GUI::Keys::kEnter, 13, false);
    WEWPress(widget, Vantry::GUI::Keys::kEnter, 13, true);
    // Enter was wanted because of the key trackers; with both gone the answer is false again.
    EXPECT_FALSE(widget.GetKeyboardTarget().WantsKey(CWEWKeyEvent(Vantry::GUI::Keys::kEnter, 13)));
}

TEST(WidgetEventsWrappersLifetimeTest, AWidgetDeletedFirstIsForgotten)
{
    // Factories, because each round needs a widget on the heap that the test can delete itself
    // while the trackers still exist.
    const std::vector<std::function<WEWGUI::IWidgetBase*()>> makers = {
        [] { return new CWEWLightWidget(); },
        [] { return new CWEWNativeWidget(); },
    };
    for (const auto& make : makers)
    {
        WEWGUI::IWidgetBase* pWidget = make();
        SWEWTrackers trackers(pWidget);
        // Stores a point by calling the tracker's own entry, which works the same for both kinds
        // of widget.
        trackers.position.OnMouseMove(C2DPoint(4, 6));
        delete pWidget;
        // With the widget gone there is no origin to add, so the screen position is the stored
        // point alone.
        EXPECT_EQ(trackers.position.GetScreenX(), 4);
        EXPECT_EQ(trackers.position.GetScreenY(), 6);
        // There is no value to check here; the call must simply not reach the deleted widget. The
        // same goes for the destructors that run at the end of the round.
        trackers.buttons.OnMouseOverChanged();
    }
}

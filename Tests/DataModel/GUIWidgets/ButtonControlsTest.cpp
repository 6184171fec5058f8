// Action buttons, param buttons, momentary switches and the invisible controls: clicks, drags
// out and back, keys, gestures and the action that destroys its own button.

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/GUIWidgets/KnobTestSupport.h"
#include "DataModel/GUIWidgets/SysWidgetsTestSupport.h"
#include "GUI/DragDropTestSupport.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageActionButton.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamButton.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamToggleSwitch.h"
#include "Vantry/DataModel/GUIWidgets/CGUIInvisibleParamLinearSlider.h"
#include "Vantry/DataModel/Objects/CAction.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ButtonControlsTest {

namespace Widgets = Vantry::DataModel::GUIWidgets;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;
using Vantry::DataModel::Objects::CAction;
using Vantry::DataModel::Objects::eParamTypeInteger;
using Vantry::DataModel::Objects::eParamTypeReal;
namespace ButtonKeys = Vantry::GUI::Keys;
using ButtonKey = KnobTest::CKnobKeyEvent;
using ButtonMouse = DragDropTest::CTestMouseEvent;

// Modifier numbers in the form that both SetResetModifierKey and the modifier set of a mouse event
// take.
constexpr int kButtonAlt = 0;
constexpr int kButtonCtrl = 3;
constexpr int kButtonPushed = Widgets::PushableWidget::kPushed;

// An action counting its runs, with an optional step run inside.
class CCountedAction
{
public:
    // The command keeps the address of this object, so the object must stay in place for as long
    // as the action can run.
    CCountedAction() : action(new TestSupport::CFunctionCommand([this] { Run(); }), true) {}
    void Run()
    {
        // Counted before the optional step, so the run is already recorded when onRun destroys the
        // button. The check is needed because calling an empty std::function throws.
        ++runs;
        if (onRun)
            onRun();
    }
    int runs = 0;
    std::function<void()> onRun;
    CAction action;
};

// An action button over a counted action, 40 x 20.
class ActionButton : public ::testing::Test
{
protected:
    ActionButton() { button.SetSize(C2DSize(40, 20)); }

    Vantry::GUI::IMouseTarget& Mouse() { return button.GetMouseTarget(); }
    Vantry::GUI::IKeyboardTarget& Keyboard() { return button.GetKeyboardTarget(); }
    int State() { return button.GetPushableState().GetValue(); }

    // Declared before the button, which is given the address of this action: members are destroyed
    // in reverse order, so the action outlives the button.
    CCountedAction left;
    ButtonMouse at{C2DPoint(5, 5)};
    Widgets::CGUIImageActionButton button{&left.action};
};

TEST_F(ActionButton, ReleasingOutsideRunsNothingAndComingBackPushesAgain)
{
    Mouse().OnLeftButtonDown(at);
    EXPECT_EQ(State(), kButtonPushed);
    // Leaving with the button held ends the capture, so the release that follows has no gesture to
    // complete and the count stays at 0.
    Mouse().OnMouseLeave(at);
    EXPECT_NE(State(), kButtonPushed);
    EXPECT_FALSE(button.GetActionControl().IsCapturing()) << "leaving ends the gesture";
    Mouse().OnLeftButtonUp(at);
    EXPECT_EQ(left.runs, 0);

    Mouse().OnLeftButtonDown(at);
    Mouse().OnMouseLeave(at);
    // No second press is sent: entering again is enough to push the button and capture anew, and
    // the one release then gives exactly one run.
    Mouse().OnMouseEnter(at);
    EXPECT_EQ(State(), kButtonPushed) << "held while coming back";
    EXPECT_TRUE(button.GetActionControl().IsCapturing());
    Mouse().OnLeftButtonUp(at);
    EXPECT_EQ(left.runs, 1);
    EXPECT_FALSE(button.GetActionControl().IsCapturing());
    EXPECT_FALSE(button.GetRightActionControl().IsCapturing());
}

TEST_F(ActionButton, ExecuteOnMouseDownRunsOnThePressOnly)
{
    button.GetUserControl().SetExecuteOnMouseDown(true);
    Mouse().OnLeftButtonDown(at);
    // The press alone brings the count to 1. The release still has to arrive to finish the click,
    // but must not add a second run.
    EXPECT_EQ(left.runs, 1);
    Mouse().OnLeftButtonUp(at);
    EXPECT_EQ(left.runs, 1);
}

TEST_F(ActionButton, ARightClickWithoutItsActionShowsPushedAndRunsNothing)
{
    std::vector<int> states;
    // Notes the state at each change, because the pushed state is over by the time the click has
    // ended. Two entries are expected: pushed on the press, then the change on the release.
    TestSupport::CFunctionCommand watch([&] { states.push_back(State()); });
    button.GetPushableState().GetPushedChangedEvent().AddListener(&watch);
    Mouse().OnRightButtonDown(at);
    Mouse().OnRightButtonUp(at);
    // The listener is local to this test while the button belongs to the fixture, so it must be
    // removed before it goes out of scope.
    button.GetPushableState().GetPushedChangedEvent().RemoveAllListeners(&watch);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], kButtonPushed);
    EXPECT_EQ(left.runs, 0);
}

TEST_F(ActionButton, AnotherButtonNumberDoesNothing)
{
    // Calls the user control directly with 2 as the button number, which may neither push the
    // button nor start a capture.
    button.GetUserControl().Press(true, true, 2);
    EXPECT_NE(State(), kButtonPushed);
    EXPECT_FALSE(button.GetActionControl().IsCapturing());
}

TEST_F(ActionButton, EnterClicksOnceAndIsPassedOnWithTheDefaultKeysOff)
{
    const ButtonKey enter(ButtonKeys::kEnter);
    EXPECT_TRUE(Keyboard().WantsKey(enter));
    Keyboard().OnKeyDown(enter);
    // Key down runs nothing yet; the action waits for key up, as a mouse click waits for the
    // release.
    EXPECT_EQ(left.runs, 0);
    Keyboard().OnKeyUp(enter);
    EXPECT_EQ(left.runs, 1);

    // Turns off the user control, not the action. The key is then no longer wanted, and even when
    // it is delivered anyway the count stays at the 1 from above.
    button.GetUserControl().SetEnabled(false);
    EXPECT_FALSE(Keyboard().WantsKey(enter));
    Keyboard().OnKeyDown(enter);
    Keyboard().OnKeyUp(enter);
    EXPECT_EQ(left.runs, 1);
}

TEST(ActionButtonEnable, TheButtonFollowsItsAction)
{
    // Declared before both buttons, so that the action they point to is destroyed after them.
    CCountedAction counted;
    Widgets::CGUIImageActionButton unconnected;
    EXPECT_FALSE(unconnected.IsEnabled());

    counted.action.SetEnabled(false);
    Widgets::CGUIInvisibleActionButton invisible(&counted.action);
    EXPECT_FALSE(invisible.IsEnabled());
    EXPECT_EQ(invisible.GetPushableState().GetValue(), Widgets::PushableWidget::kDisabled);
    counted.action.SetEnabled(true);
    EXPECT_TRUE(invisible.IsEnabled());

    // The action is already enabled here, so the button has to take over its state on connecting,
    // without waiting for a change.
    unconnected.GetActionControl().ConnectAction(&counted.action);
    EXPECT_TRUE(unconnected.IsEnabled());
}

TEST(ActionButtonLifetime, AnActionThatDestroysItsButtonLeavesItUntouched)
{
    for (const char* way : {"release", "press", "enter"})
    {
        SCOPED_TRACE(way);
        CCountedAction counted;
        auto* pButton = new Widgets::CGUIInvisibleActionButton(&counted.action);
        // Captures the pointer variable by reference, so that the null set after the deletion is
        // what the checks below see.
        counted.onRun = [&pButton] {
            delete pButton;
            pButton = nullptr;
        };
        const ButtonMouse at(C2DPoint(1, 1));
        // The button's own input listeners, as the host's dispatch reaches them.
        Vantry::GUI::IMouseTarget& mouse = pButton->GetMouseListener();
        // Both listener references are taken while the button exists. They dangle once the action
        // has run, so each way ends with the very event that triggers it.
        Vantry::GUI::IKeyboardTarget& keyboard = pButton->GetKeyboardListener();
        pButton->GetMouseTarget().OnMouseEnter(at);
        if (std::string(way) == "press")
        {
            pButton->GetUserControl().SetExecuteOnMouseDown(true);
            // The press already deletes the button here, so no release may be sent through this
            // reference afterwards.
            mouse.OnLeftButtonDown(at);
        }
        else if (std::string(way) == "release")
        {
            mouse.OnLeftButtonDown(at);
            mouse.OnLeftButtonUp(at);
        }
        else
        {
            const ButtonKey enter(ButtonKeys::kEnter);
            keyboard.OnKeyDown(enter);
            keyboard.OnKeyUp(enter);
        }
        EXPECT_EQ(counted.runs, 1);
        EXPECT_EQ(pButton, nullptr);
        // Has no effect on the expected null pointer; it frees the button only when the action
        // failed to delete it.
        delete pButton;
    }
}

// A recording param connected to a widget; pushed-state changes join the param's log.
template <class TWidget>
class TButtonFixture : public ::testing::Test
{
protected:
    TButtonFixture() : m_Pushed([this] { param.log.push_back("pushed"); })
    {
        // Integers 0 to 3 give four positions. The default of 1 differs from both ends, so a reset
        // can be told from a move to the minimum or maximum.
        Configure(eParamTypeInteger, 0, 3, 0);
        widget.GetControl().ConnectParam(&param.object);
        widget.SetSize(C2DSize(30, 30));
        widget.GetPushableState().GetPushedChangedEvent().AddListener(&m_Pushed);
        // Drops whatever connecting and sizing logged, so each test starts with an empty log.
        param.log.clear();
    }
    // m_Pushed is declared last and therefore destroyed before the widget. Removing it here keeps
    // the widget from being left with a dead listener.
    ~TButtonFixture() override { widget.GetPushableState().GetPushedChangedEvent().RemoveAllListeners(&m_Pushed); }

    void Configure(unsigned int type, double min, double max, double value, double defaultValue = 1)
    {
        VantryTest::SetUpParam(param.object, type, min, max, value, defaultValue);
        // Setting up the param may log entries of its own, which must not count towards the
        // gestures a test checks.
        param.log.clear();
    }
    double Value() const { return param.object.GetValue(); }
    Vantry::GUI::IMouseTarget& Mouse() { return widget.GetMouseTarget(); }
    Vantry::GUI::IKeyboardTarget& Keyboard() { return widget.GetKeyboardTarget(); }
    void Click(std::set<int> modifiers = {})
    {
        Mouse().OnLeftButtonDown(ButtonMouse(C2DPoint(3, 3), modifiers));
        Mouse().OnLeftButtonUp(ButtonMouse(C2DPoint(3, 3), modifiers));
    }
    // Compares totals only, not their order, and also holds when no gesture took place (0 and 0).
    // A test that needs a gesture has to check for it separately.
    bool Balanced() const { return param.Count("begin") == param.Count("end"); }

    // Declared before the widget connected to it, so that the param is destroyed later.
    SysWidgetsTest::CRecordingParam param;
    TWidget widget;

private:
    TestSupport::CFunctionCommand m_Pushed;
};

using ParamButton = TButtonFixture<Widgets::CGUIImageParamButton>;
using InvisibleParamButton = TButtonFixture<Widgets::CGUIInvisibleParamButton>;
using ToggleSwitch = TButtonFixture<Widgets::CGUIImageParamToggleSwitch>;
using InvisibleToggleSwitch = TButtonFixture<Widgets::CGUIInvisibleParamToggleSwitch>;

TEST_F(ParamButton, EachClickStepsAndTheLastPositionWrapsOrStays)
{
    const struct
    {
        bool loop;
        // Five clicks from 0: with the loop on, the fourth wraps from 3 to 0 and the fifth gives
        // 1; with it off, the value stays at 3.
        std::vector<double> values;
    } cases[] = {{true, {1, 2, 3, 0, 1}}, {false, {1, 2, 3, 3, 3}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.loop);
        widget.SetLoop(c.loop);
        // The first pass ends at 1, so the second needs its own start at 0.
        param.object.SetValue(0);
        for (double expected : c.values)
        {
            Click();
            EXPECT_DOUBLE_EQ(Value(), expected);
        }
        EXPECT_TRUE(Balanced());
        EXPECT_FALSE(widget.GetControl().IsCapturing());
    }
}

TEST_F(ParamButton, UnlimitedOrSinglePositionParamsAreNotChangedButTheGestureRuns)
{
    const struct
    {
        unsigned int type;
        // The real param from 0 to 1 has no discrete positions, and the integer one from 0 to 0
        // has a single one. Neither offers a next position to step to.
        double max;
    } cases[] = {{eParamTypeReal, 1}, {eParamTypeInteger, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.max);
        Configure(c.type, 0, c.max, 0, 0);
        // Built after Configure, so this button meets the param with its new type and range. The
        // fixture's own widget stays connected but receives no input here.
        Widgets::CGUIImageParamButton fresh(&param.object);
        fresh.GetMouseTarget().OnLeftButtonDown(ButtonMouse(C2DPoint(3, 3)));
        fresh.GetMouseTarget().OnLeftButtonUp(ButtonMouse(C2DPoint(3, 3)));
        EXPECT_DOUBLE_EQ(Value(), 0);
        EXPECT_EQ(param.Count("begin"), 1);
        EXPECT_EQ(param.Count("end"), 1);
        EXPECT_EQ(param.Count("set 0") + param.Count("set 1"), 0);
    }
}

TEST_F(ParamButton, ReleasingOutsideNeitherStepsNorLeavesTheGestureOpen)
{
    const ButtonMouse at(C2DPoint(3, 3));
    Mouse().OnLeftButtonDown(at);
    Mouse().OnMouseLeave(at);
    EXPECT_FALSE(widget.GetControl().IsCapturing());
    Mouse().OnLeftButtonUp(at);
    EXPECT_DOUBLE_EQ(Value(), 0);
    EXPECT_TRUE(Balanced());

    Mouse().OnLeftButtonDown(at);
    Mouse().OnMouseLeave(at);
    Mouse().OnMouseEnter(at);
    // Leaving closed the second press's gesture and entering opened another. The release then
    // steps once, from 0 to 1.
    EXPECT_TRUE(widget.GetControl().IsCapturing()) << "back with the button held: a new gesture";
    Mouse().OnLeftButtonUp(at);
    EXPECT_DOUBLE_EQ(Value(), 1);
    EXPECT_TRUE(Balanced());
}

TEST_F(ParamButton, ADoubleClickIsOneMoreStep)
{
    const ButtonMouse at(C2DPoint(3, 3));
    Click();
    // The click gives 1 and the double click 2. No release follows, so the double click event has
    // to close its own gesture for the counts to balance.
    Mouse().OnLeftDoubleClick(at);
    EXPECT_DOUBLE_EQ(Value(), 2);
    EXPECT_TRUE(Balanced());
}

TEST_F(ParamButton, TheResetModifierTheRightButtonAndDReset)
{
    const struct
    {
        const char* way;
        std::function<void()> reset;
    } ways[] = {
        {"alt click", [&] { Click({kButtonAlt}); }},
        {"ctrl click with the ctrl modifier",
         [&] {
             // Switched for this case only and put back afterwards, since the plain Ctrl click at
             // the end relies on Alt being the reset modifier again.
             widget.GetUserControl().SetResetModifierKey(kButtonCtrl);
             Click({kButtonCtrl});
             widget.GetUserControl().SetResetModifierKey(kButtonAlt);
         }},
        {"right button",
         [&] {
             Mouse().OnRightButtonDown(ButtonMouse(C2DPoint(3, 3)));
             Mouse().OnRightButtonUp(ButtonMouse(C2DPoint(3, 3)));
         }},
        {"d", [&] { Keyboard().OnKeyDown(KnobTest::KnobChar('d')); }},
        {"D", [&] { Keyboard().OnKeyDown(KnobTest::KnobChar('D')); }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.way);
        // From 3 an ordinary step would lead to 0 or stay at 3, so a result of 1 can only come
        // from a reset to the default.
        param.object.SetValue(3);
        way.reset();
        EXPECT_DOUBLE_EQ(Value(), 1);
        EXPECT_TRUE(Balanced());
    }
    // The last reset left the value at 1, so an ordinary step gives 2.
    Click({kButtonCtrl});
    EXPECT_DOUBLE_EQ(Value(), 2) << "Ctrl is no reset modifier by default";
}

TEST_F(ParamButton, KeysPushOnKeyDownAndStepOnKeyUp)
{
    for (ButtonKeys::EVirtualKey key : {ButtonKeys::kEnter, ButtonKeys::kArrowUp, ButtonKeys::kPgDn})
    {
        param.object.SetValue(0);
        const ButtonKey event(key);
        EXPECT_TRUE(Keyboard().WantsKey(event));
        Keyboard().OnKeyDown(event);
        EXPECT_EQ(widget.GetPushableState().GetValue(), kButtonPushed);
        EXPECT_DOUBLE_EQ(Value(), 0);
        Keyboard().OnKeyUp(event);
        EXPECT_DOUBLE_EQ(Value(), 1);
    }
    EXPECT_TRUE(Keyboard().WantsKey(KnobTest::KnobChar('d')));
    // The capital letter is not asked for, although OnKeyDown resets on it when it is delivered,
    // as the test above shows.
    EXPECT_FALSE(Keyboard().WantsKey(KnobTest::KnobChar('D')));
    // With the keys off, Enter is delivered all the same and must leave the 1 of the last pass in
    // place.
    widget.GetUserControl().SetEnabled(false);
    Keyboard().OnKeyDown(ButtonKey(ButtonKeys::kEnter));
    Keyboard().OnKeyUp(ButtonKey(ButtonKeys::kEnter));
    EXPECT_DOUBLE_EQ(Value(), 1) << "keys off";
    EXPECT_TRUE(Balanced());
}

TEST_F(InvisibleParamButton, StepsAsTheDrawnButton)
{
    widget.SetLoop(false);
    EXPECT_FALSE(widget.GetLoop());
    for (int i = 0; i < 4; ++i)
        Click();
    // The fourth click finds the value at 3 already and, with the loop off, leaves it there.
    EXPECT_DOUBLE_EQ(Value(), 3);
}

TEST_F(ToggleSwitch, AClickLeavesPositionZeroWhateverItWas)
{
    // Starting at 3 shows that the release does not restore the earlier value: holding gives 3,
    // letting go gives 0.
    for (double before : {0.0, 3.0})
    {
        param.object.SetValue(before);
        Mouse().OnLeftButtonDown(ButtonMouse(C2DPoint(3, 3)));
        EXPECT_DOUBLE_EQ(Value(), 3);
        Mouse().OnLeftButtonUp(ButtonMouse(C2DPoint(3, 3)));
        EXPECT_DOUBLE_EQ(Value(), 0);
    }
}

TEST_F(ToggleSwitch, HoldAndReleaseOrderGesturePushedAndValue)
{
    Mouse().OnLeftButtonDown(ButtonMouse(C2DPoint(3, 3)));
    // The gesture opens before the value changes and closes after it has gone back. Hold logs
    // pushed before the value, while release logs the value first.
    EXPECT_EQ(param.log, (std::vector<std::string>{"begin", "pushed", "set 3"}));
    param.log.clear();
    Mouse().OnLeftButtonUp(ButtonMouse(C2DPoint(3, 3)));
    EXPECT_EQ(param.log, (std::vector<std::string>{"set 0", "pushed", "end"}));
}

TEST_F(InvisibleToggleSwitch, DraggingOutReleasesAndBackInHoldsInANewGesture)
{
    const ButtonMouse at(C2DPoint(3, 3));
    Mouse().OnLeftButtonDown(at);
    Mouse().OnMouseLeave(at);
    EXPECT_DOUBLE_EQ(Value(), 0);
    EXPECT_FALSE(widget.GetControl().IsCapturing());
    Mouse().OnMouseEnter(at);
    EXPECT_DOUBLE_EQ(Value(), 3);
    // One begin comes from the press, the other from entering again with the button still held.
    EXPECT_EQ(param.Count("begin"), 2);
    Mouse().OnLeftButtonUp(at);
    EXPECT_DOUBLE_EQ(Value(), 0);
    EXPECT_TRUE(Balanced());

    Keyboard().OnKeyDown(ButtonKey(ButtonKeys::kArrowLeft));
    EXPECT_DOUBLE_EQ(Value(), 3);
    Keyboard().OnKeyUp(ButtonKey(ButtonKeys::kArrowLeft));
    EXPECT_DOUBLE_EQ(Value(), 0);
    // Unlike the param button, the switch does not ask for the reset key.
    EXPECT_FALSE(Keyboard().WantsKey(KnobTest::KnobChar('d')));
}

TEST(ToggleSwitchSteps, AContinuousParamOnlyTakesItsMinimumOrItsMaximum)
{
    SysWidgetsTest::CRecordingParam param;
    // The start value 1 is neither end of the range, so 6 on holding and -2 on release show that
    // the switch goes to the ends and never back to 1.
    VantryTest::SetUpParam(param.object, eParamTypeReal, -2, 6, 1, 1);
    Widgets::CGUIImageParamToggleSwitch toggle(&param.object);
    Widgets::CGUIInvisibleParamToggleSwitch invisible(&param.object);
    EXPECT_EQ(toggle.GetControl().GetStepsCount(), 2);
    EXPECT_EQ(invisible.GetControl().GetStepsCount(), 2);
    toggle.GetUserControl().SetHeld(true);
    EXPECT_DOUBLE_EQ(param.object.GetValue(), 6);
    toggle.GetUserControl().SetHeld(false);
    EXPECT_DOUBLE_EQ(param.object.GetValue(), -2);
}

TEST(InvisibleControls, DrawNothingAndAreHitOverTheirWholeRectangle)
{
    Widgets::CGUIInvisibleParamButton paramButton;
    Widgets::CGUIInvisibleParamToggleSwitch toggle;
    Widgets::CGUIInvisibleActionButton actionButton;
    Widgets::CGUIInvisibleParamLinearSlider slider;
    for (Vantry::GUI::CLightWidget* pWidget :
         std::initializer_list<Vantry::GUI::CLightWidget*>{&paramButton, &toggle, &actionButton, &slider})
    {
        pWidget->SetSize(C2DSize(20, 10));
        const Vantry::Graphics::I2DGraphics& graphics = pWidget->GetGraphics();
        EXPECT_TRUE(graphics.IsTransparent());
        // In a 20 x 10 widget (0, 0) and (19, 9) are opposite corner pixels, as the last index is
        // the size less one.
        for (C2DPoint point : {C2DPoint(0, 0), C2DPoint(19, 9), C2DPoint(10, 5)})
            EXPECT_TRUE(graphics.HitTest(point));
    }
}

TEST(InvisibleSlider, TakesItsLengthAsPixelRangeAtEveryResize)
{
    Widgets::CGUIInvisibleParamLinearSlider slider;
    // 300 matches neither side, so only the resize that follows can bring the range to the
    // slider's length, here the height of 120.
    slider.SetPixelRange(300);
    slider.SetSize(C2DSize(50, 120));
    EXPECT_DOUBLE_EQ(slider.GetMouseControl().GetPixelRange(), 120);
    EXPECT_DOUBLE_EQ(slider.GetKeyboardControl().GetPixelRange(), 120);
    slider.SetHorizontal(true);
    slider.SetPixelRange(300);
    // The height stays at 120, so a range of 80 can only come from the width, which is the length
    // of a horizontal slider.
    slider.SetSize(C2DSize(80, 120));
    EXPECT_DOUBLE_EQ(slider.GetMouseControl().GetPixelRange(), 80);
    EXPECT_DOUBLE_EQ(slider.GetKeyboardControl().GetPixelRange(), 80);
}

} // namespace ButtonControlsTest

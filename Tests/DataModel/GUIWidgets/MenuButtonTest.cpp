// Menu buttons hosted in a window: the menu of positions through the scripted responder, the
// gesture around it, the wheel and the keys, the item cap, and a choice that destroys the button.

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/GUIWidgets/KnobTestSupport.h"
#include "DataModel/GUIWidgets/SysWidgetsTestSupport.h"
#include "GUI/DragDropTestSupport.h"
#include "GUI/LightWidgetTestSupport.h"
#include "GUI/WidgetTestSupport.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamDropDownList.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MenuButtonTest {

namespace Widgets = Vantry::DataModel::GUIWidgets;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;
using Vantry::DataModel::Objects::eParamTypeInteger;
using Vantry::DataModel::Objects::eParamTypeReal;
using MenuKey = KnobTest::CKnobKeyEvent;
using MenuMouse = DragDropTest::CTestMouseEvent;
namespace MenuKeys = Vantry::GUI::Keys;

// An image menu button (40 x 20 at (10, 30)) in a light root hosted by the window's content,
// over a recording integer param 0..3 at 2.
class MenuButton : public WidgetTest::WidgetWindowTest
{
protected:
    // The param gets its range before the button is connected to it, and the log is emptied at the
    // end so that a test sees only its own gestures.
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        AppKitTestResetModal();
        Configure(eParamTypeInteger, 3, 2);
        pButton = std::make_unique<Widgets::CGUIImageParamDropDownList>();
        pButton->GetControl().ConnectParam(&param.object);
        pButton->SetSize(C2DSize(40, 20));
        pButton->SetPosition(C2DPoint(10, 30));
        root.AddChild(pButton.get(), false, nullptr);
        adapter = std::make_unique<Vantry::GUI::CLightWidgetAdapter>(&root, false);
        ASSERT_TRUE(adapter->CreateNativeNSView(static_cast<NSView*>(content)));
        param.log.clear();
    }
    // The button is null here after the test whose menu destroys it. Otherwise it has to leave the
    // root before it is deleted.
    void TearDown() override
    {
        if (pButton)
            root.RemoveChild(pButton.get());
        pButton.reset();
        adapter.reset();
        AppKitTestResetModal();
        WidgetWindowTest::TearDown();
    }
    // Sets the range 0..max with 1 as the default, the value that "d" and the right click return
    // to. It also clears the log, so begins and ends count from the latest call.
    void Configure(unsigned int type, double max, double value)
    {
        VantryTest::SetUpParam(param.object, type, 0, max, value, 1);
        param.log.clear();
    }
    double Value() const { return param.object.GetValue(); }
    // A click on the button: the menu opens on the release.
    void Click()
    {
        const MenuMouse at(C2DPoint(5, 5));
        pButton->GetMouseTarget().OnLeftButtonDown(at);
        pButton->GetMouseTarget().OnLeftButtonUp(at);
    }
    // The items of the latest menu, or an empty list if none was shown, so a missing menu fails a
    // size check instead of reading past the records.
    std::vector<AppKitMenuItemRecord> Shown()
    {
        const std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
        return records.empty() ? std::vector<AppKitMenuItemRecord>{} : records.back().menuItems;
    }
    // Counts what was recorded since SetUp reset the modal state, not since the last click.
    size_t MenusShown() { return AppKitTestModalRecords().size(); }

    SysWidgetsTest::CRecordingParam param;
    LightWidgets::CTestLightWidget root{C2DSize(200, 100)};
    std::unique_ptr<Widgets::CGUIImageParamDropDownList> pButton;
    std::unique_ptr<Vantry::GUI::CLightWidgetAdapter> adapter;
};

TEST_F(MenuButton, ListsEveryPositionChecksTheCurrentAndSetsTheChoiceInOneGesture)
{
    std::vector<bool> running;
    // Notes the state at each change, so the order as well as the number of changes can be
    // checked.
    TestSupport::CFunctionCommand watch([&] { running.push_back(pButton->GetMenuAction().IsRunning()); });
    pButton->GetMenuAction().GetRunningChangedEvent().AddListener(&watch);
    AppKitTestScriptMenuChoice({1});
    Click();
    // The command is a local of this test, while the button lives on until TearDown; it must not
    // stay registered.
    pButton->GetMenuAction().GetRunningChangedEvent().RemoveAllListeners(&watch);

    const std::vector<AppKitMenuItemRecord> items = Shown();
    ASSERT_EQ(items.size(), 4u);
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Compares only the first character, which is enough as the positions 0 to 3 have one
        // digit each.
        EXPECT_EQ(items[i].title.substr(0, 1), std::to_string(i));
        EXPECT_EQ(items[i].state != 0, i == 2) << i;
    }
    EXPECT_DOUBLE_EQ(Value(), 1);
    // The whole log is compared: the value is set once, between one begin and one end.
    EXPECT_EQ(param.log, (std::vector<std::string>{"begin", "set 1", "end"}));
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
}

TEST_F(MenuButton, ADismissedMenuChangesNothingAndEndsTheGesture)
{
    AppKitTestScriptMenuDismissal();
    Click();
    EXPECT_EQ(MenusShown(), 1u);
    EXPECT_DOUBLE_EQ(Value(), 2);
    // Whether a dismissed menu opens a gesture at all is left open; what counts is that none stays
    // open.
    EXPECT_EQ(param.Count("begin"), param.Count("end"));
}

TEST_F(MenuButton, UnlimitedAndOverlongParamsShowNoMenu)
{
    const struct
    {
        // A continuous param, an integer one of 2147483647 positions, and one of 0..4096. The last
        // has 4097 positions, one above the largest menu.
        unsigned int type;
        double max;
    } cases[] = {{eParamTypeReal, 1}, {eParamTypeInteger, 2147483646.0}, {eParamTypeInteger, 4096.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.max);
        Configure(c.type, c.max, 0);
        Widgets::CGUIImageParamDropDownList fresh;
        fresh.GetControl().ConnectParam(&param.object);
        // The button is hosted, because without a host it would show no menu for any param and the
        // test would prove nothing.
        root.AddChild(&fresh, false, nullptr);
        fresh.GetMenuAction().Execute();
        // Removed before the local button goes out of scope, so the root is not left with a
        // deleted child.
        root.RemoveChild(&fresh);
        EXPECT_EQ(MenusShown(), 0u);
        EXPECT_FALSE(fresh.GetMenuAction().IsRunning());
    }
}

TEST_F(MenuButton, TheLargestMenuShowsAllItsItems)
{
    // 0..4095 makes 4096 positions. Together with the 4097 refused in the test above, this pins
    // the limit from both sides.
    Configure(eParamTypeInteger, 4095, 0);
    Widgets::CGUIImageParamDropDownList fresh;
    fresh.GetControl().ConnectParam(&param.object);
    root.AddChild(&fresh, false, nullptr);
    AppKitTestScriptMenuDismissal();
    fresh.GetMenuAction().Execute();
    root.RemoveChild(&fresh);
    EXPECT_EQ(Shown().size(), 4096u);
}

TEST_F(MenuButton, ASinglePositionIsOneCheckedItemStandingForPositionZero)
{
    // A range from 0 to 0: the position count is 1 and the span is 0, so code that divides by the
    // span has to treat it apart.
    Configure(eParamTypeInteger, 0, 0);
    Widgets::CGUIImageParamDropDownList fresh;
    fresh.GetControl().ConnectParam(&param.object);
    root.AddChild(&fresh, false, nullptr);
    AppKitTestScriptMenuChoice({0});
    fresh.GetMenuAction().Execute();
    root.RemoveChild(&fresh);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].state, 0);
    EXPECT_DOUBLE_EQ(Value(), 0);

    // Neither a zero delta nor a real step can move the value, as there is no other position to go
    // to.
    fresh.GetMouseListener().OnMouseWheel(KnobTest::CKnobWheelEvent(0));
    fresh.GetMouseListener().OnMouseWheel(KnobTest::CKnobWheelEvent(2));
    EXPECT_DOUBLE_EQ(Value(), 0);
}

TEST_F(MenuButton, AButtonWithoutAHostDoesNothing)
{
    Widgets::CGUIInvisibleParamDropDownList loose;
    loose.GetControl().ConnectParam(&param.object);
    // Not added to the root, so it has no host. The empty log shows that Execute gives up before
    // it begins a gesture.
    loose.GetMenuAction().Execute();
    EXPECT_EQ(MenusShown(), 0u);
    EXPECT_TRUE(param.log.empty());
}

TEST_F(MenuButton, TheWheelStepsPositionsAndLeavesAContinuousParam)
{
    Vantry::GUI::IMouseTarget& mouse = pButton->GetMouseListener();
    mouse.OnMouseWheel(KnobTest::CKnobWheelEvent(1));
    EXPECT_DOUBLE_EQ(Value(), 3);
    // The value is at its maximum of 3 here. With the wheel reversed, the same delta of 1 steps
    // down to 2.
    pButton->GetDropDownControl().SetReverseMouseWheel(true);
    mouse.OnMouseWheel(KnobTest::CKnobWheelEvent(1));
    EXPECT_DOUBLE_EQ(Value(), 2);
    mouse.OnMouseWheel(KnobTest::CKnobWheelEvent(0));
    EXPECT_DOUBLE_EQ(Value(), 2);

    // Switches the shared param to a continuous range and clears the log, so the counts below
    // cover only the wheel event that follows.
    Configure(eParamTypeReal, 1, 0.25);
    Widgets::CGUIImageParamDropDownList continuous;
    continuous.GetControl().ConnectParam(&param.object);
    continuous.GetMouseListener().OnMouseWheel(KnobTest::CKnobWheelEvent(3));
    EXPECT_DOUBLE_EQ(Value(), 0.25);
    // The value is left alone, but a gesture is still opened and closed around the attempt.
    EXPECT_EQ(param.Count("begin"), 1);
    EXPECT_EQ(param.log.back(), "end");
    EXPECT_EQ(MenusShown(), 0u);
}

TEST_F(MenuButton, KeysStepOneRawStepHoldingTheGestureUntilKeyUp)
{
    Vantry::GUI::IKeyboardTarget& keyboard = pButton->GetKeyboardListener();
    // The down arrow moves to the next position, from 2 to 3, as a list does. The gesture stays
    // open until the key is released, so repeated presses of a held key can share it.
    const MenuKey down(MenuKeys::kArrowDown);
    keyboard.OnKeyDown(down);
    EXPECT_DOUBLE_EQ(Value(), 3);
    EXPECT_TRUE(pButton->GetControl().IsCapturing());
    keyboard.OnKeyUp(down);
    EXPECT_FALSE(pButton->GetControl().IsCapturing());

    const MenuKey plus = KnobTest::KnobChar('+');
    const MenuKey minus = KnobTest::KnobChar('-');
    keyboard.OnKeyDown(minus);
    keyboard.OnKeyUp(minus);
    EXPECT_DOUBLE_EQ(Value(), 2);
    // Reversing separates the two kinds of keys: "+" still adds to the raw value, 2 to 3, while
    // the down arrow goes to the next position, which is now the lower value, 3 to 2.
    pButton->GetControl().SetReverse(true);
    keyboard.OnKeyDown(plus);
    keyboard.OnKeyUp(plus);
    EXPECT_DOUBLE_EQ(Value(), 3) << "\"+\" raises the value in a reversed range as well";
    keyboard.OnKeyDown(down);
    keyboard.OnKeyUp(down);
    EXPECT_DOUBLE_EQ(Value(), 2) << "the arrows follow the positions";
    for (int character : {'+', '-', 'd', 'D'})
        EXPECT_TRUE(keyboard.WantsKey(KnobTest::KnobChar(character)));
    // No key-up follows, and the counts below still match, so the reset closes its gesture by
    // itself, unlike the steps.
    keyboard.OnKeyDown(KnobTest::KnobChar('d'));
    EXPECT_DOUBLE_EQ(Value(), 1) << "the default";
    EXPECT_EQ(param.Count("begin"), param.Count("end"));
    EXPECT_EQ(MenusShown(), 0u);
}

TEST_F(MenuButton, TheRightClickResetsToTheDefault)
{
    // Starts at 2, so the 1 can only come from the default set in Configure.
    pButton->GetMouseListener().OnRightClick(MenuMouse(C2DPoint(5, 5)));
    EXPECT_DOUBLE_EQ(Value(), 1);
    EXPECT_EQ(param.log, (std::vector<std::string>{"begin", "set 1", "end"}));
}

TEST_F(MenuButton, AChoiceThatDestroysTheButtonLeavesItUntouched)
{
    AppKitModalEntry entry;
    entry.kind = AppKitModalKind::Menu;
    entry.choice = {1};
    // Runs as part of the scripted menu, while the button's release handler is still on the stack.
    // The button is therefore gone by the time the choice of item 1 comes back.
    entry.action = [this] {
        root.RemoveChild(pButton.get());
        pButton.reset();
    };
    AppKitTestScript(entry);
    // Fetched up front, because pButton turns null during the release. Neither the pointer nor the
    // listener may be used after that call.
    Widgets::CGUIImageParamDropDownList* pRaw = pButton.get();
    Vantry::GUI::IMouseTarget& mouse = pRaw->GetMouseListener();
    pRaw->GetMouseTarget().OnMouseEnter(MenuMouse(C2DPoint(5, 5)));
    mouse.OnLeftButtonDown(MenuMouse(C2DPoint(5, 5)));
    // The button is deleted inside this call, so on the way back the handler must not touch any of
    // its members.
    mouse.OnLeftButtonUp(MenuMouse(C2DPoint(5, 5)));
    // Shows that the scripted action did run; otherwise the unchanged value below would mean
    // little.
    EXPECT_EQ(pButton, nullptr);
    EXPECT_EQ(MenusShown(), 1u);
    EXPECT_DOUBLE_EQ(Value(), 2) << "the choice reached no one";
}

} // namespace MenuButtonTest

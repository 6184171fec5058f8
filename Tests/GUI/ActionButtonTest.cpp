// The push button bound to an action: name, enabled state and clicks follow the action.

#include "WidgetTestSupport.h"

#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/GUI/Widgets/CGUISysActionButton.h"

using namespace Vantry::GUI;
using namespace WidgetTest;
using Vantry::DataModel::Objects::CAction;

namespace {

// Hosts each button in a native view of its own, so a test can compare the widget's answers with
// what the Cocoa control reports.
class ActionButtonTest : public WidgetWindowTest
{
protected:
    void SetUp() override
    {
        // The base setup goes first, since the host view is then created inside content, which
        // this class does not declare itself.
        WidgetWindowTest::SetUp();
        host.SetSize(Vantry::Core::C2DSize(200, 100));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // a host view.
        ASSERT_TRUE(host.CreateNativeNSView(static_cast<NSView*>(content)));
    }
    bool Create(CWidget& widget) { return widget.CreateIn(static_cast<IWidget*>(&host)); }
    // Asks the native control rather than the widget. The UTF-8 characters are copied into the
    // returned string, so the result does not depend on the lifetime of the NSString.
    static std::string Title(IWidget& widget)
    {
        return Msg<const char*>(Msg<id>(widget.GetNativeHandle(), "title"), "UTF8String");
    }
    static void ClickOn(IWidget& widget) { EventTest::Click(widget.GetNativeHandle(), CGPointMake(5, 5)); }

    CTestWidget host;
};

} // namespace

TEST_F(ActionButtonTest, TheButtonShowsTheActionAndRunsItWhenClicked)
{
    CFunctionCommand command;
    CAction action(&command, false);
    action.GetDescription().SetName("Save");
    CGUISysActionButton button(&action);
    // Text and enabled state are checked before the native button exists; the title after creation
    // must then agree with them.
    EXPECT_STREQ(button.GetText(), "Save");
    EXPECT_TRUE(button.IsEnabled());
    ASSERT_TRUE(Create(button));
    EXPECT_EQ(Title(button), "Save");
    CCounter clicks(button.GetClickEvent());
    ClickOn(button);
    EXPECT_EQ(command.GetRuns(), 1);
    EXPECT_EQ(clicks.Count(), 1);
    // Nothing is called on the button here, so the new native title can come only from the button
    // following the action's description.
    action.GetDescription().SetName("Save As");
    EXPECT_EQ(Title(button), "Save As");
}

TEST_F(ActionButtonTest, ADisabledActionDisablesTheButtonAndRunsNothing)
{
    CFunctionCommand command;
    CAction action(&command, false);
    action.SetEnabled(false);
    CGUISysActionButton button(&action);
    ASSERT_TRUE(Create(button));
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_FALSE(Msg<BOOL>(button.GetNativeHandle(), "isEnabled"));
    // The native click and the direct OnClicked call are both tried, so the run count of 0 does
    // not rest on the disabled Cocoa control alone.
    ClickOn(button);
    button.OnClicked();
    EXPECT_EQ(command.GetRuns(), 0);
    action.SetEnabled(true);
    EXPECT_TRUE(button.IsEnabled());
    button.PerformClick();
    EXPECT_EQ(command.GetRuns(), 1);
}

TEST_F(ActionButtonTest, WithoutActionTheButtonIsDisabledAndFollowsOneConnectedLater)
{
    CGUISysActionButton button(nullptr);
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_STREQ(button.GetText(), "");
    button.OnClicked(); // nothing to run
    // Declared after the button and so destroyed before it; the button is disconnected by then.
    CAction commandless;
    commandless.GetDescription().SetName("Nothing");
    button.GetActionControl().ConnectAction(&commandless);
    EXPECT_TRUE(button.IsEnabled());
    EXPECT_STREQ(button.GetText(), "Nothing");
    button.OnClicked(); // an action without command runs nothing
    EXPECT_FALSE(commandless.IsRunning());
    // Disconnected, the button is disabled at once and follows the action no more.
    button.GetActionControl().Disconnect();
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_FALSE(Msg<BOOL>(button.GetNativeHandle(), "isEnabled"));
    // Switching off and on again ends with an enabled action, so a button that still followed it
    // would be enabled here.
    commandless.SetEnabled(false);
    commandless.SetEnabled(true);
    EXPECT_FALSE(button.IsEnabled());
}

/*
 * Exercises NSButton and its cell through real event injection and direct messages: stored values,
 * clicks, state changes by button type and the window's default button. The fixture wires one
 * button to a target whose calls end up in a shared list of received actions, so a test performs
 * an input and then inspects that list along with the button's state. The list keeps growing
 * within a test, so later counts include earlier clicks unless it is cleared.
 */
#include "ControlTestSupport.h"

using namespace ControlTest;

namespace {

class NSButtonTest : public ControlTestBase
{
protected:
    void SetUp() override
    {
        ControlTestBase::SetUp();
        target = NewTarget("t");
        button = Add("NSButton", CGRectMake(10, 10, 80, 25));
        // A control does not retain its target, so the fixture keeps its own reference until
        // TearDown.
        Msg(button, "setTarget:", target);
        Msg(button, "setAction:", sel_registerName("act:"));
    }
    void TearDown() override
    {
        Msg(target, "release");
        ControlTestBase::TearDown();
    }

    id target = nullptr;
    id button = nullptr;
};

TEST_F(NSButtonTest, KeepsItsValuesInItsCell)
{
    id cell = Msg<id>(button, "cell");
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(Msg<BOOL>(cell, "isKindOfClass:", ClassObject("NSButtonCell")));
    EXPECT_EQ(Msg<id>(cell, "controlView"), button);
    EXPECT_EQ(Text(Msg<id>(button, "title")), "Button");
    Msg(button, "setTitle:", Str("Ok"));
    // The title was set on the button and is read from the cell, which shows that both share one
    // value.
    EXPECT_EQ(Text(Msg<id>(cell, "title")), "Ok");
    EXPECT_EQ(Msg<id>(button, "target"), target);
    EXPECT_EQ(Msg<SEL>(button, "action"), sel_registerName("act:"));
    EXPECT_TRUE(Msg<BOOL>(button, "isEnabled"));
    Msg(button, "setBezelStyle:", NSUInteger(2));
    EXPECT_EQ(Msg<NSUInteger>(button, "bezelStyle"), 2u);
    // CTFont is toll-free bridged to NSFont, so the new font can be passed as an object once the
    // const is cast away. The test owns it and releases it after the button has taken it.
    id font = reinterpret_cast<id>(const_cast<__CTFont*>(CTFontCreateWithName(nullptr, 20, nullptr)));
    Msg(button, "setFont:", font);
    EXPECT_EQ(Msg<id>(button, "font"), font);
    CFRelease(font);
    Msg(button, "setFont:", static_cast<id>(nullptr));
    EXPECT_NE(Msg<id>(button, "font"), nullptr) << "the system font";
}

TEST_F(NSButtonTest, ClickThroughEventsSendsTheActionOnceWithTheButtonAsSender)
{
    // The button spans x 10 to 90 and y 10 to 35, so press and release are at different points but
    // both inside.
    Click(window, CGPointMake(20, 20), CGPointMake(30, 22));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "t");
    EXPECT_EQ(received[0].action, "act:");
    EXPECT_EQ(received[0].sender, button);
    EXPECT_EQ(Msg<NSInteger>(button, "state"), 0) << "a momentary button keeps its state";
}

TEST_F(NSButtonTest, PerformClickSendsTheAction)
{
    Msg(button, "performClick:", static_cast<id>(nullptr));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].sender, button);
}

TEST_F(NSButtonTest, PressReleasedOutsideSendsNothing)
{
    // The release at (200, 150) lies outside the button, which cancels the click.
    Click(window, CGPointMake(20, 20), CGPointMake(200, 150));
    EXPECT_TRUE(received.empty());
}

TEST_F(NSButtonTest, DisabledButtonIgnoresClicks)
{
    Msg(button, "setEnabled:", NO);
    EXPECT_FALSE(Msg<BOOL>(Msg<id>(button, "cell"), "isEnabled"));
    Click(window, CGPointMake(20, 20), CGPointMake(20, 20));
    // The programmatic click is held back by the disabled state just like the mouse click.
    Msg(button, "performClick:", static_cast<id>(nullptr));
    EXPECT_TRUE(received.empty());
}

TEST_F(NSButtonTest, ClickMovesTheStateOnByType)
{
    struct Case
    {
        NSUInteger type;
        bool mixed;
        std::vector<NSInteger> states; // after each click, from off: on, off, mixed, on, ...
    };
    // States are 0 for off, 1 for on and -1 for mixed. A switch that allows mixed steps from 0 to
    // -1, 1, 0 and -1 again; without it the state alternates between 1 and 0. A radio button stays
    // on at the second click, and a momentary one stays off.
    const Case cases[] = {
        {NSButtonTypeMomentaryLight, false, {0, 0}},
        {NSButtonTypePushOnPushOff, false, {1, 0, 1}},
        {NSButtonTypeSwitch, false, {1, 0, 1}},
        {NSButtonTypeSwitch, true, {-1, 1, 0, -1}},
        {NSButtonTypeRadio, false, {1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " mixed " << c.mixed);
        Msg(button, "setButtonType:", c.type);
        Msg(button, "setAllowsMixedState:", c.mixed ? YES : NO);
        // The cases share one button, so each starts from off and with an empty list.
        Msg(button, "setState:", NSInteger(0));
        received.clear();
        for (NSInteger expected : c.states)
        {
            Click(window, CGPointMake(20, 20), CGPointMake(20, 20));
            EXPECT_EQ(Msg<NSInteger>(button, "state"), expected);
        }
        // The action is sent on every click, even when the state stays as it was.
        EXPECT_EQ(received.size(), c.states.size());
    }
}

TEST_F(NSButtonTest, StateAndObjectValue)
{
    Msg(button, "setButtonType:", NSUInteger(NSButtonTypeSwitch));
    Msg(button, "setState:", NSInteger(-1));
    EXPECT_EQ(Msg<NSInteger>(button, "state"), 1) << "mixed is not allowed: on";
    Msg(button, "setAllowsMixedState:", YES);
    Msg(button, "setState:", NSInteger(-1));
    EXPECT_EQ(Msg<NSInteger>(button, "state"), -1);
    Msg(button, "setAllowsMixedState:", NO);
    // Disallowing mixed also converts a state already stored: -1 becomes 1.
    EXPECT_EQ(Msg<NSInteger>(button, "state"), 1);
    Msg(button, "setObjectValue:", Number(0));
    EXPECT_EQ(Msg<NSInteger>(button, "state"), 0);
    EXPECT_EQ(Msg<NSInteger>(Msg<id>(button, "objectValue"), "integerValue"), 0);
    EXPECT_TRUE(received.empty()) << "setting the state sends nothing";
}

TEST_F(NSButtonTest, ReturnInTheWindowPerformsTheDefaultButton)
{
    id cell = Msg<id>(button, "cell");
    Msg(window, "setDefaultButtonCell:", cell);
    EXPECT_EQ(Msg<id>(window, "defaultButtonCell"), cell);
    // No click is involved: the window passes Return on to the button whose cell was set as
    // default.
    NSEventTestInjectKey(NSEventTypeKeyDown, "\r", nullptr, 36, 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].sender, button);

    NSEventTestInjectKey(NSEventTypeKeyDown, "a", nullptr, 0, 0);
    EXPECT_EQ(received.size(), 1u) << "other keys do not click";
    Msg(button, "setEnabled:", NO);
    NSEventTestInjectKey(NSEventTypeKeyDown, "\r", nullptr, 36, 0);
    EXPECT_EQ(received.size(), 1u) << "a disabled default button does nothing";
    Msg(window, "setDefaultButtonCell:", static_cast<id>(nullptr));
    EXPECT_EQ(Msg<id>(window, "defaultButtonCell"), nullptr);
}

TEST_F(NSButtonTest, DefaultButtonCellOutlivingItsButtonClicksNothing)
{
    // This button is never put into a window, so the test holds its only reference. Releasing it
    // destroys the button while the window still keeps its cell.
    id other = NewControl("NSButton", CGRectMake(0, 0, 10, 10));
    Msg(other, "setTarget:", target);
    Msg(other, "setAction:", sel_registerName("act:"));
    Msg(window, "setDefaultButtonCell:", Msg<id>(other, "cell"));
    Msg(other, "release");
    // The cell's link back to its button has to be cleared when the button goes; otherwise the
    // Return key below would act on a destroyed object.
    EXPECT_EQ(Msg<id>(Msg<id>(window, "defaultButtonCell"), "controlView"), nullptr);
    NSEventTestInjectKey(NSEventTypeKeyDown, "\r", nullptr, 36, 0);
    EXPECT_TRUE(received.empty());
}

} // namespace

namespace {

// Points to the running test's local list, since the method below is a plain function; null means
// nothing is recorded.
std::vector<std::string>* s_passed = nullptr;

void PassMouse(id self, SEL sel, id event)
{
    if (s_passed)
        s_passed->push_back(sel_getName(sel));
    // Passes the same selector on to the superclass, where the button's own click handling takes
    // over. Giving the object's own class is right only for direct instances of the class this
    // method was added to.
    AppKitTest::MsgSuper(self, object_getClass(self), sel_getName(sel), event);
}

// A run-time subclass that sees the mouse messages first and passes them to the button.
TEST_F(NSButtonTest, SubclassPassingMouseMessagesOnStillClicks)
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSButton"), "ButtonTestPassingButton", 0);
        // One function serves both messages because it takes the name from the selector it was
        // called with.
        for (const char* name : {"mouseDown:", "mouseUp:"})
            class_addMethod(c, sel_registerName(name), reinterpret_cast<IMP>(PassMouse), "v@:@");
        objc_registerClassPair(c);
        return c;
    }();
    std::vector<std::string> passed;
    s_passed = &passed;
    id sub = Msg<id>(Msg<id>(reinterpret_cast<id>(cls), "alloc"), "initWithFrame:", CGRectMake(150, 10, 80, 25));
    Msg(content, "addSubview:", sub);
    Msg(sub, "release");
    Msg(sub, "setTarget:", target);
    // A different action from the fixture's button, so the received entry can only come from this
    // one.
    Msg(sub, "setAction:", sel_registerName("other:"));
    Click(window, CGPointMake(160, 20), CGPointMake(160, 20));
    // Cleared before the checks, since a failing ASSERT returns early and would leave the pointer
    // aimed at a dead local.
    s_passed = nullptr;
    EXPECT_EQ(passed, (std::vector<std::string>{"mouseDown:", "mouseUp:"}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].action, "other:");
    EXPECT_EQ(received[0].sender, sub);
}

} // namespace

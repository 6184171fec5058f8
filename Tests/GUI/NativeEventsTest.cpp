// Native events (intercepted messages passed on to a superclass or another object), the
// framework events over them and the key mapping.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EventTestSupport.h"
#include "Vantry/GUI/COSXGUIEvents.h"
#include "Vantry/GUI/Conversions.h"

using namespace Vantry::GUI;
using namespace Vantry::GUI::Private;
using namespace GUIEventTest;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DRectangle;
using Vantry::Core::C2DSize;

namespace {

using Strings = std::vector<std::string>;

SEL Sel(const char* name)
{
    return sel_registerName(name);
}

// UTF-8 of one BMP code unit.
std::string Utf8(char16_t unit)
{
    // A unit below 0x80 stays one byte; 0xE9 becomes C3 A9 and 0xF728 becomes EF 9C A8. The unit
    // must not be half of a surrogate pair, which has no UTF-8 form of its own.
    std::string text;
    if (unit < 0x80)
        text += char(unit);
    else if (unit < 0x800)
    {
        text += char(0xC0 | (unit >> 6));
        text += char(0x80 | (unit & 0x3F));
    }
    else
    {
        text += char(0xE0 | (unit >> 12));
        text += char(0x80 | ((unit >> 6) & 0x3F));
        text += char(0x80 | (unit & 0x3F));
    }
    return text;
}

class NativeEventsTest : public EventWindowTest
{
};

// Each row goes two ways, through the plain function and through a COSXKeyEvent over the same
// event, and both have to agree. The expected keys are plain numbers and not Keys constants, so
// renumbering the constants fails here.
TEST_F(NativeEventsTest, KeyCodesOfKeyDowns)
{
    const NSUInteger fn = NSEventModifierFlagFunction;
    struct Case
    {
        std::string characters;
        NSUInteger modifiers;
        int key;
    };
    // The Function modifier decides between 16 and 17 for both 0x7F and 0xF728. The units tested
    // from 0xF704 to 0xF717 give 18 plus the distance from 0xF704: 0xF70D is 9 further on, hence
    // 27, and 0xF717 is 19 further on, hence 37. 0xF718 lies past that run and gives 0, like "a".
    const Case cases[] = {
        {"\x03", 0, 1},         {"\r", 0, 1},           {"\t", 0, 3},           {"\x1b", 0, 4},
        {" ", 0, 2},            {"\x7f", 0, 17},        {"\x7f", fn, 16},       {Utf8(0xF728), 0, 17},
        {Utf8(0xF728), fn, 16}, {Utf8(0xF700), fn, 9},  {Utf8(0xF701), fn, 10}, {Utf8(0xF702), fn, 11},
        {Utf8(0xF703), fn, 12}, {Utf8(0xF704), fn, 18}, {Utf8(0xF70D), fn, 27}, {Utf8(0xF717), fn, 37},
        {Utf8(0xF718), fn, 0},  {Utf8(0xF726), fn, 0},  {Utf8(0xF727), fn, 15}, {Utf8(0xF729), fn, 0},
        {Utf8(0xF72B), fn, 0},  {Utf8(0xF72C), fn, 13}, {Utf8(0xF72D), fn, 14}, {Utf8(0xF72E), fn, 0},
        {Utf8(0xF734), fn, 0},  {Utf8(0xF735), fn, 6},  {Utf8(0xF736), fn, 38}, {Utf8(0xF73B), fn, 38},
        {Utf8(0xF73C), fn, 0},  {Utf8(0xF73E), fn, 0},  {Utf8(0xF73F), fn, 38}, {Utf8(0xF740), fn, 38},
        {Utf8(0xF747), fn, 38}, {Utf8(0xF748), fn, 0},  {"a", 0, 0},            {Utf8(0xE9), 0, 0},
        {"", 0, 38},            {"ab", 0, 38},
    };
    for (const Case& c : cases)
    {
        NSEvent* event = KeyDown(c.characters.c_str(), c.modifiers);
        ASSERT_NE(event, nullptr);
        // For the empty string, characters[0] is the terminating null, which std::string allows
        // reading. The cast to unsigned char makes a lead byte such as 0xEF print as 239 and not
        // as a negative number.
        EXPECT_EQ(NativeEventToVirtualKey(event), c.key) << "characters of " << c.characters.size() << " bytes, "
                                                         << int(static_cast<unsigned char>(c.characters[0]));
        COSXNativeNSEvent native(view, Sel("keyDown:"), event);
        COSXKeyEvent key(native);
        EXPECT_EQ(key.GetKey(), c.key);
        EXPECT_EQ(key.GetRepeatCount(), 1);
    }
}

TEST_F(NativeEventsTest, KeyCodeComesFromTheCharactersIgnoringModifiers)
{
    // Option turns "e" into a dead key: no characters, but the key itself is known.
    NSEvent* event = KeyDown("", NSEventModifierFlagOption, "e");
    // The key is found from the third argument of KeyDown, "e", while GetCharacter() below goes by
    // the empty characters and so answers -1.
    EXPECT_EQ(NativeEventToVirtualKey(event), Keys::kCharacter);
    COSXNativeNSEvent native(view, Sel("keyDown:"), event);
    COSXKeyEvent key(native);
    EXPECT_EQ(key.GetCharacter(), -1);
    EXPECT_TRUE(key.IsModifierKeyDown(0));
}

TEST_F(NativeEventsTest, CharacterIsTheOneCodeUnitOrNone)
{
    struct Case
    {
        std::string characters;
        int character;
    };
    // What counts is UTF-16 units, not bytes: 0xE9 takes two bytes here and is still one
    // character. -1 means none, for empty text as well as for more than one unit. A function key's
    // unit, such as 0xF703, is a character too.
    const Case cases[] = {{"a", 'a'}, {Utf8(0xE9), 0xE9}, {Utf8(0xF703), 0xF703}, {"", -1}, {"ab", -1},
                          {"\xF0\x9F\x98\x80", -1}}; // a pair of surrogates is two units
    for (const Case& c : cases)
    {
        COSXNativeNSEvent native(view, Sel("keyDown:"), KeyDown(c.characters.c_str()));
        COSXKeyEvent key(native);
        EXPECT_EQ(key.GetCharacter(), c.character) << c.characters;
    }
}

TEST_F(NativeEventsTest, KeyUpsMapLikeKeyDowns)
{
    NSEventTestInjectKey(NSEventTypeKeyUp, "\t", nullptr, 48, 0);
    EXPECT_EQ(NativeEventToVirtualKey(static_cast<NSEvent*>(LastEvent())), Keys::kTab);
}

TEST_F(NativeEventsTest, ModifierChangesReportTheFirstModifierHeld)
{
    struct Case
    {
        NSUInteger flags;
        int key;
    };
    // The first three rows each hold two neighbours in the order Option, Shift, Control, Command,
    // so together they pin the whole order. Caps Lock alone is not reported as a modifier and
    // gives the same 38 as no flags at all.
    const Case cases[] = {
        {NSEventModifierFlagOption | NSEventModifierFlagShift, 6},
        {NSEventModifierFlagShift | NSEventModifierFlagControl, 5},
        {NSEventModifierFlagControl | NSEventModifierFlagCommand, 8},
        {NSEventModifierFlagCommand, 7},
        {NSEventModifierFlagCapsLock, 38},
        {0, 38},
    };
    for (const Case& c : cases)
    {
        NSEvent* event = Modifiers(c.flags);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(NativeEventToVirtualKey(event), c.key) << c.flags;
    }
    // Other event types and no event at all.
    EXPECT_EQ(NativeEventToVirtualKey(Mouse(NSEventTypeLeftMouseDown, CGPointMake(5, 5))), Keys::kUnknown);
    EXPECT_EQ(NativeEventToVirtualKey(nullptr), Keys::kUnknown);
}

TEST_F(NativeEventsTest, ModifierKindsTestTheirFlags)
{
    // The two events split the four kinds between them: 0 is Option and 3 is Control, 1 is Shift
    // and 2 is Command. A kind outside 0 to 3 and a missing event are answered with false.
    NSEvent* event = Modifiers(NSEventModifierFlagOption | NSEventModifierFlagControl);
    EXPECT_TRUE(IsEventModifierDown(0, event));
    EXPECT_FALSE(IsEventModifierDown(1, event));
    EXPECT_FALSE(IsEventModifierDown(2, event));
    EXPECT_TRUE(IsEventModifierDown(3, event));
    EXPECT_FALSE(IsEventModifierDown(4, event));
    EXPECT_FALSE(IsEventModifierDown(-1, event));
    EXPECT_FALSE(IsEventModifierDown(0, nullptr));
    event = Modifiers(NSEventModifierFlagShift | NSEventModifierFlagCommand);
    EXPECT_TRUE(IsEventModifierDown(1, event));
    EXPECT_TRUE(IsEventModifierDown(2, event));
}

TEST_F(NativeEventsTest, ControlCharactersAlsoArriveAsText)
{
    struct Case
    {
        std::string characters;
        bool translated;
        int character; // of the substitute event
    };
    // The substitute for both "\r" and 0x03 is 10, and for 0x7F it is 8, while Tab and Escape keep
    // their own codes. Where nothing is translated, the substitute event still holds the character
    // of the key press, or -1 for empty text.
    const Case cases[] = {
        {"\x7f", true, 8}, {"\r", true, 10}, {"\x03", true, 10}, {"\t", true, 9}, {"\x1b", true, 27},
        {"a", false, 'a'}, {" ", false, ' '},
        // Function keys share low bytes with control characters: right arrow (3), F6 (9), F10 (13).
        {Utf8(0xF703), false, 0xF703}, {Utf8(0xF709), false, 0xF709}, {Utf8(0xF70D), false, 0xF70D},
        {"", false, -1},
    };
    for (const Case& c : cases)
    {
        COSXNativeNSEvent native(view, Sel("keyDown:"), KeyDown(c.characters.c_str()));
        COSXKeyEvent key(native);
        COSXDummyCharKeyEvent out(native);
        EXPECT_EQ(TranslateControlCharacter(key, out), c.translated) << int(c.characters[0]);
        EXPECT_EQ(out.GetCharacter(), c.character) << int(c.characters[0]);
        if (c.translated)
        {
            EXPECT_EQ(out.GetKey(), Keys::kCharacter);
        }
    }
}

TEST_F(NativeEventsTest, SubstituteCharacterEventIsACharacterKeyWhenItHasOne)
{
    // Two characters count as none, so the event starts as an unknown key. Setting a character
    // changes the answers of both GetKey() and GetCharacter().
    COSXNativeNSEvent native(view, Sel("keyDown:"), KeyDown("ab"));
    COSXDummyCharKeyEvent out(native);
    EXPECT_EQ(out.GetKey(), Keys::kUnknown);
    EXPECT_EQ(out.GetCharacter(), -1);
    out.SetSubstituteCharacter(10);
    EXPECT_EQ(out.GetKey(), Keys::kCharacter);
    EXPECT_EQ(out.GetCharacter(), 10);
    EXPECT_EQ(out.GetRepeatCount(), 1);
    EXPECT_EQ(out.GetNativeEvent().GetReceiver(), nullptr) << "it passes nothing on";
}

TEST_F(NativeEventsTest, WheelDeltasRoundAwayFromZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        NSUInteger modifiers;
        double deltaX, deltaY;
        bool precise;
        int delta;
    };
    // A fraction counts as a full step: 0.2 gives 1 and -0.1 gives -1, so a slow scroll is not
    // lost to truncation. The vertical delta is used unless Shift is held, the deltas are not
    // precise and the horizontal one is neither zero nor NaN; then -0.4 across gives -1. 1e300 is
    // held at the largest int, since converting it directly is undefined in C++.
    const Case cases[] = {
        {0, 0, 0.2, false, 1},
        {0, 0, -0.1, false, -1},
        {0, 0, 0, false, 0},
        {0, 0, 2.5, true, 3},
        {0, 5, -2.0, false, -2},
        {NSEventModifierFlagShift, -0.4, 0, false, -1},
        {NSEventModifierFlagShift, -0.4, 0.3, true, 1},  // precise deltas: Shift ignored
        {NSEventModifierFlagShift, 0, 0.3, false, 1},    // no horizontal delta
        {NSEventModifierFlagShift, nan, 2.5, false, 3},  // NaN counts as zero
        {0, 0, nan, false, 0},
        {0, 0, 1e300, false, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases)
    {
        // The modifiers go in first so that the scroll event made next carries them; both the
        // choice of delta and the IsModifierKeyDown() check depend on it.
        NSEventTestInjectModifiers(c.modifiers);
        NSEvent* event = Scroll(c.deltaX, c.deltaY, c.precise);
        ASSERT_NE(event, nullptr);
        COSXNativeNSEvent native(view, Sel("scrollWheel:"), event);
        COSXMouseWheelEvent wheel(native);
        EXPECT_EQ(wheel.GetDelta(), c.delta) << c.deltaX << " " << c.deltaY;
        EXPECT_EQ(wheel.IsModifierKeyDown(1), c.modifiers != 0);
    }
    COSXNativeNSEvent none(view, Sel("scrollWheel:"), nil);
    EXPECT_EQ(COSXMouseWheelEvent(none).GetDelta(), 0);
}

TEST_F(NativeEventsTest, MousePositionIsInTheReceiversTopLeftCoordinates)
{
    NSEvent* event = Mouse(NSEventTypeLeftMouseDown, CGPointMake(10, 10));
    COSXNativeNSEvent native(view, Sel("mouseDown:"), event);
    COSXMouseEvent mouse(native, true, false, false);
    // AppKit's y counts up from the bottom, the framework's down from the top, measured against
    // the last row: 199 - 10 = 189.
    EXPECT_EQ(mouse.GetPosition(), C2DPoint(10, 189));
    // The queries number the buttons left 0, right 1, middle 2, which is not the order of the
    // constructor's flags. Numbers outside that range are answered with false.
    EXPECT_TRUE(mouse.IsButtonDown(0));
    EXPECT_FALSE(mouse.IsButtonDown(1));
    EXPECT_FALSE(mouse.IsButtonDown(2));
    EXPECT_FALSE(mouse.IsButtonDown(3));
    EXPECT_FALSE(mouse.IsButtonDown(-1));
    EXPECT_TRUE(mouse.IsAnyButtonDown());
    EXPECT_FALSE(mouse.IsModifierKeyDown(1));

    // The constructor takes (left, middle, right).
    COSXMouseEvent right(native, false, false, true);
    EXPECT_FALSE(right.IsButtonDown(0));
    EXPECT_TRUE(right.IsButtonDown(1));
    COSXMouseEvent middle(native, false, true, false);
    EXPECT_TRUE(middle.IsButtonDown(2));
    EXPECT_FALSE(middle.IsButtonDown(1));
    COSXMouseEvent none(native, false, false, false);
    EXPECT_FALSE(none.IsAnyButtonDown());

    // A receiver that is not a view.
    id object = NewObject(objc_getClass("NSObject"));
    COSXNativeNSEvent foreign(object, Sel("mouseDown:"), event);
    EXPECT_EQ(COSXMouseEvent(foreign, true, false, false).GetPosition(), C2DPoint(0, 0));
    Msg(object, "release");
}

TEST_F(NativeEventsTest, MouseEventWithoutNSEventAnswersNeutralValues)
{
    id object = NewObject(objc_getClass("NSObject"));
    COSXNativeNSEvent native(view, Sel("mouseDown:"), object);
    EXPECT_EQ(native.GetNSEvent(), nullptr) << "an argument that is not an event is not kept";
    // The flags say that all three buttons are down, but without an NSEvent the button queries
    // answer false all the same.
    COSXMouseEvent mouse(native, true, true, true);
    EXPECT_EQ(mouse.GetPosition(), C2DPoint(0, 0));
    EXPECT_FALSE(mouse.IsButtonDown(0));
    EXPECT_FALSE(mouse.IsAnyButtonDown());
    EXPECT_FALSE(mouse.IsModifierKeyDown(0));
    COSXKeyEvent key(native);
    EXPECT_EQ(key.GetKey(), Keys::kUnknown);
    EXPECT_EQ(key.GetCharacter(), -1);
    Msg(object, "release");
}

TEST_F(NativeEventsTest, TranslatedMouseEventMovesThePositionOnly)
{
    COSXNativeNSEvent native(view, Sel("mouseDown:"), Mouse(NSEventTypeLeftMouseDown, CGPointMake(10, 10)));
    COSXMouseEvent mouse(native, false, false, true);
    CTranslatedMouseEvent translated(mouse);
    EXPECT_EQ(translated.GetPosition(), C2DPoint(10, 189));
    // The offset is added to the position of the wrapped event: 10 - 4 = 6 and 189 - 9 = 180.
    // Until it is set, the position is unchanged.
    translated.SetOffset(C2DPoint(-4, -9));
    EXPECT_EQ(translated.GetPosition(), C2DPoint(6, 180));
    EXPECT_TRUE(translated.IsButtonDown(1));
    EXPECT_TRUE(translated.IsAnyButtonDown());
    // The addresses are compared, not the contents: passing the translated event on has to reach
    // the original message and not a copy of it.
    EXPECT_EQ(&translated.GetNativeEvent(), &mouse.GetNativeEvent());
}

TEST_F(NativeEventsTest, EventsWithoutMessageCarryTheirValues)
{
    COSXSizeEvent size(C2DSize(30, 40));
    EXPECT_EQ(size.GetSize(), C2DSize(30, 40));
    COSXOpenEvent open(C2DRectangle(1, 2, 3, 4));
    EXPECT_EQ(open.GetRect(), C2DRectangle(1, 2, 3, 4));
    // Fractions are cut toward zero, so -4.2 becomes -4 and not -5.
    COSXPositionEvent position(3.7, -4.2);
    EXPECT_EQ(position.GetPosition(), C2DPoint(3, -4));
    for (const IEvent* event : std::initializer_list<const IEvent*>{&size, &open, &position})
    {
        // These events still hand out a native event object, one without receiver or NSEvent, so
        // callers can ask it without a null check.
        EXPECT_EQ(event->GetNativeEvent().GetReceiver(), nullptr);
        EXPECT_EQ(event->GetNativeEvent().GetNSEvent(), nullptr);
    }
    COSXNativeBoolEvent enable(view, Sel("setEnabled:"), true);
    EXPECT_TRUE(COSXEnableEvent(enable).IsEnabled());
    // The cast gives a pointer to the interface, so that both sides refer to the same base part.
    // The temporary COSXEnableEvent lives until the end of the statement.
    EXPECT_EQ(&COSXEnableEvent(enable).GetNativeEvent(), static_cast<INativeEvent*>(&enable));
}

// Gives each test an instance of SubClass() to send to. The implementations write "Base ..." or
// "Sub ..." to Log(), which shows whose method ran and in what order.
class PassingOnTest : public EventWindowTest
{
protected:
    void SetUp() override
    {
        EventWindowTest::SetUp();
        object = NewObject(SubClass());
        Log().clear();
    }
    void TearDown() override
    {
        Msg(object, "release");
        EventWindowTest::TearDown();
    }

    id object = nil;
};

TEST_F(PassingOnTest, CallSuperReachesTheSuperclassAndSendToTheObject)
{
    COSXNativeEvent plain(object, Sel("viewDidHide"));
    // CallSuper() runs the given class's implementation although the object's own class overrides
    // it; SendTo() dispatches normally and lands in that override. Neither changes the receiver or
    // the selector held by the event.
    plain.CallSuper(BaseClass());
    plain.SendTo(object);
    EXPECT_EQ(Log(), (Strings{"Base viewDidHide", "Sub viewDidHide"}));
    EXPECT_EQ(plain.GetReceiver(), object);
    EXPECT_EQ(plain.GetSelector(), Sel("viewDidHide"));
    EXPECT_EQ(plain.GetArguments(), nullptr);
    EXPECT_EQ(&plain.GetNativeEvent(), static_cast<INativeEvent*>(&plain));
}

TEST_F(PassingOnTest, EachShapeStoresItsAnswer)
{
    // The three events with a result hold a default until the message is sent: false, null or, for
    // windowShouldClose:, true. Sending replaces it with what the implementation returned.
    COSXNativeBoolReturnEvent boolReturn(object, Sel("becomeFirstResponder"));
    EXPECT_FALSE(boolReturn.GetResult()) << "left alone it answers false";
    boolReturn.CallSuper(BaseClass());
    EXPECT_TRUE(boolReturn.GetResult());

    COSXNativeHitTestEvent hitTest(object, Sel("hitTest:"), NSMakePoint(5, 6));
    EXPECT_EQ(hitTest.GetResult(), nullptr);
    hitTest.CallSuper(BaseClass());
    EXPECT_EQ(hitTest.GetResult(), object);
    // GetArguments() points to the stored argument, so the caller has to cast to the type that
    // belongs to the message: NSPoint here, BOOL, NSRect and NSEvent* further on.
    EXPECT_EQ(static_cast<const NSPoint*>(hitTest.GetArguments())->y, 6);

    COSXNativeShouldCloseEvent shouldClose(object, Sel("windowShouldClose:"), nil);
    EXPECT_TRUE(shouldClose.GetResult()) << "left alone it answers true";
    shouldClose.CallSuper(BaseClass());
    EXPECT_FALSE(shouldClose.GetResult());
    // A second event is needed because the first already holds false; this one starts at true, so
    // false proves that SendTo() stores the answer too.
    COSXNativeShouldCloseEvent sentClose(object, Sel("windowShouldClose:"), nil);
    sentClose.SendTo(object);
    EXPECT_FALSE(sentClose.GetResult());

    COSXNativeBoolEvent setEnabled(object, Sel("setEnabled:"), false);
    setEnabled.CallSuper(BaseClass());
    EXPECT_EQ(*static_cast<const BOOL*>(setEnabled.GetArguments()), NO);

    COSXNativeDrawEvent draw(object, Sel("drawRect:"), NSMakeRect(1, 2, 42, 7));
    draw.SendTo(object);
    EXPECT_EQ(static_cast<const NSRect*>(draw.GetArguments())->size.height, 7);

    COSXNativeNotificationEvent notification(object, Sel("someNotification:"), object);
    notification.CallSuper(BaseClass());

    // Making the key press writes "Recorder keyDown:" to the log by itself, ahead of the "Base
    // keyDown:" that CallSuper() adds.
    NSEvent* event = KeyDown("x");
    COSXNativeNSEvent key(object, Sel("keyDown:"), event);
    EXPECT_EQ(key.GetNSEvent(), event);
    EXPECT_EQ(*static_cast<NSEvent* const*>(key.GetArguments()), event);
    key.CallSuper(BaseClass());

    EXPECT_EQ(Log(), (Strings{"Base becomeFirstResponder", "Base hitTest: 5,6", "Base windowShouldClose:",
                              "Base windowShouldClose:", "Base setEnabled: NO", "Base drawRect: 42",
                              "Base someNotification:", "Recorder keyDown:", "Base keyDown:"}));
}

TEST_F(PassingOnTest, NothingIsSentWithoutAPlaceToGo)
{
    id plainObject = NewObject(objc_getClass("NSObject"));
    COSXNativeEvent plain(object, Sel("viewDidHide"));
    // Each call lacks one thing a send needs: a class, an implementation, a target, a receiver or
    // a selector. An object that does not implement the selector would raise an Objective-C
    // exception, so SendTo() has to find that out beforehand.
    plain.CallSuper(nullptr);
    plain.CallSuper(objc_getClass("NSObject")); // does not implement it
    plain.SendTo(nil);
    plain.SendTo(plainObject);
    COSXNativeEvent noReceiver(nil, Sel("viewDidHide"));
    noReceiver.CallSuper(BaseClass());
    COSXNativeEvent noSelector(object, nullptr);
    noSelector.CallSuper(BaseClass());
    noSelector.SendTo(object);
    // An object argument that is not an event goes nowhere through the superclass.
    COSXNativeNSEvent notAnEvent(object, Sel("keyDown:"), plainObject);
    notAnEvent.CallSuper(BaseClass());
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(Log().empty()) << Log().front();
    Msg(plainObject, "release");
}

TEST_F(PassingOnTest, EventsWithoutAMessageOfTheirOwnSendNothing)
{
    NSEvent* event = KeyDown("\r");
    Log().clear();
    COSXNativeNSEvent native(object, Sel("keyDown:"), event);
    CDummyEvent dummy;
    COSXModifierKeyEvent modifier(native, Keys::kShift);
    COSXDummyCharKeyEvent character(native);
    // The modifier and character events are built from a native event that has a receiver, yet
    // they hand out an empty one. Passing them on therefore cannot deliver the key press behind
    // them a second time.
    for (INativeEvent* passed : {&dummy.GetNativeEvent(), &modifier.GetNativeEvent(), &character.GetNativeEvent()})
    {
        passed->CallSuper(BaseClass());
        passed->SendTo(object);
        EXPECT_EQ(passed->GetReceiver(), nullptr);
        EXPECT_EQ(passed->GetSelector(), nullptr);
        EXPECT_EQ(passed->GetNSEvent(), nullptr);
        EXPECT_EQ(passed->GetArguments(), nullptr);
    }
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(modifier.GetKey(), Keys::kShift);
    EXPECT_EQ(modifier.GetCharacter(), -1);
    EXPECT_EQ(modifier.GetRepeatCount(), 1);
}

TEST(ViewPointToFramework, FlipsAgainstTheLastRowOfUnflippedViews)
{
    AppKitTest::Pool pool;
    id view = Msg<id>(Msg<id>(ObjcTest::ClassObject("NSView"), "alloc"), "initWithFrame:", CGRectMake(0, 0, 50, 100));
    id empty = Msg<id>(Msg<id>(ObjcTest::ClassObject("NSView"), "alloc"), "initWithFrame:", CGRectMake(0, 0, 50, 0));
    AppKitTest::Probe flippedProbe;
    flippedProbe.flipped = true;
    id flipped = AppKitTest::NewView(CGRectMake(0, 0, 50, 100), &flippedProbe);
    struct Case
    {
        id view;
        double x, y;
        C2DPoint expected;
    };
    // For an unflipped view y becomes height - 1 - y as an integer: 100 - 1 - 0 = 99, and 99.7
    // lands in row 0. A view of height 0 gives 0 and not -1. A flipped view and nil only drop the
    // fraction, toward zero. NaN becomes 0, and 99 - 1e20 is held at the smallest int.
    const Case cases[] = {
        {view, 3.9, 99.7, C2DPoint(3, 0)},  {view, 0, 0, C2DPoint(0, 99)},      {view, 1, 99, C2DPoint(1, 0)},
        {empty, 0, 0, C2DPoint(0, 0)},      {flipped, 3.9, 7.9, C2DPoint(3, 7)}, {nil, -2.5, 8.5, C2DPoint(-2, 8)},
        {view, std::nan(""), 1e20, C2DPoint(0, std::numeric_limits<int>::min())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewPointToFramework(static_cast<NSView*>(c.view), NSMakePoint(c.x, c.y)), c.expected)
            << c.x << "," << c.y;
    for (id v : {view, empty, flipped})
        Msg(v, "release");
}

} // namespace

// The native controls bound to params and strings: the check box, the drop-down list, the two
// text boxes and the two tooltips, driven through the application kit's injected events and
// the scripted responder.

#include "DataModel/GUIWidgets/SysWidgetsTestSupport.h"

#include <string>
#include <vector>

#include "Vantry/DataModel/GUIWidgets/CGUISysParamCheckBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamDropDownList.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTextEditBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTooltip.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysStringEditBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysStringTooltip.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"

namespace {

using namespace Vantry::DataModel::GUIWidgets;
using SysWidgetsTest::CRecordingParam;
using SysWidgetsTest::CRecordingString;
using Strings = std::vector<std::string>;

// Sent along with "\r" to finish an edit in the text boxes.
constexpr unsigned short kSysReturnKeyCode = 36;

// Asks the native control for its text, so a test sees what the user would see and not what the
// box object has stored. A missing string becomes "(nil)", which keeps it apart from an empty one
// and avoids building a std::string from null.
std::string FieldText(Vantry::GUI::IWidget& box)
{
    id string = WidgetTest::Msg<id>(box.GetNativeHandle(), "stringValue");
    return string ? WidgetTest::Msg<const char*>(string, "UTF8String") : "(nil)";
}

// Reads the titles back from the native menu, in menu order. The list must have been created,
// since the items are fetched through its native handle. The index is cast because the message is
// sent with the argument types as given, and itemAtIndex: takes an NSInteger.
Strings ItemTitles(CGUISysParamDropDownList& list)
{
    Strings titles;
    for (int i = 0; i < list.GetItemCount(); ++i)
    {
        id item = WidgetTest::Msg<id>(list.GetNativeHandle(), "itemAtIndex:", static_cast<NSInteger>(i));
        id title = WidgetTest::Msg<id>(item, "title");
        titles.push_back(WidgetTest::Msg<const char*>(title, "UTF8String"));
    }
    return titles;
}

using SysParamCheckBoxTest = SysWidgetsTest::SysWidgetsWindowTest;
using SysParamDropDownListTest = SysWidgetsTest::SysWidgetsWindowTest;
using SysEditBoxTest = SysWidgetsTest::SysWidgetsWindowTest;
using SysTooltipTest = SysWidgetsTest::SysWidgetsWindowTest;

TEST_F(SysParamCheckBoxTest, TheBoxIsOnAboveHalfWay)
{
    struct SCase
    {
        unsigned int type;
        double value;
        bool on;
    };
    // The comparison is strict: a real param at exactly 0.5 leaves the box off, and 0.51 turns it
    // on.
    const SCase cases[] = {{0, 1.0, true}, {0, 0.0, false}, {2, 0.5, false}, {2, 0.51, true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        CRecordingParam param;
        VantryTest::SetUpParam(param.object, c.type, 0.0, 1.0, c.value);
        CGUISysParamCheckBox box(&param.object);
        ASSERT_TRUE(Create(box));
        EXPECT_EQ(box.IsChecked(), c.on);
        box.Close();
    }
}

TEST_F(SysParamCheckBoxTest, AClickWritesOneOrZeroInOneCapture)
{
    // The look changes the type of the native button, but both looks must write the same sequence
    // to the param.
    for (bool pushLook : {false, true})
    {
        SCOPED_TRACE(pushLook);
        CRecordingParam param;
        VantryTest::SetUpParam(param.object, 0, 0.0, 1.0, 0.0);
        param.log.clear();
        CGUISysParamCheckBox box(&param.object);
        box.SetPushButtonLook(pushLook);
        ASSERT_TRUE(Create(box));
        EXPECT_EQ(NSButtonTestButtonType(static_cast<NSButton*>(box.GetNativeHandle())), pushLook ? 1u : 3u);
        ClickOn(box);
        // Inside the capture the old value is written once more before the new one, so a click
        // from 0 logs "set 0" and then "set 1".
        EXPECT_EQ(param.log, (Strings{"begin", "set 0", "set 1", "end"}));
        EXPECT_TRUE(box.IsChecked());
        param.log.clear();
        ClickOn(box);
        EXPECT_EQ(param.log, (Strings{"begin", "set 1", "set 0", "end"}));
        EXPECT_FALSE(box.IsChecked());
        box.Close();
    }
}

TEST_F(SysParamCheckBoxTest, AChangeFromElsewhereMovesTheBoxWithoutWritingBack)
{
    CRecordingParam param;
    VantryTest::SetUpParam(param.object, 0, 0.0, 1.0, 0.0);
    CGUISysParamCheckBox box(&param.object);
    ASSERT_TRUE(Create(box));
    // Cleared after the box is created, so the log compared below holds the two SetValue calls of
    // this test. A box that wrote back would add entries of its own.
    param.log.clear();
    param.object.SetValue(1.0);
    EXPECT_TRUE(box.IsChecked());
    param.object.SetValue(0.0);
    EXPECT_FALSE(box.IsChecked());
    EXPECT_EQ(param.log, (Strings{"set 1", "set 0"}));
    box.Close();
}

TEST_F(SysParamCheckBoxTest, WithoutAParamAClickWritesNothing)
{
    // Stays unconnected until the end of the test. Its value of 1 is there to be picked up at that
    // point.
    CRecordingParam param;
    VantryTest::SetUpParam(param.object, 0, 0.0, 1.0, 1.0);
    CGUISysParamCheckBox box;
    ASSERT_TRUE(Create(box));
    ClickOn(box);
    EXPECT_EQ(box.GetControl().GetParam(), nullptr);
    // The second click brings the unconnected box back to off, so the tick seen after connecting
    // can come from the param alone.
    ClickOn(box);
    EXPECT_FALSE(box.IsChecked());
    // Connecting reads the param's value at once; no change of the param is needed to move the
    // box.
    box.GetControl().Connect(param.object);
    EXPECT_TRUE(box.IsChecked());
    box.Close();
}

TEST_F(SysParamDropDownListTest, AnIntegerParamGivesOneItemPerValueWithItsTexts)
{
    CRecordingParam param;
    VantryTest::SetUpParam(param.object, 1, 1.0, 4.0, 2.0);
    CGUISysParamDropDownList list(&param.object);
    // Items appear when the native control is created, not when the list is constructed.
    EXPECT_EQ(list.GetItemCount(), 0);
    ASSERT_TRUE(Create(list));
    // The trailing space comes from the default text, which is the value, a space and the unit;
    // the unit is empty here. Value 2 in the range 1..4 is item 2 - 1 = 1.
    EXPECT_EQ(ItemTitles(list), (Strings{"1.00 ", "2.00 ", "3.00 ", "4.00 "}));
    EXPECT_EQ(list.GetSelectedItem(), 1);
    // Texts are numbered from 1 to match the param's minimum, so "one" belongs to value 1.
    // Replacing the conversion retitles the items without a call to RebuildItems.
    param.object.GetDescription().SetValueToText(new Vantry::DataModel::Objects::CEnumToText("one;two;three;four", 1),
                                                 true);
    EXPECT_EQ(ItemTitles(list), (Strings{"one ", "two ", "three ", "four "}));
    list.Close();
}

TEST_F(SysParamDropDownListTest, ChoosingTheThirdItemSetsPositionTwoThirdsInOneCapture)
{
    CRecordingParam param;
    VantryTest::SetUpParam(param.object, 1, 1.0, 4.0, 1.0);
    CGUISysParamDropDownList list(&param.object);
    ASSERT_TRUE(Create(list));
    param.log.clear();
    // The choice is scripted before the click that opens the menu. Item 2 is value 3, at position
    // (3 - 1) / (4 - 1) = 2 / 3.
    AppKitTestScriptMenuChoice({2});
    ClickOn(list);
    EXPECT_EQ(param.log, (Strings{"begin", "set 3", "end"}));
    EXPECT_NEAR(list.GetControl().GetPosition(), 2.0 / 3.0, 1e-12);
    EXPECT_EQ(list.GetSelectedItem(), 2);
    param.log.clear();
    // Closing the menu without a choice must not even open a capture, so the log stays empty.
    AppKitTestScriptMenuDismissal();
    ClickOn(list);
    EXPECT_TRUE(param.log.empty());
    list.Close();
}

TEST_F(SysParamDropDownListTest, RebuildsAndChangesFromElsewhereMoveTheSelectionWithoutWriting)
{
    CRecordingParam param;
    VantryTest::SetUpParam(param.object, 1, 1.0, 4.0, 1.0);
    CGUISysParamDropDownList list(&param.object);
    ASSERT_TRUE(Create(list));
    param.log.clear();
    param.object.SetValue(4.0);
    EXPECT_EQ(list.GetSelectedItem(), 3);
    list.RebuildItems();
    EXPECT_EQ(list.GetSelectedItem(), 3);
    // The new maximum gives the range 1..6 and six items. Value 4 stays item 3, although its
    // position drops from 1 to 3 / 5, so the selection has to be worked out again from the value.
    param.object.GetDescription().SetMax(6.0);
    EXPECT_EQ(list.GetItemCount(), 6);
    EXPECT_EQ(list.GetSelectedItem(), 3);
    EXPECT_EQ(param.log, (Strings{"set 4"}));
    // The handler is on again: a choice still writes.
    AppKitTestScriptMenuChoice({5});
    // Item 5 is value 6, which exists only since the maximum was raised.
    ClickOn(list);
    EXPECT_EQ(param.log, (Strings{"set 4", "begin", "set 6", "end"}));
    list.Close();
}

TEST_F(SysParamDropDownListTest, TheTextObjectAndTheStepsCountRebuildTheItems)
{
    CRecordingParam param;
    VantryTest::SetUpParam(param.object, 1, 0.0, 2.0, 0.0);
    CGUISysParamDropDownList list(&param.object);
    ASSERT_TRUE(Create(list));
    // This content has neither a space nor the unit, so the titles lose the trailing space of the
    // default text.
    list.GetTextViewer().GetTextObject().SetContent("#{value}");
    EXPECT_EQ(ItemTitles(list), (Strings{"#0", "#1", "#2"}));
    // Two steps over 0..2 leave just the ends of the range, so the item for 1 disappears.
    list.GetControl().SetStepsCount(2);
    EXPECT_EQ(ItemTitles(list), (Strings{"#0", "#2"}));
    list.Close();
}

TEST_F(SysParamDropDownListTest, ListsThatGetNoItems)
{
    struct SCase
    {
        const char* what;
        unsigned int type;
        double max;
        bool fillItems;
        int items;
    };
    // The range 0..max has max + 1 positions. With max equal to kMaxItems that is one too many,
    // and the list stays empty instead of being cut short; with kMaxItems - 1 it is filled exactly
    // to the cap.
    const SCase cases[] = {
        {"a real param without steps", 2, 1.0, true, 0},
        {"built without filling", 1, 4.0, false, 0},
        {"more positions than the cap", 1, 2147483646.0, true, 0},
        {"one position past the cap", 1, CGUISysParamDropDownList::kMaxItems, true, 0},
        {"positions up to the cap", 1, CGUISysParamDropDownList::kMaxItems - 1, true,
         CGUISysParamDropDownList::kMaxItems},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRecordingParam param;
        VantryTest::SetUpParam(param.object, c.type, 0.0, c.max, 0.0);
        param.log.clear();
        CGUISysParamDropDownList list(&param.object, c.fillItems);
        ASSERT_TRUE(Create(list));
        // An explicit rebuild must not change the outcome either: a list built without filling
        // stays empty.
        list.RebuildItems();
        EXPECT_EQ(list.GetItemCount(), c.items);
        EXPECT_TRUE(param.log.empty());
        list.Close();
    }
}

TEST_F(SysParamDropDownListTest, ASingleValueParamGivesOneItemAtTheStart)
{
    CRecordingParam param;
    // Minimum and maximum are equal, so the range has no width to divide by when a value is turned
    // into a position; the list must still offer the one value.
    VantryTest::SetUpParam(param.object, 1, 3.0, 3.0, 3.0);
    CGUISysParamDropDownList list(&param.object);
    ASSERT_TRUE(Create(list));
    EXPECT_EQ(ItemTitles(list), (Strings{"3.00 "}));
    param.log.clear();
    AppKitTestScriptMenuChoice({0});
    ClickOn(list);
    // Choosing the item that is already selected still writes, in a complete capture.
    EXPECT_EQ(param.log, (Strings{"begin", "set 3", "end"}));
    list.Close();
}

TEST_F(SysEditBoxTest, TheStringBoxWritesEveryKeystrokeInOneGesture)
{
    CRecordingString text;
    CGUISysStringEditBox box(&text.object);
    ASSERT_TRUE(Create(box));
    // The box needs the focus before text is typed into it.
    box.SetFocus(true);
    ASSERT_TRUE(NSTextFieldTestType(reinterpret_cast<NSTextField*>(box.GetNativeHandle()), "a\xC3\xA9"));
    EventTest::Key("\r", kSysReturnKeyCode);
    // The second character takes two bytes in UTF-8 but arrives as one keystroke, so no half
    // character is ever written. The return key writes the final text once more before the gesture
    // ends.
    EXPECT_EQ(text.log, (Strings{"begin", "set a", "set a\xC3\xA9", "set a\xC3\xA9", "end"}));
    EXPECT_STREQ(text.object.GetValue(), "a\xC3\xA9");
    box.Close();
}

TEST_F(SysEditBoxTest, TheParamBoxWritesOnlyWhenTheUserValidates)
{
    struct SCase
    {
        const char* typed;
        Strings log;
        const char* shown;
    };
    // Values outside 0..10 are limited to the nearer end. Text that is not a number writes
    // nothing, yet the gesture is still closed and the field goes back to the param's value.
    const SCase cases[] = {
        {"7.25", {"begin", "set 7.25", "end"}, "7.25 "},
        {"12", {"begin", "set 10", "end"}, "10.00 "},
        {"-3", {"begin", "set 0", "end"}, "0.00 "},
        {"abc", {"begin", "end"}, "2.00 "},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CRecordingParam param;
        VantryTest::SetUpParam(param.object, 2, 0.0, 10.0, 2.0);
        param.log.clear();
        CGUISysParamTextEditBox box(&param.object);
        ASSERT_TRUE(Create(box));
        EXPECT_EQ(FieldText(box), "2.00 ");
        box.SetFocus(true);
        // Empties the native field first, so that the typed characters do not join the "2.00 "
        // already shown.
        WidgetTest::Msg(box.GetNativeHandle(), "setStringValue:", static_cast<id>(nullptr));
        ASSERT_TRUE(NSTextFieldTestType(reinterpret_cast<NSTextField*>(box.GetNativeHandle()), c.typed));
        // Typing opens the gesture but sets nothing; the value is written when the return key is
        // pressed.
        EXPECT_EQ(param.log, (Strings{"begin"}));
        EventTest::Key("\r", kSysReturnKeyCode);
        EXPECT_EQ(param.log, c.log);
        EXPECT_EQ(FieldText(box), c.shown);
        box.Close();
    }
}

TEST_F(SysEditBoxTest, BoxesWithoutAnObjectWriteNothing)
{
    CGUISysParamTextEditBox paramBox;
    CGUISysStringEditBox stringBox;
    // The casts give both boxes a common pointer type, which the braced list needs to be iterated.
    for (Vantry::GUI::CWidget* pBox : {static_cast<Vantry::GUI::CWidget*>(&paramBox),
                                       static_cast<Vantry::GUI::CWidget*>(&stringBox)})
    {
        ASSERT_TRUE(Create(*pBox));
        pBox->SetFocus(true);
        ASSERT_TRUE(NSTextFieldTestType(reinterpret_cast<NSTextField*>(pBox->GetNativeHandle()), "5"));
        EventTest::Key("\r", kSysReturnKeyCode);
        pBox->Close();
    }
    EXPECT_EQ(paramBox.GetControl().GetParam(), nullptr);
    EXPECT_EQ(stringBox.GetControl().GetString(), nullptr);
}

TEST_F(SysTooltipTest, TheTipsShowTheValueTextAndTheString)
{
    CRecordingParam param;
    VantryTest::SetUpParam(param.object, 2, 0.0, 10.0, 2.5);
    CRecordingString text;
    text.object.SetValue("Cut-off");
    CGUISysParamTooltip paramTip(&param.object);
    CGUISysStringTooltip stringTip(&text.object);
    CGUISysParamTooltip emptyTip;
    // Returns the tip found at a point inside the host, or "(none)" when there is none. That keeps
    // a missing tip apart from one whose text is empty, as the tip without a param must show.
    auto hover = [this] {
        std::string shown;
        return NSViewTestHoverToolTip(host.GetNativeHandle(), CGPointMake(50, 50), &shown) ? shown : "(none)";
    };
    struct SCase
    {
        Vantry::GUI::CTooltipBase* pTip;
        std::string shown;
    };
    const SCase cases[] = {{&paramTip, "2.50 "}, {&stringTip, "Cut-off"}, {&emptyTip, ""}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.shown);
        ASSERT_TRUE(c.pTip->CreateIn(static_cast<Vantry::GUI::IWidget*>(&host)));
        EXPECT_EQ(hover(), c.shown);
        // Taken down before the next case, because all the tips sit on the same host and a
        // leftover one could answer the next hover.
        c.pTip->DestroyNativeView();
    }
    // The same tip object can be created again after it was destroyed. The value then changes
    // while the tip exists, and the next hover must show the new text.
    ASSERT_TRUE(paramTip.CreateIn(static_cast<Vantry::GUI::IWidget*>(&host)));
    param.object.SetValue(7.0);
    EXPECT_EQ(hover(), "7.00 ");
    paramTip.DestroyNativeView();
}

} // namespace

/*
 * Checks the viewers and controls that present parameters and strings as text. A parameter's value
 * is rendered through its description into a text with a unit, and typed text is read back,
 * limited to the range and shown again in the parameter's own form. CTextRecorder listens to a
 * viewer's value-changed event and keeps the sequence of texts, which lets the tests check
 * intermediate states as well as the final one. The string tests cover writing, null,
 * disconnecting and the order in which a control and its string open and close a gesture.
 */
#include <gtest/gtest.h>

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/DescriptionTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/DataModel/Controls/CParamTextControl.h"
#include "Vantry/DataModel/Controls/CParamTextViewer.h"
#include "Vantry/DataModel/Controls/CStringControl.h"
#include "Vantry/DataModel/Controls/CStringViewer.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"

#include <string>
#include <utility>
#include <vector>

using namespace Vantry::DataModel::Controls;
using namespace Vantry::DataModel::Objects;
using VantryTest::CNotificationCounter;
using VantryTest::SetUpParam;

namespace {

// Records the text of a value each time its value-changed event fires.
class CTextRecorder : public Vantry::Core::ICommand
{
public:
    // The value is held by reference and must outlive the recorder, because the destructor still
    // removes the listener from its event. In the tests the recorder is therefore declared after
    // the viewer or control.
    explicit CTextRecorder(const Vantry::DataModel::TIConstCaptureValue<const char*>& value) : m_value(value)
    {
        m_value.GetValueChangedEvent().AddListener(this);
    }
    ~CTextRecorder() override { m_value.GetValueChangedEvent().RemoveAllListeners(this); }
    // A copy would not be registered with the event, so copying is ruled out.
    CTextRecorder(const CTextRecorder&) = delete;
    CTextRecorder& operator=(const CTextRecorder&) = delete;

    // Building a std::string copies the characters, so a recorded text survives later changes of
    // the value. GetValue must not return null here, as std::string cannot be built from a null
    // pointer.
    void Execute() override { m_texts.emplace_back(m_value.GetValue()); }
    // The texts recorded since the last call.
    std::vector<std::string> Take() { return std::exchange(m_texts, {}); }

private:
    const Vantry::DataModel::TIConstCaptureValue<const char*>& m_value;
    std::vector<std::string> m_texts;
};

using Texts = std::vector<std::string>;

// A real frequency param 0..20000 Hz at 440.
void SetUpFrequency(CCaptureParam& param)
{
    // The last argument is the starting value. The unit is set afterwards on the parameter's own
    // description, which the viewers read.
    SetUpParam(param, eParamTypeReal, 0, 20000, 440);
    param.GetDescription().SetUnit("Hz");
}

TEST(ParamTextViewerTest, RendersTheDescriptionsTextAndUnit)
{
    CCaptureParam frequency;
    SetUpFrequency(frequency);
    const CParamTextViewer viewer(&frequency);
    EXPECT_STREQ(viewer.GetValue(), "440.00 Hz");
    EXPECT_EQ(viewer.GetConnectedParam(), &frequency);

    CCaptureParam count;
    count.GetDescription().CopyFrom(VantryTest::MakeParamInfo(eParamTypeInteger, 0, 10));
    count.SetValue(3);
    const CParamTextViewer countViewer(&count);
    // The unit is empty here, but the space that separates it from the number remains.
    EXPECT_STREQ(countViewer.GetValue(), "3 ");

    const CParamTextViewer empty;
    EXPECT_STREQ(empty.GetValue(), "");
    EXPECT_FALSE(empty.IsCapturing());
    EXPECT_EQ(empty.GetConnectedParam(), nullptr);
}

TEST(ParamTextViewerTest, TheWholeNumberFormatIsChosenAtConstructionOnly)
{
    CCaptureParam real;
    SetUpFrequency(real);
    // Boolean, integer and two-state parameters passed to the constructor select a format without
    // decimals, the others one with a single decimal. Connecting the real parameter afterwards
    // must not change that choice.
    const struct
    {
        const char* name;
        unsigned int type;
        const char* format;
    } rows[] = {
        {"boolean", eParamTypeBoolean, "%.0f"},
        {"integer", eParamTypeInteger, "%.0f"},
        {"two-state", eParamTypeTwoState, "%.0f"},
        {"real", eParamTypeReal, "%.1f"},
        {"other", 7, "%.1f"},
    };
    for (const auto& row : rows)
    {
        CCaptureParam param;
        SetUpParam(param, row.type, 0, 10, 1);
        CParamTextViewer viewer(&param);
        EXPECT_STREQ(viewer.GetTextObject().GetFormat(), row.format) << row.name;
        viewer.Connect(real);
        EXPECT_STREQ(viewer.GetTextObject().GetFormat(), row.format) << row.name;
    }
    CCaptureParam integer;
    SetUpParam(integer, eParamTypeInteger, 0, 10, 1);
    // Built without a parameter, the viewer takes the one-decimal format and keeps it when an
    // integer is connected, so the value 1 is shown as "1.0" below.
    CParamTextViewer later;
    later.Connect(integer);
    EXPECT_STREQ(later.GetTextObject().GetFormat(), "%.1f");
    // The format shows where the content asks for the value itself.
    later.GetTextObject().SetContent("{value}");
    EXPECT_STREQ(later.GetValue(), "1.0");
}

TEST(ParamTextViewerTest, FiresOnlyWhenTheTextChanges)
{
    CCaptureParam frequency;
    SetUpFrequency(frequency);
    CParamTextViewer viewer(&frequency);
    CTextRecorder texts(viewer);
    // 440.001 still renders as "440.00 Hz". Neither the new value nor the explicit update changes
    // the text, so nothing fires.
    frequency.SetValue(440.001);
    viewer.Update();
    EXPECT_EQ(texts.Take(), Texts{});
    frequency.SetValue(1000);
    EXPECT_EQ(texts.Take(), Texts{"1000.00 Hz"});
    // A change of the description re-renders once.
    frequency.GetDescription().SetUnit("kHz");
    EXPECT_EQ(texts.Take(), Texts{"1000.00 kHz"});
    // The name is not part of the text at this point, so the change stays silent. It shows up once
    // the content below asks for it.
    frequency.GetDescription().SetName("f");
    EXPECT_EQ(texts.Take(), Texts{});
    // So does a change of the text object's settings.
    viewer.GetTextObject().SetContent("{name}: {text_value}");
    // {text_value} gives the number without its unit.
    EXPECT_EQ(texts.Take(), Texts{"f: 1000.00"});
}

TEST(ParamTextViewerTest, FollowsTheParamsGestureUntilDisconnected)
{
    CCaptureParam frequency;
    SetUpFrequency(frequency);
    CParamTextViewer viewer(&frequency);
    CNotificationCounter begin(viewer.GetBeginCaptureEvent());
    CNotificationCounter end(viewer.GetEndCaptureEvent());
    CNotificationCounter changed(viewer.GetValueChangedEvent());
    frequency.BeginCapture();
    EXPECT_TRUE(viewer.IsCapturing());
    frequency.EndCapture();
    EXPECT_FALSE(viewer.IsCapturing());
    EXPECT_EQ(begin.Take(), 1);
    EXPECT_EQ(end.Take(), 1);

    // Disconnected, the text stays and nothing of the param reaches the viewer.
    viewer.Disconnect();
    EXPECT_EQ(viewer.GetConnectedParam(), nullptr);
    frequency.SetValue(100);
    frequency.GetDescription().SetUnit("kHz");
    // This gesture runs while the viewer is disconnected, and it is closed again before the viewer
    // reconnects.
    frequency.BeginCapture();
    EXPECT_FALSE(viewer.IsCapturing());
    EXPECT_EQ(begin.Take(), 0);
    EXPECT_EQ(changed.Take(), 0);
    // The old text stays although the parameter now holds 100 and its unit is kHz.
    EXPECT_STREQ(viewer.GetValue(), "440.00 Hz");
    frequency.EndCapture();
    viewer.ConnectParam(&frequency);
    EXPECT_STREQ(viewer.GetValue(), "100.00 kHz");
    // Reconnecting picks up the new value and the new unit in one rendering, so the event fires
    // once.
    EXPECT_EQ(changed.Take(), 1);
}

TEST(ParamTextControlTest, TypedTextIsReadThenSnapsBackToTheParamsText)
{
    const struct
    {
        const char* typed;
        double value;
        // The texts in the order they were fired: first the typed one, then the parameter's form.
        // When both are equal, as for "1000.00 Hz", only one change is seen. Null is shown as an
        // empty text.
        Texts texts;
    } rows[] = {
        // Not read: the param stays, the text snaps back.
        {"abc", 440, {"abc", "440.00 Hz"}},
        {"", 440, {"", "440.00 Hz"}},
        {nullptr, 440, {"", "440.00 Hz"}},
        {"nan", 440, {"nan", "440.00 Hz"}},
        {"inf", 440, {"inf", "440.00 Hz"}},
        {"1e400", 440, {"1e400", "440.00 Hz"}},
        // Read: written within the range, then shown in the param's own form.
        {"1000", 1000, {"1000", "1000.00 Hz"}},
        {"1000.00 Hz", 1000, {"1000.00 Hz"}},
        {"12abc", 12, {"12abc", "12.00 Hz"}},
        {"30000", 20000, {"30000", "20000.00 Hz"}},
        {"-5", 0, {"-5", "0.00 Hz"}},
    };
    for (const auto& row : rows)
    {
        const char* name = row.typed ? row.typed : "null";
        // A fresh parameter and control for each row make it start at 440 with nothing recorded.
        CCaptureParam frequency;
        SetUpFrequency(frequency);
        CParamTextControl control(&frequency);
        CTextRecorder texts(control);
        control.SetValue(row.typed);
        // Leading digits are enough, so "12abc" writes 12, while "1e400" is beyond the range of a
        // double and is not read. 30000 and -5 are limited to the ends, 20000 and 0.
        EXPECT_EQ(frequency.GetValue(), row.value) << name;
        EXPECT_EQ(texts.Take(), row.texts) << name;
        // The expected side is a std::string, so the characters are compared and not the pointers.
        EXPECT_EQ(control.GetValue(), row.texts.back()) << name;
    }
}

TEST(ParamTextControlTest, TheDescriptionsOwnReadingComesFirst)
{
    // A value-to-text with SI prefixes reads "2k" as 2000, which a plain number would not.
    CCaptureParam frequency;
    SetUpFrequency(frequency);
    auto* pValueToText = new CParamValueToText("%.2f", true);
    frequency.GetDescription().SetValueToText(pValueToText, true);
    CParamTextControl control(&frequency);
    // Read as a plain number this would give 2, just as "12abc" gives 12 in the test above.
    control.SetValue("2k");
    EXPECT_EQ(frequency.GetValue(), 2000);
    EXPECT_STREQ(control.GetValue(), "2.00k Hz");
}

TEST(ParamTextControlTest, WithoutParamTypingOnlyShowsTheText)
{
    CCaptureParam frequency;
    SetUpFrequency(frequency);
    CParamTextControl control(&frequency);
    EXPECT_EQ(control.GetParam(), &frequency);
    control.Disconnect();
    EXPECT_EQ(control.GetParam(), nullptr);
    CTextRecorder texts(control);
    // With no parameter to render from, the typed text stays and does not snap back.
    control.SetValue("1000");
    EXPECT_EQ(frequency.GetValue(), 440);
    EXPECT_EQ(texts.Take(), Texts{"1000"});
    control.BeginCapture();
    EXPECT_FALSE(frequency.IsCapturing());
    control.Connect(frequency);
    // Connecting replaces the typed text with the parameter's own.
    EXPECT_EQ(texts.Take(), Texts{"440.00 Hz"});
    control.SetValue("1000");
    EXPECT_EQ(frequency.GetValue(), 1000);
}

TEST(ParamTextControlTest, GestureReachesTheParam)
{
    CCaptureParam frequency;
    SetUpFrequency(frequency);
    CParamTextControl control(&frequency);
    CNotificationCounter begin(control.GetBeginCaptureEvent());
    CNotificationCounter end(control.GetEndCaptureEvent());
    // The control starts the parameter's gesture and also follows it, yet its own begin and end
    // events must fire only once each.
    control.BeginCapture();
    EXPECT_TRUE(frequency.IsCapturing());
    EXPECT_TRUE(control.IsCapturing());
    control.EndCapture();
    EXPECT_FALSE(frequency.IsCapturing());
    EXPECT_FALSE(control.IsCapturing());
    EXPECT_EQ(begin.Take(), 1);
    EXPECT_EQ(end.Take(), 1);
}

TEST(StringViewerTest, ConnectingFiresOnlyWhenTheTextDiffers)
{
    CCaptureString a1("a");
    CCaptureString a2("a");
    CCaptureString b("b");
    CStringViewer viewer(&a1);
    CNotificationCounter changed(viewer.GetValueChangedEvent());
    // A different string object with the same characters: the comparison is by content, so nothing
    // fires.
    viewer.Connect(a2);
    EXPECT_EQ(changed.Take(), 0);
    viewer.Connect(b);
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_STREQ(viewer.GetValue(), "b");
    EXPECT_EQ(&viewer.GetInfo(), &b.GetInfo());
    b.SetValue("c");
    EXPECT_EQ(changed.Take(), 1);
    // Disconnecting empties the text without firing, unlike the parameter viewer, which keeps its
    // last text.
    viewer.Disconnect();
    EXPECT_EQ(changed.Take(), 0);
    // An empty viewer gives an empty text and not null. ASSERT ends the test here if that does not
    // hold, before the pointer is compared as a string.
    ASSERT_NE(viewer.GetValue(), nullptr);
    EXPECT_STREQ(viewer.GetValue(), "");
    EXPECT_STREQ(viewer.GetInfo().GetName(), "");
    b.SetValue("d");
    EXPECT_EQ(changed.Take(), 0);
    // From no string to an empty one: nothing changed.
    CCaptureString empty;
    viewer.Connect(empty);
    EXPECT_EQ(changed.Take(), 0);
    // Going from the empty text to "a" is a real difference, so this connection fires.
    viewer.Connect(a1);
    EXPECT_EQ(changed.Take(), 1);
}

TEST(StringControlTest, WritesTheStringAndFollowsIt)
{
    CCaptureString text("a");
    CStringControl control(&text);
    CNotificationCounter changed(control.GetValueChangedEvent());
    // The control writes to the string and hears of the change from there, and still fires only
    // once.
    control.SetValue("b");
    EXPECT_STREQ(text.GetValue(), "b");
    EXPECT_STREQ(control.GetValue(), "b");
    EXPECT_EQ(changed.Take(), 1);
    // Null goes to the string, whose own rules apply; the control reads it as empty.
    control.SetValue(nullptr);
    EXPECT_EQ(text.GetValue(), nullptr);
    EXPECT_STREQ(control.GetValue(), "");
    EXPECT_EQ(changed.Take(), 1);
    control.Disconnect();
    EXPECT_EQ(control.GetString(), nullptr);
    // Without a string the text goes nowhere, so the disconnected string keeps its null.
    control.SetValue("c");
    EXPECT_EQ(text.GetValue(), nullptr);
    control.Connect(text);
    control.SetValue("c");
    EXPECT_STREQ(text.GetValue(), "c");
}

TEST(StringControlTest, OwnGestureComesFirstAndEndsLast)
{
    CCaptureString text;
    CStringControl control(&text);
    // The sign after each letter tells whether the string was capturing when the control's event
    // fired, so the order of the two gestures can be read from the text.
    std::string order;
    TestSupport::CFunctionCommand controlBegin([&] { order += text.IsCapturing() ? "B+" : "B-"; });
    TestSupport::CFunctionCommand controlEnd([&] { order += text.IsCapturing() ? "E+" : "E-"; });
    control.GetBeginCaptureEvent().AddListener(&controlBegin);
    control.GetEndCaptureEvent().AddListener(&controlEnd);
    control.BeginCapture();
    // The repeated begin, and the repeated end below, must add nothing to the recorded order.
    control.BeginCapture();
    EXPECT_TRUE(control.IsCapturing());
    EXPECT_TRUE(text.IsCapturing());
    control.EndCapture();
    control.EndCapture();
    EXPECT_FALSE(text.IsCapturing());
    // The viewer's begin fires before the string's gesture starts, its end after it ended.
    EXPECT_EQ(order, "B-E-");
    // The commands are local objects declared after the control and are destroyed before it, so
    // they are removed from its events first.
    control.GetBeginCaptureEvent().RemoveAllListeners(&controlBegin);
    control.GetEndCaptureEvent().RemoveAllListeners(&controlEnd);

    // Without a string the gesture only toggles the flag and fires the events.
    CStringControl alone;
    CNotificationCounter begin(alone.GetBeginCaptureEvent());
    CNotificationCounter end(alone.GetEndCaptureEvent());
    alone.SetValue("x");
    // Unlike the parameter text control, a string control without a string does not keep what was
    // typed.
    EXPECT_STREQ(alone.GetValue(), "");
    alone.BeginCapture();
    EXPECT_TRUE(alone.IsCapturing());
    alone.EndCapture();
    EXPECT_FALSE(alone.IsCapturing());
    EXPECT_EQ(begin.Take(), 1);
    EXPECT_EQ(end.Take(), 1);
}

} // namespace

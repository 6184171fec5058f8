// The native text box: editing as one capture, change on type, the refresh guard, the
// editing key equivalents, the Enter event and the colours.

#include "WidgetTestSupport.h"

#include <string>
#include <vector>

#include "Support/EventTestSupport.h"
#include "Support/SceneChecks.h"
#include "Vantry/DataModel/CCaptureText.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/Widgets/CTextEditBox.h"

using namespace Vantry::GUI;
using namespace WidgetTest;
using Vantry::Core::C2DSize;

namespace {

constexpr unsigned short kReturnKeyCode = 36;
constexpr unsigned short kCKeyCode = 8;
constexpr NSUInteger kCommand = NSEventModifierFlagCommand;

// A text value that logs its captures and writes.
class CLoggingText : public Vantry::DataModel::CCaptureText
{
public:
    void BeginCapture() override
    {
        // The entry is made before the call is forwarded, so whatever the base class triggers is
        // logged after its cause.
        log.push_back("begin");
        CCaptureText::BeginCapture();
    }
    void EndCapture() override
    {
        log.push_back("end");
        CCaptureText::EndCapture();
    }
    void SetValue(const char* pText) override
    {
        // A null pointer gets an entry of its own: std::string must not be built from null, and
        // "set null" stays distinct from "set " for an empty text.
        log.push_back(pText ? std::string("set ") + pText : std::string("set null"));
        CCaptureText::SetValue(pText);
    }
    // The log grows for the life of the object and includes the writes a test makes itself, so a
    // test clears it first or looks at its last entries.
    std::vector<std::string> log;
};

std::string Text(id field)
{
    id string = Msg<id>(field, "stringValue");
    // A field without a string object reads as "(nil)", which keeps it apart from a field with an
    // empty text.
    return string ? Msg<const char*>(string, "UTF8String") : "(nil)";
}

std::string Clipboard()
{
    // Stays empty when the pasteboard has no plain text, so a test can expect "" for a key that
    // copied nothing.
    std::string bytes;
    NSPasteboardTestBytesForType(Msg<NSPasteboard*>(reinterpret_cast<id>(objc_getClass("NSPasteboard")),
                                                    "generalPasteboard"),
                                 "public.utf8-plain-text", &bytes);
    return bytes;
}

class TextEditBoxTest : public WidgetWindowTest
{
protected:
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        // The general pasteboard is shared by the whole process. It is emptied before and after
        // each test so that text copied by one cannot satisfy another.
        NSPasteboardTestResetAll();
        host.SetSize(C2DSize(200, 100));
        ASSERT_TRUE(host.CreateNativeNSView(static_cast<NSView*>(content)));
    }
    void TearDown() override
    {
        NSPasteboardTestResetAll();
        WidgetWindowTest::TearDown();
    }
    bool Create(CWidget& widget) { return widget.CreateIn(static_cast<IWidget*>(&host)); }
    static id Field(IWidget& widget) { return reinterpret_cast<id>(widget.GetNativeHandle()); }

    // The boxes are locals of the test bodies, so they are gone before TearDown runs and before
    // this host is destroyed.
    CTestWidget host;
};

} // namespace

TEST_F(TextEditBoxTest, CreationShowsTheValueWithTheSettingsStoredBefore)
{
    CLoggingText value;
    value.SetValue("start");
    // The box edits the value it is given, not a copy. The value is therefore declared first and
    // destroyed last.
    CTextEditBoxBase box(value);
    box.SetBordered(false);
    EXPECT_EQ(box.GetSize(), C2DSize(75, 23));
    ASSERT_TRUE(Create(box));
    id field = Field(box);
    EXPECT_TRUE(Msg<BOOL>(field, "isKindOfClass:", reinterpret_cast<id>(objc_getClass("NSTextField"))));
    // rfind with position 0 can match only at the start, so this tests for a prefix and accepts a
    // suffix after the class name.
    EXPECT_EQ(std::string(class_getName(object_getClass(field))).rfind("CTextEditBoxBase", 0), 0u);
    EXPECT_EQ(Text(field), "start");
    EXPECT_FALSE(Msg<BOOL>(field, "isBordered"));
    EXPECT_TRUE(Msg<BOOL>(Msg<id>(field, "cell"), "isScrollable"));
    EXPECT_TRUE(box.CanBecomeKeyView());
    ASSERT_NE(box.GetCursor(), nullptr);
    EXPECT_EQ(box.GetCursor()->GetNativeCursor(), GetSystemCursor(12));
}

TEST_F(TextEditBoxTest, TypingWritesEveryChangeOrOnlyTheEndInOneCapture)
{
    struct SCase
    {
        bool changeOnType;
        std::vector<std::string> log;
    };
    // Typing "ab" with change on type writes "a", then "ab", and the end of the edit writes "ab"
    // once more. Without it, the closing write is the only one. Both rows share one begin and one
    // end.
    const SCase cases[] = {
        {true, {"begin", "set a", "set ab", "set ab", "end"}},
        {false, {"begin", "set ab", "end"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.changeOnType);
        CLoggingText value;
        CTextEditBoxBase box(value);
        box.SetChangeOnType(c.changeOnType);
        ASSERT_TRUE(Create(box));
        box.SetFocus(true);
        EXPECT_TRUE(box.HasFocus());
        ASSERT_TRUE(NSTextFieldTestType(reinterpret_cast<NSTextField*>(Field(box)), "ab"));
        // The capture is still open after the last character. Return ends the edit, which writes
        // the final text and then closes the capture.
        EXPECT_TRUE(value.IsCapturing());
        EventTest::Key("\r", kReturnKeyCode);
        EXPECT_EQ(value.log, c.log);
        EXPECT_FALSE(value.IsCapturing());
        EXPECT_STREQ(value.GetValue(), "ab");
        box.Close();
    }
}

TEST_F(TextEditBoxTest, KeysTypedInTheFocusedBoxEditIt)
{
    CTextEditBox box;
    ASSERT_TRUE(Create(box));
    box.SetFocus(true);
    EventTest::Key("x", 7);
    EventTest::Key("y", 16);
    // Delete takes back the "y" of "xy". The value is read while the edit is still open, so this
    // box has to write each change without being told to.
    EventTest::Key("\x7f", 51);
    EXPECT_STREQ(box.GetTextValue().GetValue(), "x");
    // Tab leaves the field, which must end both the native editing and the capture.
    EventTest::Key("\t", 48);
    EXPECT_FALSE(NSTextFieldTestIsEditing(reinterpret_cast<NSTextField*>(Field(box))));
    EXPECT_FALSE(box.GetTextValue().IsCapturing());
}

TEST_F(TextEditBoxTest, AValueChangeSetsTheFieldOnlyWhenTheTextDiffers)
{
    CLoggingText value;
    CTextEditBoxBase box(value);
    ASSERT_TRUE(Create(box));
    id field = Field(box);
    // Keeps the string object itself, not its text. If the guard failed and an equal text were set
    // again, the field could answer with another object.
    id before = Msg<id>(field, "stringValue");
    // The field starts out empty, so this write changes nothing it shows.
    value.SetValue("");
    EXPECT_EQ(Msg<id>(field, "stringValue"), before);
    value.SetValue("new");
    EXPECT_EQ(Text(field), "new");
    // The byte FF never occurs in UTF-8; the field shows the replacement character U+FFFD, encoded
    // EF BF BD, in its place. The space after each escape also ends it, since a hex escape takes
    // in all hex digits that follow.
    value.SetValue("bad \xff byte");
    EXPECT_EQ(Text(field), "bad \xEF\xBF\xBD byte");
}

// The widget's dispatch passes a press of an even count on to nothing: the field selects the
// word on the release of a double click, everything on a triple click.
TEST_F(TextEditBoxTest, ADoubleClickSelectsTheWordAndATripleClickEverything)
{
    CLoggingText value;
    value.SetValue("alpha beta gamma");
    CTextEditBoxBase box(value);
    box.SetSize(C2DSize(200, 23));
    ASSERT_TRUE(Create(box));
    box.SetFocus(true);
    auto* field = reinterpret_cast<NSTextField*>(Field(box));
    // Which letter lies at this point depends on the font, so the test reads the caret after a
    // single click and derives the expected word from it.
    const CGPoint point = CGPointMake(50, 11);
    const auto press = [&](NSInteger clicks) {
        EventTest::Mouse(Field(box), NSEventTypeLeftMouseDown, point, clicks);
        EventTest::Mouse(Field(box), NSEventTypeLeftMouseUp, point, clicks);
    };
    press(1);
    size_t caret = 0;
    size_t length = 0;
    ASSERT_TRUE(NSTextFieldTestSelection(field, &caret, &length));
    EXPECT_EQ(length, 0u);
    const std::string text = "alpha beta gamma";
    // The search below starts at caret - 1, which would wrap around for a caret of 0. Both bounds
    // also make sure that the click landed inside the text.
    ASSERT_GT(caret, 0u);
    ASSERT_LT(caret, text.size());
    press(2);
    size_t start = 0;
    ASSERT_TRUE(NSTextFieldTestSelection(field, &start, &length));
    // With the caret at 7, the space before it is at 5 and the next one at 10, so the word runs
    // from 6 to 10, "beta". In the first word there is no space before the caret and the start is
    // 0.
    const size_t wordStart = text.rfind(' ', caret - 1) == std::string::npos ? 0 : text.rfind(' ', caret - 1) + 1;
    // In the last word find answers npos, which min cuts down to the length of the text.
    const size_t wordEnd = std::min(text.find(' ', caret), text.size());
    EXPECT_EQ(text.substr(start, length), text.substr(wordStart, wordEnd - wordStart)) << "caret " << caret;
    press(3);
    ASSERT_TRUE(NSTextFieldTestSelection(field, &start, &length));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(length, text.size());
}

TEST_F(TextEditBoxTest, AFieldWithoutAStringWritesNull)
{
    CLoggingText value;
    value.SetValue("x");
    CTextEditBoxBase box(value);
    ASSERT_TRUE(Create(box));
    id field = Field(box);
    // Typing opens the edit that the direct textDidEndEditing: below closes, after the string has
    // been taken away.
    NSTextFieldTestType(reinterpret_cast<NSTextField*>(field), "y");
    Msg(field, "setStringValue:", nil);
    Msg(field, "textDidEndEditing:", nil);
    EXPECT_EQ(value.log.back(), "end");
    // The entries before these two come from the test's own write and from the typing, so they are
    // left out of the check.
    EXPECT_EQ(value.log[value.log.size() - 2], "set null");
    // A null write reads back as an empty string, not as a null pointer.
    EXPECT_STREQ(value.GetValue(), "");
}

TEST_F(TextEditBoxTest, CommandKeysChooseEditingActionsOnlyWithCommandAlone)
{
    struct SCase
    {
        const char* name;
        NSUInteger modifiers;
        std::string clipboard;
    };
    // Command is down in each row. One more modifier, even Caps Lock, must leave the pasteboard
    // empty.
    const SCase cases[] = {
        {"command", kCommand, "copied"},
        {"command shift", kCommand | NSEventModifierFlagShift, ""},
        {"command caps lock", kCommand | NSEventModifierFlagCapsLock, ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, the text copied in the first round would still be there and the later rows
        // would fail.
        NSPasteboardTestResetAll();
        CTextEditBox box;
        box.GetTextValue().SetValue("copied");
        ASSERT_TRUE(Create(box));
        box.SetFocus(true);
        box.SelectText();
        EventTest::Key("c", kCKeyCode, c.modifiers, "c");
        EXPECT_EQ(Clipboard(), c.clipboard);
        // The whole text is selected, so a "c" wrongly taken as typing would have replaced it.
        EXPECT_STREQ(box.GetTextValue().GetValue(), "copied");
        box.Close();
    }
}

TEST_F(TextEditBoxTest, CutAndPasteGoThroughThePasteboardAsOneEdit)
{
    CLoggingText value;
    value.SetValue("cut me");
    // Drops the entry of the preparing write, so that the first entry belongs to the edit.
    value.log.clear();
    CTextEditBoxBase box(value);
    ASSERT_TRUE(Create(box));
    box.SetFocus(true);
    EventTest::Key("a", 0, kCommand);
    EventTest::Key("x", 7, kCommand);
    EXPECT_EQ(Clipboard(), "cut me");
    EXPECT_STREQ(value.GetValue(), "");
    EventTest::Key("v", 9, kCommand);
    // The second paste lands behind the first, which shows that pasting leaves the pasteboard
    // filled and the caret after the inserted text.
    EventTest::Key("v", 9, kCommand);
    EventTest::Key("\r", kReturnKeyCode);
    EXPECT_STREQ(value.GetValue(), "cut mecut me");
    ASSERT_FALSE(value.log.empty());
    // The outer entries are checked and the writes between them are left open.
    EXPECT_EQ(value.log.front(), "begin");
    EXPECT_EQ(value.log.back(), "end");
}

TEST_F(TextEditBoxTest, ReleasingEnterFiresTheEnterEventOnceAfterTheKeyHandling)
{
    // A box whose keyboard target takes every key and logs its releases.
    class CLoggingBox : public CTextEditBox
    {
    public:
        class CTarget : public CKeyboardTarget
        {
        public:
            explicit CTarget(std::vector<std::string>& log) : CKeyboardTarget(nullptr), m_Log(log) {}
            bool WantsKey(const IKeyEvent&) override { return true; }
            void OnKeyUp(const IKeyEvent&) override { m_Log.push_back("key up"); }

        private:
            std::vector<std::string>& m_Log;
        };
        // The target keeps a reference to this log, so the log is declared before it and outlives
        // it.
        std::vector<std::string> log;
        CTarget target{log};
        IKeyboardTarget* GetKeyboardTarget() override { return &target; }
    };
    CLoggingBox box;
    ASSERT_TRUE(Create(box));
    box.SetFocus(true);
    // Writes to the same log as the key target, which makes the order of the two visible.
    CFunctionCommand enter([&] { box.log.push_back("enter"); });
    box.m_EnterEvent.AddListener(&enter);
    EventTest::Key("\r", kReturnKeyCode);
    EventTest::Key("q", 12);
    // Return gives "key up" and then "enter"; the release of "q" adds a "key up" and no second
    // "enter".
    EXPECT_EQ(box.log, (std::vector<std::string>{"key up", "enter", "key up"}));
    // The command is declared after the box and is destroyed before it, so it has to leave the
    // event first.
    Vantry::Core::ICommand* pEnter = &enter;
    box.m_EnterEvent.RemoveListener(pEnter, false);
}

TEST_F(TextEditBoxTest, ANewBackgroundColourIsShownTheSameOneChangesNothing)
{
    CTextEditBox box;
    ASSERT_TRUE(Create(box));
    id field = Field(box);
    id before = Msg<id>(field, "backgroundColor");
    // The lowest byte is the first colour component: a value of 0x332211 would give 0x11, 0x22,
    // 0x33. The box is expected to show this colour already, so the field must keep the same
    // colour object.
    const int bits = GetSystemColor(1);
    box.SetBackgroundColor({static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>((bits >> 8) & 0xFF),
                            static_cast<uint8_t>((bits >> 16) & 0xFF)});
    EXPECT_EQ(Msg<id>(field, "backgroundColor"), before);
    box.SetBackgroundColor({255, 0, 0});
    EXPECT_NE(Msg<id>(field, "backgroundColor"), before);
    cairo_surface_t* picture = NSViewTestCopyContent(reinterpret_cast<NSView*>(field));
    ASSERT_NE(picture, nullptr);
    // The point 40, 20 lies inside the default size of 75 by 23.
    EXPECT_EQ(SceneChecks::PointColor(picture, 1, 40, 20), 0xFF0000u);
    cairo_surface_destroy(picture);
}

// Text fields and their field editor, and scroll views with their clip views.

#include "ControlTestSupport.h"

#include <AppKit/AppKitTestHooks.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ControlTest;

namespace {

// Borrowed pointer to the fixture's log, through which Note reaches it; null outside a test, when
// notes are dropped.
std::vector<std::string>* s_notes = nullptr;

// One function serves three methods, because the selector tells which was sent. An entry is the
// selector, a space and the field's text at that moment, such as "textDidChange: ab", so the log
// shows order and content together.
void Note(id self, SEL sel, id notification)
{
    if (s_notes)
        s_notes->push_back(std::string(sel_getName(sel)) + " " +
                           Text(Msg<id>(self, "stringValue")));
    (void)notification;
}

// A text field subclass that logs its editing notifications.
Class LoggingFieldClass()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSTextField"), "TextFieldTestLogging", 0);
        // Note does not call the superclass, so whatever NSTextField does in these three methods
        // is skipped for this class.
        for (const char* name : {"textDidBeginEditing:", "textDidChange:", "textDidEndEditing:"})
            class_addMethod(c, sel_registerName(name), reinterpret_cast<IMP>(Note), "v@:@");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

// Reads the plain text as bytes from the general pasteboard; the string stays empty when there is
// no text to give.
std::string Pasteboard()
{
    std::string bytes;
    NSPasteboardTestBytesForType(Msg<NSPasteboard*>(ClassObject("NSPasteboard"), "generalPasteboard"),
                                 "public.utf8-plain-text", &bytes);
    return bytes;
}

// Logs the editing notifications of one field at (10, 10), 100 by 22 points, in the base class's
// window. The pixel and mouse tests below have this frame built into their numbers, so moving the
// field means changing them too.
class NSTextFieldTest : public ControlTestBase
{
protected:
    void SetUp() override
    {
        ControlTestBase::SetUp();
        // Emptied here and again in TearDown, so text copied by one test cannot reach another
        // through the shared pasteboard.
        NSPasteboardTestResetAll();
        s_notes = &notes;
        field = Msg<id>(Msg<id>(reinterpret_cast<id>(LoggingFieldClass()), "alloc"), "initWithFrame:",
                        CGRectMake(10, 10, 100, 22));
        Msg(content, "addSubview:", field);
        // The content view now holds the field, so the pointer stays usable without a reference of
        // its own.
        Msg(field, "release");
    }
    void TearDown() override
    {
        // Cleared first, so a notification sent while the window is torn down is not logged.
        s_notes = nullptr;
        NSPasteboardTestResetAll();
        ControlTestBase::TearDown();
    }
    // Sends the press and the release with key code 0 and no second character string, so the
    // outcome rests on the characters and modifiers. Tests that need a key code inject the events
    // themselves.
    static void Key(const char* characters, NSUInteger modifiers = 0)
    {
        NSEventTestInjectKey(NSEventTypeKeyDown, characters, nullptr, 0, modifiers);
        NSEventTestInjectKey(NSEventTypeKeyUp, characters, nullptr, 0, modifiers);
    }

    std::vector<std::string> notes;
    id field = nullptr;
};

} // namespace

TEST_F(NSTextFieldTest, StartsEmptyWithTheTextColoursAndAScrollableCellOnRequest)
{
    EXPECT_EQ(Text(Msg<id>(field, "stringValue")), "");
    EXPECT_NE(Msg<id>(field, "textColor"), nil);
    EXPECT_NE(Msg<id>(field, "backgroundColor"), nil);
    id cell = Msg<id>(field, "cell");
    EXPECT_TRUE(Msg<BOOL>(cell, "isKindOfClass:", ClassObject("NSTextFieldCell")));
    EXPECT_FALSE(Msg<BOOL>(cell, "isScrollable"));
    Msg(cell, "setScrollable:", YES);
    EXPECT_TRUE(Msg<BOOL>(cell, "isScrollable"));
    Msg(field, "setStringValue:", nil);
    // Nil is handed back as nil, not turned into the empty string a new field starts with.
    EXPECT_EQ(Msg<id>(field, "stringValue"), nil);
}

TEST_F(NSTextFieldTest, FocusGoesToTheFieldEditorWhichTypesIntoTheField)
{
    ASSERT_TRUE(Msg<BOOL>(window, "makeFirstResponder:", field));
    // The window's first responder is the editor, not the field that was asked for, so the keys
    // below reach the field through it.
    id editor = Msg<id>(window, "firstResponder");
    EXPECT_TRUE(Msg<BOOL>(editor, "isKindOfClass:", ClassObject("NSTextView")));
    EXPECT_EQ(Msg<id>(field, "currentEditor"), editor);
    Key("a");
    // Two UTF-8 bytes for one character. The single backspace that follows has to take both away,
    // or a broken sequence would stay in the text.
    Key("\xC3\xA9");
    Key("\x7f");
    Key("b");
    Key("\r");
    // The begin note comes before the first character goes in, so its text is empty. Return ends
    // the session without adding a character.
    EXPECT_EQ(notes, (std::vector<std::string>{"textDidBeginEditing: ", "textDidChange: a",
                                               "textDidChange: a\xC3\xA9", "textDidChange: a", "textDidChange: ab",
                                               "textDidEndEditing: ab"}));
    Key("c");
    Msg<BOOL>(window, "makeFirstResponder:", static_cast<id>(nullptr));
    // Return left the field taking keys, so "c" lands after "ab"; giving up the first responder
    // then ends editing a second time.
    EXPECT_EQ(notes.back(), "textDidEndEditing: abc");
    EXPECT_EQ(Msg<id>(field, "currentEditor"), nil);
}

TEST_F(NSTextFieldTest, EditingActionsUseTheGeneralPasteboard)
{
    Msg(field, "setStringValue:", Str("word"));
    // Selects the whole text and starts editing, which is why the first responder asked for next
    // is the field's editor.
    Msg(field, "selectText:", nil);
    id editor = Msg<id>(window, "firstResponder");
    Msg(editor, "copy:", nil);
    EXPECT_EQ(Pasteboard(), "word");
    Msg(editor, "cut:", nil);
    EXPECT_EQ(Text(Msg<id>(field, "stringValue")), "");
    Msg(editor, "paste:", nil);
    Msg(editor, "paste:", nil);
    // The cut left the field empty, and the first paste leaves the caret after its text, so the
    // second adds to it instead of replacing it.
    EXPECT_EQ(Text(Msg<id>(field, "stringValue")), "wordword");
    // Without this the pasteboard would still hold "word", and a copy that does nothing could not
    // be told from one that works.
    NSPasteboardTestResetAll();
    Msg(editor, "copy:", nil); // empty selection: nothing
    EXPECT_EQ(Pasteboard(), "");
    EXPECT_TRUE(NSTextFieldTestType(reinterpret_cast<NSTextField*>(field), "\xff!"));
    // The byte FF is not valid UTF-8, so it arrives as the replacement character EF BF BD, while
    // the "!" after it is kept.
    EXPECT_EQ(Text(Msg<id>(field, "stringValue")), "wordword\xEF\xBF\xBD!");
}

namespace {

// The columns of the field where the colour fills a highlight's height (window points at scale 1).
std::vector<int> TextFieldTestColumnsOf(id window, uint32_t rgb)
{
    std::vector<int> columns;
    cairo_surface_t* picture = NSWindowTestCopyContent(reinterpret_cast<NSWindow*>(window));
    // Without a picture the list is empty, the same answer as when no column has the colour.
    if (!picture)
        return columns;
    // Cairo may hold back drawing, so the surface is flushed before its pixels are read directly.
    cairo_surface_flush(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const int height = cairo_image_surface_get_height(picture);
    for (int x = 10; x < 110; ++x) // the field's columns
    {
        int found = 0;
        // The field spans 10 to 32 points up from the bottom, but picture rows count down from the
        // top, hence height - 32 up to height - 10. The mask drops the top byte, which is not part
        // of the colour.
        for (int y = height - 32; y < height - 10; ++y) // its rows, from the top of the picture
            found += (*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF) == rgb;
        if (found >= 4) // a highlight's column, not a glyph's edge
            columns.push_back(x);
    }
    // The copy belongs to this function and has to be destroyed once the pixels are read.
    cairo_surface_destroy(picture);
    return columns;
}

} // namespace

// The selection shows behind the selected characters while the field is edited: light blue in
// the key window, light grey in another, nothing once editing ends.
TEST_F(NSTextFieldTest, TheSelectionShowsWhileTheFieldIsEdited)
{
    constexpr uint32_t kBlue = 0xB3D7FF;
    constexpr uint32_t kGrey = 0xDCDCDC;
    Msg(field, "setStringValue:", Str("Hello world"));
    // The text has 11 bytes, so a selection from 5 with length 99 is cut to 11 - 5 = 6.
    ASSERT_TRUE(NSTextFieldTestSelect(reinterpret_cast<NSTextField*>(field), 5, 99));
    size_t start = 0;
    size_t length = 0;
    ASSERT_TRUE(NSTextFieldTestSelection(reinterpret_cast<NSTextField*>(field), &start, &length));
    EXPECT_EQ(start, 5u);
    EXPECT_EQ(length, 6u) << "kept within the string";
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xA9 escape.
    Msg(field, "setStringValue:", Str("a\xC3\xA9" "b"));
    // The bytes are a = 0, é = 1 and 2, b = 3. A range from 2 to 3 starts inside é, so its start
    // moves back to 1 while its end stays at 3, giving length 2.
    ASSERT_TRUE(NSTextFieldTestSelect(reinterpret_cast<NSTextField*>(field), 2, 1)); // inside the é
    ASSERT_TRUE(NSTextFieldTestSelection(reinterpret_cast<NSTextField*>(field), &start, &length));
    EXPECT_EQ(start, 1u) << "whole characters";
    EXPECT_EQ(length, 2u);
    Msg(field, "setStringValue:", Str("Hello world"));
    EXPECT_TRUE(TextFieldTestColumnsOf(window, kBlue).empty()) << "not edited";

    ASSERT_TRUE(Msg<BOOL>(window, "makeFirstResponder:", field));
    NSTextFieldTestSelect(reinterpret_cast<NSTextField*>(field), 5, 6); // " world"
    const std::vector<int> blue = TextFieldTestColumnsOf(window, kBlue);
    ASSERT_FALSE(blue.empty());
    EXPECT_GE(blue.front(), 10 + 3 + 25) << "right of \"Hello\"";
    EXPECT_LT(blue.back(), 10 + 3 + 75);
    // First and last column span as many columns as were found only if there is no gap: 40 to 42
    // needs three entries.
    EXPECT_EQ(blue.back() - blue.front() + 1, int(blue.size())) << "one span";

    id other = AppKitTest::NewWindow(CGRectMake(400, 0, 40, 30));
    Msg(other, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
    // Asks for a redraw, so that the picture shows the field as it looks after the other window
    // became key.
    Msg(field, "setNeedsDisplay:", YES);
    EXPECT_TRUE(TextFieldTestColumnsOf(window, kBlue).empty()) << "not the key window";
    // Comparing with the blue columns shows that the selection kept its place and just the colour
    // changed.
    EXPECT_EQ(TextFieldTestColumnsOf(window, kGrey), blue);
    Msg(other, "close");

    Msg<BOOL>(window, "makeFirstResponder:", static_cast<id>(nullptr));
    EXPECT_TRUE(TextFieldTestColumnsOf(window, kBlue).empty()) << "editing ended";
    EXPECT_TRUE(TextFieldTestColumnsOf(window, kGrey).empty());
}

TEST_F(NSTextFieldTest, CommandKeysAreNotTyped)
{
    Msg<BOOL>(window, "makeFirstResponder:", field);
    Key("q", NSEventModifierFlagCommand);
    // Not even a begin note: a Command key must not open an editing session.
    EXPECT_TRUE(notes.empty());
}

TEST_F(NSTextFieldTest, AScrollViewScrollsItsDocumentWithinBoundsByLines)
{
    id scrollView = Add("NSScrollView", CGRectMake(0, 0, 100, 50));
    id clip = Msg<id>(scrollView, "contentView");
    ASSERT_TRUE(Msg<BOOL>(clip, "isKindOfClass:", ClassObject("NSClipView")));
    EXPECT_EQ(Msg<double>(scrollView, "verticalLineScroll"), 10);
    id document = NewControl("NSView", CGRectMake(0, 0, 100, 80));
    Msg(scrollView, "setDocumentView:", document);
    Msg(document, "release");
    EXPECT_EQ(Msg<id>(clip, "documentView"), document);
    EXPECT_EQ(AppKitTest::MsgRect(document, "frame").origin.y, 0);
    // Not flipped: upward wheel deltas show more of the document's top, which is up.
    NSEventTestInjectScroll(reinterpret_cast<NSWindow*>(window), CGPointMake(50, 25), 0, 2, false);
    // Two lines of 10 points each scroll by 20, and the document's frame moves the opposite way,
    // to -20.
    EXPECT_EQ(AppKitTest::MsgRect(clip, "documentVisibleRect").origin.y, 20);
    EXPECT_EQ(AppKitTest::MsgRect(document, "frame").origin.y, -20);
    NSEventTestInjectScroll(reinterpret_cast<NSWindow*>(window), CGPointMake(50, 25), 0, 9, false);
    // Nine more lines would reach 20 + 90 = 110, but an 80-point document in a 50-point view stops
    // at 80 - 50 = 30.
    EXPECT_EQ(AppKitTest::MsgRect(clip, "documentVisibleRect").origin.y, 30);
    Msg(clip, "scrollToPoint:", CGPointMake(-5, -5));
    EXPECT_EQ(AppKitTest::MsgRect(clip, "documentVisibleRect").origin.y, 0);
    // A new clip view takes the document along.
    id other = NewControl("NSClipView", AppKitTest::MsgRect(clip, "frame"));
    // The scroll view lets go of the old clip view when it is replaced, so it is retained to be
    // asked for its document afterwards.
    Msg(clip, "retain");
    Msg(scrollView, "setContentView:", other);
    Msg(other, "release");
    EXPECT_EQ(Msg<id>(scrollView, "documentView"), document);
    EXPECT_EQ(Msg<id>(clip, "documentView"), nil);
    Msg(clip, "release");
}

namespace {

// Scroll bars show beside the clip view when the document does not fit (always, unless they
// hide by themselves); a press on the track scrolls a page, a drag of the knob follows it.
TEST_F(NSTextFieldTest, ScrollBarsShowWhenNeededAndScrollOnClicksAndDrags)
{
    id scrollView = Add("NSScrollView", CGRectMake(0, 0, 100, 60));
    id clip = Msg<id>(scrollView, "contentView");
    Msg(scrollView, "setAutohidesScrollers:", YES);
    Msg(scrollView, "setHasVerticalScroller:", YES);
    id document = NewControl("NSView", CGRectMake(0, 0, 100, 40));
    Msg(scrollView, "setDocumentView:", document);
    Msg(document, "release");
    EXPECT_EQ(AppKitTest::MsgRect(clip, "frame").size.width, 100) << "the document fits: no scroll bar";
    Msg(document, "setFrameSize:", CGSizeMake(85, 240));
    // The document is now 240 points tall in a 60-point view, so the bar appears and takes 100 -
    // 85 = 15 points from the clip view.
    EXPECT_EQ(AppKitTest::MsgRect(clip, "frame").size.width, 85) << "a 15-point bar at the right";
    // Not flipped: the scroll position 0 shows the document's bottom, the knob at the bar's bottom.
    Click(window, CGPointMake(92, 55), CGPointMake(92, 55));
    // The knob is 60 * 60 / 240 = 15 points long and sits at 0 to 15, so a press at y = 55 hits
    // the track above it and scrolls one view height, 60 points.
    EXPECT_EQ(AppKitTest::MsgRect(clip, "documentVisibleRect").origin.y, 60) << "a page up";
    const double before = AppKitTest::MsgRect(clip, "documentVisibleRect").origin.y;
    // The knob is 15 points of a 60-point bar; dragging it 45 points up reaches the top.
    const double knobMiddle = 60 * (1 - before / 180) - 7.5 + 0; // travel 45 from the bottom
    auto* w = reinterpret_cast<NSWindow*>(window);
    // At position 60 of 180 the knob starts at 45 * 60 / 180 = 15 and ends at 30. Adding 9 gives y
    // = 24, inside the knob, so the press starts a drag and not another page.
    const double y = 45 * before / 180 + 9;
    (void)knobMiddle;
    NSEventTestInjectMouse(w, NSEventTypeLeftMouseDown, CGPointMake(92, y), 1, 0);
    NSEventTestInjectMouse(w, NSEventTypeLeftMouseDragged, CGPointMake(92, y + 100), 0, 0);
    NSEventTestInjectMouse(w, NSEventTypeLeftMouseUp, CGPointMake(92, y + 100), 1, 0);
    // The pointer moves 100 points though the knob can travel just 30 more; the position stops at
    // 240 - 60 = 180.
    EXPECT_EQ(AppKitTest::MsgRect(clip, "documentVisibleRect").origin.y, 180) << "dragged to the top";
    // A zero-size document: no knob, no division by zero.
    Msg(document, "setFrameSize:", CGSizeMake(0, 0));
    EXPECT_EQ(AppKitTest::MsgRect(clip, "documentVisibleRect").origin.y, 0);
    // The click and the redraw carry no expectation of their own; they run the event and drawing
    // code with an empty document.
    Click(window, CGPointMake(50, 30), CGPointMake(50, 30));
    Msg(window, "display");
}

} // namespace

namespace {

// A key as the X11 presenter sends it: the characters Cocoa gives the key, and its key code.
struct TextFieldTestKey
{
    const char* characters;
    unsigned short code;
};

constexpr TextFieldTestKey kLeft{"\xEF\x9C\x82", 123};
constexpr TextFieldTestKey kRight{"\xEF\x9C\x83", 124};
constexpr TextFieldTestKey kUp{"\xEF\x9C\x80", 126};
constexpr TextFieldTestKey kDown{"\xEF\x9C\x81", 125};
constexpr TextFieldTestKey kHome{"\xEF\x9C\xA9", 115};
constexpr TextFieldTestKey kEnd{"\xEF\x9C\xAB", 119};
constexpr TextFieldTestKey kDelete{"\xEF\x9C\xA8", 117};
constexpr TextFieldTestKey kBackspace{"\x7f", 51};
// Its characters are ordinary UTF-8 bytes to a careless editor. The F5 case checks that they are
// not inserted as text.
constexpr TextFieldTestKey kF5{"\xEF\x9C\x88", 96};
constexpr TextFieldTestKey kLetterX{"x", 7};
constexpr TextFieldTestKey kLetterA{"a", 0};

// One key press: text and selection before, the key with its modifiers, then text and selection
// after. Positions and lengths count UTF-8 bytes, not characters, so the end of "a\xC3\xA9" is 3.
struct TextFieldTestCase
{
    const char* name;
    const char* text;
    size_t start; // the selection before, its moving end at its end
    size_t length;
    TextFieldTestKey key;
    NSUInteger modifiers;
    const char* textAfter;
    size_t startAfter;
    size_t lengthAfter;
};

constexpr NSUInteger kShift = NSEventModifierFlagShift;
constexpr NSUInteger kCommand = NSEventModifierFlagCommand;

// Shift moves one end and keeps the other: from 0 to 2, Shift-Left brings the end back to 1 and
// leaves length 1. Plain arrows collapse a selection instead of stepping from it: 1 to 3 with Left
// becomes a caret at 1. A step covers a whole character, so Left from 3 in "a\xC3\xA9" goes to 1.
const TextFieldTestCase kTextFieldCases[] = {
    {"Left moves back", "abc", 3, 0, kLeft, 0, "abc", 2, 0},
    {"Left collapses a selection to its start", "abc", 1, 2, kLeft, 0, "abc", 1, 0},
    {"Left at the start stays", "abc", 0, 0, kLeft, 0, "abc", 0, 0},
    {"Left steps over a whole character", "a\xC3\xA9", 3, 0, kLeft, 0, "a\xC3\xA9", 1, 0},
    {"Right moves on", "abc", 0, 0, kRight, 0, "abc", 1, 0},
    {"Right collapses a selection to its end", "abc", 1, 1, kRight, 0, "abc", 2, 0},
    {"Shift-Left extends back", "abc", 3, 0, kLeft, kShift, "abc", 2, 1},
    {"Shift-Left shrinks a selection from its end", "abc", 0, 2, kLeft, kShift, "abc", 0, 1},
    {"Shift-Right extends on", "abc", 1, 0, kRight, kShift, "abc", 1, 1},
    {"Home goes to the start", "abc", 2, 0, kHome, 0, "abc", 0, 0},
    {"End goes to the end", "abc", 0, 1, kEnd, 0, "abc", 3, 0},
    {"Up goes to the start", "abc", 2, 0, kUp, 0, "abc", 0, 0},
    {"Down goes to the end", "abc", 1, 0, kDown, 0, "abc", 3, 0},
    {"Shift-Home selects to the start", "abc", 2, 0, kHome, kShift, "abc", 0, 2},
    {"Shift-End selects to the end", "abc", 1, 0, kEnd, kShift, "abc", 1, 2},
    {"Delete deletes forward", "abc", 1, 0, kDelete, 0, "ac", 1, 0},
    {"Delete at the end deletes nothing", "abc", 3, 0, kDelete, 0, "abc", 3, 0},
    {"Delete deletes the selection", "abc", 0, 2, kDelete, 0, "c", 0, 0},
    {"Delete deletes a whole character", "\xC3\xA9z", 0, 0, kDelete, 0, "z", 0, 0},
    {"Backspace deletes back", "abc", 3, 0, kBackspace, 0, "ab", 2, 0},
    {"Another function key types nothing", "abc", 1, 0, kF5, 0, "abc", 1, 0},
    {"A letter goes in at the caret", "abc", 1, 0, kLetterX, 0, "axbc", 2, 0},
    {"A letter replaces the selection", "abc", 1, 2, kLetterX, 0, "ax", 2, 0},
    {"Command-A selects everything", "abc", 1, 0, kLetterA, kCommand, "abc", 0, 3},
};

} // namespace

// Each key of the table, as the presenter sends it, to a field being edited.
TEST_F(NSTextFieldTest, KeysMoveTheCaretExtendTheSelectionAndEdit)
{
    ASSERT_TRUE(Msg<BOOL>(window, "makeFirstResponder:", field));
    auto* textField = reinterpret_cast<NSTextField*>(field);
    // The cases share one field and one editing session, so text and selection are set afresh for
    // each and no case builds on the result of the one before.
    for (const TextFieldTestCase& c : kTextFieldCases)
    {
        SCOPED_TRACE(c.name);
        Msg(field, "setStringValue:", Str(c.text));
        ASSERT_TRUE(NSTextFieldTestSelect(textField, c.start, c.length));
        NSEventTestInjectKey(NSEventTypeKeyDown, c.key.characters, c.key.characters, c.key.code, c.modifiers);
        NSEventTestInjectKey(NSEventTypeKeyUp, c.key.characters, c.key.characters, c.key.code, c.modifiers);
        // No case expects 99, so values left unwritten by the query would fail the comparison.
        size_t start = 99;
        size_t length = 99;
        ASSERT_TRUE(NSTextFieldTestSelection(textField, &start, &length));
        EXPECT_EQ(Text(Msg<id>(field, "stringValue")), c.textAfter);
        EXPECT_EQ(start, c.startAfter);
        EXPECT_EQ(length, c.lengthAfter);
    }
}

// Shift-arrows keep the end that did not move: back and forth around where they began.
TEST_F(NSTextFieldTest, ShiftArrowsTurnAroundTheFixedEnd)
{
    ASSERT_TRUE(Msg<BOOL>(window, "makeFirstResponder:", field));
    auto* textField = reinterpret_cast<NSTextField*>(field);
    Msg(field, "setStringValue:", Str("abcd"));
    NSTextFieldTestSelect(textField, 2, 0);
    size_t start = 0;
    size_t length = 0;
    // The fixed end is 2. Two steps left take the moving end to 0, which selects 0 to 2.
    for (int i = 0; i < 2; ++i)
        NSEventTestInjectKey(NSEventTypeKeyDown, kLeft.characters, kLeft.characters, kLeft.code, kShift);
    NSTextFieldTestSelection(textField, &start, &length);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(length, 2u);
    // From 0 the moving end goes to 1, 2 and 3. It passes the fixed end at 2, so the selection
    // becomes 2 to 3, with start 2 and length 1.
    for (int i = 0; i < 3; ++i)
        NSEventTestInjectKey(NSEventTypeKeyDown, kRight.characters, kRight.characters, kRight.code, kShift);
    NSTextFieldTestSelection(textField, &start, &length);
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(length, 1u);
}

// Command-Z takes back the typing, Shift-Command-Z brings it back, each as a change of the
// editing session.
TEST_F(NSTextFieldTest, CommandZUndoesAndShiftCommandZRedoes)
{
    ASSERT_TRUE(Msg<BOOL>(window, "makeFirstResponder:", field));
    Msg(field, "setStringValue:", Str("name"));
    // With the whole of "name" selected, the first letter replaces it, so undoing the typing also
    // has to bring the old text back.
    NSTextFieldTestSelect(reinterpret_cast<NSTextField*>(field), 0, 4);
    Key("t");
    Key("a");
    Key("\x7f");
    EXPECT_EQ(Text(Msg<id>(field, "stringValue")), "t");
    NSEventTestInjectKey(NSEventTypeKeyDown, "z", "z", 6, kCommand);
    // The first undo takes back the backspace alone.
    EXPECT_EQ(Text(Msg<id>(field, "stringValue")), "ta");
    NSEventTestInjectKey(NSEventTypeKeyDown, "z", "z", 6, kCommand);
    // Both letters and the replacement of "name" go in one step: typing in a row is undone
    // together, apart from the deletion that followed it.
    EXPECT_EQ(Text(Msg<id>(field, "stringValue")), "name");
    // With Shift held the characters are "Z" while the second string stays "z". The redo restores
    // the typing step, not the deletion.
    NSEventTestInjectKey(NSEventTypeKeyDown, "Z", "z", 6, kCommand | kShift);
    EXPECT_EQ(Text(Msg<id>(field, "stringValue")), "ta");
    EXPECT_EQ(notes.back(), "textDidChange: ta");
}

// A press places the caret at the nearest character boundary, a double press selects the word
// under it, and a drag selects from the press to the pointer.
TEST_F(NSTextFieldTest, ClicksPlaceTheCaretAndDoubleClicksSelectAWord)
{
    constexpr uint32_t kBlue = 0xB3D7FF;
    Msg(field, "setStringValue:", Str("one two"));
    auto* textField = reinterpret_cast<NSTextField*>(field);
    auto* w = reinterpret_cast<NSWindow*>(window);
    ASSERT_TRUE(Msg<BOOL>(window, "makeFirstResponder:", field));
    // Where "one t" ends, from the selection drawn behind it.
    NSTextFieldTestSelect(textField, 0, 5);
    // Character positions are measured from the drawn highlight, so the test does not depend on
    // the font's widths.
    const std::vector<int> selected = TextFieldTestColumnsOf(window, kBlue);
    ASSERT_FALSE(selected.empty());
    const double left = selected.front();
    // One past the last highlighted column is the right edge of the "t" in "two".
    const double two = selected.back() + 1;
    const double y = 10 + 11;
    // One point left of that edge is still over the "t" but nearest to the boundary after it, so
    // the caret goes to 5 and not 4.
    NSEventTestInjectMouse(w, NSEventTypeLeftMouseDown, CGPointMake(two - 1, y), 1, 0);
    NSEventTestInjectMouse(w, NSEventTypeLeftMouseUp, CGPointMake(two - 1, y), 1, 0);
    size_t start = 0;
    size_t length = 9;
    ASSERT_TRUE(NSTextFieldTestSelection(textField, &start, &length));
    EXPECT_EQ(start, 5u) << "after \"one t\"";
    EXPECT_EQ(length, 0u);
    Key("X");
    EXPECT_EQ(Text(Msg<id>(field, "stringValue")), "one tXwo");

    NSEventTestInjectMouse(w, NSEventTypeLeftMouseDown, CGPointMake(left + 2, y), 1, 0);
    NSEventTestInjectMouse(w, NSEventTypeLeftMouseUp, CGPointMake(left + 2, y), 1, 0);
    // The second press carries click count 2. The pair before it has count 1, as in a real double
    // click, and by itself just places the caret.
    NSEventTestInjectMouse(w, NSEventTypeLeftMouseDown, CGPointMake(left + 2, y), 2, 0);
    NSEventTestInjectMouse(w, NSEventTypeLeftMouseUp, CGPointMake(left + 2, y), 2, 0);
    NSTextFieldTestSelection(textField, &start, &length);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(length, 3u) << "\"one\"";
    // Looks for an end note with the current text: a click that took the focus away and gave it
    // back would have left one.
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "textDidEndEditing: one tXwo"), 0)
        << "a click into the field goes on editing it";

    NSEventTestInjectMouse(w, NSEventTypeLeftMouseDown, CGPointMake(left, y), 1, 0);
    // The drag ends beyond the text but inside the field, so the selection runs to the end of "one
    // tXwo", which is 8 bytes.
    NSEventTestInjectMouse(w, NSEventTypeLeftMouseDragged, CGPointMake(100, y), 1, 0);
    NSEventTestInjectMouse(w, NSEventTypeLeftMouseUp, CGPointMake(100, y), 1, 0);
    NSTextFieldTestSelection(textField, &start, &length);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(length, 8u);
}

// A text of 10,000 characters: edited, the field scrolls to show the caret at its end and
// draws nothing outside itself; the arrows and typing still work.
TEST_F(NSTextFieldTest, AVeryLongTextScrollsWithinTheField)
{
    const std::string text(10000, 'm');
    Msg(field, "setStringValue:", Str(text.c_str()));
    ASSERT_TRUE(Msg<BOOL>(window, "makeFirstResponder:", field));
    // Moves the caret behind the last character, so that the "!" is appended and the field has to
    // scroll there.
    NSEventTestInjectKey(NSEventTypeKeyDown, kEnd.characters, kEnd.characters, kEnd.code, 0);
    Key("!");
    EXPECT_EQ(Text(Msg<id>(field, "stringValue")), text + "!");
    cairo_surface_t* picture = NSWindowTestCopyContent(reinterpret_cast<NSWindow*>(window));
    ASSERT_NE(picture, nullptr);
    cairo_surface_flush(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const int height = cairo_image_surface_get_height(picture);
    int inkOutside = 0;
    int inkNearTheEnd = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < cairo_image_surface_get_width(picture); ++x)
        {
            // Tests the lowest byte of the pixel, the blue one, against half brightness, so dark
            // text and the caret count as ink and a light background does not.
            const bool dark = (*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFF) < 0x80;
            // The field's frame in picture coordinates, with the rows turned around as in
            // TextFieldTestColumnsOf.
            const bool inField = x >= 10 && x < 110 && y >= height - 32 && y < height - 10;
            inkOutside += dark && !inField;
            // Counts ink in the strip near the right edge. Together with the zero outside, it
            // shows that the text reaches its end there and is cut off at the frame.
            inkNearTheEnd += dark && inField && x >= 90 && x < 107;
        }
    cairo_surface_destroy(picture);
    EXPECT_EQ(inkOutside, 0);
    EXPECT_GT(inkNearTheEnd, 0) << "the end of the text shows";
}

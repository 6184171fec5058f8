// Text fields: the string, the look, and in-place editing with its notifications and the
// editing actions over the general pasteboard.

#include "AppKit/AppKitInternal.h"
#include "AppKit/X11/X11Presenter.h"

#include <CoreText/CTFont.h>

#include <CoreFoundation/CFRunLoop.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace PlatformImpl {

namespace {

struct TextFieldCellObject
{
    CellObject cell;
    bool scrollable;
    NSUInteger lineBreakMode; // NSLineBreakByTruncatingHead: the end of a long text shows
};

struct TextFieldState
{
    id string = nullptr;          // retained; nil after setStringValue: nil
    id textColor = nullptr;       // retained
    id backgroundColor = nullptr; // retained
    bool bordered = false;
    bool editing = false;
    size_t selectionStart = 0; // bytes of the string
    size_t selectionLength = 0;
    bool caretAtStart = false; // the end of the selection the arrows move
    size_t dragAnchor = 0;     // where a press in the field began its selection
    NSInteger pressClicks = 0; // the click count of the last press the field saw
    double scroll = 0;         // points the text is shifted left to keep the caret in view
    bool caretShown = true;    // the blink's phase
    CFRunLoopTimerRef blink = nullptr;
    bool coalesceTyping = false; // typing goes into the last undo step
    struct Step
    {
        std::string text;
        size_t start;
        size_t length;
    };
    std::vector<Step> undo;
    std::vector<Step> redo;
    id editor = nullptr; // retained; a subview while it edits the field
};

struct TextFieldObject
{
    ControlObject control;
    TextFieldState* state;
};

struct FieldEditorObject
{
    ViewObject view;
    id field; // not retained; nil when it edits nothing
};

} // namespace

OBJC_BUILTIN_CLASS(NSTextView, "NSTextView", NSView, NSObject, sizeof(FieldEditorObject), 0);
OBJC_BUILTIN_CLASS(NSTextFieldCell, "NSTextFieldCell", NSActionCell, NSObject, sizeof(TextFieldCellObject), 0);
OBJC_BUILTIN_CLASS(NSTextField, "NSTextField", NSControl, NSObject, sizeof(TextFieldObject), 0);

namespace {

constexpr NSUInteger kCommandOrControl = NSEventModifierFlagCommand | NSEventModifierFlagControl;
constexpr const char* kTextType = "public.utf8-plain-text";

TextFieldState& F(id field)
{
    return *reinterpret_cast<TextFieldObject*>(field)->state;
}

bool IsTextField(id object)
{
    return object && Send<BOOL>(object, Sel("isKindOfClass:"), reinterpret_cast<id>(&NSTextField_class));
}

// The string's bytes (up to a NUL); none for nil.
std::string BytesOf(id string)
{
    return string ? Utf8Of(string) : std::string();
}

void Post(id self, const char* selector)
{
    id name = NewStringObject(selector);
    id notification =
        Send<id>(objc_getClass("NSNotification"), Sel("notificationWithName:object:"), name, self);
    Send(self, Sel(selector), notification);
}

// Length of the UTF-8 sequence starting at the byte; 1 for a stray byte.
size_t SequenceLength(const std::string& text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    if (at + length > text.size())
        return 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

void SetString(id self, const std::string& text)
{
    id string = AsId(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                             CFIndex(text.size()), kCFStringEncodingUTF8, false));
    Assign(F(self).string, string);
    ReleaseObject(string);
    Send(self, Sel("setNeedsDisplay:"), YES);
}

// The text with each byte that starts no UTF-8 sequence replaced by U+FFFD, as typing
// can only give characters.
std::string Characters(const std::string& bytes)
{
    std::string text;
    for (size_t at = 0; at < bytes.size();)
    {
        const size_t length = SequenceLength(bytes, at);
        if (length == 1 && static_cast<unsigned char>(bytes[at]) >= 0x80)
            text += "\xEF\xBF\xBD";
        else
            text.append(bytes, at, length);
        at += length;
    }
    return text;
}

constexpr size_t kUndoSteps = 100;
constexpr double kBlinkSeconds = 0.5;

void PushStep(std::vector<TextFieldState::Step>& steps, TextFieldState::Step step)
{
    if (steps.size() == kUndoSteps)
        steps.erase(steps.begin());
    steps.push_back(std::move(step));
}

// The caret shows at once after a change or a move, and blinks from then on.
void ShowCaret(id self)
{
    TextFieldState& s = F(self);
    s.caretShown = true;
    if (s.blink)
        CFRunLoopTimerSetNextFireDate(s.blink, CFAbsoluteTimeGetCurrent() + kBlinkSeconds);
}

void Blink(CFRunLoopTimerRef, void* info)
{
    auto self = static_cast<id>(info);
    TextFieldState& s = F(self);
    s.caretShown = !s.caretShown;
    Send(self, Sel("setNeedsDisplay:"), YES);
}

// Blinking runs while the field is shown on a display, not in memory where pictures are
// taken.
void StartBlinking(id self)
{
    TextFieldState& s = F(self);
    s.caretShown = true;
    if (s.blink || !X11::IsPresenting())
        return;
    CFRunLoopTimerContext context{0, self, nullptr, nullptr, nullptr};
    s.blink = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + kBlinkSeconds, kBlinkSeconds, 0, 0, Blink,
                                   &context);
    CFRunLoopAddTimer(CFRunLoopGetMain(), s.blink, kCFRunLoopCommonModes);
}

void StopBlinking(TextFieldState& s)
{
    s.caretShown = true;
    if (!s.blink)
        return;
    CFRunLoopTimerInvalidate(s.blink);
    CFRelease(s.blink);
    s.blink = nullptr;
}

// The start of the character before the byte position (0 at the start).
size_t PreviousCharacter(const std::string& text, size_t at)
{
    if (at == 0)
        return 0;
    size_t previous = at - 1;
    while (previous > 0 && (static_cast<unsigned char>(text[previous]) & 0xC0) == 0x80 &&
           SequenceLength(text, previous - 1) > 1)
        --previous;
    return previous;
}

size_t NextCharacter(const std::string& text, size_t at)
{
    return at >= text.size() ? text.size() : at + SequenceLength(text, at);
}

enum class Deletion
{
    None,
    Backward,
    Forward
};

// Replaces the selection with the bytes (the character before or after the caret when
// deleting with an empty selection) as one change of the editing session.
void Edit(id self, const std::string& bytes, Deletion deletion = Deletion::None)
{
    TextFieldState& s = F(self);
    std::string text = BytesOf(s.string);
    size_t start = std::min(s.selectionStart, text.size());
    size_t length = std::min(s.selectionLength, text.size() - start);
    const bool backspace = deletion != Deletion::None;
    if (deletion == Deletion::Backward && length == 0)
    {
        if (start == 0)
            return;
        const size_t previous = PreviousCharacter(text, start);
        length = start - previous;
        start = previous;
    }
    else if (deletion == Deletion::Forward && length == 0)
    {
        if (start == text.size())
            return;
        length = NextCharacter(text, start) - start;
    }
    if (!s.editing)
    {
        s.editing = true;
        Post(self, "textDidBeginEditing:");
        if (!IsTextField(self) || !reinterpret_cast<TextFieldObject*>(self)->state)
            return;
    }
    const std::string inserted = Characters(bytes);
    // Characters typed one after another are one step.
    const bool typing = !backspace && inserted.size() > 0 && inserted.size() <= 4;
    if (!(typing && length == 0 && s.coalesceTyping && start == s.selectionStart))
        PushStep(s.undo, {BytesOf(s.string), s.selectionStart, s.selectionLength});
    s.redo.clear();
    s.coalesceTyping = typing;
    text.replace(start, length, inserted);
    s.selectionStart = start + inserted.size();
    s.selectionLength = 0;
    s.caretAtStart = false;
    ShowCaret(self);
    SetString(self, text);
    Post(self, "textDidChange:");
}

void EndEditing(id self)
{
    TextFieldState& s = F(self);
    if (!s.editing)
        return;
    s.editing = false;
    Post(self, "textDidEndEditing:");
}

// ---- NSTextFieldCell ---------------------------------------------------------------------------

void CellSetScrollable(id self, SEL, BOOL flag)
{
    reinterpret_cast<TextFieldCellObject*>(self)->scrollable = flag != NO;
}

BOOL CellIsScrollable(id self, SEL)
{
    return reinterpret_cast<TextFieldCellObject*>(self)->scrollable ? YES : NO;
}

void CellSetLineBreakMode(id self, SEL, NSUInteger mode)
{
    reinterpret_cast<TextFieldCellObject*>(self)->lineBreakMode = mode;
    if (id view = CellOf(self).controlView)
        Send(view, Sel("setNeedsDisplay:"), YES);
}

NSUInteger CellLineBreakMode(id self, SEL)
{
    return reinterpret_cast<TextFieldCellObject*>(self)->lineBreakMode;
}

// ---- NSTextField -------------------------------------------------------------------------------

id ClassCellClass(id, SEL)
{
    return reinterpret_cast<id>(&NSTextFieldCell_class);
}

id InitWithFrame(id self, SEL sel, CGRect frame)
{
    auto* field = reinterpret_cast<TextFieldObject*>(self);
    if (!field->state)
        field->state = new TextFieldState;
    self = SendSuper<id>(self, &NSTextField_class, sel, frame);
    if (self)
    {
        Assign(F(self).string, EmptyString());
        Assign(F(self).textColor, Send<id>(objc_getClass("NSColor"), Sel("textColor")));
        Assign(F(self).backgroundColor, Send<id>(objc_getClass("NSColor"), Sel("textBackgroundColor")));
    }
    return self;
}

void Dealloc(id self, SEL sel)
{
    auto* field = reinterpret_cast<TextFieldObject*>(self);
    if (TextFieldState* s = field->state)
    {
        StopBlinking(*s);
        if (s->editor)
            reinterpret_cast<FieldEditorObject*>(s->editor)->field = nullptr;
        for (id object : {s->string, s->textColor, s->backgroundColor, s->editor})
            ReleaseObject(object);
        delete s;
        field->state = nullptr;
    }
    SendSuper(self, &NSTextField_class, sel);
}

id StringValue(id self, SEL)
{
    return F(self).string;
}

void SetStringValue(id self, SEL, id string)
{
    TextFieldState& s = F(self);
    Assign(s.string, string);
    const size_t size = BytesOf(string).size();
    s.selectionStart = std::min(s.selectionStart, size);
    s.selectionLength = std::min(s.selectionLength, size - s.selectionStart);
    s.undo.clear();
    s.redo.clear();
    s.coalesceTyping = false;
    Send(self, Sel("setNeedsDisplay:"), YES);
}

void SetBordered(id self, SEL, BOOL flag)
{
    F(self).bordered = flag != NO;
    Send(self, Sel("setNeedsDisplay:"), YES);
}

BOOL IsBordered(id self, SEL)
{
    return F(self).bordered ? YES : NO;
}

void SetTextColor(id self, SEL, id color)
{
    Assign(F(self).textColor, color);
    Send(self, Sel("setNeedsDisplay:"), YES);
}

void SetBackgroundColor(id self, SEL, id color)
{
    Assign(F(self).backgroundColor, color);
    Send(self, Sel("setNeedsDisplay:"), YES);
}

BOOL AnswerYes(id, SEL)
{
    return YES;
}

// A disabled field is not edited.
BOOL AcceptsFirstResponder(id self, SEL)
{
    return Send<BOOL>(self, Sel("isEnabled"));
}

id& EditorField(id editor)
{
    return reinterpret_cast<FieldEditorObject*>(editor)->field;
}

// The field hands the first responder on to its editor, a subview covering it.
BOOL BecomeFirstResponder(id self, SEL)
{
    id window = WindowOfView(self);
    if (!window)
        return YES;
    TextFieldState& s = F(self);
    if (!s.editor)
    {
        s.editor = Send<id>(Send<id>(reinterpret_cast<id>(&NSTextView_class), Sel("alloc")), Sel("initWithFrame:"),
                            ViewBounds(self));
        EditorField(s.editor) = self;
    }
    if (Send<id>(s.editor, Sel("superview")) != self)
        Send(self, Sel("addSubview:"), s.editor);
    Send<BOOL>(window, Sel("makeFirstResponder:"), s.editor);
    // Given the focus, the field selects its text (a click then places the caret).
    s.selectionStart = 0;
    s.selectionLength = BytesOf(s.string).size();
    s.caretAtStart = false;
    s.coalesceTyping = false;
    StartBlinking(self);
    Send(self, Sel("setNeedsDisplay:"), YES); // its selection shows
    return YES;
}

id CurrentEditor(id self, SEL)
{
    id editor = F(self).editor;
    id window = WindowOfView(self);
    return editor && window && Send<id>(window, Sel("firstResponder")) == editor ? editor : nullptr;
}

BOOL ResignFirstResponder(id self, SEL)
{
    EndEditing(self);
    return YES;
}

void SelectAll(id self, SEL, id)
{
    TextFieldState& s = F(self);
    s.selectionStart = 0;
    s.selectionLength = BytesOf(s.string).size();
    s.caretAtStart = false;
    s.coalesceTyping = false;
    Send(self, Sel("setNeedsDisplay:"), YES);
}

void SelectText(id self, SEL, id sender)
{
    if (id window = WindowOfView(self))
        if (Send<id>(window, Sel("firstResponder")) != self)
            Send<BOOL>(window, Sel("makeFirstResponder:"), self);
    SelectAll(self, Sel("selectAll:"), sender);
}

std::string SelectedBytes(id self)
{
    TextFieldState& s = F(self);
    std::string text = BytesOf(s.string);
    const size_t start = std::min(s.selectionStart, text.size());
    return text.substr(start, std::min(s.selectionLength, text.size() - start));
}

void Copy(id self, SEL, id)
{
    const std::string bytes = SelectedBytes(self);
    if (bytes.empty())
        return;
    id pasteboard = Send<id>(objc_getClass("NSPasteboard"), Sel("generalPasteboard"));
    id type = NewStringObject(kTextType);
    const void* types[] = {type};
    CFArrayRef list = CFArrayCreate(nullptr, types, 1, &kCFTypeArrayCallBacks);
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size()));
    Send<NSInteger>(pasteboard, Sel("declareTypes:owner:"), AsId(list), static_cast<id>(nullptr));
    Send<BOOL>(pasteboard, Sel("setData:forType:"), AsId(data), type);
    CFRelease(data);
    CFRelease(list);
}

void Cut(id self, SEL sel, id sender)
{
    if (SelectedBytes(self).empty())
        return;
    Copy(self, sel, sender);
    Edit(self, {});
}

void Paste(id self, SEL, id)
{
    id pasteboard = Send<id>(objc_getClass("NSPasteboard"), Sel("generalPasteboard"));
    id data = Send<id>(pasteboard, Sel("dataForType:"), NewStringObject(kTextType));
    if (!data)
        return;
    auto bytes = static_cast<CFDataRef>(static_cast<const void*>(data));
    std::string text(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes)), size_t(CFDataGetLength(bytes)));
    Edit(self, text.substr(0, text.find('\0')));
}

// Moves the caret (the selection's moving end with extend) to the byte position.
void MoveCaret(id self, size_t caret, bool extend)
{
    TextFieldState& s = F(self);
    const size_t size = BytesOf(s.string).size();
    caret = std::min(caret, size);
    const size_t start = std::min(s.selectionStart, size);
    const size_t end = std::min(start + s.selectionLength, size);
    const size_t anchor = extend ? (s.caretAtStart ? end : start) : caret;
    s.selectionStart = std::min(anchor, caret);
    s.selectionLength = std::max(anchor, caret) - s.selectionStart;
    s.caretAtStart = caret < anchor;
    s.coalesceTyping = false;
    ShowCaret(self);
    Send(self, Sel("setNeedsDisplay:"), YES);
}

// The arrows, Home and End (Shift extends the selection); Up and Down go to the ends of the
// single line. False for other function keys.
bool MoveByKey(id self, unsigned key, bool extend)
{
    TextFieldState& s = F(self);
    const std::string text = BytesOf(s.string);
    const size_t start = std::min(s.selectionStart, text.size());
    const size_t end = std::min(start + s.selectionLength, text.size());
    const size_t caret = s.caretAtStart ? start : end;
    switch (key)
    {
    case 0xF702: // Left: to the selection's start, or one character back
        MoveCaret(self, extend ? PreviousCharacter(text, caret) : start != end ? start : PreviousCharacter(text, caret),
                  extend);
        return true;
    case 0xF703: // Right
        MoveCaret(self, extend ? NextCharacter(text, caret) : start != end ? end : NextCharacter(text, caret), extend);
        return true;
    case 0xF700: // Up
    case 0xF729: // Home
    case 0xF72C: // Page Up
        MoveCaret(self, 0, extend);
        return true;
    case 0xF701: // Down
    case 0xF72B: // End
    case 0xF72D: // Page Down
        MoveCaret(self, text.size(), extend);
        return true;
    default:
        return false;
    }
}

// The first character's code point.
unsigned FirstCode(const std::string& text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t length = SequenceLength(text, 0);
    if (length == 1)
        return lead;
    unsigned code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return code;
}

void KeyDown(id self, SEL sel, id event)
{
    const NSUInteger flags = event ? Send<NSUInteger>(event, Sel("modifierFlags")) : 0;
    const std::string characters = event ? Utf8Of(Send<id>(event, Sel("characters"))) : std::string();
    if ((flags & kCommandOrControl) || characters.empty() || characters == "\x1b")
    {
        SendSuper(self, &NSTextField_class, sel, event);
        return;
    }
    if (characters == "\t" || characters == "\x19")
    {
        EndEditing(self);
        return;
    }
    // Return and Enter end editing and go on to the window, which clicks its default button.
    if (characters == "\r" || characters == "\n" || characters == "\x03")
    {
        EndEditing(self);
        SendSuper(self, &NSTextField_class, sel, event);
        return;
    }
    if (characters == "\x7f" || characters == "\b")
    {
        Edit(self, {}, Deletion::Backward);
        return;
    }
    const unsigned code = FirstCode(characters);
    if (code == 0xF728) // Delete: forward
    {
        Edit(self, {}, Deletion::Forward);
        return;
    }
    if (code >= 0xF700 && code <= 0xF8FF) // other function keys type nothing
    {
        MoveByKey(self, code, (flags & NSEventModifierFlagShift) != 0);
        return;
    }
    if (code < 0x20) // nor do control characters
        return;
    Edit(self, characters);
}

// Undoes (or redoes) the last change of the text, as a change of the editing session.
void UndoStep(id self, bool redo)
{
    TextFieldState& s = F(self);
    std::vector<TextFieldState::Step>& from = redo ? s.redo : s.undo;
    std::vector<TextFieldState::Step>& to = redo ? s.undo : s.redo;
    if (from.empty())
        return;
    TextFieldState::Step step = std::move(from.back());
    from.pop_back();
    to.push_back({BytesOf(s.string), s.selectionStart, s.selectionLength});
    if (!s.editing)
    {
        s.editing = true;
        Post(self, "textDidBeginEditing:");
    }
    s.coalesceTyping = false;
    s.selectionStart = std::min(step.start, step.text.size());
    s.selectionLength = std::min(step.length, step.text.size() - s.selectionStart);
    s.caretAtStart = false;
    ShowCaret(self);
    SetString(self, step.text);
    Post(self, "textDidChange:");
}

void SelectAll(id self, SEL, id);
void Copy(id self, SEL, id);
void Cut(id self, SEL, id);
void Paste(id self, SEL, id);

// Command with A, C, V, X or Z (Shift-Z redoes) edits the field while its editor has the focus.
BOOL PerformKeyEquivalent(id self, SEL sel, id event)
{
    const NSUInteger flags = event ? Send<NSUInteger>(event, Sel("modifierFlags")) : 0;
    const std::string key = event ? Utf8Of(Send<id>(event, Sel("charactersIgnoringModifiers"))) : std::string();
    // Command alone (Shift too for Z); caps lock or other modifiers keep the key.
    const bool shift = (flags & NSEventModifierFlagShift) != 0;
    const char letter = key.size() == 1 ? char(key[0] | 0x20) : 0;
    const NSUInteger allowed = NSEventModifierFlagCommand | (letter == 'z' ? NSUInteger(NSEventModifierFlagShift) : 0);
    const NSUInteger others = flags & NSEventModifierFlagDeviceIndependentFlagsMask & ~allowed;
    if (!(flags & NSEventModifierFlagCommand) || others || !letter || !Send<id>(self, Sel("currentEditor")))
        return SendSuper<BOOL>(self, &NSTextField_class, sel, event);
    switch (letter)
    {
    case 'a': SelectAll(self, Sel("selectAll:"), nullptr); return YES;
    case 'c': Copy(self, Sel("copy:"), nullptr); return YES;
    case 'v': Paste(self, Sel("paste:"), nullptr); return YES;
    case 'x': Cut(self, Sel("cut:"), nullptr); return YES;
    case 'z': UndoStep(self, shift); return YES;
    default: return SendSuper<BOOL>(self, &NSTextField_class, sel, event);
    }
}

void Nothing(id, SEL, id)
{
}

// ---- The field editor (NSTextView) ------------------------------------------------------------

// The editor's messages act on the field it edits.
template <void (*Action)(id, SEL, id)>
void EditorAction(id self, SEL sel, id argument)
{
    if (id field = EditorField(self))
        Action(field, sel, argument);
}

void EditorKeyDown(id self, SEL sel, id event)
{
    id field = EditorField(self);
    const NSUInteger flags = event ? Send<NSUInteger>(event, Sel("modifierFlags")) : 0;
    if (!field || (flags & kCommandOrControl))
    {
        SendSuper(self, &NSTextView_class, sel, event);
        return;
    }
    Send(field, sel, event);
}

BOOL EditorResignFirstResponder(id self, SEL)
{
    if (id field = EditorField(self))
    {
        StopBlinking(F(field));
        EndEditing(field);
        Send(field, Sel("setNeedsDisplay:"), YES); // its selection no longer shows
    }
    return YES;
}

id EditorHitTest(id, SEL, CGPoint)
{
    return nullptr;
}

double Component(id color, const char* name)
{
    return color ? Send<double>(color, Sel(name)) : 0;
}

// The box the text is drawn in, and the text's shift left in it.
CGRect TextBox(id self)
{
    return CGRectInset(ViewBounds(self), 3, 0);
}

bool IsEdited(id self)
{
    return CurrentEditor(self, Sel("currentEditor")) != nullptr;
}

// Keeps the caret (the selection's moving end) in view while the field is edited; the start
// of the text shows otherwise.
double Scroll(id self, const std::vector<double>& offsets, double width)
{
    TextFieldState& s = F(self);
    const double whole = offsets.back();
    if (!IsEdited(self) || whole <= width)
        return s.scroll = 0;
    const size_t size = offsets.size() - 1;
    const size_t start = std::min(s.selectionStart, size);
    const size_t caret = s.caretAtStart ? start : std::min(start + s.selectionLength, size);
    constexpr double kRoom = 2; // for the caret after the last character
    const double x = offsets[caret];
    if (x - s.scroll > width - kRoom)
        s.scroll = x - width + kRoom;
    if (x < s.scroll)
        s.scroll = x;
    s.scroll = std::clamp(s.scroll, 0.0, std::max(0.0, whole - width + kRoom));
    return s.scroll;
}

// The byte position nearest the point (the view's coordinates) along the text as drawn.
size_t PositionAt(id self, CGPoint point)
{
    const std::string text = BytesOf(F(self).string);
    const std::vector<double> offsets = LabelOffsets(text, Send<id>(self, Sel("font")));
    const double x = point.x - TextBox(self).origin.x + F(self).scroll;
    size_t best = 0;
    for (size_t at = 0; at <= text.size(); at = NextCharacter(text, at))
    {
        if (std::abs(offsets[at] - x) < std::abs(offsets[best] - x))
            best = at;
        if (at == text.size())
            break;
    }
    return best;
}

bool IsWordByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || std::isalnum(byte) || byte == '_';
}

// A double press selects the word (or the run of other characters) at the position, a triple
// press everything.
void SelectByClicks(id self, size_t at, NSInteger clicks)
{
    TextFieldState& s = F(self);
    const std::string text = BytesOf(s.string);
    if (clicks >= 3)
    {
        s.dragAnchor = 0;
        SelectAll(self, Sel("selectAll:"), nullptr);
        return;
    }
    if (text.empty())
        return;
    size_t probe = std::min(at, text.size() - 1);
    if (probe > 0 && at == text.size())
        probe = PreviousCharacter(text, at);
    const bool word = IsWordByte(text[probe]);
    size_t start = probe;
    while (start > 0 && IsWordByte(text[start - 1]) == word && !(!word && text[start - 1] != text[probe]))
        --start;
    size_t end = probe;
    while (end < text.size() && IsWordByte(text[end]) == word && !(!word && text[end] != text[probe]))
        ++end;
    s.dragAnchor = start;
    MoveCaret(self, start, false);
    MoveCaret(self, end, true);
}

// A press places the caret (Shift extends the selection to it); a double or triple press
// selects as SelectByClicks does; a drag extends from where the press began.
void MouseDown(id self, SEL, id event)
{
    if (!IsEdited(self) || !event)
        return;
    TextFieldState& s = F(self);
    const std::string text = BytesOf(s.string);
    const size_t at = PositionAt(self, EventLocationInView(self, event));
    const NSInteger clicks = Send<NSInteger>(event, Sel("clickCount"));
    const bool shift = (Send<NSUInteger>(event, Sel("modifierFlags")) & NSEventModifierFlagShift) != 0;
    s.pressClicks = clicks;
    if (clicks >= 2)
        return SelectByClicks(self, at, clicks);
    if (shift)
    {
        const size_t start = std::min(s.selectionStart, text.size());
        s.dragAnchor = s.caretAtStart ? start + s.selectionLength : start;
        MoveCaret(self, s.dragAnchor, false);
        MoveCaret(self, at, true);
        return;
    }
    s.dragAnchor = at;
    MoveCaret(self, at, false);
}

// The field editor sees every press of a field being edited; here a view hosting the field may
// keep a press of a double click from it (a widget's dispatch passes odd counts alone), so the
// release of a press the field did not see selects as that press would have.
void MouseUp(id self, SEL, id event)
{
    if (!IsEdited(self) || !event)
        return;
    TextFieldState& s = F(self);
    const NSInteger clicks = Send<NSInteger>(event, Sel("clickCount"));
    if (clicks >= 2 && s.pressClicks != clicks)
        SelectByClicks(self, PositionAt(self, EventLocationInView(self, event)), clicks);
    s.pressClicks = clicks;
}

void MouseDragged(id self, SEL, id event)
{
    if (!IsEdited(self) || !event)
        return;
    MoveCaret(self, F(self).dragAnchor, false);
    MoveCaret(self, PositionAt(self, EventLocationInView(self, event)), true);
}

// While the field is edited: the selection behind the selected characters, a line high, light
// blue in the key window and light grey in another; without a selection, the caret in the
// text's colour in its visible phase.
void DrawSelection(id self, CGContextRef context, const std::vector<double>& offsets, id font, CGRect box,
                   double shift, double grey)
{
    const TextFieldState& s = F(self);
    if (!IsEdited(self))
        return;
    const size_t size = offsets.size() - 1;
    const size_t start = std::min(s.selectionStart, size);
    const size_t end = start + std::min(s.selectionLength, size - start);
    const double fontSize = font ? CTFontGetSize(static_cast<CTFontRef>(static_cast<const void*>(font))) : 13;
    const double height = std::min(box.size.height, std::round(fontSize * 1.25));
    const double bottom = box.origin.y + (box.size.height - height) / 2;
    if (end == start)
    {
        if (!s.caretShown)
            return;
        const double x = std::round(box.origin.x + offsets[start] - shift);
        FillBox(context, CGRectIntersection(CGRectMake(std::min(x, CGRectGetMaxX(box) - 1), bottom, 1, height), box),
                grey, grey, grey);
        return;
    }
    const double left = box.origin.x + offsets[start] - shift;
    const double right = box.origin.x + offsets[end] - shift;
    const CGRect highlight = CGRectIntersection(CGRectMake(left, bottom, right - left, height), box);
    if (Send<BOOL>(WindowOfView(self), Sel("isKeyWindow")))
        FillBox(context, highlight, 0.70, 0.84, 1.0);
    else
        FillBox(context, highlight, 0.86, 0.86, 0.86);
}


// The end of the text that fits the width after an ellipsis; the text when it fits whole.
std::string HeadTruncated(const std::string& text, id font, double width)
{
    const std::vector<double> offsets = LabelOffsets(text, font);
    if (offsets.back() <= width)
        return text;
    const char* ellipsis = "\u2026";
    const double room = width - LabelWidth(ellipsis, font);
    size_t start = 0;
    while (start < text.size() && offsets.back() - offsets[start] > room)
        start = NextCharacter(text, start);
    return ellipsis + text.substr(start);
}

void DrawRect(id self, SEL, CGRect)
{
    CGContextRef context = CurrentCGContext();
    if (!context)
        return;
    TextFieldState& s = F(self);
    CGRect bounds = ViewBounds(self);
    id background = s.backgroundColor;
    FillBox(context, bounds, Component(background, "redComponent"), Component(background, "greenComponent"),
            Component(background, "blueComponent"));
    if (s.bordered)
        FrameBox(context, bounds, 0.5);
    const bool enabled = Send<BOOL>(self, Sel("isEnabled")) != NO;
    double grey = (Component(s.textColor, "redComponent") + Component(s.textColor, "greenComponent") +
                   Component(s.textColor, "blueComponent")) / 3;
    if (!enabled) // greyed: halfway to the background
        grey = (grey + (Component(background, "redComponent") + Component(background, "greenComponent") +
                        Component(background, "blueComponent")) / 3) / 2;
    const CGRect box = TextBox(self);
    std::string text = BytesOf(s.string);
    id font = Send<id>(self, Sel("font"));
    id cell = Send<id>(self, Sel("cell"));
    if (!IsEdited(self) && cell && Send<BOOL>(cell, Sel("isKindOfClass:"), reinterpret_cast<id>(&NSTextFieldCell_class)) &&
        reinterpret_cast<TextFieldCellObject*>(cell)->lineBreakMode == NSLineBreakByTruncatingHead)
        text = HeadTruncated(text, font, box.size.width);
    const std::vector<double> offsets = LabelOffsets(text, font);
    const double shift = Scroll(self, offsets, box.size.width);
    DrawSelection(self, context, offsets, font, box, shift, grey);
    // Shifted left by the scroll, clipped to the box.
    cairo_t* cr = CairoOf(context);
    cairo_save(cr);
    cairo_rectangle(cr, box.origin.x, box.origin.y, box.size.width, box.size.height);
    cairo_clip(cr);
    CGRect shifted = box;
    shifted.origin.x -= shift;
    shifted.size.width += shift;
    DrawLabel(context, text, font, shifted, false, Send<BOOL>(self, Sel("isFlipped")) != NO, grey);
    cairo_restore(cr);
}

void RegisterTextFieldClasses()
{
    objc_getClass("NSControl"); // the built-in classes first
    Class cell = &NSTextFieldCell_class;
    _objc_registerBuiltinClass(cell);
    AddMethod(cell, "setScrollable:", CellSetScrollable, "v@:c");
    AddMethod(cell, "isScrollable", CellIsScrollable, "c@:");
    AddMethod(cell, "setLineBreakMode:", CellSetLineBreakMode, "v@:Q");
    AddMethod(cell, "lineBreakMode", CellLineBreakMode, "Q@:");

    Class cls = &NSTextField_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(&NSTextField_meta, "cellClass", ClassCellClass, "#@:");
    AddMethod(cls, "initWithFrame:", InitWithFrame, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(cls, "dealloc", Dealloc, "v@:");
    AddMethod(cls, "stringValue", StringValue, "@@:");
    AddMethod(cls, "setStringValue:", SetStringValue, "v@:@");
    AddMethod(cls, "setBordered:", SetBordered, "v@:c");
    AddMethod(cls, "isBordered", IsBordered, "c@:");
    AddMethod(cls, "setTextColor:", SetTextColor, "v@:@");
    AddMethod(cls, "textColor", GetField<F, &TextFieldState::textColor>, "@@:");
    AddMethod(cls, "setBackgroundColor:", SetBackgroundColor, "v@:@");
    AddMethod(cls, "backgroundColor", GetField<F, &TextFieldState::backgroundColor>, "@@:");
    AddMethod(cls, "acceptsFirstResponder", AcceptsFirstResponder, "c@:");
    AddMethod(cls, "becomeFirstResponder", BecomeFirstResponder, "c@:");
    AddMethod(cls, "resignFirstResponder", ResignFirstResponder, "c@:");
    AddMethod(cls, "currentEditor", CurrentEditor, "@@:");
    AddMethod(cls, "selectText:", SelectText, "v@:@");
    AddMethod(cls, "selectAll:", SelectAll, "v@:@");
    AddMethod(cls, "copy:", Copy, "v@:@");
    AddMethod(cls, "cut:", Cut, "v@:@");
    AddMethod(cls, "paste:", Paste, "v@:@");
    AddMethod(cls, "keyDown:", KeyDown, "v@:@");
    AddMethod(cls, "performKeyEquivalent:", PerformKeyEquivalent, "c@:@");
    AddMethod(cls, "mouseDown:", MouseDown, "v@:@");
    AddMethod(cls, "mouseDragged:", MouseDragged, "v@:@");
    AddMethod(cls, "mouseUp:", MouseUp, "v@:@");
    for (const char* name : {"textDidBeginEditing:", "textDidChange:", "textDidEndEditing:"})
        AddMethod(cls, name, Nothing, "v@:@");
    AddMethod(cls, "drawRect:", DrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");

    Class editor = &NSTextView_class;
    _objc_registerBuiltinClass(editor);
    AddMethod(editor, "acceptsFirstResponder", AnswerYes, "c@:");
    AddMethod(editor, "resignFirstResponder", EditorResignFirstResponder, "c@:");
    AddMethod(editor, "keyDown:", EditorKeyDown, "v@:@");
    AddMethod(editor, "hitTest:", EditorHitTest, "@@:{CGPoint=dd}");
    AddMethod(editor, "selectAll:", EditorAction<SelectAll>, "v@:@");
    AddMethod(editor, "copy:", EditorAction<Copy>, "v@:@");
    AddMethod(editor, "cut:", EditorAction<Cut>, "v@:@");
    AddMethod(editor, "paste:", EditorAction<Paste>, "v@:@");
}

[[maybe_unused]] const bool s_registered = (RegisterTextFieldClasses(), true);

} // namespace

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" bool NSTextFieldTestType(NSTextField* field, const char* text)
{
    id self = AsId(field);
    if (!IsTextField(self) || !text)
        return false;
    const std::string bytes = text;
    for (size_t at = 0; at < bytes.size();)
    {
        const size_t length = SequenceLength(bytes, at);
        Edit(self, bytes.substr(at, length));
        at += length;
    }
    return true;
}

extern "C" bool NSTextFieldTestSelection(NSTextField* field, size_t* start, size_t* length)
{
    id self = AsId(field);
    if (!IsTextField(self))
        return false;
    if (start)
        *start = F(self).selectionStart;
    if (length)
        *length = F(self).selectionLength;
    return true;
}

extern "C" bool NSTextFieldTestSelect(NSTextField* field, size_t start, size_t length)
{
    id self = AsId(field);
    if (!IsTextField(self))
        return false;
    TextFieldState& s = F(self);
    const std::string text = BytesOf(s.string);
    // Whole characters: each end moves back to the start of the character it falls in.
    const auto characterStart = [&text](size_t at) {
        at = std::min(at, text.size());
        while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            --at;
        return at;
    };
    s.selectionStart = characterStart(start);
    s.caretAtStart = false;
    s.selectionLength = characterStart(start + std::min(length, text.size())) - s.selectionStart;
    Send(self, Sel("setNeedsDisplay:"), YES);
    return true;
}

extern "C" bool NSTextFieldTestIsEditing(NSTextField* field)
{
    id self = AsId(field);
    return IsTextField(self) && F(self).editing;
}

// Text fields: the string, the look, and in-place editing with its notifications and the
// editing actions over the general pasteboard.

#include "AppKit/AppKitInternal.h"

#include <CoreText/CTFont.h>

#include <algorithm>
#include <cmath>

namespace PlatformImpl {

namespace {

struct TextFieldCellObject
{
    CellObject cell;
    bool scrollable;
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

// Replaces the selection with the bytes (the previous character when deleting with an empty
// selection) as one change of the editing session.
void Edit(id self, const std::string& bytes, bool backspace)
{
    TextFieldState& s = F(self);
    std::string text = BytesOf(s.string);
    size_t start = std::min(s.selectionStart, text.size());
    size_t length = std::min(s.selectionLength, text.size() - start);
    if (backspace && length == 0)
    {
        if (start == 0)
            return;
        size_t previous = start - 1;
        while (previous > 0 && (static_cast<unsigned char>(text[previous]) & 0xC0) == 0x80 &&
               SequenceLength(text, previous - 1) > 1)
            --previous;
        length = start - previous;
        start = previous;
    }
    if (!s.editing)
    {
        s.editing = true;
        Post(self, "textDidBeginEditing:");
        if (!IsTextField(self) || !reinterpret_cast<TextFieldObject*>(self)->state)
            return;
    }
    const std::string inserted = Characters(bytes);
    text.replace(start, length, inserted);
    s.selectionStart = start + inserted.size();
    s.selectionLength = 0;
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
    Edit(self, {}, false);
}

void Paste(id self, SEL, id)
{
    id pasteboard = Send<id>(objc_getClass("NSPasteboard"), Sel("generalPasteboard"));
    id data = Send<id>(pasteboard, Sel("dataForType:"), NewStringObject(kTextType));
    if (!data)
        return;
    auto bytes = static_cast<CFDataRef>(static_cast<const void*>(data));
    std::string text(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes)), size_t(CFDataGetLength(bytes)));
    Edit(self, text.substr(0, text.find('\0')), false);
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
    if (characters == "\r" || characters == "\n" || characters == "\t" || characters == "\x19")
    {
        EndEditing(self);
        return;
    }
    if (characters == "\x7f" || characters == "\b")
    {
        Edit(self, {}, true);
        return;
    }
    Edit(self, characters, false);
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

// The selection shows while the field is edited: behind the selected characters, a line high,
// light blue in the key window and light grey in another.
void DrawSelection(id self, CGContextRef context, const std::string& text, id font, CGRect box)
{
    const TextFieldState& s = F(self);
    const size_t start = std::min(s.selectionStart, text.size());
    const size_t end = start + std::min(s.selectionLength, text.size() - start);
    if (end == start || !CurrentEditor(self, Sel("currentEditor")))
        return;
    const double left = box.origin.x + LabelWidth(text.substr(0, start), font);
    const double right = box.origin.x + LabelWidth(text.substr(0, end), font);
    const double size = font ? CTFontGetSize(static_cast<CTFontRef>(static_cast<const void*>(font))) : 13;
    const double height = std::min(box.size.height, std::round(size * 1.25));
    const CGRect highlight =
        CGRectIntersection(CGRectMake(left, box.origin.y + (box.size.height - height) / 2, right - left, height), box);
    if (Send<BOOL>(WindowOfView(self), Sel("isKeyWindow")))
        FillBox(context, highlight, 0.70, 0.84, 1.0);
    else
        FillBox(context, highlight, 0.86, 0.86, 0.86);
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
    const double grey = (Component(s.textColor, "redComponent") + Component(s.textColor, "greenComponent") +
                         Component(s.textColor, "blueComponent")) / 3;
    CGRect box = CGRectInset(bounds, 3, 0);
    const std::string text = BytesOf(s.string);
    id font = Send<id>(self, Sel("font"));
    DrawSelection(self, context, text, font, box);
    DrawLabel(context, text, font, box, false, Send<BOOL>(self, Sel("isFlipped")) != NO, grey);
}

void RegisterTextFieldClasses()
{
    objc_getClass("NSControl"); // the built-in classes first
    Class cell = &NSTextFieldCell_class;
    _objc_registerBuiltinClass(cell);
    AddMethod(cell, "setScrollable:", CellSetScrollable, "v@:c");
    AddMethod(cell, "isScrollable", CellIsScrollable, "c@:");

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
    AddMethod(cls, "acceptsFirstResponder", AnswerYes, "c@:");
    AddMethod(cls, "becomeFirstResponder", BecomeFirstResponder, "c@:");
    AddMethod(cls, "resignFirstResponder", ResignFirstResponder, "c@:");
    AddMethod(cls, "currentEditor", CurrentEditor, "@@:");
    AddMethod(cls, "selectText:", SelectText, "v@:@");
    AddMethod(cls, "selectAll:", SelectAll, "v@:@");
    AddMethod(cls, "copy:", Copy, "v@:@");
    AddMethod(cls, "cut:", Cut, "v@:@");
    AddMethod(cls, "paste:", Paste, "v@:@");
    AddMethod(cls, "keyDown:", KeyDown, "v@:@");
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
        Edit(self, bytes.substr(at, length), false);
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
    s.selectionLength = characterStart(start + std::min(length, text.size())) - s.selectionStart;
    Send(self, Sel("setNeedsDisplay:"), YES);
    return true;
}

extern "C" bool NSTextFieldTestIsEditing(NSTextField* field)
{
    id self = AsId(field);
    return IsTextField(self) && F(self).editing;
}

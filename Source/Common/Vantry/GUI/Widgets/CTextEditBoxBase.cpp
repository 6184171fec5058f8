/*
 * Connects a native text field to a text value that lives outside the box. Field edits arrive
 * through methods added to a run-time class, which find the box through an instance variable and
 * write to m_TextValue, either while typing or when editing ends. In the other direction, a change
 * of the value triggers a refresh, and InvalidateAll copies the value into the field if the two
 * differ. Listeners may destroy the box during a callback, so the native methods look it up again
 * after calling out.
 */
#include "Vantry/GUI/Widgets/CTextEditBoxBase.h"

#include <cstring>

#include "Vantry/GUI/CCursor.h"
#include "Vantry/GUI/COSXGUIEvents.h"
#include "Vantry/GUI/COSXNativeEvents.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/DisplayText.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"
#include "Vantry/GUI/Widgets/NativeControl.h"

namespace Vantry::GUI {

using namespace Private;

namespace {

constexpr const char* kBoxMemberName = "m_GUISysTextEditBoxBaseMember";
constexpr int kTextColor = 0;
constexpr int kTextBackgroundColor = 1;
constexpr int kIBeamCursor = 12;
constexpr NSUInteger kCommandFlag = 0x100000;
constexpr NSUInteger kModifierKeysFloor = 0x10000;

id CocoaColor(const Graphics::RGBColor& color)
{
    // Channels are scaled from 0..255 to 0..1, so 255 becomes 1.0, and the colour is opaque. It
    // comes back autoreleased, which is why callers hold a pool.
    return ObjCSendClass<id, CGFloat, CGFloat, CGFloat, CGFloat>(
        reinterpret_cast<Class>(objc_getClass("NSColor")), ControlSelector("colorWithCalibratedRed:green:blue:alpha:"),
        color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0);
}

// The field's string as UTF-8; null when it has none.
const char* FieldText(id field)
{
    // The UTF-8 bytes belong to the string or the autorelease pool, so the result must be used
    // soon or copied.
    id string = ObjCSend<id>(field, ControlSelector("stringValue"));
    return string ? ObjCSend<const char*>(string, ControlSelector("UTF8String")) : nullptr;
}

void SetFieldText(id field, const char* text)
{
    CAutoreleasePoolGuard pool;
    NSString* string = NSStringForDisplay(text);
    ObjCSend<void, id>(field, ControlSelector("setStringValue:"), reinterpret_cast<id>(string));
    ObjCSend(string, ControlSelector("release"));
}

bool SameText(const char* a, const char* b)
{
    // Null matches only null; it differs from an empty string.
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

} // namespace

// The functions installed as methods of the native class; being nested, they can reach the box's
// private members. Box returns null once the destructor has cleared the link, and each function
// then has to stop using the box.
struct CTextEditBoxBase::SMethods
{
    static CTextEditBoxBase* Box(id self)
    {
        void* pBox = nullptr;
        object_getInstanceVariable(self, kBoxMemberName, &pBox);
        return static_cast<CTextEditBoxBase*>(pBox);
    }

    static void DidBeginEditing(id self, SEL cmd, id notification)
    {
        CTextEditBoxBase* pBox = Box(self);
        if (!pBox)
            return;
        COSXNativeNotificationEvent event(self, cmd, notification);
        pBox->HandleNativeEvent(event);
        // Handling the event may have destroyed the box, so the link is read again before the
        // capture begins.
        if ((pBox = Box(self)))
            pBox->m_TextValue.BeginCapture();
    }

    static void DidChange(id self, SEL cmd, id notification)
    {
        CTextEditBoxBase* pBox = Box(self);
        if (!pBox)
            return;
        // Set whether or not changes are passed on while typing, so that DidEndEditing commits the
        // final text in both modes.
        pBox->m_bModified = true;
        COSXNativeNotificationEvent event(self, cmd, notification);
        pBox->HandleNativeEvent(event);
        if ((pBox = Box(self)) && pBox->m_bChangeOnType)
            pBox->m_TextValue.SetValue(FieldText(self));
    }

    static void DidEndEditing(id self, SEL cmd, id notification)
    {
        CTextEditBoxBase* pBox = Box(self);
        if (!pBox)
            return;
        // Without a change since editing began, the value is left untouched. After an edit, the
        // value is set before the capture ends, and the event is handled last.
        if (pBox->m_bModified)
        {
            // Cleared before the value is set, so that a nested end of editing does not commit the
            // same edit twice.
            pBox->m_bModified = false;
            pBox->m_TextValue.SetValue(FieldText(self));
            if (!(pBox = Box(self)))
                return;
            pBox->m_TextValue.EndCapture();
            if (!(pBox = Box(self)))
                return;
        }
        COSXNativeNotificationEvent event(self, cmd, notification);
        pBox->HandleNativeEvent(event);
    }

    // Handles the Command shortcuts for cut, copy, paste and select all while the box has focus;
    // other keys go to NSTextField.
    static BOOL PerformKeyEquivalent(id self, SEL cmd, id nsEvent)
    {
        CTextEditBoxBase* pBox = Box(self);
        if (pBox && nsEvent && pBox->HasFocus())
        {
            const NSUInteger flags = ObjCSend<NSUInteger>(nsEvent, ControlSelector("modifierFlags"));
            id characters = ObjCSend<id>(nsEvent, ControlSelector("charactersIgnoringModifiers"));
            const char* key = characters ? ObjCSend<const char*>(characters, ControlSelector("UTF8String")) : nullptr;
            // Accepts Command with no other modifier and a one-byte key. Bits below 0x10000 depend
            // on the device and are ignored: 0x100008 leaves 8 and passes, while Command with
            // Shift, 0x120000, leaves 0x20000 and fails.
            if ((flags & kCommandFlag) && (flags & ~kCommandFlag) < kModifierKeysFloor && key && key[0] && !key[1])
            {
                const char* action = nullptr;
                switch (key[0])
                {
                case 'x': action = "cut:"; break;
                case 'c': action = "copy:"; break;
                case 'v': action = "paste:"; break;
                case 'a': action = "selectAll:"; break;
                default: break;
                }
                if (action)
                {
                    id app = ObjCSendClass<id>(reinterpret_cast<Class>(objc_getClass("NSApplication")),
                                               ControlSelector("sharedApplication"));
                    // A nil target sends the action along the responder chain, where the active
                    // field editor can take it. The result tells whether something did.
                    return ObjCSend<BOOL, SEL, id, id>(app, ControlSelector("sendAction:to:from:"),
                                                       ControlSelector(action), nil, self);
                }
            }
        }
        Class textField = reinterpret_cast<Class>(objc_getClass("NSTextField"));
        // The superclass is called only if it implements the method; otherwise the key counts as
        // unhandled.
        if (!class_respondsToSelector(textField, cmd))
            return NO;
        return SendNativeMessageToSuper<BOOL, id>(self, textField, cmd, nsEvent);
    }
};

CTextEditBoxBase::CTextEditBoxBase(DataModel::TICaptureValue<const char*>& value)
    : m_TextValue(value),
      m_TextColor(GetSystemRGBColor(kTextColor)),
      m_BackgroundColor(GetSystemRGBColor(kTextBackgroundColor)),
      m_BackgroundEditColor(GetSystemRGBColor(kTextBackgroundColor)),
      m_pValueChangedCommand(new Core::TCommand<CTextEditBoxBase>(this, &CTextEditBoxBase::OnValueChanged))
{
    m_TextValue.GetValueChangedEvent().AddListener(m_pValueChangedCommand);
    const CCursor cursor(GetSystemCursor(kIBeamCursor));
    SetCursor(&cursor);
    SetSize(Core::C2DSize(75, 23));
    SetCanBecomeKeyView(true);
}

CTextEditBoxBase::~CTextEditBoxBase()
{
    m_TextValue.GetValueChangedEvent().RemoveListener(m_pValueChangedCommand, true);
    // The view may outlive the box. With the link cleared, late callbacks find null and return.
    if (m_View)
        object_setInstanceVariable(m_View, kBoxMemberName, nullptr);
}

id CTextEditBoxBase::Field() const
{
    return CastControl(m_View, "NSTextField");
}

bool CTextEditBoxBase::HasFocus() const
{
    if (CWidget::HasFocus())
        return true;
    // During editing, the window's field editor is the first responder, not the field itself. The
    // box therefore also counts as focused if it has a current editor and its window is the key
    // window.
    id field = Field();
    id window = field ? ObjCSend<id>(field, ControlSelector("window")) : nil;
    return window && ObjCSend<id>(field, ControlSelector("currentEditor")) &&
           ObjCSend<BOOL>(window, ControlSelector("isKeyWindow"));
}

void CTextEditBoxBase::SetTextColor(const Graphics::RGBColor& color)
{
    if (color == m_TextColor)
        return;
    // Kept even without a field; CreateNativeView applies the stored colour.
    m_TextColor = color;
    if (id field = Field())
    {
        CAutoreleasePoolGuard pool;
        ObjCSend<void, id>(field, ControlSelector("setTextColor:"), CocoaColor(color));
    }
}

void CTextEditBoxBase::SetBackgroundColor(const Graphics::RGBColor& color)
{
    if (color == m_BackgroundColor)
        return;
    m_BackgroundColor = color;
    if (id field = Field())
    {
        CAutoreleasePoolGuard pool;
        ObjCSend<void, id>(field, ControlSelector("setBackgroundColor:"), CocoaColor(color));
    }
}

void CTextEditBoxBase::SetBackgroundEditColor(const Graphics::RGBColor& color)
{
    if (color != m_BackgroundEditColor)
        m_BackgroundEditColor = color;
}

void CTextEditBoxBase::SetFont(const Graphics::CSharedFont* pFont)
{
    m_pFont.reset(pFont ? new Graphics::CSharedFont(*pFont) : nullptr);
    ApplyControlFont(Field(), m_pFont.get(), false);
}

void CTextEditBoxBase::SetBordered(bool bordered)
{
    m_bBordered = bordered;
    if (id field = Field())
        ObjCSend<void, BOOL>(field, ControlSelector("setBordered:"), bordered ? YES : NO);
}

void CTextEditBoxBase::SetChangeOnType(bool changeOnType)
{
    m_bChangeOnType = changeOnType;
}

void CTextEditBoxBase::SelectText()
{
    // AppKit also starts editing in the field when it selects the text.
    if (id field = Field())
        ObjCSend<void, id>(field, ControlSelector("selectText:"), nil);
}

void CTextEditBoxBase::InvalidateAll()
{
    CWidget::InvalidateAll();
    id field = Field();
    // The guard stops a nested call, made while the field is being updated, from updating it
    // again.
    if (m_bRefreshGuard || !field)
        return;
    m_bRefreshGuard = true;
    const char* value = m_TextValue.GetValue();
    // Equal text is not written back, since setting the string during editing would disturb the
    // insertion point. If typing has already made the value "ab", the field holds "ab" too and is
    // left alone.
    if (!SameText(FieldText(field), value))
        SetFieldText(field, value);
    m_bRefreshGuard = false;
}

void CTextEditBoxBase::OnValueChanged()
{
    Refresh();
}

Class CTextEditBoxBase::MakeNativeClass(Class superclass, const char* className)
{
    Class cls = CWidget::MakeNativeClass(superclass, className);
    if (!cls)
        return cls;
    AddMethodVoidObject(cls, ControlSelector("textDidBeginEditing:"), SMethods::DidBeginEditing);
    AddMethodVoidObject(cls, ControlSelector("textDidChange:"), SMethods::DidChange);
    AddMethodVoidObject(cls, ControlSelector("textDidEndEditing:"), SMethods::DidEndEditing);
    AddMethodBoolObject(cls, ControlSelector("performKeyEquivalent:"), SMethods::PerformKeyEquivalent);
    // The variable can be added only while the class is unregistered, so the base class must hand
    // it over in that state.
    class_addIvar(cls, kBoxMemberName, sizeof(void*), 3, "^v");
    return cls;
}

bool CTextEditBoxBase::CreateNativeView(IWidget* pParent)
{
    if (!CreateNativeViewWithClass(pParent ? pParent->GetNativeHandle() : nullptr,
                                   reinterpret_cast<Class>(objc_getClass("NSTextField")), "CTextEditBoxBase"))
        return false;
    id field = Field();
    if (!field)
        return false;
    // From here on the native methods can find the box; before this they see null and do nothing
    // with it.
    object_setInstanceVariable(m_View, kBoxMemberName, this);
    CAutoreleasePoolGuard pool;
    if (m_bBordered)
        ObjCSend<void, BOOL>(field, ControlSelector("setBordered:"), YES);
    ApplyControlFont(field, m_pFont.get(), false);
    ObjCSend<void, id>(field, ControlSelector("setTextColor:"), CocoaColor(m_TextColor));
    ObjCSend<void, id>(field, ControlSelector("setBackgroundColor:"), CocoaColor(m_BackgroundColor));
    ObjCSend<void, BOOL>(field, ControlSelector("setBordered:"), m_bBordered ? YES : NO);
    ObjCSend<void, BOOL>(ObjCSend<id>(field, ControlSelector("cell")), ControlSelector("setScrollable:"), YES);
    SetFieldText(field, m_TextValue.GetValue());
    // The text just set comes from the value, so it does not count as a user's edit.
    m_bModified = false;
    return true;
}

void CTextEditBoxBase::HandleNativeEvent(INativeEvent& event)
{
    // The view is copied first because the base handler may destroy the box, after which m_View
    // must not be read. The lookup below then finds no widget for the view, and the function
    // leaves without touching members.
    NSView* view = m_View;
    CWidget::HandleNativeEvent(event);
    auto* pNSEvent = dynamic_cast<COSXNativeNSEvent*>(&event);
    NSEvent* nsEvent = event.GetNSEvent();
    if (!pNSEvent || !nsEvent || !WidgetFromNativeView(view))
        return;
    // Reacting to the release of the key gives one notification per press, even if Enter is held
    // down and repeats.
    if (ObjCSend<NSUInteger>(nsEvent, ControlSelector("type")) != NSEventTypeKeyUp)
        return;
    COSXKeyEvent key(*pNSEvent);
    // This comes last, so a listener may destroy the box without any member being used afterwards.
    if (key.GetKey() == Keys::kEnter)
        m_EnterEvent.Notify();
}

} // namespace Vantry::GUI

/*
 * Translates native AppKit events into the framework's mouse, wheel, key and position events. The
 * event objects read the NSEvent when asked, and without one they answer neutral values such as a
 * default point, no button or kUnknown. Keys are classified by the single UTF-16 code unit of the
 * event's text, or by the modifier flags when only a modifier changed. TranslateControlCharacter
 * works on top of that, setting a substitute character that COSXDummyCharKeyEvent reports in place
 * of the native one.
 */
#include "Vantry/GUI/COSXGUIEvents.h"

#include <cmath>

#include "Vantry/GUI/Conversions.h"
#include "Vantry/GUI/ObjCMessage.h"

namespace Vantry::GUI {

// Shifts the wrapped event's position on each call: (30, 40) with an offset of (-10, -5) gives
// (20, 35).
Core::C2DPoint CTranslatedMouseEvent::GetPosition() const
{
    const Core::C2DPoint position = m_pWrapped->GetPosition();
    return Core::C2DPoint(position.GetX() + m_Offset.GetX(), position.GetY() + m_Offset.GetY());
}

} // namespace Vantry::GUI

namespace Vantry::GUI::Private {

using namespace Keys;

namespace {

// The one UTF-16 code unit of a one-unit string, else -1.
int SingleCodeUnit(id text)
{
    static const SEL length = Sel("length");
    static const SEL characterAtIndex = Sel("characterAtIndex:");
    // Empty text and a surrogate pair, which has length 2, both give -1, as does a nil string.
    if (!text || ObjCSend<NSUInteger>(text, length) != 1)
        return -1;
    return ObjCSend<unsigned short>(text, characterAtIndex, NSUInteger(0));
}

int EventCharacter(NSEvent* event)
{
    static const SEL characters = Sel("characters");
    return event ? SingleCodeUnit(ObjCSend<id>(event, characters)) : -1;
}

NSUInteger ModifierFlags(NSEvent* event)
{
    static const SEL modifierFlags = Sel("modifierFlags");
    return ObjCSend<NSUInteger>(event, modifierFlags);
}

double ZeroForNaN(double value)
{
    return std::isnan(value) ? 0.0 : value;
}

EVirtualKey KeyOfCodeUnit(int c, NSUInteger flags)
{
    switch (c)
    {
        case 3:
        case 13:
            return kEnter;
        case 9:
            return kTab;
        case 27:
            return kEsc;
        case 32:
            return kSpace;
        case 127:
        case 0xF728:
            // Both codes can mean either key, so the function flag decides: set gives kDelete,
            // clear gives kBackspace.
            return (flags & NSEventModifierFlagFunction) ? kDelete : kBackspace;
        case 0xF727:
            return kInsert;
        case 0xF72C:
            return kPgUp;
        case 0xF72D:
            return kPgDn;
        case 0xF735:
            return kAlt;
        default:
            break;
    }
    // Relies on the arrow values of EVirtualKey being consecutive and in the native order; 0xF702
    // gives kArrowUp + 2. The function keys below work alike, so 0xF708 gives kF1 + 4.
    if (c >= 0xF700 && c <= 0xF703)
        return static_cast<EVirtualKey>(kArrowUp + (c - 0xF700));
    if (c >= 0xF704 && c <= 0xF717)
        return static_cast<EVirtualKey>(kF1 + (c - 0xF704));
    if ((c >= 0xF736 && c <= 0xF73B) || (c >= 0xF73F && c <= 0xF747))
        return kUnknown;
    return kCharacter;
}

} // namespace

// Keeps only a pointer to the native event, which must outlive this object. The button states are
// fixed here and not read from the event.
COSXMouseEvent::COSXMouseEvent(const COSXNativeNSEvent& nativeEvent, bool leftDown, bool middleDown, bool rightDown)
    : m_pNativeEvent(&nativeEvent), m_bRightDown(rightDown), m_bLeftDown(leftDown), m_bMiddleDown(middleDown)
{
}

Core::C2DPoint COSXMouseEvent::GetPosition() const
{
    static const SEL locationInWindow = Sel("locationInWindow");
    static const SEL convertPointFromView = Sel("convertPoint:fromView:");
    static const SEL isKindOfClass = Sel("isKindOfClass:");
    NSEvent* event = m_pNativeEvent->GetNSEvent();
    if (!event)
        return Core::C2DPoint();
    const NSPoint location = ObjCSend<NSPoint>(event, locationInWindow);
    id receiver = m_pNativeEvent->GetReceiver();
    // The class is checked before the receiver is used as a view; any other receiver gives the
    // default point.
    if (!receiver || !ObjCSend<BOOL>(receiver, isKindOfClass, objc_getClass("NSView")))
        return Core::C2DPoint();
    // A nil source view makes AppKit convert from window coordinates.
    const NSPoint inView = ObjCSend<NSPoint, NSPoint, id>(receiver, convertPointFromView, location, nil);
    return ViewPointToFramework(static_cast<NSView*>(receiver), inView);
}

bool COSXMouseEvent::IsModifierKeyDown(int kind) const
{
    return IsEventModifierDown(kind, m_pNativeEvent->GetNSEvent());
}

bool COSXMouseEvent::IsButtonDown(int button) const
{
    if (!m_pNativeEvent->GetNSEvent())
        return false;
    // The numbering is left, right, middle, unlike the constructor's order of left, middle, right.
    switch (button)
    {
        case 0:
            return m_bLeftDown;
        case 1:
            return m_bRightDown;
        case 2:
            return m_bMiddleDown;
        default:
            return false;
    }
}

bool COSXMouseEvent::IsAnyButtonDown() const
{
    for (int button = 0; button <= 3; ++button)
        if (IsButtonDown(button))
            return true;
    return false;
}

int COSXMouseWheelEvent::GetDelta() const
{
    static const SEL hasPreciseScrollingDeltas = Sel("hasPreciseScrollingDeltas");
    static const SEL deltaXSelector = Sel("deltaX");
    static const SEL deltaYSelector = Sel("deltaY");
    NSEvent* event = m_pNativeEvent->GetNSEvent();
    if (!event)
        return 0;
    double delta = 0;
    const double deltaX = ZeroForNaN(ObjCSend<double>(event, deltaXSelector));
    // With Shift held, a wheel without precise deltas can report its turn on the horizontal axis,
    // so a nonzero deltaX is taken; otherwise deltaY counts.
    if (IsEventModifierDown(1, event) && !ObjCSend<BOOL>(event, hasPreciseScrollingDeltas) && deltaX != 0)
        delta = deltaX;
    else
        delta = ZeroForNaN(ObjCSend<double>(event, deltaYSelector));
    // Rounds away from zero so that a slight turn is not lost: 0.1 gives 1, -0.1 gives -1, and 0
    // stays 0.
    return TruncateCoordinate(delta > 0 ? std::ceil(delta) : std::floor(delta));
}

bool COSXMouseWheelEvent::IsModifierKeyDown(int kind) const
{
    return IsEventModifierDown(kind, m_pNativeEvent->GetNSEvent());
}

EVirtualKey COSXKeyEvent::GetKey() const
{
    return NativeEventToVirtualKey(GetNSEvent());
}

// Reads the text with modifiers applied, while GetKey ignores most of them: Control+C has the
// character 3 but the key kCharacter.
int COSXKeyEvent::GetCharacter() const
{
    return EventCharacter(GetNSEvent());
}

bool COSXKeyEvent::IsModifierKeyDown(int kind) const
{
    return IsEventModifierDown(kind, GetNSEvent());
}

EVirtualKey COSXDummyCharKeyEvent::GetKey() const
{
    if (m_SubstituteCharacter != 0)
        return kCharacter;
    return EventCharacter(GetNSEvent()) >= 0 ? kCharacter : kUnknown;
}

// A substitute of 0 means none, and the native character is answered.
int COSXDummyCharKeyEvent::GetCharacter() const
{
    return m_SubstituteCharacter != 0 ? m_SubstituteCharacter : COSXKeyEvent::GetCharacter();
}

bool COSXModifierKeyEvent::IsModifierKeyDown(int kind) const
{
    return IsEventModifierDown(kind, m_pNativeEvent->GetNSEvent());
}

Core::C2DPoint COSXPositionEvent::GetPosition() const
{
    return Core::C2DPoint(TruncateCoordinate(m_X), TruncateCoordinate(m_Y));
}

EVirtualKey NativeEventToVirtualKey(NSEvent* event)
{
    static const SEL type = Sel("type");
    static const SEL charactersIgnoringModifiers = Sel("charactersIgnoringModifiers");
    if (!event)
        return kUnknown;
    switch (ObjCSend<NSEventType>(event, type))
    {
        case NSEventTypeKeyDown:
        case NSEventTypeKeyUp:
        {
            const int c = SingleCodeUnit(ObjCSend<id>(event, charactersIgnoringModifiers));
            return c < 0 ? kUnknown : KeyOfCodeUnit(c, ModifierFlags(event));
        }
        case NSEventTypeFlagsChanged:
        {
            // The flags tell which modifiers are down after the change. The first match wins, so
            // Shift and Command together give kShift, and releasing the last modifier gives
            // kUnknown.
            const NSUInteger flags = ModifierFlags(event);
            if (flags & NSEventModifierFlagOption)
                return kAlt;
            if (flags & NSEventModifierFlagShift)
                return kShift;
            if (flags & NSEventModifierFlagControl)
                return kCtrl;
            if (flags & NSEventModifierFlagCommand)
                return kCmd;
            return kUnknown;
        }
        default:
            return kUnknown;
    }
}

// The kinds index the table: 0 Option, 1 Shift, 2 Command, 3 Control. Any other kind answers false
// before the table is read.
bool IsEventModifierDown(int kind, NSEvent* event)
{
    static constexpr NSUInteger kFlags[] = {NSEventModifierFlagOption, NSEventModifierFlagShift,
                                            NSEventModifierFlagCommand, NSEventModifierFlagControl};
    if (!event || kind < 0 || kind > 3)
        return false;
    return (ModifierFlags(event) & kFlags[kind]) != 0;
}

// Answers whether the key was translated; out is changed only when it was.
bool TranslateControlCharacter(const IKeyEvent& key, COSXDummyCharKeyEvent& out)
{
    // Without this test Control+C, whose character is 3, would be taken for Enter and become 10.
    if (key.GetKey() == kCharacter)
        return false;
    // The whole code unit is compared: function keys (0xF703 and the like) share low bytes
    // with the control characters.
    switch (key.GetCharacter())
    {
        case 127:
            out.SetSubstituteCharacter(8);
            return true;
        case 13:
        case 3:
            out.SetSubstituteCharacter(10);
            return true;
        case 10:
        case 9:
        case 27:
            // Clears any earlier substitute, so out reports the character of its own native event,
            // such as 9 for Tab.
            out.SetSubstituteCharacter(0);
            return true;
        default:
            return false;
    }
}

} // namespace Vantry::GUI::Private

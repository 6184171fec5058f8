#pragma once

// Framework events over the native event of the current Cocoa message, and the key mapping.

#include <AppKit/NSEvent.h>
#include <AppKit/NSView.h>

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/GUI/COSXNativeEvents.h"
#include "Vantry/GUI/IEnableEvent.h"
#include "Vantry/GUI/IKeyEvent.h"
#include "Vantry/GUI/IMouseEvent.h"
#include "Vantry/GUI/IMouseWheelEvent.h"
#include "Vantry/GUI/ISizeEvent.h"
#include "Vantry/GUI/IWindowCreateEvent.h"

namespace Vantry::GUI {

// A mouse event seen from another origin: the position moves by the offset, the rest is the
// wrapped event's.
class CTranslatedMouseEvent : public virtual IMouseEvent
{
public:
    explicit CTranslatedMouseEvent(const IMouseEvent& wrapped) : m_pWrapped(&wrapped) {}

    void SetOffset(const Core::C2DPoint& offset) { m_Offset = offset; }
    const Core::C2DPoint& GetOffset() const { return m_Offset; }

    INativeEvent& GetNativeEvent() const override { return m_pWrapped->GetNativeEvent(); }
    Core::C2DPoint GetPosition() const override;
    bool IsModifierKeyDown(int kind) const override { return m_pWrapped->IsModifierKeyDown(kind); }
    bool IsButtonDown(int button) const override { return m_pWrapped->IsButtonDown(button); }
    bool IsAnyButtonDown() const override { return m_pWrapped->IsAnyButtonDown(); }

private:
    Core::C2DPoint m_Offset;
    const IMouseEvent* m_pWrapped;
};

} // namespace Vantry::GUI

namespace Vantry::GUI::Private {

// The button states are the widget's own record of the buttons held.
class COSXMouseEvent : public virtual IMouseEvent
{
public:
    COSXMouseEvent(const COSXNativeNSEvent& nativeEvent, bool leftDown, bool middleDown, bool rightDown);

    INativeEvent& GetNativeEvent() const override { return m_pNativeEvent->GetNativeEvent(); }
    Core::C2DPoint GetPosition() const override;
    bool IsModifierKeyDown(int kind) const override;
    bool IsButtonDown(int button) const override;
    bool IsAnyButtonDown() const override;

private:
    const COSXNativeNSEvent* m_pNativeEvent;
    bool m_bRightDown;
    bool m_bLeftDown;
    bool m_bMiddleDown;
};

class COSXMouseWheelEvent : public virtual IMouseWheelEvent
{
public:
    explicit COSXMouseWheelEvent(const COSXNativeNSEvent& nativeEvent) : m_pNativeEvent(&nativeEvent) {}

    INativeEvent& GetNativeEvent() const override { return m_pNativeEvent->GetNativeEvent(); }
    int GetDelta() const override;
    bool IsModifierKeyDown(int kind) const override;

private:
    const COSXNativeNSEvent* m_pNativeEvent;
};

class COSXKeyEvent : public virtual IKeyEvent
{
public:
    explicit COSXKeyEvent(const COSXNativeNSEvent& nativeEvent) : m_pNativeEvent(&nativeEvent) {}

    INativeEvent& GetNativeEvent() const override { return m_pNativeEvent->GetNativeEvent(); }
    Keys::EVirtualKey GetKey() const override;
    int GetCharacter() const override;
    bool IsModifierKeyDown(int kind) const override;
    int GetRepeatCount() const override { return 1; }

protected:
    NSEvent* GetNSEvent() const { return m_pNativeEvent->GetNSEvent(); }

private:
    const COSXNativeNSEvent* m_pNativeEvent;
};

// A key event that arrives as text: a character key with the substitute character (when
// set) or the event's own one. Passing it on to Cocoa does nothing.
class COSXDummyCharKeyEvent : public COSXKeyEvent
{
public:
    explicit COSXDummyCharKeyEvent(const COSXNativeNSEvent& nativeEvent) : COSXKeyEvent(nativeEvent) {}

    void SetSubstituteCharacter(unsigned char character) { m_SubstituteCharacter = character; }
    unsigned char GetSubstituteCharacter() const { return m_SubstituteCharacter; }

    INativeEvent& GetNativeEvent() const override { return m_DummyEvent.GetNativeEvent(); }
    Keys::EVirtualKey GetKey() const override;
    int GetCharacter() const override;

private:
    unsigned char m_SubstituteCharacter = 0;
    CDummyEvent m_DummyEvent;
};

// A modifier key pressed or released (key code 5 to 8). Passing it on to Cocoa does nothing.
class COSXModifierKeyEvent : public virtual IKeyEvent
{
public:
    COSXModifierKeyEvent(const COSXNativeNSEvent& nativeEvent, Keys::EVirtualKey key)
        : m_pNativeEvent(&nativeEvent), m_Key(key)
    {
    }

    INativeEvent& GetNativeEvent() const override { return m_DummyEvent.GetNativeEvent(); }
    Keys::EVirtualKey GetKey() const override { return m_Key; }
    int GetCharacter() const override { return -1; }
    bool IsModifierKeyDown(int kind) const override;
    int GetRepeatCount() const override { return 1; }

private:
    const COSXNativeNSEvent* m_pNativeEvent;
    CDummyEvent m_DummyEvent;
    Keys::EVirtualKey m_Key;
};

// The view's frame origin after a frame change; reported truncated.
class COSXPositionEvent : public virtual IPositionEvent
{
public:
    COSXPositionEvent(double x, double y) : m_X(x), m_Y(y) {}

    INativeEvent& GetNativeEvent() const override { return m_DummyEvent.GetNativeEvent(); }
    Core::C2DPoint GetPosition() const override;

private:
    CDummyEvent m_DummyEvent;
    double m_X;
    double m_Y;
};

class COSXSizeEvent : public virtual ISizeEvent
{
public:
    explicit COSXSizeEvent(const Core::C2DSize& size) : m_Size(size) {}

    INativeEvent& GetNativeEvent() const override { return m_DummyEvent.GetNativeEvent(); }
    Core::C2DSize GetSize() const override { return m_Size; }

private:
    CDummyEvent m_DummyEvent;
    Core::C2DSize m_Size;
};

class COSXOpenEvent : public virtual IWindowCreateEvent
{
public:
    explicit COSXOpenEvent(const Core::C2DRectangle& rect) : m_Rect(rect) {}

    INativeEvent& GetNativeEvent() const override { return m_DummyEvent.GetNativeEvent(); }
    Core::C2DRectangle GetRect() const override { return m_Rect; }

private:
    CDummyEvent m_DummyEvent;
    Core::C2DRectangle m_Rect;
};

class COSXEnableEvent : public virtual IEnableEvent
{
public:
    explicit COSXEnableEvent(const COSXNativeBoolEvent& nativeEvent) : m_pNativeEvent(&nativeEvent) {}

    INativeEvent& GetNativeEvent() const override { return m_pNativeEvent->GetNativeEvent(); }
    bool IsEnabled() const override { return m_pNativeEvent->IsArgumentSet(); }

private:
    const COSXNativeBoolEvent* m_pNativeEvent;
};

// The key code of a key-down, key-up or modifier-change event; 38 (unknown) otherwise.
Keys::EVirtualKey NativeEventToVirtualKey(NSEvent* event);
// Modifier kinds 0 Alt, 1 Shift, 2 Cmd, 3 Ctrl; false for a null event or another kind.
bool IsEventModifierDown(int kind, NSEvent* event);
// Makes a special key (Enter, Tab, Esc, Backspace) also arrive as text: sets out's substitute
// character and answers true, or answers false for keys that are text already or are not
// such a key.
bool TranslateControlCharacter(const IKeyEvent& key, COSXDummyCharKeyEvent& out);

} // namespace Vantry::GUI::Private
